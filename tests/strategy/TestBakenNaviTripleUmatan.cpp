// The triple-umatan navigation without its window: check grids and the two
// places' targets, the narrowings, the extraction in loop order over the
// shared core, stakes in 10-yen units, the № selection, the payout panel
// read from the day's record, the account panel and the vote button's
// checks, on three small races filled by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "../race/RaceLegsTestSupport.h"
#include "app/UnitGeneral.h"
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/ClassBakenNaviTripleUmatan.h"

namespace {

// Runners of equal rates, so every combination has the same hit rate.
std::vector<THandRunner> EvenRace(int n) {
    // The three figures of a runner are percentages, so three runners get 33.33 each.
    return std::vector<THandRunner>(static_cast<size_t>(n), THandRunner{100.0 / n, 100.0 / n, 100.0 / n});
}

// A payout item: the combination's twelve digits as a hexadecimal number
// (or raw text) and the payout.
std::string Item(const std::string& hex, const std::string& yen) {
    // Ten places are enough for the hexadecimal form of a twelve-digit number. With the nine for
    // the payout and ten trailing blanks an item is 29 characters long, which is the step between
    // the offsets used in the payout test.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10s%9s", hex.c_str(), yen.c_str());
    return std::string(buf, 19) + std::string(10, ' ');
}
std::string Hex(long long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", n);
    return buf;
}

// A test first adjusts Races or Courses, then calls Build() to load the races and set up the
// ticks, and then Extract() to turn the ticks into rows in Navi.Navi. Message boxes collect in
// Ui.Boxes, so a test clears them before the step whose messages it compares.
class BakenNaviTripleUmatanTest : public TRaceFixture {
protected:
    BakenNaviTripleUmatanTest() {
        // The clock stands on the morning of the same day as the day record below.
        FixedClock.Current = EncodeDateTime(2024, 6, 3, 10, 0, 0, 0);
        Races.assign(3, EvenRace(3));
        Courses = {"44", "44", "44"};
        Navi.SetDay(DayRecord('1', "20240603", {{"44", 9}, {"44", 10}, {"44", 11}}), EncodeDate(2024, 6, 3));
        // The loader captures the fixture and reads Races and Courses when it runs, not when it is
        // set. A change made before Build() therefore takes effect, one made afterwards does not
        // until the next load.
        Navi.Loader = [this] {
            for (int i = 0; i < TRaceTripleUmatan::Legs; ++i) {
                const auto& runners = Races[static_cast<size_t>(i)];
                TRace& race = Navi.Race().Leg(i);
                FillLeg(race, EncodeDate(2024, 6, 3), runners);
                race.KeibajoCode = Courses[static_cast<size_t>(i)];
                race.RaceNo = static_cast<uint8_t>(9 + i);
                // Horse numbers start at 1 and the runners' index at 0. The rate of an ordered
                // pair is the plain product in percent, for example 50 * 30 / 100 = 15, and a
                // horse paired with itself gets 0. Currency keeps four decimals, so an even race
                // of three gives 11.1111.
                for (size_t f = 0; f < runners.size(); ++f)
                    for (size_t s = 0; s < runners.size(); ++s)
                        race.ChakujunTable.Umatan[static_cast<int>(f + 1)][static_cast<int>(s + 1)].TekichuRitsu =
                            Currency::FromDouble(f == s ? 0 : runners[f].Ritsu * runners[s].Ritsu / 100.0);
            }
            Navi.Race().CalcHeikinTekichuRitsu();
            ++Loads;
            return Navi.Race().CalcKumibanTable(0);
        };
    }
    // The hooks are shared by the whole program, and the tests store lambdas in them that refer to
    // their own local variables. Without this reset a later test could call into variables that no
    // longer exist.
    ~BakenNaviTripleUmatanTest() override { NaviTohyoHooks() = {}; }

