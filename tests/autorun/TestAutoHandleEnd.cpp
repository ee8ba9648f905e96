// End conditions, the live-data retries and the post-time check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AutoRunTestSupport.h"
#include "import/LinkRequestHooks.h"
#include "platform/Exceptions.h"

namespace {

// Fixture whose SetRaces rebuilds the list from scratch, so that no flag of one table row reaches
// the next. Only entry 0 varies between calls, and it alone decides whether the run still has
// work.
class AutoRunEnd : public TAutoRunFixture {
protected:
    // One processed race awaiting judgement, one done, one without conditions.
    void SetRaces(bool pending) {
        // Four blank entries. The one at index 2 gets a course but no conditions, and the one at
        // index 3 keeps its course empty.
        Run->RaceList.assign(4, {});
        Run->RaceList[0].JoCode = "05";
        Run->RaceList[0].JokenCount = 1;
        Run->RaceList[0].ShoriZumi = true;
        // With pending true the "all races done" ending cannot apply, so a row that still ends
        // must do so through a money limit.
        Run->RaceList[0].HanteiZumi = !pending;
        Run->RaceList[1].JoCode = "05";
        Run->RaceList[1].JokenCount = 2;
        Run->RaceList[1].ShoriZumi = true;
        Run->RaceList[1].HanteiZumi = true;
        Run->RaceList[2].JoCode = "06";
        // An empty course ends the list: a pending race behind it counts for nothing.
        Run->RaceList[3].JokenCount = 1;
    }
};

// Each row sets limits and totals and names the reason expected. A limit of 0 is off: the first
// row spends 900000 and goes on. The balance is payout minus purchase, and reaching a limit is
// enough: 4000 - 1000 meets a plus limit of 3000, 3999 - 1000 does not. Rows that satisfy two
// conditions fix the order: purchase, then plus, then minus, then all races done.
TEST_F(AutoRunEnd, EndConditionsInTheirOrder) {
    struct Case {
        int64_t konyuJogen, plusJogen, minusJogen;  // the minus limit as stored, negated
        int64_t konyu, haraimodoshi;
        // A held purchase limit ends the run below the amount, as with 9000 of 10000, but has no
        // effect when the limit is 0.
        bool held, pending;
        const char* reason;  // nullptr: the run goes on
    };
    const Case cases[] = {
        {0, 0, 0, 900000, 0, false, true, nullptr},
        {0, 0, 0, 900000, 0, false, false, "全レースの処理を完了"},
        {10000, 0, 0, 10000, 0, false, true, "購入金額が設定額に達しました"},
        {10000, 0, 0, 9999, 0, false, true, nullptr},
        {10000, 0, 0, 9000, 0, true, true, "購入金額が設定額に達しました"},
        {0, 0, 0, 9000, 0, true, true, nullptr},
        {0, 0, -5000, 5000, 0, false, true, "収支（マイナス）が設定額に達しました"},
        {0, 0, -5000, 5000, 1, false, true, nullptr},
        {0, 3000, 0, 1000, 4000, false, true, "収支（プラス）が設定額に達しました"},
        {0, 3000, 0, 1000, 3999, false, true, nullptr},
        {1000, 3000, 0, 1000, 4000, false, false, "購入金額が設定額に達しました"},
        {0, 3000, -100, 1000, 4000, false, false, "収支（プラス）が設定額に達しました"},
        {0, 0, -100, 1000, 0, false, false, "収支（マイナス）が設定額に達しました"},
        // Beyond 32 bits.
        {6000000000, 0, 0, 6000000000, 0, false, true, "購入金額が設定額に達しました"},
    };
    // The time is fixed because both the screen line (15:04:00) and the mail body (15:04) carry
    // it.
    At(15, 4);
    for (const Case& c : cases) {
        Tasks.Mails.clear();
        // The screen log grows over all rows, so a row that goes on is checked by the count not
        // changing.
        const size_t before = Run->ScreenLog.Lines().size();
        SetRaces(c.pending);
        Run->KonyuJogen = c.konyuJogen;
        Run->ShushiPlusJogen = c.plusJogen;
        Run->ShushiMinusJogen = c.minusJogen;
        Run->KonyuTotal = c.konyu;
        Run->HaraimodoshiTotal = c.haraimodoshi;
        Run->KonyuJogenHeld = c.held;
        const std::string name = std::string(c.reason ? c.reason : "-") + " " + std::to_string(c.konyu);
        if (!c.reason) {
            EXPECT_EQ(Run->CheckShuryoJoken(), 0) << name;
            EXPECT_EQ(Run->ScreenLog.Lines().size(), before) << name;
            EXPECT_TRUE(Tasks.Mails.empty()) << name;
            continue;
        }
        EXPECT_EQ(Run->CheckShuryoJoken(), 1) << name;
        EXPECT_EQ(Run->ScreenLog.Lines().back(), std::string("15:04:00 ") + c.reason) << name;
        ASSERT_EQ(Tasks.Mails.size(), 1u) << name;
        EXPECT_EQ(Tasks.Mails[0].Kind, 1);
        // The mail has the time, the end notice and then the reason on a line of its own; the
        // ending for all races done leaves that last line out.
        const std::string body = std::string("15:04\r\n自動運転終了") +
                                 (std::string(c.reason) == "全レースの処理を完了" ? "" : std::string("\r\n") + c.reason);
        EXPECT_EQ(Tasks.Mails[0].Body, body) << name;
    }
    // Income that leaves 64 bits fails the step.
    Run->HaraimodoshiTotal = INT64_MIN;
    // INT64_MIN - 1 has no 64-bit value. The step must throw, since a wrapped result would look
    // like a huge profit.
    Run->KonyuTotal = 1;
    EXPECT_THROW(Run->CheckShuryoJoken(), EIntOverflow);
}

// Drives the four retry methods through one scripted fetch and checks attempts, waits, screen
// lines and the result handed back.
TEST_F(AutoRunEnd, LiveDataRetries) {
    // Two retries mean up to three attempts, the first one included.
    Cfg->TsushinRetryCount = 2;
    Cfg->RetryWaitTime = 3;
    std::vector<std::string> calls;
    int failures = 99;
    // Fails while the counter is above zero, then returns 0. The counter is captured by reference,
    // so 99 makes every attempt of a row fail and 1 makes only the first fail.
    auto fetch = [&](const std::string& call) {
        calls.push_back(call);
        return failures-- > 0 ? -501 : 0;
    };
    // These are references to the shared link hooks. The functions stored in them capture locals
    // of this test, so they must be replaced before it returns.
    TSokuhoOddsRequest& jv = JVSokuhoOddsRequest();
    TSokuhoOddsRequest& nv = NVSokuhoOddsRequest();
    jv.RequestSokuhoInfo = [&](TDateTime) { return fetch("jv info"); };
    nv.RequestSokuhoInfo = [&](TDateTime) { return fetch("nv info"); };
    jv.RequestSokuhoOdds = [&](const std::string& jo, uint8_t no, TDateTime) {
        return fetch("jv odds " + jo + std::to_string(no));
    };
    nv.RequestSokuhoOdds = [&](const std::string& jo, uint8_t no, TDateTime) {
        return fetch("nv odds " + jo + std::to_string(no));
    };
    struct Case {
        std::function<int()> call;
        const char* prefix;
        const char* name;
    };
    const Case cases[] = {
        {[&] { return Run->RetrySokuhoInfoJRA(Day); }, "中央競馬　速報データ取得のリトライ ", "jv info"},
        {[&] { return Run->RetrySokuhoInfoNAR(Day); }, "地方競馬　速報データ取得のリトライ ", "nv info"},
        {[&] { return Run->RetrySokuhoOddsJRA("05", 11, Day); }, "中央競馬　速報オッズ取得のリトライ ", "jv odds 0511"},
        {[&] { return Run->RetrySokuhoOddsNAR("42", 3, Day); }, "地方競馬　速報オッズ取得のリトライ ", "nv odds 423"},
    };
    // Attempts fall at 10:00:00, 10:00:03 and 10:00:06. A wait of 3 seconds follows each failure,
    // the last one too, which gives three waits and a clock at 10:00:09. A retry line is written
    // after its wait, so the first reads 10:00:03.
    for (const Case& c : cases) {
        calls.clear();
        failures = 99;
        At(10, 0);
        const size_t before = Run->ScreenLog.Lines().size();
        FixedClock.Waits = 0;
        EXPECT_EQ(c.call(), -501) << c.name;
        EXPECT_EQ(calls, std::vector<std::string>(3, c.name));
        EXPECT_EQ(FixedClock.Waits, 3);
        EXPECT_EQ(Hms(FixedClock.Current), "10:00:09");
        const std::vector<std::string> lines(Run->ScreenLog.Lines().begin() + static_cast<long>(before),
                                             Run->ScreenLog.Lines().end());
        EXPECT_EQ(lines, (std::vector<std::string>{"10:00:03 " + std::string(c.prefix) + "1回目",
                                                   "10:00:06 " + std::string(c.prefix) + "2回目"}));
    }
    // The second attempt works: no third, no wait after it.
    calls.clear();
    failures = 1;
    FixedClock.Waits = 0;
    EXPECT_EQ(Run->RetrySokuhoInfoJRA(Day), 0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(FixedClock.Waits, 1);
    // Without a link window every attempt fails.
    jv = TSokuhoOddsRequest();
    // Blank requests also drop the lambdas that refer to this test's locals.
    nv = TSokuhoOddsRequest();
    EXPECT_EQ(Run->RetrySokuhoOddsJRA("05", 1, Day), -900);
}

// Covers the comparison of a listed post time with the database, then the times derived from a
// post time.
TEST_F(AutoRunEnd, PostTimeChangeAndTimesOfARace) {
    AddRace("05", 11, "1525", Day);
    Run->KaisaiDate = Day;
    Run->RaceList.assign(2, {});
    Run->RaceList[0].JoCode = "05";
    Run->RaceList[0].RaceNo = 11;
    Run->RaceList[0].HassoHour = 15;
    Run->RaceList[0].HassoMinute = 25;
    Run->RaceList[1].JoCode = "05";
    Run->RaceList[1].RaceNo = 12;  // no row: unchanged
    At(15, 0);
    EXPECT_FALSE(Run->CheckHassoJikokuHenko(0));
    EXPECT_FALSE(Run->CheckHassoJikokuHenko(1));
    SetHasso("05", 11, "1535");
    EXPECT_TRUE(Run->CheckHassoJikokuHenko(0));
    // The new minute is stored in the list entry, which is why the same check returns false when
    // repeated below: a change is announced once.
    EXPECT_EQ(Run->RaceList[0].HassoMinute, 35);
    const auto& lines = Run->ScreenLog.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "15:00:00 ※ 東京11Rの発走時刻変更を確認（15:25→15:35）");
    EXPECT_FALSE(Run->CheckHassoJikokuHenko(0));
    // An unreadable time in the row raises instead of passing as a change or as no change.
    SetHasso("05", 11, "15xx");
    EXPECT_THROW(Run->CheckHassoJikokuHenko(0), EConvertError);

    // Times: the race day, or today in test mode; out-of-range parts fail.
    Cfg->ShoriTimeNN = 1;
    Cfg->ShoriTimeSS = 30;
    // The clock stands five days before the race day, so the two date sources give different
    // results: 20 December for the race day, 15 December for test mode.
    At(8, 0, 0, -5);
    // 15:40 less the configured 1:30 would be 15:38:30; the result lies another two minutes
    // earlier. The next time method subtracts just those two minutes.
    EXPECT_EQ(Run->GetShoriTime(15, 40, false), EncodeDateTime(2026, 12, 20, 15, 36, 30));
    EXPECT_EQ(Run->GetShoriTime(15, 40, true), EncodeDateTime(2026, 12, 15, 15, 36, 30));
    // Subtraction may cross midnight: 0:01 becomes 23:59 of the day before. The judging start
    // below does so forwards, from 23:55 to 0:05 of the next day.
    EXPECT_EQ(Run->GetShoriTimeOwnSisu(0, 1, false), EncodeDateTime(2026, 12, 19, 23, 59, 0));
    EXPECT_EQ(Run->GetHanteiStartTime(23, 55, false), EncodeDateTime(2026, 12, 21, 0, 5, 0));
    EXPECT_TRUE(TAutoHandle::IsFailedTime(Run->GetShoriTime(24, 0, false)));
    EXPECT_EQ(Run->ScreenLog.Lines().back(), "08:00:00 処理実行時刻取得に失敗");
    EXPECT_TRUE(LogContains("自動運転 - 処理実行時刻取得"));
    // A setting out of range fails the calculation even though 15:40 itself is valid.
    Cfg->ShoriTimeSS = 60;
    EXPECT_TRUE(TAutoHandle::IsFailedTime(Run->GetShoriTime(15, 40, false)));
    Cfg->TekichuHanteiStart = 60;
    EXPECT_TRUE(TAutoHandle::IsFailedTime(Run->GetHanteiStartTime(15, 40, false)));
    EXPECT_EQ(Run->ScreenLog.Lines().back(), "08:00:00 的中判定開始時刻取得に失敗");
    EXPECT_TRUE(LogContains("自動運転 - 的中判定開始時刻取得"));
}

}  // namespace
