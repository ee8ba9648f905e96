/*
 * Stores the user's marks for horses, jockeys, trainers and races, then brings the race card into
 * line with them. Each register method logs its operation, writes the rank through a mark object's
 * UpdateRank, and touches the race model or the display only once that has returned 0. The
 * presenter supplies the race model, while pages, view and hooks carry the change to the screen.
 * Callers get 0 or -999, as exceptions derived from std::exception are turned into that code by
 * Fail.
 */
#include "screens/ClassDenmaMarks.h"

#include <exception>

#include "app/ClassErrorLog.h"
#include "platform/UiServices.h"
#include "race/ClassMarkHorse.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaPresenter.h"

namespace {
constexpr int32_t kOk = 0;
constexpr int32_t kException = -999;

// The log is optional: without one the text is dropped and the operation still runs.
void Log(const char* text) {
    if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, text);
}
}  // namespace

TDenmaMarks::TDenmaMarks(TDenmaPresenter& presenter, TDenmaView& view, TDenmaPages& pages, TDenmaMarkHooks hooks)
    : presenter_(presenter), view_(view), pages_(pages), hooks_(std::move(hooks)) {}

// Returns the failure code itself so that a catch block can report and leave in one statement; the
// code is returned even when there is no log to write to.
int32_t TDenmaMarks::Fail(const char* operation, const std::exception& e) const {
    if (gErrorLog) gErrorLog->Error(kException, operation, e.what(), presenter_.Race().RaceDetailText());
    return kException;
}

int32_t TDenmaMarks::RegisterMarkHorse(int32_t row, const std::string& rank, int64_t kettoTorokuBango) {
    Log("マーク馬登録");
    try {
        TMemberInfo& m = presenter_.Race().Members[row];
        TMarkHorse mark;
        // A mark that was not stored is not shown as set (UpdateRank has reported it).
        if (mark.UpdateRank(kettoTorokuBango, rank) != kOk) return kException;
        // The model takes the rank before the page is shown again, and only after the store
        // succeeded.
        m.MarkHorseRank = rank;
        pages_.ShowBasicInfo();
        return kOk;
    } catch (const std::exception& e) {
        return Fail("出馬表 - マーク馬登録", e);
    }
}

int32_t TDenmaMarks::RegisterMarkKishu(int32_t kishuCode, int32_t row, const std::string& rank) {
    Log("マーク騎手登録");
    try {
        TMemberInfo& m = presenter_.Race().Members[row];
        TMarkKishu mark;
        if (mark.UpdateRank(kishuCode, rank) != kOk) return kException;
        // The jockey's other rows take the mark from the next load on.
        m.MarkKishuRank = rank;
        pages_.ShowBasicInfo();
        return kOk;
    } catch (const std::exception& e) {
        return Fail("出馬表 - マーク騎手登録", e);
    }
}

// Takes no row and changes neither model nor page, so a caller learns only whether the rank was
// stored.
int32_t TDenmaMarks::RegisterMarkChokyoshi(int32_t chokyoshiCode, const std::string& rank) {
    Log("マーク調教師登録");
    try {
        TMarkChokyoshi mark;
        return mark.UpdateRank(chokyoshiCode, rank) == kOk ? kOk : kException;
    } catch (const std::exception& e) {
        return Fail("出馬表 - マーク調教師登録", e);
    }
}

int32_t TDenmaMarks::RegisterMarkRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate,
                                      const std::string& rank) {
    Log("マークレース登録");
    try {
        TMarkRace mark;
        if (mark.UpdateRank(keibajoCode, raceNo, raceDate, rank) != kOk) return kException;
        // Pending window messages are handled between the steps, so other handlers may run before
        // the reload starts.
        UiServices().ProcessMessages();
        // The reload reads the new mark into every runner's cells of that race.
        presenter_.DisplayRace(true);
        UiServices().ProcessMessages();
        // Hooks may be left unset, hence the test before each call.
        if (hooks_.FitSeisekiColumns) hooks_.FitSeisekiColumns();
        UiServices().ProcessMessages();
        if (hooks_.SeisekiRegisterMarkRace) hooks_.SeisekiRegisterMarkRace(keibajoCode, raceNo, raceDate, rank, true);
        return kOk;
    } catch (const std::exception& e) {
        return Fail("出馬表 - マークレース登録", e);
    }
}

int32_t TDenmaMarks::RegisterCurrentMarkRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate,
                                             const std::string& rank) {
    Log("当該レース・マークレース登録");
    try {
        TMarkRace mark;
        if (mark.UpdateRank(keibajoCode, raceNo, raceDate, rank) != kOk) return kException;
        // Here the mark belongs to the race on display, so updating its model and header replaces
        // the full reload done in RegisterMarkRace; the hook's last argument is false instead of
        // true.
        presenter_.Race().RaceMarkRank = rank;
        view_.SetRaceHeaderRank(rank);
        if (hooks_.SeisekiRegisterMarkRace) hooks_.SeisekiRegisterMarkRace(keibajoCode, raceNo, raceDate, rank, false);
        return kOk;
    } catch (const std::exception& e) {
        return Fail("出馬表 - マークレース登録", e);
    }
}