    int32_t Build() { return Navi.BuildCheckGrids(); }
    // The defaults mean no display limit typed and no conditions. The focus result is dropped
    // here; the tests judge an extraction by its return code, rows and boxes.
    int32_t Extract(const std::string& limit = "", const TChushutsuJokenValues& v = {}) {
        TJokenField focus = TJokenField::None;
        return Navi.ExtractKaime(TChushutsuJoken(v), limit, focus);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    // The outer index is the race, 0 to 2, and a runner's position plus 1 is its horse number.
    std::vector<std::vector<THandRunner>> Races;
    std::vector<std::string> Courses;
    int Loads = 0;
    TBakenNaviTripleUmatan Navi;
};

TEST_F(BakenNaviTripleUmatanTest, RowsInLoopOrderWithoutRepeatedHorses) {
    // Unequal rates: the rows still keep the loop order.
    Races[0] = {{50, 50, 50}, {30, 30, 30}, {20, 20, 20}};
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    const auto& rows = Navi.Navi.Rows;
    ASSERT_EQ(rows.size(), 216u);  // 6 ordered pairs per race
    // The last race varies fastest: the second row changes race 3 from 1>2 to 1>3, the third moves
    // it on to 2>1.
    EXPECT_EQ(TBakenNaviTripleUmatan::KaimeText(rows[0].Horse), " 1> 2 -  1> 2 -  1> 2");
    EXPECT_EQ(TBakenNaviTripleUmatan::KaimeText(rows[1].Horse), " 1> 2 -  1> 2 -  1> 3");
    EXPECT_EQ(TBakenNaviTripleUmatan::KaimeText(rows[2].Horse), " 1> 2 -  1> 2 -  2> 1");
    EXPECT_EQ(TBakenNaviTripleUmatan::KaimeText(rows.back().Horse), " 3> 2 -  3> 2 -  3> 2");
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            // A strict comparison proves both the order and that no combination appears twice.
            EXPECT_LT(rows[i - 1].Horse, rows[i].Horse);
        }
        // Horse holds 1st and 2nd of race 1, then of race 2, then of race 3. The step of 2
        // compares within a race, since the same number may well appear in different races.
        for (size_t k = 0; k < 6; k += 2) EXPECT_NE(rows[i].Horse[k], rows[i].Horse[k + 1]);
    }
    // Hit rate, odds and expected value from the model's cell.
    const TNaviLegsRow& r = rows[0];
    EXPECT_EQ(r.TekichuRitsu, Navi.Race().GetTekichuRitsu(1, 2, 1, 2, 1, 2, 0, 0, 0));
    // Race 1 contributes 50 % * 30 % = 0.15 and the two even races 0.111111 each, which makes
    // about 0.185185 %. The factors have six decimals because the table holds 11.1111; 1/9 would
    // miss the tolerance.
    EXPECT_NEAR(r.TekichuRitsu, 0.15 * 0.111111 * 0.111111 * 100, 1e-9);
    // The model gives the odds in tenths, the row holds them as a decimal number.
    EXPECT_EQ(r.Odds, Navi.Race().GetSuiteiOdds(1, 2, 1, 2, 1, 2) / 10.0);
    EXPECT_EQ(r.Kitaichi, RoundHalfAway(ExpectedValue(r.Odds, r.TekichuRitsu), 4));
    EXPECT_EQ(Navi.Navi.KaimeCount, 216);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(BakenNaviTripleUmatanTest, DisplayLimitAndEmptyResults) {
    Races.assign(3, EvenRace(8));  // 56^3 = 175,616 combinations
    ASSERT_EQ(Build(), 0);
    struct TCase {
        std::string Limit;
        size_t Rows;
        bool Over;
    } cases[] = {{"", 100000, true}, {"x", 100000, true}, {"175616", 175616, false}, {"175615", 175615, true}};
    // A blank or non-numeric limit falls back to 100000. A limit equal to the number found passes
    // without a message, one less cuts the list by one row and brings up the box.
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        ASSERT_EQ(Extract(c.Limit), 0) << c.Limit;
        EXPECT_EQ(Navi.Navi.Rows.size(), c.Rows) << c.Limit;
        // The count stays at the full number found even when the rows are cut at the limit.
        EXPECT_EQ(Navi.Navi.KaimeCount, 175616);
        EXPECT_EQ(Texts(), c.Over ? std::vector<std::string>{"買い目数が設定されている表示点数を超えました"}
                                  : std::vector<std::string>{})
            << c.Limit;
    }

