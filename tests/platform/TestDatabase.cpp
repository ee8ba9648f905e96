// Connections, transactions, failures, statements and typed values.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "DatabaseTestSupport.h"
#include "platform/DatabaseTable.h"

namespace {

// Gives each test a new horse.mdb built from the real schema, a connection to it and a table on
// that connection. Members are destroyed in reverse order of declaration, so the order matters:
// the table goes before the connection it refers to, and the folder goes last, once the file is
// closed.
class HorseDb : public ::testing::Test {
protected:
    HorseDb() {
        path = tmp.Dir() + "horse.mdb";
        CreateDatabase(path, SchemaSql("horse.mdb"));
        db.SetFileName(path);
        db.Open();
    }
    // The stored value as SQLite holds it: its type and its text.
    std::string Raw(const std::string& column, int horse = 1) {
        // Reads past the typed getters, so a test sees the stored form, such as
        // "integer:1455200000". Joining text with NULL gives NULL in SQL, which is why an empty
        // column shows up as IsNull and not as "null:". The column name is quoted because some
        // names contain a space.
        TStatement st(db, "SELECT typeof(\"" + column + "\") || ':' || \"" + column +
                              "\" AS v FROM 競走馬マスタ WHERE 血統登録番号 = :id");
        st.SetParam("id", horse);
        if (!st.Step()) return "(no row)";
        std::string v = st.IsNull(0) ? "null" : st.GetString(0);
        st.Reset();
        return v;
    }
    // Leaves the new row unposted: the caller sets the other fields and calls Post. Returning the
    // table lets the first setter be chained. Tests call this repeatedly, so Open also has to work
    // on a table that is already open.
    TTable& NewHorse(int horse = 1) {
        t.Open();
        t.Append();
        t.SetInteger("血統登録番号", horse);
        return t;
    }
    TTempDir tmp;
    std::string path;
    TDatabase db;
    TTable t{db, "競走馬マスタ", "PrimaryKey"};
};

TEST_F(HorseDb, JapaneseTextIsUtf8InTheFileAndCp932Outside) {
    NewHorse().SetString("馬名", "ディープインパクト");
    t.SetString("3代血統情報 馬名1", "ｻﾝﾃﾞｰｻｲﾚﾝｽ①");
    t.Post();
    // hex() shows the bytes in the file. GetString would convert them back and hide a mistake made
    // in both directions.
    TStatement st(db, "SELECT hex(馬名) FROM 競走馬マスタ");
    ASSERT_TRUE(st.Step());
    EXPECT_EQ(st.GetString(0), Hex(U8(u8"ディープインパクト")));
    st.Reset();
    EXPECT_EQ(t.GetString("馬名"), "ディープインパクト");
    EXPECT_EQ(t.GetString("3代血統情報 馬名1"), "ｻﾝﾃﾞｰｻｲﾚﾝｽ①");

    // Text columns keep at most their size in characters, a double-byte one counting one.
    t.Edit();
    t.SetString("調教師名略称", "１２３４５６７８９");  // TEXT(8)
    t.SetString("招待地域名", "abcdefghijklmnopqrstuvwxyz");  // TEXT(20)
    t.Post();
    // Excess text is cut without an error. Eight double-byte characters are sixteen CP932 bytes,
    // so a limit counted in bytes would have kept only four of them.
    EXPECT_EQ(t.GetString("調教師名略称"), "１２３４５６７８");
    EXPECT_EQ(t.GetString("招待地域名"), "abcdefghijklmnopqrst");
}

// The column decides the stored form, not the setter used. Money columns hold integers scaled by
// 10000, so 145520 becomes 1455200000, the integer 12 becomes 120000 and the text "1.5" becomes
// 15000. Dates are text, with a time part only when the time is not midnight.
TEST_F(HorseDb, TypedFieldsStoreByTheirColumnsConventions) {
    NewHorse();
    t.SetDateTime("生年月日", EncodeDate(2002, 3, 25));
    t.SetDateTime("データ作成年月日", EncodeDateTime(2024, 6, 1, 10, 30, 0, 600));
    t.SetCurrency("平地本賞金累計", Currency::FromInt(145520));
    t.SetInteger("障害本賞金累計", 12);
    t.SetString("平地付加賞金累計", "1.5");
    t.SetCurrency("3代血統情報 繁殖登録番号1", Currency::FromInt(9999999999LL));
    t.SetWord("性別コード", 1);
    // Blanks around a number are ignored.
    t.SetString("毛色コード", " 3 ");
    t.SetSmallInt("脚質傾向1", -5);
    t.SetString("馬記号コード", "");  // empty text makes a number column Null
    t.Post();

    struct TCase {
        const char* Column;
        const char* Raw;
        const char* AsString;
    } const cases[] = {
        {"生年月日", "text:2002-03-25", "2002/03/25"},
        {"データ作成年月日", "text:2024-06-01 10:30:01", "2024/06/01 10:30:01"},
        {"平地本賞金累計", "integer:1455200000", "145520"},
        {"障害本賞金累計", "integer:120000", "12"},
        {"平地付加賞金累計", "integer:15000", "1.5"},
        {"3代血統情報 繁殖登録番号1", "integer:99999999990000", "9999999999"},
        {"性別コード", "integer:1", "1"},
        {"毛色コード", "integer:3", "3"},
        {"脚質傾向1", "integer:-5", "-5"},
        {"馬記号コード", "null", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(Raw(c.Column), c.Raw);
        EXPECT_EQ(t.GetString(c.Column), c.AsString);
    }
    EXPECT_EQ(t.GetDateTime("生年月日"), EncodeDate(2002, 3, 25));
    EXPECT_EQ(t.GetCurrency("平地本賞金累計"), Currency::FromInt(145520));
    EXPECT_EQ(t.GetInteger("平地本賞金累計"), 145520);
    EXPECT_EQ(t.GetInt64("3代血統情報 繁殖登録番号1"), 9999999999LL);
    // 9999999999 fits the column but not a 32-bit integer, whose largest value is 2147483647. The
    // getter throws instead of cutting the value down.
    EXPECT_THROW(t.GetInteger("3代血統情報 繁殖登録番号1"), ERangeError);
    EXPECT_EQ(t.GetInteger("平地付加賞金累計"), 2);  // 1.5 to even
    // The stored -5 is valid for this column; it is the unsigned return type that cannot hold it.
    EXPECT_THROW(t.GetWord("脚質傾向1"), ERangeError);
    EXPECT_EQ(t.GetSmallInt("脚質傾向1"), -5);
    EXPECT_TRUE(t.IsNull("馬記号コード"));
    EXPECT_EQ(t.GetInteger("馬記号コード"), 0);
    EXPECT_EQ(t.GetDateTime("産地名"), TDateTime(0.0));  // Null reads as zero
    // The kind comes from the column, though SQLite holds a plain integer here and plain text for
    // the date. A column without a value gives Null whatever its type.
    EXPECT_EQ(t.GetValue("平地本賞金累計").Kind, TDbValue::TKind::Currency);
    EXPECT_EQ(t.GetValue("生年月日").Kind, TDbValue::TKind::Date);
    EXPECT_EQ(t.GetValue("馬名").Kind, TDbValue::TKind::Null);
    EXPECT_THROW(t.GetString("無い列"), EDatabaseError);
}

TEST_F(HorseDb, StoredTimesRoundToTheNearestSecondHalvesUp) {
    const struct {
        TDateTime Time;
        const char* Raw;
    } cases[] = {
        {EncodeDateTime(2024, 6, 1, 10, 30, 0, 499), "text:2024-06-01 10:30:00"},
        {EncodeDateTime(2024, 6, 1, 10, 30, 0, 500), "text:2024-06-01 10:30:01"},
        {EncodeDateTime(2024, 6, 1, 10, 30, 0, 600), "text:2024-06-01 10:30:01"},
        {EncodeDateTime(2024, 6, 1, 23, 59, 59, 500), "text:2024-06-02"},  // into the next day
    };
    // The horse number is the primary key, so each case needs a new one to be posted as its own
    // row.
    int horse = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Raw);
        NewHorse(++horse).SetDateTime("データ作成年月日", c.Time);
        t.Post();
        // In the last case 23:59:59.500 rounds up to midnight of the next day, and midnight is
        // stored without a time, leaving just "2024-06-02".
        EXPECT_EQ(Raw("データ作成年月日", horse), c.Raw);
    }
}

