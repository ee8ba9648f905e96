/*
 * Runs a back-test over the day records of one file and turns them into grouped rows and totals.
 * RunDays opens the family's model and hands control to ExecSimulation, which for each accepted
 * record loads the races, lets MakeKaime turn combinations into candidates and then tickets, and
 * has JudgeDay price them. Results gather in a tally for the current group and one for the run.
 * The hit count and the sums in Tohyo are shared state that FillCells reads later, so a group's
 * row must be written before the next day overwrites them.
 */
#include "strategy/ClassBakenSimulationLegs.h"

#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"

namespace {

constexpr const char* kCaption = "QVVALMOR";

using namespace BakenSimulationLegs;

}  // namespace

// The family is kept by reference, so it must outlive the object; an entry with static storage
// meets this.
TBakenSimulationLegs::TBakenSimulationLegs(const TBakenSimulationLegsFamily& family) : family_(family) {}

// Defined here because the header only forward-declares THaito, and destroying the unique_ptr
// needs the complete type.
TBakenSimulationLegs::~TBakenSimulationLegs() = default;

void TBakenSimulationLegs::Report(const std::exception& e) const {
    if (gErrorLog)
        gErrorLog->Error(Failed, family_.Operation, "開催日 = " + DateToStr(day_), ClassNameOf(e) + " " + e.what());
}

int32_t TBakenSimulationLegs::RunDays(const TBakenSimulationLegsRunJoken& joken, TBakenSimulationLegsProgress& view) {
    // ProcessMessages lets the user interface act in the middle of a run, so this flag stays set
    // until everything is released; a family tests it through Running() before it starts.
    running_ = true;
    // Only the address is kept, so the caller's conditions must stay alive and unchanged until
    // this method returns.
    joken_ = &joken;
    chushutsu_ = TChushutsuJoken(joken.Chushutsu);
    view_ = &view;
    int32_t rc = Failed;
    try {
        OpenRun();
        rc = ExecSimulation();
    } catch (const std::exception& e) {
        view.ProgressClose();
        UiServices().ProcessMessages();
        Report(e);
    }
    haito_.reset();
    // Reached after success, cancel and a caught error alike, so the model made by OpenRun does
    // not stay behind for the next run.
    CloseRun();
    view_ = nullptr;
    joken_ = nullptr;
    running_ = false;
    return rc;
}

// ---- Day loop ---------------------------------------------------------------------

int32_t TBakenSimulationLegs::LoadLines() {
    Lines.clear();
    std::string bytes;
    const std::string path = gConfig ? gConfig->*family_.File : std::string();
    // An unset path, an unreadable file and an empty one all leave Lines empty and end in the same
    // warning and NoData.
    if (!path.empty() && ReadFileBytes(path, bytes)) Lines = SplitLines(bytes);
    if (Lines.empty()) {
        view_->ProgressClose();
        UiServices().MessageBox(family_.NoDataText, kCaption, TMsgIcon::Warning, TMsgButtons::OK);
        return NoData;
    }
    return 0;
}

bool TBakenSimulationLegs::LoadDay(const std::string& record, TDateTime day) {
    const TBakenSimulationLegsRunJoken& j = *joken_;
    const std::string course = family_.SisuKeibajo ? family_.SisuKeibajo : record.substr(21, 2);
    // Without the index table the code stays empty and the kind becomes -1, which makes the final
    // test skip the day before LoadRaces is called.
    const std::string sisuCode = gSisu ? gSisu->GetSisuCodeForKeibajo(j.SisuComboText, course) : std::string();
    const int32_t sisuKind = gSisu ? gSisu->IndexOfSisuCode(sisuCode) : -1;
    const bool useHosei = sisuCode.rfind("HOSEIO", 0) == 0 || j.HoseiNyuryoku;
    TNaviLegsInputs& in = Inputs();
    in.SisuCode = sisuCode;
    in.SisuKind = sisuKind;
    in.HoseiNyuryoku = useHosei;
    // Without an index of the family no race can be loaded.
    return sisuKind >= 0 && LoadRaces(sisuCode, sisuKind, day, record, useHosei, j.TanshoRitsuKeisan) == 0;
}

