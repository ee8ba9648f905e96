#include <gtest/gtest.h>

#include <vector>

#include "RaceTestSupport.h"
#include "race/RaceCellWalk.h"

namespace {

class RaceYosoTest : public TRaceFixture {
protected:
    // A race of the given support rates (runner n at n - 1), one runner per
    // bracket, every bet type on sale and every market cell at 77.
    std::unique_ptr<TRace> Race(const std::vector<double>& rates, double payoutRate = 80) {
        auto race = NewRace();
        race->SetRace("05", 11, EncodeDate(2024, 6, 2), 0);
        std::vector<uint8_t> brackets;
        for (size_t i = 0; i < rates.size(); ++i) brackets.push_back(static_cast<uint8_t>(i + 1));
        SetRunners(*race, brackets);
        for (size_t i = 0; i < rates.size(); ++i) race->Members[static_cast<int>(i + 1)].YosoShijiRitsu = rates[i];
        race->CalcWakuAndHeikinTekichuRitsu();
        race->FukushoPlaces = 3;
        race->HatsubaiFlag.Fill(1);
        race->HaraimodoshiRitsu.Fill(payoutRate);
        for (uint8_t k = 1; k <= 8; ++k)
            ForEachKumibanCell(race->KumibanTable, k, race->TorokuTosu, [](TKumibanCell& c) { c.Odds = 77; });
        return race;
    }
    static void CalcOne(TRace& race, uint8_t k) {
        switch (k) {
            case 1: race.CalcYosoOddsTansho(); break;
            case 2: race.CalcYosoOddsFukusho(); break;
            case 3: race.CalcYosoOddsWakuren(); break;
            case 4: race.CalcYosoOddsUmaren(); break;
            case 5: race.CalcYosoOddsWide(); break;
            case 6: race.CalcYosoOddsUmatan(); break;
            case 7: race.CalcYosoOddsSanrenpuku(); break;
            default: race.CalcYosoOddsSanrentan(); break;
        }
    }
};

TEST_F(RaceYosoTest, SupportRateBlendsThePoolShares) {
    auto race = Race({0, 0});
    const double shares[] = {20, 18, 22, 19, 21};
    for (int k = 1; k <= 5; ++k) race->Members[1].PoolShare[k] = shares[k - 1];
    race->Members[2].PoolShare[1] = 50;

    // No vote totals of its own: the configured weights 50, 170, 250, 400, 1600.
    race->CalcYosoShijiRitsu(1);
    EXPECT_EQ(race->YosoHyosuGokei, 2470);
    EXPECT_DOUBLE_EQ(race->Members[1].YosoShijiRitsu, 20.55);  // 50,760 / 2470
    EXPECT_DOUBLE_EQ(race->Members[2].YosoShijiRitsu, 1.01);   // 2500 / 2470

    // The race's own totals, unless the configured ones are asked for (NAR).
    race->Hyosu[1] = 1000;
    race->Hyosu[4] = 3000;
    race->CalcYosoShijiRitsu(1);
    EXPECT_EQ(race->YosoHyosuGokei, 4000);
    EXPECT_DOUBLE_EQ(race->Members[1].YosoShijiRitsu, 18.5);
    race->CalcYosoShijiRitsu(0);
    EXPECT_EQ(race->YosoHyosuGokei, 2470);
    EXPECT_DOUBLE_EQ(race->Members[1].YosoShijiRitsu, 20.55);

    // No weight at all: no rate, none kept from the read before; a total
    // beyond 32 bits fails.
    Config->TotalHyosuTansyo = 0;
    Config->TotalHyosuUmaren = 0;
    Config->TotalHyosuUmatan = 0;
    Config->TotalHyosuSanrenpuku = 0;
    Config->TotalHyosuSanrentan = 0;
    race->CalcYosoShijiRitsu(0);
    EXPECT_EQ(race->YosoHyosuGokei, 0);
    EXPECT_DOUBLE_EQ(race->Members[1].YosoShijiRitsu, 0);
    EXPECT_DOUBLE_EQ(race->Members[2].YosoShijiRitsu, 0);
    race->Hyosu[1] = 2000000000;
    race->Hyosu[8] = 2000000000;
    EXPECT_THROW(race->CalcYosoShijiRitsu(1), EIntOverflow);
    EXPECT_EQ(race->YosoHyosuGokei, 0);
}

TEST_F(RaceYosoTest, WinAndPlaceGoldenCases) {
    auto race = Race({20.55, 30, 40});
    race->CalcYosoOddsTansho();
    EXPECT_EQ(race->KumibanTable.Tansho[1].Odds, 39);  // round(80 / 20.55 x 10) = round(38.93)
    EXPECT_EQ(race->KumibanTable.Tansho[2].Odds, 27);  // 26.67

    // 2 places, R 80, the runner at 60 % and the other at 30 %:
    // round((80 - 60 - 30) / 2 / 60 x 10) + 10 = 9, raised to 10.
    auto two = Race({60, 30});
    two->FukushoPlaces = 2;
    two->CalcYosoOddsFukusho();
    EXPECT_EQ(two->KumibanTable.Fukusho[1].Odds, 10);
    EXPECT_EQ(two->KumibanTable.Fukusho[2].Odds, 10);

    // Lowest, middle and highest of a runner's terms by the setting.
    struct Case {
        uint8_t Tekiyo;
        int Places;
        int32_t Odds;
    };
    // Runner 1 at 10 % with 20, 30 and 40 beside it, R 80; 3 places:
    // (80-10-20-30)/3 -> 17, (80-10-20-40)/3 -> 13, (80-10-30-40)/3 -> 10.
    const Case cases[] = {
        {0, 3, 10}, {1, 3, 14}, {2, 3, 17}, {3, 3, 77},  // 3: no such setting, the cell is kept
        // 2 places: (80-10-20)/2 -> 35, (80-10-30)/2 -> 30, (80-10-40)/2 -> 25.
        {0, 2, 25}, {1, 2, 30}, {2, 2, 35},
        // Neither 2 nor 3 places: no term.
        {0, 0, 9999}, {1, 0, 5000}, {2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Tekiyo) << " " << c.Places);
        Config->DenmaFukushoTekiyo = c.Tekiyo;
        auto r = Race({10, 20, 30, 40});
        r->FukushoPlaces = c.Places;
        r->CalcYosoOddsFukusho();
        EXPECT_EQ(r->KumibanTable.Fukusho[1].Odds, c.Odds);
    }
}

