/*
 * Drives an unattended betting run over one race day, from the start button to the stop or
 * power-off. A start builds RaceList, matches it with the ticked conditions, takes out races
 * already sent and, once confirmed, switches the timer on. A timer pass handles at most one due
 * race through the race task, judges finished races at intervals, tests the end conditions and
 * sends queued mails. RaceList carries the state between these steps: ShoriZumi marks a race as
 * processed, HanteiZumi as judged. The timer is off during a pass, and an exception in it ends the
 * run through AbortRun.
 */
#include "autorun/ClassAutoHandle.h"

#include <cmath>
#include <exception>
#include <string>
#include <tuple>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "import/LinkRequestHooks.h"
#include "import/UnitRakutenVote.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

constexpr const char* Caption = "QVVALMOR";
constexpr int Invalid = -900;
constexpr int Cancelled = -901;
constexpr int NoData = -902;
constexpr int Failed = -999;
// Marker for a time that could not be computed; CheckSchedule tests for it before it compares
// times.
const TDateTime FailedTime(-999.0);

// Returns Invalid so that a check can warn and leave in one statement; MakeRaceList ignores the
// result and returns its own codes.
int Warn(const std::string& text) {
    UiServices().MessageBox(text, Caption, TMsgIcon::Warning, TMsgButtons::OK);
    return Invalid;
}

// Times compare in whole milliseconds: a sum of days and fractions of a day
// must not miss the tick that lands on it.
int64_t Ms(TDateTime t) { return std::llround(t.Value * MSecsPerDay); }

void LogNoDialog(int code, const std::string& operation, const std::string& content, const std::string& detail) {
    if (gErrorLog) gErrorLog->ErrorNoDialog(code, operation, content, detail);
}

// Two digits of a post time "hhmm"; anything else is an error of the caller's step.
uint16_t TimePart(const std::string& text, size_t at) {
    // From "0930", position 0 gives 9 and position 2 gives 30. The range is not checked here:
    // "2575" passes and is refused later by TryRaceTime.
    int64_t v = 0;
    if (text.size() < at + 2 || !AutoHandleNum::TryInt(text.substr(at, 2), v) || v < 0)
        throw EConvertError("発走時刻が不正です（" + text + "）");
    return static_cast<uint16_t>(v);
}

// An unreadable text becomes 0, which means no limit. btnStartClick has by then asked for limits
// that the settings file lost.
int64_t LimitOf(const std::string& text) {
    int64_t v = 0;
    return AutoHandleNum::TryInt(text, v) ? v : 0;
}

std::string Two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The two-character course codes of a condition's list, in order.
std::vector<std::string> CourseCodes(const std::string& list) {
    std::vector<std::string> codes;
    // Steps by two bytes and drops an odd last one: "05061" gives "05" and "06".
    for (size_t i = 0; i + 2 <= list.size(); i += 2) codes.push_back(list.substr(i, 2));
    return codes;
}

// Restores the window and the cursor on every exit of a long step.
class TWindowBusy {
public:
    // Not made for nesting: an inner object would enable the window while the outer step still
    // runs.
    explicit TWindowBusy(TAutoHandleView& view) : view_(view) { view_.SetWindowEnabled(false); }
    ~TWindowBusy() { view_.SetWindowEnabled(true); }
    TWindowBusy(const TWindowBusy&) = delete;
    TWindowBusy& operator=(const TWindowBusy&) = delete;

private:
    TAutoHandleView& view_;
    TBusyCursor cursor_;
};

TAutoRaceTask gDefaultRaceTask;
TAutoHantei gDefaultHantei;
TAutoReportMailer gDefaultMailer;
TAutoSisuCheck gDefaultSisuCheck;

}  // namespace

bool _RaceKanriWork::IsJRA() const {
    int64_t code = 0;
    // The central courses have the codes 01 to 10. An unreadable code becomes 0 and therefore
    // counts as central too.
    if (!AutoHandleNum::TryInt(JoCode, code)) code = 0;
    return code <= 10;
}

TAutoHandle::TAutoHandle(TAutoHandleView& view, TAutoHandleConfig& config)
    : view_(view),
      config_(config),
      raceTask_(&gDefaultRaceTask),
      hantei_(&gDefaultHantei),
      mailer_(&gDefaultMailer),
      sisuCheck_(&gDefaultSisuCheck) {
    // Today's folder until a start replaces it with that of the chosen race day.
    AutoFolder = AutoFolderOf(Date());
}

void TAutoHandle::SetRaceTask(TAutoRaceTask* task) { raceTask_ = task ? task : &gDefaultRaceTask; }
void TAutoHandle::TohyoTask(size_t index) { raceTask_->TohyoTask(*this, index); }
void TAutoHandle::SetHantei(TAutoHantei* hantei) { hantei_ = hantei ? hantei : &gDefaultHantei; }
void TAutoHandle::SetReportMailer(TAutoReportMailer* mailer) { mailer_ = mailer ? mailer : &gDefaultMailer; }
void TAutoHandle::SetSisuCheck(TAutoSisuCheck* check) { sisuCheck_ = check ? check : &gDefaultSisuCheck; }

// Year in four digits, month and day in two, as nested folders below Auto; the result has no slash
// at its end.
std::string TAutoHandle::AutoFolderOf(TDateTime day) const {
    return config_.AppDir + "/Auto/" + FormatDateTime("yyyy", day) + "/" + FormatDateTime("mm", day) + "/" +
           FormatDateTime("dd", day);
}

void TAutoHandle::SetTimer(bool enabled) {
    timerEnabled_ = enabled;
    view_.SetTimerEnabled(enabled);
}

// ---- Start -------------------------------------------------------------------

