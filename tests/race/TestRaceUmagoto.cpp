#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "RaceTestSupport.h"
#include "race/RaceCellWalk.h"

namespace {

class RaceUmagotoTest : public TRaceFixture {
protected:
    // Runners 1..n, one per bracket up to 8, the JRA payout rates of 2024
    // (単勝 80, 馬連 77.5, 馬単 75, ３連複 75, ３連単 72.5), odds read (単勝 on
    // sale) and every other bet type off sale until a test opens it.
    std::unique_ptr<TRace> Race(int n) {
        auto race = NewRace();
        race->SetRace("05", 11, EncodeDate(2024, 6, 2), 0);
        std::vector<uint8_t> brackets;
        for (int i = 1; i <= n; ++i) brackets.push_back(static_cast<uint8_t>(i <= 8 ? i : 8));
        SetRunners(*race, brackets);
        race->CalcWakuAndHeikinTekichuRitsu();
        race->SetHaraimodoshiRitsu();
        race->HatsubaiFlag[1] = 1;
        return race;
    }
    static void Cell(TKumibanCell& c, int32_t odds, double rate) {
        c.Odds = odds;
        c.TekichuRitsu = Currency::FromDouble(rate);
    }
};

TEST_F(RaceUmagotoTest, WinEntryAndItsShare) {
    auto race = Race(3);
    Cell(race->KumibanTable.Tansho[1], 40, 30);
    race->CalcUmagotoKitaichiAll();
    const TMemberInfo& m = race->Members[1];
    EXPECT_DOUBLE_EQ(m.UmagotoGoseiOdds[1], 4.0);
    EXPECT_DOUBLE_EQ(m.UmagotoKitaichi[1], 120);
    EXPECT_DOUBLE_EQ(m.PoolShare[1], 20);  // 80 / 4.0
    EXPECT_DOUBLE_EQ(m.DspOdds[1], 4.0);
    EXPECT_DOUBLE_EQ(m.DspKitaichi[1], 120);
    EXPECT_EQ(m.DspKakeshiki[1], 1);
    // A runner without odds has no share.
    EXPECT_EQ(race->Members[2].PoolShare[1], 0);
}

TEST_F(RaceUmagotoTest, QuinellaSetOfTwoCombinations) {
    auto race = Race(3);
    race->HatsubaiFlag[4] = 1;
    Cell(race->KumibanTable.Umaren[1][2], 100, 5);
    Cell(race->KumibanTable.Umaren[1][3], 200, 2);
    race->CalcUmagotoKitaichiAll();
    const TMemberInfo& m = race->Members[1];
    EXPECT_NEAR(m.UmagotoGoseiOdds[4], 6.67, 0.005);  // 1 / (0.1 + 0.05)
    EXPECT_DOUBLE_EQ(m.PoolShare[2], 5.8125);          // 77.5 x 0.15 / 2
    EXPECT_NEAR(m.UmagotoKitaichi[4], 46.67, 0.005);   // 7 % at 6.67
    EXPECT_EQ(m.DspKakeshiki[2], 4);
    // Runner 3 is in one of them only.
    EXPECT_DOUBLE_EQ(race->Members[3].UmagotoGoseiOdds[4], 20);
}

TEST_F(RaceUmagotoTest, ExactaAndTrifectaPositions) {
    auto race = Race(4);
    race->HatsubaiFlag[6] = 1;
    race->HatsubaiFlag[8] = 1;
    TKumibanSet& t = race->KumibanTable;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            if (i != j) Cell(t.Umatan[i][j], 100 * i + 10 * j, 1);
            for (int k = 1; k <= 4; ++k)
                if (i != j && i != k && j != k) Cell(t.Sanrentan[i][j][k], 1000, 0.5);
        }
    double g = 0, v = 0;
    struct Case {
        uint8_t K, First, Second, Third;
        int Count;
        int FirstUma1, FirstUma2;  // numbers of the first entry of the list
    };
    const Case cases[] = {
        {6, 1, 0, 0, 3, 2, 1},  {6, 0, 1, 0, 3, 1, 2},  {6, 1, 1, 0, 6, 2, 1}, {6, 0, 0, 1, 0, 0, 0},
        {8, 1, 0, 0, 6, 2, 1},  {8, 0, 1, 0, 6, 1, 2},  {8, 0, 0, 1, 6, 1, 3}, {8, 1, 1, 1, 18, 2, 1},
        {8, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.K) << int(c.First) << int(c.Second) << int(c.Third));
        EXPECT_EQ(race->CalcUmagotoKitaichi(c.K, 2, c.First, c.Second, c.Third, g, v), 0);
        EXPECT_EQ(race->KaimeCount, c.Count);
        if (c.Count == 0) {
            EXPECT_EQ(g, 0);
            EXPECT_EQ(v, 0);
            continue;
        }
        EXPECT_EQ(race->Kaime[0].Uma[1], c.FirstUma1);
        EXPECT_EQ(race->Kaime[0].Uma[2], c.FirstUma2);
    }
    // Six ３連単 tickets at 100.0 with 0.5 % each: 16.67 at 3 %.
    EXPECT_EQ(race->CalcUmagotoKitaichi(8, 2, 1, 0, 0, g, v), 0);
    EXPECT_NEAR(g, 16.67, 0.005);
    EXPECT_NEAR(v, 50, 1e-9);

    // No such bet type: a box, -900, the out values untouched.
    g = v = 7;
    EXPECT_EQ(race->CalcUmagotoKitaichi(9, 2, 1, 0, 0, g, v), -900);
    EXPECT_EQ(race->CalcUmagotoKitaichi(0, 2, 1, 0, 0, g, v), -900);
    EXPECT_EQ(g, 7);
    EXPECT_EQ(v, 7);
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[0].Text, "馬毎期待値算出関数エラー : 不正な賭式指定");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
}

