// The schema files: every file, table, key, index and the columns the
// import writes; the code tables; creating missing files; copies.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DatabaseTestSupport.h"
#include "platform/DatabaseTable.h"

namespace {

// Builds the full set of databases from the real schema files in a new folder for each test. Tests
// open the files themselves, so several connections to one file can exist side by side.
class AllDatabases : public ::testing::Test {
protected:
    // Keeps the names reported as created; in a new folder that has to be the whole list, in
    // order.
    AllDatabases() { created = CreateMissingDatabases(tmp.Dir() + "db", SchemaDir()); }
    std::string Db(const std::string& file) { return tmp.Dir() + "db/" + file; }
    TTempDir tmp;
    std::vector<std::string> created;
};

// Writes an index as text for comparison: column names in key order, joined by commas, with "-"
// after a descending one. An index column holds only a position in info.Fields, so the name is
// looked up there. The second index of 馬毎レース情報 gives "血統登録番号,開催年月日-".
std::string Keys(const TTableInfo& info, const TIndexDef& ix) {
    std::string s;
    for (const auto& c : ix.Columns) s += (s.empty() ? "" : ",") + info.Fields[c.Field].Name + (c.Desc ? "-" : "");
    return s;
}

TEST_F(AllDatabases, EveryFileHoldsItsTablesWithTheirKeys) {
    EXPECT_EQ(created, std::vector<std::string>(DatabaseFileNames().begin(), DatabaseFileNames().end()));
    const std::string race = "開催年月日,競馬場コード,レース番号";
    // One row for each index, so a table with two indexes is listed twice.
    struct TCase {
        const char* File;
        const char* Table;
        const char* Index;
        std::string Keys;  // "-" marks newest first
    } const cases[] = {
        {"horse.mdb", "競走馬マスタ", "PrimaryKey", "血統登録番号"},
        {"race.mdb", "レース詳細", "PrimaryKey", race},
        {"race.mdb", "払戻", "PrimaryKey", race},
        {"racese.mdb", "馬毎レース情報", "PrimaryKey", race + ",馬番"},
        {"racese.mdb", "馬毎レース情報", "SeisekiKey", "血統登録番号,開催年月日-"},
        {"master.mdb", "騎手マスタ", "PrimaryKey", "騎手コード"},
        {"master.mdb", "調教師マスタ", "PrimaryKey", "調教師コード"},
        {"master.mdb", "生産者マスタ", "PrimaryKey", "生産者コード"},
        {"master.mdb", "馬主マスタ", "PrimaryKey", "馬主コード"},
        {"train.mdb", "坂路調教", "PrimaryKey", "トレセン区分,調教年月日,調教時刻,血統登録番号"},
        {"train.mdb", "坂路調教", "UmaKey", "血統登録番号,調教年月日,調教時刻,トレセン区分"},
        {"custom.mdb", "マーク馬", "PrimaryKey", "血統登録番号"},
        {"custom.mdb", "マーク騎手", "PrimaryKey", "騎手コード"},
        {"custom.mdb", "マーク調教師", "PrimaryKey", "調教師コード"},
        {"custom.mdb", "マークレース", "PrimaryKey", race},
        {"custom.mdb", "馬コメント", "PrimaryKey", race + ",馬番"},
        {"custom.mdb", "レースコメント", "PrimaryKey", race},
        {"custom.mdb", "管理マスタ", "PrimaryKey", "ID"},
        {"custom.mdb", "単勝率パターン", "PrimaryKey", "ID"},
        {"code.mdb", "競馬場コード", "PrimaryKey", "競馬場コード"},
        {"code.mdb", "コンボ用競馬場コード", "PrimaryKey", "競馬場コード"},
        {"code.mdb", "競走種別コード", "PrimaryKey", "競走種別コード"},
        {"code.mdb", "競走条件コード", "PrimaryKey", "競走条件コード"},
        {"code.mdb", "重量種別コード", "PrimaryKey", "重量種別コード"},
        {"code.mdb", "競走記号コード", "PrimaryKey", "競走記号コード"},
        {"code.mdb", "グレードコード", "PrimaryKey", "グレードコード"},
        {"code.mdb", "馬記号コード", "PrimaryKey", "馬記号コード"},
        {"code.mdb", "毛色コード", "PrimaryKey", "毛色コード"},
        {"code.mdb", "馬場状態コード", "PrimaryKey", "馬場状態コード"},
        {"code.mdb", "天候コード", "PrimaryKey", "天候コード"},
        {"code.mdb", "トラックコード", "PrimaryKey", "トラックコード"},
    };
    // Collects the tables named above for each file. A set, because a table listed with two
    // indexes must count once.
    std::map<std::string, std::set<std::string>> tablesSeen;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " " + c.Table + " " + c.Index);
        TDatabase db(Db(c.File));
        db.Open();
        const TTableInfo& info = db.TableInfo(c.Table);
        const TIndexDef* ix = info.FindIndex(c.Index);
        // Has to stop the test, since the next line dereferences the pointer.
        ASSERT_NE(ix, nullptr);
        EXPECT_EQ(Keys(info, *ix), c.Keys);
        for (const auto& col : ix->Columns) {
            // Other indexes pass without a check. Primary key columns must be declared NOT NULL,
            // because SQLite otherwise accepts NULL in most primary keys, and NULLs do not count
            // as duplicates of each other.
            EXPECT_TRUE(ix->Name != "PrimaryKey" || info.Fields[col.Field].NotNull);
        }
        tablesSeen[c.File].insert(c.Table);
    }
    // No file holds a table the list above does not know.
    for (const auto& file : DatabaseFileNames()) {
        TDatabase db(Db(file));
        db.Open();
        auto names = db.TableNames();
        // The comparison works both ways: an extra table fails, and so does a file that the cases
        // above leave out, as its set is then empty. A new table in a schema therefore needs a row
        // in the list.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), tablesSeen[file]) << file;
        // Looks at the columns of all tables, including those no test names, for a declared type
        // the database layer does not recognise.
        for (const auto& t : names)
            for (const auto& f : db.TableInfo(t).Fields) EXPECT_NE(f.Type, TFieldType::Unknown) << t << "." << f.Name;
    }
}

