// The processing of one race over the recorded demo day (2024-06-02, Tokyo
// 11R) with its index and fake live data: conditions dropped by their
// filters, bet lines per account and their merge, the votes through the
// simulated IPAT service, a condition without an account, a changed course,
// a missing link and a past race of the simulation that fetches nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "../race/RaceDemoDaySupport.h"
#include "AutoRunTestSupport.h"
#include "app/ClassConfig.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "autorun/ClassAutoHandleRaceTask.h"
#include "import/LinkRequestHooks.h"
#include "platform/Database.h"
#include "votesim/ClassVoteSimulator.h"
#include "votesim/UnitIpatSimulator.h"
#include "app/UnitVotingServices.h"

namespace {

// A 単勝 or 馬連 condition on the demo index, every horse at 100 yen.
std::string JokenLine(int kakeshiki, uint8_t patNo, const std::string& tosu1 = "",
                      const std::string& sisu = "VMR") {
    // Tests feed conditions as text, so the record is filled in and serialised here. SetJokenLine
    // reads such a line back, which lets a test alter one field and write it out again.
    TAutoHandleJoken j;
    j.Rec.Enabled = true;
    j.Rec.Kakeshiki = kakeshiki;
    j.Rec.SisuCode = sisu;
    // All four going flags are on, so the going filter cannot drop the condition.
    // FillRateBoundsAndGoing switches one off to reach that filter.
    j.Rec.BabaJotai1 = j.Rec.BabaJotai2 = j.Rec.BabaJotai3 = j.Rec.BabaJotai4 = true;
    j.Rec.HaibunKubun = 0;
    j.Rec.HaibunKingaku = "100";
    j.Rec.PatNo = patNo;
    // Blank leaves the runner count open, 0 to 99. A value such as "2" without the range flag
    // admits a race of exactly 2 starters.
    j.Rec.Tosu1 = tosu1;
    std::string line;
    j.GetJokenLine(line);
    return line;
}

}  // namespace

