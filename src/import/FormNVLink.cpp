/*
 * Thin layer over two providers: the day fetches and slot imports go to the engine the base class
 * built under the NV-Link policy, the Rakuten calls to the free functions of UnitRakutenVote. The
 * window itself owns only the notice dialog and publishes it through a global pointer.
 */
#include "import/FormNVLink.h"

#include "app/FormAlarmDialog.h"
#include "import/UnitRakutenVote.h"

TfrmNVLink* frmNVLink = nullptr;

TfrmNVLink::TfrmNVLink(QWidget* owner) : TfrmLinkImport(owner, NVLinkPolicy()) {
    // As a Qt child the dialog is deleted by the base destructor, so it needs no delete here.
    alarm_ = new TfrmAlarmDialog(this);
    frmAlarmDialog = alarm_;
}

TfrmNVLink::~TfrmNVLink() {
    // Each global is cleared only while it still points here, so a window created later keeps its
    // own entry.
    if (frmNVLink == this) frmNVLink = nullptr;
    if (frmAlarmDialog == alarm_) frmAlarmDialog = nullptr;
}

int TfrmNVLink::ImportNVData(const std::string& dataSpec, const std::string& fromTime, uint8_t option) {
    return engine_->ImportJVData(dataSpec, fromTime, option);
}

int TfrmNVLink::GetSokuhoShussoba(TDateTime date) { return engine_->GetSokuhoShussoba(date); }
int TfrmNVLink::GetSokuhoTripleUmatan(TDateTime date) { return engine_->GetSokuhoWin5(date); }

// The leading :: is needed in these forwarders: without it the name would find the member itself
// and recurse without end.
int32_t TfrmNVLink::RakutenLogin() { return ::RakutenLogin(); }

int32_t TfrmNVLink::RakutenLoginWith(const std::string& id, const std::string& password) {
    return ::RakutenLoginWith(id, password);
}

int32_t TfrmNVLink::RakutenLogout() { return ::RakutenLogout(); }

int32_t TfrmNVLink::RakutenBet(const std::string& lines, int32_t& bought, int32_t& count, int32_t& limit,
                               std::string& flags) {
    return ::RakutenBet(lines, bought, count, limit, flags);
}

int32_t TfrmNVLink::RakutenBetAuto(const std::string& anshoNo, const std::string& lines, int32_t& bought,
                                   int32_t& count, int32_t& limit, std::string& flags) {
    return ::RakutenBetAuto(anshoNo, lines, bought, count, limit, flags);
}

int32_t TfrmNVLink::RakutenGetZandaka(int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
    return ::RakutenGetZandaka(limit, purchases, payouts, count);
}

int32_t TfrmNVLink::RakutenNyukin() { return ::RakutenNyukin(); }
