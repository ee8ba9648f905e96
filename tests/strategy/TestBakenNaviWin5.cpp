// The WIN5 navigation without its window: check grids and targets, the
// narrowing, the extraction over the shared core, totals, stakes and the №
// selection, on five small legs filled by hand.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../race/RaceLegsTestSupport.h"
#include "app/UnitGeneral.h"
#include "race/ClassRaceWin5.h"
#include "strategy/ClassBakenNaviWin5.h"

namespace {

// Runners of equal rates, so every combination has the same hit rate.
std::vector<THandRunner> EvenLeg(int n) {
    // Each runner gets 100 / n for all three rates. With two runners in each of five legs, one
    // combination has 0.5^5 = 3.125 %, and the 32 combinations add up to 100 %.
    return std::vector<THandRunner>(static_cast<size_t>(n), THandRunner{100.0 / n, 100.0 / n, 100.0 / n});
}

// Fixture whose loader fills the race from Legs and SisuValues. A test edits those two before the
// step that loads. Values written straight into Navi.Race() last only until the next load, so they
// have to be set after Build().
class BakenNaviWin5Test : public TRaceFixture {
protected:
    BakenNaviWin5Test() {
        Legs.assign(5, EvenLeg(3));
        // Runs on each load, not once: legs count from 0, horses from 1. The indexes go in after
        // FillLeg has set up the members, and the averages are computed before the combination
        // table, whose return code becomes the loader's answer.
        Navi.Loader = [this] {
            for (int i = 0; i < TRaceWin5::Legs; ++i) {
                FillLeg(Navi.Race().Leg(i), EncodeDate(2024, 6, 2), Legs[static_cast<size_t>(i)]);
                for (int h = 1; h <= static_cast<int>(Legs[static_cast<size_t>(i)].size()); ++h)
                    Navi.Race().Leg(i).Members[h].GassanSisu[0] = IndexOf(i, h);
            }
            Navi.Race().CalcHeikinTekichuRitsu();
            ++Loads;
            return Navi.Race().CalcKumibanTable(0);
        };
        // Five empty lists mean that IndexOf gives 0 for each horse, so a test starts without any
        // combined index.
        SisuValues.assign(5, {});
    }
    // The leg counts from 0 and the horse from 1. A horse past the end of its list has index 0, so
    // a test lists values only as far as it needs them; a leg outside 0 to 4 throws.
    double IndexOf(int leg, int horse) const {
        const auto& v = SisuValues.at(static_cast<size_t>(leg));
        return static_cast<size_t>(horse) <= v.size() ? v[static_cast<size_t>(horse - 1)] : 0;
    }

    int32_t Build() { return Navi.BuildCheckGrids(); }
    // The defaults stand for no conditions and no limit typed. The focus field is dropped here, so
    // a test of the focus has to call ExtractKaime itself.
    int32_t Extract(const std::string& limit = "", const TChushutsuJokenValues& v = {}) {
        TJokenField focus = TJokenField::None;
        return Navi.ExtractKaime(TChushutsuJoken(v), limit, focus);
    }
    // Boxes pile up over the whole test, so a case that compares the full list clears Ui.Boxes
    // first.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    // An empty string marks a row without a stake, which keeps it apart from a stake of 0, shown
    // as "0".
    std::vector<std::string> Stakes() const {
        std::vector<std::string> out;
        for (const TNaviLegsRow& r : Navi.Navi.Rows) out.push_back(r.HasStake ? std::to_string(r.Kingaku) : "");
        return out;
    }

