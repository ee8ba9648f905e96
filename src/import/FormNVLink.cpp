#include "import/FormNVLink.h"

#include "app/FormAlarmDialog.h"
#include "import/LinkRequestHooks.h"

TfrmNVLink* frmNVLink = nullptr;

TfrmNVLink::TfrmNVLink(QWidget* owner) : TfrmLinkImport(owner, NVLinkPolicy()) {
    alarm_ = new TfrmAlarmDialog(this);
    frmAlarmDialog = alarm_;
    ServeSokuhoOdds(NVSokuhoOddsRequest(), this);
}

TfrmNVLink::~TfrmNVLink() {
    ReleaseSokuhoOdds(NVSokuhoOddsRequest(), this);
    if (frmNVLink == this) frmNVLink = nullptr;
    if (frmAlarmDialog == alarm_) frmAlarmDialog = nullptr;
}

int TfrmNVLink::ImportNVData(const std::string& dataSpec, const std::string& fromTime, uint8_t option) {
    return engine_->ImportJVData(dataSpec, fromTime, option);
}

int TfrmNVLink::GetSokuhoShussoba(TDateTime date) { return engine_->GetSokuhoShussoba(date); }
int TfrmNVLink::GetSokuhoTripleUmatan(TDateTime date) { return engine_->GetSokuhoWin5(date); }
