#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "TestSupport.h"
#include "app/UnitGeneral.h"

namespace {

std::string Ymd(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }

}  // namespace

TEST(UnitGeneralNumbers, TruncDigitsRoundsNoiseAwayThenCuts) {
    struct {
        int N;
        double X, Expected;
    } cases[] = {
        {1, 0.29999999, 0.3}, {1, 0.3, 0.3},   {1, 1.26, 1.2},   {0, -2.7, -2.0},
        {0, 2.9996, 3.0},     {1, -1.26, -1.2}, {2, 0.57, 0.57}, {2, 1.005, 1.0},
        {0, 0.0, 0.0},        {5, 1.23456, 1.235}, {1, 0.05, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncDigits(c.N, c.X), c.Expected) << c.N << " " << c.X;
    EXPECT_EQ(TruncDigits(1.26, 1), 1.2);  // the other argument order
}

TEST(UnitGeneralNumbers, FormatFloatTruncShowsNDecimalsWithoutRoundingUp) {
    struct {
        int N;
        double X;
        const char* Expected;
    } cases[] = {
        {1, 12.34, "12.3"},  {1, 12.36, "12.3"},   {1, 12.96, "12.9"},   {1, 99.96, "99.9"},
        {1, 99.999, "100.0"}, {1, 9.996, "10.0"},  {1, -12.36, "-12.3"}, {1, -0.004, "0.0"},
        {1, 0.0, "0.0"},      {2, 1.005, "1.00"},  {6, 12.3456789, "12.345678"},
        {1, 1e20, "100000000000000000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloatTrunc(c.N, c.X), c.Expected) << c.N << " " << c.X;
}

TEST(UnitGeneralNumbers, FormatCurrencyCutCutsTowardZero) {
    struct {
        int N;
        int64_t Raw;
        const char* Expected;
    } cases[] = {
        {1, 12900, "1.2"},     {1, -12900, "-1.2"},  {1, -12000, "-1.2"},     {0, 29999, "2"},
        {1, -500, "0.0"},      {0, -9000, "0"},      {4, 12345, "1.2345"},    {6, 15000, "1.500000"},
        {2, 12345678910, "1234567.89"}, {3, -1, "0.000"}, {4, -1, "-0.0001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCurrencyCut(c.N, Currency::FromRaw(c.Raw)), c.Expected) << c.N << " " << c.Raw;
}

TEST(UnitGeneralNumbers, OrderPairAndTripleSortAscending) {
    uint8_t lo = 0, hi = 0;
    EXPECT_TRUE(OrderPair(9, 3, lo, hi));
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 9);
    EXPECT_TRUE(OrderPair(5, 5, lo, hi));
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 5);

    const uint8_t perms[][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const auto& p : perms) {
        uint8_t a = 0, b = 0, c = 0;
        EXPECT_TRUE(OrderTriple(p[0], p[1], p[2], a, b, c));
        EXPECT_EQ(a, 1);
        EXPECT_EQ(b, 2);
        EXPECT_EQ(c, 3);
    }
    uint8_t a = 0, b = 0, c = 0;
    OrderTriple(18, 2, 2, a, b, c);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 18);
}

TEST(UnitGeneralNumbers, RatesExpectedAndEvaluationValues) {
    EXPECT_EQ(AverageNonZero(0, 480), 480.0);
    EXPECT_EQ(AverageNonZero(470, 0), 470.0);
    EXPECT_EQ(AverageNonZero(470, 481), 475.5);
    EXPECT_EQ(AverageNonZero(0, 0), 0.0);
    EXPECT_EQ(AverageNonZero(2147483647, 2147483647), 2147483647.0);

    EXPECT_EQ(InvertPercent(0), 0.0);
    EXPECT_EQ(InvertPercent(4), 25.0);
    EXPECT_EQ(InvertPercent(25), 4.0);

    EXPECT_EQ(ExpectedValue(4.0, 25), 100.0);
    EXPECT_EQ(ExpectedValue(12.3, 0), 0.0);
    EXPECT_DOUBLE_EQ(ExpectedValue(2.5, 40), 100.0);

    EXPECT_EQ(CalcHyoukachi(120, 30), 600.0);
    EXPECT_EQ(CalcHyoukachi(150, 0), 0.0);
    EXPECT_EQ(CalcHyoukachi(80, 10), -200.0);
}

TEST(UnitGeneralNumbers, BodyWeightChange) {
    EXPECT_EQ(CalcBataijuZogenRitsu(999, 480), 0.0);
    EXPECT_DOUBLE_EQ(CalcBataijuZogenRitsu(456, 480), 5.0);
    EXPECT_DOUBLE_EQ(CalcBataijuZogenRitsu(504, 480), 5.0);
    EXPECT_EQ(CalcBataijuZogenRitsu(0, 480), 0.0);
    EXPECT_EQ(CalcBataijuZogenRitsu(480, 0), 0.0);
    EXPECT_EQ(CalcBataijuZogenRitsuBanei(4095, 900), 0.0);
    EXPECT_NEAR(CalcBataijuZogenRitsuBanei(999, 900), 11.0, 1e-9);  // 999 is a weight there
    EXPECT_DOUBLE_EQ(CalcBataijuZogenRitsu(4095, 4000), 2.375);
}

TEST(UnitGeneralNumbers, HexToDecString) {
    EXPECT_EQ(HexToDecString(""), "0");
    EXPECT_EQ(HexToDecString("1F"), "31");
    EXPECT_EQ(HexToDecString("ff"), "255");
    EXPECT_EQ(HexToDecString("000A"), "10");
    EXPECT_EQ(HexToDecString("25F7E2E46A"), "163072631914");
    EXPECT_EQ(HexToDecString("7FFFFFFFFFFFFFFF"), "9223372036854775807");
    EXPECT_THROW(HexToDecString("8000000000000000"), EIntOverflow);
    EXPECT_THROW(HexToDecString("1G"), EConvertError);
    EXPECT_THROW(HexToDecString(" 1"), EConvertError);
    EXPECT_THROW(HexToDecString("-1"), EConvertError);
}

TEST(UnitGeneralNumbers, PayoutFromOddsRoundsTenfoldOddsHalfToEven) {
    struct {
        double Odds;
        int64_t Stake, Expected;
    } cases[] = {
        {2.5, 100, 250},   {1.25, 100, 120},  {1.35, 100, 140}, {1.15, 100, 120}, {1.45, 100, 140},
        {2.35, 100, 240},  {12.3, 1000, 12300}, {1.0, 150, 150}, {1.1, 105, 115},  // 1155 / 10 truncates
        {0.0, 100, 0},     {999999.9, 100, 99999990},
    };
    for (const auto& c : cases) EXPECT_EQ(PayoutFromOdds(c.Odds, c.Stake), c.Expected) << c.Odds;
    EXPECT_EQ(PayoutFromOdds(int64_t{100}, 1.25), 120);  // the other argument order
    EXPECT_THROW(PayoutFromOdds(3.0e8, 100), ERangeError);
    EXPECT_THROW(PayoutFromOdds(std::numeric_limits<double>::quiet_NaN(), 100), ERangeError);
    EXPECT_THROW(PayoutFromOdds(1000.0, std::numeric_limits<int64_t>::max() / 1000), EIntOverflow);
}

TEST(UnitGeneralDates, IsValidYmd) {
    struct {
        uint16_t Y, M, D;
        bool Ok;
    } cases[] = {
        {2000, 2, 29, true},  {1900, 2, 29, false}, {2004, 2, 29, true},  {2023, 2, 29, false},
        {2023, 2, 28, true},  {2023, 4, 31, false}, {2023, 4, 30, true},  {2023, 0, 1, false},
        {2023, 13, 1, false}, {0, 1, 1, false},     {2023, 1, 0, false},  {2023, 12, 31, true},
        {2023, 12, 32, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidYmd(c.Y, c.M, c.D), c.Ok) << c.Y << "-" << c.M << "-" << c.D;
}

TEST(UnitGeneralDates, TryParseYmd) {
    struct {
        std::string Text;
        const char* Expected;  // nullptr: refused
    } cases[] = {
        {"20240301", "2024-03-01"},
        {"20240229", "2024-02-29"},
        {"2024031", "2024-03-01"},  // what is there is read
        {"20240230", nullptr},
        {"202403", nullptr},        // the empty day part is 0
        {"", nullptr},
        {"00000000", nullptr},
        {"        ", nullptr},
        {"abcd0301", nullptr},
        {"2024-3-1", nullptr},      // negative parts read as 0
        {"19000229", nullptr},
    };
    for (const auto& c : cases) {
        TDateTime d(12345.5);
        bool ok = TryParseYmd(c.Text, d);
        EXPECT_EQ(ok, c.Expected != nullptr) << c.Text;
        if (c.Expected) {
            EXPECT_EQ(Ymd(d), c.Expected) << c.Text;
        } else {
            EXPECT_EQ(d.Value, 0.0) << c.Text;
        }
    }
}

TEST(UnitGeneralDates, PeriodBounds) {
    struct {
        int Y, M, D;
        const char* Start;  // nullptr: refused
        const char* End;
    } cases[] = {
        {1985, 5, 5, "1986-01-01", "1985-05-05"},
        {0, 0, 0, "1986-01-01", "2099-12-31"},
        {0, 5, 5, "1986-01-01", "2099-12-31"},
        {2024, 0, 0, "2024-01-01", "2024-12-31"},
        {2024, 0, 15, "2024-01-01", "2024-12-31"},
        {2024, 2, 0, "2024-02-01", "2024-02-29"},
        {2023, 2, 0, "2023-02-01", "2023-02-28"},
        {2024, 12, 0, "2024-12-01", "2024-12-31"},
        {2024, 6, 15, "2024-06-15", "2024-06-15"},
        {2024, 13, 0, nullptr, nullptr},
        {2024, 13, 1, nullptr, nullptr},
        {2024, 4, 31, nullptr, nullptr},
        {10000, 1, 1, nullptr, nullptr},
        {2147483647, 12, 0, nullptr, nullptr},
        {-5, 12, 0, "1986-01-01", nullptr},
    };
    for (const auto& c : cases) {
        TDateTime d;
        EXPECT_EQ(StartDateOf(c.Y, c.M, c.D, d), c.Start != nullptr) << c.Y << "-" << c.M << "-" << c.D;
        if (c.Start) {
            EXPECT_EQ(Ymd(d), c.Start);
        }
        EXPECT_EQ(EndDateOf(c.Y, c.M, c.D, d), c.End != nullptr) << c.Y << "-" << c.M << "-" << c.D;
        if (c.End) {
            EXPECT_EQ(Ymd(d), c.End);
        }
    }
}

TEST(UnitGeneralDates, RaceDayStartsAtSixInTheEvening) {
    struct {
        TDateTime Moment;
        const char* Expected;
    } cases[] = {
        {EncodeDateTime(2024, 6, 1, 17, 59, 59), "2024-06-01"},
        {EncodeDateTime(2024, 6, 1, 18, 0, 0), "2024-06-02"},
        {EncodeDateTime(2024, 6, 1, 0, 0, 0), "2024-06-01"},
        {EncodeDateTime(2024, 12, 31, 23, 59, 0), "2025-01-01"},
        {EncodeDateTime(2024, 2, 28, 18, 30, 0), "2024-02-29"},
        {TDateTime(EncodeDate(2024, 6, 2).Value - 1e-10), "2024-06-02"},  // a hair before midnight
    };
    for (const auto& c : cases) EXPECT_EQ(Ymd(RaceDayOf(c.Moment)), c.Expected) << c.Moment.Value;
}

class UnitGeneralToday : public TUiClockFixture {};

TEST_F(UnitGeneralToday, CheckTodayForSisuAcceptsOnlyToday) {
    EXPECT_TRUE(CheckTodayForSisu(EncodeDate(2024, 6, 1)));
    EXPECT_TRUE(Ui.Boxes.empty());

    EXPECT_FALSE(CheckTodayForSisu(EncodeDate(2024, 5, 31)));
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text,
              "レース当日以外は、\r\nメインメニューの「データ」→「指数データのインポート」から\r\n"
              "指数を取得してください。");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Information);
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
}

TEST(UnitGeneralStakes, GetKaimeTensu) {
    struct {
        int Type, Runners, Expected;
    } cases[] = {
        {3, 8, 28}, {3, 9, 29},  {3, 15, 35}, {3, 16, 36}, {3, 18, 36},   {3, 2, 1},     {3, 1, 0},
        {8, 18, 4896}, {8, 2, 0}, {6, 1, 0},  {6, 2, 2},   {6, 18, 306},  {1, 18, 18},   {2, 5, 5},
        {4, 18, 153}, {5, 18, 153}, {4, 1, 0}, {7, 18, 816}, {7, 2, 0},   {9, 18, 0},    {0, 18, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetKaimeTensu(c.Type, c.Runners), c.Expected) << c.Type << " " << c.Runners;
}

TEST(UnitGeneralStakes, CalcStake100) {
    struct {
        int Mode;
        int32_t Amount;
        double Factor;
        int32_t Expected;
    } cases[] = {
        {1, 10000, 0.005, 100},  // 50 rounds down to 0, then raised to 100
        {1, 10000, 0.25, 2500},
        {1, 10000, 0.2567, 2500},
        {1, 3000, 2.3, 6900},    // 6899.999999999999 in binary: still 6900 yen
        {1, 1000, 1.6, 1600},
        {1, 100, 0.29, 100},
        {0, 1234, 9.0, 1234},
        {2, 10000, 1.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcStake100(c.Mode, c.Amount, c.Factor), c.Expected) << c.Amount << " x " << c.Factor;
    EXPECT_THROW(CalcStake100(1, 2000000000, 2.0), EIntOverflow);
}

TEST(UnitGeneralStakes, RoundStake100And50) {
    struct {
        int Mode;
        int32_t Base;
        int Rounding;
        double Factor;
        int32_t To100, To50;
    } cases[] = {
        {1, 100, 0, 1.234, 200, 200},
        {1, 100, 1, 1.234, 100, 100},
        {1, 100, 2, 1.234, 100, 120},
        {1, 100, 2, 1.5, 200, 150},
        {1, 10, 0, 1.0, 100, 100},   // raised to 100, or to 50 which rounds up to 100
        {1, 10, 1, 1.0, 100, 0},     // 50 rounds down to 0
        {1, 10, 2, 1.0, 100, 50},
        {0, 150, 0, 0.0, 200, 200},
        {0, 150, 1, 0.0, 100, 100},
        {0, 250, 2, 0.0, 300, 250},
        {0, 115, 2, 0.0, 100, 120},  // halves away from zero
        {0, 114, 2, 0.0, 100, 110},
        {2, 1000, 0, 1.0, 0, 0},
        // Binary noise must not tip a stake: 3300.0000000000005, 5699.999999999999.
        {1, 3000, 0, 1.1, 3300, 3300},
        {1, 5000, 1, 1.14, 5700, 5700},
        {1, 10000, 0, 0.07, 700, 700},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundStake100(c.Mode, c.Base, c.Rounding, c.Factor), c.To100)
            << c.Mode << " " << c.Base << " " << c.Rounding << " " << c.Factor;
        EXPECT_EQ(RoundStake50(c.Mode, c.Base, c.Rounding, c.Factor), c.To50)
            << c.Mode << " " << c.Base << " " << c.Rounding << " " << c.Factor;
    }
    EXPECT_THROW(RoundStake100(0, 2147483647, 0, 0.0), EIntOverflow);  // rounds up past 32 bits
    EXPECT_EQ(RoundStake100(0, 2147483647, 1, 0.0), 2147483600);
    EXPECT_THROW(RoundStake50(1, 2000000000, 1, 2.0), EIntOverflow);
}

TEST(UnitGeneralCodes, BetTypeAndMethodConversions) {
    const char* toNar[][2] = {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "5"}, {"5", "7"},
                              {"6", "6"}, {"7", "8"}, {"8", "9"}, {"9", "9"}};
    for (const auto& c : toNar) EXPECT_EQ(KakeshikiToNar(c[0]), c[1]) << c[0];

    const char* fromNar[][2] = {{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "9"}, {"5", "4"}, {"6", "6"},
                                {"7", "5"}, {"8", "7"}, {"9", "8"}, {"0", ""},  {"", ""},   {"10", ""}};
    for (const auto& c : fromNar) EXPECT_EQ(KakeshikiFromNar(c[0]), c[1]) << c[0];
    for (int t = 1; t <= 8; ++t) {
        std::string s = std::to_string(t);
        EXPECT_EQ(KakeshikiFromNar(KakeshikiToNar(s)), s);
    }

    const char* hoshiki[][2] = {{"0", "0"}, {"1", "3"}, {"2", "4"}, {"3", "2"}, {"4", "2"}, {"5", "5"},
                                {"6", "6"}, {"7", "7"}, {"8", "8"}, {"9", "1"}, {"A", ""},  {"", ""}};
    for (const auto& c : hoshiki) EXPECT_EQ(HoshikiFromNar(c[0]), c[1]) << c[0];
}

TEST(UnitGeneralCodes, UmabanFlagsFromNar) {
    const std::string b1 = "100000000000000000", b2 = "010000000000000000", b3 = "001000000000000000";
    const std::string field = b1 + "000000" + b2 + "999999" + b3 + "888888";
    EXPECT_EQ(UmabanFlagsFromNar("0", field), b1 + b2 + b3);
    EXPECT_EQ(UmabanFlagsFromNar("8", field), b1 + b2 + b3);
    EXPECT_EQ(UmabanFlagsFromNar("4", field), b1 + b3 + b2);  // second and third blocks swap
    EXPECT_EQ(UmabanFlagsFromNar("3", field), b1 + b3 + b2);
    EXPECT_EQ(UmabanFlagsFromNar("9", field), "");
    EXPECT_EQ(UmabanFlagsFromNar("x", field), "");
    EXPECT_EQ(UmabanFlagsFromNar("", field), "");
    EXPECT_EQ(UmabanFlagsFromNar("1", field.substr(0, 30)), b1 + "010000");  // a short field gives what is there
}

TEST(UnitGeneralFormats, FixedConventions) {
    SetFormatSettings();
    const TFormatSettings& f = FormatSettings();
    EXPECT_EQ(f.ThousandSeparator, ',');
    EXPECT_EQ(f.DecimalSeparator, '.');
    EXPECT_EQ(f.CurrencyString, "\\");
    EXPECT_EQ(f.CurrencyFormat, 0);
    EXPECT_EQ(f.NegCurrFormat, 2);
    EXPECT_EQ(f.CurrencyDecimals, 0);
    EXPECT_EQ(f.TimeAMString, "午前");
    EXPECT_EQ(f.TimePMString, "午後");

    TDateTime t = EncodeDateTime(2024, 6, 1, 9, 5, 7);
    EXPECT_EQ(FormatDateTime(f.ShortDateFormat, t), "2024/06/01");
    EXPECT_EQ(FormatDateTime(f.LongDateFormat, t), "2024年6月1日");
    EXPECT_EQ(FormatDateTime(f.ShortTimeFormat, t), "9:05");
    EXPECT_EQ(FormatDateTime(f.LongTimeFormat, t), "9:05:07");
}

TEST(UnitGeneralFormats, ThousandsSeparators) {
    EXPECT_EQ(FormatThousands(int64_t{1234567}), "1,234,567");
    EXPECT_EQ(FormatThousands(-1500), "-1,500");
    EXPECT_EQ(FormatThousands(0), "0");
    EXPECT_EQ(FormatThousands(999), "999");
    EXPECT_EQ(FormatThousands(-999), "-999");
    EXPECT_EQ(FormatThousands(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
    EXPECT_EQ(FormatThousands(1234.5, 0), "1,235");
    EXPECT_EQ(FormatThousands(-1234.5, 0), "-1,235");
    EXPECT_EQ(FormatThousands(999999.5, 0), "1,000,000");
    EXPECT_EQ(FormatThousands(1234567.891, 2), "1,234,567.89");
    EXPECT_EQ(FormatThousands(-0.2, 0), "0");
    EXPECT_EQ(FormatThousands(12.0, 1), "12.0");
}
