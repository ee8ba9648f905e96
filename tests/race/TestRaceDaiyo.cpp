/*
 * Tests how a planned bet is replaced by a set of tickets of another bet type. The cases write the
 * odds, hit rates or expected values they need straight into KumibanTable, run a selection for a
 * stake in yen, then read up to two substitutes from DaiyoResult[1] and [2]. The last test skips
 * the selection and has MakeDaiyoKaime fill the ticket list, Kaime and KaimeCount, directly. Cell
 * odds are held times ten, while GoseiOdds, the synthetic odds of a whole set, is a plain value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceLogSupport.h"
#include "RaceTestSupport.h"

namespace {

class RaceDaiyoTest : public TRaceFixture {
protected:
    // n starters in brackets 1..8 by turns, every bet type on sale, every
    // combination priced at 10.0 (odds x10 = 100).
    std::unique_ptr<TRace> Race(int runners) {
        auto race = NewRace();
        race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
        std::vector<uint8_t> brackets;
        // With 18 runners, runner 9 wraps round to bracket 1; in a field of eight or fewer each
        // runner has a bracket to itself.
        for (int i = 0; i < runners; ++i) brackets.push_back(static_cast<uint8_t>(i % 8 + 1));
        SetRunners(*race, brackets);
        race->HatsubaiFlag.Fill(1);
        race->CalcWakuAndHeikinTekichuRitsu();
        for (uint8_t k = 1; k <= 8; ++k) {
            // 枠連 cells are numbered by bracket, so they run to 8 even in a field of three.
            const int tosu = k == 3 ? 8 : runners;
            for (int a = 1; a <= tosu; ++a)
                for (int b = 1; b <= tosu; ++b)
                    for (int c = 1; c <= tosu; ++c) {
                        // Bets with fewer than three numbers take a single pass through the spare
                        // loops: types 1 and 2 keep only b = c = 1, types 3 to 6 only c = 1.
                        if ((k <= 2 && (b > 1 || c > 1)) || ((k >= 3 && k <= 6) && c > 1)) continue;
                        // Unordered bets are priced with the low number first, and 枠連 also keeps a
                        // == b for two runners of one bracket. 馬単 and ３連単 pass unfiltered, because
                        // 3-4 and 4-3 are different tickets there.
                        if ((k == 3 && a > b) || ((k == 4 || k == 5) && a >= b) || (k == 7 && !(a < b && b < c)))
                            continue;
                        CellOdds(*race, k, a, b, c) = 100;
                    }
        }
        return race;
    }
    // Kitaichi and TekichuRitsu are not compared here; a case that depends on them must check them
    // itself.
    static void ExpectCleared(const TDaiyoResult& r) {
        EXPECT_EQ(r.Better, 0);
        EXPECT_EQ(r.Kakeshiki, 0);
        EXPECT_EQ(r.GoseiOdds, 0);
        EXPECT_EQ(r.Tensu, 0);
    }
};

}  // namespace

TEST_F(RaceDaiyoTest, TicketLimitOfAPlannedWin) {
    auto race = Race(18);
    race->KumibanTable.Tansho[1].Kitaichi = Currency::FromInt(50);

    // The leftover 9 shows that a call without a stake still clears the result; the count of 5
    // shows that it returns with the ticket list as it was.
    race->DaiyoResult[1].Kakeshiki = 9;
    race->KaimeCount = 5;
    race->SelectDaiyoBaken(1, 1, 0, 0, 0, 0);
    ExpectCleared(race->DaiyoResult[1]);
    EXPECT_EQ(race->KaimeCount, 5);  // the list is not touched

    // 1,500 yen buy 15 tickets: neither the 17 馬単 nor the 272 ３連単 fit.
    race->SelectDaiyoBaken(1, 1, 0, 0, 1500, 0);
    ExpectCleared(race->DaiyoResult[1]);
    ExpectCleared(race->DaiyoResult[2]);

    // 2,000 yen buy 20 tickets of 100 yen: the 17 馬単 with runner 1 first fit, the 17 x 16 = 272
    // ３連単 do not.
    race->SelectDaiyoBaken(1, 1, 0, 0, 2000, 0);
    EXPECT_EQ(race->DaiyoResult[1].Kakeshiki, 6);
    EXPECT_EQ(race->DaiyoResult[1].Tensu, 17);
    ExpectCleared(race->DaiyoResult[2]);

    // Enough for the ３連単 set, unless only 馬単 may stand in.
    race->SelectDaiyoBaken(1, 1, 0, 0, 27200, 0);
    // 27,200 yen are exactly 272 tickets, so a set that uses up the whole stake still counts as
    // affordable.
    EXPECT_EQ(race->DaiyoResult[2].Kakeshiki, 8);
    EXPECT_EQ(race->DaiyoResult[2].Tensu, 272);
    race->SelectDaiyoBaken(1, 1, 0, 0, 27200, 1);
    EXPECT_EQ(race->DaiyoResult[1].Kakeshiki, 6);
    ExpectCleared(race->DaiyoResult[2]);

    // A planned ３連単 has no substitutes.
    race->SelectDaiyoBaken(8, 1, 2, 3, 100000, 0);
    ExpectCleared(race->DaiyoResult[1]);
    ExpectCleared(race->DaiyoResult[2]);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(RaceDaiyoTest, BetterSetsAndTheirExchange) {
    // Planned 馬連 3-4 (brackets 3 and 4) at 10.0 with an expected value of 150 %.
    // 馬単 3-4 and 4-3 at 32.0 each give synthetic odds 16.0 at 10 % (160 %).
    struct Case {
        const char* Name;
        int32_t WakurenOdds;
        uint8_t UmatanOnly;
        uint8_t FirstKakeshiki, SecondKakeshiki;
    };
    // Without an exchange 枠連 takes the first result and 馬単 the second. Against the 16.0 of the 馬単
    // set, 枠連 odds of 150 (15.0) lead to an exchange, while 160 (16.0) is a tie and keeps the
    // order.
    const Case cases[] = {
        {"馬単 better with higher odds comes first", 150, 0, 6, 3},
        {"equal synthetic odds: no exchange", 160, 0, 3, 6},
        {"馬単 only: exchanged before an empty first result", 150, 1, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto race = Race(8);
        TKumibanSet& t = race->KumibanTable;
        t.Umaren[3][4].Kitaichi = Currency::FromInt(150);
        t.Wakuren[3][4].Odds = c.WakurenOdds;
        // Synthetic odds are the inverse of the summed inverses: 1 / (1/32 + 1/32) = 16.0.
        t.Umatan[3][4].Odds = 320;
        t.Umatan[4][3].Odds = 320;
        t.Umatan[3][4].TekichuRitsu = Currency::FromInt(5);
        t.Umatan[4][3].TekichuRitsu = Currency::FromInt(5);
        race->SelectDaiyoBaken(4, 3, 4, 0, 1000, c.UmatanOnly);
        EXPECT_EQ(race->DaiyoResult[1].Kakeshiki, c.FirstKakeshiki);
        EXPECT_EQ(race->DaiyoResult[2].Kakeshiki, c.SecondKakeshiki);
        // The exchange moves the 馬単 set between the two results, so the slot to check follows from
        // the case.
        const TDaiyoResult& umatan = race->DaiyoResult[c.FirstKakeshiki == 6 ? 1 : 2];
        // Better compares with the planned bet's own expected value, here 160 against 150.
        EXPECT_EQ(umatan.Better, 1);
        EXPECT_EQ(umatan.GoseiOdds, 16);
        EXPECT_DOUBLE_EQ(umatan.Kitaichi, 160);
        EXPECT_EQ(umatan.Tensu, 2);
    }
}

TEST_F(RaceDaiyoTest, SubtractedHitRateValuesAPlannedPlaceBet) {
    // Three starters: the ワイド set of runner 1 is 1-2 and 1-3 at 4.0 each,
    // synthetic odds 2.0; each ticket's own hit rate is 20 %.
    auto race = Race(3);
    TKumibanSet& t = race->KumibanTable;
    t.Fukusho[1].TekichuRitsu = Currency::FromInt(30);
    t.Fukusho[1].Kitaichi = Currency::FromInt(100);
    for (int b : {2, 3}) {
        t.Wide[1][b].Odds = 40;
        t.Wide[1][b].TekichuRitsu = Currency::FromInt(20);
    }
    race->SelectDaiyoBakenGensan(2, 1, 0, 0, 200, 0);
    // This refers to the race's own result slot, so after the second selection below r shows the
    // new values.
    const TDaiyoResult& r = race->DaiyoResult[1];
    EXPECT_EQ(r.Kakeshiki, 5);
    EXPECT_EQ(r.GoseiOdds, 2);
    EXPECT_DOUBLE_EQ(r.Kitaichi, 120);  // 2.0 at twice the 30 %
    EXPECT_EQ(r.TekichuRitsu, 30);
    // The planned bet stands at 100: 120 beats it here, while the 80 of the plain selection below
    // does not.
    EXPECT_EQ(r.Better, 1);
    EXPECT_EQ(race->KaimeTekichuRitsu, 40);  // the list still sums its tickets

    race->SelectDaiyoBaken(2, 1, 0, 0, 200, 0);
    EXPECT_DOUBLE_EQ(r.Kitaichi, 80);  // 2.0 at the tickets' 40 %
    EXPECT_EQ(r.TekichuRitsu, 40);
    EXPECT_EQ(r.Better, 0);
}

TEST_F(RaceDaiyoTest, SetsOfThePlannedBets) {
    struct Case {
        const char* Name;
        // Kakeshiki is the planned type and Daiyo the type that replaces it. U1 to U3 are the
        // planned numbers, brackets for 枠連 and runners otherwise, with 0 where the type needs
        // fewer.
        uint8_t Kakeshiki, Daiyo, U1, U2, U3;
        std::vector<std::string> Expected;
    };
    // Five starters in brackets 1 2 3 3 3, runner 5 scratched.
    const Case cases[] = {
        {"単勝 by 馬単", 1, 6, 2, 0, 0, {"2-1", "2-3", "2-4"}},
        {"単勝 by ３連単", 1, 8, 4, 0, 0, {"4-1-2", "4-1-3", "4-2-1", "4-2-3", "4-3-1", "4-3-2"}},
        {"複勝 by ワイド", 2, 5, 3, 0, 0, {"1-3", "2-3", "3-4"}},
        {"枠連 zorome by 馬連", 3, 4, 3, 3, 0, {"3-4"}},
        {"枠連 by 馬単", 3, 6, 1, 3, 0, {"1-3", "3-1", "1-4", "4-1"}},
        {"馬連 by 枠連", 4, 3, 4, 1, 0, {"1-3"}},
        {"馬連 by 馬単", 4, 6, 4, 1, 0, {"4-1", "1-4"}},
        {"ワイド by ３連複", 5, 7, 3, 1, 0, {"1-2-3", "1-3-4"}},
        {"馬単 by ３連単", 6, 8, 3, 1, 0, {"3-1-2", "3-1-4"}},
        {"３連複 by ３連単", 7, 8, 1, 2, 4, {"1-2-4", "1-4-2", "2-1-4", "2-4-1", "4-1-2", "4-2-1"}},
        {"３連単 has none", 8, 8, 1, 2, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto race = NewRace();
        race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
        SetRunners(*race, {1, 2, 3, 3, 3});
        // This leaves runners 3 and 4 in bracket 3, so the planned 枠連 3-3 shrinks to the single 馬連
        // 3-4, and 1-3 becomes four 馬単.
        race->Members[5].ScratchFlag = 1;
        race->HatsubaiFlag.Fill(1);
        race->CalcWakuAndHeikinTekichuRitsu();
        race->MakeDaiyoKaime(c.Kakeshiki, c.Daiyo, c.U1, c.U2, c.U3);
        std::vector<std::string> got;
        for (int32_t i = 0; i < race->KaimeCount; ++i) {
            std::string s;
            // Unused positions hold 0 and are skipped, so a two-number ticket reads "1-3".
            for (int k = 1; k <= 3; ++k)
                if (race->Kaime[i].Uma[k] != 0) s += (s.empty() ? "" : "-") + std::to_string(race->Kaime[i].Uma[k]);
            got.push_back(s);
        }
        // The order of the tickets is compared too, not just which ones are in the list.
        EXPECT_EQ(got, c.Expected);
    }
}
