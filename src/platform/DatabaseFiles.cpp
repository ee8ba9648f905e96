/*
 * Creates, copies and compacts whole SQLite files through short-lived raw connections of its own.
 * A new file or a copy is written under a temporary name, closed, and only then renamed to its
 * final name, so a failure while it is being written leaves nothing half-built under that name.
 * Compaction instead writes straight to a target that must not exist yet, and removes it when the
 * statement fails. Engine errors surface as EDatabaseError with the path and SQLite's message,
 * file errors as EInOutError.
 */
#include "platform/DatabaseFiles.h"

#include <sqlite3.h>

#include <system_error>

#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/Files.h"

namespace {

// A plain connection for file work, closed when the scope ends.
class TRawDb {
public:
    TRawDb(const std::string& cp932Path, int flags) : path_(cp932Path) {
        int rc = sqlite3_open_v2(ToPath(cp932Path).c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) Fail(rc, "データベースを開けません");
        sqlite3_extended_result_codes(db_, 1);
        // With both settings off, a double-quoted name that matches no column is an error instead
        // of being taken as a string, so a misspelt name in the schema SQL fails the creation.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
    ~TRawDb() { Close(); }
    TRawDb(const TRawDb&) = delete;
    TRawDb& operator=(const TRawDb&) = delete;

    // Clearing the pointer lets the destructor run after an explicit Close without closing twice.
    void Close() {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    void Exec(const std::string& utf8Sql, const char* what) {
        int rc = sqlite3_exec(db_, utf8Sql.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) Fail(rc, what);
    }
    [[noreturn]] void Fail(int rc, const char* what) {
        std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        throw EDatabaseError(std::string(what) + " : " + path_ + " : " + Utf8ToCp932(detail), rc);
    }
    sqlite3* Handle() { return db_; }

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// Errors go into ec and are dropped, since most of these names are usually absent and some callers
// are already handling another error.
void RemoveWithSideFiles(const std::string& cp932Path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(ToPath(cp932Path + suffix), ec);
}

void RenameInto(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::rename(ToPath(from), ToPath(to), ec);
    if (ec) {
        RemoveWithSideFiles(from);
        throw EInOutError("ファイルを置き換えられません : " + to + " : " + Utf8ToCp932(ec.message()));
    }
}

}  // namespace

const std::array<std::string, 8>& DatabaseFileNames() {
    static const std::array<std::string, 8> names = {"horse.mdb",  "race.mdb",   "master.mdb", "code.mdb",
                                                     "racese.mdb", "custom.mdb", "train.mdb",
                                                     "lcustomyosocomment.mdb"};
    return names;
}

void CreateDatabase(const std::string& cp932Path, const std::string& schemaSqlUtf8) {
    if (FileExists(cp932Path)) throw EDatabaseError("データベースファイルは既に存在します : " + cp932Path);
    const std::string tmp = cp932Path + ".creating";
    // Leftovers of an interrupted creation would otherwise be opened as the new database, and the
    // schema would run on top of their tables.
    RemoveWithSideFiles(tmp);
    try {
        TRawDb db(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.Exec("BEGIN", "データベースを作成できません");
        db.Exec(schemaSqlUtf8, "スキーマの実行に失敗しました");
        db.Exec("COMMIT", "データベースを作成できません");
        // SQLite cannot switch to WAL inside a transaction, so this follows the COMMIT. The mode
        // is stored in the file and holds for later connections.
        db.Exec("PRAGMA journal_mode=WAL", "データベースを作成できません");
        // Closing the last connection folds the WAL into the main file, so the rename has a single
        // complete file to move.
        db.Close();
    } catch (...) {
        RemoveWithSideFiles(tmp);
        throw;
    }
    RenameInto(tmp, cp932Path);
}

// Files created before a failure stay in place; a second call finds them, skips them and goes on
// with the rest. The schema is read only for a missing file, so horse.sql need not exist when
// horse.mdb does.
std::vector<std::string> CreateMissingDatabases(const std::string& folder, const std::string& schemaDir) {
    const std::string dir = IncludeTrailingPathDelimiter(folder);
    if (!ForceDirectories(dir)) throw EInOutError("フォルダを作成できません : " + dir);
    std::vector<std::string> created;
    for (const auto& name : DatabaseFileNames()) {
        const std::string path = dir + name;
        if (FileExists(path)) continue;
        const std::string schema = IncludeTrailingPathDelimiter(schemaDir) + ChangeFileExt(name, ".sql");
        std::string sql;
        if (!ReadFileBytes(schema, sql)) throw EInOutError("スキーマファイルを読めません : " + schema);
        CreateDatabase(path, sql);
        created.push_back(name);
    }
    return created;
}

void CopyDatabaseFile(const std::string& source, const std::string& target) {
    if (!FileExists(source)) throw EDatabaseError("データベースファイルが存在しません : " + source);
    const std::string tmp = CopyingName(target);
    RemoveWithSideFiles(tmp);
    try {
        TRawDb from(source, SQLITE_OPEN_READONLY);
        TRawDb to(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3_backup* b = sqlite3_backup_init(to.Handle(), "main", from.Handle(), "main");
        if (!b) to.Fail(sqlite3_errcode(to.Handle()), "データベースを複写できません");
        // The -1 copies all pages in one step, so SQLITE_DONE is the only result that means a
        // whole copy.
        int rc = sqlite3_backup_step(b, -1);
        // The backup object is finished before either result is checked, so that no throw leaves
        // it open on the two connections.
        int rcFinish = sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE) to.Fail(rc, "データベースを複写できません");
        if (rcFinish != SQLITE_OK) to.Fail(rcFinish, "データベースを複写できません");
        to.Exec("PRAGMA journal_mode=WAL", "データベースを複写できません");
        to.Close();
        from.Close();
    } catch (...) {
        RemoveWithSideFiles(tmp);
        throw;
    }
    // Reached only with a complete copy, so a copy that fails earlier leaves the target and its
    // WAL as they were.
    std::error_code ec;
    // A WAL left beside the target belongs to the file being replaced.
    std::filesystem::remove(ToPath(target + "-wal"), ec);
    std::filesystem::remove(ToPath(target + "-shm"), ec);
    RenameInto(tmp, target);
}

std::string CopyingName(const std::string& target) { return target + ".copying"; }

void VacuumDatabaseFile(const std::string& source, const std::string& target) {
    if (!FileExists(source)) throw EDatabaseError("データベースファイルが存在しません : " + source);
    if (FileExists(target)) throw EDatabaseError("ファイルは既に存在します : " + target);
    TRawDb db(source, SQLITE_OPEN_READWRITE);
    sqlite3_stmt* st = nullptr;
    // VACUUM INTO takes its file name as an expression, so the path is bound as a parameter and
    // needs no quoting.
    int rc = sqlite3_prepare_v2(db.Handle(), "VACUUM INTO ?1", -1, &st, nullptr);
    if (rc != SQLITE_OK) db.Fail(rc, "最適化に失敗しました");
    std::string to = ToPath(target).string();
    sqlite3_bind_text(st, 1, to.c_str(), static_cast<int>(to.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        RemoveWithSideFiles(target);
        db.Fail(rc, "最適化に失敗しました");
    }
}
