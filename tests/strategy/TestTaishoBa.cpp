/*
 * Checks which runners SetTaishoBa marks for each leg of a bet, from the text bounds in a
 * simulation record. Race16 builds a field whose rates fall and expected values rise with the
 * runner number, so a pair of bounds selects a run of numbers, and Marked turns the result into
 * such a list. As the third argument, 2 applies the Box fields, 1 the Nagashi fields and 3 the Frm
 * fields. The last test puts a full race object through the same rules.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strategy/ClassTaishoBa.h"

namespace {

using Rec = TSimulationJoken::_SimulationJokenRec;

// 16 starters ranked by number; 単勝率 1.25 * (17 - n) (20.0 down to 1.25),
// 連勝率 twice and 複勝率 three times that, EV 100 + n %.
TTaishoBaRace Race16() {
    TTaishoBaRace r;
    r.HeikinTanshoTekichuRitsu = 100.0 / 16;
    for (int n = 1; n <= 16; ++n) {
        TTaishoBaRunner x;
        x.Rank = n;
        x.TanshoRitsu = 1.25 * (17 - n);
        x.RenshoRitsu = x.TanshoRitsu * 2;
        x.FukushoRitsu = x.TanshoRitsu * 3;
        // Scaled by 10000, so runner 3 has 1030000 and meets a bound of 103 exactly.
        x.KitaichiX10000 = (100 + n) * 10000;
        r.Runners.push_back(x);
    }
    return r;
}

std::vector<int> Marked(const TTaishoBaMarks& m, int leg) {
    std::vector<int> out;
    // Looks at 24 numbers, more than the 16 that run, so a mark outside the field would show too.
    for (int u = 1; u <= 24; ++u)
        if (m[u][leg]) out.push_back(u);
    return out;
}

std::vector<int> Range(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}

TEST(TaishoBa, EmptyRulesMarkEveryRunnerBelow100Percent) {
    TTaishoBaRace r = Race16();
    r.Runners[0].TanshoRitsu = 100.0;
    Rec j{};
    EXPECT_EQ(Marked(SetTaishoBa(r, j, 0, 1), 1), Range(2, 16));
    EXPECT_EQ(Marked(SetTaishoBa(r, j, 2, 4), 1), Range(2, 16));
    EXPECT_TRUE(Marked(SetTaishoBa(r, j, 2, 4), 2).empty());
    // A third argument of 9 selects no rules, and that marks nobody rather than everybody.
    EXPECT_TRUE(Marked(SetTaishoBa(r, j, 9, 4), 1).empty());
}

TEST(TaishoBa, RankIsInclusiveRateAndEvIncludeLowerExcludeUpper) {
    const TTaishoBaRace r = Race16();
    Rec j{};
    j.BoxRuleNumOrder1 = "3";
    j.BoxRuleNumOrder2 = "3";
    EXPECT_EQ(Marked(SetTaishoBa(r, j, 2, 4), 1), (std::vector<int>{3}));

    j = Rec{};
    j.BoxRitsu1 = "10";
    j.BoxRitsu2 = "20";  // runner 1 has exactly 20.0, runner 9 exactly 10.0
    EXPECT_EQ(Marked(SetTaishoBa(r, j, 2, 4), 1), Range(2, 9));

    j = Rec{};
    j.BoxTanshoKitaichi1 = "103";
    j.BoxTanshoKitaichi2 = "105.5";
    // Runner 3 at 103 and runner 5 at 105 are in; runner 6 at 106 is past 105.5.
    EXPECT_EQ(Marked(SetTaishoBa(r, j, 2, 4), 1), (std::vector<int>{3, 4, 5}));

    j = Rec{};
    j.BoxRuleNumOrder1 = "x";  // unreadable bounds take their defaults
    j.BoxRitsu2 = "abc";
    EXPECT_EQ(Marked(SetTaishoBa(r, j, 2, 4), 1), Range(1, 16));
}

TEST(TaishoBa, AverageModeUsesTheWinAverageForEveryRateKind) {
    // Average 6.25: factors 1.0 to 2.0 take rates from 6.25 up to below 12.5.
    struct TCase {
        uint8_t Kubun;
        std::vector<int> Expected;
    };
    const std::vector<TCase> cases = {
        {0, Range(8, 12)},   // 単勝率 11.25 ... 6.25
        {1, Range(13, 14)},  // 連勝率 (twice): 12.5 is out, 10.0 and 7.5
        {2, {14, 15}},       // 複勝率 (three times): 11.25 and 7.5
        {7, Range(8, 12)},   // a kind only a hand-edited file holds acts as 単勝率
    };
    const TTaishoBaRace r = Race16();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kubun);
        Rec j{};
        j.NagashiJikuRitsuKubun = c.Kubun;
        j.NagashiJikuHeikinTekichuRitsu = true;
        // With twice the win rate, runner 12 has 12.5, equal to 6.25 * 2.0 and so out, while
        // runner 14 with 7.5 is in. The average is not doubled along with the rate.
        j.NagashiJikuHeikinTekichuRitsuKeisu1 = "1.0";
        j.NagashiJikuHeikinTekichuRitsuKeisu2 = "2.0";
        j.NagashiJikuRitsu1 = "50";  // ignored in average mode
        j.NagashiAiteRuleNum1 = "16";
        const TTaishoBaMarks m = SetTaishoBa(r, j, 1, 6);
        EXPECT_EQ(Marked(m, 1), c.Expected);
        EXPECT_EQ(Marked(m, 2), (std::vector<int>{16}));
    }
}

TEST(TaishoBa, FormationMarksLeg3OnlyForTrioBets) {
    const TTaishoBaRace r = Race16();
    Rec j{};
    // Leg 1 has only an upper bound; the lower one stays open. Leg 3 is filled in for each bet
    // kind tried, so its being empty for 4, 5 and 6 comes from the kind.
    j.FrmRuleNumOrder1_2 = "1";
    j.FrmRuleNumOrder2_1 = "2";
    j.FrmRuleNumOrder2_2 = "3";
    j.FrmRuleNumOrder3_1 = "4";
    j.FrmRuleNumOrder3_2 = "4";
    for (uint8_t k : {4, 5, 6}) {
        const TTaishoBaMarks m = SetTaishoBa(r, j, 3, k);
        EXPECT_EQ(Marked(m, 1), (std::vector<int>{1}));
        EXPECT_EQ(Marked(m, 2), (std::vector<int>{2, 3}));
        EXPECT_TRUE(Marked(m, 3).empty());
    }
    EXPECT_EQ(Marked(SetTaishoBa(r, j, 3, 8), 3), (std::vector<int>{4}));
}

}  // namespace

#include "BakenNaviTestSupport.h"

namespace {

class TaishoBaOfRace : public BakenNavi {};

// A race of the demo day: the values come from the race object for the run's kind.
TEST_F(TaishoBaOfRace, ReadsRankRatesAndWinExpectedValueOfTheKind) {
    TRace& r = R();
    const int32_t kind = Kind("VMRJRA");
    r.CalcSisuRanking(kind);
    r.CalcRentaiRitsu();
    r.CalcWakuAndHeikinTekichuRitsu();
    const TTaishoBaRace race = TaishoBaRaceOf(r, kind);
    ASSERT_EQ(race.Runners.size(), r.TorokuTosu);
    EXPECT_DOUBLE_EQ(race.HeikinTanshoTekichuRitsu, 100.0 / r.YukoTosu);
    int top = 0;
    for (int u = 1; u <= r.TorokuTosu; ++u)
        if (r.Members[u].SisuRank[kind] == 1) top = u;
    // With no runner of rank 1, the index top - 1 below would wrap round.
    ASSERT_GT(top, 0);
    const TTaishoBaRunner& t = race.Runners[static_cast<size_t>(top - 1)];
    EXPECT_EQ(t.TanshoRitsu, r.Members[top].TanshoRitsu[kind].ToDouble());
    EXPECT_EQ(t.FukushoRitsu, r.Members[top].FukushoRitsu);

    // Rank 1 with its own expected value as the lower EV bound: that runner alone.
    Rec j{};
    j.NagashiJikuRuleNumOrder = "1";
    j.NagashiJikuRuleNumOrder2 = "1";
    // The division drops the decimals, so the bound is at or just below the runner's own value: a
    // Raw of 853000 gives 85, which 85.3 passes. One more, 86, is above it and leaves leg 1 empty.
    j.NagashiJikuTanshoKitaichi1 = std::to_string(r.KumibanTable.Tansho[top].Kitaichi.Raw / 10000);
    j.NagashiAiteRuleNum1 = "99";
    const TTaishoBaMarks m = SetTaishoBa(r, kind, j, 1, 6);
    EXPECT_EQ(Marked(m, 1), (std::vector<int>{top}));
    j.NagashiJikuTanshoKitaichi1 = std::to_string(r.KumibanTable.Tansho[top].Kitaichi.Raw / 10000 + 1);
    EXPECT_TRUE(Marked(SetTaishoBa(r, kind, j, 1, 6), 1).empty());
}

}  // namespace
