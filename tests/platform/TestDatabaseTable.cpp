// Table cursor over the real per-runner and custom schemas: seeks, moves,
// editing, typed fields.
#include <gtest/gtest.h>

#include "DatabaseTestSupport.h"
#include "platform/DatabaseTable.h"

namespace {

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

struct TRunner {
    const char* Name;
    TDateTime Date;
    const char* Course;
    int Race, Horse, Ketto;
};

// Inserted in this order; 馬名 names the row.
const TRunner kRunners[] = {
    {"r1", D(2024, 6, 1), "05", 1, 1, 100}, {"r2", D(2024, 6, 1), "05", 1, 2, 200},
    {"r3", D(2024, 6, 1), "05", 1, 3, 300}, {"r4", D(2024, 6, 1), "05", 2, 1, 100},
    {"r5", D(2024, 6, 1), "06", 1, 1, 400}, {"r6", D(2024, 6, 2), "05", 1, 1, 200},
    {"r7", D(2024, 5, 26), "05", 11, 5, 100}, {"r8", D(2024, 6, 1), "44", 1, 1, 0},
    {"r9", D(2024, 6, 1), "44", 1, 2, 0},   {"r10", D(2024, 6, 3), "05", 1, 1, -1},  // -1: no horse number
};

class RunnerTable : public ::testing::Test {
protected:
    RunnerTable() {
        path = tmp.Dir() + "racese.mdb";
        CreateDatabase(path, SchemaSql("racese.mdb"));
        db.SetFileName(path);
        db.Open();
        TTable t(db, "馬毎レース情報");
        t.Open();
        for (const auto& r : kRunners) {
            t.Append();
            t.SetString("馬名", r.Name);
            t.SetDateTime("開催年月日", r.Date);
            t.SetString("競馬場コード", r.Course);
            t.SetInteger("レース番号", r.Race);
            t.SetInteger("馬番", r.Horse);
            if (r.Ketto >= 0) t.SetInteger("血統登録番号", r.Ketto);
            t.Post();
        }
    }
    // The key columns and the name of a row in edit or insert mode, at course 05.
    static void SetRunner(TTable& t, TDateTime date, int race, int horse, const char* name) {
        t.SetDateTime("開催年月日", date);
        t.SetString("競馬場コード", "05");
        t.SetInteger("レース番号", race);
        t.SetInteger("馬番", horse);
        t.SetString("馬名", name);
    }
    std::string Walk(TTable& t, bool forward) {
        std::string s;
        if (forward) {
            for (t.First(); !t.Eof(); t.Next()) s += t.GetString("馬名") + " ";
        } else {
            for (t.Last(); !t.Bof(); t.Prior()) s += t.GetString("馬名") + " ";
        }
        return s;
    }
    TTempDir tmp;
    std::string path;
    TDatabase db;
};

TEST_F(RunnerTable, SeeksOnCompositeKeysAndPrefixes) {
    using O = TSeekOption;
    struct TCase {
        const char* Index;
        std::vector<TDbValue> Key;
        O Option;
        const char* Expected;  // "" = not found
    };
    const TCase cases[] = {
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 2}, O::FirstEq, "r2"},
        {"PrimaryKey", {D(2024, 6, 1), "05"}, O::FirstEq, "r1"},
        {"PrimaryKey", {D(2024, 6, 1), "05"}, O::LastEq, "r4"},
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 0}, O::FirstEq, ""},
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 0}, O::After, "r1"},  // a race's lowest horse number
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 3}, O::After, "r4"},
        {"PrimaryKey", {D(2024, 6, 1), "05", 1}, O::After, "r4"},     // past every row of the prefix
        {"PrimaryKey", {D(2024, 6, 1), "05", 2}, O::After, "r5"},
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 9}, O::AfterEq, "r4"},
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 2}, O::AfterEq, "r2"},
        {"PrimaryKey", {D(2024, 6, 4), "10", 99}, O::Before, "r10"},
        {"PrimaryKey", {D(2024, 6, 3), "05", 99}, O::Before, "r10"},
        {"PrimaryKey", {D(2024, 6, 3), "05"}, O::Before, "r6"},
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 1}, O::Before, "r7"},
        {"PrimaryKey", {D(2024, 6, 1), "05", 1, 1}, O::BeforeEq, "r1"},
        {"PrimaryKey", {D(2024, 6, 1), "06"}, O::BeforeEq, "r5"},
        {"PrimaryKey", {D(2024, 6, 1), "07"}, O::BeforeEq, "r5"},
        {"PrimaryKey", {D(2024, 5, 1)}, O::Before, ""},
        {"PrimaryKey", {D(2024, 6, 3)}, O::After, ""},
        {"PrimaryKey", {D(2024, 6, 1), "54"}, O::LastEq, ""},
        {"PrimaryKey", {D(2024, 6, 1), "44"}, O::LastEq, "r9"},
        {"PrimaryKey", {"2024/06/01", "05", "1", "2"}, O::FirstEq, "r2"},  // converted to the key's types
        // SeisekiKey: horse ascending, race date newest first.
        {"SeisekiKey", {100, D(2024, 6, 1)}, O::After, "r7"},  // the newest race before
        {"SeisekiKey", {100, D(2024, 6, 2)}, O::After, "r1"},
        {"SeisekiKey", {100, D(2024, 5, 26)}, O::After, "r6"},  // no older race: the next horse
        {"SeisekiKey", {100, D(2024, 6, 1)}, O::FirstEq, "r1"},
        {"SeisekiKey", {100, D(2024, 6, 1)}, O::LastEq, "r4"},
        {"SeisekiKey", {100, D(2024, 6, 1)}, O::Before, "r9"},
        {"SeisekiKey", {200}, O::FirstEq, "r6"},
        {"SeisekiKey", {200}, O::LastEq, "r2"},
        {"SeisekiKey", {0}, O::LastEq, "r9"},
        {"SeisekiKey", {250}, O::AfterEq, "r3"},
        // Null sorts first.
        {"SeisekiKey", {TDbValue::Null()}, O::FirstEq, "r10"},
        {"SeisekiKey", {TDbValue::Null()}, O::After, "r8"},
        {"SeisekiKey", {0}, O::Before, "r10"},
        {"SeisekiKey", {TDbValue::Null()}, O::Before, ""},
    };
    TTable t(db, "馬毎レース情報");
    t.SetReadOnly(true);
    t.Open();
    for (const auto& c : cases) {
        t.SetIndexName(c.Index);
        bool found = t.Seek(c.Key, c.Option);
        SCOPED_TRACE(std::string(c.Index) + " expecting " + c.Expected);
        EXPECT_EQ(found, *c.Expected != 0);
        EXPECT_EQ(t.GetString("馬名"), c.Expected);
        EXPECT_EQ(t.Eof(), !found);
    }
    t.SetIndexName("");
    EXPECT_THROW(t.Seek({1}), EDatabaseError);
    t.SetIndexName("PrimaryKey");
    EXPECT_THROW(t.Seek({D(2024, 6, 1), "05", 1, 1, 9}), EDatabaseError);
    EXPECT_THROW(t.SetIndexName("NoSuchKey"), EDatabaseError);
}

