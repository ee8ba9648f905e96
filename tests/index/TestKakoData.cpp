/*
 * Checks how the selectable past periods are built from today's date, the first month and a
 * product code, and how a picked row becomes a year and month. The caller sets FirstMonth and
 * SisuCode and then runs Setup, which fills the month, quarter and year rows that Choose later
 * reads by tab and index. Setup and CheckKakoStart report unusable input by returning false with
 * one message box. The fixture's Ui.Boxes outlives a single case, so the loops that count boxes
 * clear it first.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "index/UnitKakoData.h"

namespace {

using KakoData = TAppFixture;

}  // namespace

// The period lists by today's month, the first month and the product.
TEST_F(KakoData, ListsFollowTodayTheFirstMonthAndTheProduct) {
    struct Case {
        const char* Name;
        TDateTime Today;
        const char* FirstMonth;
        const char* Code;
        std::vector<std::string> Months, Quarters;
        size_t Years;
        const char* NewestYear;
    };
    // For QLLJRA the unfinished period is left out: on 10 August 2024 the newest month is July,
    // the newest quarter April to June and the newest year 2023. From 200101 that makes 2023 -
    // 2001 + 1 = 23 years, while 202404 leaves none. Months and quarters stop at January of
    // today's year. For VMRJRA and QTPNAN the running year counts as well, so 202101 gives 2021 to
    // 2024, 4 rows.
    const Case cases[] = {
        {"January hides months and quarters", EncodeDate(2024, 1, 15), "200101", "QLLJRA", {}, {}, 23, "2023年分"},
        {"August, first month April of this year",
         EncodeDate(2024, 8, 10),
         "202404",
         "QLLJRA",
         {" 2024年 7月分", " 2024年 6月分", " 2024年 5月分", " 2024年 4月分"},
         {"2024年 4～ 6月分"},
         0,
         ""},
        {"August, an older first month",
         EncodeDate(2024, 8, 10),
         "200101",
         "QLLJRA",
         {" 2024年 7月分", " 2024年 6月分", " 2024年 5月分", " 2024年 4月分", " 2024年 3月分", " 2024年 2月分",
          " 2024年 1月分"},
         {"2024年 4～ 6月分", "2024年 1～ 3月分"},
         23,
         "2023年分"},
        {"a maker's product: whole years up to this one", EncodeDate(2024, 1, 15), "202101", "VMRJRA", {}, {}, 4,
         "2024年分"},
        {"a maker's product in August", EncodeDate(2024, 8, 10), "202404", "QTPNAN", {}, {}, 1, "2024年分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TKakoDataSelectList l;
        l.FirstMonth = c.FirstMonth;
        l.SisuCode = c.Code;
        ASSERT_TRUE(l.Setup(c.Today));
        EXPECT_EQ(l.MonthVisible, !c.Months.empty());
        EXPECT_EQ(l.ThreeMonthsVisible, !c.Quarters.empty());
        // The year tab stays visible even without rows, as in the second case; the other two hide
        // when empty.
        EXPECT_TRUE(l.YearVisible);
        EXPECT_EQ(l.MonthRows, c.Months);
        EXPECT_EQ(l.ThreeMonthRows, c.Quarters);
        ASSERT_EQ(l.YearRows.size(), c.Years);
        if (c.Years > 0) {
            EXPECT_EQ(l.YearRows.front(), c.NewestYear);
        }
    }
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(KakoData, RowsBecomeChoicesAndAnEmptyListGivesNone) {
    TKakoDataSelectList l;
    l.FirstMonth = "202404";
    l.SisuCode = "QLLJRA";
    ASSERT_TRUE(l.Setup(EncodeDate(2024, 8, 10)));
    struct Case {
        int Tab, Row;
        bool Ok;
        uint8_t Span;
        int32_t Year, Month;
    };
    // The month rows run from July down to April, so row 1 is June and row 4 is past the end. A
    // quarter is returned by its first month, 4 for April to June. Tab 2 is empty because 2024 is
    // not over.
    const Case cases[] = {{0, 1, true, 1, 2024, 6}, {0, 3, true, 1, 2024, 4}, {0, 4, false, 0, 0, 0},
                          {1, 0, true, 2, 2024, 4}, {1, 1, false, 0, 0, 0}, {2, 0, false, 0, 0, 0},
                          {0, -1, false, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Tab) + "/" + std::to_string(c.Row));
        TKakoChoice choice;
        ASSERT_EQ(l.Choose(c.Tab, c.Row, choice), c.Ok);
        if (!c.Ok) continue;
        EXPECT_EQ(choice.SpanKind, c.Span);
        EXPECT_EQ(choice.Year, c.Year);
        EXPECT_EQ(choice.Month, c.Month);
    }
    // Setup runs again on the same object and must rebuild its rows: with this code the year tab
    // now holds 2024. A whole year carries month 0.
    l.SisuCode = "VM2JRA";
    ASSERT_TRUE(l.Setup(EncodeDate(2024, 8, 10)));
    TKakoChoice year;
    ASSERT_TRUE(l.Choose(2, 0, year));
    EXPECT_EQ(year.SpanKind, 3);
    EXPECT_EQ(year.Year, 2024);
    EXPECT_EQ(year.Month, 0);
}

TEST_F(KakoData, AnUnusableFirstMonthIsRefusedWithItsWarning) {
    struct Case {
        const char* FirstMonth;
        const char* Warning;
    };
    const Case cases[] = {{"20011", "提供年月の桁数が正しくありません"},
                          {"2001090", "提供年月の桁数が正しくありません"},
                          {"2001ab", "提供年月の桁数が正しくありません"},
                          {"200113", "提供年月の桁数が正しくありません"},
                          {"202501", "提供年がシステム年を過ぎています"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FirstMonth);
        Ui.Boxes.clear();
        TKakoDataSelectList l;
        l.FirstMonth = c.FirstMonth;
        l.SisuCode = "QLLJRA";
        EXPECT_FALSE(l.Setup(EncodeDate(2024, 8, 10)));
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, c.Warning);
    }
}

TEST_F(KakoData, TheStartMonthIsCheckedAgainstTheFirstMonth) {
    struct Case {
        const char* Year;
        const char* Month;
        const char* FromTime;  // "" refused
        const char* Warning;
    };
    // The limit itself passes: September 2001 is accepted, August is not. The month is padded and
    // completed to midnight of its first day, so 2001 and 9 give 20010901000000. A year with a
    // letter in it gets the warning about the earliest month.
    const Case cases[] = {
        {"2001", "9", "20010901000000", ""},
        {"2024", "12", "20241201000000", ""},
        {"2001", "8", "", "取得開始年月は2001年09月以降を指定してください。"},
        {"", "9", "", "取得開始年月の年を入力してください。"},
        {"2001", "", "", "取得開始年月の月を入力してください。"},
        {"2001", "13", "", "取得開始年月の月は1～12の間で指定してください。"},
        {"2001", "0", "", "取得開始年月の月は1～12の間で指定してください。"},
        {"2001", "x9", "", "取得開始年月の月は1～12の間で指定してください。"},
        {"20a1", "9", "", "取得開始年月は2001年09月以降を指定してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Year) + "/" + c.Month);
        Ui.Boxes.clear();
        std::string from;
        EXPECT_EQ(CheckKakoStart(c.Year, c.Month, "200109", from), *c.FromTime != '\0');
        // A refusal has to leave the output string empty.
        EXPECT_EQ(from, c.FromTime);
        if (*c.Warning) {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, c.Warning);
        } else {
            EXPECT_TRUE(Ui.Boxes.empty());
        }
    }
}