// Wires a real TAutoHandle and race task to a recording view, a recording mailer and fake
// live-data hooks. RaceList holds a single entry, so tests run Process(0) and read the outcome
// from RaceList[0], Task->Matome and the memo.
class RaceTask : public TRaceDemoDayFixture {
protected:
    RaceTask() {
        SetUpDemoDay();
        // Has to lie before the race's post: voting tests that keep this clock would otherwise buy
        // nothing.
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 15, 30, 0);
        Cfg = std::make_unique<TAutoHandleConfig>();
        Run = std::make_unique<TAutoHandle>(View, *Cfg);
        Run->SetReportMailer(&Tasks);
        Task = std::make_unique<TAutoHandleRaceTask>(*Run);
        // The installed pointer is what lets CheckSchedule reach the task; tests calling
        // Task->Process directly do not go through it.
        Run->SetRaceTask(Task.get());
        Config->JVLinkEnabled = true;
        Run->KaisaiDate = EncodeDate(2024, 6, 2);
        // Mode 2 is the simulation. Tests that expect bets to be sent switch to 1 before
        // processing.
        Run->RunMode = 2;
        Run->RunStartTime = 153000;
        // The comma expression counts the call and returns 0, the success code. Both hooks share
        // one counter, so a pass that asks for the race information and the odds once each adds 2.
        JVSokuhoOddsRequest().RequestSokuhoInfo = [this](TDateTime) { return ++Fetches, 0; };
        JVSokuhoOddsRequest().RequestSokuhoOdds = [this](const std::string&, uint8_t, TDateTime) {
            return ++Fetches, 0;
        };
        // The race as the run's list holds it.
        TStatement st(Dm->conRace,
                      "SELECT \"データ区分\", \"発走時刻\", \"トラックコード\", \"距離\", \"コース区分\" FROM "
                      "\"レース詳細\" WHERE \"開催年月日\" = :d AND \"競馬場コード\" = '05' AND \"レース番号\" = 11");
        st.SetParam("d", Run->KaisaiDate);
        EXPECT_TRUE(st.Step());
        _RaceKanriWork r;
        r.DataKubun = st.GetString(0);
        r.JoCode = "05";
        r.RaceNo = 11;
        // The post time is stored as hhmm text: "1540" gives hour 15 and minute 40.
        r.HassoHour = static_cast<uint16_t>(std::stoi(st.GetString(1).substr(0, 2)));
        r.HassoMinute = static_cast<uint16_t>(std::stoi(st.GetString(1).substr(2, 2)));
        r.TrackCode = static_cast<uint8_t>(st.GetInt64(2));
        r.Kyori = static_cast<uint16_t>(st.GetInt64(3));
        r.CourseKubun = JTrim(st.GetString(4));
        Run->RaceList.push_back(r);
    }
    ~RaceTask() override {
        // The hooks live outside the fixture and their lambdas capture this, so they must be
        // cleared before the object goes.
        JVSokuhoOddsRequest() = {};
        // The library was installed as a raw pointer to Ipat, which is destroyed after this body
        // ends; it has to be uninstalled first.
        SetIpatLibrary(nullptr);
        // The task was built on *Run, so it is released while the run still exists.
        Task.reset();
        Run.reset();
    }
    // Replaces the conditions in the view and in the race entry together, because an entry refers
    // to its row by a number starting at 1. The other values restart at 0, so a KaimeNo left at 0
    // after processing means the condition made no bets. ShoriZumi is not touched; a test that
    // processes the race again clears it itself.
    void Conditions(const std::vector<std::string>& lines) {
        _RaceKanriWork& r = Run->RaceList[0];
        View.Rows.clear();
        r.Joken.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            View.Rows.push_back({true, lines[i]});
            r.Joken.push_back({static_cast<int32_t>(i + 1), 0, 0});
        }
        r.JokenCount = static_cast<uint16_t>(lines.size());
    }
    // Installs the simulated service and fills accounts 1 and 2. The index is the PatNo of a
    // condition; account 0 is not set up here, which
    // ConditionWithoutAccountEndsTheRaceBeforeAnyVote relies on. Call it before processing in run
    // mode 1.
    void UseIpatSimulator() {
        Sim = std::make_unique<TVoteSimulator>(TVoteSimulator::FileNameIn(Config->AppDir));
        Ipat = std::make_unique<TIpatSimulator>(*Sim, Config->AppDir + "/TohyoLog");
        SetIpatLibrary(Ipat.get());
        Config->IpatCodes[1] = {"口座A", "abc12345", "48215937", "6093", "7718", "", "", ""};
        Config->IpatCodes[2] = {"口座B", "xyz98765", "11223344", "1111", "2222", "", "", ""};
    }
    // Drops the leading clock time so tests compare text alone: "15:30:00 abc" becomes "abc". The
    // two colons and the blank at index 8 identify the prefix; other lines are returned whole.
    std::vector<std::string> Memo() const {
        std::vector<std::string> out;
        for (const std::string& l : Run->ScreenLog.Lines())
            out.push_back(l.size() > 9 && l[2] == ':' && l[5] == ':' && l[8] == ' ' ? l.substr(9) : l);
        return out;
    }
    // Matches part of a line and searches the whole log, so text written by an earlier pass of the
    // same test also satisfies it.
    bool MemoHas(const std::string& text) const {
        for (const std::string& l : Memo())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Counts bets, not stored text lines. When 流し merging is on, one stored line can stand for
    // several bets.
    int32_t Lines(int account) const { return Task->Matome.at(static_cast<size_t>(account)).MatomeCount; }

    // Every vote count of Tokyo 11R and of the settings 0: every composite
    // share is then 0. The files' former bytes are kept for RestoreOdds.
    void ZeroVoteCounts() {
        // Pos counts from 1 within a record. For 928 the 11 digits at offsets 927 to 937 are
        // overwritten, so the record must be at least 938 bytes long, which the bound Pos + 10
        // checks.
        const struct {
            const char* Id;
            size_t Pos;
        } totals[] = {{"O1", 928}, {"O2", 2030}, {"O4", 4019}, {"O5", 12281}, {"O6", 83273}};
        for (const auto& t : totals) {
            const std::filesystem::path file =
                std::filesystem::path(Config->DbDir) / "JRA" / t.Id / "2024" / "0602.DAT";
            std::string bytes = ReadFileBytes(file);
            // Saved before the change. Calling this twice without RestoreOdds would also save the
            // zeroed bytes, and those would be written back last.
            Saved.emplace_back(file, bytes);
            for (size_t at = 0; at < bytes.size();) {
                // Records end in CR LF. A last record without one runs to the end of the file, and
                // the step of end + 2 then finishes the loop.
                size_t end = bytes.find("\r\n", at);
                if (end == std::string::npos) end = bytes.size();
                // Picks the records of course 05, race 11. The replacement has the same length as
                // what it replaces, so end and the following offsets stay valid.
                if (bytes.compare(at + 19, 2, "05") == 0 && bytes.compare(at + 25, 2, "11") == 0 &&
                    at + t.Pos + 10 <= end)
                    bytes.replace(at + t.Pos - 1, 11, std::string(11, '0'));
                at = end + 2;
            }
            WriteFileBytes(file, bytes);
        }
        Config->TotalHyosuTansyo = Config->TotalHyosuUmaren = Config->TotalHyosuUmatan = 0;
        Config->TotalHyosuSanrenpuku = Config->TotalHyosuSanrentan = 0;
    }
    void RestoreOdds() {
        for (const auto& [file, bytes] : Saved) WriteFileBytes(file, bytes);
        Saved.clear();
        // Only the 単勝 total becomes nonzero again; the other four stay 0. That suffices for the
        // caller, whose conditions are all 単勝.
        Config->TotalHyosuTansyo = 50;
    }
    std::vector<std::pair<std::filesystem::path, std::string>> Saved;

    // The order of these members matters: the run uses View and Cfg, the task uses the run, and
    // Ipat uses Sim. Members are destroyed in reverse, so users go before what they use.
    TRecordingView View;
    TRecordingTasks Tasks;
    std::unique_ptr<TAutoHandleConfig> Cfg;
    std::unique_ptr<TAutoHandle> Run;
    std::unique_ptr<TAutoHandleRaceTask> Task;
    std::unique_ptr<TVoteSimulator> Sim;
    std::unique_ptr<TIpatSimulator> Ipat;
    int Fetches = 0;
};

