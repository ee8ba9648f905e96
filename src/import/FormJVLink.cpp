/*
 * Adds the JRA-only services to the shared import window by passing calls to its engine, and
 * answers live odds requests for as long as the window exists.
 */
#include "import/FormJVLink.h"

#include "import/LinkRequestHooks.h"

TfrmJVLink* frmJVLink = nullptr;

TfrmJVLink::TfrmJVLink(QWidget* owner) : TfrmLinkImport(owner, JVLinkPolicy()) {
    ServeSokuhoOdds(JVSokuhoOddsRequest(), this);
}

// The odds request is released first, so that it no longer refers to a window being destroyed. The
// global pointer is cleared only if it names this very window.
TfrmJVLink::~TfrmJVLink() {
    ReleaseSokuhoOdds(JVSokuhoOddsRequest(), this);
    if (frmJVLink == this) frmJVLink = nullptr;
}

int TfrmJVLink::ImportJVData(const std::string& dataSpec, const std::string& fromTime, uint8_t option) {
    return engine_->ImportJVData(dataSpec, fromTime, option);
}

int TfrmJVLink::PlayRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date, uint8_t high) {
    return engine_->PlayRacingViewer(jyoCd, raceNum, date, high);
}

bool TfrmJVLink::CheckRacingViewer(const std::string& jyoCd, uint8_t raceNum, TDateTime date) {
    return engine_->CheckRacingViewer(jyoCd, raceNum, date);
}

int TfrmJVLink::CheckJVOpen() { return engine_->CheckJVOpen(); }
int TfrmJVLink::GetStatus() { return engine_->GetStatus(); }
int TfrmJVLink::GetSokuhoWin5(TDateTime date) { return engine_->GetSokuhoWin5(date); }
