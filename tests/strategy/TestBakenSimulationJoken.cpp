/*
 * Tests the step that turns a back-test window's inputs, typed text and list positions, into the
 * conditions of a run, and beside it the rules on bet methods, odds text, going and win-rate
 * labels. The fixture holds inputs, index catalogue and results: a case changes some inputs, calls
 * Check or Dates, and then reads the filled conditions or, after a refusal, the message box and
 * the Failure record. Those results are shared members that the next call overwrites, so they have
 * to be read before it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "index/ClassSisu.h"
#include "platform/DateTime.h"
#include "strategy/UnitBakenSimulationJoken.h"

namespace {

class BakenSimulationJoken : public TUiClockFixture {
protected:
    // Names and Codes run in parallel, and Count must match their length. The defaults pair the
    // area 中央 with the combo text QV☆Valmor!, which together make up the first name; the combo
    // text alone is not a name in the catalogue.
    BakenSimulationJoken() {
        Sisu.Names = {"QV☆Valmor!「中央」", "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ「タイム」"};
        Sisu.Codes = {"VMRJRA", "MINTIM"};
        Sisu.Count = 2;
        SetUpDefaults();
    }
    // What a freshly opened window holds, with a bet type and an amount.
    void SetUpDefaults() {
        // Assigning {} first drops whatever an earlier case has set, so each row starts alike. The
        // values after it are ones the check looks at: the selection cases further down break them
        // and get a message.
        In = {};
        In.KakeshikiItem = 0;
        In.TohyoAreaText = "中央";
        In.SisuComboText = "QV☆Valmor!";
        In.HaibunKingaku = "100";
        In.TanshoRitsuKeisanItem = 0;
    }
    // The check on the inputs; the last box's text, "" when it passed.
    std::string Check() {
        // Boxes and Failure are emptied so that they describe this call alone. Out is left as it
        // is, which lets a test see whether a failed check has written to it.
        Ui.Boxes.clear();
        Failure = {};
        Ok = CheckKensakuJoken(In, Sisu, Out, Failure);
        // Result, box and focus must agree on every call: a pass shows no box and names no field,
        // and a refusal leaves at least one of the two.
        EXPECT_EQ(Ok, Ui.Boxes.empty() && Failure.Focus == TSimField::None);
        return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text;
    }
    std::string Dates() {
        Ui.Boxes.clear();
        Failure = {};
        Ok = CheckDateJoken(In, From, To, Failure);
        return Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text;
    }
    TSisu Sisu;
    TBakenSimulationInput In;
    TBakenSimulationRunJoken Out;
    TSimCheckFailure Failure;
    TDateTime From{}, To{};
    bool Ok = false;
};

TEST_F(BakenSimulationJoken, DistanceRunnersAndRaceNumbersFillTheirBounds) {
    struct TCase {
        std::function<void(TBakenSimulationInput&)> Set;
        int Kyori1, Kyori2, Tosu1, Tosu2, RaceNo1, RaceNo2;
        std::string Box;
        TSimField Focus;
    };
    // Empty fields give the open bounds 0-9999, 0-99 and 0-12. One distance alone means exactly
    // that distance, 1600 to 1600; with the box ticked an empty lower field means 0, so an upper
    // 1600 gives 0 to 1600. A second runner count of 0 is refused even without the box. Race
    // numbers have no box: there 0 is refused as the first number but accepted as the second,
    // where the bound stays at 12.
    const std::vector<TCase> cases = {
        {[](auto&) {}, 0, 9999, 0, 99, 0, 12, "", TSimField::None},
        {[](auto& i) { i.Kyori1 = "1600"; }, 1600, 1600, 0, 99, 0, 12, "", TSimField::None},
        // The hidden upper field does not count without the box.
        {[](auto& i) { i.Kyori1 = "1600", i.Kyori2 = "2000"; }, 1600, 1600, 0, 99, 0, 12, "", TSimField::None},
        {[](auto& i) { i.KyoriRange = true, i.Kyori2 = "1600"; }, 0, 1600, 0, 99, 0, 12, "", TSimField::None},
        {[](auto& i) { i.KyoriRange = true, i.Kyori1 = "2000", i.Kyori2 = "1600"; }, 0, 0, 0, 0, 0, 0,
         "距離の範囲指定が不正です", TSimField::Kyori1},
        {[](auto& i) { i.Kyori1 = "0"; }, 0, 0, 0, 0, 0, 0, "距離の値が不正です", TSimField::Kyori1},
        {[](auto& i) { i.TosuRange = true, i.Tosu1 = "8", i.Tosu2 = "12"; }, 0, 9999, 8, 12, 0, 12, "",
         TSimField::None},
        {[](auto& i) { i.Tosu2 = "0"; }, 0, 0, 0, 0, 0, 0, "頭数の値が不正です", TSimField::Tosu2},
        {[](auto& i) { i.TosuRange = true, i.Tosu1 = "12", i.Tosu2 = "8"; }, 0, 0, 0, 0, 0, 0,
         "頭数の範囲指定が不正です", TSimField::Tosu1},
        {[](auto& i) { i.RaceNo2 = "0"; }, 0, 9999, 0, 99, 0, 12, "", TSimField::None},
        {[](auto& i) { i.RaceNo1 = "3", i.RaceNo2 = "11"; }, 0, 9999, 0, 99, 3, 11, "", TSimField::None},
        {[](auto& i) { i.RaceNo2 = "13"; }, 0, 0, 0, 0, 0, 0, "レースの値が不正です", TSimField::RaceNo2},
        {[](auto& i) { i.RaceNo1 = "0"; }, 0, 0, 0, 0, 0, 0, "レースの値が不正です", TSimField::RaceNo1},
        {[](auto& i) { i.RaceNo1 = "9", i.RaceNo2 = "5"; }, 0, 0, 0, 0, 0, 0, "レースの範囲指定が不正です",
         TSimField::RaceNo1},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        SetUpDefaults();
        cases[n].Set(In);
        EXPECT_EQ(Check(), cases[n].Box);
        EXPECT_EQ(Failure.Focus, cases[n].Focus);
        if (!Ok) {
            // A failed value check empties its field; a range error does not.
            EXPECT_EQ(Failure.Clear, std::string(cases[n].Box).find("値が不正") != std::string::npos);
            // The zeros in refused rows are fillers. A failed check does not fill Out, so
            // comparing it here would read an earlier row's results.
            continue;
        }
        EXPECT_EQ(Out.Kyori1, cases[n].Kyori1);
        EXPECT_EQ(Out.Kyori2, cases[n].Kyori2);
        EXPECT_EQ(Out.Tosu1, cases[n].Tosu1);
        EXPECT_EQ(Out.Tosu2, cases[n].Tosu2);
        EXPECT_EQ(Out.RaceNo1, cases[n].RaceNo1);
        EXPECT_EQ(Out.RaceNo2, cases[n].RaceNo2);
    }
}

TEST_F(BakenSimulationJoken, RatioRowsTakeALowerBoundAndWithTheBoxAnUpperOne) {
    struct TCase {
        TSimRitsu Row;
        std::string Lower, Upper;
        bool Range;
        int Low, High;
        std::string Box;
        TSimField Focus;
    };
    // The open bounds are 0 and 101. The lower field takes up to 100 and the upper one up to 101;
    // 102 is refused there even without the box. An upper 90 without the box is ignored, so 80
    // gives 80 to 101. With the box the lower must be below the upper: 80 and 80 are refused,
    // unlike two equal dates, which make a period of one day.
    const std::vector<TCase> cases = {
        {TSimRitsu::Jusoku, "80", "", false, 80, 101, "", TSimField::None},
        {TSimRitsu::Jusoku, "80", "90", false, 80, 101, "", TSimField::None},
        {TSimRitsu::Jusoku, "80", "90", true, 80, 90, "", TSimField::None},
        {TSimRitsu::Jusoku, "80", "", true, 80, 101, "", TSimField::None},
        {TSimRitsu::Jusoku, "80", "80", true, 0, 0, "充足率の範囲指定が不正です",
         RitsuField(TSimRitsu::Jusoku, false)},
        {TSimRitsu::Jusoku, "", "101", true, 0, 101, "", TSimField::None},
        {TSimRitsu::Jusoku, "101", "", false, 0, 0, "充足率の値が不正です（100以下の整数を入力して下さい）",
         RitsuField(TSimRitsu::Jusoku, false)},
        {TSimRitsu::Jusoku, "", "102", true, 0, 0, "充足率の値が不正です（101以下の整数を入力して下さい）",
         RitsuField(TSimRitsu::Jusoku, true)},
        // Text that is no whole number counts as 0.
        {TSimRitsu::HatsuSyusso, "1.5", "", false, 0, 101, "", TSimField::None},
        {TSimRitsu::HatsuBabaJotai, "", "102", false, 0, 0,
         "初馬場状態率の値が不正です（101以下の整数を入力して下さい）", RitsuField(TSimRitsu::HatsuBabaJotai, true)},
        {TSimRitsu::Yasumiake, "50", "20", true, 0, 0, "休み明け頭数率の範囲指定が不正です",
         RitsuField(TSimRitsu::Yasumiake, false)},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        SetUpDefaults();
        const TCase& c = cases[n];
        // The enum's value is the row's position in Ritsu and, further down, in bounds as well, so
        // a change to the order of TSimRitsu has to be carried over to that array.
        In.Ritsu[static_cast<size_t>(c.Row)] = {c.Lower, c.Upper, c.Range};
        EXPECT_EQ(Check(), c.Box);
        EXPECT_EQ(Failure.Focus, c.Focus);
        if (!Ok) continue;
        const uint8_t bounds[7][2] = {{Out.JusokuRitsu1, Out.JusokuRitsu2},
                                      {Out.HatsuSyussoRitsu1, Out.HatsuSyussoRitsu2},
                                      {Out.YasumiakeRitsu1, Out.YasumiakeRitsu2},
                                      {Out.HatsuTrackRitsu1, Out.HatsuTrackRitsu2},
                                      {Out.HatsuKyoriRitsu1, Out.HatsuKyoriRitsu2},
                                      {Out.HatsuCourseRitsu1, Out.HatsuCourseRitsu2},
                                      {Out.HatsuBabaJotaiRitsu1, Out.HatsuBabaJotaiRitsu2}};
        // The unchanged rows are compared too and must stay at 0 and 101, so a bound stored in
        // another row's field is noticed.
        for (int r = 0; r < 7; ++r) {
            const bool mine = r == static_cast<int>(c.Row);
            EXPECT_EQ(bounds[r][0], mine ? c.Low : 0) << r;
            EXPECT_EQ(bounds[r][1], mine ? c.High : 101) << r;
        }
    }
}

TEST_F(BakenSimulationJoken, DatesGiveThePeriodOrTheirMessage) {
    struct TCase {
        std::array<std::string, 3> Date1, Date2;
        std::string Box;
        TSimField Focus;
        std::string From, To;
    };
    // Open ends become 1986/01/01 and 2099/12/31, and a start in 1980 is raised to the former.
    // Parts left out widen the period: a start of 2024/6 is June 1, an end of 2024/6 with day * is
    // June 30. A month or day needs the larger parts, and the focus goes to the one still to be
    // filled in: a day with a year but no month points at MM1. A day that does not exist, such as
    // February 29 in 2011, points at the year.
    const std::vector<TCase> cases = {
        {{"", "", ""}, {"", "", ""}, "", TSimField::None, "1986/01/01", "2099/12/31"},
        {{"2010", "", ""}, {"", "", ""}, "", TSimField::None, "2010/01/01", "2099/12/31"},
        {{"2024", "6", ""}, {"2024", "6", "*"}, "", TSimField::None, "2024/06/01", "2024/06/30"},
        {{"1980", "", ""}, {"2000", "", ""}, "", TSimField::None, "1986/01/01", "2000/12/31"},
        // A period that ends before it starts names the dates, not the races.
        {{"2025", "", ""}, {"2024", "", ""}, "日付の範囲指定が不正です", TSimField::YY1, "", ""},
        {{"2024", "6", "3"}, {"2024", "6", "2"}, "日付の範囲指定が不正です", TSimField::YY1, "", ""},
        {{"2024", "6", "2"}, {"2024", "6", "2"}, "", TSimField::None, "2024/06/02", "2024/06/02"},
        {{"", "5", ""}, {"", "", ""}, "月を指定する場合は年の指定も必要です", TSimField::YY1, "", ""},
        {{"2011", "2", "29"}, {"", "", ""}, "日付の値が不正です", TSimField::YY1, "", ""},
        {{"", "", ""}, {"2011", "2", "29"}, "日付の値が不正です", TSimField::YY2, "", ""},
        {{"2011", "13", ""}, {"", "", ""}, "日付の値が不正です", TSimField::YY1, "", ""},
        {{"0", "", ""}, {"", "", ""}, "年を正しく指定して下さい", TSimField::YY1, "", ""},
        {{"2011", "00", ""}, {"", "", ""}, "月を正しく指定して下さい", TSimField::MM1, "", ""},
        {{"2011", "", "0"}, {"", "", ""}, "日を正しく指定して下さい", TSimField::DD1, "", ""},
        {{"", "", "3"}, {"", "", ""}, "日を指定する場合は年の指定も必要です", TSimField::YY1, "", ""},
        {{"2011", "", "3"}, {"", "", ""}, "日を指定する場合は月の指定も必要です", TSimField::MM1, "", ""},
        {{"2011", "", ""}, {"", "4", ""}, "月を指定する場合は年の指定も必要です", TSimField::YY2, "", ""},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        In.Date1 = cases[n].Date1;
        In.Date2 = cases[n].Date2;
        EXPECT_EQ(Dates(), cases[n].Box);
        EXPECT_EQ(Ok, cases[n].Box.empty());
        EXPECT_EQ(Failure.Focus, cases[n].Focus);
        // Unlike a wrong distance or amount, a wrong date stays in its fields.
        EXPECT_FALSE(Failure.Clear);
        if (!Ok) continue;
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd", From), cases[n].From);
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd", To), cases[n].To);
    }
}

TEST_F(BakenSimulationJoken, TenMinutesBeforeOddsOptions) {
    struct TCase {
        int Kubun;
        std::string NperDown, All, Vmr;
        std::array<std::string, 3> Samples;
        std::string Box;
        TSimField Focus;
        int64_t NperDownRaw;
        std::array<int64_t, 3> SampleRaw;
    };
    // Raw holds ten-thousandths, so 5.5 is 55000 and odds of 10.0 are 100000. A drop of 100
    // percent is refused, and the bought votes must stay below the total: 99 of 100 passes, 100 of
    // 100 does not. Odds such as 0.9 are refused with the focus on the sample at fault; with no
    // sample at all it goes to the first.
    const std::vector<TCase> cases = {
        // Nothing else is looked at without the option.
        {0, "", "", "", {"", "", ""}, "", TSimField::None, 0, {0, 0, 0}},
        {1, "5.5", "", "", {"10.0", "100.0", "1000"}, "", TSimField::None, 55000, {100000, 1000000, 10000000}},
        {1, "", "", "", {"10", "", ""}, "10分前予想オッズ（ｎ％下落）が入力されていません",
         TSimField::TenMAOddsNperDown, 0, {}},
        {1, "100", "", "", {"10", "", ""}, "10分前予想オッズ（ｎ％下落）の値が不正です", TSimField::TenMAOddsNperDown,
         0, {}},
        {2, "", "100", "100", {"10", "", ""}, "購入票数は総票数より小さくしてください", TSimField::TenMAOddsVirHyoVMR,
         0, {}},
        {2, "", "100", "99", {"10", "", ""}, "", TSimField::None, 0, {100000, 10000, 10000}},
        {2, "", "", "20", {"10", "", ""}, "総票数が入力されていません", TSimField::TenMAOddsVirHyoALL, 0, {}},
        {2, "", "100", "", {"10", "", ""}, "購入票数が入力されていません", TSimField::TenMAOddsVirHyoVMR, 0, {}},
        {1, "20", "", "", {"0.5", "", ""}, "オッズの値が不正です", TSimField::TenMAOdds1, 0, {}},
        {1, "20", "", "", {"10", "", "0.9"}, "オッズの値が不正です", TSimField::TenMAOdds3, 0, {}},
        // The empty ones count as 1.0.
        {1, "20", "", "", {"", "12.5", ""}, "", TSimField::None, 200000, {10000, 125000, 10000}},
        {1, "20", "", "", {"", "", ""}, "いずれかのオッズを入力してください", TSimField::TenMAOdds1, 0, {}},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        const TCase& c = cases[n];
        In.TenMAOddsKubun = c.Kubun;
        In.TenMAOddsNperDown = c.NperDown;
        In.TenMAOddsVirHyoALL = c.All;
        In.TenMAOddsVirHyoVMR = c.Vmr;
        In.TenMAOdds = c.Samples;
        EXPECT_EQ(Check(), c.Box);
        EXPECT_EQ(Failure.Focus, c.Focus);
        if (!Ok) continue;
        EXPECT_EQ(Out.TenMAOddsKubun, c.Kubun);
        if (c.Kubun == 1) {
            EXPECT_EQ(Out.TenMAOddsNperDown.Raw, c.NperDownRaw);
        }
        if (c.Kubun == 2) {
            // Literals are enough because the one row of way 2 that passes has 99 votes out of
            // 100; another passing row would need columns of its own.
            EXPECT_EQ(Out.TenMAOddsVirHyoALL, 100);
            EXPECT_EQ(Out.TenMAOddsVirHyoVMR, 99);
        }
        if (c.Kubun == 0) continue;
        EXPECT_EQ(Out.TenMAOdds1.Raw, c.SampleRaw[0]);
        EXPECT_EQ(Out.TenMAOdds2.Raw, c.SampleRaw[1]);
        EXPECT_EQ(Out.TenMAOdds3.Raw, c.SampleRaw[2]);
    }
}

TEST_F(BakenSimulationJoken, SelectionsAmountAndFrameStopTheCheckInOrder) {
    struct TCase {
        std::function<void(TBakenSimulationInput&)> Set;
        std::string Box;
        TSimField Focus;
        bool Clear;
    };
    // Clear is true in the rows about typed text, which the window can empty, and false in those
    // about a selection.
    const std::vector<TCase> cases = {
        {[](auto& i) { i.BabaJotai = {false, false, false, false}; },
         "対象となる馬場状態が一つも指定されていません", TSimField::BabaJotai1, false},
        {[](auto& i) { i.KakeshikiItem = -1; }, "馬券種類が選択されていません", TSimField::Kakeshiki, false},
        {[](auto& i) { i.TohyoAreaText = "地方", i.SisuComboText = "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ「タイム」"; },
         "選択されている指数が不正です", TSimField::SisuCode, false},
        {[](auto& i) { i.HaibunKingaku = ""; }, "配分金額の値が不正です", TSimField::HaibunKingaku, true},
        {[](auto& i) { i.HaibunKingaku = "0"; }, "配分金額の値が不正です", TSimField::HaibunKingaku, true},
        {[](auto& i) { i.TanshoRitsuKeisanItem = -1; }, "単勝率計算式が選択されていません",
         TSimField::TanshoRitsuKeisan, false},
        // The first failure only: the distance comes before the amount.
        {[](auto& i) { i.Kyori1 = "0", i.HaibunKingaku = ""; }, "距離の値が不正です", TSimField::Kyori1, true},
    };
    for (size_t n = 0; n < cases.size(); ++n) {
        SCOPED_TRACE(n);
        SetUpDefaults();
        // 77 is no bet type, as those run from 1 to 8. It shows whether Out is written before the
        // last check has passed; a partly filled snapshot would mix old and new conditions.
        Out.Kakeshiki = 77;
        cases[n].Set(In);
        EXPECT_EQ(Check(), cases[n].Box);
        EXPECT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Failure.Focus, cases[n].Focus);
        EXPECT_EQ(Failure.Clear, cases[n].Clear);
        EXPECT_EQ(Out.Kakeshiki, 77) << "a failed check fills nothing";
    }
    // The frame shows its own box and names its field.
    SetUpDefaults();
    // A lower 30 above an upper 20 with the box ticked is a range error inside the frame. The
    // outer focus only says Frame; the field meant is in FrameField, so both have to be read.
    In.Chushutsu.TekichuRitsu = {"30", "20", true};
    EXPECT_NE(Check(), "");
    EXPECT_EQ(Failure.Focus, TSimField::Frame);
    EXPECT_EQ(Failure.FrameField, TJokenField::TekichuRitsu1);
    // The amount's check is the one its field runs when the cursor leaves it.
    EXPECT_STREQ(SimValueCheckMessage(TSimField::HaibunKingaku, ""), "配分金額の値が不正です");
    EXPECT_STREQ(SimValueCheckMessage(TSimField::HaibunKingaku, "0"), "配分金額の値が不正です");
    // A null result means that the value passes. Whether an empty text does depends on the field:
    // the amount refuses it, a distance accepts it.
    EXPECT_EQ(SimValueCheckMessage(TSimField::HaibunKingaku, "500"), nullptr);
    EXPECT_EQ(SimValueCheckMessage(TSimField::Kyori1, ""), nullptr);
}

TEST_F(BakenSimulationJoken, APassingCheckFillsTheWholeRunSnapshot) {
    In.Hoshiki = 2;
    // List positions become codes on the way. The bet type is the item plus one, so item 3 is
    // stored as 4. Course, race kind and condition take the code at the item's position in the
    // list beside them: ShubetsuItem 1 gives 11 and JokenItem 4 gives 701, so a position stored in
    // place of its code is noticed.
    In.KakeshikiItem = 3;
    In.HaibunKingaku = "300";
    In.TekichuRitsuChoseiOption = 1;
    In.TekichuRitsuGensanKeisu = "-0.55";
    In.TekichuRitsuChoseiKeisu = "x";
    In.TanshoRitsuKeisanItem = 4;
    In.OddsKubun = 1;
    In.ShukeiTanni = 2;
    In.HoseiNyuryoku = false;
    In.KingakuHaibun = 2;
    In.BabaJotai = {true, false, true, false};
    In.TohyoAreaItem = 0;
    In.JomeiItem = 2;
    In.JomeiText = "函館";
    In.JomeiCodes = {"", "01", "02", "03"};
    In.TrackItem = 2;
    In.ShubetsuItem = 1;
    In.ShubetsuCodes = {0, 11, 12};
    In.JokenItem = 4;
    In.JokenCodes = {0, 5, 10, 16, 701};
    In.JuryoItem = 0;
    In.JuryoCodes = {0, 1};
    In.DaiyoEnabled = true;
    In.Chushutsu.Odds = {"2.5", "", false};
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(Out.Hoshiki, 2);
    EXPECT_EQ(Out.Kakeshiki, 4);
    EXPECT_EQ(Out.HaibunKingaku, 300);
    EXPECT_EQ(Out.TekichuRitsuChoseiOption, 1);
    // In ten-thousandths -0.55 is -5500: the sign is kept. Text that is no number counts as 0 here
    // and does not stop the check.
    EXPECT_EQ(Out.TekichuRitsuGensanKeisu.Raw, -5500);
    EXPECT_EQ(Out.TekichuRitsuChoseiKeisu.Raw, 0);
    EXPECT_EQ(Out.TanshoRitsuKeisan, 4);
    EXPECT_EQ(Out.OddsKubun, 1);
    EXPECT_EQ(Out.ShukeiTanni, 2);
    EXPECT_FALSE(Out.HoseiNyuryoku);
    EXPECT_EQ(Out.KingakuHaibun, 2);
    EXPECT_EQ(Out.BabaJotai, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(Out.TohyoArea, 0);
    EXPECT_EQ(Out.JomeiCode, "02");
    EXPECT_EQ(Out.JomeiText, "函館");
    EXPECT_EQ(Out.Track, 2);
    EXPECT_EQ(Out.ShubetsuCode, 11);
    EXPECT_EQ(Out.JokenCode, 701);
    // Item 0 gives -1 and not the 0 that JuryoCodes holds at that position, so the first entry is
    // not looked up in the list.
    EXPECT_EQ(Out.JuryoCode, -1);
    EXPECT_EQ(Out.SisuComboText, "QV☆Valmor!");
    EXPECT_TRUE(Out.DaiyoEnabled);
    EXPECT_EQ(Out.Chushutsu, In.Chushutsu);
    // The blank course item means every course.
    In.JomeiItem = 0;
    In.JomeiText = "";
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(Out.JomeiCode, "");
}

TEST(BakenSimulationRules, MethodRefusalsAndTargetDialogWarnings) {
    // Bet types 1-8: 単勝 複勝 枠連 馬連 ワイド 馬単 ３連複 ３連単.
    const char* const nagashi = "この賭式で流しは指定できません";
    const char* const box = "この賭式でボックスは指定できません";
    const char* const frm = "この賭式でフォーメーションは指定できません";
    for (uint8_t k = 1; k <= 8; ++k) {
        SCOPED_TRACE(static_cast<int>(k));
        EXPECT_EQ(HoshikiRefusal(k, 0), nullptr);
        // Types 1 to 3 take only method 0. From type 4 on box and formation are allowed, and so is
        // 流し except for type 7, which is why that type is named separately below.
        const bool narrow = k <= 3;
        EXPECT_STREQ(HoshikiRefusal(k, 1) ? HoshikiRefusal(k, 1) : "", narrow || k == 7 ? nagashi : "");
        EXPECT_STREQ(HoshikiRefusal(k, 2) ? HoshikiRefusal(k, 2) : "", narrow ? box : "");
        EXPECT_STREQ(HoshikiRefusal(k, 3) ? HoshikiRefusal(k, 3) : "", narrow ? frm : "");
    }
    const std::string multi = "馬連・ワイド・馬単・３連複・３連単のいずれかで使用可能です";
    const std::string single = "単勝・複勝のいずれかで使用可能です";
    // The bet type is the list item counted from 0 here, not the type counted from 1 as in
    // HoshikiRefusal: 馬連 is item 3 here and type 4 there. The null test is needed because a
    // std::string must not be built from a null pointer.
    auto refusal = [](int item, int hoshiki) {
        const char* r = SettingRefusal(item, hoshiki);
        return std::string(r ? r : "");
    };
    EXPECT_EQ(refusal(3, 0), single);  // 通常 and 馬連
    EXPECT_EQ(refusal(1, 1), multi);   // 流し and 複勝
    EXPECT_EQ(refusal(2, 3), multi);   // ﾌｫｰﾒｰｼｮﾝ and 枠連
    EXPECT_EQ(refusal(2, 0), single);  // 通常 and 枠連
    EXPECT_EQ(refusal(0, 0), "");
    EXPECT_EQ(refusal(7, 2), "");
    EXPECT_EQ(refusal(-1, 1), "");  // no bet type passes as 0
}

TEST(BakenSimulationRules, OddsTextGoingFilterAndIndexKinds) {
    const std::vector<std::pair<double, std::string>> odds = {
        {12.345, "12.3"}, {9.996, "10.0"}, {1234.5, "1234"}, {1000, "1000"}, {999.94, "999.9"}, {-2.5, "-3"},
        {0, "0.0"}, {1e20, "100000000000000000000"}};
    // From 0 up to 1000 one decimal is shown, from 1000 on none; 9.996 rounds up to 10.0. 1e20 is
    // beyond a 64-bit integer, so the digits cannot be made by way of one.
    for (const auto& [v, text] : odds) EXPECT_EQ(FormatOddsText(1, v), text) << v;

    const std::array<bool, 4> some{true, false, true, false};
    // The going counts from 1 and the array from 0, so going 2 reads some[1]. Goings 0 and 5 have
    // no box and do not match even with all four ticked.
    EXPECT_TRUE(IsTaishoBabaJotai(some, 1));
    EXPECT_FALSE(IsTaishoBabaJotai(some, 2));
    EXPECT_TRUE(IsTaishoBabaJotai(some, 3));
    EXPECT_FALSE(IsTaishoBabaJotai({true, true, true, true}, 0));  // going not recorded
    EXPECT_FALSE(IsTaishoBabaJotai({true, true, true, true}, 5));

    EXPECT_TRUE(IsHoseiNyuryokuSisu("補正入力1"));
    EXPECT_TRUE(IsHoseiNyuryokuSisu("補正入力10"));
    EXPECT_FALSE(IsHoseiNyuryokuSisu("補正"));
    EXPECT_FALSE(IsHoseiNyuryokuSisu("QV☆Valmor!"));
    EXPECT_TRUE(IsKeikenRitsuSisu("QV☆新ＷＸ値"));
    EXPECT_FALSE(IsKeikenRitsuSisu("QV☆Valmor!"));
}

TEST(BakenSimulationRules, WinRateFormulaDisplayAndIndicator) {
    // One config is changed step by step and show reads it by reference, so each expectation
    // depends on the settings made before it; moving or inserting a line can change the later
    // ones.
    TConfig c;
    auto show = [&c](const std::string& code) { return TanshoRitsuKeisanDisplay(c, code); };
    EXPECT_TRUE(show("VMRJRA").ComboVisible);
    EXPECT_EQ(show("VMRJRA").Indicator, "");
    c.TanshoRitsuSisuFile = true;
    EXPECT_EQ(show("VMRJRA").Label, "統計単勝率を使用");
    EXPECT_FALSE(show("VMRJRA").ComboVisible);
    // The setting works by index code: with the same config MINTIM keeps the formula combo, while
    // VMRJRA shows the label and hides it.
    EXPECT_TRUE(show("MINTIM").ComboVisible);
    c.TanshoRitsuSisuFileHensoku = true;
    EXPECT_EQ(show("KWXJRA").Label, "統計単勝率（変則）を使用");
    c.TanshoRitsuSisuFile = false;
    c.UseSisuAsTanshoritsu = true;
    EXPECT_EQ(show("VMRJRA").Label, "指数を単勝率として使用");
    c.TanshoRitsuHensoku = true;
    EXPECT_EQ(show("VMRJRA").Label, "変則単勝率を使用");

    c.TanshoRitsuChoseiOption = 1;
    c.TanshoRitsuGensanKeisu = Currency::FromDouble(0.5);
    EXPECT_EQ(show("VMRJRA").Indicator, "") << "変則 settings keep the indicator off";
    c.TanshoRitsuHensoku = false;
    c.TanshoRitsuSisuFileHensoku = false;
    EXPECT_EQ(show("VMRJRA").Indicator, "平均的中率×0.5減算中");
    // The option chooses the coefficient shown: 1 takes TanshoRitsuGensanKeisu, 0.5 above, and 2
    // takes TanshoRitsuGosaHosei, 1.2 below.
    c.TanshoRitsuChoseiOption = 2;
    c.TanshoRitsuGosaHosei = Currency::FromDouble(1.2);
    EXPECT_EQ(show("VMRJRA").Indicator, "的中率×1.2を補正中");
}

}  // namespace