TEST_F(RaceTask, ConditionOutOfRunnerRangeIsDroppedOthersMakeLines) {
    // A race of a past day whose results are in: the simulation fetches nothing.
    FixedClock.Current = EncodeDateTime(2024, 6, 3, 10, 0, 0);
    Run->RaceList[0].DataKubun = "7";
    for (bool matome : {false, true}) {
        SCOPED_TRACE(matome);
        Cfg->NagashiMatome = matome;
        Run->RaceList[0].ShoriZumi = false;
        Run->RaceList[0].RaceKingaku = 0;
        // Restarting the sequence makes both rounds expect the same numbers. The dropped second
        // condition takes none, so the third gets 2.
        Run->KaimeSeq = 0;
        Conditions({JokenLine(1, 1), JokenLine(1, 1, "2"), JokenLine(4, 2)});
        EXPECT_EQ(Task->Process(0), 0);
        const _RaceKanriWork& r = Run->RaceList[0];
        EXPECT_EQ(r.Joken[0].KaimeNo, 1);
        EXPECT_EQ(r.Joken[1].KaimeNo, 0);
        EXPECT_EQ(r.Joken[2].KaimeNo, 2);
        EXPECT_TRUE(MemoHas("頭）が条件範囲外のため、この条件をキャンセル"));
        const int runners = Task->Race.CountShussoTosu();
        EXPECT_EQ(Lines(1), runners);
        // 馬連 bets are unordered pairs: 18 starters give 18 * 17 / 2 = 153 bets, which merging
        // stores as 17 lines.
        EXPECT_EQ(Lines(2), runners * (runners - 1) / 2);
        const std::vector<std::string>& umaren = Task->Matome[2].MatomeLines;
        // The line array has a fixed size with a blank tail, so its size says nothing about how
        // much is filled.
        const size_t held = static_cast<size_t>(std::count_if(umaren.begin(), umaren.end(),
                                                              [](const std::string& l) { return !l.empty(); }));
        // Merged, one 流し line per first horse; else one line per combination.
        EXPECT_EQ(held, matome ? static_cast<size_t>(runners - 1) : static_cast<size_t>(Lines(2)));
        for (const std::string& l : Task->Matome[1].MatomeLines) {
            if (l.empty()) break;
            // The 72 characters are 9 for date, course and race, 1 + 1 for the kind of bet, 18 +
            // 36 for the horses, 5 for the units and 2 at the end.
            EXPECT_EQ(l.size(), 72u);
            EXPECT_EQ(l.substr(0, 10), "0060205110");
        }
        // 06/02 東京 11R, 通常 単勝, horse 1, one unit.
        EXPECT_EQ(Task->Matome[1].MatomeLines[0],
                  "006020511" "0" "1" "100000000000000000" + std::string(36, '0') + "00001" "00");
        EXPECT_TRUE(r.ShoriZumi);
        // Merging must not change the stake. With 18 starters it is (18 + 153) * 100 = 17,100 yen
        // in both rounds.
        EXPECT_EQ(r.RaceKingaku, (Lines(1) + Lines(2)) * 100);
        EXPECT_EQ(Fetches, 0);
    }
}