    // Needs five entries at every load, because the loader indexes it without a check.
    std::vector<std::vector<THandRunner>> Legs;
    std::vector<std::vector<double>> SisuValues;
    int Loads = 0;
    // Declared after the data its loader reads through the fixture, so it is destroyed before
    // them.
    TBakenNaviWin5 Navi;
};

TEST_F(BakenNaviWin5Test, RowsInLoopOrderWithoutIndexElseByDescendingSortScore) {
    // Unequal ordering rates so that sorting changes the order.
    for (auto& leg : Legs) leg = {{30, 30, 10}, {30, 30, 50}, {40, 40, 40}};
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    // A reference to the navigation's own vector, so it shows the second extraction further down
    // as well.
    const auto& rows = Navi.Navi.Rows;
    ASSERT_EQ(rows.size(), 243u);
    EXPECT_EQ(TBakenNaviWin5::KaimeText(rows.front().Horse), " 1> 1> 1> 1> 1");
    EXPECT_EQ(TBakenNaviWin5::KaimeText(rows[1].Horse), " 1> 1> 1> 1> 2");
    EXPECT_EQ(TBakenNaviWin5::KaimeText(rows.back().Horse), " 3> 3> 3> 3> 3");
    // Strictly ascending, so the last leg runs fastest and no combination comes twice.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].Horse, rows[i].Horse);

    // One runner of one leg is enough to switch the whole list from loop order to sorted order.
    SisuValues[2] = {0, 55.5, 0};  // one positive combined index
    ASSERT_EQ(Extract(), 0);
    // Runner 2 leads by its third rate, 50 against 10 and 40. By the first rate, 30 against 40,
    // runner 3 would lead, so this shows which rate the sorting uses.
    EXPECT_EQ(TBakenNaviWin5::KaimeText(rows.front().Horse), " 2> 2> 2> 2> 2");
    auto score = [&](const TNaviLegsRow& r) {
        return Navi.Race().GetSortTekichuRitsu(r.Horse[0], r.Horse[1], r.Horse[2], r.Horse[3], r.Horse[4]);
    };
    // Equal scores are allowed: the five legs are alike, so 1>2>2>2>2 and 2>1>2>2>2 tie.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_GE(score(rows[i - 1]), score(rows[i]));
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(BakenNaviWin5Test, ExtractionLimitsAndEmptyResults) {
    Legs.assign(5, EvenLeg(7));  // 16,807 combinations
    ASSERT_EQ(Build(), 0);
    // An empty or unreadable limit falls back to 10,000. A limit equal to the count, 16,807, still
    // passes; one less cuts the list and brings the notice.
    struct TCase {
        std::string Limit;
        size_t Rows;
        bool Over;
    } cases[] = {{"", 10000, true}, {"x", 10000, true}, {"16807", 16807, false}, {"16806", 16806, true}};
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        // Running over the limit is not a failure: the answer stays 0 and the rows up to the limit
        // are kept.
        ASSERT_EQ(Extract(c.Limit), 0) << c.Limit;
        EXPECT_EQ(Navi.Navi.Rows.size(), c.Rows) << c.Limit;
        // KaimeCount keeps the full number found even when the rows are cut, while the totals
        // count only the rows kept.
        EXPECT_EQ(Navi.Navi.KaimeCount, 16807);
        EXPECT_EQ(Navi.Navi.OverLimit, c.Over);
        EXPECT_EQ(Texts(), c.Over ? std::vector<std::string>{"買い目数が設定されている表示点数を超えました"}
                                  : std::vector<std::string>{})
            << c.Limit;
        EXPECT_EQ(Navi.Navi.Totals.KaimeCount, std::to_string(c.Rows));
    }

    // One leg with every flag cleared.
    for (int h = 1; h <= 7; ++h) Navi.SetTarget(3, h, false);
    Ui.Boxes.clear();
    ASSERT_EQ(Extract(), 0);
    EXPECT_TRUE(Navi.Navi.Rows.empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{"条件に一致する買い目はありません"});

    // A condition nothing passes ends the same way; an ill-formed range stops before the load.
    Navi.ToggleAllTargets(3);  // every box of the leg on again
    TChushutsuJokenValues v;
    v.Odds = {"1000000", "", false};
    Ui.Boxes.clear();
    ASSERT_EQ(Extract("", v), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"条件に一致する買い目はありません"});
    v = {};
    v.Kitaichi = {"200", "100", true};
    // The range 200 to 100 is reversed. The load counter is taken beforehand to show that the
    // refusal comes without touching the loader.
    const int loads = Loads;
    EXPECT_EQ(Extract("", v), -900);
    EXPECT_EQ(Loads, loads);
}