TEST_F(RunnerTable, MovesBothWaysAcrossEqualKeys) {
    TTable t(db, "馬毎レース情報", "SeisekiKey");
    t.Open();
    EXPECT_EQ(Walk(t, true), "r10 r8 r9 r1 r4 r7 r6 r2 r3 r5 ");
    EXPECT_EQ(Walk(t, false), "r5 r3 r2 r6 r7 r4 r1 r9 r8 r10 ");
    t.SetIndexName("PrimaryKey");
    EXPECT_EQ(Walk(t, true), "r7 r1 r2 r3 r4 r5 r8 r9 r6 r10 ");
    EXPECT_EQ(Walk(t, false), "r10 r6 r9 r8 r5 r4 r3 r2 r1 r7 ");
    t.SetIndexName("");
    EXPECT_EQ(Walk(t, true), "r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 ");
    EXPECT_EQ(t.RecordCount(), 10);

    // Eof stays on the last row; Prior from there moves back one.
    t.SetIndexName("SeisekiKey");
    t.Last();
    EXPECT_TRUE(t.Eof());
    t.Next();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.GetString("馬名"), "r5");
    t.Prior();
    EXPECT_EQ(t.GetString("馬名"), "r3");
    t.First();
    EXPECT_TRUE(t.Bof());
    t.Prior();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.GetString("馬名"), "r10");
    // The index changes under the current row.
    t.Seek({100, D(2024, 6, 1)}, TSeekOption::LastEq);
    t.SetIndexName("PrimaryKey");
    t.Next();
    EXPECT_EQ(t.GetString("馬名"), "r5");
    // An index named while the table is closed orders it once reopened.
    t.Close();
    t.Open();
    EXPECT_EQ(t.GetString("馬名"), "r7");
    t.Close();
    t.SetIndexName("SeisekiKey");
    t.Open();
    EXPECT_EQ(t.GetString("馬名"), "r10");
    EXPECT_EQ(Walk(t, false), "r5 r3 r2 r6 r7 r4 r1 r9 r8 r10 ");
}