    // Every 2nd-place flag of race 2 cleared: nothing is found.
    Navi.ToggleAllTargets(1, 1);
    // Race and place are counted from 0 here, so (1, 1) is 2nd place in race 2. All boxes were
    // ticked, so the toggle clears them, and 1st place of the same race keeps its ticks.
    for (int h = 1; h <= 8; ++h) EXPECT_FALSE(Navi.Target(1, 1, h));
    EXPECT_TRUE(Navi.Target(1, 0, 1));
    Ui.Boxes.clear();
    // Finding nothing is not a refusal: the call returns 0, leaves the rows empty and shows a box.
    ASSERT_EQ(Extract(), 0);
    EXPECT_TRUE(Navi.Navi.Rows.empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{"条件に一致する買い目はありません"});

    // One 1st and one 2nd target per race, the same horse: no pair at all.
    Navi.ToggleAllTargets(1, 1);
    // The toggle before this loop ticks race 2's 2nd place again, so SetTarget starts from full
    // grids and leaves horse 1 alone in each of the six columns.
    for (int r = 0; r < 3; ++r)
        for (int place = 0; place < 2; ++place)
            for (int h = 2; h <= 8; ++h) ASSERT_TRUE(Navi.SetTarget(r, place, h, false));
    Ui.Boxes.clear();
    ASSERT_EQ(Extract(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"条件に一致する買い目はありません"});
}

TEST_F(BakenNaviTripleUmatanTest, ScratchedRunnersKeepBothBoxesUnticked) {
    // The fourth figure marks a runner that does not start: 1 shows as 取消, 2 as 除外. Horses 1 and 4
    // remain.
    Races[1] = {{30, 40, 40}, {30, 30, 30, 1}, {40, 30, 30, 2}, {30, 30, 30}};
    ASSERT_EQ(Build(), 0);
    const auto& runners = Navi.CheckRaces[1].Runners;
    ASSERT_EQ(runners.size(), 4u);
    EXPECT_EQ(runners[1].Sisu, "取消");
    EXPECT_EQ(runners[2].Sisu, "除外");
    for (int place = 0; place < 2; ++place) {
        EXPECT_TRUE(Navi.Target(1, place, 1));
        EXPECT_FALSE(Navi.Target(1, place, 2));
        EXPECT_FALSE(Navi.Target(1, place, 3));
        // Read-only: neither the box, the title toggle nor the narrowings set them.
        EXPECT_FALSE(Navi.SetTarget(1, place, 2, true));
        // Two toggles go through clearing and setting, so the starters end up ticked again and a
        // scratched runner would show if either pass had set it.
        Navi.ToggleAllTargets(1, place);
        Navi.ToggleAllTargets(1, place);
        EXPECT_FALSE(Navi.Target(1, place, 2) || Navi.Target(1, place, 3));
        // With blank limits the narrowing keeps all starters, which makes it another way in which
        // a scratched runner could be ticked by mistake.
        ASSERT_EQ(Navi.NarrowTaishoBa(place, 0, "", "", ""), 0);
        EXPECT_FALSE(Navi.Target(1, place, 2) || Navi.Target(1, place, 3));
        EXPECT_TRUE(Navi.Target(1, place, 1));
    }
    ASSERT_EQ(Extract(), 0);
    // Race 2 has two ordered pairs left, so 6 * 2 * 6 = 72 rows.
    EXPECT_EQ(Navi.Navi.Rows.size(), 6u * 2 * 6);  // race 2: 1-4 and 4-1
}