// The runner bounds hold both ends: a condition for exactly the race's
// number of starters is processed, one starter fewer or more is not.
TEST_F(RaceTask, RunnerBoundsIncludeBothEnds) {
    Conditions({JokenLine(1, 1)});
    // This first pass loads the race, which is where the number of starters comes from; the cases
    // below are built around it.
    ASSERT_EQ(Task->Process(0), 0);
    const int n = Task->Race.CountShussoTosu();
    ASSERT_GT(n, 2);
    auto withRunners = [](bool range, int from, const std::string& to) {
        TAutoHandleJoken j;
        j.SetJokenLine(JokenLine(1, 1));
        j.Rec.TosuRange = range;
        j.Rec.Tosu1 = std::to_string(from);
        j.Rec.Tosu2 = to;
        std::string line;
        j.GetJokenLine(line);
        return line;
    };
    // A range with a blank upper end reaches 99. So n to blank admits the race, while n + 1 to
    // blank misses it by one.
    struct TCase {
        bool Range;
        int From;
        std::string To;
        bool Processed;
    } cases[] = {
        {false, n, "", true},
        {true, n, std::to_string(n), true},
        {true, 1, std::to_string(n), true},
        {true, n, "", true},
        {false, n - 1, "", false},
        {true, 1, std::to_string(n - 1), false},
        {true, n + 1, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + (c.Range ? "-" + c.To : ""));
        Run->RaceList[0].ShoriZumi = false;
        Conditions({withRunners(c.Range, c.From, c.To)});
        ASSERT_EQ(Task->Process(0), 0);
        EXPECT_EQ(Run->RaceList[0].Joken[0].KaimeNo != 0, c.Processed);
        // The count of 0 also shows that bets of the previous case do not linger in the account's
        // work area.
        EXPECT_EQ(Lines(1), c.Processed ? n : 0);
    }
}

TEST_F(RaceTask, AutomaticRunVotesEachAccountsLines) {
    UseIpatSimulator();
    Run->RunMode = 1;
    Conditions({JokenLine(1, 1), JokenLine(1, 2)});
    EXPECT_EQ(Task->Process(0), 0);
    const _RaceKanriWork& r = Run->RaceList[0];
    const int runners = Task->Race.CountShussoTosu();
    // Sends are counted per account, not per horse: one condition on each of two accounts makes
    // two IPATBet calls.
    size_t sends = 0;
    for (const TSimJournalEntry& e : Sim->Journal) sends += e.Call == "IPATBet" ? 1 : 0;
    EXPECT_EQ(sends, 2u);
    EXPECT_EQ(r.IpatKonyu[1], runners * 100);
    EXPECT_EQ(r.IpatKonyu[2], runners * 100);
    EXPECT_EQ(r.RaceKingaku, 2 * runners * 100);
    EXPECT_EQ(Run->TohyoTotal, r.RaceKingaku);
    EXPECT_EQ(Run->KonyuTotal, r.RaceKingaku);
    EXPECT_TRUE(r.ShoriZumi);
    // Something was bought, so the race still waits for its result. Races ending without a
    // purchase are marked judged straight away.
    EXPECT_FALSE(r.HanteiZumi);
    EXPECT_EQ(Fetches, 2);
    EXPECT_TRUE(MemoHas("中央競馬　速報オッズ取得成功"));
}

