/*
 * Takes one race of a run from fresh data to finished votes and decides whether the race is closed
 * or looked at again later. Process calls Steps inside an exception guard; Steps refreshes and
 * reloads the race, passes each condition to Condition, then merges, votes and reports. Condition
 * turns a condition into bet lines in Matome, one slot per voting account, and Steps reads those
 * slots afterwards. Joken, Temp, Kaime and Race are working state shared with the builder, listing
 * and vote members, so conditions must run one after another. The amounts and flags written to the
 * run's race list carry the outcome to later passes.
 */
#include "autorun/ClassAutoHandleRaceTask.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/UnitAutoHandleCheck.h"
#include "index/ClassSisu.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/UnitKaimeLine.h"

namespace {

constexpr int32_t Invalid = -900;
constexpr int32_t NoData = -902;
constexpr int32_t Failed = -999;

// How a condition ended.
enum class TNext { Go, Drop, LeaveLoop, EndRace };

// Rounds to whole milliseconds so that time comparisons do not depend on the last bits of a
// floating-point day fraction.
int64_t Ms(TDateTime t) { return std::llround(t.Value * MSecsPerDay); }

std::string D2(int v) {
    // The precision pads with zeros: 7 gives "07", while 12 stays "12".
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", v);
    return buf;
}

std::string F1(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Text that is not a number yields the fallback instead of an error; surrounding blanks are
// trimmed first.
int64_t NumOr(const std::string& text, int64_t fallback) {
    int64_t v = 0;
    return AutoHandleNum::TryInt(JTrim(text), v) ? v : fallback;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void Pump() { UiServices().ProcessMessages(); }

}  // namespace

// Members are constructed in the header's order, so whatever Listing, Tohyo and KaimeBuilder
// receive here must stay declared before them. The default steps capture this, which fits a class
// that cannot be copied.
TAutoHandleRaceTask::TAutoHandleRaceTask(TAutoHandle& run)
    : Race(0),
      Listing(run, Kaime),
      Tohyo(run, Listing),
      KaimeBuilder(run, Joken, Race, Temp, Kaime, Listing),
      KaimeSteps{[this] { KaimeBuilder.ApplyKishuHenkoJogai(); }, [this] { KaimeBuilder.SelectTaishoBa(); },
                 [this](uint8_t kakeshiki) { return KaimeBuilder.MakeKaime(kakeshiki); }},
      run_(run) {}

TAutoHandleRaceTask::~TAutoHandleRaceTask() = default;

void TAutoHandleRaceTask::InitMatomeWork(int courseCode, TTohyoMatomeSet& works) {
    const size_t n = courseCode > 10 ? 3000 : 9000;
    for (_TohyoMatomeWork& w : works) {
        // assign overwrites the previous race's lines as well as setting the size. That size is a
        // hard limit, because Condition writes through at() and does not grow the vector.
        w.MatomeLines.assign(n, std::string());
        w.MatomeCount = 0;
    }
}

void TAutoHandleRaceTask::Log(const std::string& text, uint8_t blank, bool timed, bool indented) {
    run_.AddScreenLog(text, blank, timed, indented);
}

std::string TAutoHandleRaceTask::RaceName() const {
    // index_ is set at the start of Process, so this and CancelNotice name the right race only
    // while Process is running.
    const _RaceKanriWork& race = run_.RaceList.at(index_);
    return KeibajoName(race.JoCode) + std::to_string(race.RaceNo);
}

// Raises the run's stop notice for the current race and saves the log at once. It ends nothing
// itself: the caller decides whether to return or go on.
void TAutoHandleRaceTask::CancelNotice(const std::string& text) {
    const _RaceKanriWork& race = run_.RaceList.at(index_);
    run_.NotifyTohyoChushi(2, 2, text, race.TrackCode, 0, race.JoCode, race.RaceNo);
    run_.SaveScreenLog();
}

void TAutoHandleRaceTask::TohyoTask(TAutoHandle&, size_t index) { Process(index); }

// Runs Steps and then closes the race or leaves it open. keepPending and voted are passed by
// reference so that what Steps set before throwing is still known here.
int32_t TAutoHandleRaceTask::Process(size_t index) {
    index_ = index;
    bool keepPending = false, voted = false;
    int32_t result = 0;
    try {
        result = Steps(index, keepPending, voted);
    } catch (const std::exception& e) {
        const _RaceKanriWork& race = run_.RaceList.at(index);
        if (gErrorLog)
            gErrorLog->ErrorNoDialog(Failed, "自動運転 - 投票タスク",
                                     "競馬場 = " + KeibajoName(race.JoCode) + "\r\n" + "レース番号 = " +
                                         std::to_string(race.RaceNo),
                                     e.what());
        Log(std::string("投票タスク内で例外エラーが発生（") + e.what() + "）");
        result = Failed;
    }

    _RaceKanriWork& race = run_.RaceList.at(index);
    // The cut-off is three minutes before the post time, counted from today's midnight: a 15:40
    // start gives 15 * 60 + 40 - 3 = 937 minutes, or 15:37.
    const TDateTime deadline = IncMinute(Date(), race.HassoHour * 60 + race.HassoMinute - 3);
    // A race waiting for odds stays open only until the cut-off; after it the race is closed even
    // if RetryWait is still set.
    const bool waiting = race.RetryWait && Ms(Now()) <= Ms(deadline);
    if (!keepPending && !waiting) {
        Log("終了");
        Log("", 0, false, false);
        run_.SaveScreenLog();
        race.ShoriZumi = true;
        // A run's race that ended before its votes bought nothing: judged at once.
        if (run_.RunMode == 1 && !run_.View().TestMode() && !voted) race.RaceKingaku = 0;
        // With no amount there is no result to judge, so the race is marked judged too. In a
        // simulation the planned amount is kept, and a race with bets stays unjudged here.
        if (race.RaceKingaku == 0) race.HanteiZumi = true;
    }
    // Held vote-log records get their next try.
    Tohyo.FlushVoteLogs();
    run_.View().ShowStatus("");
    Pump();
    return result;
}

// Does the race's work in order and returns 0 or the code of the step that ended it. Early returns
// skip merging, voting and the report mail, but Process still does its closing work.
int32_t TAutoHandleRaceTask::Steps(size_t index, bool& keepPending, bool& voted) {
    TAutoHandleConfig& cfg = run_.Config();
    Listing.ClearRaceKaimeList();
    run_.CurrentRace = index;
    _RaceKanriWork& race = run_.RaceList.at(index);
    const std::string jo = race.JoCode;
    const uint8_t no = race.RaceNo;
    const bool jra = race.IsJRA();
    run_.View().ShowStatus(RaceName() + "Rの投票処理実行中");

    const std::string rule(40, '-');
    Log(rule, 1, false, false);
    Log(KeibajoName(jo) + D2(no) + "Rの投票処理", 0, false, false);
    Log(rule, 0, false, false);
    Log("開始");
    run_.SaveScreenLog();

    if (jra && !(gConfig && gConfig->JVLinkEnabled)) {
        Log("JV-Linkがインストールされていないため中央競馬の処理はできません");
        return Invalid;
    }
    if (!jra && !(gConfig && gConfig->NVLinkEnabled)) {
        Log("UmaConnがインストールされていないため地方競馬の処理はできません");
        return Invalid;
    }

    // An automatic run fetches live data regardless of DataKubun. Otherwise the fetch is skipped
    // only when DataKubun reads 7 and the race day is already past; text that is not a number
    // counts as 0 and so fetches.
    run_.SokuhoFetch = run_.RunMode == 1 || !(NumOr(race.DataKubun, 0) == 7 && Ms(Date()) > Ms(run_.KaisaiDate));
    const std::string area = jra ? "中央競馬" : "地方競馬";
    if (run_.SokuhoFetch) {
        const int info = jra ? run_.RetrySokuhoInfoJRA(run_.KaisaiDate) : run_.RetrySokuhoInfoNAR(run_.KaisaiDate);
        if (info != 0) {
            CancelNotice(area + "　速報データ取得エラーですが自動運転は続行します");
        } else {
            Log(area + "　速報データ取得成功");
            // When this reports true, the pass stops before any condition is tried, and
            // keepPending stops Process from marking the race processed.
            if (run_.CheckHassoJikokuHenko(index)) {
                keepPending = true;
                return 0;
            }
        }
        // A failed odds fetch is only notified, like a failed information fetch; the race goes on
        // with what the later reads find.
        const int odds = jra ? run_.RetrySokuhoOddsJRA(jo, no, run_.KaisaiDate)
                             : run_.RetrySokuhoOddsNAR(jo, no, run_.KaisaiDate);
        if (odds != 0)
            CancelNotice(area + "　速報オッズ取得エラーですが自動運転は続行します");
        else
            Log(area + "　速報オッズ取得成功");
    }

    // The race object must see what the live fetch wrote.
    Pump();
    dmdQV->DisconnectRace();
    Pump();
    dmdQV->ConnectRace();
    Pump();

    Log("レースデータ読込");
    Race.SetRace(jo, no, run_.KaisaiDate, 0);
    // Pairs each reading step with its notice text. They run in this order and the first non-zero
    // result ends the race, so a new read belongs after those it depends on.
    const std::pair<const char*, int32_t (TRace::*)()> reads[] = {
        {"レース情報読込エラー", &TRace::ReadRaceInfo},
        {"出馬表情報読込エラー", &TRace::ReadDenma},
        {"速報レース情報読込エラー", &TRace::ReadSokuhoTenkoBaba},
        {"速報出馬情報読込エラー", &TRace::ReadSokuhoUmagoto},
    };
    for (const auto& [text, read] : reads) {
        if ((Race.*read)() != 0) {
            CancelNotice(text);
            return Invalid;
        }
    }

    // Compares the freshly loaded race with the values held in the run's race list; a difference
    // in track, distance or course drops the race when the option is set.
    if (cfg.CourseHenkoCancel &&
        (Race.TrackCode != race.TrackCode || Race.Kyori != race.Kyori || JTrim(Race.CourseKubun) != race.CourseKubun)) {
        CancelNotice("コース変更があったため、このレースを対象から除外");
        Log("トラック " + std::to_string(Race.TrackCode) + "→" + std::to_string(race.TrackCode), 0, false, true);
        Log("距離 " + std::to_string(Race.Kyori) + "→" + std::to_string(race.Kyori), 0, false, true);
        Log("コース " + JTrim(Race.CourseKubun) + "→" + race.CourseKubun, 0, false, true);
        return Invalid;
    }

    // The slots, listings and report must be emptied before the first condition, because each
    // condition appends to them and the voting below takes whatever they hold.
    InitMatomeWork(static_cast<int>(NumOr(jo, 0)), Matome);
    Listing.ClearDaiyoList();
    TohyoReport.clear();
    Tohyo.BeginRace();
    run_.SaveScreenLog();

    bool produced = false;
    // LeaveLoop only stops the search for further conditions, and tickets already built are still
    // merged and voted. EndRace returns at once, so tickets from earlier conditions of this pass
    // are not voted either.
    for (size_t k = 0; k < race.JokenCount && k < race.Joken.size(); ++k) {
        const TNext next = static_cast<TNext>(Condition(index, k, keepPending));
        if (next == TNext::LeaveLoop) break;
        if (next == TNext::EndRace) return conditionCode_;
        if (next == TNext::Go) produced = true;
    }

    // Step 12: listings, merge, votes, report.
    if (!cfg.NagashiMatome) {
        if (run_.View().TestMode() && cfg.MailEnabled && !Listing.RaceKaimeList.empty()) {
            Listing.RaceKaimeList.push_back("");
            Listing.RaceKaimeList.push_back("合計件数：" + std::to_string(Listing.RaceKaimeCount) + "    " +
                                            "購入金額：" + std::to_string(Listing.RaceKaimeAmount) + "円");
            std::string body;
            for (size_t i = 0; i < Listing.RaceKaimeList.size(); ++i)
                body += (i ? "\r\n" : "") + Listing.RaceKaimeList[i];
            run_.SendReportMail(2, KeibajoName(jo) + D2(no) + "R", body);
        }
    } else {
        // Slots 1 to 6 are the voting accounts; slot 0 is not read. Each slot is merged
        // separately, so bets of different accounts are not combined.
        for (size_t a = 1; a <= 6; ++a) {
            _TohyoMatomeWork& w = Matome.at(a);
            Kaime.InitMatomeList(jra ? 9000 : 3000);
            for (const std::string& line : w.MatomeLines) {
                // Lines are filled from the front without gaps, so the first empty one marks the
                // end of the slot's tickets.
                if (line.empty()) break;
                const int32_t r = jra ? Kaime.AddMatomeLineJRA(line) : Kaime.AddMatomeLineNAR(line);
                // A line left out of the merge would be planned and never bought.
                if (r != 0) throw Exception("買い目をまとめられません（コード=" + std::to_string(r) + "）");
            }
            w.MatomeLines = Kaime.MatomeList;
            Listing.OutputMatomeList(jo, no, static_cast<int32_t>(a));
        }
        run_.SaveScreenLog();
    }

    if (run_.RunMode == 1 && !run_.View().TestMode()) {
        // Set before the first vote goes out: if an exception interrupts the accounts, Process
        // must not zero the amount of a race that may already have bought tickets.
        voted = true;
        int64_t raceTotal = 0;
        run_.SaveScreenLog();
        for (int a = 1; a <= 6; ++a) {
            const _TohyoMatomeWork& w = Matome.at(static_cast<size_t>(a));
            if (w.MatomeCount < 1) continue;
            // The purchase limit stopped this race's votes: later accounts send nothing.
            if (Tohyo.LimitReached()) break;
            // A long processing (retries, downloads) may reach the post: never vote after it.
            if (run_.PostTimePassed(index)) break;
            // A regional race goes to Rakuten whatever the slot. For a JRA race slot 6 goes to
            // UMACA and slots 1 to 5 to IPAT.
            if (!jra)
                Tohyo.ExecRakutenBetAuto(index, a, run_.KaimeSeq, Matome);
            else if (a == 6)
                Tohyo.ExecUmacaBetAuto(index, a, run_.KaimeSeq, Matome);
            else
                Tohyo.ExecIpatBetAuto(index, a, run_.KaimeSeq, Matome);
            Tohyo.SumTohyoKekka(run_.KaimeSeq, a, raceTotal, TohyoReport, run_.KaisaiDate, jo, no, w.MatomeLines);
        }
        run_.SaveScreenLog();
        // Replaces the planned amount, summed up by Condition, with the total gathered from the
        // vote results. If no condition went through, the race's amount is left alone.
        if (produced) {
            race.RaceKingaku = raceTotal;
            run_.KonyuTotal = run_.TohyoTotal;
        }
    }

    run_.SaveScreenLog();
    Tohyo.SendTohyoMail(index, race.TrackCode, TohyoReport, jo, no);
    run_.SaveScreenLog();
    return 0;
}

// Tries one condition: cheap filters first, then index data and rates, then the tickets and their
// sum checks. Nothing is added to Matome or to the totals until all checks on the tickets have
// passed, so a dropped condition leaves no bets behind.
int32_t TAutoHandleRaceTask::Condition(size_t index, size_t k, bool& /*keepPending*/) {
    TAutoHandleConfig& cfg = run_.Config();
    _RaceKanriWork& race = run_.RaceList.at(index);
    _RaceJokenWork& joken = race.Joken.at(k);
    const std::string jo = race.JoCode;
    const uint8_t no = race.RaceNo;
    const bool jra = race.IsJRA();
    const auto drop = [] { return static_cast<int32_t>(TNext::Drop); };
    const auto endRace = [this](int32_t code) {
        conditionCode_ = code;
        return static_cast<int32_t>(TNext::EndRace);
    };

    // A condition that already has a sequence number or an amount was handled in an earlier pass;
    // dropping it prevents its bets from being built twice.
    if (joken.KaimeNo != 0 || joken.JokenKingaku >= 1) return static_cast<int32_t>(TNext::Drop);
    const int32_t row = joken.JokenRow;
    // Row numbers start at 1 and 0 marks an unused entry, which ends the search. Row 3 therefore
    // reads rows[2] below.
    if (row == 0) return static_cast<int32_t>(TNext::LeaveLoop);

    Log("抽出条件（" + std::to_string(row) + "）行目についての処理", 1);
    const std::vector<TAutoHandleJokenRow> rows = run_.View().JokenRows();
    Joken.SetJokenLine(rows.at(static_cast<size_t>(row - 1)).Line);
    Joken.CalcRange();
    const _AutoHandleJokenRec& rec = Joken.Rec;

    if ((jra ? Race.ReadOddsJRA(rec.OddsKubun) : Race.ReadOddsNAR(rec.OddsKubun)) != 0) {
        CancelNotice("オッズ情報読込エラー");
        return endRace(Invalid);
    }

    if (run_.RunMode == 1 && cfg.WaitGoseiShareZero) {
        const double zero = TAutoHandleSisu::OutputGoseiShare(run_, Race);
        const TDateTime now = Now();
        if (zero >= 1) {
            const TDateTime deadline = IncMinute(Date(), race.HassoHour * 60 + race.HassoMinute - 3);
            // Too late for another try: clearing RetryWait makes Process close the race.
            if (Ms(now) >= Ms(deadline)) {
                Log("オッズが全て０ですが発走時刻まで３分を切ったのでこれで終了します");
                race.RetryWait = false;
                race.NotBefore = now;
            } else {
                Log("オッズが全て０のため１分後に再度処理します");
                race.RetryWait = true;
                race.NotBefore = IncMinute(now, 1);
                // Nothing of this pass is voted: the next pass builds every condition anew.
                run_.KeikakuTotal = CheckedSub(run_.KeikakuTotal, race.RaceKingaku);
                race.RaceKingaku = 0;
                for (_RaceJokenWork& j : race.Joken) {
                    // Both fields must be cleared, as either one would make the next pass drop the
                    // condition as already handled.
                    j.KaimeNo = 0;
                    j.JokenKingaku = 0;
                }
            }
            run_.SaveScreenLog();
            return endRace(0);
        }
        race.RetryWait = false;
        race.NotBefore = now;
    }

    const std::string code = rec.SisuCode;
    const bool hosei = StartsWith(code, "HOSEIO");
    // Codes starting with MIN or HOSEIO are looked up as they are; others get the course's area
    // code appended. Below, kind serves the download and the catalogue, while code selects the
    // fill-rate update.
    const std::string kind = StartsWith(code, "MIN") || hosei ? code : code + TSisu::GetAreaCode(jo);

    const int32_t area = rec.TohyoArea, kubun = TSisu::GetKeibajoKubun(jo);
    // Area 3 accepts courses of kubun 1 and 2; any other value must equal the course's kubun.
    if (!(area == 3 ? (kubun == 1 || kubun == 2) : area == kubun)) {
        Log("投票場所(" + GetTohyoAreaText(rec) + ")が条件に合わないため、この条件をキャンセル");
        return drop();
    }
    const uint8_t kakeshiki = static_cast<uint8_t>(rec.Kakeshiki);
    if (!Race.IsHatsubai(kakeshiki)) {
        Log(BetTypeName(kakeshiki) + "のオッズが存在しないため、この条件をキャンセル");
        return drop();
    }

    Log(RaceName() + "Rの馬場状態：" + BabaName(Race.BabaCode));
    const bool boxes[] = {rec.BabaJotai1, rec.BabaJotai2, rec.BabaJotai3, rec.BabaJotai4};
    // The going is not checked for a distance of 200 or when all four boxes are ticked, so an
    // unknown going matters only if the condition restricts it.
    if (Race.Kyori != 200 && !(boxes[0] && boxes[1] && boxes[2] && boxes[3])) {
        if (Race.BabaCode == 0) {
            Log("馬場状態が不明のため、この条件をキャンセル");
            return drop();
        }
        // Code 1 maps to boxes[0] and code 4 to boxes[3]. The upper limit is tested first to keep
        // the index inside the array.
        if (Race.BabaCode > 4 || !boxes[Race.BabaCode - 1]) {
            Log("馬場状態" + BabaName(Race.BabaCode) + "が条件に合わないため、この条件をキャンセル");
            return drop();
        }
    }

    const int n = Race.CountShussoTosu();
    Log(RaceName() + "Rの出走頭数：" + std::to_string(n) + "頭");
    // Both ends are inclusive here, unlike the rate ranges further down.
    if (n < Joken.TosuFrom || n > Joken.TosuTo) {
        Log("出走頭数（" + std::to_string(n) + "頭）が条件範囲外のため、この条件をキャンセル");
        return drop();
    }

    if (run_.RunMode == 1 && cfg.DownloadSisu && !hosei) {
        for (const char* p : {"VMR", "VM2", "VM3", "QTP", "MIN", "KWX"})
            if (StartsWith(kind, p)) {
                Sisu.DownloadChokuzenSisu(run_, kind);
                break;
            }
    }
    if (code != "VMR" && code != "VM2" && code != "VM3" && code != "KWX") Sisu.UpdateJusokuRitsu(run_, Race, code);

    // pos selects the index data in all later calls. Without a catalogue it is -1 and the
    // condition is dropped, so gSisu cannot be null where the index name is logged below.
    const int32_t pos = gSisu ? gSisu->IndexOfSisuCode(kind) : -1;
    run_.SisuPos = pos;
    // A kind the catalogue does not know has no data to read.
    if (pos < 0) {
        Log("指数データがないのでこの条件を終了します");
        return drop();
    }
    const Currency gensan = gConfig ? gConfig->TanshoRitsuGensanKeisu : Currency{};
    if (!hosei) {
        Race.TanshoRitsuGensanKeisu = gensan;
        if (Race.ReadSisuFile(pos, rec.TanshoRitsuKeisan) != 0) {
            Log("指数データがないのでこの条件を終了します");
            return drop();
        }
    }
    const bool useHosei = rec.HoseiNyuryoku || hosei;
    if (useHosei) {
        int32_t r = 0;
        try {
            r = Race.ReadHoseiFile(pos);
        } catch (const std::exception&) {
            r = Invalid;
        }
        // A HOSEIO condition has no other data, so any non-zero code drops it. For other
        // conditions only -900 does, which also stands for an exception; with another code they go
        // on.
        if (r != 0 && (hosei || r == Invalid)) {
            Log("補正入力データがないのでこの条件を終了します");
            return drop();
        }
    }

    // Repeated because the HOSEIO path skips the block that sets it above.
    Race.TanshoRitsuGensanKeisu = gensan;
    if (Race.SetGassanSisuTanshoRitsu(pos, useHosei ? 1 : 0, 0, rec.TanshoRitsuKeisan) == Invalid) {
        CancelNotice("合算指数・単勝率設定エラー");
        return endRace(Invalid);
    }
    if (gConfig && gConfig->TanshoRitsuHensoku && Race.SetGassanSisuHensokuTanshoRitsu(pos, useHosei ? 1 : 0) == Invalid) {
        CancelNotice("合算指数・変則単勝率設定エラー");
        return endRace(Invalid);
    }

    const int64_t fill = NumOr(Race.JusokuRitsuText, 0);
    const struct {
        int64_t Value;
        uint8_t From, To;
        const char* Label;
    } rates[] = {
        {fill, Joken.JusokuRitsuFrom, Joken.JusokuRitsuTo, "充足率（"},
        {Race.ShosoRitsu[1], Joken.HatsuSyussoRitsuFrom, Joken.HatsuSyussoRitsuTo, "初出走頭数率（"},
        {Race.ShosoRitsu[2], Joken.YasumiakeRitsuFrom, Joken.YasumiakeRitsuTo, "休み明け頭数率（"},
        {Race.ShosoRitsu[3], Joken.HatsuTrackRitsuFrom, Joken.HatsuTrackRitsuTo, "初トラック頭数率（"},
        {Race.ShosoRitsu[4], Joken.HatsuKyoriRitsuFrom, Joken.HatsuKyoriRitsuTo, "初距離頭数率（"},
        {Race.ShosoRitsu[5], Joken.HatsuCourseRitsuFrom, Joken.HatsuCourseRitsuTo, "初コース頭数率（"},
        {Race.ShosoRitsu[6], Joken.HatsuBabaJotaiRitsuFrom, Joken.HatsuBabaJotaiRitsuTo, "初馬場状態率（"},
    };
    for (const auto& r : rates) {
        // The lower bound is inclusive and the upper one exclusive: with a range of 50 to 80,
        // rates 50 and 79 pass and 80 is dropped.
        if (r.Value < r.From || r.Value >= r.To) {
            Log(std::string(r.Label) + std::to_string(r.Value) + "%）が条件範囲外のため、この条件をキャンセル");
            return drop();
        }
    }

    // Rates are first worked out with option 0, then the exclusion and target steps run, and a
    // non-zero option calls for a second calculation after them. Keep this order if a step is
    // replaced.
    TAutoHandleSisu::CalcRates(Race, pos, rec, 0);
    if (KaimeSteps.ApplyKishuHenkoJogai) KaimeSteps.ApplyKishuHenkoJogai();
    if (KaimeSteps.SelectTaishoBa) KaimeSteps.SelectTaishoBa();
    if (rec.TekichuRitsuChoseiOption != 0) TAutoHandleSisu::CalcRates(Race, pos, rec, rec.TekichuRitsuChoseiOption);

    Log("使用指数 = " + gSisu->GetSisuName(pos), 0, false, true);
    Log("買い目抽出に使用される単勝率");
    Log("馬番  単勝率", 0, false, true);
    Log("------------", 0, false, true);
    for (int h = 1; h <= Race.TorokuTosu; ++h) {
        TMemberInfo& m = Race.Members[h];
        if (m.IjoKubun != 0) continue;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2d    %5.2f", h, m.TanshoRitsu[pos].ToDouble());
        Log(buf, 0, false, true);
    }
    Log("------------", 0, false, true);

    // Tickets and sums of the previous condition must go first, or they would be checked and bet
    // again under this one.
    Kaime.Clear();
    // Entry 0 is a filler so that bet types 1 to 8 index the array directly; the range test comes
    // before the lookup.
    const bool daiyoKey[] = {false,           cfg.DaiyoEnabled1, cfg.DaiyoEnabled2, cfg.DaiyoEnabled3,
                             cfg.DaiyoEnabled4, cfg.DaiyoEnabled5, cfg.DaiyoEnabled6, cfg.DaiyoEnabled7,
                             cfg.DaiyoEnabled8};
    const bool daiyo = kakeshiki >= 1 && kakeshiki <= 8 && daiyoKey[kakeshiki] && rec.HaibunKubun != 2 &&
                       rec.OddsKubun == 0;
    Log("買い目抽出（" + BetTypeName(kakeshiki) + ", 代用指定" + (daiyo ? "あり" : "なし") + "）");
    Log(TAutoHandleSisu::MakeChoseiOptionText(rec.TekichuRitsuChoseiOption, rec.TekichuRitsuGensanKeisu.ToDouble(),
                                              rec.TekichuRitsuChoseiKeisu.ToDouble()),
        0, false, true);
    std::string caption;
    Race.GetOddsKubunText(rec.OddsKubun, caption);
    Log("使用オッズ = " + caption, 0, false, true);

    const int32_t made = KaimeSteps.MakeKaime ? KaimeSteps.MakeKaime(kakeshiki) : Failed;
    // "No bets" is not an error here: it passes on to the logging and is cancelled by the
    // zero-ticket check. A missing MakeKaime step counts as a failure.
    if (made != 0 && made != NoData) {
        run_.NotifyTohyoChushi(2, 2, "買い目抽出でエラーが発生", rec.Track, kakeshiki, jo, no);
        run_.SaveScreenLog();
        return drop();
    }
    Log(std::to_string(Temp.KaimeCount) + "件が条件に一致" + "（合計金額 = " + std::to_string(Temp.TotalKingaku) +
            "円）",
        0, false, true);
    if (Temp.KaimeCount >= 1) {
        std::string text = "内、" + std::to_string(Temp.SelectedCount) + "件を買い目として抽出" + "（合計金額 = " +
                           std::to_string(Kaime.KingakuSum) + "円）";
        if (Temp.DaiyoCount > 0) text += "（" + std::to_string(Temp.DaiyoCount) + "件を代用馬券に展開）";
        Log(text, 0, false, true);
    }

    if (Kaime.KaimeCount == 0) {
        CancelNotice("抽出された買い目がゼロ件のため、条件（" + std::to_string(row) + "）をキャンセル");
        return drop();
    }
    const double sum = Kaime.TekichuRitsuSum;
    // The two hit-rate checks are alternatives: when the one based on the average win hit rate is
    // enabled, the plain range is not tested.
    if (rec.TekichuRitsuGokeiTHTREnabled) {
        if (!Joken.MatchTekichuRitsuGokeiTHTR(sum, Race.HeikinTekichuRitsu[1])) {
            CancelNotice("的中率合計（単勝平均的中率×ｎ指定）が条件範囲外のため、この条件をキャンセル（合計的中率 " +
                         F1(sum) + "%）");
            return drop();
        }
    } else if (!Joken.MatchTekichuRitsuGokei(sum)) {
        CancelNotice("的中率合計が条件範囲外のため、この条件をキャンセル（合計的中率 " + F1(sum) + "%）");
        return drop();
    }
    if (!Joken.MatchKitaichiGokei(Kaime.KitaichiSum)) {
        CancelNotice("期待値合計が条件範囲外のため、この条件をキャンセル（期待値合計 " + F1(Kaime.KitaichiSum) + "%）");
        return drop();
    }

    const size_t account = jra ? rec.PatNo : 1;
    _TohyoMatomeWork& work = Matome.at(account);
    const int month = MonthOf(run_.KaisaiDate), day = DayOf(run_.KaisaiDate);
    int64_t planned = 0;
    for (int32_t i = 0; i < Kaime.KaimeCount && i < TTohyoKaimeList::MaxKaime; ++i) {
        const TTohyoKaimeItem& t = Kaime.Kaime.at(static_cast<size_t>(i));
        if (t.Units == 0) continue;
        const TKaimeLine line{month, day, jo, no, t.Kakeshiki, 0,
                              {MakeUmabanFlag(t.Umaban1), MakeUmabanFlag(t.Umaban2), MakeUmabanFlag(t.Umaban3)},
                              t.Units, false};
        // Conditions with the same account share a slot, so writing continues at its count. A full
        // slot makes at() throw, and Process then ends the race with -999.
        work.MatomeLines.at(static_cast<size_t>(work.MatomeCount)) =
            jra ? MakeIpatKaimeLine(line) : MakeRakutenKaimeLine(line);
        work.MatomeCount = CheckedAdd(work.MatomeCount, 1);
        // One unit is 100 yen, so 5 units add 500. The units are widened before multiplying so the
        // product is formed in 64 bits.
        planned = CheckedAdd<int64_t>(planned, static_cast<int64_t>(t.Units) * 100);
    }

    run_.KaimeSeq = CheckedAdd<uint16_t>(run_.KaimeSeq, 1);
    // Marks the condition as handled, so a later pass over this race drops it at the top.
    joken.KaimeNo = run_.KaimeSeq;
    // Only a JRA race votes with the condition's account; a regional race always with slot 1.
    if (jra && account == 0) {
        CancelNotice("投票実行エラー（認証コードを設定し直した場合、\r\nアプリケーションを再起動させて下さい）");
        return endRace(Invalid);
    }
    if (planned != 0) {
        joken.JokenKingaku = planned;
        race.RaceKingaku = CheckedAdd(race.RaceKingaku, planned);
    }
    run_.KeikakuTotal = CheckedAdd(run_.KeikakuTotal, planned);

    // Without merging each condition is listed here, while its tickets are still in Kaime; with
    // merging Steps lists each account after the loop.
    if (!cfg.NagashiMatome) {
        Listing.OutputKaimeList(jo, no, row, kakeshiki);
        if (Listing.TekichuJohoShutsuryoku) {
            Pump();
            Listing.AddTekichuHtml(jo, no, kakeshiki);
        }
        run_.SaveScreenLog();
    }
    return static_cast<int32_t>(TNext::Go);
}