TEST_F(BakenNaviTripleUmatanTest, NarrowingsTouchOnlyTheirPlace) {
    Races[0] = {{20, 50, 50}, {30, 30, 30}, {50, 20, 20}};
    ASSERT_EQ(Build(), 0);
    // 単勝率 against 1.2 times race 1's average 馬単 rate keeps horse 1 only.
    Navi.Race().Leg(0).HeikinTekichuRitsu[6] = 100.0 / 3;
    ASSERT_EQ(Navi.NarrowTaishoBa(0, 0, "1.2", "", ""), 0);
    EXPECT_TRUE(Navi.Target(0, 0, 1));
    EXPECT_FALSE(Navi.Target(0, 0, 2));
    EXPECT_FALSE(Navi.Target(0, 0, 3));
    for (int h = 1; h <= 3; ++h) EXPECT_TRUE(Navi.Target(0, 1, h)) << h;  // 2nd place untouched

    Ui.Boxes.clear();
    // The lower bound 130 is above the upper bound 120. The refusal comes before any tick is
    // changed, as the loop below confirms.
    EXPECT_EQ(Navi.NarrowTaishoBa(1, 0, "", "130", "120"), -900);
    EXPECT_EQ(Texts(), std::vector<std::string>{"単勝期待値の値が不正です"});
    for (int h = 1; h <= 3; ++h) EXPECT_TRUE(Navi.Target(0, 1, h));
}

TEST_F(BakenNaviTripleUmatanTest, StakesInTenYenUnits) {
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    auto& core = Navi.Navi;
    // One unticked row stays in the list to show that each allocation gives it 0.
    core.SetSelected(2, false);
    // 均等買い 50: rounded up to 100 yen, or to the nearest 10 yen.
    struct TCase {
        uint8_t Type;
        std::string Tanka;
        int Rounding;
        int32_t Stake;
    } cases[] = {{HaibunKinto, "50", 0, 100},
                 {HaibunKinto, "50", 1, 0},
                 {HaibunKinto, "50", 2, 50},
                 // 的中率買い: the price times the percentage shown (0.137174 %), at least 50.
                 {HaibunTekichuRitsu, "100", 0, 100},
                 {HaibunTekichuRitsu, "100", 1, 50},
                 {HaibunTekichuRitsu, "100", 2, 50},
                 {HaibunTekichuRitsu, "1000", 1, 100},
                 {HaibunTekichuRitsu, "1000", 2, 140}};
    // The rate of 0.137174 % turns 100 yen into 13.7 and 1000 yen into 137.17. Rounding 0 lifts
    // 13.7 to 100; roundings 1 and 2 give 0 and 10, which the minimum raises to 50. 137.17 becomes
    // 100 when cut to 100 yen and 140 to the nearest 10. The minimum belongs to the hit-rate
    // method: an equal stake of 50 cut to 100 yen stays 0.
    for (const TCase& c : cases) {
        ASSERT_EQ(core.Haibun(c.Type, c.Tanka, c.Rounding), 0);
        EXPECT_EQ(core.Rows[0].Kingaku, c.Stake) << c.Tanka << " " << c.Rounding;
        EXPECT_EQ(core.Rows[0].Haraimodoshi, PayoutFromOdds(core.Rows[0].Odds, int64_t{c.Stake}));
        EXPECT_EQ(core.Rows[2].Kingaku, 0);
        EXPECT_TRUE(core.HaibunDone);
    }
    Ui.Boxes.clear();
    EXPECT_EQ(core.Haibun(HaibunKinto, "55", 2), -900);
    EXPECT_EQ(Texts(), std::vector<std::string>{"投票単価は10円単位で入力して下さい"});

    // Typed stakes: 10-yen units only.
    struct TTyped {
        std::string Text;
        bool Ok;
        int32_t Stake;
    } typed[] = {{"105", false, 140}, {"110", true, 110}, {"abc", false, 110}, {"", true, 0}};
    // The cases build on each other. Row 0 still holds 140 from the last allocation, as the
    // refused 55 changed nothing; 105 leaves it so, 110 replaces it, abc leaves 110, and an empty
    // text is accepted as 0.
    for (const TTyped& t : typed) {
        Ui.Boxes.clear();
        // Set by hand before each case, so that the check below shows an accepted stake clearing
        // the flag and a refused one leaving it.
        core.HaibunDone = true;
        EXPECT_EQ(core.SetStake(0, t.Text), t.Ok ? 0 : -900) << t.Text;
        EXPECT_EQ(core.Rows[0].Kingaku, t.Stake) << t.Text;
        EXPECT_EQ(core.Rows[0].Haraimodoshi, PayoutFromOdds(core.Rows[0].Odds, int64_t{t.Stake}));
        EXPECT_EQ(core.HaibunDone, !t.Ok);
        EXPECT_EQ(Texts(), t.Ok ? std::vector<std::string>{}
                                : std::vector<std::string>{"購入金額は10円単位でなければなりません"});
    }
}