TEST_F(RunnerTable, DeletingAMiddleRowMakesTheRowAfterItCurrent) {
    const struct {
        const char* Index;
        const char* Deleted;
        const char* After;
        const char* Before;
    } cases[] = {
        {"SeisekiKey", "r1", "r4", "r9"},  // the next row of the same key
        {"SeisekiKey", "r7", "r6", "r4"},
        {"PrimaryKey", "r3", "r4", "r2"},
        {"", "r5", "r6", "r4"},  // no index: insertion order
    };
    TTable t(db, "馬毎レース情報");
    t.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Index) + " " + c.Deleted);
        t.SetIndexName(c.Index);
        for (t.First(); !t.Eof() && t.GetString("馬名") != c.Deleted; t.Next()) {
        }
        ASSERT_EQ(t.GetString("馬名"), c.Deleted);
        t.Delete();
        EXPECT_EQ(t.GetString("馬名"), c.After);
        EXPECT_FALSE(t.Eof());
        EXPECT_FALSE(t.Bof());
        t.Prior();
        EXPECT_EQ(t.GetString("馬名"), c.Before);
    }
    EXPECT_EQ(t.RecordCount(), 6);
}

TEST_F(RunnerTable, RunnersOfOneRaceFromTheSeek) {
    TTable t(db, "馬毎レース情報", "PrimaryKey");
    t.Open();
    ASSERT_TRUE(t.Seek({D(2024, 6, 1), "05", 1, 0}, TSeekOption::After));
    std::string names;
    while (!t.Eof() && t.GetInteger("レース番号") == 1 && t.GetString("競馬場コード") == "05") {
        names += t.GetString("馬名");
        t.Next();
    }
    EXPECT_EQ(names, "r1r2r3");
}

TEST_F(RunnerTable, SecondConnectionSeesPostedRowsOnItsNextSeek) {
    TDatabase other(path);
    other.Open();
    TTable reader(other, "馬毎レース情報", "PrimaryKey");
    reader.Open();
    EXPECT_FALSE(reader.Seek({D(2024, 6, 9), "05", 1, 1}));
    TTable writer(db, "馬毎レース情報", "PrimaryKey");
    writer.Open();
    writer.Append();
    SetRunner(writer, D(2024, 6, 9), 1, 1, "新");
    writer.Post();
    ASSERT_TRUE(reader.Seek({D(2024, 6, 9), "05", 1, 1}));
    EXPECT_EQ(reader.GetString("馬名"), "新");
}