int32_t TBakenSimulationLegs::ExecSimulation() {
    // The payout lookup lives for this step, freed on every path.
    struct TFreeHaito {
        std::unique_ptr<THaito>& Haito;
        ~TFreeHaito() { Haito.reset(); }
    } freeHaito{haito_};
    const TBakenSimulationLegsRunJoken& j = *joken_;
    const bool grouped = j.ShukeiTanni == 1 || j.ShukeiTanni == 2;
    std::string prevKey, prevRecord;
    try {
        if (dmdQV == nullptr) throw EDatabaseError("データモジュールがありません");
        row_ = total_ = TTally{};
        ruikei_.Reset();
        loadedAny_ = false;
        tekichu_ = 0;
        day_ = TDateTime{};
        view_->ClearRows();
        if (family_.HaitoBeforeFile) haito_ = std::make_unique<THaito>(dmdQV->conRace);
        if (LoadFile() != 0) return NoData;
        view_->ProgressSetMax(static_cast<int>(Lines.size()));
        // Fills the lookup only if the family did not ask for it earlier; for such a family a
        // missing file ends the run before any lookup is opened.
        if (!haito_) haito_ = std::make_unique<THaito>(dmdQV->conRace);

        TNaviLegsInputs& in = Inputs();
        // These three inputs hold for the whole run, while LoadDay sets the index fields again for
        // each day. They must be in place before the first load.
        in.ChoseiOption = j.TekichuRitsuChoseiOption;
        in.GensanKeisu = j.TekichuRitsuGensanKeisu;
        in.ChoseiKeisu = j.TekichuRitsuChoseiKeisu;

        for (const std::string& record : Lines) {
            view_->ProgressStep();
            if (view_->ProgressCanceled()) {
                view_->ProgressClose();
                return Canceled;
            }
            // A line shorter than a record holds no day.
            if (record.size() < MinLineLength) continue;
            if (record[2] != '3' && record[2] != '7') continue;
            TDateTime day;
            if (!DayOf(record, day)) continue;
            day_ = day;
            if (day < j.DateFrom) continue;
            // The file is in date order.
            if (day > j.DateTo) break;
            if (!TakesDay(record)) continue;

            if (grouped) {
                std::string key = FormatDateTime(j.ShukeiTanni == 1 ? "yyyy/mm/dd" : "yyyy/mm", day);
                // The key grows from 10 to 12 characters, so two courses on one date form separate
                // rows; FillCells shows only the first 10.
                if (j.ShukeiTanni == 1 && family_.MeetingKey) key += record.substr(21, 2);
                if (!prevKey.empty() && prevKey != key) {
                    // The finished group is written before LoadDay replaces the races and before
                    // the sums below are cleared, since the row's cells still read both.
                    AddResultRow(prevKey, prevRecord);
                    row_ = TTally{};
                    // A following day that fails to load never reaches ClearTickets or JudgeDay,
                    // so without these resets its row would show the previous day's rate and hit
                    // mark.
                    Tohyo.TekichuRitsuSum = 0;
                    Tohyo.KitaichiSum = 0;
                    tekichu_ = 0;
                }
                prevKey = key;
                prevRecord = record;
            }

            // The group key is already set here, so a day that cannot be loaded still gets a row,
            // only without purchases of its own.
            if (!LoadDay(record, day)) continue;
            loadedAny_ = true;
            ClearTickets();
            MakeKaime();
            // The code from MakeKaime is not looked at; the number of tickets in the list decides
            // whether the day counts.
            if (Tohyo.KaimeCount == 0) continue;
            if (!chushutsu_.MatchTekichuRitsuGokei(Tohyo.TekichuRitsuSum) ||
                !chushutsu_.MatchKitaichiGokei(Tohyo.KitaichiSum))
                continue;
            TTally t;
            t.KaimeCount = Tohyo.KaimeCount;
            // A whole day counts as one race here, so the rate in FillCells relates winning
            // tickets to days bought, not to single legs.
            t.RaceCount = 1;
            t.Konyu = Tohyo.KingakuSum;
            JudgeDay(record, t);
            row_.Add(t);
            total_.Add(t);
        }
        // No later key follows to close the last group, so it is written here, before the totals
        // are taken from the running sums.
        if (grouped && !prevKey.empty()) AddResultRow(prevKey, prevRecord);
        view_->ShowTotals(ruikei_.Totals(j.ShukeiTanni, total_));
    } catch (const std::exception& e) {
        view_->ProgressClose();
        UiServices().ProcessMessages();
        Report(e);
        return Failed;
    }
    view_->ProgressClose();
    UiServices().ProcessMessages();
    if (!loadedAny_)
        UiServices().MessageBox("シミュレーション可能なレースが1件もありません", kCaption, TMsgIcon::Warning,
                                TMsgButtons::OK);
    if (gConfig && gConfig->SimulationEndSound && FileExists(gConfig->SimulationEndSoundFileName))
        UiServices().PlaySound(gConfig->SimulationEndSoundFileName);
    return Finished;
}

// ---- Tickets of a day ----------------------------------------------------------------

int32_t TBakenSimulationLegs::MakeKaime() {
    ClearCandidates();
    const int32_t rc = CollectKaime();
    return rc == 0 ? DecideKonyuKaime() : rc;
}