// The hit-rate column: six decimals cut; a rate above 0 that they would show
// as 0 keeps three significant digits in the same width.
TEST(BakenNaviHitRateText, SmallRatesAreNotShownAsZero) {
    struct TCase {
        double Ritsu;
        const char* Text;
    } cases[] = {{3.125, "3.125000"},          {0.0000014, "0.000001"}, {0.0000004, "4.00e-07"},
                 {8.6436e-12, "8.64e-12"},     {1.2349e-9, "1.23e-09"}, {0, "0.000000"}};
    // 0.0000014 still shows a digit after cutting, so it stays in decimals. 0.0000004 would be cut
    // to zeros and changes to 4.00e-07, which is also eight characters. A true 0 keeps its zeros.
    for (const TCase& c : cases) EXPECT_EQ(TBakenNaviLegs::TekichuRitsuText(c.Ritsu), c.Text) << c.Ritsu;
}

// The break-even odds: one decimal cut up to eight whole digits; the odds of
// rates too small for the hit rate's decimals in powers of ten, cut the same
// way, so the column never needs more than ten characters.
TEST(BakenNaviHitRateText, BreakEvenOddsOfSmallRatesInPowersOfTen) {
    struct TCase {
        double Ritsu;
        const char* Text;
    } cases[] = {{3.125, "32.0"},        {1.0000000001e-6, "99999999.9"}, {1e-6 / 1.5, "1.50e+08"},
                 {8.6436e-12, "1.15e+13"}, {1e-300, "1.00e+302"},       {0, ""}};
    // The odds are 100 divided by the rate: 100 / 3.125 = 32.0. The second case is 99999999.99,
    // which rounding would push to nine whole digits and eleven characters. 8.6436e-12 gives
    // 1.1569e+13, cut to 1.15 and not rounded to 1.16. A rate of 0 has no break-even odds and
    // gives a blank.
    for (const TCase& c : cases) EXPECT_EQ(TBakenNaviLegs::SonekiText(c.Ritsu), c.Text) << c.Ritsu;
}

