/*
 * Checks the probability chain of TRace on runners set up in memory. CalcTanshoRitsuJido turns
 * index texts into win rates, ChoseiTanshoRitsu corrects them into the Members, and the hit-rate
 * methods derive the bet types from those: KumibanTable from the corrected rates, DenmaTable from
 * the uncorrected ones. CalcChakujunKakuritsu fills ChakujunTable with finishing orders. Each step
 * reads what an earlier one left behind, so rates must be in place before hit rates, and averages
 * before a subtraction. Settings and recorded message boxes carry over within a test, which makes
 * the order of its blocks matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RaceTestSupport.h"
#include "platform/Exceptions.h"

namespace {

// Rates are compared as Currency, which keeps four decimals, so the last bits of a double do not
// decide a test.
Currency Pct(double percent) { return Currency::FromDouble(percent); }
// Takes ten-thousandths of a percent: Raw(200000) is the same as Pct(20).
Currency Raw(int64_t raw) { return Currency::FromRaw(raw); }

// The index texts as the loaders pass them: "%.1f", empty for no value.
std::vector<std::string> Texts(const std::vector<double>& values) {
    std::vector<std::string> out;
    for (double v : values) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        out.push_back(v == 0 ? std::string() : std::string(buf));
    }
    return out;
}

class RaceRitsuTest : public TRaceFixture {
protected:
    RaceRitsuTest() {
        Race = NewRace();
        Race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
    }
    // n runners in brackets 1, 2, ... (one per bracket up to 8, then two).
    void Field(int n) {
        // Setting up a field again also clears the scratch flags of the previous one, which
        // WinRateFailures depends on. With 16 runners, runner 3 gets bracket (3 + 1) / 2 = 2 and
        // runner 16 bracket 8.
        std::vector<uint8_t> b;
        for (int i = 1; i <= n; ++i) b.push_back(static_cast<uint8_t>(n <= 8 ? i : (i + 1) / 2));
        SetRunners(*Race, b);
    }
    // Win rates (percent) of kind 0, uncorrected and corrected alike.
    void WinRates(const std::vector<double>& rates) {
        Field(static_cast<int>(rates.size()));
        for (size_t i = 0; i < rates.size(); ++i) {
            TMemberInfo& m = Race->Members[static_cast<int>(i + 1)];
            // Equal rates make the two hit-rate tables comparable; a test that needs them to
            // differ overwrites one of the two afterwards.
            m.TanshoRitsu[0] = m.RawTanshoRitsu[0] = Pct(rates[i]);
        }
    }
    std::vector<Currency> Jido() const {
        std::vector<Currency> out;
        for (int i = 0; i < Race->JidoTanshoRitsu.Count(); ++i) out.push_back(Pct(Race->JidoTanshoRitsu[i]));
        return out;
    }
    static std::vector<Currency> Pcts(const std::vector<double>& v) {
        std::vector<Currency> out;
        for (double x : v) out.push_back(Pct(x));
        return out;
    }
    // The line end is part of the search, so an operation whose name merely begins with the given
    // one does not match.
    bool Boxed(const std::string& operation) const {
        for (const auto& b : Ui.Boxes)
            if (b.Text.find("処理 : " + operation + "\r\n") != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<TRace> Race;
};

}  // namespace

// ---- Win rates --------------------------------------------------------------

TEST(RaceRoundDecimalTest, DividesByTheStepAndDiffersFromHalfAwayOnKnifeEdges) {
    // RoundDecimal divides by the step, rounds halves away from zero and multiplies the step back,
    // so a value that lands just below the half after the division goes down. The comparisons are
    // exact on doubles, because those last bits are what the test is about.
    struct {
        double X;
        int Digits;
        double Expected;
    } cases[] = {
        {637.035, 2, 637.03},  // 637.035 / 0.01 is 63703.4999...
        {1.25, 1, 1.3},        // 10 / 8 to one decimal
        {-1.25, 1, -1.3},     {2.04999, 1, 2.0}, {48.0, 2, 48.0}, {0.0, 1, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(TRace::RoundDecimal(c.X, c.Digits), c.Expected) << c.X;
    EXPECT_EQ(RoundHalfAway(637.035, 2), 637.04);
    // The step is multiplied back: 144539 x 0.1, not 144539 / 10.
    EXPECT_EQ(TRace::RoundDecimal(14453.9, 1), 144539 * 0.1);
    EXPECT_NE(TRace::RoundDecimal(14453.9, 1), 14453.9);
}

// Scratch may be shorter than Sisu, and the runners it leaves out are starters. A negative Gokei
// means the total is not checked.
struct TWinRateCase {
    const char* Name;
    std::vector<double> Sisu;
    std::vector<uint8_t> Scratch;
    uint8_t Formula;
    std::vector<double> Expected;
    double Gokei;
    double Min;
};

// The first case can be followed by hand: the average is 48, and with an offset of 14 the five
// values become 26, 21, 16, 11 and 0. Cubed and scaled to 100 they give 54.5, 28.7, 12.7, 4.1 and
// 0. The last is raised to the minimum 10 / 5 = 2.0, which makes the total 102.0, and the others
// are lowered by 0.1 at a time, 0.5 each, until the sum is 100.
TEST_F(RaceRitsuTest, WinRatesOfTheWorkedExamples) {
    // The total is taken before the sweeps: three times 33.3 gives 99.9 and six times 16.7 gives
    // 100.2, although the final rates add up to 100. The minimum is 10 divided by the number of
    // starters, to one decimal, so 10 / 8 is 1.3 and 10 / 3 is 3.3.
    const TWinRateCase cases[] = {
        {"five starters, exponent 3", {60, 55, 50, 45, 30}, {}, 3, {54.0, 28.2, 12.2, 3.6, 2.0}, 102.0, 2.0},
        {"exponent lowered to 2",
         {80, 52, 50, 48, 47, 46, 45, 44},
         {},
         5,
         {71.0, 8.4, 6.1, 4.3, 3.5, 2.8, 2.2, 1.7},
         -1,
         1.3},
        {"three equal: the sweep raises runner 1", {50, 50, 50}, {}, 3, {33.4, 33.3, 33.3}, 99.9, 3.3},
        {"six equal: lowered behind the equal ones",
         {50, 50, 50, 50, 50, 50},
         {},
         1,
         {16.7, 16.7, 16.7, 16.7, 16.6, 16.6},
         100.2,
         1.7},
        {"one without index value", {50, 0}, {}, 3, {95.0, 5.0}, 105.0, 5.0},
        {"one starter", {50}, {}, 3, {100.0}, 100.0, 10.0},
        // The scratched runner sits at the minimum, so the exponent falls to 1.
        {"scratched runner", {60, 55, 50, 45, 40}, {0, 0, 0, 0, 1}, 3, {38.4, 29.5, 20.5, 11.6, 2.5}, 100.0, 2.5},
    };
    for (const TWinRateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Field(static_cast<int>(c.Sisu.size()));
        for (size_t i = 0; i < c.Scratch.size(); ++i) Race->Members[static_cast<int>(i + 1)].ScratchFlag = c.Scratch[i];
        EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts(c.Sisu), c.Formula), RaceOk);
        EXPECT_EQ(Jido(), Pcts(c.Expected));
        if (c.Gokei >= 0) {
            EXPECT_EQ(Pct(Race->JidoTanshoRitsuGokei), Pct(c.Gokei));
        }
        EXPECT_EQ(Pct(Race->JidoTanshoRitsuMin), Pct(c.Min));
        EXPECT_EQ(Race->ShussoTosu, std::count(c.Scratch.begin(), c.Scratch.end(), 0) +
                                        static_cast<long>(c.Sisu.size() - c.Scratch.size()));
    }
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(RaceRitsuTest, WinRateSettingsAndTheCourseFormula) {
    // The index values themselves, scaled to 100; no minimum.
    Config->UseSisuAsTanshoritsu = true;
    Field(3);
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({50, 30, 20}), 1), RaceOk);
    EXPECT_EQ(Jido(), Pcts({50.0, 30.0, 20.0}));
    EXPECT_EQ(Race->JidoTanshoRitsuMin, 0.0);
    // The switch has to go back before the next block, which again needs the calculated rates and
    // their minimum.
    Config->UseSisuAsTanshoritsu = false;

    // Minimum rates above 100 in total: lowered below the minimum, lowest first.
    Field(5);
    // The minimum becomes 150 / 5 = 30.0, so five runners at the minimum make 150 and have to come
    // down to 20.0 each.
    Config->TanshoRitsuKeisu4_3 = 150;
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({60, 55, 50, 45, 30}), 3), RaceOk);
    EXPECT_EQ(Jido(), Pcts({20.0, 20.0, 20.0, 20.0, 20.0}));
    // Five equal starters all at the minimum 30.0 take a hundred sweeps, each
    // rate lowered by 0.1 at a time: the rates carry the last bits of a
    // hundred steps, not those of 30 - 10.
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({50, 50, 50, 50, 50}), 3), RaceOk);
    double stepwise = 30.0;
    for (int i = 0; i < 100; ++i) stepwise -= 0.1;
    // Guards the comparison below: if the steps ended at exactly 20.0, it could not tell a
    // stepwise result from a direct one.
    ASSERT_NE(stepwise, 20.0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Race->JidoTanshoRitsu[i], stepwise) << i;
    Config->TanshoRitsuKeisu4_3 = 10;

    // Exponent 0: every rate 0.
    Config->TanshoRitsuKeisu3_1 = 0;
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({60, 55, 50, 45, 30}), 1), RaceOk);
    EXPECT_EQ(Jido(), Pcts({0, 0, 0, 0, 0}));

    // Formula 0 takes the course and track's set: course 05 on turf is set 3
    // (formula 4, exponent 4) by default; the example's rates differ from set 2's.
    Race->TrackCode = 11;
    // The setting counts from 0 and the Formula argument from 1: 2 stands for formula 3, whose
    // rates are those of the five-starter example.
    Config->TanshoRitsuKeisanJo05Tr1 = 2;
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({60, 55, 50, 45, 30}), 0), RaceOk);
    EXPECT_EQ(Jido(), Pcts({54.0, 28.2, 12.2, 3.6, 2.0}));
}

TEST_F(RaceRitsuTest, WinRateFailures) {
    Field(3);
    // No usable index value: -902 without a report.
    EXPECT_EQ(Race->CalcTanshoRitsuJido({"", "x", " "}, 3), RaceNoData);
    // With every runner scratched the index values are usable but nobody is left to rate, which
    // gives the same code.
    for (int i = 1; i <= 3; ++i) Race->Members[i].ScratchFlag = 1;
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({50, 40, 30}), 3), RaceNoData);
    EXPECT_EQ(Race->ShussoTosu, 0);
    EXPECT_EQ(Race->CalcTanshoRitsuJidoSort(Texts({50, 40, 30})), RaceNoData);
    EXPECT_TRUE(Ui.Boxes.empty());
    Field(3);

    // Fewer texts than runners, powered values adding up to 0, an exponent
    // beyond a byte: -999, reported with the race.
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({50, 40}), 3), RaceException);
    // The average is 40, so an offset of -100 leaves -90, -100 and -110; none of them counts and
    // the sum is 0.
    Config->TanshoRitsuKeisu2_3 = -100;
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({50, 40, 30}), 3), RaceException);
    EXPECT_EQ(Jido(), Pcts({0, 0, 0}));
    // Put back first, so that the exponent 256 alone causes the next failure.
    Config->TanshoRitsuKeisu2_3 = 14;
    Config->TanshoRitsuKeisu3_3 = 256;
    EXPECT_EQ(Race->CalcTanshoRitsuJido(Texts({50, 40, 30}), 3), RaceException);
    // One box for each of the three exceptions and none for the earlier runs without data.
    ASSERT_EQ(Ui.Boxes.size(), 3u);
    EXPECT_TRUE(Boxed("RaceClass - 単勝率自動計算"));
    EXPECT_NE(Ui.Boxes[0].Text.find("詳細 : 開催日 = 2026/05/31\r\n競馬場 = 05\r\nレース番号 = 11"), std::string::npos);
}

TEST_F(RaceRitsuTest, OrderingValuesUseTheLinearFormulaOfSetThree) {
    Field(5);
    Config->TanshoRitsuKeisu3 = 4;  // the exponent of set 3 does not apply
    // With offset 14 and exponent 1, runner 1 gets 26 of 74, or 35.1, and loses 0.5 to the minimum
    // given to runner 5: 34.6. The results go to the JidoSort fields, apart from the win rates.
    EXPECT_EQ(Race->CalcTanshoRitsuJidoSort(Texts({60, 55, 50, 45, 30})), RaceOk);
    std::vector<Currency> rates;
    for (int i = 0; i < 5; ++i) rates.push_back(Pct(Race->JidoSortTanshoRitsu[i]));
    EXPECT_EQ(rates, Pcts({34.6, 27.9, 21.1, 14.4, 2.0}));
    EXPECT_EQ(Pct(Race->JidoSortTanshoRitsuGokei), Pct(102.0));
    EXPECT_EQ(Race->JidoSortTanshoRitsuMin, 2.0);
    EXPECT_EQ(Race->JidoTanshoRitsu.Count(), 0);  // the win rates are not touched
}

TEST_F(RaceRitsuTest, WinRatesFromAnIndexFileLine) {
    // Builds a fixed-column line: four characters per value, the index values from offset 13 in
    // steps of 4 and ready win rates from offset 106 in steps of 14.
    std::string line(360, ' ');
    const char* values[] = {"  60", "  55", "  50", "  45", "  30"};
    for (int i = 0; i < 5; ++i) line.replace(static_cast<size_t>(13 + 4 * i), 4, values[i]);
    const char* rates[] = {"40.5", "30.0", "    ", "19.5", "abcd"};
    for (int i = 0; i < 5; ++i) line.replace(static_cast<size_t>(106 + 14 * i), 4, rates[i]);
    Field(5);
    Race->Members[5].ScratchFlag = 1;
    EXPECT_EQ(Race->CalcTanshoRitsuSisuLine(line, 3), RaceOk);
    EXPECT_EQ(Race->ShussoTosu, 4);
    // As they stand: no minimum, no total; blank and non-numeric columns are 0.
    Race->ReadTanshoRitsuSisuLine(line.substr(0, 160));
    // Runner 5's column would start at 106 + 4 x 14 = 162, past the cut at 160, and a column
    // missing from the line counts as 0 too.
    EXPECT_EQ(Jido(), Pcts({40.5, 30.0, 0, 19.5, 0}));

    // Nineteen runners are more than the line can serve. The plain reader lets the ERangeError
    // out, while the calculating one turns it into RaceException.
    Field(19);
    EXPECT_THROW(Race->ReadTanshoRitsuSisuLine(line), ERangeError);
    EXPECT_EQ(Race->CalcTanshoRitsuSisuLine(line, 3), RaceException);
}

TEST_F(RaceRitsuTest, StatisticalAlternativeRatesPullTowardTheAverage) {
    WinRates({10.0, 0.0, 2.0, 30.0});
    // Runners move towards this average by a share of their distance: slot 1 keeps the plain rate,
    // slot 2 uses 0.1 and slot 3 the configured 1.5. Runner 3 at 2.0 is 4.25 below, so it gets 2 +
    // 0.425 and 2 + 6.375.
    Race->HeikinTekichuRitsu[1] = 6.25;
    Config->TokeiHensokuKeisu3 = Pct(1.5);
    Race->CalcTokeiHensokuTanshoRitsu(0);
    const struct {
        int Runner;
        double H2, H3;
    } cases[] = {
        {1, 9.625, 4.375},  // 10 - 3.75 x 0.1, 10 - 3.75 x 1.5
        {2, 0.625, 9.375},  // pulled up from 0
        {3, 2.425, 8.375},
        {4, 27.625, 0},  // 30 - 23.75 x 1.5 is negative
    };
    for (const auto& c : cases) {
        const TMemberInfo& m = Race->Members[c.Runner];
        EXPECT_EQ(m.HensokuTanshoRitsu[1][0], m.TanshoRitsu[0]);
        EXPECT_EQ(m.HensokuTanshoRitsu[2][0], Pct(c.H2)) << c.Runner;
        EXPECT_EQ(m.HensokuTanshoRitsu[3][0], Pct(c.H3)) << c.Runner;
    }
}

TEST_F(RaceRitsuTest, WinRateCorrectionOptions) {
    Field(3);
    Race->JidoTanshoRitsu.Resize(3);
    Race->JidoTanshoRitsu[0] = 5.0;
    Race->JidoTanshoRitsu[1] = 2.0;
    Race->JidoTanshoRitsu[2] = 93.0;
    Race->HeikinTekichuRitsu[1] = 6.25;
    // Used by option 1 only, where 5 - 3.125 = 1.875 and 2 - 3.125 would be negative; option 2
    // uses the factor on the next line, 5 x 1.5 = 7.5.
    Race->TanshoRitsuGensanKeisu = Pct(0.5);
    Config->TanshoRitsuGosaHosei = Pct(1.5);
    const struct {
        int Option;
        bool Hensoku;
        std::vector<double> Expected;
    } cases[] = {
        {0, false, {5.0, 2.0, 93.0}},
        {1, false, {1.875, 0.1, 89.875}},  // less 6.25 x 0.5; the floor 0.1
        {2, false, {7.5, 3.0, 139.5}},
        {1, true, {5.0, 2.0, 93.0}},  // alternative rates in use: no correction
    };
    for (const auto& c : cases) {
        Config->TanshoRitsuChoseiOption = c.Option;
        Config->TanshoRitsuSisuFileHensoku = c.Hensoku;
        Race->ChoseiTanshoRitsu(2);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(Race->Members[i].TanshoRitsu[2], Pct(c.Expected[static_cast<size_t>(i - 1)])) << c.Option;
            EXPECT_EQ(Race->Members[i].RawTanshoRitsu[2], Pct(Race->JidoTanshoRitsu[i - 1]));
        }
    }
}

// 33.5 x 0.5491 is exactly 18.39485, a tie at the fourth decimal that goes to
// the even 18.3948; through a double of the coefficient it came out 18.3949.
TEST_F(RaceRitsuTest, CorrectionsKeepExactHalvesOnTheTie) {
    Field(2);
    Race->JidoTanshoRitsu.Resize(2);
    Race->JidoTanshoRitsu[0] = 50.0;
    Race->JidoTanshoRitsu[1] = 33.5;
    Race->HeikinTekichuRitsu[1] = 33.5;
    Race->TanshoRitsuGensanKeisu = Pct(0.5491);
    Config->TanshoRitsuGosaHosei = Pct(0.5491);
    Config->TanshoRitsuChoseiOption = 1;
    Race->ChoseiTanshoRitsu(0);
    // 50.0000 - 18.3948 = 31.6052; rounding the tie up would give 31.6051.
    EXPECT_EQ(Race->Members[1].TanshoRitsu[0], Raw(500000 - 183948));
    Config->TanshoRitsuChoseiOption = 2;
    Race->ChoseiTanshoRitsu(0);
    EXPECT_EQ(Race->Members[2].TanshoRitsu[0], Raw(183948));

    // The hit-rate subtraction: the same product taken off every cell.
    WinRates({50, 30, 20});
    Race->CalcWakuAndHeikinTekichuRitsu();
    // Set after the averages are calculated, because that call would replace it.
    Race->HeikinTekichuRitsu[1] = 33.5;
    // The arguments after the kind are bet type, adjustment option, coefficient to subtract and
    // factor to multiply by; 99 as the bet type stands for all of them.
    Race->CalcTekichuRitsu(0, 1, 1, Pct(0.5491), Currency{});
    EXPECT_EQ(Race->KumibanTable.Tansho[1].TekichuRitsu, Raw(500000 - 183948));
    EXPECT_EQ(Race->KumibanTable.Tansho[2].TekichuRitsu, Raw(300000 - 183948));
    Config->TekichuRitsuChoseiOptionTANSHO = 1;
    Race->DenmaGensanKeisu[1] = Pct(0.5491);
    // The race-card variant takes option and coefficient from Config and DenmaGensanKeisu, and
    // must arrive at the same product.
    Race->CalcTekichuRitsuDenma(0);
    EXPECT_EQ(Race->KumibanTable.Tansho[3].TekichuRitsu, Raw(200000 - 183948));
}

// ---- Hit rates --------------------------------------------------------------

TEST_F(RaceRitsuTest, HitRatesOfTheFourRunnerExample) {
    WinRates({40, 30, 20, 10});
    Race->FukushoPlaces = 2;
    // Planted in the cell to show further down that a recalculation clears old contents as well as
    // the rate.
    Race->KumibanTable.Umaren[1][2].Kitaichi = Pct(5);
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    for (TKumibanSet* s : {&Race->KumibanTable, &Race->DenmaTable}) {
        EXPECT_EQ(s->Tansho[1].TekichuRitsu, Pct(40));
        // First times second over what the first leaves: 40 x 30 / (100 - 40) = 20, and in the
        // other order 30 x 40 / 70 = 17.1429. Together they make the unordered pair, 37.1429.
        EXPECT_EQ(s->Umatan[1][2].TekichuRitsu, Raw(200000));
        EXPECT_EQ(s->Umatan[2][1].TekichuRitsu, Raw(171429));
        EXPECT_EQ(s->Umaren[1][2].TekichuRitsu, Raw(371429));
        // The third runner follows by the same rule: 20 x 20 / (100 - 40 - 30) = 13.3333.
        EXPECT_EQ(s->Sanrentan[1][2][3].TekichuRitsu, Raw(133333));
        EXPECT_EQ(s->Sanrenpuku[1][2][3].TekichuRitsu, Raw(551190));
        EXPECT_EQ(s->Wide[1][2].TekichuRitsu, Raw(792460));
        // With two paid places this is the sum of runner 1's pairs: 37.1429 + 23.3333 + 11.1111 =
        // 71.5873.
        EXPECT_EQ(s->Fukusho[1].TekichuRitsu, Raw(715873));
        // Holds because Field gives each of the four runners a bracket of its own.
        EXPECT_EQ(s->Wakuren[1][2].TekichuRitsu, s->Umaren[1][2].TekichuRitsu);
        Currency triples = s->Sanrenpuku[1][2][3].TekichuRitsu + s->Sanrenpuku[1][2][4].TekichuRitsu +
                           s->Sanrenpuku[1][3][4].TekichuRitsu + s->Sanrenpuku[2][3][4].TekichuRitsu;
        // Exactly one set of three fills the first three places, so the four sets must come to 100
        // %.
        EXPECT_EQ(triples, Raw(1000000));
        Currency pairs;
        for (int i = 1; i <= 3; ++i)
            for (int j = i + 1; j <= 4; ++j) pairs += s->Umaren[i][j].TekichuRitsu;
        EXPECT_EQ(pairs, Raw(999999));  // each product rounded on its own
    }
    EXPECT_EQ(Race->KumibanTable.Fukusho[1].SanchakuRitsu, Raw(922222));
    EXPECT_EQ(Race->DenmaTable.Fukusho[1].SanchakuRitsu, Currency{});
    EXPECT_EQ(Race->KumibanTable.Umaren[1][2].Kitaichi, Currency{});

    // 複勝 pays three places: the hit rate is the top-3 probability.
    Race->FukushoPlaces = 3;
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    EXPECT_EQ(Race->KumibanTable.Fukusho[1].TekichuRitsu, Raw(922222));
    // Not paid or unknown: 0, while the top-3 probability stays.
    for (int places : {0, -1}) {
        Race->FukushoPlaces = places;
        Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
        EXPECT_EQ(Race->KumibanTable.Fukusho[1].TekichuRitsu, Currency{});
        EXPECT_EQ(Race->KumibanTable.Fukusho[1].SanchakuRitsu, Raw(922222));
    }
}

TEST_F(RaceRitsuTest, ScratchedAndZeroRateRunnersTakeNoPart) {
    WinRates({40, 30, 20, 10});
    Race->Members[2].ScratchFlag = 1;
    // The uncorrected zero keeps runner 3 out of the pairs and triples, even in the table built
    // from corrected rates, though its corrected 20 still appears there as a win rate.
    Race->Members[3].RawTanshoRitsu[0] = Currency{};  // corrected rate 20, uncorrected 0
    Race->Members[3].Wakuban = 0;                     // never read: runner 3 takes no part
    Race->FukushoPlaces = 3;
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    const TKumibanSet& k = Race->KumibanTable;
    EXPECT_EQ(k.Tansho[2].TekichuRitsu, Currency{});
    EXPECT_EQ(Race->DenmaTable.Tansho[2].TekichuRitsu, Currency{});
    EXPECT_EQ(k.Tansho[3].TekichuRitsu, Pct(20));
    EXPECT_EQ(Race->DenmaTable.Tansho[3].TekichuRitsu, Currency{});
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            const bool both = (i == 1 || i == 4) && (j == 1 || j == 4) && i != j;
            EXPECT_EQ(k.Umatan[i][j].TekichuRitsu.Raw != 0, both) << i << "-" << j;
        }
    // The divisor stays 100 - 40: the share of the runners who take no part is not redistributed.
    EXPECT_EQ(k.Umatan[1][4].TekichuRitsu, Raw(66667));  // 400,000 x 100,000 / 600,000
    EXPECT_EQ(k.Sanrenpuku[1][2][4].TekichuRitsu, Currency{});
    EXPECT_EQ(k.Fukusho[3].SanchakuRitsu, Currency{});
}

TEST_F(RaceRitsuTest, OneBetTypeLeavesTheOthersEmpty) {
    WinRates({40, 30, 20, 10});
    Race->FukushoPlaces = 2;
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    Race->CalcTekichuRitsu(0, 1, 2, Currency{}, Pct(1.2));
    const TKumibanSet& k = Race->KumibanTable;
    EXPECT_EQ(k.Tansho[1].TekichuRitsu, Pct(48));
    EXPECT_EQ(Race->DenmaTable.Tansho[1].TekichuRitsu, Pct(40));
    EXPECT_EQ(k.Fukusho[1].TekichuRitsu, Currency{});
    EXPECT_EQ(k.Wakuren[1][2].TekichuRitsu, Currency{});
    EXPECT_EQ(k.Umatan[1][2].TekichuRitsu, Currency{});
    EXPECT_EQ(k.Sanrentan[1][2][3].TekichuRitsu, Currency{});
    EXPECT_EQ(k.Wide[1][2].TekichuRitsu, Currency{});
    EXPECT_EQ(Race->DenmaTable.Umaren[1][2].TekichuRitsu, Currency{});
    // The pair stage alone (馬単) fills no triple.
    Race->CalcTekichuRitsu(0, 6, 0, Currency{}, Currency{});
    EXPECT_EQ(k.Umatan[1][2].TekichuRitsu, Raw(200000));
    EXPECT_EQ(k.Sanrentan[1][2][3].TekichuRitsu, Currency{});
}

TEST_F(RaceRitsuTest, HitRateAdjustmentOptions) {
    std::vector<double> rates(16, 88.0 / 14);
    rates[0] = 10;
    rates[1] = 2;
    WinRates(rates);
    Race->CalcWakuAndHeikinTekichuRitsu();
    ASSERT_EQ(Race->HeikinTekichuRitsu[1], 6.25);
    // Option 1: 6.25 x 0.5 = 3.125 points less; below 0 becomes 0.
    Race->CalcTekichuRitsu(0, 99, 1, Pct(0.5), Pct(3));
    EXPECT_EQ(Race->KumibanTable.Tansho[1].TekichuRitsu, Pct(6.875));
    EXPECT_EQ(Race->KumibanTable.Tansho[2].TekichuRitsu, Currency{});
    EXPECT_EQ(Race->DenmaTable.Tansho[1].TekichuRitsu, Pct(10));
    // Option 2: times the coefficient; 0 empties every cell.
    Race->CalcTekichuRitsu(0, 99, 2, Pct(3), Pct(1.2));
    EXPECT_EQ(Race->KumibanTable.Tansho[1].TekichuRitsu, Pct(12));
    Race->CalcTekichuRitsu(0, 99, 2, Pct(3), Currency{});
    EXPECT_EQ(Race->KumibanTable.Tansho[1].TekichuRitsu, Currency{});
    EXPECT_EQ(Race->KumibanTable.Sanrentan[1][2][3].TekichuRitsu, Currency{});
    EXPECT_NE(Race->DenmaTable.Sanrentan[1][2][3].TekichuRitsu, Currency{});
}

TEST_F(RaceRitsuTest, AlternativeRatesDriveTheMarketTable) {
    WinRates({40, 30, 20, 10});
    Config->TanshoRitsuHensoku = true;
    for (int i = 1; i <= 4; ++i) {
        TMemberInfo& m = Race->Members[i];
        m.HensokuTanshoRitsu[1][0] = m.TanshoRitsu[0];
        // The slot goes with the finishing place: the first horse comes from slot 1, the second
        // from slot 2 and the third from slot 3, while the divisor takes off the rates the earlier
        // horses have in the later slot, 100 - 25 for the pair.
        m.HensokuTanshoRitsu[2][0] = Pct(25);
        m.HensokuTanshoRitsu[3][0] = Pct(25);
    }
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    // 400,000 x 250,000 / 750,000, and 2 > 1 from the plain rates in the race-card table.
    EXPECT_EQ(Race->KumibanTable.Umatan[1][2].TekichuRitsu, Raw(133333));
    EXPECT_EQ(Race->DenmaTable.Umatan[1][2].TekichuRitsu, Raw(200000));
    // 133,333.33 x 250,000 / 500,000, rounded once.
    EXPECT_EQ(Race->KumibanTable.Sanrentan[1][2][3].TekichuRitsu, Raw(66667));
    EXPECT_EQ(Race->KumibanTable.Tansho[4].HensokuRitsu[2], Pct(25));
}

TEST_F(RaceRitsuTest, ARateOfAHundredPercentFailsTheStep) {
    // A winner at 100 leaves 100 - 100 = 0 to divide by for the second place.
    WinRates({100, 10});
    EXPECT_THROW(Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{}), Exception);
    EXPECT_THROW(Race->CalcChakujunKakuritsu(0), Exception);
    // A starter without bracket fails the pair stage.
    WinRates({40, 30, 20, 10});
    Race->Members[2].Wakuban = 0;
    // Bracket 0 is refused here for a runner who takes part, unlike that of an excluded runner,
    // which is not looked at. CalcChakujunKakuritsu only leaves such a runner out of the pairs.
    EXPECT_THROW(Race->CalcTekichuRitsu(0, 4, 0, Currency{}, Currency{}), ERangeError);
}

TEST_F(RaceRitsuTest, KaimeOddsReadsOneCell) {
    WinRates({40, 30, 20, 10, 5, 5});
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    // Odds are held in tenths, so 123 is read back as 12.3.
    Race->KumibanTable.Umaren[2][5].Odds = 123;
    Race->KumibanTable.Umaren[2][5].Hyoukachi = Pct(1.5);
    std::string text = "x";
    double odds = -1, hit = -1, hyouka = -1;
    EXPECT_TRUE(Race->GetKaimeOdds(4, 5, 2, 0, text, odds, hit, hyouka));
    EXPECT_EQ(text, "05-02");  // the numbers as given
    EXPECT_EQ(odds, 12.3);
    EXPECT_EQ(hit, Race->KumibanTable.Umaren[2][5].TekichuRitsu.ToDouble());
    EXPECT_EQ(hyouka, 1.5);
    // An unordered triple is looked up in ascending order, [1][2][3], while the text keeps the
    // order given; the ordered type 8 uses the given order for both.
    EXPECT_TRUE(Race->GetKaimeOdds(7, 3, 1, 2, text, odds, hit, hyouka));
    EXPECT_EQ(text, "03-01-02");
    EXPECT_EQ(hit, Race->KumibanTable.Sanrenpuku[1][2][3].TekichuRitsu.ToDouble());
    EXPECT_TRUE(Race->GetKaimeOdds(8, 3, 1, 2, text, odds, hit, hyouka));
    EXPECT_EQ(text, "03>01>02");
    EXPECT_EQ(hit, Race->KumibanTable.Sanrentan[3][1][2].TekichuRitsu.ToDouble());
    // Another bet type reads nothing and changes nothing.
    EXPECT_TRUE(Race->GetKaimeOdds(9, 1, 2, 3, text, odds, hit, hyouka));
    EXPECT_EQ(text, "03>01>02");
    EXPECT_TRUE(Ui.Boxes.empty());
    // A number outside the table: reported, false, outputs kept.
    EXPECT_FALSE(Race->GetKaimeOdds(6, 25, 1, 0, text, odds, hit, hyouka));
    EXPECT_EQ(text, "03>01>02");
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("処理 : RaceClass - オッズ参照関数\r\n"), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("レース番号 = 11\r\n賭式 = 馬単\r\n目 = 25,1,0"), std::string::npos);
}

// ---- Race-card hit rates ----------------------------------------------------------

TEST_F(RaceRitsuTest, RaceCardAdjustsEachBetTypeByItsOwnSetting) {
    std::vector<double> rates(16, 88.0 / 14);
    rates[0] = 10;
    rates[1] = 2;
    WinRates(rates);
    Race->CalcWakuAndHeikinTekichuRitsu();
    // Option 0 everywhere: the tables of bet type 99 without adjustment.
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    const Currency plainWide = Race->KumibanTable.Wide[3][4].TekichuRitsu;
    const Currency plainTriple = Race->KumibanTable.Sanrentan[1][2][3].TekichuRitsu;
    Race->KumibanTable.Tansho[1].Kitaichi = Pct(9);
    Race->CalcTekichuRitsuDenma(0);
    EXPECT_EQ(Race->KumibanTable.Wide[3][4].TekichuRitsu, plainWide);
    EXPECT_EQ(Race->KumibanTable.Tansho[1].Kitaichi, Currency{});

    Config->TekichuRitsuChoseiOptionTANSHO = 1;
    Race->DenmaGensanKeisu[1] = Pct(0.5);
    Config->TekichuRitsuChoseiOptionWIDE = 2;
    Config->TekichuRitsuChoseiKeisuWIDE = Pct(1.2);
    Config->TekichuRitsuChoseiOptionSANRENTAN = 2;
    Config->TekichuRitsuChoseiKeisuSANRENTAN = Currency{};
    Race->CalcTekichuRitsuDenma(0);
    EXPECT_EQ(Race->KumibanTable.Tansho[1].TekichuRitsu, Pct(6.875));
    EXPECT_EQ(Race->KumibanTable.Tansho[2].TekichuRitsu, Currency{});
    // Times 1.2 in whole raw units, with 5 added so that the division by 10 rounds halves up.
    EXPECT_EQ(Race->KumibanTable.Wide[3][4].TekichuRitsu, Raw((plainWide.Raw * 12 + 5) / 10));
    EXPECT_EQ(Race->DenmaTable.Wide[3][4].TekichuRitsu, plainWide);
    EXPECT_EQ(Race->KumibanTable.Sanrentan[1][2][3].TekichuRitsu, Currency{});
    EXPECT_EQ(Race->DenmaTable.Sanrentan[1][2][3].TekichuRitsu, plainTriple);
}

TEST_F(RaceRitsuTest, SubtractionWithAnAverageOfZeroChangesNothing) {
    WinRates({60, 40});
    Race->Members[2].Wakuban = 1;  // one bracket: no 枠連 average
    Race->CalcWakuAndHeikinTekichuRitsu();
    ASSERT_EQ(Race->HeikinTekichuRitsu[3], 0.0);
    Config->TekichuRitsuChoseiOptionWAKUREN = 1;
    Race->DenmaGensanKeisu[3] = Pct(0.5);
    Config->TekichuRitsuChoseiOptionUMATAN = 1;
    Race->DenmaGensanKeisu[6] = Pct(0.5);
    Race->CalcTekichuRitsuDenma(0);
    // Both orders of the two runners fall into this one cell: 60 x 40 / 40 + 40 x 60 / 60 = 100.
    EXPECT_EQ(Race->KumibanTable.Wakuren[1][1].TekichuRitsu, Pct(100));
    // 馬単's average with two starters is 50 %: 25 points less.
    EXPECT_EQ(Race->KumibanTable.Umatan[1][2].TekichuRitsu, Pct(35));
    // 40 x 60 / 60 = 40 for this order, less 50 x 0.5 = 25.
    EXPECT_EQ(Race->KumibanTable.Umatan[2][1].TekichuRitsu, Pct(15));
}

// ---- Finishing-order probabilities and rankings ---------------------------------

TEST_F(RaceRitsuTest, FinishingOrderProbabilities) {
    WinRates({50, 25});
    Race->FukushoPlaces = 2;
    Race->CalcChakujunKakuritsu(0);
    const TKumibanSet& s = Race->ChakujunTable;
    // 50 x 25 / 50 = 25, and the other order 25 x 50 / 75 = 16.6667; with two starters their sum
    // is also the place rate.
    EXPECT_EQ(s.Umatan[1][2].TekichuRitsu, Raw(250000));
    EXPECT_EQ(s.Umatan[2][1].TekichuRitsu, Raw(166667));
    EXPECT_EQ(s.Umaren[1][2].TekichuRitsu, Raw(416667));
    EXPECT_EQ(s.Wakuren[1][2].TekichuRitsu, Raw(416667));
    EXPECT_EQ(s.Fukusho[1].TekichuRitsu, Raw(416667));

    WinRates({40, 30, 20, 10});
    Race->Members[4].Wakuban = 0;  // no bracket: left out of the pairs only
    Race->ChakujunTable.Umatan[1][4].Kitaichi = Pct(3);
    for (int places : {2, 3}) {
        Race->FukushoPlaces = places;
        Race->CalcChakujunKakuritsu(0);
        // Runner 4 is skipped as it has no pairs. With two paid places the rate is the sum of the
        // runner's pairs in both orders, with three it is the top-three probability.
        for (int f = 1; f <= 3; ++f) {
            Currency both;
            for (int o = 1; o <= 4; ++o)
                if (o != f) both += s.Umatan[f][o].TekichuRitsu + s.Umatan[o][f].TekichuRitsu;
            EXPECT_EQ(s.Fukusho[f].TekichuRitsu, places == 3 ? s.Fukusho[f].SanchakuRitsu : both) << f;
        }
    }
    EXPECT_EQ(s.Umatan[1][4].TekichuRitsu, Currency{});
    EXPECT_EQ(s.Umatan[1][4].Kitaichi, Currency{});
    EXPECT_EQ(s.Sanrentan[1][2][3].TekichuRitsu, Raw(133333));
    EXPECT_EQ(s.Sanrentan[4][1][2].TekichuRitsu, Raw(26667));  // 100,000 x 400,000 / 900,000 x 300,000 / 500,000
    EXPECT_EQ(s.Fukusho[1].SanchakuRitsu, Raw(922222));

    // One starter: every pair and triple 0.
    WinRates({100, 20});
    Race->Members[2].ScratchFlag = 1;
    Race->CalcChakujunKakuritsu(0);
    EXPECT_EQ(s.Tansho[1].TekichuRitsu, Pct(100));
    EXPECT_EQ(s.Tansho[2].TekichuRitsu, Currency{});
    EXPECT_EQ(s.Umatan[1][2].TekichuRitsu, Currency{});
}

TEST_F(RaceRitsuTest, TopTwoAndPlaceRatesOfBothTables) {
    WinRates({40, 30, 20, 10});
    Race->FukushoPlaces = 3;
    Race->CalcTekichuRitsu(0, 99, 0, Currency{}, Currency{});
    Race->CalcRentaiRitsu();
    const TKumibanSet& k = Race->KumibanTable;
    const Currency pairs = k.Umaren[1][2].TekichuRitsu + k.Umaren[2][3].TekichuRitsu + k.Umaren[2][4].TekichuRitsu;
    EXPECT_EQ(Race->Members[2].RenshoRitsu, pairs.ToDouble());
    EXPECT_EQ(Race->Members[1].FukushoRitsu, 92.2222);
    EXPECT_EQ(Race->Members[1].FukushoTekichuRitsu, 92.2222);

    Race->FukushoPlaces = 0;
    Race->Members[4].ScratchFlag = 1;
    Race->CalcChakujunKakuritsu(0);
    // Reads ChakujunTable, so CalcChakujunKakuritsu has to run before it; CalcRentaiRitsu above
    // does the same on KumibanTable.
    Race->CalcRentaiRitsuChakujun();
    EXPECT_EQ(Race->Members[4].RenshoRitsu, 0.0);
    EXPECT_EQ(Race->Members[1].FukushoTekichuRitsu, 0.0);
    EXPECT_EQ(Race->Members[1].FukushoRitsu, Race->ChakujunTable.Fukusho[1].SanchakuRitsu.ToDouble());
    EXPECT_GT(Race->Members[1].FukushoRitsu, 0.0);
}

TEST_F(RaceRitsuTest, RankingsAndTheEmphasisBorder) {
    Field(5);
    const double sisu[] = {50.0, 62.5, 50.0, 70.0, 80.0};
    const double win[] = {30.0, 20.0, 25.0, 20.0, 5.0};
    for (int i = 1; i <= 5; ++i) {
        Race->Members[i].GassanSisu[1] = sisu[i - 1];
        Race->Members[i].TanshoRitsu[1] = Pct(win[i - 1]);
    }
    Race->Members[5].ScratchFlag = 1;
    // The border is the combined index of the runner at this rank less the span on the next line.
    Config->DenmaRuleNumKyochoRank = 3;
    Config->DenmaRuleNumKyochoSpan = Pct(5.0);
    Race->CalcSisuRanking(1);
    std::vector<int> ranks;
    for (int i = 1; i <= 5; ++i) ranks.push_back(Race->Members[i].SisuRank[1]);
    EXPECT_EQ(ranks, (std::vector<int>{3, 2, 4, 1, 0}));  // equal values keep horse order
    EXPECT_EQ(Race->SisuBorder[1], Pct(45.0));            // 50.0 of the third less 5.0

    // Writes to the same rank and border fields. The third by win rate is runner 2, level with
    // runner 4 at 20 but ahead by horse number, and its index gives 62.5 - 5.0 = 57.5.
    Race->CalcTanshoRitsuRanking(1);
    ranks.clear();
    for (int i = 1; i <= 5; ++i) ranks.push_back(Race->Members[i].SisuRank[1]);
    EXPECT_EQ(ranks, (std::vector<int>{1, 3, 2, 4, 0}));
    EXPECT_EQ(Race->SisuBorder[1], Pct(57.5));  // the combined index of runner 2

    // Only two starters: the border keeps its value.
    Field(3);
    Race->Members[3].ScratchFlag = 1;
    Race->CalcSisuRanking(1);
    EXPECT_EQ(Race->SisuBorder[1], Pct(57.5));
    EXPECT_EQ(Race->Members[3].SisuRank[1], 0);
    EXPECT_TRUE(Ui.Boxes.empty());

    // A kind outside the catalogue: reported with the kind.
    Race->CalcTanshoRitsuRanking(7);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("処理 : RaceClass - 単勝率ランキング計算\r\n"), std::string::npos);
    EXPECT_NE(Ui.Boxes[0].Text.find("レース番号 = 11\r\nインデックス = 7"), std::string::npos);
}