int TAutoHandle::btnStartClick() {
    // The controls of a start are disabled while a run goes on; a start that
    // still arrives must not reset the run's state under it.
    if (running_) return Invalid;
    // The part up to the confirmation only prepares: running_ is still false and the timer off, so
    // a return from here leaves no run behind. Both counters are declared outside the try because
    // the second part needs carried.
    int64_t carried = 0;
    uint32_t sentCount = 0;
    try {
        if (gErrorLog) gErrorLog->AddTagged("自動運転", "「開始」ボタン");
        StopFlag = false;
        CancelFlag = false;
        SetTimer(false);
        KaimeSeq = 0;
        // Emptied first, so a start that fails early does not leave the sent races of another day
        // behind.
        sentRaces_.clear();

        TDateTime day;
        if (!view_.Kaisaibi(day)) return Warn("開催日が無効です");
        // Cut to midnight, since TryRaceTime adds the post time to this value and the queries
        // compare with it as a day.
        KaisaiDate = DateOf(day);
        AutoFolder = AutoFolderOf(KaisaiDate);
        ForceDirectories(AutoFolder);
        if (CheckTekichuHanteiSpan() != 0) return Invalid;
        // An end limit the settings file lost is never taken as "no limit":
        // the user types it (0 included) before the run starts.
        if (config_.AnyLimitUnread()) {
            std::string konyu, plus, minus;
            view_.ShuryoJokenTexts(konyu, plus, minus);
            std::string unset;
            int64_t v = 0;
            // The tuples hold pointers, so a readable amount clears the flag in the configuration
            // itself. It stays cleared even if another limit is still missing, and the next
            // attempt asks for the rest alone.
            for (auto [text, unread, name] : {std::tuple{&konyu, &config_.KonyuKingakuJogenUnread, "購入金額"},
                                              std::tuple{&plus, &config_.ShushiPlusUnread, "収支（プラス）"},
                                              std::tuple{&minus, &config_.ShushiMinusUnread, "収支（マイナス）"}}) {
                if (!*unread) continue;
                if (AutoHandleNum::TryInt(*text, v))
                    *unread = false;
                else
                    unset += (unset.empty() ? "" : "・") + std::string(name);
            }
            if (!unset.empty())
                return Warn("終了条件（" + unset + "）が設定されていません。\r\n"
                            "自動運転設定ファイルから読み込めなかったため、金額を入力してから開始してください"
                            "（0 は制限なし）。");
        }

        const std::vector<TAutoHandleJokenRow> rows = view_.JokenRows();
        uint32_t ticked = 0;
        for (const TAutoHandleJokenRow& row : rows) ticked += row.Checked ? 1 : 0;
        TaishoJokenCount = CheckedCast<uint16_t>(ticked);
        view_.ShowTaishoJokenCount(TaishoJokenCount);
        if (TaishoJokenCount == 0) return Warn("対象となる抽出条件が一つもありません");

        // In mode 1 MakeRaceList leaves out races whose post time has passed.
        RunMode = 1;
        // A send goes only once its note stands in the journal: a run that
        // cannot write the journal would vote nothing.
        try {
            CheckPendingVotesWritable(TohyoLogDir());
        } catch (const std::exception& e) {
            return Warn(std::string("投票記録（PendingVotes.jnl）を書き込めないため、自動運転を開始できません\r\n") +
                        e.what());
        }
        // A race the day's runs sent is never sent again, so a run that
        // cannot see what was sent does not start.
        try {
            // Must come before MakeRaceList, which keeps a race already off when it is found in
            // this list.
            sentRaces_ = ReadAutoSentRaces(TohyoLogDir(), KaisaiDate);
        } catch (const std::exception& e) {
            return Warn(std::string("投票済みのレースを確認できないため、自動運転を開始できません\r\n") + e.what());
        }
        // The order is fixed: the list must exist before conditions are matched, and MarkSentRaces
        // subtracts from the counts that the matching has made.
        if (const int r = MakeRaceList(); r != 0) return r;
        if (const int r = MatchJokenRace(); r != 0) return r;
        carried = MarkSentRaces();
        for (const _RaceKanriWork& race : RaceList) sentCount += race.Sent ? 1 : 0;
        // Tested before the general message, so that the user learns whether races were missing or
        // had been sent already.
        if (TaishoRaceCount == 0 && sentCount > 0) return Warn("条件に合致するレースはすべて投票済みです");
        if (TaishoRaceCount == 0) return Warn("条件に合致するレースが一つもありません");

        if (sisuCheck_->CheckSisuFiles(*this) != 0) return Invalid;
        // Chooses between the two sets of lead times in CheckSchedule and NextRaceTime.
        OwnSisuUsed = sisuCheck_->CheckOwnSisuUsed(*this);

        bool regional = false;
        for (const TAutoHandleJokenRow& row : rows) {
            if (!row.Checked) continue;
            TAutoHandleJoken joken;
            joken.SetJokenLine(row.Line);
            // One ticked condition with a TohyoArea other than 0 is enough to require the login
            // probe.
            regional = regional || joken.Rec.TohyoArea != 0;
        }
        if (regional) {
            // The regional votes log in with slot 1, so the probe does too.
            const TRakutenCode& slot = gConfig->RakutenCodes[1];
            const int32_t code = RakutenLoginWith(slot.RakutenID, slot.RakutenPassword);
            if (code != 0) return Warn("楽天競馬ログインに失敗しました。エラーコード：" + std::to_string(code));
            // The login was a test of the account; its session is closed before the run begins.
            RakutenLogout();
        }

        std::string text;
        const TDateTime now = Now();
        // Adds the hint from midnight to 9:59 when the chosen day is tomorrow; a start at 10:00
        // for the next day gets the plain question.
        if (HourOf(now) <= 9 && Ms(KaisaiDate) == Ms(IncDay(DateOf(now))))
            text = "設定されている開催年月日が\r\n明日の日付になっていますが\r\n";
        text += "自動運転を開始します。よろしいですか？";
        text += "\r\n\r\n";
        text += "対象開催日：" + FormatDateTime("yyyy/mm/dd", KaisaiDate) + "\r\n";
        text += "投票候補レース数： " + std::to_string(TaishoRaceCount) + "\r\n";
        text += "投票候補のべレース数： " + std::to_string(TaishoRaceJokenCount);
        if (sentCount > 0) text += "\r\n投票済みのため対象外のレース数： " + std::to_string(sentCount);
        // An answer other than Yes ends here, before controls, dialogs or totals are touched.
        if (UiServices().MessageBox(text, Caption, TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes)
            return Cancelled;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(Failed, "自動運転 - 開始処理", e.what(), "");
        return Failed;
    }

    // The time as a plain number, so the leading zero is lost: 09:05:07 becomes 90507. AutoLogFile
    // puts it in the file name.
    RunStartTime = static_cast<int32_t>(std::stol(FormatDateTime("hhnnss", Now())));
    view_.SetRunControlsEnabled(false);
    // A dialog would hold up a run that nobody watches; StopAutoHandle switches dialogs on again.
    if (gErrorLog) gErrorLog->SetShowDialog(false);
    // Set before the second try, so that a failure there is undone by AbortRun like one in a later
    // pass.
    running_ = true;

    try {
        AddScreenLog(std::string(22, '*'), 0, false, false);
        AddScreenLog(" 自動運転開始", 0, true, false);
        AddScreenLog(std::string(22, '*'), 0, false, false);
        for (const _RaceKanriWork& race : RaceList) {
            if (!race.Sent) continue;
            const std::string name = "※ " + KeibajoName(race.JoCode) + std::to_string(race.RaceNo) + "R";
            // An unknown outcome is treated as sent: the race is not bought again, and the user is
            // told to look it up with the service.
            if (race.SentUnknown)
                AddScreenLog(name + "は投票結果を確認できない送信があるため投票しません" +
                                 "（投票サービスの照会メニューで投票内容をご確認ください）",
                             0, true, false);
            else
                AddScreenLog(name + "は投票済みのため投票しません（投票金額 = " + std::to_string(race.RaceKingaku) +
                                 "円）",
                             0, true, false);
        }
        SaveScreenLog();
        view_.SetIndicatorVisible(true);

        // The day's purchases of the races already sent count as this run's,
        // so that a restart keeps the day's limits.
        KonyuTotal = carried;
        HaraimodoshiTotal = 0;
        TohyoTotal = carried;
        // Cleared with the totals, otherwise CheckShuryoJoken could end the new run at once on a
        // hold from the last one.
        KonyuJogenHeld = false;
        std::string konyu, plus, minus;
        view_.ShuryoJokenTexts(konyu, plus, minus);
        KonyuJogen = LimitOf(konyu);
        ShushiPlusJogen = LimitOf(plus);
        // The loss limit is typed as a positive amount and kept negative: 50000 becomes -50000, to
        // be compared with the income. 0 stays 0, no limit.
        ShushiMinusJogen = CheckedSub<int64_t>(0, LimitOf(minus));
        // The first judging thus comes one full interval after the start.
        LastHanteiTime = Now();
        // Last step, so no tick finds totals or limits half set.
        SetTimer(true);
    } catch (const std::exception& e) {
        // Without its timer the run would stand still with its controls disabled.
        AbortRun("自動運転 - 開始処理", e.what());
        return Failed;
    }
    return 0;
}

// ---- Race list and matching -------------------------------------------------

int TAutoHandle::MakeRaceList() {
    TWindowBusy busy(view_);
    try {
        // The course restriction holds only when every ticked condition names
        // its courses: a condition without a list looks at every course.
        std::vector<std::string> codes;
        bool restrict = true;
        for (const TAutoHandleJokenRow& row : view_.JokenRows()) {
            if (!row.Checked) continue;
            // Only the course list is read here; the matching reads (and
            // reports) the whole line.
            const std::vector<std::string> fields = SplitCommaText(row.Line);
            // The fourth field of a condition line holds its course codes. Conditions with "0506"
            // and "0608" together give 05, 06 and 08.
            const std::vector<std::string> own = CourseCodes(fields.size() > 3 ? fields[3] : std::string());
            if (own.empty()) restrict = false;
            for (const std::string& c : own) {
                bool seen = false;
                for (const std::string& s : codes) seen = seen || s == c;
                if (!seen) codes.push_back(c);
            }
        }
        // With no code collected the IN list would be empty, which is not a usable query.
        if (codes.empty()) restrict = false;

        std::string sql =
            "SELECT \"データ区分\", \"競馬場コード\", \"レース番号\", \"発走時刻\", \"トラックコード\", \"距離\", "
            "\"コース区分\" FROM \"レース詳細\" WHERE \"開催年月日\" = :Day";
        if (restrict) {
            sql += " AND \"競馬場コード\" IN (";
            // Builds :Jo0, :Jo1 and so on; the loop after the prepare binds the codes under the
            // same names.
            for (size_t i = 0; i < codes.size(); ++i) sql += (i ? ", :Jo" : ":Jo") + std::to_string(i);
            sql += ")";
        }
        // CheckSchedule takes the first due race in list order, so this sort puts the earliest
        // post first. A later change of post time does not sort the list again.
        sql += " ORDER BY \"発走時刻\", \"競馬場コード\"";
        TStatement st(dmdQV->conRace, sql);
        st.SetParam("Day", KaisaiDate);
        if (restrict)
            for (size_t i = 0; i < codes.size(); ++i) st.SetParam("Jo" + std::to_string(i), codes[i]);

        RaceList.clear();
        // Races already off when the run starts are left out.
        const TDateTime now = Now();
        int64_t threshold = Ms(KaisaiDate);
        // At 10:30 on the race day the threshold is midnight plus 37,800,000 ms: a race at 10:25
        // is left out, one at 10:30 stays. For a future day it remains midnight and drops nothing;
        // for a past day the present time of day is applied to that day.
        if (Ms(DateOf(now)) >= Ms(KaisaiDate)) threshold += Ms(TimeOf(now));
        bool anyRow = false;
        while (st.Step()) {
            // Separates a day without data from a day whose races are over; the two get different
            // messages below.
            anyRow = true;
            const std::string hasso = st.GetString(3);
            const uint16_t hour = TimePart(hasso, 0), minute = TimePart(hasso, 2);
            // A race already off stays when the day's runs sent it: its stake
            // and its payout count in the day's figures.
            const auto sent = [&] {
                for (const TAutoSentRace& r : sentRaces_)
                    if (r.JoCode == st.GetString(1) && r.RaceNo == st.GetInt64(2)) return true;
                return false;
            };
            // The filter comes before the other columns are converted, so a race left out cannot
            // fail on them.
            if (RunMode == 1 && Ms(KaisaiDate) + (hour * 60 + minute) * 60000LL < threshold && !sent()) continue;
            _RaceKanriWork race;
            race.DataKubun = st.GetString(0);
            race.JoCode = st.GetString(1);
            race.RaceNo = CheckedCast<uint8_t>(st.GetInt64(2));
            race.HassoHour = hour;
            race.HassoMinute = minute;
            race.TrackCode = CheckedCast<uint8_t>(st.GetInt64(4));
            race.Kyori = CheckedCast<uint16_t>(st.GetInt64(5));
            race.CourseKubun = JTrim(st.GetString(6));
            race.SeisekiMail = config_.MailEnabled && config_.MailAllSeisekiInfo;
            RaceList.push_back(std::move(race));
        }
        if (!anyRow) {
            Warn("指定された日付のレースデータが存在しません");
            return NoData;
        }
        if (RaceList.empty()) {
            // Every race of the day is in the database, but already off.
            Warn("対象開催日（" + FormatDateTime("yyyy/mm/dd", KaisaiDate) + "）のレースはすべて発走時刻を過ぎています");
            return NoData;
        }
        return 0;
    } catch (const std::exception&) {
        // A list built halfway is emptied, so no later step can work with part of the day.
        RaceList.clear();
        Warn("自動運転 - 基本レース抽出例外");
        return Failed;
    }
}

int TAutoHandle::MatchJokenRace() {
    // Zeroed before the first possible return, so a failed matching leaves no candidates.
    TaishoRaceCount = 0;
    TaishoRaceJokenCount = 0;
    if (TaishoJokenCount == 0) return NoData;
    TWindowBusy busy(view_);
    try {
        for (_RaceKanriWork& race : RaceList) {
            // Matching adds to these fields, so a repeated call must start from empty ones.
            race.JokenCount = 0;
            race.Joken.clear();
            race.KishuCode.fill(0);
        }
        const std::vector<TAutoHandleJokenRow> rows = view_.JokenRows();
        for (size_t r = 0; r < rows.size(); ++r) {
            if (!rows[r].Checked) continue;
            // Counts from 1 over the view's rows, unticked ones included: with rows 1 and 3 ticked
            // the numbers are 1 and 3.
            const int32_t rowNo = static_cast<int32_t>(r + 1);
            TAutoHandleJoken joken;
            TStatement st(dmdQV->conRace);
            // A separate try, because a bad condition is reported with its row number; other
            // failures reach the outer catch and return without a message.
            try {
                joken.SetJokenLine(rows[r].Line);
                joken.GetRaceSql(st, KaisaiDate);
            } catch (const std::exception& e) {
                Warn("自動運転 - 条件照合例外（" + std::to_string(rowNo) + "行目）\r\n" + e.what());
                return Failed;
            }
            while (st.Step()) {
                const std::string jo = st.GetString(st.ColumnIndex("競馬場コード"));
                const int64_t no = st.GetInt64(st.ColumnIndex("レース番号"));
                for (_RaceKanriWork& race : RaceList) {
                    // An entry with an empty course code ends the list; the other loops over
                    // RaceList stop there as well.
                    if (race.JoCode.empty()) break;
                    if (race.JoCode != jo || race.RaceNo != no) continue;
                    // A race can meet several conditions; each adds one to the count and one entry
                    // with its row number.
                    race.JokenCount = CheckedAdd<uint16_t>(race.JokenCount, 1);
                    race.Joken.push_back({rowNo, 0, 0});
                    if (!config_.KishuHenkoJogai) continue;
                    // The jockeys as the card stands now, to see changes at race time.
                    TStatement runners(dmdQV->conRacese,
                                       "select \"馬番\", \"騎手コード\" from \"馬毎レース情報\" "
                                       "where \"開催年月日\" = :開催年月日 "
                                       "and \"競馬場コード\" = :競馬場コード "
                                       "and \"レース番号\" = :レース番号");
                    runners.SetParam("開催年月日", KaisaiDate);
                    runners.SetParam("競馬場コード", jo);
                    runners.SetParam("レース番号", no);
                    std::vector<std::pair<int64_t, int32_t>> kishu;
                    while (runners.Step()) kishu.emplace_back(runners.GetInt64(0), runners.GetInteger(1));
                    // The runners read must equal the registered number. A difference stops the
                    // whole matching, since later jockey comparisons would rest on an incomplete
                    // card.
                    if (static_cast<int64_t>(kishu.size()) != st.GetInt64(st.ColumnIndex("登録頭数"))) {
                        UiServices().MessageBox("出馬表データ不整合", Caption, TMsgIcon::Error, TMsgButtons::OK);
                        return Invalid;
                    }
                    for (const auto& [umaban, code] : kishu) {
                        // Horse numbers index the array directly, so slot 0 keeps its zero and 18
                        // is the highest number accepted. The exception ends in the outer catch as
                        // Failed.
                        if (umaban < 1 || umaban > 18) throw ERangeError("馬番が範囲外です");
                        race.KishuCode[static_cast<size_t>(umaban)] = code;
                    }
                }
            }
        }
        for (const _RaceKanriWork& race : RaceList) {
            if (race.JokenCount == 0) continue;
            // A race met by three conditions adds 1 to the races and 3 to the race-condition
            // pairs.
            TaishoRaceCount = CheckedAdd<uint32_t>(TaishoRaceCount, 1);
            TaishoRaceJokenCount = CheckedAdd<uint32_t>(TaishoRaceJokenCount, race.JokenCount);
        }
        return 0;
    } catch (const std::exception&) {
        return Failed;
    }
}

int64_t TAutoHandle::MarkSentRaces() {
    int64_t carried = 0;
    for (_RaceKanriWork& race : RaceList) {
        if (race.JoCode.empty()) break;
        // A sent race that no ticked condition meets now stays unmarked, and its stake is not
        // carried over.
        if (race.JokenCount == 0) continue;
        for (const TAutoSentRace& sent : sentRaces_) {
            if (sent.JoCode != race.JoCode || sent.RaceNo != race.RaceNo) continue;
            race.Sent = true;
            race.SentUnknown = sent.Unknown;
            race.SentRuns = sent.Runs;
            // Keeps the race away from the vote in CheckSchedule.
            race.ShoriZumi = true;
            // Uncertain amounts count as spent: 1,000 logged and 500 unknown make 1,500 towards
            // the purchase limit.
            race.RaceKingaku = CheckedAdd(sent.Logged, sent.UnknownAmount);
            // Only logged records can be judged.
            race.HanteiZumi = sent.Runs.empty() || race.RaceKingaku == 0;
            carried = CheckedAdd(carried, race.RaceKingaku);
            // Reverses what MatchJokenRace added for this race, so the confirmation shows just the
            // races still open.
            TaishoRaceCount = CheckedSub<uint32_t>(TaishoRaceCount, 1);
            TaishoRaceJokenCount = CheckedSub<uint32_t>(TaishoRaceJokenCount, race.JokenCount);
            // Leaves after the first match; a second one would subtract the race from the counts
            // twice.
            break;
        }
    }
    return carried;
}

// ---- Times of a race ----------------------------------------------------------

bool TAutoHandle::TryRaceTime(int hour, int minute, bool testMode, int64_t nn, int64_t ss, int64_t offsetSeconds,
                              TDateTime& out) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || nn >= 60 || ss >= 60) return false;
    // In test mode the race's clock time is placed on today, so the card of another day can be
    // played against the present clock.
    const TDateTime base = testMode ? Date() : KaisaiDate;
    // Worked in seconds from midnight: post 15:40 is 56,400, an offset of -210 gives 56,190, which
    // is 15:36:30. A negative offset near midnight reaches into the day before.
    out = IncMilliSecond(base, ((hour * 60LL + minute) * 60 + offsetSeconds) * 1000);
    return true;
}