TEST_F(BakenNaviTripleUmatanTest, NumberSelectionAndNewExtractionWithoutStakes) {
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    auto& core = Navi.Navi;
    struct TCase {
        std::string N1, N2;
        bool Range;
        std::string Box;
        int32_t Ticked;
    } cases[] = {{"5", "3", true, "№の範囲指定が不正です", -1},
                 {"0", "", false, "№の値が不正です", -1},
                 {"3", "5", true, "", 3},
                 {"200", "", false, "", 17}};
    // Numbers count from 1 and a selection replaces the one before. 3 to 5 ticks three rows; 200
    // without a second number runs to the last row, 216 - 200 + 1 = 17. A Ticked of -1 marks a
    // refused case, where the count is not compared.
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        std::string n1 = c.N1, n2 = c.N2;
        TNumberFocus focus = TNumberFocus::None;
        EXPECT_EQ(core.SelectNumbers(n1, n2, c.Range, focus), c.Box.empty() ? 0 : -900) << c.N1;
        EXPECT_EQ(Texts(), c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box});
        if (c.Ticked >= 0) {
            EXPECT_EQ(core.Totals.Count, c.Ticked) << c.N1;
        }
    }

    ASSERT_EQ(core.Haibun(HaibunKinto, "500", 2), 0);
    // Index 199 is № 200, the first row of the last selection.
    EXPECT_EQ(core.Rows[199].Kingaku, 500);
    ASSERT_TRUE(core.HaibunDone);
    // A new extraction builds new rows, so stakes, the allocation flag and the total must not
    // carry over from the old list.
    ASSERT_EQ(Extract(), 0);
    EXPECT_FALSE(core.HaibunDone);
    for (const TNaviLegsRow& r : core.Rows) EXPECT_FALSE(r.HasStake);
    EXPECT_EQ(core.Totals.KonyuKingaku, "0");
}

TEST_F(BakenNaviTripleUmatanTest, IndexListFollowsTheDaysCourse) {
    EXPECT_EQ(Navi.KeibajoCode, "44");
    EXPECT_EQ(Navi.SisuListKind(), 3);
    // A second SetDay replaces the course taken from the first record, and the list kind follows
    // it.
    Navi.SetDay(DayRecord('1', "20240603", {{"30", 9}, {"30", 10}, {"30", 11}}), EncodeDate(2024, 6, 3));
    EXPECT_EQ(Navi.KeibajoCode, "30");
    EXPECT_EQ(Navi.SisuListKind(), 4);
}

TEST_F(BakenNaviTripleUmatanTest, PayoutPanelFromTheRecord) {
    std::string record = DayRecord('7', "20240603", {{"44", 9}, {"44", 10}, {"44", 11}});
    // Overwrites in place without changing the record's length, so the fields behind it keep their
    // offsets.
    auto put = [&](size_t at, const std::string& text) { record.replace(at, text.size(), text); };
    put(136, "        1234567");
    put(151, "        7654321");
    // 01>02 - 03>04 - 05>06 is 11 decimal digits; 12>01 - ... 12.
    put(166, Item(Hex(10203040506LL), "123456789"));
    // 120103020504 reads in pairs as 12>1, 3>2, 5>4. The first item has only eleven digits, so it
    // needs a leading zero before it can be split into pairs.
    put(195, Item(Hex(120103020504LL), "0"));
    put(224, Item("ZZ", "100"));  // damaged: the list ends here
    // A valid item behind the damaged one: it must not appear, which is why two items are expected
    // and not three.
    put(253, Item(Hex(10203040506LL), "500"));
    Navi.SetDay(record, EncodeDate(2024, 6, 3));
    TTripleUmatanHaito h = Navi.Haito();
    EXPECT_EQ(h.LastCarryOver, "1,234,567円");
    ASSERT_TRUE(h.Paid);
    EXPECT_EQ(h.NextCarryOver, "7,654,321円");
    ASSERT_EQ(h.Items.size(), 2u);
    EXPECT_EQ(h.Items[0].Kaime, " 1> 2 -  3> 4 -  5> 6");
    // Both texts fill 20 columns when 円 counts as two: 7 + 11 + 2 for the amount, 19 + 1 for the
    // dash that stands for a payout of 0.
    EXPECT_EQ(h.Items[0].Haito, std::string(7, ' ') + "123,456,789円");
    EXPECT_EQ(h.Items[1].Kaime, "12> 1 -  3> 2 -  5> 4");
    EXPECT_EQ(h.Items[1].Haito, std::string(19, ' ') + "-");

    // A combination beyond twelve digits or a blank one ends the list as well.
    put(195, Item(Hex(1000000000000LL), "100"));
    Navi.SetDay(record, EncodeDate(2024, 6, 3));
    EXPECT_EQ(Navi.Haito().Items.size(), 1u);
    put(195, Item("", "100"));
    Navi.SetDay(record, EncodeDate(2024, 6, 3));
    EXPECT_EQ(Navi.Haito().Items.size(), 1u);

    // Payout rows only for data kinds 3 and 7.
    for (char kind : {'1', '2', '3', '9'}) {
        // The data kind is the third character of the record. The carry-over from last time shows
        // for all four kinds, the next one only together with the payouts.
        record[2] = kind;
        Navi.SetDay(record, EncodeDate(2024, 6, 3));
        h = Navi.Haito();
        EXPECT_EQ(h.Paid, kind == '3') << kind;
        EXPECT_EQ(h.Items.empty(), kind != '3') << kind;
        EXPECT_EQ(h.LastCarryOver, "1,234,567円");
        EXPECT_EQ(h.NextCarryOver.empty(), kind != '3');
    }
}

