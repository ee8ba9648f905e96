/*
 * Fixes the rules by which a race object holds and derives its data: array bounds, what a change
 * of race clears or keeps, when corrections are saved, and how sale flags, popularity, bracket
 * counts and average hit rates are computed. The tests fill the object's fields by hand in place
 * of the loaders, then call one step and compare. Many steps depend on whether odds were read,
 * which the tests simulate by setting HatsubaiFlag; SetRace resets those flags, so they are set
 * after it. Database files are needed just for the cursor test at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceTestSupport.h"
#include "platform/Exceptions.h"

namespace {

class RaceTest : public TRaceFixture {};

// The kind count must be in the catalogue before a race is created, so it goes through the
// fixture's constructor: one more than MaxSisuKinds, the smallest count that must fail.
class RaceWideCatalogueTest : public TRaceFixture {
protected:
    RaceWideCatalogueTest() : TRaceFixture(MaxSisuKinds + 1) {}
};

}  // namespace

TEST_F(RaceTest, PerKindArraysFollowTheCatalogue) {
    auto race = NewRace();
    EXPECT_EQ(race->KindCount(), 5);
    EXPECT_EQ(race->SisuLoaded.Count(), 5);
    EXPECT_EQ(race->Members[24].HensokuTanshoRitsu[3].Count(), 5);
    // Index 4 is the last of the five kinds, so this reads the final element; index 5 is the first
    // that throws.
    EXPECT_EQ(race->SisuBorder[4], Currency::FromInt(99999));
    // A kind beyond the catalogue, a runner beyond 24 and a bracket beyond 8 fail.
    EXPECT_THROW(race->Members[1].SisuValue[5], ERangeError);
    EXPECT_THROW(race->HoseiLoaded[-1], ERangeError);
    EXPECT_THROW(race->Members[25], ERangeError);
    EXPECT_THROW(race->WakuInfo[9], ERangeError);
    EXPECT_THROW(race->KumibanTable.Umaren[1][1], ERangeError);  // pairs only ascending
    EXPECT_THROW(race->Kaime[KaimeCapacity], ERangeError);
    // Past performances: the setting's cells plus one.
    EXPECT_EQ(race->SeisekiCellCount, 5);
    EXPECT_EQ(race->Members[1].Seiseki.size(), 6u);
    // Changing the setting alone does not resize the cells of an existing race. After the reset, a
    // setting of 2 gives 2 + 1 = 3 cells.
    Config->DenmaCellDspCount = 2;
    race->ResetSeisekiCellCount();
    EXPECT_EQ(race->Members[24].Seiseki.size(), 3u);
    // -1 means not determined yet. It has to differ from 0, which is a real result: a race with
    // four registered runners pays no places.
    EXPECT_EQ(race->FukushoPlaces, -1);
    EXPECT_EQ(race->BachuLines[18], std::string(212, ' '));
}

TEST_F(RaceWideCatalogueTest, MoreKindsThanTheObjectHoldsFailCreation) {
    EXPECT_THROW(NewRace(), ERangeError);
}

// Puts a non-default value into many areas of the object, moves to another race and checks which
// values survive. A new field that belongs to one race should be added to one of the two groups of
// checks.
TEST_F(RaceTest, SetRaceClearsThePerRaceStateAndKeepsTheRest) {
    auto race = NewRace();
    race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
    race->TorokuTosu = 16;
    race->DataKubun = "2";
    race->HeikinTekichuRitsu[4] = 1.5;
    race->YukoTosu = 15;
    race->SisuLoaded[2] = true;
    race->HoseiLoaded[0] = true;
    race->SisuBorder[1] = Currency::FromInt(50);
    race->SisuLineKubun[3] = 2;
    race->WakuCheck[4] = 2;
    race->WakuInfo[2].MemberCount = 2;
    // This reference is read again after the second SetRace, so the test also relies on the
    // runners being reset in place and not reallocated.
    TMemberInfo& m = race->Members[3];
    m.Bamei = "ホース";
    m.ScratchFlag = 1;
    m.CheckMark[4] = 1;
    m.SisuValue[4] = 55.5;
    m.HensokuTanshoRitsu[2][1] = Currency::FromInt(12);
    m.Seiseki[0].RaceRyakusho = "ダービー";
    m.NextOlderDate = EncodeDate(2026, 1, 4);
    race->OddsKubun = "3";
    race->OddsJikoku = "15:30";
    race->KumibanTable.Sanrentan[3][1][2].Odds = 1234;
    race->KumibanTable.Sanrentan[3][1][2].TekichuRitsu = Currency::FromInt(2);
    race->KumibanTable.Umatan[1][2].Ninki = 7;
    race->KumibanTable.Umatan[1][2].Kitaichi = Currency::FromInt(90);
    race->ChakujunTable.Tansho[1].Odds = 25;
    race->DenmaTable.Wakuren[1][1].Odds = 25;
    race->HatsubaiFlag[1] = 1;
    race->Hyosu[8] = 9000;
    race->FukushoPlaces = 3;
    race->JusokuRitsuText = " 85";
    race->ShosoRitsu[6] = 200;
    race->Kaime[4896].Kingaku = 300;
    race->KaimeCount = 1;
    race->DaiyoResult[2].Kakeshiki = 6;
    race->RaceMarkRank = "A";
    race->BachuLines[1] = "line";
    race->HaraimodoshiRitsu[8] = 72.5;

    // Course, number and date all differ from the first call, so a part of the key that was not
    // taken over would show.
    race->SetRace("06", 1, EncodeDate(2026, 6, 1), 0);

    EXPECT_EQ(race->KeibajoCode, "06");
    EXPECT_EQ(race->RaceNo, 1);
    EXPECT_EQ(race->KaisaiDate, EncodeDate(2026, 6, 1));
    // Cleared.
    EXPECT_FALSE(race->SisuLoaded[2]);
    EXPECT_FALSE(race->HoseiLoaded[0]);
    EXPECT_EQ(race->SisuBorder[1], Currency::FromInt(99999));
    EXPECT_EQ(race->SisuLineKubun[3], 0);
    EXPECT_EQ(race->WakuCheck[4], 0);
    EXPECT_EQ(race->WakuInfo[2].MemberCount, 0);
    EXPECT_EQ(m.Bamei, "");
    EXPECT_EQ(m.ScratchFlag, 0);
    EXPECT_EQ(m.CheckMark[4], 0);
    EXPECT_EQ(m.SisuValue[4], 0);
    EXPECT_EQ(m.HensokuTanshoRitsu[2][1], Currency{});
    EXPECT_EQ(race->OddsKubun, "");
    EXPECT_EQ(race->OddsJikoku, "");
    EXPECT_EQ(race->KumibanTable.Sanrentan[3][1][2].Odds, 0);
    EXPECT_EQ(race->KumibanTable.Umatan[1][2].Ninki, 0);
    EXPECT_EQ(race->HatsubaiFlag[1], 0);
    EXPECT_EQ(race->Hyosu[8], 0);
    EXPECT_EQ(race->FukushoPlaces, -1);
    EXPECT_EQ(race->JusokuRitsuText, "");
    EXPECT_EQ(race->ShosoRitsu[6], 0);
    // Kept until the loaders overwrite them.
    EXPECT_EQ(race->TorokuTosu, 16);
    EXPECT_EQ(race->DataKubun, "2");
    EXPECT_EQ(race->HeikinTekichuRitsu[4], 1.5);
    EXPECT_EQ(race->YukoTosu, 15);
    EXPECT_EQ(m.Seiseki[0].RaceRyakusho, "ダービー");
    EXPECT_EQ(m.NextOlderDate, EncodeDate(2026, 1, 4));
    // The same cell whose Odds were just found to be 0. SetRace clears Odds and Ninki in this
    // table but leaves TekichuRitsu and Kitaichi, so those two can still belong to the previous
    // race until they are computed again.
    EXPECT_EQ(race->KumibanTable.Sanrentan[3][1][2].TekichuRitsu, Currency::FromInt(2));
    EXPECT_EQ(race->KumibanTable.Umatan[1][2].Kitaichi, Currency::FromInt(90));
    EXPECT_EQ(race->ChakujunTable.Tansho[1].Odds, 25);
    EXPECT_EQ(race->DenmaTable.Wakuren[1][1].Odds, 25);
    EXPECT_EQ(race->Kaime[4896].Kingaku, 300);
    EXPECT_EQ(race->KaimeCount, 1);
    EXPECT_EQ(race->DaiyoResult[2].Kakeshiki, 6);
    EXPECT_EQ(race->RaceMarkRank, "A");
    EXPECT_EQ(race->BachuLines[1], "line");
    EXPECT_EQ(race->HaraimodoshiRitsu[8], 72.5);
}

// The last argument of SetRace decides about unsaved corrections: 1 writes the kinds marked in
// HoseiModified, 0 discards them. Either way the marks are gone afterwards.
TEST_F(RaceTest, SetRaceWritesChangedCorrectionsOnlyWhenFlushing) {
    LoadCatalogue();
    auto race = NewRace();
    const TDateTime day = EncodeDate(2026, 5, 31);
    // The path depends on kind and day but not on the race, so the races of one day share a file
    // and the key at the start of the line tells them apart.
    auto file = [&](int kind) { return Sisu.GetHoseiFilePath(kind, "2026", "0531"); };
    race->SetRace("05", 11, day, 1);
    race->TorokuTosu = 2;
    race->Members[2].HoseiValue[0] = 1.5;
    race->Members[1].HoseiValue[1] = -3;
    race->HoseiModified[0] = true;
    race->HoseiModified[1] = true;
    race->SetRace("05", 12, day, 1);
    // Written for the race being left, before anything was cleared.
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file(0), bytes));
    // Twelve characters of key (date, course 05, race 11), then five per runner. Runner 1 has no
    // correction and stays blank, runner 2 gives "  1.5", so 12 + 5 + 5 = 22 characters are
    // compared.
    EXPECT_EQ(bytes.substr(0, 22), "202605310511       1.5");
    ASSERT_TRUE(ReadFileBytes(file(1), bytes));
    // Here runner 1 holds the value, so "   -3" follows the key directly: 12 + 5 = 17 characters.
    EXPECT_EQ(bytes.substr(0, 17), "202605310511   -3");
    EXPECT_FALSE(race->HoseiModified[0]);
    // Kind 2 was not marked as modified, so saving the other two must not create its file.
    EXPECT_FALSE(FileExists(file(2)));
    // The busy state entered while saving must be left again, or the depth would stay above 0.
    EXPECT_EQ(Ui.BusyDepth, 0);

    race->TorokuTosu = 1;
    race->Members[1].HoseiValue[2] = 4;
    race->HoseiModified[2] = true;
    race->SetRace("05", 1, EncodeDate(2026, 6, 1), 0);
    EXPECT_FALSE(FileExists(file(2)));
    EXPECT_FALSE(race->HoseiModified[2]);  // dropped
}

TEST_F(RaceTest, SetRaceKeyKeepsWhatIsLoaded) {
    auto race = NewRace();
    race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
    race->SisuLoaded[0] = true;
    race->KumibanTable.Tansho[3].Odds = 45;
    // Unlike SetRace, this replaces just the three key fields. Loaded flags and odds stay, so they
    // may describe a different race from the key.
    race->SetRaceKey("06", 2, EncodeDate(2026, 6, 7));
    EXPECT_EQ(race->KeibajoCode, "06");
    EXPECT_EQ(race->RaceNo, 2);
    EXPECT_TRUE(race->SisuLoaded[0]);
    EXPECT_EQ(race->KumibanTable.Tansho[3].Odds, 45);
    EXPECT_EQ(race->RaceDetailText(), "開催日 = 2026/06/07\r\n競馬場 = 06\r\nレース番号 = 2");
}

// Before odds are read, the answer for bet types 3 and 4 comes from the date and the registered
// runners. With eight runners, type 3 is not sold from 2005 on and type 4 is not sold before 2005;
// with nine, both are sold in either period.
TEST_F(RaceTest, SaleRuleBeforeOddsAndSaleFlagsAfter) {
    auto race = NewRace();
    const TDateTime before = EncodeDate(2004, 12, 31);
    const TDateTime from = EncodeDate(2005, 1, 1);
    struct Case {
        TDateTime Date;
        uint8_t Runners;
        bool Wakuren, Umaren;
    } cases[] = {
        {from, 8, false, true},
        {before, 8, true, false},
        {from, 9, true, true},
        {before, 9, true, true},
        {from, 2, false, true},
    };
    for (const Case& c : cases) {
        // SetRace clears the sale flags, which keeps every case on the rule for races without
        // odds. It does not reset TorokuTosu, so the count is set for each case.
        race->SetRace("05", 1, c.Date, 0);
        race->TorokuTosu = c.Runners;
        EXPECT_EQ(race->IsHatsubai(3), c.Wakuren);
        EXPECT_EQ(race->IsHatsubai(4), c.Umaren);
        for (uint8_t t : {1, 2, 5, 6, 7, 8}) EXPECT_TRUE(race->IsHatsubai(t));
        EXPECT_EQ(race->HasOddsData(), 0);
    }
    // Odds read: the flags answer, whatever the runner count.
    race->SetRace("05", 1, from, 0);
    race->TorokuTosu = 16;
    race->HatsubaiFlag.Fill(1);
    // Sixteen runners would make type 3 sold by the rule, so a false answer can come from the flag
    // alone.
    race->HatsubaiFlag[3] = 0;
    EXPECT_FALSE(race->IsHatsubai(3));
    EXPECT_TRUE(race->IsHatsubai(4));
    EXPECT_EQ(race->HasOddsData(), 1);
    // Bet types run from 1 to 8; the values just outside both ends throw instead of answering
    // false.
    EXPECT_THROW(race->IsHatsubai(9), ERangeError);
    EXPECT_THROW(race->IsHatsubai(0), ERangeError);
}

TEST_F(RaceTest, OddsKindCaptions) {
    auto race = NewRace();
    race->OddsJikoku = "14:05";
    struct Case {
        const char* Kubun;
        uint8_t Predicted;
        const char* Caption;
    } cases[] = {
        {"1", 0, "中間オッズ(14:05)"}, {"2", 0, "前日オッズ"}, {"3", 0, "最終オッズ"},
        {"4", 0, "確定オッズ"},        {"5", 0, "確定オッズ"}, {"8", 0, "予想オッズ"},
        {"1", 1, "予測オッズ"},        {"8", 1, "予測オッズ"}, {"", 1, "オッズ未取得"},
        {"7", 0, "オッズ未取得"},      {"x", 1, "オッズ未取得"},
    };
    // The predicted flag changes the caption only for a known odds kind: "1" and "8" become 予測オッズ,
    // while "" and "x" still report that no odds were read. The caption starts as "old" so that a
    // case leaving it untouched fails.
    for (const Case& c : cases) {
        race->OddsKubun = c.Kubun;
        std::string caption = "old";
        race->GetOddsKubunText(c.Predicted, caption);
        EXPECT_EQ(caption, c.Caption) << c.Kubun << " " << int(c.Predicted);
    }
}

TEST_F(RaceTest, PopularityFromWinOdds) {
    auto race = NewRace();
    race->SetRace("05", 1, EncodeDate(2026, 5, 31), 0);
    SetRunners(*race, {1, 2, 3, 4, 5, 6});
    const int32_t odds[] = {35, 0, 21, 35, 0, 12};
    for (int i = 1; i <= 6; ++i) race->KumibanTable.Tansho[i].Odds = odds[i - 1];
    race->Members[5].ScratchFlag = 1;  // scratched: keeps its popularity
    race->Members[5].TanshoNinki = 99;

    race->SetTanshoNinkiFromOdds();  // no odds read yet: nothing happens
    EXPECT_EQ(race->Members[1].TanshoNinki, 0);

    race->HatsubaiFlag[1] = 1;
    race->DataKubun = "5";  // results final: only the unconditional form runs
    race->SetTanshoNinkiFromOdds();
    EXPECT_EQ(race->Members[1].TanshoNinki, 0);
    race->SetTanshoNinki();
    // Starters are ranked by ascending odds, ties by runner number: runner 2 (0), 6 (12), 3 (21),
    // 1 (35), 4 (35). Odds of 0 take part and come first. Runner 5 is scratched, gets no rank and
    // keeps its 99.
    const uint8_t expected[] = {4, 1, 3, 5, 99, 2};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(race->Members[i].TanshoNinki, expected[i - 1]) << i;

    race->DataKubun = "2";
    // With 50, runner 2 drops from first to last of the five starters, and runner 1 moves up from
    // 4 to 3.
    race->KumibanTable.Tansho[2].Odds = 50;
    race->SetTanshoNinkiFromOdds();
    EXPECT_EQ(race->Members[2].TanshoNinki, 5);
    EXPECT_EQ(race->Members[1].TanshoNinki, 3);
}

TEST_F(RaceTest, PopularityOfMoreThanEighteenStartersFailsWithoutChanges) {
    auto race = NewRace();
    race->SetRace("05", 1, EncodeDate(2026, 5, 31), 0);
    SetRunners(*race, std::vector<uint8_t>(19, 0));
    race->HatsubaiFlag[1] = 1;
    race->Members[1].TanshoNinki = 7;
    // The limit must be checked before the first rank is written, since the next line expects
    // runner 1 to keep its old 7.
    EXPECT_THROW(race->SetTanshoNinki(), ERangeError);
    EXPECT_EQ(race->Members[1].TanshoNinki, 7);
    race->Members[19].ScratchFlag = 2;  // eighteen starters fit
    race->SetTanshoNinki();
    // No odds were set, so the starters tie at 0 and rank by number, which gives runner 18 rank
    // 18. Scratch flag 2 excludes a runner just as 1 does.
    EXPECT_EQ(race->Members[18].TanshoNinki, 18);
}

TEST_F(RaceTest, BracketsAndAverageHitRates) {
    auto race = NewRace();
    race->SetRace("05", 1, EncodeDate(2026, 5, 31), 0);
    SetRunners(*race, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8});
    race->CalcWakuAndHeikinTekichuRitsu();
    EXPECT_EQ(race->YukoTosu, 16);
    EXPECT_EQ(race->WakuInfo[8].MemberCount, 2);
    EXPECT_EQ(race->WakuInfo[8].ActiveCount, 2);
    // Places within a bracket count from 1 and hold runner numbers in ascending order.
    EXPECT_EQ(race->WakuInfo[8].Members[1], 15);
    EXPECT_EQ(race->WakuInfo[8].Members[2], 16);
    // Each rate is 100 divided by the number of combinations of 16 starters: 16 to win, 16 x 15 /
    // 2 = 120 pairs, 240 ordered pairs, 560 trios, 3360 ordered trios. Types 2 and 5 have three
    // winning results, hence 300.
    EXPECT_EQ(race->HeikinTekichuRitsu[1], 6.25);
    EXPECT_EQ(race->HeikinTekichuRitsu[2], 18.75);
    // Eight brackets form 8 x 7 / 2 = 28 pairs, and each bracket with two starters adds a pair
    // with itself: 28 + 8 = 36.
    EXPECT_EQ(race->HeikinTekichuRitsu[3], 100.0 / 36);
    EXPECT_EQ(race->HeikinTekichuRitsu[4], 100.0 / 120);
    EXPECT_EQ(race->HeikinTekichuRitsu[5], 300.0 / 120);
    EXPECT_EQ(race->HeikinTekichuRitsu[6], 100.0 / 240);
    EXPECT_EQ(race->HeikinTekichuRitsu[7], 100.0 / 560);
    EXPECT_EQ(race->HeikinTekichuRitsu[8], 100.0 / 3360);
    EXPECT_EQ(race->FukushoPlaces, 3);

    // One runner of each bracket scratched: no bracket has two starters.
    for (int i = 1; i <= 16; i += 2) race->Members[i].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    EXPECT_EQ(race->YukoTosu, 8);
    EXPECT_EQ(race->WakuInfo[1].MemberCount, 2);
    EXPECT_EQ(race->WakuInfo[1].ActiveCount, 1);
    // MemberCount still includes the scratched runners, but same-bracket pairs depend on
    // ActiveCount. With one starter per bracket none is added and 28 pairs remain.
    EXPECT_EQ(race->HeikinTekichuRitsu[3], 100.0 / 28);
    EXPECT_EQ(race->HeikinTekichuRitsu[1], 12.5);
}

TEST_F(RaceTest, AveragesOfOneOrNoStarter) {
    auto race = NewRace();
    race->SetRace("05", 1, EncodeDate(2026, 5, 31), 0);
    SetRunners(*race, {1, 3});
    race->Members[2].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    EXPECT_EQ(race->YukoTosu, 1);
    // Type 2 is 300 / 1 and is not capped at 100. Type 3 takes brackets 1 to 3, so 3 x 2 / 2 = 3
    // pairs, although the runner in bracket 3 is scratched. Types needing two or more starters
    // give 0.
    const double one[] = {100, 300, 100.0 / 3, 0, 0, 0, 0, 0};  // 枠連 from the highest bracket 3
    for (int t = 1; t <= 8; ++t) EXPECT_EQ(race->HeikinTekichuRitsu[t], one[t - 1]) << t;

    race->Members[1].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    EXPECT_EQ(race->YukoTosu, 0);
    // No starter gives 0 instead of a division by zero. Type 3 keeps 100 / 3 because its bracket
    // count ignores scratches.
    for (int t = 1; t <= 8; ++t) EXPECT_EQ(race->HeikinTekichuRitsu[t], t == 3 ? 100.0 / 3 : 0) << t;
}

TEST_F(RaceTest, PlacesPaidFollowTheRegisteredRunnersUntilOddsAreRead) {
    auto race = NewRace();
    struct Case {
        int Runners;
        int32_t Places;
    } cases[] = {{4, 0}, {5, 2}, {7, 2}, {8, 3}};
    for (const Case& c : cases) {
        race->SetRace("05", 1, EncodeDate(2026, 5, 31), 0);
        SetRunners(*race, std::vector<uint8_t>(static_cast<size_t>(c.Runners), 0));
        // Two scratches in each case show that registered runners decide: eight registered still
        // pay three places with six starters left.
        race->Members[1].ScratchFlag = 1;
        race->Members[2].ScratchFlag = 2;
        race->CalcWakuAndHeikinTekichuRitsu();
        EXPECT_EQ(race->FukushoPlaces, c.Places) << c.Runners;
    }
    race->HatsubaiFlag[1] = 1;
    // The last case left eight registered runners, which would give 3, so a remaining 2 proves
    // that the value was not derived again.
    race->FukushoPlaces = 2;
    race->CalcWakuAndHeikinTekichuRitsu();
    EXPECT_EQ(race->FukushoPlaces, 2);  // kept once odds were read
}

TEST_F(RaceTest, BracketOutOfRangeOrOverfullFailsTheStep) {
    auto race = NewRace();
    SetRunners(*race, {9});
    EXPECT_THROW(race->CalcWakuAndHeikinTekichuRitsu(), ERangeError);
    // Bracket 1 is valid here; five runners are more than one bracket can hold, so the step
    // throws.
    SetRunners(*race, {1, 1, 1, 1, 1});
    EXPECT_THROW(race->CalcWakuAndHeikinTekichuRitsu(), ERangeError);
}

TEST_F(RaceTest, AboveAverageThresholdIsRoundedToTwoDecimals) {
    auto race = NewRace();
    race->HeikinTekichuRitsu[1] = 6.25;
    // The threshold itself counts as reached, so the comparison is "at least".
    EXPECT_TRUE(race->IsOverHeikinTekichuRitsu(1, 6.25));
    EXPECT_FALSE(race->IsOverHeikinTekichuRitsu(1, 6.2499));
    Config->KitaichiTohyoHeikinTekichuRitsuKeisu = 1.5;
    race->HeikinTekichuRitsu[3] = 100.0 / 28;  // x 1.5 = 5.357..., threshold 5.36
    EXPECT_TRUE(race->IsOverHeikinTekichuRitsu(3, 5.36));
    // 5.3599 lies above the unrounded 5.357 but below 5.36, so it separates a rounded threshold
    // from an unrounded one.
    EXPECT_FALSE(race->IsOverHeikinTekichuRitsu(3, 5.3599));
    EXPECT_THROW(race->IsOverHeikinTekichuRitsu(9, 1), ERangeError);
}

TEST_F(RaceTest, EachObjectReadsThroughItsOwnCursors) {
    {
        auto orphan = NewRace();
        // A race can be created without a data module; it is the access to a table that throws.
        EXPECT_THROW(orphan->RaceTable(), Exception);  // no data module yet
    }
    TdmdQV& dm = SetupDatabase();
    auto card = NewRace();
    auto backTest = NewRace(1);
    EXPECT_TRUE(card->RaceTable().Active());
    EXPECT_TRUE(card->RunnerTable().Active());
    EXPECT_TRUE(backTest->RaceTable().Active());
    EXPECT_TRUE(backTest->RunnerTable().Active());
    EXPECT_NE(&card->RunnerTable(), &backTest->RunnerTable());
    EXPECT_TRUE(card->RaceTable().ReadOnly());
    dm.tblRefRace.Open();
    // Destroying one race must close its own cursors alone: the other race's tables and the data
    // module's shared table stay open.
    backTest.reset();  // a window closes
    EXPECT_TRUE(card->RaceTable().Active());
    EXPECT_TRUE(card->RunnerTable().Active());
    EXPECT_TRUE(dm.tblRefRace.Active());
    // The key order is date, course, race number. The new database holds no races, so the search
    // returns false and does not throw.
    EXPECT_FALSE(card->RaceTable().Seek({TDbValue(EncodeDate(2026, 5, 31)), TDbValue("05"), TDbValue(int32_t{11})}));
}
