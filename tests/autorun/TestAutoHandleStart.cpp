// The start of an automatic run: the day's race list by the time of the
// start, the matching, the confirmation and the checks that refuse it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AutoRunTestSupport.h"
#include "app/UnitVotingServices.h"
#include "platform/Files.h"
#include "platform/VotingServices.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"

namespace {

// 40 races: 東京, 中山 and 京都 1R-12R, 阪神 1R-4R, every 30 minutes from
// 10:00. Two ticked conditions take 中山 1R-12R, a third (without courses,
// so no course restriction) takes no race.
class AutoRunStart : public TAutoRunFixture {
protected:
    AutoRunStart() {
        const std::pair<const char*, int> courses[] = {{"05", 12}, {"06", 12}, {"08", 12}, {"09", 4}};
        for (const auto& [jo, count] : courses)
            for (int no = 1; no <= count; ++no) {
                const int t = 10 * 60 + 30 * (no - 1);
                AddRace(jo, no, (t / 60 < 10 ? "0" : "") + std::to_string(t / 60) + (t % 60 ? "30" : "00"), Day);
            }
        View.Rows = Rows();
    }
    static std::vector<TAutoHandleJokenRow> Rows() {
        return {Joken("06", "", ""), Joken("06", "1", "12"), Joken("", "13", "14"), Joken("05", "", "", 0, false)};
    }
    const std::string& Confirmation() const { return Ui.Boxes.back().Text; }
};

TEST_F(AutoRunStart, RaceListByTheTimeOfTheStart) {
    struct Case {
        int dayOffset, hour;
        size_t races;
        int firstHour;
    };
    // On the day at 13:00 the races before 13:00 are gone; the day before
    // keeps them all; the day after drops by the time of day too.
    for (Case c : {Case{0, 13, 18, 13}, Case{-1, 13, 40, 10}, Case{1, 13, 18, 13}, Case{0, 9, 40, 10}}) {
        At(c.hour, 0, 0, c.dayOffset);
        Ui.Answers = {TMsgResult::No};
        Run->btnStartClick();
        ASSERT_EQ(Run->RaceList.size(), c.races) << c.dayOffset << " " << c.hour;
        EXPECT_EQ(Run->RaceList.front().HassoHour, c.firstHour);
        for (const _RaceKanriWork& r : Run->RaceList) EXPECT_GE(r.HassoHour, c.firstHour);
    }
}

TEST_F(AutoRunStart, ConfirmationCountsAndRefusal) {
    At(9, 0);
    Ui.Answers = {TMsgResult::No};
    EXPECT_EQ(Run->btnStartClick(), -901);
    EXPECT_EQ(View.ShownCount, 3);
    EXPECT_EQ(Run->RaceList.size(), 40u);
    EXPECT_EQ(Run->TaishoRaceCount, 12u);
    EXPECT_EQ(Run->TaishoRaceJokenCount, 24u);
    EXPECT_EQ(Confirmation(),
              "自動運転を開始します。よろしいですか？\r\n\r\n対象開催日：2026/12/20\r\n"
              "投票候補レース数： 12\r\n投票候補のべレース数： 24");
    // Not started: nothing of a run is on.
    EXPECT_FALSE(Run->Running());
    EXPECT_FALSE(View.Timer);
    EXPECT_TRUE(View.Controls);
    EXPECT_TRUE(Log->ShowDialog);
    EXPECT_TRUE(Run->ScreenLog.Lines().empty());
    EXPECT_TRUE(View.Window);
    EXPECT_EQ(View.WindowDisables, 2);
    EXPECT_EQ(Ui.BusyDepth, 0);
    // Each race holds its conditions' rows.
    for (const _RaceKanriWork& r : Run->RaceList) {
        ASSERT_EQ(r.JokenCount, r.JoCode == "06" ? 2 : 0);
        if (r.JoCode == "06") {
            EXPECT_EQ(r.Joken[1].JokenRow, 2);
        }
    }

    // Early in the morning with tomorrow's date, the confirmation says so.
    At(4, 0, 0, -1);
    Ui.Answers = {TMsgResult::No};
    Run->btnStartClick();
    EXPECT_EQ(Confirmation().rfind("設定されている開催年月日が\r\n明日の日付になっていますが\r\n自動運転を開始します。", 0), 0u);
    At(10, 0, 0, -1);
    Ui.Answers = {TMsgResult::No};
    Run->btnStartClick();
    EXPECT_EQ(Confirmation().rfind("自動運転を開始します。", 0), 0u);
}

TEST_F(AutoRunStart, StartedRunState) {
    At(0, 5, 9);
    View.Konyu = "10000";
    View.Plus = "abc";
    View.Minus = "5000";
    Run->KonyuTotal = 7;
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(Run->Running());
    EXPECT_EQ(Run->RunMode, 1);
    EXPECT_EQ(Run->RunStartTime, 509);
    EXPECT_EQ(Run->KonyuJogen, 10000);
    EXPECT_EQ(Run->ShushiPlusJogen, 0);
    EXPECT_EQ(Run->ShushiMinusJogen, -5000);
    EXPECT_EQ(Run->KonyuTotal, 0);
    EXPECT_EQ(Run->LastHanteiTime, FixedClock.Current);
    EXPECT_TRUE(Logged("[自動運転] 「開始」ボタン"));
    EXPECT_EQ(Run->ScreenLog.Lines(),
              (std::vector<std::string>{std::string(22, '*'), "00:05:09  自動運転開始", std::string(22, '*')}));
    // The run log of a start at 00:05:09.
    const std::string file = Run->AutoLogFile();
    EXPECT_EQ(file.substr(file.size() - 8), "_509.log");
    EXPECT_EQ(ReadFileBytes(ToPath(file)), Run->ScreenLog.Text());
    // A second start while it runs changes nothing.
    EXPECT_EQ(Run->btnStartClick(), -900);
    EXPECT_EQ(Run->RunStartTime, 509);
}

// An exception at the end of the start, once the controls are disabled,
// stops the run as an exception of a pass does: logged, the run-log line,
// the stop and the end notice with that line as reason.
TEST_F(AutoRunStart, AnExceptionAtTheEndOfTheStartStopsTheRun) {
    At(9, 0);
    View.LimitsThrow = true;
    EXPECT_EQ(Start(), -999);
    EXPECT_FALSE(Run->Running());
    EXPECT_TRUE(Run->StopFlag);
    EXPECT_FALSE(View.Timer);
    EXPECT_FALSE(View.Indicator);
    EXPECT_TRUE(View.Controls);
    EXPECT_TRUE(Log->ShowDialog);
    EXPECT_TRUE(LogContains("処理 : 自動運転 - 開始処理"));
    EXPECT_TRUE(LogContains("内容 : limits unreadable"));
    const std::vector<std::string> memo = LogTexts();
    const auto line = std::find(memo.begin(), memo.end(), "定期処理で例外エラーが発生（limits unreadable）");
    ASSERT_NE(line, memo.end());
    EXPECT_NE(std::find(line, memo.end(), "自動運転終了"), memo.end());
    EXPECT_EQ(ReadFileBytes(ToPath(Run->AutoLogFile())), Run->ScreenLog.Text());
    ASSERT_EQ(Tasks.Mails.size(), 1u);
    EXPECT_EQ(Tasks.Mails[0].Kind, 1);
    EXPECT_EQ(Tasks.Mails[0].Body, "09:00\r\n自動運転終了\r\n定期処理で例外エラーが発生（limits unreadable）");
    // A tick after the stop does nothing.
    FixedClock.Advance(10000);
    Run->timAutoTimer();
    EXPECT_TRUE(Tasks.Processed.empty());
    EXPECT_FALSE(View.Timer);
}

TEST_F(AutoRunStart, ChecksThatRefuseTheStart) {
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* message;
    };
    const Case cases[] = {
        {"no date", [&] { View.HasDate = false; }, "開催日が無効です"},
        {"span 0", [&] { Cfg->TekichuHanteiSpan = 0; }, "的中判定の間隔に0分は指定できません"},
        {"none ticked", [&] { View.Rows = {Joken("06", "", "", 0, false)}; }, "対象となる抽出条件が一つもありません"},
        {"no race that day", [&] { View.Day = IncDay(Day, 3); }, "指定された日付のレースデータが存在しません"},
        {"all gone", [&] { At(20, 0); }, "対象開催日（2026/12/20）のレースはすべて発走時刻を過ぎています"},
        {"no match", [&] { View.Rows = {Joken("06", "13", "14")}; }, "条件に合致するレースが一つもありません"},
        {"bad condition", [&] { View.Rows.push_back({true, "a,1,0"}); }, "自動運転 - 条件照合例外（5行目）"},
        {"bad post time", [&] { AddRace("10", 1, "1x00", Day); }, "自動運転 - 基本レース抽出例外"},
        // Limits the settings file lost are typed before a run: an empty box is no "no limit" here.
        // A file that repeats one limit and lacks another has lost both.
        {"limits the file repeats or lacks", [&] {
             WriteFileBytes(ToPath(Cfg->IniFileName()),
                            std::string("[Kihon]\r\nKonyuKingakuJogen=0\r\nKonyuKingakuJogen=5000\r\nShushiPlus=0\r\n"));
             Cfg->Load();
         },
         "終了条件（購入金額・収支（マイナス））が設定されていません。"},
        {"unread limits left empty", [&] {
             Cfg->KonyuKingakuJogenUnread = true;
             Cfg->ShushiMinusUnread = true;
             View.Minus = "3000";
         },
         "終了条件（購入金額）が設定されていません。"},
        {"an unread limit of letters", [&] { Cfg->ShushiPlusUnread = true; View.Plus = "x"; },
         "終了条件（収支（プラス））が設定されていません。"},
        // No vote goes without its note in the journal of pending sends.
        {"a folder in the journal's place",
         [&] { std::filesystem::create_directories(ToPath(TohyoLogDir()) / PendingVoteFileName); },
         "投票記録（PendingVotes.jnl）を書き込めないため、自動運転を開始できません\r\n"},
        {"a file in the vote-log folder's place", [&] { WriteFileBytes(ToPath(TohyoLogDir()), "x"); },
         "投票記録（PendingVotes.jnl）を書き込めないため、自動運転を開始できません\r\n"},
    };
    for (const Case& c : cases) {
        At(9, 0);
        View.HasDate = true;
        View.Day = Day;
        View.Rows = Rows();
        View.Konyu = View.Plus = View.Minus = "";
        Cfg->KonyuKingakuJogenUnread = Cfg->ShushiPlusUnread = Cfg->ShushiMinusUnread = false;
        Cfg->TekichuHanteiSpan = 3;
        std::filesystem::remove_all(ToPath(TohyoLogDir()));
        c.set();
        Ui.Boxes.clear();
        Ui.Answers = {TMsgResult::Yes};
        EXPECT_NE(Run->btnStartClick(), 0) << c.name;
        ASSERT_FALSE(Ui.Boxes.empty()) << c.name;
        EXPECT_EQ(Ui.Boxes.front().Text.rfind(c.message, 0), 0u) << c.name;
        EXPECT_EQ(Ui.Boxes.size(), 1u) << c.name;
        EXPECT_FALSE(Run->Running()) << c.name;
        EXPECT_TRUE(View.Window) << c.name;
    }
    // A missing index file ends the start after the check's own list.
    std::filesystem::remove_all(ToPath(TohyoLogDir()));
    Cfg->ShushiPlusUnread = false;
    At(9, 0);
    View.Rows = {Joken("06", "1", "12")};
    Tasks.SisuResult = -900;
    Ui.Boxes.clear();
    EXPECT_EQ(Run->btnStartClick(), -900);
    EXPECT_TRUE(Ui.Boxes.empty());
}

