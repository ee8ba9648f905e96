/*
 * Supplies what the automatic run falls back on until real services are installed: a due race is
 * closed unprocessed, judgement and index checks report nothing, mails are dropped and a power-off
 * is refused. The vote-failure notice has real work to do: it logs first, then hands its mail back
 * to the run.
 */
#include "autorun/UnitAutoHandleServices.h"

#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleMail.h"

void TAutoRaceTask::TohyoTask(TAutoHandle& run, size_t index) {
    _RaceKanriWork& race = run.RaceList.at(index);
    race.ShoriZumi = true;
    race.HanteiZumi = true;
}

int TAutoHantei::TekichuHantei(TAutoHandle&, size_t) { return 0; }
void TAutoHantei::SendSeisekiMail(TAutoHandle&, size_t) {}

void TAutoReportMailer::SendReportMail(TAutoHandle&, uint8_t, const std::string&, const std::string&) {}

void TAutoReportMailer::NotifyTohyoChushi(TAutoHandle& run, uint8_t kind, uint8_t reason,
                                          const std::string& reasonText, uint8_t trackCode, uint8_t /*kakeshiki*/,
                                          const std::string& courseCode, uint8_t raceNo) {
    // Logged before the mail settings are consulted, so the failure leaves its trace even when no
    // mail is wanted.
    run.AddScreenLog(reasonText, 0, true, false);
    if (!TohyoChushiMailed(run.Config(), reason)) return;
    // Through the run, so that inside a pass the notice waits with the other mails.
    run.SendReportMail(kind, ReportMailRaceLabel(courseCode, raceNo),
                       TohyoChushiBody(kind, reason, reasonText, trackCode, courseCode, raceNo));
}

int TAutoSisuCheck::CheckSisuFiles(TAutoHandle&) { return 0; }
bool TAutoSisuCheck::CheckOwnSisuUsed(TAutoHandle&) { return false; }

int TPowerOffLayer::PowerOff(std::string& message) {
    message = "電源切断の機能がありません";
    return -900;
}

namespace {
TPowerOffLayer gDefaultPowerOff;
TPowerOffLayer* gPowerOff = nullptr;
}  // namespace

// Resolved on each call, so do not keep the reference across SetPowerOffLayer. An installed layer
// must outlive its use here.
TPowerOffLayer& PowerOffLayer() { return gPowerOff ? *gPowerOff : gDefaultPowerOff; }
void SetPowerOffLayer(TPowerOffLayer* layer) { gPowerOff = layer; }