TEST_F(BakenNaviWin5Test, ScratchedRunnersNeverBecomeTargets) {
    // The fourth value marks a runner that does not start: 1 shows as 取消, 2 as 除外.
    Legs[1] = {{30, 40, 40}, {30, 30, 30, 1}, {40, 30, 30, 2}};
    ASSERT_EQ(Build(), 0);
    // This list counts from 0 but Target counts horses from 1, so runners[1] is horse 2.
    const auto& runners = Navi.CheckLegs[1].Runners;
    ASSERT_EQ(runners.size(), 3u);
    EXPECT_EQ(runners[1].Sisu, "取消");
    EXPECT_EQ(runners[2].Sisu, "除外");
    EXPECT_TRUE(runners[0].Starts);
    EXPECT_FALSE(runners[1].Starts);
    EXPECT_FALSE(runners[2].Starts);
    EXPECT_TRUE(Navi.Target(1, 1));
    EXPECT_FALSE(Navi.Target(1, 2));
    EXPECT_FALSE(Navi.Target(1, 3));

    // Read-only: neither the box, the title toggle nor the narrowing sets them.
    EXPECT_FALSE(Navi.SetTarget(1, 2, true));
    EXPECT_FALSE(Navi.Target(1, 2));
    Navi.ToggleAllTargets(1);  // the one starter was ticked: all off
    EXPECT_FALSE(Navi.Target(1, 1));
    // With the starter off, the toggle turns the leg's starters on again and passes over the other
    // two.
    Navi.ToggleAllTargets(1);
    EXPECT_TRUE(Navi.Target(1, 1));
    EXPECT_FALSE(Navi.Target(1, 2) || Navi.Target(1, 3));
    ASSERT_EQ(Navi.NarrowTaishoBa(0, "", "", ""), 0);
    EXPECT_TRUE(Navi.Target(1, 1));
    EXPECT_FALSE(Navi.Target(1, 2) || Navi.Target(1, 3));

    // The extraction walks only the starter of that leg.
    ASSERT_EQ(Extract(), 0);
    // 3 x 1 x 3 x 3 x 3 = 81.
    EXPECT_EQ(Navi.Navi.Rows.size(), 81u);
    for (const TNaviLegsRow& r : Navi.Navi.Rows) EXPECT_EQ(r.Horse[1], 1);
}

TEST_F(BakenNaviWin5Test, NarrowingByAverageAndExpectedValueRange) {
    Legs[0] = {{20, 50, 50}, {30, 30, 30}, {50, 20, 20}};
    ASSERT_EQ(Build(), 0);
    // The average win rate of a leg is 100 / runners; factor 1.2 keeps 50 % only.
    Navi.Race().Leg(0).HeikinTekichuRitsu[1] = 100.0 / 3;
    // The limit is 1.2 x 33.3 = 40, so the win rate 50 stays and 30 and 20 drop out.
    ASSERT_EQ(Navi.NarrowTaishoBa(0, "1.2", "", ""), 0);
    EXPECT_TRUE(Navi.Target(0, 1));
    EXPECT_FALSE(Navi.Target(0, 2));
    EXPECT_FALSE(Navi.Target(0, 3));

    // The lower bound has to be strictly below the upper one, so 120 to 120 is refused like a
    // reversed or unreadable range. Two empty bounds mean no range.
    struct TCase {
        std::string From, To;
        bool Ok;
    } cases[] = {{"120", "120", false}, {"130", "120", false}, {"a", "", false}, {"", "", true}, {"0", "1", true}};
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        EXPECT_EQ(Navi.NarrowTaishoBa(0, "", c.From, c.To), c.Ok ? 0 : -900) << c.From << "-" << c.To;
        EXPECT_EQ(Texts(), c.Ok ? std::vector<std::string>{} : std::vector<std::string>{"単勝期待値の値が不正です"});
    }
}