TEST_F(RaceYosoTest, FloorsAndCaps) {
    // Runners 1..3 at rate x, runner 4 at 60; the combination (1, 2, 3) of
    // the bet type. With a payout rate of 0 odds are 0 unless the probability
    // lies below the floor, where they are the cap.
    struct Case {
        uint8_t K;
        double X, Rate;
        int32_t Odds;
    };
    const Case cases[] = {
        {1, 0.00005, 0, 9999},    {1, 0.0002, 0, 0},       {1, 0.0002, 80, 9999},
        {2, 0.001, 80, 9999},     {3, 0.0158, 0, 99999},   {3, 0.0316, 0, 0},
        {3, 0.0316, 77.5, 99999}, {4, 0.005, 0, 999999},   {4, 0.01, 0, 0},
        {4, 0.01, 77.5, 999999},  {5, 0.001, 77.5, 99999}, {6, 0.007, 0, 999999},
        {6, 0.02, 0, 0},          {6, 0.02, 75, 999999},   {7, 0.01, 0, 999999},
        {7, 0.2, 0, 0},           {7, 0.2, 75, 999999},    {8, 0.01, 0, 9999999},
        {8, 0.2, 0, 0},           {8, 0.2, 72.5, 9999999},
        // A probability of 0 keeps the cell; ワイド takes 0.
        {1, 0, 80, 77},           {3, 0, 80, 77},          {4, 0, 80, 77},
        {5, 0, 80, 0},            {6, 0, 80, 77},          {7, 0, 80, 77},
        {8, 0, 80, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.K) << " " << c.X << " " << c.Rate);
        auto race = Race({c.X, c.X, c.X, 60}, c.Rate);
        CalcOne(*race, c.K);
        EXPECT_EQ(CellOdds(*race, c.K, 1, c.K >= 3 ? 2 : 0, c.K >= 7 ? 3 : 0), c.Odds);
    }
}