// A row begun as new is written only when its own key is the one given and
// no row holds it; otherwise nothing is written and there is no current row.
TEST_F(RunnerTable, AppendNewWritesOnlyAKeyNoRowHolds) {
    struct TCase {
        const char* What;
        TDateTime Date;
        int Race, Horse;  // given as the key
        int RowHorse;     // the row's own 馬番
        bool Written;
        const char* AtRowKey;  // the row under the row's own key afterwards
    } cases[] = {
        {"new key", D(2024, 6, 9), 1, 1, 1, true, "new"},
        {"key of r2", D(2024, 6, 1), 1, 2, 2, false, "r2"},
        {"row holds another key", D(2024, 6, 9), 2, 1, 2, false, ""},
    };
    TTable t(db, "馬毎レース情報", "PrimaryKey");
    t.Open();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        t.AppendNew({c.Date, "05", c.Race, c.Horse});
        SetRunner(t, c.Date, c.Race, c.RowHorse, "new");
        t.Post();
        EXPECT_EQ(t.HasRow(), c.Written);
        EXPECT_EQ(t.State(), TDataSetState::Browse);
        if (c.Written) EXPECT_EQ(t.GetString("馬名"), "new");
        else EXPECT_TRUE(t.Eof());
        t.Seek({c.Date, "05", c.Race, c.RowHorse});
        EXPECT_EQ(t.GetString("馬名"), c.AtRowKey);
    }
    EXPECT_EQ(t.RecordCount(), 11);

    // A plain insert of the same columns on a taken key still fails.
    t.Append();
    SetRunner(t, D(2024, 6, 1), 1, 2, "dup");
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();

    // Only a whole key of a unique index proves a key new.
    EXPECT_THROW(t.AppendNew({D(2024, 6, 9), "05", 3}), EDatabaseError);
    t.SetIndexName("SeisekiKey");
    EXPECT_THROW(t.AppendNew({100, D(2024, 6, 9)}), EDatabaseError);
    EXPECT_EQ(t.RecordCount(), 11);
}

TEST_F(RunnerTable, ClosingTheConnectionClosesItsTables) {
    TTable t(db, "馬毎レース情報", "PrimaryKey");
    t.Open();
    db.Close();
    EXPECT_FALSE(t.Active());
    EXPECT_THROW(t.Next(), EDatabaseError);
    EXPECT_THROW(t.Open(), EDatabaseError);
    db.Open();
    t.Open();
    EXPECT_EQ(t.GetString("馬名"), "r7");
}

// ---------------------------------------------------------------------------

class MarkTable : public ::testing::Test {
protected:
    MarkTable() {
        path = tmp.Dir() + "custom.mdb";
        CreateDatabase(path, SchemaSql("custom.mdb"));
        db.SetFileName(path);
        db.Open();
    }
    void Mark(TTable& t, int horse, const char* rank) {
        t.Append();
        t.SetInteger("血統登録番号", horse);
        t.SetString("ランク", rank);
        t.SetDateTime("マーク日付", EncodeDate(2024, 6, 1));
        t.Post();
    }
    TTempDir tmp;
    std::string path;
    TDatabase db;
};

TEST_F(MarkTable, AppendEditDeleteAndWhereTheCursorGoes) {
    TTable t(db, "マーク馬", "PrimaryKey");
    t.Open();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_TRUE(t.IsNull("ランク"));
    Mark(t, 30, "A");
    Mark(t, 10, "B");
    Mark(t, 20, "C");
    EXPECT_EQ(t.GetInteger("血統登録番号"), 20);  // the posted row is current

    ASSERT_TRUE(t.Seek({10}));
    t.Edit();
    t.SetString("ランク", "D");
    t.Post();
    ASSERT_TRUE(t.Seek({10}));
    EXPECT_EQ(t.GetString("ランク"), "D");

    t.Delete();  // the next row in key order becomes current
    EXPECT_EQ(t.GetInteger("血統登録番号"), 20);
    t.Last();
    t.Delete();  // the last row: the one before it
    EXPECT_EQ(t.GetInteger("血統登録番号"), 20);
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_THROW(t.Delete(), EDatabaseError);
}