// The narrowing rate by its kind: 0 the win rate, 1 the top-2 rate, 2 the
// place rate, each against 1.2 x the leg's average win rate (40 %).
TEST_F(BakenNaviWin5Test, NarrowingByTheChosenRate) {
    Legs[0] = {{20, 50, 50}, {30, 30, 30}, {50, 20, 20}};
    ASSERT_EQ(Build(), 0);
    // Averages and rates are written after Build() and have to survive until the narrowing, which
    // works on the race already loaded.
    TRace& leg = Navi.Race().Leg(0);
    leg.HeikinTekichuRitsu[1] = 100.0 / 3;
    // Each kind has a different horse above 40: horse 1 with 50, horse 2 with 60, horse 3 with 70.
    // The horse left ticked therefore tells which rate was read.
    const double rensho[] = {20, 60, 20}, fukusho[] = {10, 20, 70};
    for (int h = 1; h <= 3; ++h) {
        leg.Members[h].RenshoRitsu = rensho[h - 1];
        leg.Members[h].FukushoRitsu = fukusho[h - 1];
    }
    const int expected[] = {1, 2, 3};  // the one target of each kind
    for (int kind = 0; kind <= 2; ++kind) {
        ASSERT_EQ(Navi.NarrowTaishoBa(kind, "1.2", "", ""), 0) << kind;
        // Kind 1 ticks horse 2, which kind 0 had cleared, so a narrowing sets the flags anew and
        // does not only remove from the last result.
        for (int h = 1; h <= 3; ++h) EXPECT_EQ(Navi.Target(0, h), h == expected[kind]) << kind << " " << h;
    }
}

TEST_F(BakenNaviWin5Test, TotalsOfTheTickedRows) {
    Legs.assign(5, EvenLeg(2));  // 32 combinations of 3.125 % each
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    auto& core = Navi.Navi;
    EXPECT_EQ(core.Totals.KaimeCount, "32");
    EXPECT_EQ(core.Totals.TekichuRitsu, "100.000000%");
    EXPECT_EQ(core.Totals.KonyuKingaku, "0");
    // Without any stake there is no expected value, and the text is empty, not zero.
    EXPECT_EQ(core.Totals.Kitaichi, "");
    EXPECT_EQ(TBakenNaviLegs::TekichuRitsuText(core.Rows[0].TekichuRitsu), "3.125000");
    // The break-even odds are 100 / 3.125 = 32.0; a hit rate of 0 gives an empty text.
    EXPECT_EQ(TBakenNaviLegs::SonekiText(core.Rows[0].TekichuRitsu), "32.0");
    EXPECT_EQ(TBakenNaviLegs::SonekiText(0), "");

    core.SetSelected(0, false);
    // Unticking refreshes the totals at once: 31 x 3.125 = 96.875.
    EXPECT_EQ(core.Totals.KaimeCount, "31");
    EXPECT_EQ(core.Totals.TekichuRitsu, "96.875000%");
    ASSERT_EQ(core.SetStake(1, "200"), 0);
    ASSERT_EQ(core.SetStake(0, "1000"), 0);  // unticked: not counted
    EXPECT_EQ(core.Totals.KonyuKingaku, "200");
    // Row 1 is the only row both ticked and staked, so the overall expected value has to equal its
    // own.
    const double ev = ExpectedValue(core.Rows[1].Odds, core.Rows[1].TekichuRitsu);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", ev);
    EXPECT_EQ(core.Totals.Kitaichi, buf);
    EXPECT_EQ(core.Totals.KitaichiPaint, NaviKitaichiPaint(ev));
}