// A limit the settings file lost counts as set once typed, 0 included.
TEST_F(AutoRunStart, UnreadLimitsStartOnceTyped) {
    At(9, 0);
    Cfg->KonyuKingakuJogenUnread = true;
    Cfg->ShushiPlusUnread = true;
    View.Konyu = "";
    View.Plus = "0";
    Ui.Answers = {TMsgResult::Yes};
    EXPECT_EQ(Run->btnStartClick(), -900);
    EXPECT_TRUE(Cfg->KonyuKingakuJogenUnread);
    EXPECT_FALSE(Cfg->ShushiPlusUnread);
    View.Konyu = "12000";
    EXPECT_EQ(Start(), 0);
    EXPECT_FALSE(Cfg->AnyLimitUnread());
    EXPECT_EQ(Run->KonyuJogen, 12000);
    EXPECT_EQ(Run->ShushiPlusJogen, 0);
}

TEST_F(AutoRunStart, JockeySnapshotAndInconsistentCard) {
    Cfg->KishuHenkoJogai = true;
    View.Rows = {Joken("09", "2", "2")};
    // 阪神 2R has 3 runners registered.
    TStatement up(Dm->conRace, "UPDATE レース詳細 SET 登録頭数 = 3 WHERE 競馬場コード = '09' AND レース番号 = 2");
    up.ExecSQL();
    auto runner = [&](int umaban, int kishu) {
        TStatement ins(Dm->conRacese,
                       "INSERT INTO 馬毎レース情報 (開催年月日, 競馬場コード, レース番号, 馬番, 騎手コード) VALUES "
                       "(:d, '09', 2, :u, :k)");
        ins.SetParam("d", Day);
        ins.SetParam("u", umaban);
        ins.SetParam("k", kishu);
        ins.ExecSQL();
    };
    runner(1, 1101);
    runner(3, 1103);
    At(9, 0);
    Ui.Answers = {TMsgResult::No};
    EXPECT_EQ(Run->btnStartClick(), -900);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "出馬表データ不整合");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);

    runner(2, 1102);
    Ui.Boxes.clear();
    Ui.Answers = {TMsgResult::No};
    EXPECT_EQ(Run->btnStartClick(), -901);
    const auto it = std::find_if(Run->RaceList.begin(), Run->RaceList.end(),
                                 [](const _RaceKanriWork& r) { return r.JoCode == "09" && r.RaceNo == 2; });
    ASSERT_NE(it, Run->RaceList.end());
    EXPECT_EQ(it->KishuCode[1], 1101);
    EXPECT_EQ(it->KishuCode[2], 1102);
    EXPECT_EQ(it->KishuCode[3], 1103);
    EXPECT_EQ(it->KishuCode[4], 0);
}