// A processing that reaches the post (long live-data retries, say) votes nothing.
TEST_F(RaceTask, NoVoteOnceThePostTimeHasCome) {
    UseIpatSimulator();
    Run->RunMode = 1;
    Conditions({JokenLine(1, 1), JokenLine(1, 2)});
    const _RaceKanriWork& r = Run->RaceList[0];
    // KaisaiDate is midnight of the race day, so the post is that plus minutes: 15:40 is 15 * 60 +
    // 40 = 940.
    const TDateTime post = IncMinute(Run->KaisaiDate, r.HassoHour * 60 + r.HassoMinute);
    // The clock jumps during the odds request, so processing starts before the post and reaches
    // the vote exactly at it. That instant already counts as too late.
    JVSokuhoOddsRequest().RequestSokuhoOdds = [this, post](const std::string&, uint8_t, TDateTime) {
        FixedClock.Current = post;
        return 0;
    };
    EXPECT_EQ(Task->Process(0), 0);
    EXPECT_TRUE(std::none_of(Sim->Journal.begin(), Sim->Journal.end(),
                             [](const TSimJournalEntry& e) { return e.Call == "IPATBet"; }));
    EXPECT_TRUE(MemoHas("※ 東京11Rは発走時刻（" + FormatDateTime("hh:nn", post) + "）を過ぎたため投票しません"));
    EXPECT_TRUE(r.ShoriZumi);
    EXPECT_EQ(r.RaceKingaku, 0);
    EXPECT_TRUE(r.HanteiZumi);
    EXPECT_EQ(Run->TohyoTotal, 0);
}

TEST_F(RaceTask, ConditionWithoutAccountEndsTheRaceBeforeAnyVote) {
    UseIpatSimulator();
    Run->RunMode = 1;
    // The condition with a valid account comes first on purpose: its bets must not be sent when a
    // later condition lacks an account.
    Conditions({JokenLine(1, 1), JokenLine(1, 0)});
    EXPECT_EQ(Task->Process(0), -900);
    const _RaceKanriWork& r = Run->RaceList[0];
    EXPECT_TRUE(std::none_of(Sim->Journal.begin(), Sim->Journal.end(),
                             [](const TSimJournalEntry& e) { return e.Call == "IPATBet"; }));
    EXPECT_TRUE(MemoHas("投票実行エラー（認証コードを設定し直した場合、"));
    EXPECT_TRUE(r.ShoriZumi);
    EXPECT_EQ(r.RaceKingaku, 0);
    EXPECT_TRUE(r.HanteiZumi);  // nothing bought: judged at once
}

TEST_F(RaceTask, CourseChangeCancelsTheRace) {
    Cfg->CourseHenkoCancel = true;
    // Altering the list entry imitates a course change, since the database still holds the former
    // code. That code is read first because the memo is expected to name both.
    const uint8_t now = Run->RaceList[0].TrackCode;
    Run->RaceList[0].TrackCode = 17;
    Conditions({JokenLine(1, 1)});
    EXPECT_EQ(Task->Process(0), -900);
    EXPECT_TRUE(MemoHas("コース変更があったため、このレースを対象から除外"));
    EXPECT_TRUE(MemoHas("トラック " + std::to_string(now) + "→17"));
    EXPECT_EQ(Lines(1), 0);
    EXPECT_TRUE(Run->RaceList[0].ShoriZumi);
}

TEST_F(RaceTask, FailuresOfTheRaceAndOfOneCondition) {
    // An index code the catalogue does not know drops only its condition.
    Conditions({JokenLine(1, 1, "", "ZZZ"), JokenLine(1, 1)});
    EXPECT_EQ(Task->Process(0), 0);
    EXPECT_TRUE(MemoHas("指数データがないのでこの条件を終了します"));
    EXPECT_GT(Lines(1), 0);

    // Without JV-Link a JRA race is only marked.
    Config->JVLinkEnabled = false;
    // Cleared so that the final check proves this pass set the mark, not the one before.
    Run->RaceList[0].ShoriZumi = false;
    EXPECT_EQ(Task->Process(0), -900);
    EXPECT_TRUE(MemoHas("JV-Linkがインストールされていないため中央競馬の処理はできません"));
    EXPECT_TRUE(Run->RaceList[0].ShoriZumi);
}