// The combination grid's rows as its window shows them, formatted from the
// navigation's rows when asked.
TEST_F(BakenNaviWin5Test, GridRowsFormatTheCombinations) {
    Legs.assign(5, EvenLeg(2));
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    auto& core = Navi.Navi;
    // Holds no copies: the row count and each cell are read from the navigation at the moment of
    // the call.
    const TWin5NaviRows& rows = Navi.GridRows;
    ASSERT_EQ(rows.RowCount(), 32);
    ASSERT_EQ(core.SetStake(1, "200"), 0);
    core.SetSelected(2, false);
    auto cell = [&](int col, int row) {
        TRichCell c;
        rows.GetCell(col, row, c);
        return c;
    };
    // Index 1 is shown as № 2. The reference points into the navigation's rows, so it must not be
    // used after ClearKaime below.
    const TNaviLegsRow& r = core.Rows[1];
    const std::string payout = std::to_string(PayoutFromOdds(r.Odds, int64_t{200}));
    struct TCase {
        int Col;
        std::string Text;
        TCellAlign Align;
    } cases[] = {{W5No, "2", TCellAlign::Right},
                 {W5Select, "", TCellAlign::Center},
                 {W5Kaime, TBakenNaviWin5::KaimeText(r.Horse), TCellAlign::Center},
                 {W5TekichuRitsu, "3.125000", TCellAlign::Right},
                 {W5Soneki, "32.0", TCellAlign::Right},
                 {W5Odds, TBakenNaviLegs::OddsText(r.Odds), TCellAlign::Right},
                 {W5Kitaichi, TBakenNaviLegs::KitaichiText(r.Kitaichi), TCellAlign::Right},
                 {W5Kingaku, "200", TCellAlign::Right},
                 {W5Haraimodoshi, payout, TCellAlign::Right},
                 {W5Uma1, std::to_string(r.Horse[0]), TCellAlign::Right},
                 {W5Uma5, std::to_string(r.Horse[4]), TCellAlign::Right}};
    for (const TCase& c : cases) {
        EXPECT_EQ(cell(c.Col, 1).Text(), c.Text) << c.Col;
        EXPECT_EQ(cell(c.Col, 1).Align, c.Align) << c.Col;
    }
    EXPECT_TRUE(cell(W5Select, 1).HasCheck);
    EXPECT_TRUE(cell(W5Select, 1).Checked);
    EXPECT_FALSE(cell(W5Select, 2).Checked);
    // Without a stake the stake and payout cells are empty.
    EXPECT_EQ(cell(W5Kingaku, 0).Text(), "");
    EXPECT_EQ(cell(W5Haraimodoshi, 0).Text(), "");
    // The expected value takes the colour of its emphasis.
    Config->KitaichiKyochoBorder1 = 0;
    // A border of 0 is reached by this row's value, one of 100,000 is not. The change shows at the
    // next GetCell without a new extraction, since the colour is worked out per call.
    EXPECT_EQ(cell(W5Kitaichi, 1).Background, Config->KitaichiKyochoColor1);
    Config->KitaichiKyochoBorder1 = Config->KitaichiKyochoBorder2 = 100000;
    EXPECT_EQ(cell(W5Kitaichi, 1).Background, clDefault);
    // A row the navigation no longer holds shows empty.
    EXPECT_TRUE(cell(W5Kaime, 32).Lines.empty());
    core.ClearKaime();
    EXPECT_EQ(rows.RowCount(), 0);
    EXPECT_TRUE(cell(W5No, 0).Lines.empty());
}