TDateTime TAutoHandle::RaceTime(int hour, int minute, bool testMode, int64_t nn, int64_t ss, int64_t offsetSeconds,
                                const char* logText, const char* operation) {
    try {
        TDateTime t;
        // Thrown and caught within the method, so that a bad range and a failure in the
        // calculation share one path: a screen line, a log entry and FailedTime.
        if (!TryRaceTime(hour, minute, testMode, nn, ss, offsetSeconds, t))
            throw ERangeError("時刻が範囲外です（" + Two(hour) + ":" + Two(minute) + "）");
        return t;
    } catch (const std::exception& e) {
        AddScreenLog(logText, 0, true, false);
        SaveScreenLog();
        LogNoDialog(Failed, operation, e.what(), "");
        return FailedTime;
    }
}

TDateTime TAutoHandle::GetShoriTime(int hour, int minute, bool testMode) {
    // Processing starts 120 seconds plus the configured minutes and seconds before the post. With
    // 1 and 30 the offset is -(120 + 60 + 30) = -210 seconds.
    const int64_t nn = config_.ShoriTimeNN, ss = config_.ShoriTimeSS;
    return RaceTime(hour, minute, testMode, nn, ss, -(120 + nn * 60 + ss), "処理実行時刻取得に失敗",
                    "自動運転 - 処理実行時刻取得");
}

