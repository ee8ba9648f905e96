/*
 * Checks the arithmetic on bet combinations: expected and evaluation values per cell, which
 * combinations may be bought, the list of chosen bets, and how stakes are shared over it. Most
 * tests take the eight-runner race, set odds and hit rates in KumibanTable or put finished entries
 * straight into the Kaime list, run one calculation and compare the numbers. Odds are integers in
 * tenths, so 123 means 12.3, and hit rates are percentages. A list is emptied with ClearKaime
 * before entries go in, and changed scratch flags need CalcWakuAndHeikinTekichuRitsu again before
 * validity is asked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RaceLogSupport.h"
#include "RaceTestSupport.h"

namespace {

class RaceKaimeTest : public TRaceFixture {
protected:
    // Eight runners in brackets 1 2 3 4 4 5 6 7, every bet type on sale.
    std::unique_ptr<TRace> EightRunners() {
        auto race = NewRace();
        race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
        SetRunners(*race, {1, 2, 3, 4, 4, 5, 6, 7});
        race->HatsubaiFlag.Fill(1);
        race->CalcWakuAndHeikinTekichuRitsu();
        return race;
    }
    // Writes an entry directly instead of through AddKaime, so the validity check and the copying
    // of odds and rates from the tables are bypassed and a test can choose any values.
    static void AddEntry(TRace& race, int32_t odds, double rate, uint8_t selected = 1) {
        TRaceKaimeEntry& e = race.Kaime[race.KaimeCount++];
        e.Selected = selected;
        e.Kakeshiki = 1;
        // KaimeCount has already been incremented here, so the entry at index 0 gets horse 1,
        // index 1 gets horse 2, and so on. The sort test relies on these distinct numbers.
        e.Uma[1] = static_cast<uint8_t>(race.KaimeCount);
        e.Odds = odds;
        e.TekichuRitsu = rate;
    }
};

}  // namespace

TEST_F(RaceKaimeTest, ExpectedAndEvaluationValuesOfTheCellsOnSale) {
    auto race = EightRunners();
    TKumibanSet& t = race->KumibanTable;
    t.Tansho[3].Odds = 123;
    t.Tansho[3].TekichuRitsu = Currency::FromInt(10);
    t.Tansho[4].Odds = 50;  // odds without a hit rate
    // A leftover expected value, there to show that the calculation overwrites it with zero when
    // the hit rate is missing.
    t.Tansho[4].Kitaichi = Currency::FromInt(7);
    t.Umatan[2][2].TekichuRitsu = Currency::FromInt(5);  // one horse twice never has odds
    t.Umatan[2][2].Kitaichi = Currency::FromInt(7);
    t.Sanrentan[1][2][3].Odds = 3500;
    // 350.0 times a rate of 4 gives the expected value 1400.
    t.Sanrentan[1][2][3].TekichuRitsu = Currency::FromInt(4);
    t.Umaren[1][2].Odds = 80;
    t.Umaren[1][2].TekichuRitsu = Currency::FromInt(20);
    t.Umaren[1][2].Kitaichi = Currency::FromInt(999);  // stale, and 馬連 not on sale
    race->HatsubaiFlag[4] = 0;

    // With 99 a single call updates cells of several bet types (win, 馬単, ３連単), while 馬連 keeps its
    // 999 because its sale flag is off.
    race->CalcKitaichi(99);
    race->CalcHyoukachi(99);
    EXPECT_EQ(t.Tansho[3].Kitaichi, Currency::FromInt(123));
    // The evaluation value equals the hit rate times the expected value's excess over 100: 10 ×
    // (123 − 100) = 230, and for the trifecta cell below 4 × (1400 − 100) = 5200.
    EXPECT_EQ(t.Tansho[3].Hyoukachi, Currency::FromInt(230));
    EXPECT_EQ(t.Tansho[4].Kitaichi, Currency{});
    EXPECT_EQ(t.Umatan[2][2].Kitaichi, Currency{});
    EXPECT_EQ(t.Sanrentan[1][2][3].Kitaichi, Currency::FromInt(1400));
    EXPECT_EQ(t.Sanrentan[1][2][3].Hyoukachi, Currency::FromInt(5200));
    EXPECT_EQ(t.Umaren[1][2].Kitaichi, Currency::FromInt(999));
    EXPECT_EQ(t.Umaren[1][2].Hyoukachi, Currency{});

    // One bet type at a time: the others stay as they are.
    t.Tansho[3].Odds = 246;
    // Calculating type 8 must not touch the win cell, which still shows 123 for the old odds; the
    // call for type 1 then gives 24.6 × 10 = 246.
    race->CalcKitaichi(8);
    EXPECT_EQ(t.Tansho[3].Kitaichi, Currency::FromInt(123));
    race->CalcKitaichi(1);
    EXPECT_EQ(t.Tansho[3].Kitaichi, Currency::FromInt(246));
}

TEST_F(RaceKaimeTest, ValidityOfCombinations) {
    auto race = EightRunners();
    // Horse 8 is the sole runner of bracket 7, so scratching it also empties that bracket, which
    // is why 2-7 is refused for type 3 below.
    race->Members[8].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    struct Case {
        uint8_t K, A, B, C;
        bool Valid;
    };
    // For type 3 the numbers are brackets, for the others horses. Types 3, 4 and 7 want ascending
    // order, with an equal pair accepted just for a bracket of two; types 6 and 8 take either
    // order but no horse twice. Zero, a number beyond the runners and a scratched horse are
    // refused.
    const Case cases[] = {
        {1, 3, 0, 0, true},   {1, 8, 0, 0, false},  {1, 0, 0, 0, false},  {2, 9, 0, 0, false},
        {3, 4, 4, 0, true},   {3, 7, 7, 0, false},  {3, 2, 6, 0, true},   {3, 2, 7, 0, false},
        {3, 0, 0, 0, false},  {4, 3, 5, 0, true},   {4, 5, 3, 0, false},  {4, 3, 3, 0, false},
        {5, 1, 8, 0, false},  {6, 5, 3, 0, true},   {6, 3, 3, 0, false},  {6, 0, 3, 0, false},
        {7, 1, 2, 3, true},   {7, 1, 3, 2, false},  {7, 1, 2, 8, false},  {8, 3, 1, 2, true},
        {8, 3, 1, 3, false},  {8, 3, 1, 8, false},  {8, 3, 1, 0, false},  {3, 6, 2, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(race->IsValidKaime(c.K, c.A, c.B, c.C), c.Valid)
            << int(c.K) << ":" << int(c.A) << "-" << int(c.B) << "-" << int(c.C);
    // A bracket of two keeps its same-bracket pair only while both run.
    race->Members[5].ScratchFlag = 2;
    // Scratch flag 2 counts like flag 1: horse 5 drops out and horse 4 is left alone in bracket 4.
    race->CalcWakuAndHeikinTekichuRitsu();
    EXPECT_FALSE(race->IsValidKaime(3, 4, 4, 0));
    // Not on sale.
    race->HatsubaiFlag[8] = 0;
    EXPECT_FALSE(race->IsValidKaime(8, 3, 1, 2));
}

TEST_F(RaceKaimeTest, AddedEntriesCarryTheirCells) {
    auto race = EightRunners();
    race->KumibanTable.Umaren[3][5].Odds = 456;
    // The raw value carries four decimals, so 123456 is 12.3456; the entry holds it as a double.
    race->KumibanTable.Umaren[3][5].TekichuRitsu = Currency::FromRaw(123456);
    // A different rate from the one in KumibanTable, so that a mix-up of the two source tables
    // would show.
    race->DenmaTable.Umaren[3][5].TekichuRitsu = Currency::FromInt(15);
    race->KumibanTable.Umatan[5][3].Odds = 999;
    race->ClearKaime(20);
    EXPECT_EQ(race->AddKaime(4, 5, 3, 0), 0);  // 馬連 wants the smaller number first
    EXPECT_EQ(race->AddKaime(4, 3, 5, 0), 1);
    // The order 5-3 that 馬連 refused is a bet of its own in 馬単, and the entry keeps it.
    EXPECT_EQ(race->AddKaime(6, 5, 3, 0), 1);
    EXPECT_EQ(race->AddKaime(7, 3, 1, 2), 0);
    EXPECT_EQ(race->KaimeCount, 2);
    const TRaceKaimeEntry& a = race->Kaime[0];
    EXPECT_EQ(a.Kakeshiki, 4);
    EXPECT_EQ(a.Uma[1], 3);
    EXPECT_EQ(a.Uma[2], 5);
    EXPECT_EQ(a.Uma[3], 0);
    EXPECT_EQ(a.Odds, 456);
    EXPECT_DOUBLE_EQ(a.TekichuRitsu, 12.3456);
    EXPECT_DOUBLE_EQ(a.DenmaTekichuRitsu, 15.0);
    const TRaceKaimeEntry& b = race->Kaime[1];
    EXPECT_EQ(b.Uma[1], 5);
    EXPECT_EQ(b.Uma[2], 3);
    EXPECT_EQ(b.Odds, 999);
    EXPECT_EQ(b.Selected, 1);

    // Horse 5 stands second in one entry and first in the other, so both places must be searched.
    // Entries are deselected, not removed: index 1 can be selected again afterwards.
    race->DeselectKaimeOfUma(5);
    EXPECT_EQ(race->CountSelectedKaime(), 0);
    race->Kaime[1].Selected = 1;
    EXPECT_EQ(race->CountSelectedKaime(), 1);
}

TEST_F(RaceKaimeTest, TheFullListRefusesOneMoreWithALogEntry) {
    auto race = NewRace();
    race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
    SetRunners(*race, std::vector<uint8_t>(18, 1));
    race->HatsubaiFlag.Fill(1);
    // The argument is one below KaimeCapacity, yet the loop that follows gets KaimeCapacity
    // entries accepted.
    race->ClearKaime(KaimeCapacity - 1);
    // Horses 1 to 18 come round repeatedly, so this also shows that AddKaime accepts a combination
    // already in the list.
    for (int i = 0; i < KaimeCapacity; ++i) ASSERT_EQ(race->AddKaime(1, static_cast<uint8_t>(i % 18 + 1), 0, 0), 1);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
    // A refusal for lack of room returns 0 like an invalid combination, but differs by leaving a
    // log entry.
    EXPECT_EQ(race->AddKaime(1, 2, 0, 0), 0);
    EXPECT_EQ(race->KaimeCount, KaimeCapacity);
    ASSERT_EQ(ErrorEntries(*Log).size(), 1u);
    EXPECT_NE(ErrorEntries(*Log)[0].find("処理 : RaceClass - 買い目追加関数"), std::string::npos);
    EXPECT_NE(ErrorEntries(*Log)[0].find("競馬場 = 05\r\nレース番号 = 11\r\n賭式 = 単勝\r\n買い目カウント = 4897\r\n目 = 2,0,0"),
              std::string::npos);
}

TEST_F(RaceKaimeTest, ResultsOfTheSelectedEntries) {
    auto race = EightRunners();
    race->ClearKaime(10);
    race->CalcKaimeKitaichi();  // an empty list writes nothing
    EXPECT_EQ(race->KaimeKitaichi, 0);

    AddEntry(*race, 350, 4);
    race->CalcKaimeKitaichi();
    // With one entry the combined odds are its own, 35.0; the expected value is 35.0 × 4 = 140 and
    // the evaluation value 4 × (140 − 100) = 160.
    EXPECT_DOUBLE_EQ(race->KaimeGoseiOdds, 35.0);
    EXPECT_DOUBLE_EQ(race->KaimeKitaichi, 140.0);
    EXPECT_DOUBLE_EQ(race->KaimeHyoukachi, 160.0);
    EXPECT_DOUBLE_EQ(race->KaimeTekichuRitsu, 4.0);

    race->ClearKaime(10);
    AddEntry(*race, 20, 30);
    AddEntry(*race, 20, 20);
    AddEntry(*race, 0, 5);       // hit rate without odds
    AddEntry(*race, 15, 40, 0);  // unselected
    race->CalcKaimeKitaichi();
    // Two bets at 2.0 combine to 1 / (1/2 + 1/2) = 1.0. The entry without odds adds nothing here
    // but does add its 5 to the rate, 30 + 20 + 5 = 55; the unselected entry counts in neither.
    EXPECT_DOUBLE_EQ(race->KaimeGoseiOdds, 1.0);
    EXPECT_DOUBLE_EQ(race->KaimeTekichuRitsu, 55.0);
    EXPECT_DOUBLE_EQ(race->KaimeKitaichi, 55.0);

    race->ClearKaime(10);
    AddEntry(*race, 0, 5);
    AddEntry(*race, 0, 6);
    // Without odds there is nothing to combine, so the odds and both values become 0 rather than a
    // division by zero, while the rates still add up to 11.
    race->CalcKaimeKitaichi();
    EXPECT_EQ(race->KaimeGoseiOdds, 0);
    EXPECT_EQ(race->KaimeKitaichi, 0);
    EXPECT_EQ(race->KaimeHyoukachi, 0);
    EXPECT_DOUBLE_EQ(race->KaimeTekichuRitsu, 11.0);
}

TEST_F(RaceKaimeTest, StakesByMethod) {
    auto race = EightRunners();
    int32_t count = -1;
    int64_t total = -1;

    race->ClearKaime(10);
    AddEntry(*race, 80, 12.34);
    AddEntry(*race, 90, 0.5, 0);  // unselected entries are staked too
    AddEntry(*race, 100, 0.05);
    // Method 1 stakes the amount per percent of hit rate in units of 100: 12.34 × 1000 = 12340
    // becomes 12300, 0.5 gives 500, and 0.05 gives 50, which is raised to 100.
    race->KaimeKingakuHaibun(1, 1000, count, total);
    EXPECT_EQ(race->Kaime[0].Kingaku, 12300);
    EXPECT_EQ(race->Kaime[1].Kingaku, 500);
    EXPECT_EQ(race->Kaime[2].Kingaku, 100);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(total, 12900);
    // Method 0 puts the same amount on each entry, here 3 × 300 = 900.
    race->KaimeKingakuHaibun(0, 300, count, total);
    EXPECT_EQ(race->Kaime[1].Kingaku, 300);
    EXPECT_EQ(total, 900);
    // An unknown method still writes both outputs, as zero.
    race->KaimeKingakuHaibun(7, 300, count, total);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 0);

    // Equal payout: enough for all, exactly one stake each, too little.
    race->ClearKaime(10);
    AddEntry(*race, 20, 30);
    AddEntry(*race, 40, 10);
    // Stakes go inversely to the odds: 800 at 2.0 and 400 at 4.0 both pay 1600.
    race->KaimeKingakuHaibun(2, 1200, count, total);
    EXPECT_EQ(race->Kaime[0].Kingaku, 800);
    EXPECT_EQ(race->Kaime[1].Kingaku, 400);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(total, 1200);

    race->ClearKaime(10);
    for (double rate : {3.0, 9.0, 1.0, 7.0, 5.0}) AddEntry(*race, 50, rate);
    race->KaimeKingakuHaibun(2, 500, count, total);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(race->Kaime[i].Kingaku, 100);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(total, 500);

    race->ClearKaime(10);
    for (double rate : {3.0, 9.0, 1.0, 7.0, 5.0}) AddEntry(*race, 50, rate);
    // 350 covers three units of 100, so the list is first sorted by hit rate and the top three
    // entries get one each. Afterwards an index no longer refers to the order of adding.
    race->KaimeKingakuHaibun(2, 350, count, total);
    const double sorted[] = {9, 7, 5, 3, 1};
    const int32_t stakes[] = {100, 100, 100, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(race->Kaime[i].TekichuRitsu, sorted[i]);
        EXPECT_EQ(race->Kaime[i].Kingaku, stakes[i]);
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(total, 300);  // what was staked, not the 350 given

    // An empty list: nothing to allocate a positive amount to.
    race->ClearKaime(10);
    // Reset to −1 so that outputs left untouched can be told from outputs set to zero.
    count = -1;
    total = -1;
    race->KaimeKingakuHaibun(2, 500, count, total);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(total, -1);
    race->KaimeKingakuHaibun(2, 0, count, total);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 0);
}

TEST_F(RaceKaimeTest, SortPutsTheHighestHitRatesFirst) {
    auto race = EightRunners();
    race->ClearKaime(100);
    // Repeated rates and a zero are included; the order among equal rates is left open.
    const std::vector<double> rates = {2, 8, 8, 1, 5, 9, 0, 3, 8, 4, 7, 6, 2, 2};
    for (double r : rates) AddEntry(*race, 10, r);
    race->SortKaime();
    std::vector<double> expected = rates;
    std::sort(expected.rbegin(), expected.rend());
    std::vector<int> horses;
    for (int i = 0; i < race->KaimeCount; ++i) {
        EXPECT_EQ(race->Kaime[i].TekichuRitsu, expected[static_cast<size_t>(i)]);
        horses.push_back(race->Kaime[i].Uma[1]);
    }
    // The sorted horse numbers must be exactly 1 to 14, which shows that no entry was lost or
    // doubled by the swaps.
    std::sort(horses.begin(), horses.end());
    for (int i = 0; i < race->KaimeCount; ++i) EXPECT_EQ(horses[static_cast<size_t>(i)], i + 1);  // whole entries moved
}