TEST_F(BakenNaviWin5Test, AllocationByUnitPriceAndHitRate) {
    Legs.assign(5, EvenLeg(2));
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    auto& core = Navi.Navi;
    core.SetSelected(2, false);
    // 150 yen becomes a multiple of 100: mode 0 rounds up to 200, mode 1 down to 100, mode 2 to
    // the nearest with the half going up, 200.
    struct TCase {
        int Rounding;
        int32_t Stake;
    } cases[] = {{0, 200}, {1, 100}, {2, 200}};
    for (const TCase& c : cases) {
        ASSERT_EQ(core.Haibun(HaibunKinto, "150", c.Rounding), 0);
        EXPECT_EQ(core.Rows[0].Kingaku, c.Stake) << c.Rounding;
        EXPECT_EQ(core.Rows[0].Haraimodoshi, PayoutFromOdds(core.Rows[0].Odds, int64_t{c.Stake}));
        // Row 2 is unticked and gets neither stake nor payout.
        EXPECT_EQ(core.Rows[2].Kingaku, 0);
        EXPECT_EQ(core.Rows[2].Haraimodoshi, 0);
        EXPECT_TRUE(core.HaibunDone);
    }
    // 的中率買い: 3.125 % of 1,000 yen is far below 100.
    for (int rounding : {0, 1, 2}) {
        // The share is 31.25 yen, yet each ticked row gets the smallest stake of 100 in all three
        // modes, even when rounding down.
        ASSERT_EQ(core.Haibun(HaibunTekichuRitsu, "1000", rounding), 0);
        for (size_t i : {size_t{0}, size_t{1}, size_t{31}}) EXPECT_EQ(core.Rows[i].Kingaku, 100);
    }
    // 31 ticked rows x 100 yen.
    EXPECT_EQ(core.Totals.KonyuKingaku, "3100");

    // The unit price goes in steps of 10 yen although stakes go in steps of 100, so 150 is
    // accepted above and 155 is not.
    struct TRefusal {
        std::string Tanka, Text;
    } refusals[] = {{"", "投票単価は10円以上を入力して下さい"},
                    {"5", "投票単価は10円以上を入力して下さい"},
                    {"x", "投票単価は10円以上を入力して下さい"},
                    {"155", "投票単価は10円単位で入力して下さい"}};
    for (const TRefusal& r : refusals) {
        Ui.Boxes.clear();
        EXPECT_EQ(core.Haibun(HaibunKinto, r.Tanka, 2), -900);
        EXPECT_EQ(Texts(), std::vector<std::string>{r.Text}) << r.Tanka;
    }
    EXPECT_EQ(core.Rows[0].Kingaku, 100);  // the last allocation stays

    for (size_t i = 0; i < core.Rows.size(); ++i) core.SetSelected(i, false);
    Ui.Boxes.clear();
    EXPECT_EQ(core.Haibun(HaibunKinto, "100", 2), -900);
    EXPECT_EQ(Texts(), std::vector<std::string>{"配分すべき買い目がありません"});
}

TEST_F(BakenNaviWin5Test, StakesTypedIntoTheGrid) {
    Legs.assign(5, EvenLeg(2));
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    auto& core = Navi.Navi;
    ASSERT_EQ(core.Haibun(HaibunKinto, "100", 2), 0);
    // The order matters: the refused texts come first, while the row still holds the allocated
    // 100, so an unchanged stake can be seen. An empty text is accepted and sets 0.
    struct TCase {
        std::string Text;
        bool Ok;
        int32_t Stake;
    } cases[] = {{"150", false, 100}, {"1.5", false, 100}, {"-100", false, 100}, {"abc", false, 100},
                 {"200", true, 200},  {"", true, 0}};
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        // Set again for each case, because an accepted stake clears the flag and a refused one
        // leaves it.
        core.HaibunDone = true;
        EXPECT_EQ(core.SetStake(0, c.Text), c.Ok ? 0 : -900) << c.Text;
        EXPECT_EQ(core.Rows[0].Kingaku, c.Stake) << c.Text;
        EXPECT_EQ(core.Rows[0].Haraimodoshi, PayoutFromOdds(core.Rows[0].Odds, int64_t{c.Stake}));
        EXPECT_EQ(core.HaibunDone, !c.Ok);
        EXPECT_EQ(Texts(), c.Ok ? std::vector<std::string>{}
                                : std::vector<std::string>{"購入金額は100円単位でなければなりません"});
    }
}

TEST_F(BakenNaviWin5Test, NumberSelection) {
    Legs.assign(5, EvenLeg(2));
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    auto& core = Navi.Navi;
    // A value that is no valid number is emptied and takes the focus; a reversed range keeps both
    // texts. A count of -1 leaves the ticks unchecked.
    struct TCase {
        std::string N1, N2;
        bool Range;
        std::string Box;
        TNumberFocus Focus;
        std::string After1, After2;
        int32_t Ticked;
    } cases[] = {
        {"5", "3", true, "№の範囲指定が不正です", TNumberFocus::Number1, "5", "3", -1},
        {"0", "", false, "№の値が不正です", TNumberFocus::Number1, "", "", -1},
        {"1", "x", true, "№の値が不正です", TNumberFocus::Number2, "1", "", -1},
        {"3", "5", true, "", TNumberFocus::None, "3", "5", 3},
        {"30", "5", false, "", TNumberFocus::None, "30", "5", 3},  // without range: from 30 on
        {"", "", true, "", TNumberFocus::None, "", "", 32},
    };
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        // Copies, since SelectNumbers may empty the texts it is given.
        std::string n1 = c.N1, n2 = c.N2;
        TNumberFocus focus = TNumberFocus::None;
        EXPECT_EQ(core.SelectNumbers(n1, n2, c.Range, focus), c.Box.empty() ? 0 : -900) << c.N1 << "," << c.N2;
        EXPECT_EQ(Texts(), c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box});
        EXPECT_EQ(focus, c.Focus);
        EXPECT_EQ(n1 + "|" + n2, c.After1 + "|" + c.After2);
        if (c.Ticked >= 0) {
            // Each selection replaces the last: 3 to 5 ticks three rows, and 30 to 32 again gives
            // three, not six.
            EXPECT_EQ(core.Totals.Count, c.Ticked) << c.N1 << "," << c.N2;
        }
    }
    EXPECT_TRUE(core.Rows[0].Selected);
}