TEST_F(AllDatabases, ColumnsTheImportAndTheScreensUseHaveTheirTypes) {
    struct TCase {
        const char* File;
        const char* Table;
        std::string Column;
        TFieldType Type;
        // Zero means the size is not compared.
        int Size;
    };
    // A vector, because the loops below add the numbered columns. Numbering starts at 1, so seven
    // prizes are 本賞金1 to 本賞金7.
    std::vector<TCase> cases = {
        {"race.mdb", "レース詳細", "競走名本題", TFieldType::Text, 60},
        {"race.mdb", "レース詳細", "競走名略称3文字", TFieldType::Text, 6},
        {"race.mdb", "レース詳細", "競走条件コード最若年条件", TFieldType::SmallInt, 0},
        {"race.mdb", "レース詳細", "芝馬場状態コード", TFieldType::Text, 1},
        {"race.mdb", "レース詳細", "発走時刻", TFieldType::Text, 4},
        {"race.mdb", "払戻", "返還フラグ　3連単", TFieldType::Byte, 0},
        {"race.mdb", "払戻", "3連単払戻組番6", TFieldType::Text, 6},
        {"race.mdb", "払戻", "ワイド払戻払戻金7", TFieldType::Integer, 0},
        {"racese.mdb", "馬毎レース情報", "負担重量", TFieldType::Double, 0},
        {"racese.mdb", "馬毎レース情報", "馬主名(法人格無)", TFieldType::Text, 64},
        {"racese.mdb", "馬毎レース情報", "＋＋着差コード", TFieldType::Text, 3},
        {"racese.mdb", "馬毎レース情報", "コーナーでの順位4", TFieldType::Integer, 0},
        {"racese.mdb", "馬毎レース情報", "品種コード", TFieldType::Text, 50},
        {"horse.mdb", "競走馬マスタ", "3代血統情報 繁殖登録番号5", TFieldType::Decimal, 0},
        {"horse.mdb", "競走馬マスタ", "生産者名(法人格無)", TFieldType::Text, 70},
        {"horse.mdb", "競走馬マスタ", "脚質傾向4", TFieldType::SmallInt, 0},
        {"master.mdb", "騎手マスタ", "騎手東西所属コード", TFieldType::Byte, 0},
        {"train.mdb", "坂路調教", "調教時刻", TFieldType::Text, 4},
        {"train.mdb", "坂路調教", "ラップタイム1", TFieldType::SmallInt, 0},
        {"custom.mdb", "レースコメント", "レースコメント", TFieldType::Memo, 0},
        {"custom.mdb", "マーク馬", "マーク日付", TFieldType::Date, 0},
    };
    for (int n = 1; n <= 7; ++n) cases.push_back({"race.mdb", "レース詳細", "本賞金" + std::to_string(n), TFieldType::Decimal, 0});
    for (int n = 1; n <= 25; ++n)
        cases.push_back({"race.mdb", "レース詳細", "ラップタイム" + std::to_string(n), TFieldType::SmallInt, 0});
    for (int n = 1; n <= 4; ++n)
        cases.push_back({"race.mdb", "レース詳細", "各通過順位" + std::to_string(n), TFieldType::Text, 70});
    for (int n = 1; n <= 28; ++n)
        cases.push_back({"race.mdb", "払戻", "返還馬番情報" + std::to_string(n), TFieldType::Byte, 0});
    for (const char* k : {"平地本賞金累計", "障害本賞金累計", "平地付加賞金累計", "障害付加賞金累計", "平地収得賞金累計",
                          "障害収得賞金累計"})
        cases.push_back({"horse.mdb", "競走馬マスタ", k, TFieldType::Decimal, 0});
    for (const char* k : {"総合着回数", "芝22超・着回数", "障不・着回数", "ダ16下・着回数"})
        cases.push_back({"horse.mdb", "競走馬マスタ", k, TFieldType::Text, 18});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table + std::string(".") + c.Column);
        TDatabase db(Db(c.File));
        db.Open();
        const TTableInfo& info = db.TableInfo(c.Table);
        int i = info.FieldIndex(c.Column);
        // A missing column gives a negative index, which must not reach Fields below.
        ASSERT_GE(i, 0);
        EXPECT_EQ(info.Fields[i].Type, c.Type);
        if (c.Size) {
            EXPECT_EQ(info.Fields[i].Size, c.Size);
        }
    }
    // Column counts: every numbered column of the records is there once.
    TDatabase race(Db("race.mdb"));
    race.Open();
    // The sum is 61 + 2 * 36 = 133. The typed list above finds missing or changed columns; the
    // exact count also finds extra ones. Adding a column to the schema means changing the matching
    // term here.
    EXPECT_EQ(race.TableInfo("払戻").Fields.size(), 9u + 8 + 28 + 8 + 8 + 2 * (3 + 5 + 3 + 3 + 7 + 6 + 3 + 6));
    TDatabase horse(Db("horse.mdb"));
    horse.Open();
    // Adds up to 64 columns.
    EXPECT_EQ(horse.TableInfo("競走馬マスタ").Fields.size(), 8u + 10 + 9 + 6 + 27 + 4);
}

