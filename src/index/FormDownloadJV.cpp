#include "index/FormDownloadJV.h"

#include <QCheckBox>

#include "platform/TextQt.h"

TfrmDownloadJV::TfrmDownloadJV(QWidget* owner, TDownloadSteps* steps) : TfrmDownload(owner, true, steps) {
    chkGetBachu->setText(Cp932ToQString("馬柱ファイルを取得する(Corvane！指数のみ)"));
    // The data-mining fetches (the day's records and the stored records from
    // a start month) plug into Logic().DataMiningToday and DataMiningFrom.
}

void TfrmDownloadJV::SetupDownload(const std::string& sisuCode, uint8_t autoFlag, uint8_t latestFlag) {
    Logic().SetupDownload(sisuCode, autoFlag, latestFlag);
    setWindowTitle(Cp932ToQString("指数データのダウンロード"));
}

void TfrmDownloadJV::SetTargetSisuCode(const std::string& sisuCode) { Logic().SetTargetSisuCode(sisuCode); }