TEST_F(BakenNaviWin5Test, NewExtractionAfterAllocationStartsWithoutStakes) {
    Legs.assign(5, EvenLeg(2));
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    ASSERT_EQ(Navi.Navi.Haibun(HaibunKinto, "500", 2), 0);
    EXPECT_EQ(Stakes().front(), "500");
    ASSERT_TRUE(Navi.Navi.HaibunDone);
    Navi.SetTarget(0, 1, false);
    ASSERT_EQ(Extract(), 0);
    EXPECT_FALSE(Navi.Navi.HaibunDone);
    // Leg 0 is down to one runner, so 1 x 2^4 = 16 rows remain, all without a stake.
    EXPECT_EQ(Stakes(), std::vector<std::string>(16, ""));
    EXPECT_EQ(Navi.Navi.Totals.KonyuKingaku, "0");
}

// A clock that moves 60 ms per reading and an interface that tries the
// other steps whenever events are processed.
class TStepClock : public TFixedClock {
public:
    // Time passes only by being read, so a pump that depends on elapsed time comes due without
    // real waiting.
    uint64_t TickCount() override { return Ticks += 60; }
};
class TReentrantUi : public TScriptedUi {
public:
    std::function<void()> OnPump;
    void ProcessMessages() override {
        TScriptedUi::ProcessMessages();
        if (OnPump) OnPump();
    }
};

TEST_F(BakenNaviWin5Test, OtherStepsRefuseWhileTheExtractionPumps) {
    Legs.assign(5, EvenLeg(7));
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Extract(), 0);
    TStepClock clock;
    TReentrantUi ui;
    SetClock(&clock);
    SetUiServices(&ui);
    std::vector<int32_t> answers;
    // Runs inside the outer extraction and tries the other steps from there, noting each answer.
    // SetTarget answers with a bool, turned into 0 or -900 so that one comparison covers them all.
    ui.OnPump = [&] {
        std::string n1 = "1", n2;
        TNumberFocus nf;
        TJokenField jf;
        answers.push_back(Navi.ExtractKaime(TChushutsuJoken(), "", jf));
        answers.push_back(Navi.Navi.Haibun(HaibunKinto, "100", 2));
        answers.push_back(Navi.Navi.SelectNumbers(n1, n2, false, nf));
        answers.push_back(Navi.NarrowTaishoBa(0, "", "", ""));
        answers.push_back(Navi.SetTarget(0, 1, false) ? 0 : -900);
    };
    const int32_t rc = Extract();
    // The clock and the interface are locals of this test, so the fixture's own go back before the
    // first ASSERT, which could leave the function early.
    SetUiServices(&Ui);
    SetClock(&FixedClock);
    ASSERT_EQ(rc, 0);
    // Without a pump the list of answers would be empty and the comparison below would pass
    // without testing anything.
    ASSERT_GT(ui.Pumps, 0);
    EXPECT_EQ(answers, std::vector<int32_t>(answers.size(), -900));
    EXPECT_TRUE(ui.Boxes.size() == 1);  // only the over-limit notice
    EXPECT_TRUE(Navi.Target(0, 1));
    // The outer extraction ends as usual, cut at the default limit of 10,000.
    EXPECT_EQ(Navi.Navi.Rows.size(), 10000u);
}

}  // namespace
