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
        CreateMissingDatabases(Config->DbDir, SourceDir() + "data/schema/");
        for (auto [db, file] : {std::pair{&Horse, "horse.mdb"}, {&Race, "race.mdb"}, {&Racese, "racese.mdb"},
                                {&Master, "master.mdb"}, {&Train, "train.mdb"}}) {
            db->SetFileName(Config->DbDir + file);
            db->Open();
        }
        Log->SetShowDialog(false);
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

}  // namespace