TDateTime TAutoHandle::GetShoriTimeOwnSisu(int hour, int minute, bool testMode) {
    // The same rule with the second set of lead times, used when OwnSisuUsed is set.
    const int64_t nn = config_.ShoriTimeNNVMR, ss = config_.ShoriTimeSSVMR;
    return RaceTime(hour, minute, testMode, nn, ss, -(120 + nn * 60 + ss), "処理実行時刻取得に失敗",
                    "自動運転 - 処理実行時刻取得");
}

TDateTime TAutoHandle::GetHanteiStartTime(int hour, int minute, bool testMode) {
    // Minutes after the post: 10 gives 15:50 for a post at 15:40. The value also passes as nn, so
    // 60 or more is refused.
    const int64_t start = config_.TekichuHanteiStart;
    return RaceTime(hour, minute, testMode, start, 0, start * 60, "的中判定開始時刻取得に失敗",
                    "自動運転 - 的中判定開始時刻取得");
}

// ---- Schedule ------------------------------------------------------------------

void TAutoHandle::timAutoTimer() {
    if (!running_) return;
    // CheckSchedule pumps messages, and with the timer on another tick could start a pass inside
    // this one.
    SetTimer(false);
    try {
        CheckSchedule();
    } catch (const std::exception& e) {
        AbortRun("自動運転 - 定期処理", e.what());
    }
    // StopFlag is set when the run has ended during the pass, by its own end or by AbortRun; the
    // timer then stays off.
    if (!StopFlag) SetTimer(true);
}