TEST_F(HorseDb, ValuesOutsideTheirColumnAreRefused) {
    NewHorse();
    // The range cases lie just outside their columns: 256 and -1 for a byte, 32768 for a 16-bit
    // and 2147483648 for a 32-bit integer. The others cannot be converted at all, such as a date
    // for a number, or 30 February.
    struct TCase {
        const char* Column;
        TDbValue Value;
        bool Range;  // ERangeError, else EConvertError
    } const cases[] = {
        {"性別コード", 256, true},        {"性別コード", -1, true},
        {"脚質傾向1", 32768, true},       {"調教師コード", 2147483648LL, true},
        {"性別コード", "x", false},       {"性別コード", "1.5", false},
        {"性別コード", EncodeDate(2024, 1, 1), false},
        {"生年月日", "2024/02/30", false}, {"生年月日", Currency::FromInt(1), false},
        {"平地本賞金累計", "12円", false},
    };
    // A refused value leaves the appended row open for editing, so the same row can still be
    // filled and posted below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Column);
        if (c.Range) {
            EXPECT_THROW(t.SetValue(c.Column, c.Value), ERangeError);
        } else {
            EXPECT_THROW(t.SetValue(c.Column, c.Value), EConvertError);
        }
    }
    // Whole numbers from other types round half to even.
    t.SetCurrency("調教師コード", Currency::FromRaw(25000));
    t.SetFloat("生産者コード", 3.5);
    t.SetString("生年月日", "2024-02-29");
    t.Post();
    // Raw 25000 is 2.5 at four decimals and goes to its even neighbour 2, while 3.5 goes to 4.
    EXPECT_EQ(t.GetInteger("調教師コード"), 2);
    EXPECT_EQ(t.GetInteger("生産者コード"), 4);
    EXPECT_EQ(t.GetDateTime("生年月日"), EncodeDate(2024, 2, 29));
}