TEST_F(BakenNaviTripleUmatanTest, RaceMarksShareTheColourOfTheirCourse) {
    struct TCase {
        std::vector<std::string> Courses;
        std::vector<int32_t> Colors;
    } cases[] = {{{"44", "44", "44"}, {0xFF0000, 0xFF0000, 0xFF0000}},
                 {{"44", "45", "44"}, {0xFF0000, 0x008000, 0xFF0000}},
                 {{"42", "43", "45"}, {0xFF0000, 0x008000, 0xFF00FF}}};
    for (const TCase& c : cases) {
        Courses = c.Courses;
        // The marks need only the loaded races, so the loader is called directly without building
        // the grids.
        ASSERT_EQ(Navi.Loader(), 0);
        const auto marks = Navi.JoColors();
        // Colours go by first appearance: a course seen before takes its earlier colour, and a new
        // course takes the next one. With 44, 45, 44 the third race returns to the first colour.
        for (size_t r = 0; r < 3; ++r) EXPECT_EQ(marks[r].Color, c.Colors[r]) << c.Courses[r] << r;
    }
    // The last case is still loaded, so race 3 is course 45 with race number 11.
    EXPECT_EQ(Navi.JoColors()[2].Label, "川崎11R");
}

TEST_F(BakenNaviTripleUmatanTest, AccountPanelAsksTheIpatBalance) {
    EXPECT_EQ(TBakenNaviTripleUmatan::PatInfo().Caption, "PAT情報");
    Config->IpatSelectedSlot = 6;  // the UMACA card selected
    std::vector<std::string> asked;
    // This hook stands for the balance of the selected slot. It only records the call, so using it
    // in place of the IPAT one would show up in the list.
    NaviTohyoHooks().GetZandaka = [&](bool, int32_t&, int32_t&, int32_t&, int32_t&) {
        asked.push_back("selected");
        return 0;
    };
    NaviTohyoHooks().GetIpatZandaka = [&](int32_t& limit, int32_t& purchases, int32_t& payouts, int32_t& count) {
        asked.push_back("ipat");
        limit = 10000;
        purchases = 3000;
        payouts = 1200;
        count = 7;
        return 0;
    };
    ASSERT_EQ(Navi.GetPatZandaka(), 0);
    EXPECT_EQ(asked, std::vector<std::string>{"ipat"});
    // PatInfo is static, so the figures reach it through shared state and not through Navi.
    const TTripleUmatanPatInfo p = TBakenNaviTripleUmatan::PatInfo();
    EXPECT_EQ(p.Gendogaku, "10,000");
    EXPECT_EQ(p.Konyu, "3,000");
    EXPECT_EQ(p.Haraimodoshi, "1,200");
    EXPECT_EQ(p.KanouKensu, "7");
    EXPECT_EQ(p.Kaishi, FormatThousands(Config->IpatLatestKaishiKingaku));
    EXPECT_EQ(p.Caption, "PAT情報 (" + Config->IpatLatestUpdateTime + ")");
    EXPECT_TRUE(Ui.Boxes.empty());

    // On failure the hook's code is passed on unchanged, and the panel keeps the figures of the
    // last successful enquiry.
    NaviTohyoHooks().GetIpatZandaka = [](int32_t&, int32_t&, int32_t&, int32_t&) { return -201; };
    EXPECT_EQ(Navi.GetPatZandaka(), -201);
    EXPECT_EQ(Texts(), std::vector<std::string>{"投票口座残高を照会できませんでした"});
    EXPECT_EQ(TBakenNaviTripleUmatan::PatInfo().Gendogaku, "10,000");
}