void TAutoHandle::AbortRun(const char* operation, const std::string& message) {
    LogNoDialog(Failed, operation, message, "");
    const std::string line = "定期処理で例外エラーが発生（" + message + "）";
    try {
        AddScreenLog(line, 0, true, false);
        // Stops before the notice is mailed, so the controls and dialogs are restored even if that
        // mail fails.
        StopAutoHandle();
        // When a pass threw, TPass has already restored inPass_, so this mail goes out directly
        // and does not land in the queue that the stop has just emptied.
        SendReportMail(1, "", FormatDateTime("hh:nn", Now()) + "\r\n" + "自動運転終了" + "\r\n" + line);
    } catch (const std::exception& e) {
        // The run stops even when its stop cannot finish its steps.
        StopFlag = true;
        running_ = false;
        SetTimer(false);
        LogNoDialog(Failed, operation, e.what(), "");
    }
}

void TAutoHandle::CheckSchedule() {
    // Mails made in the pass wait for a moment when no race is due.
    struct TPass {
        bool& InPass;
        const bool Was;
        // Keeps the former value, so a pass inside another does not switch off the outer one's
        // queueing.
        explicit TPass(bool& inPass) : InPass(inPass), Was(inPass) { InPass = true; }
        ~TPass() { InPass = Was; }
    } pass{inPass_};
    // Lets a waiting click on cancel reach CancelFlag before a race is taken.
    UiServices().ProcessMessages();
    if (CancelFlag) {
        AddScreenLog("キャンセルされました", 1, true, false);
        StopAutoHandle();
        return;
    }

    const bool testMode = view_.TestMode();
    for (size_t i = 0; i < RaceList.size(); ++i) {
        const _RaceKanriWork& race = RaceList[i];
        if (race.JoCode.empty()) break;
        if (race.JokenCount == 0 || race.ShoriZumi) continue;
        const TDateTime due = OwnSisuUsed ? GetShoriTimeOwnSisu(race.HassoHour, race.HassoMinute, testMode)
                                          : GetShoriTime(race.HassoHour, race.HassoMinute, testMode);
        if (IsFailedTime(due)) break;
        const int64_t now = Ms(Now());
        // The conditions go from cheap to costly: the database is asked for a new post time only
        // when the race is due. If the time has moved, the race is left with its new time for a
        // later pass. NotBefore can hold a race back beyond its normal time.
        if (now > Ms(due) && !CheckHassoJikokuHenko(i) && now >= Ms(RaceList[i].NotBefore)) {
            CurrentRace = i;
            // Taken too late (the pass came late): never bought after the
            // post; a later race may still be due in this pass.
            if (PostTimePassed(i)) {
                _RaceKanriWork& late = RaceList.at(i);
                late.ShoriZumi = true;
                late.HanteiZumi = true;
                continue;
            }
            // The task decides whether the race is finished. If it leaves ShoriZumi false, the
            // race is due again in the next pass, unless NotBefore delays it.
            raceTask_->TohyoTask(*this, i);
            // A processed race without a stake has nothing to judge.
            _RaceKanriWork& done = RaceList.at(i);
            if (done.ShoriZumi && done.RaceKingaku == 0) done.HanteiZumi = true;
            // One vote per pass, so a cancel and the end conditions are looked at before the next
            // race.
            break;
        }
    }

    // Whole minutes by integer division: with an interval of 5, 4:59 gives 4 and waits, 5:00 gives
    // 5 and judges.
    if ((Ms(Now()) - Ms(LastHanteiTime)) / 60000 >= config_.TekichuHanteiSpan) {
        struct TStamp {
            TAutoHandle& Run;
            // Stamped when the block is left, by an exception too, so the next interval counts
            // from the end of the judging however long it took.
            ~TStamp() { Run.LastHanteiTime = Now(); }
        } stamp{*this};
        for (size_t i = 0; i < RaceList.size(); ++i) {
            if (RaceList[i].JoCode.empty()) break;
            const TDateTime start = GetHanteiStartTime(RaceList[i].HassoHour, RaceList[i].HassoMinute, testMode);
            if (IsFailedTime(start)) break;
            // Goes on instead of stopping, because post times may have changed and the list need
            // not be in time order.
            if (Ms(start) > Ms(Now())) continue;
            // A test run does not judge hits; marking the race lets the end condition see it as
            // complete.
            if (testMode) RaceList[i].HanteiZumi = true;
            const _RaceKanriWork& race = RaceList[i];
            if (race.JokenCount > 0 && race.ShoriZumi && race.RaceKingaku > 0 && !race.HanteiZumi)
                hantei_->TekichuHantei(*this, i);
            // Independent of the vote: races without a stake are included as long as their
            // SeisekiMail flag is set.
            if (config_.MailAllSeisekiInfo && RaceList.at(i).SeisekiMail) hantei_->SendSeisekiMail(*this, i);
        }
    }

    if (CheckShuryoJoken() == 1) {
        // The end notice was queued just before, and this call sends it; the power-off must
        // therefore come after it.
        StopAutoHandle();
        if (config_.Shutdown) PowerOff();
        return;
    }
    SendQueuedMails(true);
}

