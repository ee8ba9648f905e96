#pragma once
// The index download dialog used with the JV-Link control: the data-mining
// entry ends its index list, and hidden callers may limit the all-regions
// pack to one region.
#include "index/FormDownload.h"

class TfrmDownloadJV : public TfrmDownload {
    Q_OBJECT
public:
    explicit TfrmDownloadJV(QWidget* owner = nullptr, TDownloadSteps* steps = nullptr);

    void SetupDownload(const std::string& sisuCode, uint8_t autoFlag, uint8_t latestFlag);
    void SetTargetSisuCode(const std::string& sisuCode);
};