TEST_F(RaceTask, MatomeWorkSizes) {
    TTohyoMatomeSet w;
    TAutoHandleRaceTask::InitMatomeWork(5, w);
    EXPECT_EQ(w[1].MatomeLines.size(), 9000u);
    // The same set is passed again without clearing, so the call has to resize the lines and reset
    // the counts itself.
    TAutoHandleRaceTask::InitMatomeWork(42, w);
    EXPECT_EQ(w[6].MatomeLines.size(), 3000u);
    EXPECT_EQ(w[6].MatomeCount, 0);
}

TEST_F(RaceTask, FillRateBoundsAndGoing) {
    Conditions({JokenLine(1, 1)});
    ASSERT_EQ(Task->Process(0), 0);
    int64_t fill = 0;
    // Text that is not a number counts as a fill rate of 0, and the memo is expected to print that
    // value too.
    if (!AutoHandleNum::TryInt(JTrim(Task->Race.JusokuRitsuText), fill)) fill = 0;
    const uint8_t going = Task->Race.BabaCode;
    // The selection below sends anything other than 1 to 3 to the fourth flag, so an unset going
    // of 0 would clear the wrong one.
    ASSERT_GE(going, 1);

    // The lower bound is inside the range, the upper bound outside it.
    auto withFill = [&](int64_t from, int64_t to) {
        TAutoHandleJoken j;
        j.SetJokenLine(JokenLine(1, 1));
        j.Rec.JusokuRitsuRange = true;
        j.Rec.JusokuRitsu1 = std::to_string(from);
        j.Rec.JusokuRitsu2 = std::to_string(to);
        std::string line;
        j.GetJokenLine(line);
        return line;
    };
    TAutoHandleJoken other;
    other.SetJokenLine(JokenLine(1, 1));
    other.Rec.BabaJotai1 = other.Rec.BabaJotai2 = other.Rec.BabaJotai3 = other.Rec.BabaJotai4 = true;
    (going == 1 ? other.Rec.BabaJotai1 : going == 2 ? other.Rec.BabaJotai2
                                       : going == 3 ? other.Rec.BabaJotai3
                                                    : other.Rec.BabaJotai4) = false;
    std::string wrongGoing;
    other.GetJokenLine(wrongGoing);

    Run->RaceList[0].ShoriZumi = false;
    // With a fill rate of 60 the ranges are 60 to 101, which admits the race, and 40 to 60, which
    // does not. The limit of 101 keeps a full field of 100 inside, and max stops the lower bound
    // from going negative.
    Conditions({withFill(fill, 101), withFill(std::max<int64_t>(fill - 20, 0), fill), wrongGoing});
    ASSERT_EQ(Task->Process(0), 0);
    const _RaceKanriWork& r = Run->RaceList[0];
    EXPECT_NE(r.Joken[0].KaimeNo, 0);
    EXPECT_EQ(r.Joken[1].KaimeNo, 0);
    EXPECT_EQ(r.Joken[2].KaimeNo, 0);
    EXPECT_TRUE(MemoHas("充足率（" + std::to_string(fill) + "%）が条件範囲外のため、この条件をキャンセル"));
    EXPECT_TRUE(MemoHas("馬場状態" + BabaName(going) + "が条件に合わないため、この条件をキャンセル"));
    EXPECT_TRUE(Tasks.Mails.empty());  // the simulation mails nothing

    // A 200 m race (ばんえい) is never filtered by its going.
    Dm->conRace.ExecSQL("UPDATE \"レース詳細\" SET \"距離\" = 200 WHERE \"競馬場コード\" = '05' AND "
                        "\"レース番号\" = 11");
    Run->RaceList[0].ShoriZumi = false;
    // The condition just rejected for its going is used again, so the changed distance alone
    // accounts for the new result.
    Conditions({wrongGoing});
    ASSERT_EQ(Task->Process(0), 0);
    // Shows that processing reads the race from the database again: the list entry still holds the
    // distance loaded at set-up.
    EXPECT_EQ(Task->Race.Kyori, 200);
    EXPECT_NE(Run->RaceList[0].Joken[0].KaimeNo, 0);
    EXPECT_GT(Lines(1), 0);
}