bool TAutoHandle::NextRaceTime(bool testMode, TDateTime& at) {
    bool any = false;
    for (const _RaceKanriWork& race : RaceList) {
        if (race.JoCode.empty()) break;
        if (race.JokenCount == 0 || race.ShoriZumi) continue;
        const int64_t nn = OwnSisuUsed ? config_.ShoriTimeNNVMR : config_.ShoriTimeNN;
        const int64_t ss = OwnSisuUsed ? config_.ShoriTimeSSVMR : config_.ShoriTimeSS;
        TDateTime t;
        // Uses the quiet form of the calculation: a bad time is skipped here without the screen
        // and log lines that GetShoriTime would write.
        if (!TryRaceTime(race.HassoHour, race.HassoMinute, testMode, nn, ss, -(120 + nn * 60 + ss), t)) continue;
        if (Ms(race.NotBefore) > Ms(t)) t = race.NotBefore;
        // Looks for the minimum over the waiting races, since changed post times and NotBefore can
        // upset the list order. The output is left alone when no race waits.
        if (!any || Ms(t) < Ms(at)) at = t;
        any = true;
    }
    return any;
}

void TAutoHandle::SendQueuedMails(bool beforeNextRace) {
    while (!mails_.empty()) {
        TDateTime deadline;
        // Checked again before each mail, because the one before it has used up time. With too
        // little time left, or a race overdue, the rest stays queued for a later pass.
        if (beforeNextRace && NextRaceTime(view_.TestMode(), deadline) &&
            Ms(deadline) - Ms(Now()) < MailMinLeadMs)
            return;
        // Removed from the queue before sending, so a mail that fails is logged and not tried
        // again.
        const TQueuedMail mail = std::move(mails_.front());
        mails_.pop_front();
        // Gives the mailer's side the time by which it should be done; the default value stands
        // when no race waits or the run has stopped.
        mailDeadline_ = deadline;
        sendingTestMode_ = mail.TestMode;
        try {
            mailer_->SendReportMail(*this, mail.Kind, mail.Label, mail.Body);
        } catch (const std::exception& e) {
            // One mail's failure never ends the run nor holds the others.
            LogNoDialog(Failed, "自動運転 - メール送信", e.what(), "");
        }
        mailDeadline_ = TDateTime();
        sendingTestMode_.reset();
    }
}

