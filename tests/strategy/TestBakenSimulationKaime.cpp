// Bet construction of one back-test race on synthetic races: the builders per
// bet type and method, the verification, substitutes and stakes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../race/RaceTestSupport.h"
#include "app/UnitGeneralCodes.h"
#include "race/ClassTempKaime.h"
#include "race/ClassTohyoKaimeList.h"
#include "race/RaceCellWalk.h"
#include "strategy/ClassBakenSimulationKaime.h"

namespace {

class BakenSimulationKaime : public TRaceFixture {
protected:
    BakenSimulationKaime() : Race(NewRace(1)), Kaime(*Race, Temp, Tohyo) {
        Joken.HaibunKingaku = 100;
        Joken.Kakeshiki = 4;
    }

    // n starters in brackets 1..8 as the numbers go, every bet type on sale,
    // every cell 10.0 at rate % with expected value 100 %.
    void Runners(int n, double rate = 5) {
        std::vector<uint8_t> brackets;
        for (int i = 1; i <= n; ++i) brackets.push_back(static_cast<uint8_t>((i - 1) % 8 + 1));
        SetRunners(*Race, brackets);
        Race->KaisaiDate = EncodeDate(2024, 6, 2);
        Race->CalcWakuAndHeikinTekichuRitsu();
        for (int k = 1; k <= 8; ++k) {
            Race->HatsubaiFlag[k] = 1;
            ForEachKumibanCell(Race->KumibanTable, static_cast<uint8_t>(k), n, [&](TKumibanCell& c) {
                c.Odds = 100;
                c.TekichuRitsu = Currency::FromDouble(rate);
                c.Kitaichi = Currency::FromInt(100);
            });
        }
        Kaime.CheckYukoUmaban();
    }
    void Legs(const std::vector<int>& l1, const std::vector<int>& l2, const std::vector<int>& l3) {
        Kaime.TaishoBa = TTaishoBaMarks{};
        for (int u : l1) Kaime.TaishoBa[u][1] = 1;
        for (int u : l2) Kaime.TaishoBa[u][2] = 1;
        for (int u : l3) Kaime.TaishoBa[u][3] = 1;
    }
    int32_t Make(uint8_t kakeshiki) {
        Joken.Kakeshiki = kakeshiki;
        Kaime.SetJoken(Joken);
        Tohyo.Clear();
        return Kaime.MakeKaime(kakeshiki);
    }
    // The tickets as the result grid writes them, "*" before a substitute.
    std::vector<std::string> Tickets() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < Tohyo.KaimeCount; ++i) {
            const TTohyoKaimeItem& t = Tohyo.Kaime.at(static_cast<size_t>(i));
            out.push_back((t.Kakeshiki != Joken.Kakeshiki ? "*" : "") +
                          FormatKaime(t.Kakeshiki, t.Umaban1, t.Umaban2, t.Umaban3));
        }
        return out;
    }

    std::unique_ptr<TRace> Race;
    TTempKaime Temp;
    TTohyoKaimeList Tohyo;
    TBakenSimulationKaime Kaime;
    TBakenSimulationRunJoken Joken;
};

using V = std::vector<std::string>;

}  // namespace

