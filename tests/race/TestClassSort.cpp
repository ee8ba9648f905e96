/*
 * Checks the record lists of TSort and the exact order its sorts leave behind, including the order
 * among equal scores. A list is prepared, filled by adding scores with horse numbers, sorted, and
 * read back by position. The normal, Win5 and triple lists have their own records but report
 * through one Count, so preparing a list must come before adding to it. Horse numbers serve as
 * record identities, because scores alone cannot show how ties were arranged. A simple recursive
 * quicksort supplies the expected order for random and heavily tied input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "race/ClassSort.h"

namespace {

// The quicksort as a plain recursion, for comparison on short lists.
template <typename Rec>
void ReferenceQuickSort(std::vector<Rec>& a, int start, int end) {
    // Sorts descending over an inclusive range. With equal scores nothing moves left of the pivot,
    // so the recursion goes about one level deep per record, which is why it suits short lists.
    if (start >= end) return;
    const int mid = (start + end) / 2;
    const Rec pivot = a[mid];
    // The middle record is saved as the pivot and its place filled from the start, leaving the
    // first slot free until the end.
    a[mid] = a[start];
    int k = start;
    // Records from start + 1 to k score higher than the pivot. The comparison is strict, so ties
    // stay on the right, and changing that would alter the expected order.
    for (int j = start + 1; j <= end; ++j)
        if (a[j].Score > pivot.Score) std::swap(a[j], a[++k]);
    // Slot k holds the last higher record; it moves to the free first slot and the pivot takes its
    // final place between both parts.
    a[start] = a[k];
    a[k] = pivot;
    ReferenceQuickSort(a, start, k - 1);
    ReferenceQuickSort(a, k + 1, end);
}

// Turns the first horse number into a letter. With AddScores that number is the add position, so
// "BA" means the second record added now comes first.
std::string Order(const TSort& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += static_cast<char>('A' + s.HorseOf(i, 0));
    return out;
}

class SortTest : public TUiClockFixture {
protected:
    void AddScores(const std::vector<double>& scores) {
        for (size_t i = 0; i < scores.size(); ++i) Sort.Add(scores[i], static_cast<int32_t>(i), 0, 0);
    }
    TSort Sort;
};

}  // namespace

TEST_F(SortTest, ExchangeSortsKeepAddOrderForEqualScores) {
    struct Case {
        std::vector<double> Scores;
        bool Desc;
        std::string Expected;
    } cases[] = {
        {{5, 5}, false, "AB"},
        {{5, 5}, true, "AB"},
        {{3, 1, 3, 0, 1}, false, "DBEAC"},
        {{3, 1, 3, 0, 1}, true, "ACBED"},
    };
    for (const Case& c : cases) {
        // The list has room for 18 but takes fewer records, so the sort must cut it to the count
        // or zeroed records would mix in.
        Sort.Prepare(18);
        AddScores(c.Scores);
        // Starting at -1 shows that the sort itself sets the count, even when it is zero.
        int32_t count = -1;
        EXPECT_EQ(c.Desc ? Sort.SortDesc(count) : Sort.SortAsc(count), 0);
        ASSERT_EQ(count, static_cast<int32_t>(c.Scores.size()));
        EXPECT_EQ(Sort.Length(), count);  // the list takes the added length
        EXPECT_EQ(Order(Sort, count), c.Expected);
    }
}

TEST_F(SortTest, EmptyListSortsToNothing) {
    Sort.Prepare(18);
    int32_t count = -1;
    EXPECT_EQ(Sort.SortDesc(count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Sort.Length(), 0);
    // After the sort the list is empty, so even the first position is out of range.
    EXPECT_THROW(Sort.HorseOf(0, 0), ERangeError);
}

TEST_F(SortTest, AddsBeyondTheListAreCountedAndPadWithZeroedRecords) {
    Sort.Prepare(3);
    Sort.Add(5, 1, 2, 3, 0.5, 0, 0);
    Sort.Add(7, 4, 5, 6);
    Sort.Add(-1, 7, 8, 9);
    Sort.Add(9, 10, 11, 12);  // not stored
    EXPECT_EQ(Sort.Count(), 4);
    int32_t count = 0;
    // The count is 4 but three records are stored, so the sort extends the list with a zeroed one.
    // The order becomes 7, 5, 0, -1: the padding ranks above a negative score, and the 9 is lost.
    ASSERT_EQ(Sort.SortDesc(count), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(Sort.Item(0).Score, 7);
    EXPECT_EQ(Sort.Item(1).Score, 5);
    EXPECT_EQ(Sort.Item(1).Extra[0], 0.5);
    EXPECT_EQ(Sort.Item(2).Score, 0);  // the padding record
    EXPECT_EQ(Sort.HorseOf(2, 0), 0);
    EXPECT_EQ(Sort.HorseOf(3, 2), 9);
    EXPECT_THROW(Sort.HorseOf(0, 3), ERangeError);
}

TEST_F(SortTest, PrepareWin5RestartsTheSharedCounterOnly) {
    Sort.Prepare(2);
    Sort.Add(1, 3, 0, 0);
    Sort.Add(2, 4, 0, 0);
    Sort.PrepareWin5();
    EXPECT_EQ(Sort.Count(), 0);
    EXPECT_EQ(Sort.LengthWin5(), TSort::Win5Capacity);
    // Only the counter went back to 0; position 1 still holds the second normal record added.
    EXPECT_EQ(Sort.HorseOf(1, 0), 4);  // the normal records are still there
    Sort.AddWin5(1, 2, 3, 4, 5, 0.25);
    EXPECT_EQ(Sort.Count(), 1);
    EXPECT_EQ(Sort.HorseOfWin5(0, 4), 5);
    EXPECT_EQ(Sort.HorseOfWin5(1, 0), 0);  // zeroed
    EXPECT_THROW(Sort.HorseOfWin5(0, 5), ERangeError);
    EXPECT_THROW(Sort.HorseOfWin5(TSort::Win5Capacity, 0), ERangeError);
}

TEST_F(SortTest, TripleUmatanRecordsReadBackInAddOrder) {
    Sort.PrepareTripleUmatan();
    EXPECT_EQ(Sort.LengthTripleUmatan(), TSort::TripleUmatanCapacity);
    Sort.AddTripleUmatan(1, 2, 3, 4, 5, 6, 9.5);
    // The lower score is added second and no sort follows, so position is simply add order.
    Sort.AddTripleUmatan(16, 15, 14, 13, 12, 11, 0.5);
    EXPECT_EQ(Sort.Count(), 2);
    EXPECT_EQ(Sort.HorseOfTripleUmatan(0, 5), 6);
    EXPECT_EQ(Sort.HorseOfTripleUmatan(1, 0), 16);
    EXPECT_EQ(Sort.ItemTripleUmatan(1).Score, 0.5);
    EXPECT_THROW(Sort.HorseOfTripleUmatan(0, 6), ERangeError);
}

TEST_F(SortTest, QuickSortOrdersAsItsPartitionDoes) {
    struct Case {
        std::vector<double> Scores;
        std::string Expected;
    } cases[] = {
        {{1, 3, 2, 3, 1}, "DBCAE"},  // equal scores do not keep their add order
        {{4, 4, 4, 4, 4}, "CADBE"},
        {{7}, "A"},
    };
    for (const Case& c : cases) {
        Sort.Prepare(static_cast<int32_t>(c.Scores.size()));
        AddScores(c.Scores);
        int32_t count = -1;
        Sort.QuickSortAll(count);
        ASSERT_EQ(count, static_cast<int32_t>(c.Scores.size()));
        EXPECT_EQ(Order(Sort, count), c.Expected);
    }
    Sort.Prepare(4);
    int32_t count = -1;
    Sort.QuickSortAll(count);  // nothing added
    EXPECT_EQ(count, 0);
    // The end is inclusive, so 4 lies beyond a list prepared for 4 records.
    EXPECT_THROW(Sort.QuickSort(0, 4), ERangeError);
    EXPECT_THROW(Sort.QuickSort(-1, 2), ERangeError);
}

TEST_F(SortTest, QuickSortMatchesThePlainRecursionOnTiedScores) {
    // A fixed seed produces the same lists on every run, so a failing round can be repeated.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + static_cast<int>(rng() % 60);
        // At most 6 different scores among up to 60 records make ties frequent.
        const int distinct = 1 + static_cast<int>(rng() % 6);
        std::vector<TSortRec> expected(static_cast<size_t>(n));
        Sort.Prepare(n);
        for (int i = 0; i < n; ++i) {
            const double score = static_cast<double>(rng() % distinct);
            Sort.Add(score, i, 0, 0);
            expected[static_cast<size_t>(i)].Score = score;
            expected[static_cast<size_t>(i)].Horse[0] = i;
        }
        // Any range from one record to the whole list can be drawn. The comparison covers the full
        // list, so records outside the range must not have moved.
        const int from = static_cast<int>(rng() % n);
        const int to = from + static_cast<int>(rng() % (n - from));
        Sort.QuickSort(from, to);
        ReferenceQuickSort(expected, from, to);
        for (int i = 0; i < n; ++i) ASSERT_EQ(Sort.HorseOf(i, 0), expected[static_cast<size_t>(i)].Horse[0]) << round;
    }
}

TEST_F(SortTest, Win5QuickSortOfALargeEqualBlockFinishesInThePartitionsOrder) {
    Sort.PrepareWin5();
    // A block of equal scores with a few higher ones, short enough to check
    // against the plain recursion.
    const int shortBlock = 3000;
    std::vector<TSortRecWin5> expected(shortBlock);
    for (int i = 0; i < shortBlock; ++i) {
        // Three records, 7, 1007 and 2007, score higher than the rest.
        const double score = i % 1000 == 7 ? 2.0 : 1.0;
        Sort.AddWin5(i, 0, 0, 0, 0, score);
        expected[static_cast<size_t>(i)].Score = score;
        expected[static_cast<size_t>(i)].Horse[0] = i;
    }
    int32_t count = 0;
    Sort.QuickSortAllWin5(count);
    ReferenceQuickSort(expected, 0, shortBlock - 1);
    for (int i = 0; i < shortBlock; ++i) ASSERT_EQ(Sort.HorseOfWin5(i, 0), expected[static_cast<size_t>(i)].Horse[0]);

    // The full list of equal scores.
    Sort.PrepareWin5();
    for (int i = 0; i < TSort::Win5Capacity; ++i) Sort.AddWin5(i, 0, 0, 0, 0, 0.5);
    Sort.QuickSortAllWin5(count);
    ASSERT_EQ(count, TSort::Win5Capacity);
    // As many positions as identities are read, so if none is unseen, none was lost or duplicated.
    std::vector<bool> seen(TSort::Win5Capacity);
    for (int i = 0; i < count; ++i) seen[static_cast<size_t>(Sort.HorseOfWin5(i, 0))] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
    // Each step of an equal block only exchanges its first and middle records.
    EXPECT_EQ(Sort.HorseOfWin5(0, 0), (TSort::Win5Capacity - 1) / 2);
}