TEST(AutoHandleRunnerBounds, RunnerFieldsGiveTheRange) {
    // A missing bound opens that end, to 0 or 99. Without the range flag a single number is both
    // ends.
    struct TCase {
        bool Range;
        const char *Tosu1, *Tosu2;
        int From, To;
    } cases[] = {
        {false, "12", "", 12, 12},
        {true, "12", "", 12, 99},
        {false, "", "", 0, 99},
        {true, "8", "14", 8, 14},
    };
    for (const TCase& c : cases) {
        TAutoHandleJoken j;
        j.Rec.TosuRange = c.Range;
        j.Rec.Tosu1 = c.Tosu1;
        j.Rec.Tosu2 = c.Tosu2;
        // The limits are derived from the text fields by this call, so it has to follow the
        // assignments.
        j.CalcRange();
        EXPECT_EQ(j.TosuFrom, c.From) << c.Tosu1 << "/" << c.Tosu2;
        EXPECT_EQ(j.TosuTo, c.To) << c.Tosu1 << "/" << c.Tosu2;
    }
}

TEST_F(RaceTask, ScheduleTakesTheDueRaceThroughTheInstalledTask) {
    UseIpatSimulator();
    Run->RunMode = 1;
    Cfg->ShoriTimeNN = 1;
    Conditions({JokenLine(1, 1)});
    const _RaceKanriWork& r = Run->RaceList[0];
    // A race falls due ShoriTimeNN + 2 minutes before its post, here 3, and that exact moment is
    // still too early. For a post at 15:40 the check at 15:37 does nothing and the one at 15:38
    // processes the race.
    FixedClock.Current = IncMinute(Run->KaisaiDate, r.HassoHour * 60 + r.HassoMinute - 3);
    Run->CheckSchedule();
    EXPECT_FALSE(r.ShoriZumi);  // not yet due
    FixedClock.Current = IncMinute(FixedClock.Current, 1);
    Run->CheckSchedule();
    EXPECT_TRUE(r.ShoriZumi);
    EXPECT_GT(r.RaceKingaku, 0);
    EXPECT_EQ(Run->KonyuTotal, r.RaceKingaku);
    EXPECT_EQ(Sim->Account(TSimService::Ipat).Konyu, r.RaceKingaku);
}

// With no vote counts anywhere every composite share is 0.
TEST_F(RaceTask, AllSharesZeroWaitsEachMinuteUntilThreeMinutesBeforePost) {
    ZeroVoteCounts();
    UseIpatSimulator();
    Run->RunMode = 1;
    Cfg->ShoriTimeNN = 10;
    Cfg->WaitGoseiShareZero = true;
    Conditions({JokenLine(1, 1)});
    const _RaceKanriWork& r = Run->RaceList[0];
    const TDateTime post = IncMinute(Run->KaisaiDate, r.HassoHour * 60 + r.HassoMinute);
    std::vector<TDateTime> taken;
    // One minute before the race falls due at post - 12, so the loop also covers ticks on which
    // nothing happens.
    FixedClock.Current = IncMinute(post, -13);
    size_t waits = 0;
    // The post bounds the loop, so a race that never finishes fails the checks below and does not
    // hang the test.
    while (!r.ShoriZumi && FixedClock.Current.Value < post.Value) {
        FixedClock.Advance(10000);
        const size_t before = Memo().size();
        Run->CheckSchedule();
        // A tick counts as a wait when the number of wait messages in the memo has grown; the
        // clock at that moment is kept for the interval check.
        if (Memo().size() != before && MemoHas("の投票処理")) {
            const std::vector<std::string> m = Memo();
            if (std::count(m.begin(), m.end(), "オッズが全て０のため１分後に再度処理します") > static_cast<long>(waits)) {
                ++waits;
                taken.push_back(FixedClock.Current);
            }
        }
    }
    ASSERT_FALSE(taken.empty());
    // First taken at the first tick after post - 12 minutes, then once a minute.
    EXPECT_EQ(FormatDateTime("hh:nn:ss", taken.front()),
              FormatDateTime("hh:nn:ss", IncMilliSecond(IncMinute(post, -12), 10000)));
    // Time values are fractions of a day held as floating point, so the difference is scaled to
    // milliseconds and rounded before comparing.
    for (size_t i = 1; i < taken.size(); ++i)
        EXPECT_EQ(std::llround((taken[i].Value - taken[i - 1].Value) * MSecsPerDay), 60000);
    EXPECT_TRUE(r.ShoriZumi);
    // For a post at 15:40 the passes run at 15:28:10, 15:29:10 and so on. At 15:36:10 more than
    // three minutes remain and it waits again; at 15:37:10 fewer remain and the race ends.
    EXPECT_GE(FixedClock.Current.Value, IncMinute(post, -3).Value);
    EXPECT_LT(FixedClock.Current.Value, IncMinute(post, -2).Value);
    EXPECT_TRUE(MemoHas("オッズが全て０ですが発走時刻まで３分を切ったのでこれで終了します"));
    EXPECT_EQ(r.RaceKingaku, 0);
    EXPECT_TRUE(r.HanteiZumi);
    EXPECT_TRUE(std::none_of(Sim->Journal.begin(), Sim->Journal.end(),
                             [](const TSimJournalEntry& e) { return e.Call == "IPATBet"; }));
}