TEST_F(RaceUmagotoTest, DisplaySlots) {
    auto race = Race(3);
    race->HatsubaiFlag.Fill(1);
    TKumibanSet& t = race->KumibanTable;
    // Runner 1: 単勝 5.0 and its 馬単-first set 5.0 as well (two at 10.0).
    Cell(t.Tansho[1], 50, 20);
    Cell(t.Umatan[1][2], 100, 5);
    Cell(t.Umatan[1][3], 100, 5);
    // 複勝 pays most of the first-three bets.
    Cell(t.Fukusho[1], 90, 50);
    Cell(t.Wide[1][2], 30, 30);
    race->FukushoPlaces = 3;
    race->CalcUmagotoKitaichiAll();
    const TMemberInfo& m = race->Members[1];
    EXPECT_EQ(m.DspKakeshiki[1], 1);  // equal odds: the earlier candidate
    EXPECT_DOUBLE_EQ(m.DspOdds[1], 5.0);
    EXPECT_EQ(m.DspKakeshiki[3], 2);
    EXPECT_DOUBLE_EQ(m.DspOdds[3], 9.0);
    EXPECT_DOUBLE_EQ(m.DspKitaichi[3], 450);
    // Nothing priced: the first candidate with odds 0.
    EXPECT_EQ(m.DspKakeshiki[4], 6);
    EXPECT_EQ(m.DspOdds[4], 0);
    EXPECT_EQ(m.DspKakeshiki[5], 8);

    // With 2 places paid 複勝 is never shown.
    race->FukushoPlaces = 2;
    race->CalcUmagotoKitaichiAll();
    EXPECT_EQ(race->Members[1].DspKakeshiki[3], 5);
    EXPECT_DOUBLE_EQ(race->Members[1].DspOdds[3], 3.0);

    // The bet list holds the last entry (３連単 anywhere) of the last
    // starter (runner 3; runner 4 is scratched).
    auto four = Race(4);
    four->HatsubaiFlag.Fill(1);
    four->Members[4].ScratchFlag = 1;
    Cell(four->KumibanTable.Sanrentan[2][1][3], 1000, 1);
    Cell(four->KumibanTable.Umaren[3][4], 100, 1);
    four->CalcUmagotoKitaichiAll();
    ASSERT_EQ(four->KaimeCount, 1);
    EXPECT_EQ(four->Kaime[0].Kakeshiki, 8);
    EXPECT_EQ(four->Kaime[0].Uma[1], 2);
    EXPECT_EQ(four->Kaime[0].Uma[3], 3);
}