// Five runners; leg 1 {1, 2, 3}, leg 2 {2, 3, 4}, leg 3 {4, 5}.
TEST_F(BakenSimulationKaime, BuildersPerBetTypeAndMethod) {
    struct TCase {
        uint8_t Kakeshiki, Hoshiki;
        bool Multi;
        V Expected;  // empty: only the count is checked
        int32_t Count;
    };
    const TCase cases[] = {
        {1, 0, false, {"01", "02", "03"}, 3},
        {2, 0, false, {"01", "02", "03"}, 3},
        {4, 0, false, {}, 10},
        {5, 0, false, {}, 10},
        {4, 1, false, {"01-02", "01-03", "01-04", "02-03", "02-04", "03-04"}, 6},
        {5, 3, false, {"01-02", "01-03", "01-04", "02-03", "02-04", "03-04"}, 6},
        {4, 2, false, {"01-02", "01-03", "02-03"}, 3},
        {6, 0, false, {}, 20},
        {6, 1, false, {"01>02", "01>03", "01>04", "02>03", "02>04", "03>02", "03>04"}, 7},
        {6, 1, true,
         {"01>02", "01>03", "01>04", "02>01", "02>03", "02>04", "03>01", "03>02", "03>04", "04>01", "04>02", "04>03"},
         12},
        {6, 2, false, {"01>02", "02>01", "01>03", "03>01", "02>03", "03>02"}, 6},
        {6, 3, false, {"01>02", "01>03", "01>04", "02>03", "02>04", "03>02", "03>04"}, 7},
        {7, 0, false, {}, 10},
        {7, 2, false, {"01-02-03"}, 1},
        {7, 3, false,
         {"01-02-04", "01-02-05", "01-03-04", "01-03-05", "01-04-05", "02-03-04", "02-03-05", "02-04-05", "03-04-05"},
         9},
        {8, 0, false, {}, 60},
        {8, 1, false,
         {"01>02>03", "01>02>04", "01>03>02", "01>03>04", "01>04>02", "01>04>03", "02>03>04", "02>04>03", "03>02>04",
          "03>04>02"},
         10},
        {8, 2, false, {"01>02>03", "01>03>02", "02>01>03", "02>03>01", "03>01>02", "03>02>01"}, 6},
        {8, 3, false,
         {"01>02>04", "01>02>05", "01>03>04", "01>03>05", "01>04>05", "02>03>04", "02>03>05", "02>04>05", "03>02>04",
          "03>02>05", "03>04>05"},
         11},
    };
    Runners(5);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kakeshiki) + " " + std::to_string(c.Hoshiki) + (c.Multi ? " multi" : ""));
        Legs({1, 2, 3}, {2, 3, 4}, {4, 5});
        Joken.Hoshiki = c.Hoshiki;
        Joken.Taisho.NagashiMulti = c.Multi;
        EXPECT_EQ(Make(c.Kakeshiki), 0);
        EXPECT_EQ(Tohyo.KaimeCount, c.Count);
        if (!c.Expected.empty()) {
            EXPECT_EQ(Tickets(), c.Expected);
        }
        EXPECT_EQ(Tohyo.KingakuSum, int64_t{100} * c.Count);
    }
    // 流し of ３連複 forms nothing.
    Joken.Hoshiki = 1;
    EXPECT_NE(Make(7), 0);
    EXPECT_EQ(Tohyo.KaimeCount, 0);
}

// Axis 3 with partner 5 and axis 5 with partner 3 are one 馬連 ticket.
TEST_F(BakenSimulationKaime, NagashiPairOnce) {
    Runners(6);
    Legs({3, 5}, {3, 5}, {});
    Joken.Hoshiki = 1;
    EXPECT_EQ(Make(4), 0);
    EXPECT_EQ(Tickets(), V{"03-05"});
}

TEST_F(BakenSimulationKaime, SanrentanListLimit) {
    Joken.Hoshiki = 0;
    Runners(18, 0.1);
    EXPECT_EQ(Make(8), 0);
    EXPECT_EQ(Tohyo.KaimeCount, 4896);
    Runners(19, 0.1);
    EXPECT_EQ(Make(8), -906);  // 5,814 orders against 5,000 candidates
    EXPECT_EQ(Tohyo.KaimeCount, 0);
}

// Brackets 1, 2, 3, 3, 4, 4 with runner 6 scratched: 3-3 but no 4-4.
TEST_F(BakenSimulationKaime, WakurenCountsStartingRunners) {
    SetRunners(*Race, {1, 2, 3, 3, 4, 4});
    Race->Members[6].ScratchFlag = 1;
    Race->CalcWakuAndHeikinTekichuRitsu();
    for (int k = 1; k <= 8; ++k) Race->HatsubaiFlag[k] = 1;
    ForEachKumibanCell(Race->KumibanTable, 3, 6, [](TKumibanCell& c) {
        c.Odds = 100;
        c.TekichuRitsu = Currency::FromInt(5);
    });
    Kaime.CheckYukoUmaban();
    EXPECT_EQ(Make(3), 0);
    EXPECT_EQ(Tickets(), (V{"01-02", "01-03", "01-04", "02-03", "02-04", "03-03", "03-04"}));
}