// While a queued mail is sent, the mode stored with it counts, not what the view shows by now.
bool TAutoHandle::MailTestMode() { return sendingTestMode_ ? *sendingTestMode_ : view_.TestMode(); }

TDateTime TAutoHandle::HassoTime(const _RaceKanriWork& race, bool testMode) {
    TDateTime t;
    // Throws instead of returning a marker; inside a pass this ends the run through AbortRun.
    if (!TryRaceTime(race.HassoHour, race.HassoMinute, testMode, 0, 0, 0, t))
        throw ERangeError("発走時刻が範囲外です（" + Two(race.HassoHour) + ":" + Two(race.HassoMinute) + "）");
    return t;
}

bool TAutoHandle::PostTimePassed(size_t index) {
    const _RaceKanriWork& race = RaceList.at(index);
    // The post time itself already counts as passed: for 15:40, 15:39:59 may still vote and
    // 15:40:00 may not.
    if (Ms(Now()) < Ms(HassoTime(race, view_.TestMode()))) return false;
    const std::string line = "※ " + KeibajoName(race.JoCode) + std::to_string(race.RaceNo) + "R" + "は発走時刻（" +
                             Two(race.HassoHour) + ":" + Two(race.HassoMinute) + "）を過ぎたため投票しません";
    AddScreenLog(line, 1, true, false);
    SaveScreenLog();
    if (gErrorLog) gErrorLog->AddTagged("自動運転", line);
    return true;
}

// ---- Live-data retries -------------------------------------------------------

int TAutoHandle::RetrySokuho(const char* prefix, const std::function<int()>& fetch) {
    // The first fetch plus the retries: a count of 3 allows four fetches, with the last three
    // announced as 1 to 3.
    const int attempts = config_.TsushinRetryCount + 1;
    int r = 0;
    for (int n = 0; n < attempts; ++n) {
        if (n > 0) {
            AddScreenLog(prefix + std::to_string(n) + "回目", 0, true, false);
            SaveScreenLog();
        }
        r = fetch();
        if (r == 0) return 0;
        // The setting is in seconds. The wait follows a failed last fetch as well, so 3 retries at
        // 5 seconds wait 20 seconds before the error code is returned.
        WaitMs(config_.RetryWaitTime * 1000);
    }
    return r;
}

int TAutoHandle::RetrySokuhoInfoJRA(TDateTime date) {
    // A hook that is not set gives Invalid, which counts as a failed fetch and goes through the
    // same retries and waits.
    return RetrySokuho("中央競馬　速報データ取得のリトライ ", [&] {
        const TSokuhoOddsRequest& link = JVSokuhoOddsRequest();
        return link.RequestSokuhoInfo ? link.RequestSokuhoInfo(date) : Invalid;
    });
}

int TAutoHandle::RetrySokuhoInfoNAR(TDateTime date) {
    // Same path as the central races, but through the hooks for the regional ones.
    return RetrySokuho("地方競馬　速報データ取得のリトライ ", [&] {
        const TSokuhoOddsRequest& link = NVSokuhoOddsRequest();
        return link.RequestSokuhoInfo ? link.RequestSokuhoInfo(date) : Invalid;
    });
}

int TAutoHandle::RetrySokuhoOddsJRA(const std::string& jyoCd, uint8_t raceNo, TDateTime date) {
    return RetrySokuho("中央競馬　速報オッズ取得のリトライ ", [&] {
        const TSokuhoOddsRequest& link = JVSokuhoOddsRequest();
        return link.RequestSokuhoOdds ? link.RequestSokuhoOdds(jyoCd, raceNo, date) : Invalid;
    });
}

int TAutoHandle::RetrySokuhoOddsNAR(const std::string& jyoCd, uint8_t raceNo, TDateTime date) {
    return RetrySokuho("地方競馬　速報オッズ取得のリトライ ", [&] {
        const TSokuhoOddsRequest& link = NVSokuhoOddsRequest();
        return link.RequestSokuhoOdds ? link.RequestSokuhoOdds(jyoCd, raceNo, date) : Invalid;
    });
}

// ---- End conditions and stop -----------------------------------------------------

int TAutoHandle::CheckShuryoJoken() {
    int pending = 0;
    for (const _RaceKanriWork& race : RaceList) {
        if (race.JoCode.empty()) break;
        // A matched race stays open until it is both processed and judged, so the run waits for
        // payouts after the last vote.
        if (race.JokenCount != 0 && !(race.ShoriZumi && race.HanteiZumi)) ++pending;
    }
    // Payouts less purchases, the carried stakes included: 30,000 back on 20,000 is +10,000.
    const int64_t income = CheckedSub(HaraimodoshiTotal, KonyuTotal);
    const char* reason = nullptr;
    bool withReason = true;
    // The first true condition gives the reason. KonyuJogenHeld ends the run while the total is
    // still below the limit. The loss test compares negative values: an income of -50,000 meets a
    // limit of -50,000.
    if (KonyuJogen != 0 && (KonyuTotal >= KonyuJogen || KonyuJogenHeld))
        reason = "購入金額が設定額に達しました";
    else if (ShushiPlusJogen != 0 && income >= ShushiPlusJogen)
        reason = "収支（プラス）が設定額に達しました";
    else if (ShushiMinusJogen != 0 && income <= ShushiMinusJogen)
        reason = "収支（マイナス）が設定額に達しました";
    else if (pending == 0) {
        reason = "全レースの処理を完了";
        withReason = false;
    }
    if (!reason) return 0;
    AddScreenLog(reason, 0, true, false);
    std::string body = FormatDateTime("hh:nn", Now()) + "\r\n" + "自動運転終了";
    if (withReason) body += std::string("\r\n") + reason;
    // Inside a pass this only queues the notice; StopAutoHandle, called next, sends it.
    SendReportMail(1, "", body);
    return 1;
}