TEST_F(RaceYosoTest, PairsAndTriplesFromTheRates) {
    auto race = Race({50, 30, 20}, 75);
    race->HaraimodoshiRitsu[7] = 72.5;
    race->CalcYosoOdds(1);
    const TKumibanSet& t = race->KumibanTable;
    // p(1, 2) = 50 x 30 / 50 = 30; p(2, 1) = 30 x 50 / 70 = 21.43.
    EXPECT_EQ(t.Umatan[1][2].Odds, 25);       // 75 / 30
    EXPECT_EQ(t.Umatan[2][1].Odds, 35);       // 75 / 21.43
    EXPECT_EQ(t.Umaren[1][2].Odds, 15);       // 75 / 51.43
    EXPECT_EQ(t.Wakuren[1][2].Odds, 15);      // one runner per bracket: as 馬連
    EXPECT_EQ(t.Wakuren[1][1].Odds, 77);      // a bracket of one runner
    EXPECT_EQ(t.Sanrentan[1][2][3].Odds, 25);  // t = 30 x 20 / 20 = 30
    EXPECT_EQ(t.Sanrenpuku[1][2][3].Odds, 7);  // the six orders add up to 100: 72.5 / 100
    // ワイド 1-2 with the third runner: (75 - 51.43 - A - B) / 3 below 0, raised to 10.
    EXPECT_EQ(t.Wide[1][2].Odds, 10);
}

TEST_F(RaceYosoTest, ScratchedRunnersAndBetTypesNotOnSale) {
    auto race = Race({40, 30, 10, 20});
    race->Members[3].Wakuban = 2;  // runners 2 and 3 share bracket 2
    race->Members[4].Wakuban = 3;
    race->Members[3].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    race->HatsubaiFlag[4] = 0;
    race->CalcYosoOdds(1);
    const TKumibanSet& t = race->KumibanTable;
    // The scratched runner keeps every market cell it is in.
    EXPECT_EQ(t.Tansho[3].Odds, 77);
    EXPECT_EQ(t.Fukusho[3].Odds, 77);
    EXPECT_EQ(t.Wide[1][3].Odds, 77);
    EXPECT_EQ(t.Umatan[3][1].Odds, 77);
    EXPECT_EQ(t.Sanrenpuku[1][3][4].Odds, 77);
    EXPECT_EQ(t.Sanrentan[2][3][1].Odds, 77);
    EXPECT_NE(t.Tansho[1].Odds, 77);
    EXPECT_NE(t.Sanrentan[1][2][4].Odds, 77);
    // Not on sale: kept.
    EXPECT_EQ(t.Umaren[1][2].Odds, 77);
    // Its bracket still counts it: bracket 2 against 1 holds the pairs of
    // runner 1 with runners 2 and 3.
    // runner 1 with runners 2 and 3 (20 + 17.14 + 6.67 + 4.44 = 48.25): 80 / 48.25; 22 without runner 3.
    EXPECT_EQ(t.Wakuren[1][2].Odds, 17);
    EXPECT_EQ(t.Wakuren[2][2].Odds, 77);  // one runner of the two starts

    // 単勝 is recomputed even when nothing is on sale.
    auto none = Race({40, 60});
    none->HatsubaiFlag.Fill(0);
    none->CalcYosoOdds(0);
    EXPECT_EQ(none->KumibanTable.Tansho[1].Odds, 20);
    EXPECT_EQ(none->KumibanTable.Fukusho[1].Odds, 77);
    EXPECT_EQ(none->KumibanTable.Umatan[1][2].Odds, 77);
}

}  // namespace