int32_t TBakenSimulationLegs::CollectKaime() {
    try {
        // Must come before the walk, which goes over what the narrowing leaves; a nonzero code
        // ends the day without candidates.
        const int32_t narrowed = Narrow();
        if (narrowed != 0) return narrowed;
        const TBakenSimulationLegsRunJoken& j = *joken_;
        const int rounding = gConfig ? gConfig->HaibunTekichuRitsuKubun : 2;
        int32_t rc = 0;
        // Returning false stops the walk at the first candidate that is refused, and rc carries
        // its code out of the lambda.
        Navi().ForEachKaime(chushutsu_, [&](const TNaviHorses& h, double odds, double ritsu, double) {
            const int32_t stake = family_.RoundStake(j.KingakuHaibun, j.HaibunKingaku, rounding, ritsu);
            // Candidates hold odds in tenths, so 123.4 is passed as 1234.
            rc = AddCandidate(h, ritsu, odds * 10, stake);
            return rc == 0;
        });
        return rc;
    } catch (const std::exception& e) {
        Report(e);
        return Failed;
    }
}

int32_t TBakenSimulationLegs::DecideKonyuKaime() {
    if (Temp.KaimeCount == 0) return RaceNoData;
    try {
        for (const TTempKaimeEntry& e : Candidates()) {
            // A ticket without a stake is not bought.
            if (e.Kingaku <= 0) continue;
            const int32_t rc = AddTicket(e);
            if (rc != 0) return rc;
            Tohyo.AddKitaichiSum(e.Kingaku, e.Score, e.Odds.ToDouble());
        }
        // The accumulated sum becomes a ratio to the total stake, the form the day condition in
        // ExecSimulation compares; with no stake it is 0 instead of a division by zero.
        Tohyo.KitaichiSum = Tohyo.KingakuSum != 0 ? Tohyo.KitaichiSum / static_cast<double>(Tohyo.KingakuSum) : 0;
        return 0;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(Failed, family_.KonyuOperation, "", e.what());
        if (family_.DropTicketsOnError) ClearTickets();
        return Failed;
    }
}

// ---- Judging -------------------------------------------------------------------------

void TBakenSimulationLegs::JudgeDay(const std::string& record, TTally& day) {
    tekichu_ = 0;
    // The cap belongs to this record and must be set before judging, because AddPayout reads it
    // for each ticket.
    cap_ = THaito::GetWin5HaraimodoshiJogen(record);
    JudgeTickets(record, day);
}

void TBakenSimulationLegs::AddPayout(int32_t pay, int64_t units, TTally& day) const {
    if (pay <= 0) return;
    int64_t amount = CheckedMul<int64_t>(pay, units);
    // The cap applies to each ticket separately, not to the day's sum: a pay of 5000 on 3 units
    // gives 15000, and a cap of 12000 lowers it to 12000. A cap of 0 or less means no limit.
    if (cap_ > 0 && cap_ < amount) amount = cap_;
    day.Haraimodoshi = CheckedAdd(day.Haraimodoshi, amount);
    day.KaimeTekichu = CheckedAdd<int64_t>(day.KaimeTekichu, 1);
}

// ---- Rows ------------------------------------------------------------------------------

bool TBakenSimulationLegs::FindLegRace(const std::string& record, size_t i, TDateTime day, std::string& course,
                                       int32_t& raceNo, std::string& text) const {
    // Leg entries are 8 characters apart, so leg 0 has its course at 21 and its race number at 27,
    // and leg 2 has them at 37 and 43.
    course = record.substr(21 + 8 * i, 2);
    raceNo = 0;
    TryStrToInt32(JTrim(record.substr(27 + 8 * i, 2)), raceNo);
    text = KeibajoName(course) + std::to_string(raceNo) + "R";
    // The range test comes first so that the cast to uint8_t cannot wrap a larger number onto
    // another race. The text is already complete, so a caller can show it even when the result is
    // false.
    return haito_ && raceNo > 0 && raceNo <= 255 && haito_->FindRace(course, static_cast<uint8_t>(raceNo), day) == 0;
}

void TBakenSimulationLegs::FillCells(const std::string& key, const std::string& record, std::span<std::string> c) {
    const size_t s = family_.SumColumn;
    if (joken_->ShukeiTanni == 1) {
        c[0] = key.substr(0, 10);
        TDateTime day;
        DayOf(record, day);
        DayCells(record, day, c);
        c[s + 1] = family_.TekichuMark(tekichu_);
        c[s + 4] = FormatFloatTrunc(1, Tohyo.TekichuRitsuSum) + "%";
    } else {
        c[0] = key;
    }
    // Must run before the last column is filled, because Ruikei() is expected to include this row;
    // AddRow reads it again afterwards for the row's sums.
    const int64_t shushi = ruikei_.AddRow(row_);
    c[s] = FormatThousands(row_.KaimeCount);
    c[s + 2] = FormatThousands(row_.Konyu);
    c[s + 3] = FormatThousands(row_.Haraimodoshi);
    c[s + 5] = row_.RaceCount > 0 ? Percent(row_.KaimeTekichu, row_.RaceCount) : "0.0%";
    c[s + 6] = FormatThousands(shushi);
    c[s + 7] = FormatThousands(ruikei_.Ruikei());
}
