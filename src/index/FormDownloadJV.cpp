/*
 * Extends the download dialog with the data-mining fetch by hanging a TDownloadMining on the logic
 * of the base class.
 */
#include "index/FormDownloadJV.h"

#include <QCheckBox>

#include "app/FormModal.h"
#include "platform/TextQt.h"

TfrmDownloadJV::TfrmDownloadJV(QWidget* owner, TDownloadSteps* steps) : TfrmDownload(owner, true, steps) {
    chkGetBachu->setText(Cp932ToQString("馬柱ファイルを取得する(Corvane！指数のみ)"));
    mining_ = std::make_unique<TDownloadMining>(Logic());
    QWidget* main = FindMainForm();
    mining_->ParentWindow = main ? static_cast<std::intptr_t>(main->winId()) : 0;
    // The logic calls these when it needs mining data, and their results go back to it unchanged.
    // They use mining_, which therefore has to exist first.
    Logic().DataMiningToday = [this] { return mining_->DayData(); };
    Logic().DataMiningFrom = [this](const std::string& fromTime) { return mining_->PastData(fromTime); };
}

void TfrmDownloadJV::SetupDownload(const std::string& sisuCode, uint8_t autoFlag, uint8_t latestFlag) {
    Logic().SetupDownload(sisuCode, autoFlag, latestFlag);
    setWindowTitle(Cp932ToQString("指数データのダウンロード"));
}

void TfrmDownloadJV::SetTargetSisuCode(const std::string& sisuCode) { Logic().SetTargetSisuCode(sisuCode); }
