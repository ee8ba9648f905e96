/*
 * Takes the mark classes for horses, jockeys, trainers and races through one life cycle on real
 * database files: no mark, set, changed, deleted, deleted again. Their key types differ, so small
 * lambdas give them one shape and a single loop runs them. Results are checked through the class
 * and by reading the table directly, with the test clock moved between updates to show where the
 * mark date comes from. A second test covers the failure paths.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RaceTestSupport.h"
#include "platform/Clock.h"
#include "race/ClassMarkHorse.h"

namespace {

class MarkTest : public TRaceFixture {
protected:
    MarkTest() {
        SetupDatabase();
        Log->SetShowDialog(false);
    }
    // The row of the key in a mark table: its rank and mark date ("" and 0 without a row).
    bool Row(const std::string& table, const std::vector<TDbValue>& key, std::string& rank, TDateTime& date) {
        TTable t(Dm->conCustom, table, "PrimaryKey");
        t.SetReadOnly(true);
        t.Open();
        // Without a row this returns before touching rank and date, so a caller must check the
        // result before using them.
        if (!t.Seek(key)) return false;
        rank = t.GetString("ランク");
        if (t.HasField("マーク日付")) date = t.GetDateTime("マーク日付");
        return true;
    }
};

// One mark class behind a uniform face: get and update by one numeric key.
struct TMarkCase {
    const char* Table;
    std::function<void(int64_t, std::string&)> Get;
    std::function<int32_t(int64_t, const std::string&)> Update;
    // A plain function pointer, so the key lambdas cannot capture; the race case therefore repeats
    // its date instead of using the local day.
    std::vector<TDbValue> (*Key)(int64_t);
    bool Dated;
};

}  // namespace

TEST_F(MarkTest, SetChangeAndDeleteInEveryTable) {
    TMarkHorse horse;
    TMarkKishu kishu;
    TMarkChokyoshi chokyoshi;
    TMarkRace race;
    const TDateTime day = EncodeDate(2024, 6, 2);
    const TMarkCase cases[] = {
        {"マーク馬", [&](int64_t k, std::string& r) { horse.GetRank(k, r); },
         [&](int64_t k, const std::string& r) { return horse.UpdateRank(k, r); },
         [](int64_t k) { return std::vector<TDbValue>{k}; }, true},
        {"マーク騎手", [&](int64_t k, std::string& r) { kishu.GetRank(static_cast<int32_t>(k), r); },
         [&](int64_t k, const std::string& r) { return kishu.UpdateRank(static_cast<int32_t>(k), r); },
         [](int64_t k) { return std::vector<TDbValue>{k}; }, true},
        {"マーク調教師", [&](int64_t k, std::string& r) { chokyoshi.GetRank(static_cast<int32_t>(k), r); },
         [&](int64_t k, const std::string& r) { return chokyoshi.UpdateRank(static_cast<int32_t>(k), r); },
         [](int64_t k) { return std::vector<TDbValue>{k}; }, true},
        {"マークレース", [&](int64_t k, std::string& r) { race.GetRank("05", static_cast<uint8_t>(k), day, r); },
         [&](int64_t k, const std::string& r) { return race.UpdateRank("05", static_cast<uint8_t>(k), day, r); },
         [](int64_t k) { return std::vector<TDbValue>{EncodeDate(2024, 6, 2), "05", k}; }, false},
    };
    for (const TMarkCase& c : cases) {
        SCOPED_TRACE(c.Table);
        // 2019104321 still fits in 32 bits, so the casts for jockeys and trainers keep its value.
        // The race case casts its key to an 8-bit race number and needs a small one.
        const int64_t key = c.Dated ? 2019104321 : 11;
        std::string rank = "x", stored;
        TDateTime date;
        // rank goes in as "x", so an empty result proves that GetRank clears it when there is no
        // mark.
        c.Get(key, rank);
        EXPECT_EQ(rank, "");  // no mark

        FixedClock.Current = EncodeDateTime(2024, 6, 1, 9, 30, 0);
        ASSERT_EQ(c.Update(key, "B"), 0);
        ASSERT_TRUE(Row(c.Table, c.Key(key), stored, date));
        EXPECT_EQ(stored, "B");
        if (c.Dated) {
            EXPECT_EQ(date, EncodeDate(2024, 6, 1));  // the day, without the time
        }

        // Two days later, so a change that kept the first mark date would show.
        FixedClock.Current = EncodeDateTime(2024, 6, 3, 18, 0, 0);
        ASSERT_EQ(c.Update(key, "C"), 0);
        c.Get(key, rank);
        EXPECT_EQ(rank, "C");
        ASSERT_TRUE(Row(c.Table, c.Key(key), stored, date));
        if (c.Dated) {
            EXPECT_EQ(date, EncodeDate(2024, 6, 3));
        }

        // An empty rank removes the row instead of storing an empty mark.
        ASSERT_EQ(c.Update(key, ""), 0);
        EXPECT_FALSE(Row(c.Table, c.Key(key), stored, date));
        EXPECT_EQ(c.Update(key, ""), 0);  // nothing to delete
        c.Get(key, rank);
        EXPECT_EQ(rank, "");
    }
}

TEST_F(MarkTest, UpdatesReportTheirFailure) {
    TMarkKishu kishu;
    TMarkHorse horse;
    // A horse number beyond the column's 32 bits marks no other horse.
    EXPECT_EQ(horse.UpdateRank(int64_t{1} << 33, "A"), -999);
    Dm->conCustom.Close();
    // On a closed connection the update does not throw: it returns -999 and leaves an entry in the
    // log.
    EXPECT_EQ(kishu.UpdateRank(1001, "A"), -999);
    EXPECT_TRUE(LogContains("処理 : マーク騎手クラス - マーク騎手更新"));
    std::string rank;
    TMarkRace race;
    EXPECT_ANY_THROW(race.GetRank("05", 1, EncodeDate(2024, 6, 2), rank));  // reads leave the failure to the caller
}