// Conditions built before a zero-odds wait are built and voted in the next pass.
TEST_F(RaceTask, ConditionsBeforeAZeroOddsWaitAreVotedOnceAfterIt) {
    UseIpatSimulator();
    Run->RunMode = 1;
    Cfg->WaitGoseiShareZero = true;
    // A copy of the first condition that differs in OddsKubun alone, so both make the same number
    // of bets.
    TAutoHandleJoken predicted;
    predicted.SetJokenLine(JokenLine(1, 1));
    predicted.Rec.OddsKubun = 1;
    std::string line;
    predicted.GetJokenLine(line);
    Conditions({JokenLine(1, 1), line});
    // The odds vanish once the first condition has its bets.
    bool first = true;
    // Wraps the real builder step to change the odds between two conditions of one pass. The first
    // condition's bets are built before the counts are zeroed, so the second is the one that meets
    // zero shares. The wrapper stays installed for the second pass, where first is already false
    // and nothing is zeroed.
    Task->KaimeSteps.MakeKaime = [&](uint8_t kakeshiki) {
        const int32_t r = Task->KaimeBuilder.MakeKaime(kakeshiki);
        if (first) {
            ZeroVoteCounts();
            // A re-read without vote counts leaves the shares as they are.
            for (int h = 1; h <= Task->Race.TorokuTosu; ++h) Task->Race.Members[h].YosoShijiRitsu = 0;
        }
        first = false;
        return r;
    };
    const _RaceKanriWork& r = Run->RaceList[0];
    // Ten minutes ahead leaves more than three, so zero shares lead to a wait and not to the end
    // of the race.
    FixedClock.Current = IncMinute(Run->KaisaiDate, r.HassoHour * 60 + r.HassoMinute - 10);
    EXPECT_EQ(Task->Process(0), 0);
    EXPECT_TRUE(r.RetryWait);
    EXPECT_FALSE(r.ShoriZumi);
    // The number given to the first condition is taken back, since the next pass builds it afresh.
    EXPECT_EQ(r.Joken[0].KaimeNo, 0);
    EXPECT_EQ(r.RaceKingaku, 0);

    RestoreOdds();
    FixedClock.Current = IncMinute(FixedClock.Current, 1);
    EXPECT_EQ(Task->Process(0), 0);
    const int runners = Task->Race.CountShussoTosu();
    EXPECT_TRUE(r.ShoriZumi);
    // Each condition counts once. With 18 starters that is 3,600 yen; bets kept from the
    // interrupted pass would have made it 5,400.
    EXPECT_EQ(r.IpatKonyu[1], 2 * runners * 100);
    EXPECT_EQ(Sim->Account(TSimService::Ipat).Konyu, 2 * runners * 100);
    EXPECT_EQ(r.RaceKingaku, 2 * runners * 100);
}