TEST_F(AllDatabases, CodeTablesHoldTheCodesTheProgramNames) {
    TDatabase code(Db("code.mdb"));
    code.Open();
    // The key has the kind its column uses. Racecourse codes are text and keep their leading zero,
    // as in "05", while 競走種別コード is a number.
    struct TCase {
        const char* Table;
        TDbValue Key;
        const char* Column;
        const char* Expected;
    } const cases[] = {
        {"競馬場コード", "05", "場略名(3文字)", "東京"},
        {"競馬場コード", "07", "場略名(1文字)", "名"},
        {"競馬場コード", "49", "場略名(3文字)", "紀三井"},
        {"競馬場コード", "54", "場略名(3文字)", "高知"},
        {"競馬場コード", "83", "場略名(3文字)", "帯広"},
        {"コンボ用競馬場コード", "44", "場略名(3文字)", "大井"},
        {"競走種別コード", 13, "略名(6文字)", "３歳以上"},
        {"競走種別コード", 18, "略名(8文字)", "サラ障害３歳以上"},
        {"競走条件コード", 5, "名称", "１勝クラス"},
        {"競走条件コード", 999, "名称", "オープン"},
        {"重量種別コード", 4, "名称", "定量"},
        {"競走記号コード", "A03", "名称", "(混)[指]"},
        {"競走記号コード", "000", "名称", ""},
        {"グレードコード", "A", "名称", "Ｇ１"},
        {"グレードコード", "H", "名称", "Ｊ・Ｇ３"},
        {"馬記号コード", 3, "名称", "(父)"},
        {"毛色コード", 4, "名称", "黒鹿毛"},
        {"馬場状態コード", 2, "名称", "稍重"},
        {"天候コード", 6, "名称", "小雪"},
        {"トラックコード", 10, "略名(6文字)", "芝直"},
        {"トラックコード", 59, "名称", "障害・芝・外２周以上"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Table) + " " + c.Column);
        TTable t(code, c.Table, "PrimaryKey");
        t.SetReadOnly(true);
        t.Open();
        // Stops here when the code is missing, as there would be no matching row to read. An empty
        // name is a valid result: 競走記号コード "000" has a row whose 名称 is empty, which differs from
        // having no row.
        ASSERT_TRUE(t.Seek({c.Key}));
        EXPECT_EQ(t.GetString(c.Column), c.Expected);
    }
    // Every code the program names or tests for has a row.
    auto codes = [&](const char* table) {
        // In the tables read here the code column has the same name as the table, so one argument
        // serves for both. GetString turns numeric codes into text too, which lets one set type
        // hold either kind.
        std::set<std::string> s;
        TTable t(code, table);
        t.Open();
        for (; !t.Eof(); t.Next()) s.insert(t.GetString(table));
        return s;
    };
    auto kj = codes("競馬場コード");
    // Asks only that these codes exist; the table may hold more, such as 49, checked above.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30, 31, 35, 42, 43, 44, 45, 46, 47, 48, 50, 51, 54, 55, 57, 58, 61, 83, 84}) {
        // Two digits and the terminating zero. Padding turns 1 into "01", the form in which the
        // table stores it.
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02d", n);
        EXPECT_TRUE(kj.count(buf)) << buf;
    }
    auto track = codes("トラックコード");
    // The loops below check 20 codes from 10 to 29 and 9 from 51 to 59. Together with the size of
    // 29 this means that no other code is in the table.
    EXPECT_EQ(track.size(), 29u);
    for (int n = 10; n <= 29; ++n) EXPECT_TRUE(track.count(std::to_string(n))) << n;
    for (int n = 51; n <= 59; ++n) EXPECT_TRUE(track.count(std::to_string(n))) << n;
    // Compared as a whole set, so an additional grade fails as well as a missing one.
    EXPECT_EQ(codes("グレードコード"), (std::set<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
    EXPECT_EQ(codes("天候コード").size(), 6u);
    EXPECT_EQ(codes("馬場状態コード").size(), 4u);
    EXPECT_EQ(codes("毛色コード").size(), 11u);
    EXPECT_EQ(codes("重量種別コード").size(), 4u);

    // Query-style tables are walked in stored order, which is code order.
    TTable shubetsu(code, "競走種別コード");
    // Opened without an index name, so the rows come in stored order. Nothing sorts them, and a
    // row inserted out of place in the schema file would show here.
    shubetsu.Open();
    // Starting from 0 with a strict comparison also rules out duplicate codes and a code of zero.
    int last = 0;
    for (; !shubetsu.Eof(); shubetsu.Next()) {
        EXPECT_GT(shubetsu.GetInteger("競走種別コード"), last);
        last = shubetsu.GetInteger("競走種別コード");
    }
}

TEST_F(AllDatabases, OnlyMissingFilesAreCreated) {
    {
        // The row with key 7 marks this file. The block closes the connection before files are
        // deleted and created again.
        TDatabase custom(Db("custom.mdb"));
        custom.Open();
        TTable t(custom, "マーク馬", "PrimaryKey");
        t.Open();
        t.Append();
        t.SetInteger("血統登録番号", 7);
        t.SetString("ランク", "A");
        t.Post();
    }
    ASSERT_TRUE(DeleteFile(Db("race.mdb")));
    // The folder is given with a trailing slash here and without one below; both forms must work.
    EXPECT_EQ(CreateMissingDatabases(tmp.Dir() + "db/", SchemaDir()), std::vector<std::string>{"race.mdb"});
    TDatabase custom(Db("custom.mdb"));
    custom.Open();
    TTable t(custom, "マーク馬", "PrimaryKey");
    t.Open();
    // The marker row is still there, so the existing file was not rebuilt from its schema.
    EXPECT_TRUE(t.Seek({7}));
    EXPECT_TRUE(CreateMissingDatabases(tmp.Dir() + "db", SchemaDir()).empty());

    // A schema that fails leaves no file behind.
    TTempDir other;
    // The first statement is valid and the second is not, so the failure comes after work on the
    // file has begun.
    EXPECT_THROW(CreateDatabase(other.Dir() + "bad.mdb", "CREATE TABLE x (a); NOT SQL;"), EDatabaseError);
    // The folder must be completely empty: a half-made database would look like an existing one to
    // CreateMissingDatabases and be skipped from then on.
    EXPECT_TRUE(std::filesystem::is_empty(other.Path()));
    // A schema that cannot be read is a file error, not a database error.
    EXPECT_THROW(CreateMissingDatabases(other.Dir() + "db", other.Dir() + "noschema"), EInOutError);
    // CreateMissingDatabases passes over existing files, but CreateDatabase refuses them, so a
    // direct call cannot overwrite data.
    EXPECT_THROW(CreateDatabase(Db("race.mdb"), SchemaSql("race.mdb")), EDatabaseError);  // exists
}

TEST_F(AllDatabases, CopiesHoldCommittedRowsStillInTheLog) {
    TDatabase race(Db("race.mdb"));
    race.Open();
    TTable t(race, "払戻", "PrimaryKey");
    t.Open();
    t.Append();
    t.SetDateTime("開催年月日", EncodeDate(2024, 6, 2));
    t.SetString("競馬場コード", "05");
    t.SetInteger("レース番号", 11);
    t.SetString("単勝払戻馬番1", "07");
    t.SetInteger("単勝払戻払戻金1", 560);
    t.Post();  // the connection stays open: the row lives in the WAL

    ASSERT_TRUE(ForceDirectories(tmp.Dir() + "backup"));
    // The source is still open and its newest row is in the log. Copying the main file alone would
    // lose that row without any error.
    CopyDatabaseFile(Db("race.mdb"), tmp.Dir() + "backup/race.mdb");
    CopyDatabaseFile(Db("race.mdb"), tmp.Dir() + "backup/race.mdb");  // over an earlier copy
    VacuumDatabaseFile(Db("race.mdb"), Db("race.mdb0"));
    // Unlike CopyDatabaseFile, which replaces an earlier copy, VacuumDatabaseFile refuses a target
    // that exists. Whoever compacts again must remove race.mdb0 first, as is done below.
    EXPECT_THROW(VacuumDatabaseFile(Db("race.mdb"), Db("race.mdb0")), EDatabaseError);
    // Closed before its file is replaced, so that no connection holds pages or a log belonging to
    // the old contents.
    race.Close();
    CopyDatabaseFile(Db("race.mdb0"), Db("race.mdb"));  // the compacted copy in place
    ASSERT_TRUE(DeleteFile(Db("race.mdb0")));

    // The backup went through CopyDatabaseFile alone, race.mdb through compacting and then copying
    // back. Both must hold the row that was in the log.
    for (const std::string& file : {tmp.Dir() + "backup/race.mdb", Db("race.mdb")}) {
        SCOPED_TRACE(file);
        TDatabase copy(file);
        copy.Open();
        TTable c(copy, "払戻", "PrimaryKey");
        c.Open();
        // The values follow the order of the key columns: date, racecourse, race number.
        ASSERT_TRUE(c.Seek({EncodeDate(2024, 6, 2), "05", 11}));
        EXPECT_EQ(c.GetString("単勝払戻馬番1"), "07");
        EXPECT_EQ(c.GetInteger("単勝払戻払戻金1"), 560);
    }
    // The interim name must be gone once the copy is complete.
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "backup" / "race.mdb.copying"));
}

}  // namespace
