// Table batches of the record reflectors and what the dispatcher hands to
// the odds files and the live line collector.
#include <gtest/gtest.h>

#include "TablesTestSupport.h"

namespace {

class TablesBatches : public TTablesFixture {};

std::string RaceRa(int race, const char* created = "20240603") {
    return RaceRecord("RA", '7', created, "20240602", "05", race).Str();
}

TEST_F(TablesBatches, IdsEachReflectorTakes) {
    TJVTables jv(Connections());
    TNVTables nv(Connections());
    for (const char* id : {"OA", "NU", "ZZ", "TM", ""}) EXPECT_EQ(jv.OpenTables(id), -903) << id;
    for (const char* id : {"UM", "HC", "ZZ", "DM"}) EXPECT_EQ(nv.OpenTables(id), -903) << id;
    for (const char* id : {"UM", "RA", "SE", "HR", "KS", "HC"}) {
        EXPECT_EQ(jv.OpenTables(id), 0) << id;
        EXPECT_EQ(jv.CloseTables(id, 1), 0) << id;
    }
    for (const char* id : {"NU", "RA", "SE", "HR", "KS"}) {
        EXPECT_EQ(nv.OpenTables(id), 0) << id;
        EXPECT_EQ(nv.CloseTables(id, 0), 0) << id;
    }
    // Closing an id the reflector does not know fails without a log entry.
    Log->Lines.clear();
    EXPECT_EQ(jv.CloseTables("ZZ", 1), -900);
    EXPECT_EQ(jv.CloseTables("OA", 1), -900);
    EXPECT_EQ(nv.CloseTables("HC", 1), -900);
    EXPECT_TRUE(Log->Lines.empty());
    // Records of ids no routine takes.
    EXPECT_EQ(jv.ReflectRecord(TRecordBuilder("NU").Head('1', "20240603").Str()), -903);
    EXPECT_EQ(nv.ReflectRecord(TRecordBuilder("HC").Head('1', "20240603").Str()), -903);
    EXPECT_EQ(jv.ReflectRecord("ZZ1"), -903);
    EXPECT_EQ(jv.ReflectRecord(""), -903);
    EXPECT_TRUE(Log->Lines.empty());
}

TEST_F(TablesBatches, CommitKeepsAndRollBackDiscards) {
    TJVTables jv(Connections());
    ASSERT_EQ(jv.OpenTables("RA"), 0);
    EXPECT_EQ(jv.ReflectRecord(RaceRa(1)), 0);
    EXPECT_EQ(jv.ReflectRecord(RaceRa(2)), 0);
    ASSERT_EQ(jv.CloseTables("RA", 0), 0);
    EXPECT_EQ(Count(Race, "レース詳細"), 0);
    ASSERT_EQ(jv.OpenTables("RA"), 0);
    EXPECT_EQ(jv.ReflectRecord(RaceRa(1)), 0);
    ASSERT_EQ(jv.CloseTables("RA", 1), 0);
    ASSERT_EQ(jv.OpenTables("RA"), 0);  // commit and reopen, as every N records
    EXPECT_EQ(jv.ReflectRecord(RaceRa(2)), 0);
    ASSERT_EQ(jv.CloseTables("RA", 2), 0);  // anything but 1 rolls back
    EXPECT_EQ(Count(Race, "レース詳細"), 1);
}

// A record that fails half way leaves no half-written row behind for the
// records after it, and the batch goes on.
TEST_F(TablesBatches, FailedRecordLeavesNothingBehind) {
    TJVTables jv(Connections());
    ASSERT_EQ(jv.OpenTables("SE"), 0);
    auto runner = [](int horse, const char* waku) {
        return RaceRecord("SE", '7', "20240603").Set(28, waku).SetInt(29, 2, horse).SetInt(31, 10, 2021105000 + horse).Str();
    };
    EXPECT_EQ(jv.ReflectRecord(runner(1, "x")), -900);
    EXPECT_EQ(jv.ReflectRecord(runner(2, "1")), 0);
    EXPECT_EQ(jv.ReflectRecord(runner(3, "x")), -900);
    ASSERT_EQ(jv.CloseTables("SE", 1), 0);
    EXPECT_EQ(Count(Racese, "馬毎レース情報"), 1);
    EXPECT_TRUE(Row(Racese, "馬毎レース情報", {EncodeDate(2024, 6, 2), "05", 11, 2})->HasRow());
    EXPECT_TRUE(LoggedError(-900, "ClassTablesJV - UpdateSE",
                            runner(3, "x").substr(0, 19) + "\r\n血統登録番号 = 2021105003"));
}

TEST_F(TablesBatches, FailuresAreLoggedWithTheirContext) {
    TJVTables noConnections;
    EXPECT_EQ(noConnections.OpenTables("RA"), -900);
    EXPECT_TRUE(LoggedError(-900, "ClassTablesJV - OpenTables", "レコード種別 = RA"));
    TNVTables nv(Connections());
    // A record without an open batch.
    std::string ra = RaceRa(1);
    EXPECT_EQ(nv.ReflectRecord(ra), -900);
    EXPECT_TRUE(LoggedError(-900, "ClassTablesNV - ReflectRA", ra.substr(0, 19)));
    EXPECT_TRUE(LoggedRecord(ra));
    // Closing a batch that is not open.
    EXPECT_EQ(nv.CloseTables("KS", 1), -900);
    EXPECT_TRUE(LoggedError(-900, "ClassTablesNV - CloseTables", "レコード種別 = KS"));
    // RA and HR share a connection: the second batch cannot open while the first is.
    // Closing the one that is not open must not commit the other's work.
    ASSERT_EQ(nv.OpenTables("RA"), 0);
    EXPECT_EQ(nv.OpenTables("HR"), -900);
    EXPECT_EQ(nv.ReflectRecord(ra), 0);
    EXPECT_EQ(nv.CloseTables("HR", 1), -900);
    ASSERT_EQ(nv.CloseTables("RA", 0), 0);
    EXPECT_EQ(Count(Race, "レース詳細"), 0);
}

TEST_F(TablesBatches, OddsAndWinRecordsGoToTheirFiles) {
    auto odds = [](const char* id, const char* course) {
        return RaceRecord(id, '1', "20240602", "20240602", course, 11).Set(28, "06021500").Str();
    };
    auto dayFile = [this](const char* source, const char* kind) {
        return Config->DbDir + source + "/" + kind + "/2024/0602.DAT";
    };
    TJVTables jv(Connections());
    for (const char* id : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(jv.OpenTables(id), 0);
        EXPECT_EQ(jv.ReflectRecord(odds(id, "05")), 0);
        EXPECT_EQ(jv.ReflectRecord(odds(id, "05")), -907);
        EXPECT_EQ(jv.OddsFiles().OddsFileName, dayFile("JRA", id));
        ASSERT_EQ(jv.CloseTables(id, 0), 0);  // the lines are saved on a roll-back too
        EXPECT_EQ(SplitLines(FileText(dayFile("JRA", id))).size(), 1u);
    }
    ASSERT_EQ(jv.OpenTables("WF"), 0);
    EXPECT_EQ(jv.ReflectRecord(TRecordBuilder("WF").Head('2', "20240602").Set(12, "20240602").Str()), 0);
    ASSERT_EQ(jv.CloseTables("WF", 1), 0);
    EXPECT_EQ(SplitLines(FileText(Config->Win5FilePath)).size(), 1u);

    TNVTables nv(Connections());
    ASSERT_EQ(nv.OpenTables("OA"), 0);
    EXPECT_EQ(nv.ReflectRecord(odds("OA", "44")), 0);
    ASSERT_EQ(nv.CloseTables("OA", 1), 0);
    EXPECT_EQ(SplitLines(FileText(dayFile("NAR", "OA"))).size(), 1u);
    ASSERT_EQ(nv.OpenTables("WF"), 0);
    EXPECT_EQ(nv.ReflectRecord(TRecordBuilder("WF").Head('2', "20240603").Set(12, "20240603").Set(22, "44").Str()), 0);
    ASSERT_EQ(nv.CloseTables("WF", 1), 0);
    EXPECT_EQ(SplitLines(FileText(Config->TripleUmatanFilePath)).size(), 1u);
}

TEST_F(TablesBatches, LiveNoticesOnlyGrowTheLineCollector) {
    TNVTables nv(Connections());
    std::vector<std::string> records;
    for (const char* id : {"WH", "WE", "AV", "JC"}) records.push_back(RaceRecord(id, '1', "20240602").Str());
    for (const std::string& r : records) EXPECT_EQ(nv.ReflectRecord(r), 0);
    ASSERT_EQ(nv.SokuhoLines.size(), 4u);
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(nv.SokuhoLines[i] + "\r\n", records[i]);
    EXPECT_EQ(nv.RecordId, "JC");
    EXPECT_EQ(nv.DataKubun, "1");
    EXPECT_EQ(nv.CreatedDate.Value, EncodeDate(2024, 6, 2).Value);
    EXPECT_EQ(nv.CurrentRecord, records.back());
}

}  // namespace