TEST_F(HorseDb, RolledBackTransactionLeavesNothing) {
    // A second connection sees only what is committed, so it tells a real rollback from one that
    // merely cleared the first connection's view.
    TDatabase reader(path);
    reader.Open();
    TTable seen(reader, "競走馬マスタ", "PrimaryKey");
    seen.Open();

    db.BeginTrans();
    EXPECT_TRUE(db.InTransaction());
    NewHorse(1);
    t.Post();
    NewHorse(2);
    t.Post();
    EXPECT_FALSE(seen.Seek({1}));  // not visible before commit
    db.RollbackTrans();
    t.First();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(seen.RecordCount(), 0);

    db.BeginTrans();
    NewHorse(3);
    t.Post();
    db.CommitTrans();
    // The reader was not reopened: Seek has to look in the file again to find a row committed
    // since the last call.
    EXPECT_TRUE(seen.Seek({3}));

    // With no transaction open, commit and rollback are errors, and so is a second BeginTrans
    // inside an open one; transactions do not nest.
    EXPECT_THROW(db.CommitTrans(), EDatabaseError);
    EXPECT_THROW(db.RollbackTrans(), EDatabaseError);
    db.BeginTrans();
    EXPECT_THROW(db.BeginTrans(), EDatabaseError);
    db.Close();  // rolls back
    db.Open();
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(HorseDb, DeferredSyncHoldsAcrossReopensAndEndsSyncingInFull) {
    // Asks SQLite itself, so the test checks the setting in force and not merely the flag kept by
    // TDatabase. Reset ends the read before the next step.
    auto mode = [&] {
        TStatement st(db, "PRAGMA synchronous");
        st.Step();
        const int64_t v = st.GetInt64(0);
        st.Reset();
        return v;
    };
    const int64_t kNormal = 1, kFull = 2;
    EXPECT_EQ(mode(), kFull);
    // SQLite keeps this setting per connection and forgets it on closing. TDatabase therefore has
    // to remember the request and apply it again in Open.
    db.SetDeferredSync(true);
    EXPECT_EQ(mode(), kNormal);
    db.BeginTrans();
    NewHorse(1);
    t.Post();
    db.CommitTrans();
    db.Close();
    db.Open();  // a reconnect inside the bulk write keeps deferring
    EXPECT_EQ(mode(), kNormal);
    EXPECT_NO_THROW(db.Flush());
    db.SetDeferredSync(false);
    EXPECT_FALSE(db.DeferredSync());
    EXPECT_EQ(mode(), kFull);
    db.Close();
    EXPECT_NO_THROW(db.Flush());  // closed: nothing but the file itself
    TDatabase reader(path);
    reader.Open();
    TTable seen(reader, "競走馬マスタ", "PrimaryKey");
    seen.Open();
    EXPECT_TRUE(seen.Seek({1}));
}

// The log written through the program's own file layer is one plain SQLite
// reads: through the open index by another connection, and from a copy by
// recovery, which checks every frame against the one before.
TEST_F(HorseDb, ItsLogIsOnePlainSqliteReadsAndRecovers) {
    db.ExecSQL("PRAGMA wal_autocheckpoint=0");  // every commit stays in the log
    db.SetDeferredSync(true);                   // and no commit syncs it, as in an import
    // Forty batches of 25 number the horses from 1 to 1000 without gaps.
    for (int batch = 0; batch < 40; ++batch) {
        db.BeginTrans();
        for (int i = 1; i <= 25; ++i) {
            NewHorse(batch * 25 + i).SetString("馬名", "馬" + std::to_string(batch * 25 + i));
            t.Post();
        }
        db.CommitTrans();
    }
    // One commit larger than the system takes in one write.
    db.ExecSQL("CREATE TABLE big (x BLOB)");
    db.ExecSQL(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO big SELECT zeroblob(1000) FROM n");
    // Makes sure the data is still in the log. Had it been moved into the main file, both reads
    // below would pass without testing the log.
    ASSERT_GT(std::filesystem::file_size(path + "-wal"), 400u * 1024);
    const std::string copy = tmp.Dir() + "copy.mdb";
    std::filesystem::copy_file(path, copy);
    // The log must keep the database's name plus "-wal", or SQLite would not find it. The
    // shared-memory index is left behind on purpose, which forces recovery to rebuild it from the
    // log.
    std::filesystem::copy_file(path + "-wal", copy + "-wal");
    // Uses the plain SQLite API with none of the program's file layer. When a step fails, the
    // error text is returned in place of the counts, so the failed comparison shows the reason.
    auto rows = [](const std::string& file) {
        sqlite3* raw = nullptr;
        std::string got = "cannot open";
        // Without the create flag a missing file is an error and not a new empty database.
        if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            const std::string sql =
                U8(u8"SELECT count(*) || ' ' || coalesce(sum(length(\"馬名\")), 0) || ' ' || "
                   u8"(SELECT count(*) FROM big) FROM \"競走馬マスタ\"");
            sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
            got = st && sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                                                       : sqlite3_errmsg(raw);
            sqlite3_finalize(st);
        }
        sqlite3_close(raw);
        return got;
    };
    // The names are 馬 plus the number: 9 of 2 characters, 90 of 3, 900 of 4 and one of 5 make 18 +
    // 270 + 3600 + 5 = 3893.
    EXPECT_EQ(rows(path), "1000 3893 300");
    EXPECT_EQ(rows(copy), "1000 3893 300");
}

TEST_F(HorseDb, LockedFileFailsAtOnceWithAClearMessage) {
    TDatabase second(path);
    second.Open();
    db.BeginTrans();
    NewHorse(1);
    t.Post();

    try {
        // BeginTrans takes the write lock right away, so the conflict shows here and not at the
        // first Post of a long job.
        second.BeginTrans();
        FAIL() << "no failure";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("ロックされています"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    TTable other(second, "競走馬マスタ", "PrimaryKey");
    other.Open();  // reading goes on while the other connection writes
    other.Append();
    other.SetInteger("血統登録番号", 2);
    // A Post outside a transaction needs the write lock too. It fails with the row still pending,
    // hence the Cancel.
    EXPECT_THROW(other.Post(), EDatabaseError);
    other.Cancel();

    db.CommitTrans();
    second.BeginTrans();
    other.Append();
    other.SetInteger("血統登録番号", 2);
    other.Post();
    second.CommitTrans();
    EXPECT_EQ(other.RecordCount(), 2);
}

TEST(Database, MissingOrForeignFilesFailClearly) {
    TTempDir tmp;
    struct TCase {
        const char* File;
        const char* Contents;  // nullptr = no file
        const char* Message;
    } const cases[] = {
        {"none.mdb", nullptr, "存在しません"},
        {"text.mdb", "this is not a database, only some text long enough to fill a header block......",
         "データベースファイルではありません"},
    };
    for (const auto& c : cases) {
        std::string path = tmp.Dir() + c.File;
        if (c.Contents) WriteFileAtomic(path, c.Contents);
        TDatabase db(path);
        try {
            db.Open();
            FAIL() << c.File;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // After a failed Open the object stays closed, and BeginTrans reports that instead of
        // trying to connect again.
        EXPECT_FALSE(db.Connected());
        EXPECT_THROW(db.BeginTrans(), EDatabaseError);
    }
    EXPECT_FALSE(FileExists(tmp.Dir() + "none.mdb"));  // opening never creates
}

TEST_F(HorseDb, StatementsBindNamedParametersAndNeverSplice) {
    TStatement ins(db, "INSERT INTO 競走馬マスタ (血統登録番号, 馬名, 生年月日, 平地本賞金累計) "
                       "VALUES (:番号, :馬名, :生年月日, :賞金)");
    // The first name holds both kinds of quote and a DROP TABLE. Spliced into the text it would
    // break the statement; bound as a value it comes back unchanged.
    const char* names[] = {"O'Brien\"; DROP TABLE 競走馬マスタ; --", "普通の馬", "ｱｲｳ"};
    for (int i = 0; i < 3; ++i) {
        // A parameter may be named with or without its colon. The prepared statement is reused,
        // with new values set before each run.
        ins.SetParam(":番号", i + 1);
        ins.SetParam("馬名", names[i]);
        ins.SetParam("生年月日", EncodeDate(2020, 1, 1 + i));
        ins.SetParam("賞金", Currency::FromInt(100 * (i + 1)));
        EXPECT_EQ(ins.ExecSQL(), 1);
    }
    TQuery q(db, "SELECT 馬名, 生年月日, 平地本賞金累計, 血統登録番号 * 2 AS 倍 FROM 競走馬マスタ "
                 "WHERE 生年月日 >= :from ORDER BY 血統登録番号");
    // Dates are bound in their stored form, year first and zero-padded, so comparing them as text
    // is the same as comparing them by date.
    q.SetParam("from", EncodeDate(2020, 1, 1));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.GetString("馬名"), names[0]);
    EXPECT_EQ(q.GetDateTime("生年月日"), EncodeDate(2020, 1, 1));
    // A query column taken straight from a table keeps that column's type: the stored 1000000
    // reads as 100. The computed 倍 has no such column and reads as a plain number.
    EXPECT_EQ(q.GetCurrency("平地本賞金累計"), Currency::FromInt(100));
    EXPECT_EQ(q.GetInteger("倍"), 2);
    q.Last();
    EXPECT_EQ(q.GetString("馬名"), "ｱｲｳ");
    q.Prior();
    EXPECT_EQ(q.GetString("馬名"), "普通の馬");

    // Deleting by a date range, as the maintenance dialog does.
    TQuery del(db, "DELETE FROM 競走馬マスタ WHERE 生年月日 >= :d1 AND 生年月日 <= :d2");
    del.SetParam("d1", EncodeDate(2020, 1, 2));
    del.SetParam("d2", EncodeDate(2020, 1, 3));
    EXPECT_EQ(del.ExecSQL(), 2);

    TStatement bad(db, "SELECT * FROM 競走馬マスタ WHERE 血統登録番号 = :id");
    EXPECT_THROW(bad.Step(), EDatabaseError);  // no value for :id
    bad.SetParam("id", 1);
    // An unknown name is accepted here and reported only when the statement runs.
    bad.SetParam("idd", 1);
    EXPECT_THROW(bad.Step(), EDatabaseError);  // a parameter the text does not have
    // By default SQLite may take an unknown double-quoted name for a text literal, so a misspelt
    // column would silently compare as text.
    TStatement dq(db, "SELECT * FROM 競走馬マスタ WHERE 馬名 = \"普通の馬\"");
    EXPECT_THROW(dq.Step(), EDatabaseError);  // double quotes name columns, never text
    // SQLite prepares just the first statement of a text, so the rest would go unnoticed if it
    // were not refused.
    TStatement two(db, "DELETE FROM 競走馬マスタ; DELETE FROM 競走馬マスタ");
    EXPECT_THROW(two.ExecSQL(), EDatabaseError);
}

}  // namespace

namespace {

TEST(DatabaseCheck, ADamagedPageFailsTheFirstOpenNamingTheFile) {
    TTempDir tmp;
    const std::string path = tmp.Dir() + "custom.mdb";
    // SQLite takes an empty file for an empty database. It has to be there first, since Open does
    // not create one.
    WriteFileAtomic(path, "");
    {
        TDatabase db(path);
        db.Open();
        db.ExecSQL("CREATE TABLE t (x TEXT)");
        db.ExecSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                   "INSERT INTO t SELECT printf('%0100d', i) FROM n");
        // Closing the last connection moves the log into the main file, so the bytes read below
        // are the whole database.
        db.Close();
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // 2000 rows of 100 characters fill about 50 pages of 4096 bytes, so the page overwritten next,
    // the ninth, exists and lies among the rows.
    ASSERT_GT(bytes.size(), 16u * 4096u);
    // A page in the middle of the table turns to noise; the schema on page 1 stays readable.
    const std::string damaged = bytes.substr(0, 8 * 4096) + std::string(4096, '\xFF') + bytes.substr(9 * 4096);
    WriteFileAtomic(path, damaged);
    TDatabase db(path);
    try {
        db.Open();
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("データベースファイルが壊れています"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    EXPECT_FALSE(db.Connected());
    std::string after;
    ASSERT_TRUE(ReadFileBytes(path, after));
    // A failed open must not alter the file: the damaged bytes stay exactly as they were.
    EXPECT_EQ(after, damaged);
}

}  // namespace