// Every runner's fourteen values are, to the bit, those of the bet list of
// the entry (CalcUmagotoKitaichi), on a field of eleven with a scratched
// runner, a bracket of four, cells without odds, negative odds and hit rates
// of 0; and the bet list left behind is the last entry's.
TEST_F(RaceUmagotoTest, ValuesAreThoseOfTheEntrysBetList) {
    auto race = Race(11);
    race->HatsubaiFlag.Fill(1);
    race->Members[4].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    std::mt19937 rng(11);
    for (uint8_t k = 1; k <= 8; ++k)
        ForEachKumibanCell(race->KumibanTable, k, race->TorokuTosu, [&rng](TKumibanCell& c) {
            const unsigned r = rng() % 10;
            c.Odds = r == 0 ? 0 : r == 1 ? -5 : 11 + static_cast<int32_t>(rng() % 9000);
            c.TekichuRitsu = Currency::FromRaw(r == 2 ? 0 : static_cast<int64_t>(rng() % 200000));
        });
    race->CalcUmagotoKitaichiAll();
    const int32_t count = race->KaimeCount;
    ASSERT_GT(count, 1);
    std::vector<TRaceKaimeEntry> left(race->Kaime.begin(), race->Kaime.begin() + count);
    const double listOdds = race->KaimeGoseiOdds, listHyoukachi = race->KaimeHyoukachi;

    auto bits = [](double x) {
        uint64_t b = 0;
        std::memcpy(&b, &x, sizeof b);
        return b;
    };
    static constexpr uint8_t kType[15] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 8, 8, 8, 8, 8};
    static constexpr uint8_t kPlaces[15][3] = {{}, {}, {}, {}, {}, {}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {},
                                               {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    for (int h = 1; h <= 11; ++h) {
        if (h == 4) continue;
        for (int e = 1; e <= 14; ++e) {
            SCOPED_TRACE("runner " + std::to_string(h) + " entry " + std::to_string(e));
            double g = 0, v = 0;
            ASSERT_EQ(race->CalcUmagotoKitaichi(kType[e], static_cast<uint8_t>(h), kPlaces[e][0], kPlaces[e][1],
                                                kPlaces[e][2], g, v),
                      0);
            EXPECT_EQ(bits(race->Members[h].UmagotoGoseiOdds[e]), bits(g));
            EXPECT_EQ(bits(race->Members[h].UmagotoKitaichi[e]), bits(v));
        }
    }
    // Runner 11's last entry built the list the pass left.
    double g = 0, v = 0;
    race->CalcUmagotoKitaichi(8, 11, 1, 1, 1, g, v);
    ASSERT_EQ(race->KaimeCount, count);
    for (int32_t i = 0; i < count; ++i) {
        const TRaceKaimeEntry &a = left[static_cast<size_t>(i)], &b = race->Kaime[i];
        EXPECT_TRUE(a.Kakeshiki == b.Kakeshiki && a.Uma[1] == b.Uma[1] && a.Uma[2] == b.Uma[2] &&
                    a.Uma[3] == b.Uma[3] && a.Odds == b.Odds && bits(a.TekichuRitsu) == bits(b.TekichuRitsu))
            << i;
    }
    EXPECT_EQ(bits(race->KaimeGoseiOdds), bits(listOdds));
    EXPECT_EQ(bits(race->KaimeHyoukachi), bits(listHyoukachi));

    // A starter without bracket fails the pass at its 枠連 entry, as its bet list does.
    race->Members[2].Wakuban = 0;
    EXPECT_THROW(race->CalcUmagotoKitaichiAll(), ERangeError);
    EXPECT_EQ(race->Members[2].UmagotoGoseiOdds[3], 0);
}

TEST_F(RaceUmagotoTest, ScratchedRunnerLosesOddsAndSharesOnly) {
    auto race = Race(3);
    Cell(race->KumibanTable.Tansho[2], 40, 30);
    race->CalcUmagotoKitaichiAll();
    race->Members[2].ScratchFlag = 1;
    race->CalcUmagotoKitaichiAll();
    const TMemberInfo& m = race->Members[2];
    EXPECT_EQ(m.UmagotoGoseiOdds[1], 0);
    EXPECT_EQ(m.PoolShare[1], 0);
    EXPECT_DOUBLE_EQ(m.UmagotoKitaichi[1], 120);
    EXPECT_DOUBLE_EQ(m.DspOdds[1], 4.0);
    EXPECT_EQ(m.DspKakeshiki[1], 1);
}

TEST_F(RaceUmagotoTest, PredictedOddsSummary) {
    auto race = Race(3);
    race->HatsubaiFlag[2] = 1;
    TKumibanSet& t = race->KumibanTable;
    Cell(t.Tansho[1], 40, 30);
    Cell(t.Fukusho[1], 15, 80);
    // ３連単 not on sale: slots 2, 4 and 5 show odds 0 and bet type 8.
    race->CalcUmagotoKitaichiYoso();
    const TMemberInfo& m = race->Members[1];
    EXPECT_DOUBLE_EQ(m.DspOdds[1], 4.0);
    EXPECT_DOUBLE_EQ(m.DspKitaichi[1], 120);
    EXPECT_EQ(m.DspKakeshiki[1], 1);
    EXPECT_DOUBLE_EQ(m.DspOdds[3], 1.5);
    EXPECT_DOUBLE_EQ(m.DspKitaichi[3], 120);
    EXPECT_EQ(m.DspKakeshiki[3], 2);
    for (int slot : {2, 4, 5}) {
        EXPECT_EQ(m.DspOdds[slot], 0);
        EXPECT_EQ(m.DspKakeshiki[slot], 8);
    }

    // On sale: second place, third place and first two of ３連単.
    race->HatsubaiFlag[8] = 1;
    Cell(t.Sanrentan[2][1][3], 300, 2);
    Cell(t.Sanrentan[2][3][1], 600, 1);
    race->CalcUmagotoKitaichiYoso();
    EXPECT_DOUBLE_EQ(m.DspOdds[4], 30);
    EXPECT_DOUBLE_EQ(m.DspKitaichi[4], 60);
    EXPECT_DOUBLE_EQ(m.DspOdds[5], 60);
    EXPECT_DOUBLE_EQ(m.DspOdds[2], 30);
    EXPECT_DOUBLE_EQ(m.UmagotoGoseiOdds[13], 30);
}

}  // namespace