TEST_F(MarkTable, PendingRowsArePostedByMovesAndDroppedByCancelAndClose) {
    TTable t(db, "マーク馬", "PrimaryKey");
    t.Open();
    Mark(t, 10, "A");
    Mark(t, 20, "A");
    t.First();
    t.Edit();
    t.SetString("ランク", "E");
    t.Next();  // posts
    ASSERT_TRUE(t.Seek({10}));
    EXPECT_EQ(t.GetString("ランク"), "E");

    t.Edit();
    t.SetString("ランク", "B");
    t.Cancel();
    EXPECT_EQ(t.GetString("ランク"), "E");

    t.Append();
    t.SetInteger("血統登録番号", 30);
    t.Cancel();  // back on the row current before
    EXPECT_EQ(t.GetInteger("血統登録番号"), 10);
    t.Append();
    t.SetInteger("血統登録番号", 30);
    t.Close();
    t.Open();
    EXPECT_EQ(t.RecordCount(), 2);
}

// A posted row is read back when it is first read, so a writer that seeks on
// never pays for it; what it reads is the stored row all the same.
TEST_F(MarkTable, APostedRowReadsAsStored) {
    TTable t(db, "マーク馬", "PrimaryKey");
    t.Open();
    Mark(t, 10, "A");
    Mark(t, 20, "B");
    t.Append();
    t.SetInteger("血統登録番号", 15);
    t.Post();
    EXPECT_TRUE(t.IsNull("ランク"));  // not assigned
    EXPECT_EQ(t.GetInteger("血統登録番号"), 15);

    t.Edit();
    t.SetString("ランク", "C");
    t.Post();
    t.Edit();  // edited again at once: the fields set now are what it reads
    t.SetDateTime("マーク日付", EncodeDate(2024, 6, 2));
    EXPECT_EQ(t.GetString("ランク"), "C");
    EXPECT_EQ(t.GetDateTime("マーク日付"), EncodeDate(2024, 6, 2));
    t.Post();

    TDatabase other(path);
    other.Open();
    other.ExecSQL("UPDATE \"マーク馬\" SET \"ランク\" = 'Z' WHERE \"血統登録番号\" = 15");
    EXPECT_EQ(t.GetString("ランク"), "Z");
    EXPECT_EQ(t.GetDateTime("マーク日付"), EncodeDate(2024, 6, 2));
    t.Next();  // on from the posted row's key
    EXPECT_EQ(t.GetInteger("血統登録番号"), 20);
    t.Append();
    t.SetInteger("血統登録番号", 5);
    t.Post();
    t.Delete();  // the row after it becomes current
    EXPECT_EQ(t.GetInteger("血統登録番号"), 10);
}

TEST_F(MarkTable, RefusedPostsKeepTheRowForCancel) {
    TTable t(db, "マーク馬", "PrimaryKey");
    t.Open();
    Mark(t, 10, "A");
    t.Append();
    t.SetString("ランク", "B");  // no key: the NOT NULL key refuses it
    EXPECT_THROW(t.Post(), EDatabaseError);
    EXPECT_EQ(t.State(), TDataSetState::Insert);
    t.SetInteger("血統登録番号", 10);  // a key that exists
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_THROW(t.SetString("ランク", "C"), EDatabaseError);  // not in edit mode

    TTable ro(db, "マーク馬", "PrimaryKey");
    ro.SetReadOnly(true);
    ro.Open();
    EXPECT_THROW(ro.Edit(), EDatabaseError);
    EXPECT_THROW(ro.Append(), EDatabaseError);
    EXPECT_THROW(ro.Delete(), EDatabaseError);
    EXPECT_EQ(ro.GetString("ランク"), "A");
}

TEST_F(MarkTable, RaceKeyTablesTakeDatesAsKeys) {
    TTable t(db, "マークレース", "PrimaryKey");
    t.Open();
    t.Append();
    t.SetDateTime("開催年月日", EncodeDate(2024, 6, 1));
    t.SetString("競馬場コード", "05");
    t.SetWord("レース番号", 11);
    t.SetString("ランク", "A");
    t.Post();
    EXPECT_TRUE(t.Seek({EncodeDate(2024, 6, 1), "05", 11}));
    EXPECT_FALSE(t.Seek({EncodeDate(2024, 6, 1), "05", 12}));
    EXPECT_FALSE(t.Seek({EncodeDateTime(2024, 6, 1, 12, 0, 0), "05", 11}));
}

}  // namespace
