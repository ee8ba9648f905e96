/*
 * Drives one bet list through its public calls and reads the outcome straight from its public
 * fields. Entries go in first; selection, sorting and stake allocation then work on what is
 * stored, so the table-driven tests clear the list before each case. Refusals come back as codes:
 * -906 for a full list, -902 for an empty one, -900 for a request that cannot be carried out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "RaceLogSupport.h"
#include "race/ClassTempKaime.h"

namespace {

class TempKaimeTest : public TAppFixture {
protected:
    TempKaimeTest() {
        Log->SetShowDialog(false);
        List->Clear();
    }
    // Normal 単勝 entries with the given stakes; score falls with the index.
    void AddStakes(const std::vector<int32_t>& stakes) {
        // Scores fall from 100 in steps of 1, so a sort by score keeps the order of adding and the
        // flags can be compared by position.
        for (size_t i = 0; i < stakes.size(); ++i)
            ASSERT_EQ(List->AddKaime(0, 1, static_cast<uint8_t>(i + 1), 0, 0, 100.0 - static_cast<double>(i), 35,
                                     stakes[i]),
                      0);
    }
    // Stops at KaimeCount, because Entries still has slots behind the last entry in use.
    std::vector<uint8_t> Selected() const {
        std::vector<uint8_t> out;
        for (int32_t i = 0; i < List->KaimeCount; ++i) out.push_back(List->Entries[static_cast<size_t>(i)].Selected);
        return out;
    }
    std::unique_ptr<TTempKaime> List = std::make_unique<TTempKaime>();
};

}  // namespace

TEST_F(TempKaimeTest, AddKeepsTheEntryAndRefusesTheEntryPastCapacity) {
    // The first argument lands in Num[1], the bet type in Num[2] and the runners in Num[3] to
    // Num[5]. Odds arrive in tenths (123 is 12.3), and a stake of 1550 gives 15 units of 100, the
    // rest being dropped.
    ASSERT_EQ(List->AddKaime(1, 6, 3, 12, 0, 42.5, 123, 1550), 0);
    const TTempKaimeEntry& e = List->Entries[0];
    EXPECT_EQ(e.Num, (std::array<uint8_t, 7>{0, 1, 6, 3, 12, 0, 0}));
    EXPECT_EQ(e.Odds, Currency::FromDouble(12.3));
    EXPECT_EQ(e.Kingaku, 1550);
    EXPECT_EQ(e.Maisu, 15);
    EXPECT_EQ(e.Selected, 0);
    // Starts at 1 because one entry is already in; the list is then exactly full.
    for (int i = 1; i < TTempKaime::Capacity; ++i) ASSERT_EQ(List->AddKaime(0, 1, 1, 0, 0, 1, 10, 100), 0);
    const int64_t total = List->TotalKingaku;
    // A refused entry must change neither the count nor the total.
    EXPECT_EQ(List->AddKaime(0, 1, 1, 0, 0, 1, 10, 100), -906);
    EXPECT_EQ(List->KaimeCount, 5000);
    EXPECT_EQ(List->TotalKingaku, total);
    List->Clear();
    EXPECT_EQ(List->KaimeCount, 0);
    EXPECT_EQ(List->TotalKingaku, 0);
    EXPECT_EQ(List->Entries[0].Kingaku, 0);
}

TEST_F(TempKaimeTest, SelectAgainstTheLimit) {
    struct Case {
        uint8_t Flag, Kind;
        int32_t Limit;
        int32_t Result;
        std::vector<uint8_t> Selected;  // in list order after the selection
    };
    // The stakes 600, 500 and 300 add up to 1400. Flag 0 ignores the limit. With flag 1, kind 0
    // takes all or nothing, and taking nothing still returns 0. Kind 1 takes 600, then stops
    // because 600 + 500 = 1100 is over 1000.
    const Case cases[] = {
        {0, 0, 0, 0, {1, 1, 1}},
        {1, 0, 1400, 0, {1, 1, 1}},  // the limit equals the total
        {1, 0, 1399, 0, {0, 0, 0}},
        // The second stake overflows and ends the walk, though the third fits.
        {1, 1, 1000, 0, {1, 0, 0}},
        {1, 2, 1000, -900, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Flag) << "/" << int(c.Kind) << "/" << c.Limit);
        List->Clear();
        AddStakes({600, 500, 300});
        EXPECT_EQ(List->SelectKaime(c.Flag, c.Kind, c.Limit), c.Result);
        EXPECT_EQ(Selected(), c.Selected);
        if (c.Result == 0) {
            int expected = 0;
            for (uint8_t s : c.Selected) expected += s;
            EXPECT_EQ(List->SelectedCount, expected);
        }
    }
    List->Clear();
    // An empty list is refused even with flag 0, where no limit applies.
    EXPECT_EQ(List->SelectKaime(0, 0, 0), -902);
}

TEST_F(TempKaimeTest, BestWithinTheLimitSortsByScoreAndCountsSubstitutes) {
    ASSERT_EQ(List->AddKaime(0, 1, 1, 0, 0, 10, 20, 300), 0);
    ASSERT_EQ(List->AddKaime(1, 1, 2, 0, 0, 30, 20, 300), 0);
    ASSERT_EQ(List->AddKaime(0, 1, 3, 0, 0, 30, 20, 300), 0);
    ASSERT_EQ(List->AddKaime(0, 1, 4, 0, 0, 20, 20, 300), 0);
    // Three stakes of 300 fill the limit of 900 exactly, so the lowest score, runner 1 at 10,
    // stays out. The sort moves the entries themselves, so an index taken before the call may
    // point to another entry afterwards.
    ASSERT_EQ(List->SelectKaime(1, 1, 900), 0);
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) order.push_back(List->Entries[static_cast<size_t>(i)].Num[3]);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 1}));  // equal scores keep their order
    EXPECT_EQ(Selected(), (std::vector<uint8_t>{1, 1, 1, 0}));
    EXPECT_EQ(List->SelectedCount, 3);
    // Only runner 2 was added with 1 as its first argument, and it is among the selected.
    EXPECT_EQ(List->DaiyoCount, 1);
}

// The padding to two digits decides the order: unpadded, 1-10-2 would read 1102 and come before
// 1210. The bet type is not part of the key, so type 8 stays ahead of type 1 when their runners
// are equal.
TEST_F(TempKaimeTest, SortByUmabanComparesTheTwoDigitTexts) {
    ASSERT_EQ(List->AddKaime(0, 7, 1, 10, 2, 0, 10, 100), 0);  // key 011002
    ASSERT_EQ(List->AddKaime(0, 8, 1, 2, 10, 0, 10, 100), 0);  // key 010210
    ASSERT_EQ(List->AddKaime(1, 1, 1, 2, 10, 0, 10, 100), 0);  // same key, stays after
    List->SortByUmaban();
    EXPECT_EQ(List->Entries[0].Num[2], 8);
    EXPECT_EQ(List->Entries[1].Num[2], 1);
    EXPECT_EQ(List->Entries[2].Num[2], 7);
}

TEST_F(TempKaimeTest, StakeAllocation) {
    struct Case {
        uint8_t Method;
        int32_t Amount;
        std::vector<double> Scores;  // odds 2.0, 4.0, ... with one entry each
        int32_t Result;
        std::vector<int32_t> Stakes;
        int64_t Total;
    };
    // Method 0 gives each entry the full amount. Method 1 turns score 25 into 100 x floor(2.5) =
    // 200, and score 7 into 0, raised to 100. Method 2 splits by the inverse of the odds: 800 at
    // 2.0 and 400 at 4.0 both pay 1600. It needs 100 per entry, so 200 for three is refused. A
    // refusal leaves the stakes as they were.
    const Case cases[] = {
        {0, 500, {10, 20}, 0, {500, 500}, 200},
        // 100 x floor(amount x score / 100), at least 100.
        {1, 100, {0.5}, 0, {100}, 100},
        {1, 10, {25, 7}, 0, {200, 100}, 200},
        // Exactly 100 yen per entry.
        {2, 300, {1, 1, 1}, 0, {100, 100, 100}, 300},
        {2, 1200, {1, 1}, 0, {800, 400}, 1200},
        {2, 200, {1, 1, 1}, -900, {100, 100, 100}, 300},
        {3, 500, {1}, -900, {100}, 100},
        {0, 0, {1}, -900, {100}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Method) << "/" << c.Amount);
        List->Clear();
        // Every entry starts at 100, which is what the refused cases must still show.
        for (size_t i = 0; i < c.Scores.size(); ++i)
            ASSERT_EQ(List->AddKaime(0, 1, static_cast<uint8_t>(i + 1), 0, 0, c.Scores[i],
                                     static_cast<int32_t>(20 * (i + 1)), 100),
                      0);
        EXPECT_EQ(List->KingakuHaibun(c.Method, c.Amount), c.Result);
        std::vector<int32_t> stakes;
        for (int32_t i = 0; i < List->KaimeCount; ++i) {
            const TTempKaimeEntry& e = List->Entries[static_cast<size_t>(i)];
            stakes.push_back(e.Kingaku);
            EXPECT_EQ(e.Maisu, e.Kingaku / 100);
        }
        EXPECT_EQ(stakes, c.Stakes);
        EXPECT_EQ(List->TotalKingaku, c.Total);
    }
    List->Clear();
    EXPECT_EQ(List->KingakuHaibun(0, 100), -902);
}

TEST_F(TempKaimeTest, MultiRaceListsGrowSelectedAndShareTheCounter) {
    List->ClearWin5();
    // Unlike AddKaime, this takes no leading flag: the five runners fill Num[1] to Num[5], and the
    // entry is selected from the start.
    ASSERT_EQ(List->AddKaimeWin5(1, 2, 3, 4, 5, 9.5, 12345.0, 200), 0);
    ASSERT_EQ(List->AddKaimeWin5(18, 2, 3, 4, 5, 1, 10, 100), 0);
    ASSERT_EQ(List->Win5Entries.size(), 2u);
    EXPECT_EQ(List->Win5Entries[0].Num, (std::array<uint8_t, 7>{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(List->Win5Entries[0].Selected, 1);
    EXPECT_EQ(List->Win5Entries[0].Odds, Currency::FromDouble(1234.5));
    EXPECT_EQ(List->Win5Entries[0].Maisu, 2);
    EXPECT_EQ(List->TotalKingaku, 300);
    // The counter goes back to 0 for the new list although the WIN5 entries stay, so KaimeCount
    // belongs to the list cleared last.
    List->ClearTripleUmatan();
    EXPECT_EQ(List->KaimeCount, 0);
    ASSERT_EQ(List->AddKaimeTripleUmatan(1, 2, 3, 4, 5, 6, 0, 10, 100), 0);
    EXPECT_EQ(List->TripleUmatanEntries[0].Num, (std::array<uint8_t, 7>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(List->Win5Entries.size(), 2u);  // only its own clear empties a list
    // Raising the counter alone is enough to be refused: capacity is checked against KaimeCount,
    // not the size of the vector, which holds one entry here.
    List->KaimeCount = TTempKaime::TripleUmatanCapacity;
    EXPECT_EQ(List->AddKaimeTripleUmatan(1, 2, 3, 4, 5, 6, 0, 10, 100), -906);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}