// The Rakuten probe of a start with a regional condition.
class FakeRakuten : public TRakutenService {
public:
    std::vector<std::string> Calls;
    int32_t LoginResult = 0;
    void SetParentWindow(THostWindow) override {}
    int32_t Login(const std::string& id, const std::string& password) override {
        Calls.push_back("login " + id + " " + password);
        return LoginResult;
    }
    int32_t Logout() override {
        Calls.push_back("logout");
        return 0;
    }
    int32_t Vote(const std::string&, const std::string&, int32_t, int32_t&, int32_t&, int32_t&,
                 std::string&) override {
        Calls.push_back("vote");
        return -1;
    }
    int32_t Balance(int32_t&, int32_t&, int32_t&, int32_t&, const std::string&) override { return -1; }
    int32_t Deposit() override { return -1; }
};

TEST_F(AutoRunStart, RakutenProbeWithTheSlotOfTheRegionalVotes) {
    FakeRakuten rakuten;
    SetRakutenService(&rakuten);
    Config->RakutenCodes[1] = {"一", "id1", "pw1", "1111"};
    Config->RakutenCodes[3] = {"三", "id3", "pw3", "3333"};
    Config->RakutenSelectedSlot = 3;
    Config->SelectedRakuten = {"id3", "pw3", "3333"};
    View.Rows = {Joken("06", "", ""), Joken("", "", "", 1)};
    At(9, 0);

    rakuten.LoginResult = -301;
    EXPECT_EQ(Run->btnStartClick(), -900);
    EXPECT_EQ(Ui.Boxes.back().Text, "楽天競馬ログインに失敗しました。エラーコード：-301");
    rakuten.LoginResult = 0;
    Ui.Answers = {TMsgResult::No};
    EXPECT_EQ(Run->btnStartClick(), -901);
    EXPECT_EQ(rakuten.Calls, (std::vector<std::string>{"login id1 pw1", "login id1 pw1", "logout"}));
    SetRakutenService(nullptr);
}

