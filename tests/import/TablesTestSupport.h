#pragma once
// Fixture of the record reflector tests: the import fixture plus fresh
// database files from the real schema in its program folder, one connection
// per file the reflectors write.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ImportTestSupport.h"
#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "platform/Cp932.h"
#include "platform/DatabaseFiles.h"
#include "platform/DatabaseTable.h"
#include "platform/LinkReplay.h"
#include "platform/RecordBuilder.h"

namespace {

// The source tree (CTest sets QV_SOURCE_DIR), with a trailing "/".
inline std::string SourceDir() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return Utf8ToCp932(std::string(src ? src : ".")) + "/";
}

class TTablesFixture : public TImportFixture {
protected:
    TTablesFixture() {
        OpenDatabases(Config->DbDir, Horse, Race, Racese, Master, Train);
        Log->SetShowDialog(false);
    }

    // Creates the five files the reflectors write in folder from the schema
    // and opens a connection on each.
    static void OpenDatabases(const std::string& folder, TDatabase& horse, TDatabase& race, TDatabase& racese,
                              TDatabase& master, TDatabase& train) {
        ForceDirectories(folder);
        for (auto [db, file] : {std::pair{&horse, "horse"}, {&race, "race"}, {&racese, "racese"}, {&master, "master"},
                                {&train, "train"}}) {
            std::string sql;
            ASSERT_TRUE(ReadFileBytes(SourceDir() + "data/schema/" + file + ".sql", sql)) << file;
            CreateDatabase(folder + file + ".mdb", sql);
            db->SetFileName(folder + file + ".mdb");
            db->Open();
        }
    }

    TTablesConnections Connections() { return {&Horse, &Race, &Racese, &Master, &Train}; }

    // A read-only cursor on the row of the key (HasRow() false when there is none).
    std::unique_ptr<TTable> Row(TDatabase& db, const std::string& table, const std::vector<TDbValue>& key) {
        auto t = std::make_unique<TTable>(db, table, "PrimaryKey");
        t->SetReadOnly(true);
        t->Open();
        t->Seek(key);
        return t;
    }
    int64_t Count(TDatabase& db, const std::string& table) {
        TTable t(db, table);
        t.SetReadOnly(true);
        t.Open();
        return t.RecordCount();
    }
    // Whether the log holds an error entry of the code and operation whose
    // detail begins with the first line of detail.
    bool LoggedError(int code, const std::string& operation, const std::string& detail) const {
        const std::string head = "エラー : " + std::to_string(code);
        const std::string firstDetail = "詳細 : " + detail.substr(0, detail.find("\r\n"));
        const auto& l = Log->Lines;
        for (size_t i = 0; i + 3 < l.size(); ++i)
            if (l[i].ends_with(head) && l[i + 1] == "処理 : " + operation && l[i + 3].starts_with(firstDetail))
                return true;
        return false;
    }
    // Whether the log holds the record (without its line end) as a plain line.
    bool LoggedRecord(const std::string& record) const {
        return Logged(record.substr(0, record.find("\r\n")));
    }

    TDatabase Horse, Race, Racese, Master, Train;
};

// A race-keyed record: kind, creation date, race key of 2024-06-02 Tokyo race 11.
inline TRecordBuilder RaceRecord(const char* id, char kind, const std::string& created,
                                 const std::string& day = "20240602", const std::string& course = "05",
                                 int race = 11) {
    TRecordBuilder b(id);
    b.Head(kind, created).RaceKey(day, course, 3, 2, race);
    return b;
}

// The records of a record file, each with its CR LF.
inline std::vector<std::string> SplitRecordsCrLf(const std::string& data) {
    std::vector<std::string> out;
    for (size_t at = 0; at < data.size();) {
        size_t end = data.find("\r\n", at);
        end = end == std::string::npos ? data.size() : end + 2;
        out.push_back(data.substr(at, end - at));
        at = end;
    }
    return out;
}

// Live notices and data-mining values are no stored race data: the race
// import answers their files with -903.
inline bool IsStoredRaceDataFile(const std::string& name) {
    for (const char* kind : {"WH", "WE", "AV", "DM", "TM"})
        if (name.starts_with(kind)) return false;
    return true;
}

// The record files of a demo folder (data/demo/JV or NV), stored data in the
// order of its index, then the live notices; each as (file name, records).
inline std::vector<std::pair<std::string, std::vector<std::string>>> DemoFiles(const std::string& sub) {
    const std::string folder = SourceDir() + "data/demo/" + sub + "/";
    std::string index;
    EXPECT_TRUE(ReadFileBytes(folder + "index.txt", index));
    std::vector<std::string> names;
    for (const std::string& line : SplitLines(index))
        if (!line.empty() && line[0] != '#') names.push_back(line.substr(line.rfind(',') + 1));
    const std::string ext = sub == "JV" ? ".jvd.z" : ".nvd.z";
    const std::string day = sub == "JV" ? "20240602" : "20240603";
    for (const char* live : {"WH", "WE", "AV"})
        if (FileExists(folder + live + day + ext)) names.push_back(live + day + ext);
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
    for (const std::string& name : names) {
        std::string data;
        EXPECT_EQ(ReadLinkReplayFile(folder + name, data), 0) << name;
        files.emplace_back(name, SplitRecordsCrLf(data));
    }
    return files;
}

// One file through a reflector as the import loop runs it: a batch opened
// for the first record's id, a commit after every commitEvery applied records
// and at the end of the file; a failure rolls the batch back and ends the
// file. The result of each record passed.
template <class T>
std::vector<int> ImportFile(T& tables, const std::vector<std::string>& records, int commitEvery = 500) {
    std::vector<int> results;
    if (records.empty()) return results;
    const std::string id = records.front().substr(0, 2);
    int open = tables.OpenTables(id);
    if (open != 0) return {open};
    int applied = 0;
    for (const std::string& r : records) {
        int u = tables.ReflectRecord(r);
        results.push_back(u);
        if (u == -907) continue;
        if (u == -903) break;
        if (u != 0) {
            tables.CloseTables(id, 0);
            return results;
        }
        if (++applied == commitEvery) {
            EXPECT_EQ(tables.CloseTables(id, 1), 0);
            EXPECT_EQ(tables.OpenTables(id), 0);
            applied = 0;
        }
    }
    EXPECT_EQ(tables.CloseTables(id, 1), 0);
    return results;
}

}  // namespace
