#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestSupport.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "webvote/UnitIpatFunction.h"

TEST(IpatErrorDetail, ReadsScreenStepAndReason) {
    const std::string head = "IPAT連携エラー詳細";
    struct {
        IpatRenkeiErrorCode Code;
        std::string Expected;
    } cases[] = {
        {0, ""},
        {-3100900, head + "\r\n画面：買い目送信時\r\n理由：エラー全般（原因が特定できません）"},
        {-1900, head + "\r\n処理：認証コードチェック\r\n理由：エラー全般（原因が特定できません）"},
        {-14000, head + "\r\n処理：メインメニュー\r\n結果コード：正常"},
        {-3117003, head + "\r\n画面：買い目送信時\r\n処理：投票結果\r\n理由：アクセスに失敗しました"},
        // Step 12 is in the step table (login); the other two parts are not.
        {-4512345, head + "\r\n画面：(45)\r\n処理：ログイン\r\n理由：不明(345)"},
        {-4599345, head + "\r\n画面：(45)\r\n不明(99)\r\n理由：不明(345)"},
        {-3900901, head + "\r\n画面：その他\r\n理由：キャンセルされました"},
        {-22899, head + "\r\n処理：照会\r\n理由：原因を特定できないエラーでお申し込みの投票は受け付けられませんでした。\r\n"
                        "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。"},
        {-4, head + "\r\n理由：パラメタが不正です"},
    };
    for (const auto& c : cases) EXPECT_EQ(GetIpatErrorDetail(c.Code), c.Expected) << c.Code;
}

TEST(IpatErrorDetail, CodesAreBuiltFromTheirOffsets) {
    IpatRenkeiErrorCode code = ipatScreenKaime + ipatStepKekka + ipatAccessFailed;
    EXPECT_EQ(code, -3117003);
    TIpatCodeParts p = SplitIpatCode(code);
    EXPECT_EQ(p.Screen, 31);
    EXPECT_EQ(p.Step, 17);
    EXPECT_EQ(p.Reason, 3);
    EXPECT_TRUE(IsIpatCodeFinal(ipatStepMenu + ipatAllClosed));
    EXPECT_FALSE(IsIpatCodeFinal(ipatStepMenu + ipatGeneral));
    // The lowest 32-bit value has more than seven digits and must not overflow.
    EXPECT_FALSE(GetIpatErrorDetail(INT32_MIN).empty());
}

TEST(JudgeTohyoError, FirstRuleThatAppliesWins) {
    const std::string closed = "<li>締&nbsp;&nbsp;切</li>";
    const std::string nothing = "投票する内容がありません。";
    const std::string cancelAll = "取り消しまたは締め切りのため、全ての投票が受け付けられませんでした";
    const std::string notTaken = "お申し込みの投票は受け付けられませんでした。";
    const std::string check = "これまでの投票内容を必ずＩＰＡＴ照会メニューまたはＰＡＴサービスセンターにてご確認ください。";
    struct {
        std::string Page;
        IpatRenkeiErrorCode Expected;
    } cases[] = {
        {"購入限度額を超えました" + closed + nothing, -803},
        {"お申し込み件数が上限になりましたので、受け付けはできません" + notTaken + check, -804},
        {closed + nothing, -805},
        {closed + cancelAll, -805},           // without the second text rule 3 passes to rule 4
        {closed + notTaken + check, -899},     // ... and to rule 5
        {closed, -900},                        // ... and to rule 6
        {"締 切" + nothing, -900},             // a plain space is not the page's mark
        {notTaken, -900},
        {"", -900},
    };
    for (const auto& c : cases) EXPECT_EQ(JudgeTohyoError(c.Page), c.Expected) << c.Page;
}

TEST(IpatText, ExtractsBetweenMarkers) {
    struct {
        std::string Text, Start, End, Between, After;
    } cases[] = {
        {"a>12円x", ">", "円", "12", "12"},
        {"円a>12", ">", "円", "", ""},
        {"円a>12円", ">", "円", "", "12"},
        {"a12円", ">", "円", "", ""},
        {"a>12", ">", "円", "", ""},
        {"<LI>1,234円</LI>", "<LI>", "円</LI>", "1,234", "1,234"},
        {"≠~>5円", ">", "円", "5", "5"},  // bytes of "円" across two characters are no marker
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractBetween(c.Text, c.Start, c.End), c.Between) << c.Text;
        EXPECT_EQ(ExtractBetweenAfter(c.Text, c.Start, c.End), c.After) << c.Text;
    }
}

TEST(IpatText, DigitsAndCommas) {
    EXPECT_EQ(DigitsToInt("1,234円"), 1234);
    EXPECT_EQ(DigitsToInt(""), 0);
    EXPECT_EQ(DigitsToInt("残高なし"), 0);
    EXPECT_EQ(DigitsToInt("2,147,483,647"), 2147483647);
    // More digits than a figure holds fail the step instead of giving a wrapped amount.
    EXPECT_THROW(DigitsToInt("2,147,483,648"), EIntOverflow);
    EXPECT_EQ(RemoveComma("1,234,567円"), "1234567円");
    EXPECT_EQ(TextToPostData("uh=a&g=780"), "uh=a&g=780");
}

class IpatWait : public TUiClockFixture {};

TEST_F(IpatWait, WaitsOnTheClockAndOnTheTicks) {
    TDateTime start = Now();
    WaitByClock(300);
    EXPECT_EQ(Now(), IncMilliSecond(start, 300));
    EXPECT_GT(Ui.Pumps, 0);

    // The tick counter wraps at 2^32 ms; the wait measures across the wrap.
    FixedClock.Ticks = 0xFFFFFF00u;
    uint64_t before = FixedClock.Ticks;
    WaitByTick(2000);
    EXPECT_EQ(FixedClock.Ticks - before, 2000u);
}