// A start after an earlier run of the day: a race with a vote log of an
// automatic run, or a send of unknown outcome, is processed and counts in
// the day's purchases; a race already off stays when it was sent, to be
// judged; a window's vote is no send of the run.
TEST_F(AutoRunStart, RacesTheDaysRunsSentAreProcessedAtTheStart) {
    At(13, 0);
    const auto line = [](int no, int units) {
        std::string mask(18, '0');
        mask[2] = '1';
        return MakeIpatKaimeLine({12, 20, "06", no, 1, 0, {mask, std::string(18, '0'), std::string(18, '0')}, units,
                                  false});
    };
    const auto logged = [&](const std::string& tag, int no, int units) {
        AppendVoteLog(VoteLogFileName(TohyoLogDir(), "ipat", FixedClock.Current),
                      {MakeIpatLogRecord(tag, line(no, units), FixedClock.Current, Day, {1, "abc12345"})});
    };
    logged("KOBELLOG001_091000_001", 1, 5);   // 中山 1R, off at 10:00
    logged("KOBELLOG001_121500_004", 8, 7);   // 中山 8R
    logged("KOBELLOG001", 10, 2);             // a window's vote
    logged("KOBELLOG001_121500_005", 20, 1);  // no race of the list
    { TPendingVoteNote lost(TohyoLogDir(), "IPAT", "口座1", TKaimeLayout::Ipat, {line(9, 3)}, "KOBELLOG001_121500_006"); }

    Ui.Answers = {TMsgResult::Yes};
    ASSERT_EQ(Run->btnStartClick(), 0);
    // 中山 7R-12R are still to come, and 1R stays.
    ASSERT_EQ(Run->RaceList.size(), 19u);
    EXPECT_EQ(Run->TaishoRaceCount, 4u);
    EXPECT_EQ(Run->TaishoRaceJokenCount, 8u);
    EXPECT_NE(Ui.Boxes.back().Text.find("投票候補レース数： 4\r\n投票候補のべレース数： 8\r\n投票済みのため対象外のレース数： 3"),
              std::string::npos);
    struct TWant {
        int No;
        bool Processed, Judged;
        int64_t Stake;
    };
    for (const TWant& want : {TWant{1, true, false, 500}, TWant{7, false, false, 0}, TWant{8, true, false, 700},
                              TWant{9, true, true, 300}, TWant{10, false, false, 0}}) {
        SCOPED_TRACE(want.No);
        const auto r = std::find_if(Run->RaceList.begin(), Run->RaceList.end(),
                                    [&](const _RaceKanriWork& x) { return x.JoCode == "06" && x.RaceNo == want.No; });
        ASSERT_NE(r, Run->RaceList.end());
        EXPECT_EQ(r->ShoriZumi, want.Processed);
        EXPECT_EQ(r->HanteiZumi, want.Judged);
        EXPECT_EQ(r->RaceKingaku, want.Stake);
    }
    EXPECT_EQ(Run->KonyuTotal, 1500);
    EXPECT_EQ(Run->TohyoTotal, 1500);
    EXPECT_TRUE(MemoHas("※ 中山1Rは投票済みのため投票しません（投票金額 = 500円）"));
    EXPECT_TRUE(MemoHas("※ 中山9Rは投票結果を確認できない送信があるため投票しません"
                        "（投票サービスの照会メニューで投票内容をご確認ください）"));
    Run->StopAutoHandle();

    // Every race of the conditions sent: nothing to start.
    for (int no : {7, 10, 11, 12}) logged("KOBELLOG001_121500_007", no, 1);
    EXPECT_EQ(Run->btnStartClick(), -900);
    EXPECT_EQ(Ui.Boxes.back().Text, "条件に合致するレースはすべて投票済みです");
}

}  // namespace
