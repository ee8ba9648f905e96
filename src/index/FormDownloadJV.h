#pragma once
// The index download dialog used with the JV-Link control: the data-mining
// entry ends its index list, and hidden callers may limit the all-regions
// pack to one region.
#include <memory>

#include "index/ClassDownloadMining.h"
#include "index/FormDownload.h"

class TfrmDownloadJV : public TfrmDownload {
    Q_OBJECT
public:
    explicit TfrmDownloadJV(QWidget* owner = nullptr, TDownloadSteps* steps = nullptr);

    void SetupDownload(const std::string& sisuCode, uint8_t autoFlag, uint8_t latestFlag);
    void SetTargetSisuCode(const std::string& sisuCode);
    // The data-mining fetch with the dialog's own JV-Link control.
    TDownloadMining& Mining() { return *mining_; }

private:
    std::unique_ptr<TDownloadMining> mining_;
};