void TAutoHandle::StopAutoHandle() {
    SetTimer(false);
    // Tells timAutoTimer not to switch the timer on again when the pass returns.
    StopFlag = true;
    running_ = false;
    // No race waits any more: the mails still queued go now, the end notice last.
    SendQueuedMails(false);
    AddScreenLog("自動運転終了", 1, true, false);
    AddScreenLog("", 1, false, false);
    SaveScreenLog();
    view_.SetIndicatorVisible(false);
    if (gErrorLog) gErrorLog->SetShowDialog(true);
    // Comes last, after the mails and the log, so the start button is enabled once the old run has
    // finished its work.
    view_.SetRunControlsEnabled(true);
}

int TAutoHandle::PowerOff() {
    // A forced power-off closes the program without its own shut-down: save
    // first what that would save.
    const auto step = [](const char* what, const std::function<void()>& save) {
        // Each save has its own catch, so one that fails is logged and neither stops the other
        // saves nor the power-off.
        try {
            save();
        } catch (const std::exception& e) {
            LogNoDialog(Failed, "自動運転 - 電源切断", what, e.what());
        }
    };
    step("アプリケーションログ", [] {
        if (gErrorLog) gErrorLog->Save();
    });
    step("設定ファイル", [] {
        if (gConfig) gConfig->Save();
    });
    step("自動運転設定ファイル", [this] {
        // The limit texts are taken from the view, because Save expects them as arguments.
        std::string konyu, plus, minus;
        view_.ShuryoJokenTexts(konyu, plus, minus);
        config_.Save(konyu, plus, minus);
    });
    step("条件ファイル", [this] { view_.SaveJokenFile(); });
    std::string message;
    const int r = PowerOffLayer().PowerOff(message);
    // Reached when the machine stays on; by then the log was already saved once, and this entry
    // comes on top.
    if (r != 0) LogNoDialog(r, "自動運転 - 電源切断", "電源を切断できませんでした", message);
    return r;
}

int TAutoHandle::CheckTekichuHanteiSpan() {
    // With 0 the elapsed minutes would meet the interval in every pass, and judging would run
    // without a pause.
    if (config_.TekichuHanteiSpan != 0) return 0;
    return Warn("的中判定の間隔に0分は指定できません");
}

bool TAutoHandle::CheckHassoJikokuHenko(size_t index) {
    _RaceKanriWork& race = RaceList.at(index);
    TStatement st(dmdQV->conRace,
                  "SELECT \"発走時刻\" FROM \"レース詳細\" WHERE \"開催年月日\" = :Day "
                  "AND \"競馬場コード\" = :Jo AND \"レース番号\" = :No");
    st.SetParam("Day", KaisaiDate);
    st.SetParam("Jo", race.JoCode);
    st.SetParam("No", race.RaceNo);
    // A race no longer in the table counts as unchanged, so its known post time goes on being
    // used.
    if (!st.Step()) return false;
    const std::string hasso = st.GetString(0);
    // A damaged time throws here and, in a pass, ends the run; it is not taken for a change.
    const uint16_t hour = TimePart(hasso, 0), minute = TimePart(hasso, 2);
    if (hour == race.HassoHour && minute == race.HassoMinute) return false;
    AddScreenLog("※ " + KeibajoName(race.JoCode) + std::to_string(race.RaceNo) + "R" + "の発走時刻変更を確認（" +
                     Two(race.HassoHour) + ":" + Two(race.HassoMinute) + "→" + Two(hour) + ":" + Two(minute) + "）",
                 1, true, false);
    SaveScreenLog();
    // Stored in the race, so that the due time, the late check and the judging start follow the
    // new post. Returning true makes CheckSchedule leave the race for this pass.
    race.HassoHour = hour;
    race.HassoMinute = minute;
    return true;
}

// ---- Run log ---------------------------------------------------------------------

void TAutoHandle::AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented) {
    ScreenLog.AddScreenLog(text, blankLines, timed, indented);
}

void TAutoHandle::AppendScreenLog(const std::string& text) {
    ScreenLog.AppendLast(text);
    // Saved at once, so the file also has the addition if the run breaks off right after.
    SaveScreenLog();
}

void TAutoHandle::SaveScreenLog() { ScreenLog.Save(AutoLogFile()); }

std::string TAutoHandle::AutoLogFile() const {
    // Built from the race day and the start time, both fixed during a run, so repeated saves go to
    // one file; a start at 09:05:07 ends in _90507.log.
    return AutoFolder + "/AutoLog" + FormatDateTime("yymmdd", KaisaiDate) + "_" + std::to_string(RunStartTime) +
           ".log";
}

void TAutoHandle::SendReportMail(uint8_t kind, const std::string& label, const std::string& body) {
    // Outside a pass no race can be kept waiting by the sending, so the mail goes to the mailer
    // directly.
    if (!inPass_) {
        mailer_->SendReportMail(*this, kind, label, body);
        return;
    }
    // The test mode is stored with the mail, as the view may show another one when the queue is
    // sent.
    mails_.push_back({kind, label, body, view_.TestMode()});
}

void TAutoHandle::NotifyTohyoChushi(uint8_t kind, uint8_t reason, const std::string& reasonText, uint8_t trackCode,
                                    uint8_t kakeshiki, const std::string& courseCode, uint8_t raceNo) {
    // Goes straight to the mailer, without the queue, even during a pass.
    mailer_->NotifyTohyoChushi(*this, kind, reason, reasonText, trackCode, kakeshiki, courseCode, raceNo);
}