TEST_F(BakenNaviTripleUmatanTest, VoteButtonChecksAndSendsNothing) {
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    int ensured = 0, confirmed = 0;
    NaviTohyoHooks().EnsureAccount = [&] {
        ++ensured;
        return true;
    };
    // Any call that gets as far as voting fails the test.
    NaviTohyoHooks().Vote = [](const TNaviVoteRequest&, std::vector<TNaviVoted>&) -> int32_t {
        ADD_FAILURE() << "nothing is voted";
        return 0;
    };
    auto& core = Navi.Navi;
    size_t bad = 0;
    const auto confirm = [&] { ++confirmed; };
    // No row has a stake yet, so the vote is refused.
    EXPECT_EQ(Navi.Tohyo(false, confirm, bad), -900);
    ASSERT_EQ(core.SetStake(0, "100"), 0);
    for (size_t i = 1; i < core.Rows.size(); ++i) core.SetSelected(i, false);
    // Row 0 is ticked with a stake and row 1 without one; bad must return the index of the latter.
    core.SetSelected(1, true);
    Ui.Boxes.clear();
    EXPECT_EQ(Navi.Tohyo(false, confirm, bad), -900);
    EXPECT_EQ(bad, 1u);
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "投票対象の買い目に購入金額が入力されていません\r\n\r\n金額を入力するか、選択チェックを外して下さい"});
    // The stakes are checked before the account is asked for.
    EXPECT_EQ(ensured, 0);

    // Every row ticked with a stake: past the account to the confirmation above 50 rows.
    ASSERT_EQ(core.Haibun(HaibunKinto, "100", 2), 0);
    for (size_t i = 0; i < core.Rows.size(); ++i) core.SetSelected(i, true);
    // The allocation before the loop reached only rows 0 and 1. Running it again after ticking
    // gives all 216 rows their 100 yen.
    ASSERT_EQ(core.Haibun(HaibunKinto, "100", 2), 0);
    Ui.Boxes.clear();
    // 216 rows are above 50, so control goes to confirm, which here only counts, and the call ends
    // with 0.
    EXPECT_EQ(Navi.Tohyo(false, confirm, bad), 0);
    EXPECT_EQ(ensured, 1);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(Navi.NagashiTensu(bad), 0);
    // A single box also shows that the vote call before it put up none.
    EXPECT_EQ(Texts(), std::vector<std::string>{"0点"});
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 「投票」ボタン"));
    EXPECT_TRUE(Logged("[voreゲーショントリプル馬単] 「流し変換点数」ボタン"));

    // The stakes stay typed in, but with no row ticked the total is 0, and that is the reason
    // given.
    for (size_t i = 0; i < core.Rows.size(); ++i) core.SetSelected(i, false);
    Ui.Boxes.clear();
    EXPECT_EQ(Navi.Tohyo(false, confirm, bad), -900);
    EXPECT_EQ(Texts(), std::vector<std::string>{"購入金額の合計が0円です"});
}

}  // namespace