// Stakes: 均等買い gives the 単価 rounded to 100 yen (0 buys nothing),
// 的中率買い the 単価 x hit rate in percent, at least 100 yen.
TEST_F(BakenSimulationKaime, Stakes) {
    struct TCase {
        uint8_t Haibun;
        int32_t Tanka;
        uint8_t Rounding;
        double Rate;
        int32_t Stake;  // 0: no ticket
    };
    const TCase cases[] = {
        {1, 100, 2, 0.4, 100}, {1, 100, 2, 25, 2500}, {1, 10, 0, 12.34, 200}, {1, 10, 1, 12.34, 100},
        {0, 150, 0, 5, 200},   {0, 150, 1, 5, 100},   {0, 150, 2, 5, 200},    {0, 40, 2, 5, 0},
        {0, 90, 1, 5, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Haibun) + " " + std::to_string(c.Tanka) + " " + std::to_string(c.Rate));
        Runners(2, c.Rate);
        Legs({1}, {}, {});
        Config->HaibunTekichuRitsuKubun = c.Rounding;
        Joken.KingakuHaibun = c.Haibun;
        Joken.HaibunKingaku = c.Tanka;
        const int32_t rc = Make(1);
        if (c.Stake == 0) {
            EXPECT_EQ(rc, -902);
            EXPECT_EQ(Tohyo.KaimeCount, 0);
            continue;
        }
        EXPECT_EQ(rc, 0);
        ASSERT_EQ(Tohyo.KaimeCount, 1);
        EXPECT_EQ(Tohyo.Kaime[0].Kingaku, c.Stake);
        EXPECT_EQ(Tohyo.Kaime[0].Units, c.Stake / 100);
    }
}

// 単勝 of runner 1 (2.0 at 25 %, expected value 50 %) against its 馬単
// substitute 1>x (1000.0 each at 5 %).
class BakenSimulationDaiyo : public BakenSimulationKaime {
protected:
    BakenSimulationDaiyo() {
        Runners(5);
        Legs({1}, {}, {});
        TKumibanSet& t = Race->KumibanTable;
        t.Tansho[1].Odds = 20;
        t.Tansho[1].TekichuRitsu = Currency::FromInt(25);
        t.Tansho[1].Kitaichi = Currency::FromInt(50);
        for (int j = 2; j <= 5; ++j) t.Umatan[1][j].Odds = 10000;
        Joken.DaiyoEnabled = true;
        Joken.HaibunKingaku = 1000;
    }
};

TEST_F(BakenSimulationDaiyo, SubstituteReplacesThePlannedBet) {
    ASSERT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), (V{"*01>02", "*01>03", "*01>04", "*01>05"}));
    EXPECT_EQ(Tohyo.KingakuSum, 1000);
}

TEST_F(BakenSimulationDaiyo, NoSubstituteWithPredictedOdds) {
    Joken.OddsKubun = 1;
    ASSERT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), V{"01"});
}

// Synthetic odds above the frame's odds range: the planned bet is judged as
// if there were no substitute.
TEST_F(BakenSimulationDaiyo, SubstituteFailingTheFrameLeavesThePlannedBet) {
    Joken.Chushutsu.Odds = {"1", "50", true};
    ASSERT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), V{"01"});
    // The planned bet itself outside the range: nothing.
    Joken.Chushutsu.Odds = {"3", "50", true};
    EXPECT_EQ(Make(1), -902);
    EXPECT_EQ(Tohyo.KaimeCount, 0);
}

// Under the subtraction option 単勝 values its sets with the runner's own
// hit rate (0.01 %), so the substitute is no better.
TEST_F(BakenSimulationDaiyo, GensanValuesWithTheRunnersOwnRate) {
    Race->KumibanTable.Tansho[1].TekichuRitsu = Currency::FromDouble(0.01);
    Joken.TekichuRitsuChoseiOption = 1;
    ASSERT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets(), V{"01"});
    Joken.TekichuRitsuChoseiOption = 0;
    ASSERT_EQ(Make(1), 0);
    EXPECT_EQ(Tickets().size(), 4u);
}

// 均等払い戻し: the 単価 spread over the candidates by equal payout, then over
// the race's tickets once more.
TEST_F(BakenSimulationKaime, EqualPayout) {
    Runners(4);
    Legs({1, 2}, {}, {});
    Race->KumibanTable.Tansho[1].Odds = 20;
    Race->KumibanTable.Tansho[2].Odds = 50;
    Joken.KingakuHaibun = 2;
    Joken.HaibunKingaku = 1000;
    ASSERT_EQ(Make(1), 0);
    ASSERT_EQ(Tohyo.KaimeCount, 2);
    EXPECT_GT(Tohyo.Kaime[0].Kingaku, Tohyo.Kaime[1].Kingaku);
    EXPECT_LE(Tohyo.KingakuSum, 1000);
    int32_t count = 0;
    int64_t total = 0;
    Joken.HaibunKingaku = 2000;
    Kaime.SetJoken(Joken);
    ASSERT_EQ(Kaime.KingakuHaibunRace(count, total), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Tohyo.KingakuSum, total);
    EXPECT_GT(total, 1000);
    EXPECT_LE(total, 2000);
    Tohyo.Clear();
    EXPECT_EQ(Kaime.KingakuHaibunRace(count, total), -902);
}
