// The JRA stored-data import end to end: the demo race day (and a set ten
// times its size made from it) through the replay control, the import engine
// and the record reflector into fresh database files.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "import/ClassJVImport.h"
#include "platform/Clock.h"
#include "platform/LinkReplay.h"

namespace {

// The source tree, found by the demo's stored data.
std::filesystem::path SourceDir() { return FindSourceDir("data/demo/JV/index.txt"); }

// Ten copies of the demo's stored data, each moved to keys of its own: race
// records to another year, gallops to another year, horses and jockeys to
// other numbers.
void WriteTenfoldSet(const std::string& demo, const std::string& target) {
    std::string index;
    ReadFileBytes(demo + "index.txt", index);
    std::string outIndex;
    for (const std::string& line : SplitLines(index)) {
        if (line.empty() || line[0] == '#') continue;
        // The text up to and including the last comma is kept as it is, and the rest is the file
        // name. Without a comma, npos + 1 wraps to 0, so the head is empty and the whole line is
        // the name.
        const size_t last = line.rfind(',');
        const std::string head = line.substr(0, last + 1);
        const std::string file = line.substr(last + 1);
        std::string data;
        if (ReadLinkReplayFile(demo + file, data) != 0) throw std::runtime_error("demo file unreadable: " + file);
        for (int k = 0; k < 10; ++k) {
            std::string copy;
            for (std::string rec : SplitLines(data)) {
                // The length test keeps the replacements below in range: the furthest one ends at
                // byte 16.
                if (rec.size() < 20) continue;
                const std::string id = rec.substr(0, 2);
                // Each replacement is as long as what it overwrites, so the fixed positions of the
                // later fields hold. For k = 3 the year becomes 2017, the two digits of a UM
                // record 13 and the single digit of a KS record 3.
                if (id == "HC") rec.replace(12, 4, std::to_string(2014 + k));
                else if (id == "UM") rec.replace(11, 2, std::to_string(10 + k));
                else if (id == "KS") rec[11] = static_cast<char>('0' + k);
                else rec.replace(11, 4, std::to_string(2014 + k));
                copy += rec + "\r\n";
            }
            // The prefix keeps the ten copies apart: for k = 3 a file a.b becomes 3_a. Its index
            // line repeats the original head.
            const std::string name = std::to_string(k) + "_" + ChangeFileExt(file, "");
            WriteFileAtomic(target + name, copy);
            outIndex += head + name + "\r\n";
        }
    }
    // Written after the data files, so the index names nothing that is not there yet.
    WriteFileAtomic(target + "index.txt", outIndex);
}

class TCountingView : public TJVImportView {
public:
    void LogLine(const std::string&) override {}
    void SetDownloadBar(int, int) override {}
    void SetReadBar(int, int) override {}
    // Keeps the latest count and ignores an empty text, so LastTotal still holds the final figure
    // if the display is cleared. stoll stops at the first character that is not a digit, so the
    // count must come without separators.
    void SetTotalReadCount(const std::string& text) override {
        if (!text.empty()) last_ = std::stoll(text);
    }
    void SetReadingCount(const std::string&) override {}
    void SetStatusText(int, const std::string&) override {}
    void Repaint() override {}
    void ShowLogPage() override {}
    void SetRunning(bool) override {}
    void ShowFromTimes() override {}
    bool PauseRaceCardTimer() override { return false; }
    void ResumeRaceCardTimer() override {}
    void BroadcastConfigChange() override {}
    void BroadcastDataImport() override {}
    int64_t LastTotal() const { return last_; }

private:
    int64_t last_ = 0;
};

// Imports the demo set (or its tenfold copy) into fresh databases under `home`;
// `dbDir` receives their folder. Used by the ceiling to get the rows to write.
struct TImportEnv {
    TFixedClock Clock{EncodeDateTime(2024, 6, 3, 12, 0, 0)};
    TConfig Config;
    TErrorLog Log;
    std::string Folder, Schema;

    // Installs the environment variable, clock, settings, error log and link factory as
    // process-wide state that points into this object. Only one instance can therefore be in use
    // at a time, and it must outlive the engines that run on it.
    TImportEnv(const TBenchDir& home, bool tenfold) {
        setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
        SetClock(&Clock);  // the download wait does not sleep
        Config.Load();
        gConfig = &Config;
        Log.SaveAtExit = false;
        Log.ShowDialog = false;
        gErrorLog = &Log;
        // The closing slash matters, because file names are appended to this string directly.
        Folder = Utf8ToCp932((SourceDir() / "data" / "demo" / "JV").string()) + "/";
        if (tenfold) {
            const std::string generated = home.Dir() + "replay/";
            ForceDirectories(generated);
            // Folder still names the demo set here. It is switched to the generated set only after
            // the copies are written.
            WriteTenfoldSet(Folder, generated);
            Folder = generated;
        }
        // The lambda captures its own copy of the string, so the factory does not depend on this
        // object's members.
        const std::string folder = Folder;
        SetLinkControlFactory([folder](TLinkKind kind) {
            return std::unique_ptr<TLinkControl>(
                std::make_unique<TLinkReplay>(kind, TLinkReplaySettings{folder, "", "0490"}));
        });
        Schema = Utf8ToCp932((SourceDir() / "data" / "schema").string()) + "/";
    }
    // Withdraws the globals before the members they point to are destroyed.
    ~TImportEnv() {
        SetLinkControlFactory({});
        gErrorLog = nullptr;
        gConfig = nullptr;
        SetClock(nullptr);
        unsetenv("QVVALMOR_HOME");
    }
    // Also redirects Config to the new folder, so after several calls the import goes into the
    // folder named last.
    void PrepareDatabases(const std::string& dbDir) {
        Config.DbDir = dbDir;
        Config.Win5FilePath = dbDir + "JRA/WF.DAT";
        CreateMissingDatabases(dbDir, Schema);
    }
};

void RunImport(benchmark::State& state, bool tenfold) {
    TBenchDir home("qvbench-import-");
    TImportEnv env(home, tenfold);
    int64_t records = 0;
    int run = 0;
    for (auto _ : state) {
        // Each run gets databases of its own (db1/, db2/ and so on), prepared with the timer
        // stopped, so no run meets rows left by an earlier one.
        state.PauseTiming();
        env.PrepareDatabases(home.Dir() + "db" + std::to_string(++run) + "/");
        TdmdQV dm;
        if (dm.SetupDatabase(env.Config.DbDir) != 0) state.SkipWithError("database setup failed");
        dmdQV = &dm;
        TCountingView view;
        TJVImport engine(&view);
        engine.Create(0);
        state.ResumeTiming();

        const int r = engine.ImportJVData("RACEDIFNSLOP", "20000101000000", 1);

        state.PauseTiming();
        if (r != 0) state.SkipWithError("import failed");
        records += view.LastTotal();
        // Cleared before dm goes out of scope at the end of the iteration.
        dmdQV = nullptr;
        state.ResumeTiming();
    }
    // The mean per run: three runs of 500 records give 1500 / 3 = 500. max avoids a division by
    // zero when no iteration ran.
    state.counters["records"] = benchmark::Counter(static_cast<double>(records) / std::max(run, 1));
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}

// One table's rows as SQLite stored them, to be written again unchanged.
struct TTableRows {
    std::string Name;
    int Columns = 0;
    std::vector<std::vector<std::string>> Rows;  // text/blob bytes, or "" for NULL
    // Parallel to Rows: Types[r][i] is the storage class of Rows[r][i]. It is needed to tell NULL
    // from an empty text, since both are held as an empty string.
    std::vector<std::vector<int>> Types;
};

struct TDatabaseRows {
    std::string FileUtf8;  // the file name inside the database folder
    std::vector<TTableRows> Tables;
};

// The caller closes the handle. sqlite3_open creates a file that does not exist, so a wrong name
// shows up later as missing tables and not as an error here.
sqlite3* OpenRaw(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + file.string());
    return db;
}

// Gives -1 when the count cannot be read, for instance because the table does not exist: the
// failed prepare leaves st null, and step then returns no row.
int64_t CountRows(sqlite3* db, const std::string& table) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
    int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

std::vector<std::string> TableNames(sqlite3* db) {
    std::vector<std::string> names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}

// The rows the import added: every table that a fresh database leaves empty
// (the code tables that set-up fills must come out of the import unchanged).
std::vector<TDatabaseRows> ReadImportedRows(const std::filesystem::path& imported, const std::filesystem::path& fresh,
                                            int64_t& total) {
    std::vector<TDatabaseRows> out;
    total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(imported)) {
        // Passes over the -wal and -shm companions, whose extensions differ from .mdb.
        if (entry.path().extension() != ".mdb") continue;
        sqlite3* src = OpenRaw(entry.path());
        sqlite3* empty = OpenRaw(fresh / entry.path().filename());
        TDatabaseRows db;
        db.FileUtf8 = entry.path().filename().string();
        for (const std::string& name : TableNames(src)) {
            // A table missing from the fresh database counts as -1. That is not 0 and cannot equal
            // a real count, so it ends in the exception below.
            const int64_t before = CountRows(empty, name);
            if (before != 0) {
                if (CountRows(src, name) != before) throw std::runtime_error("the import changed set-up rows of " + name);
                continue;
            }
            TTableRows t;
            t.Name = name;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(src, ("SELECT * FROM \"" + name + "\"").c_str(), -1, &st, nullptr);
            t.Columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::vector<std::string> row(static_cast<size_t>(t.Columns));
                std::vector<int> types(static_cast<size_t>(t.Columns));
                for (int i = 0; i < t.Columns; ++i) {
                    // The type is read before the value, because fetching a column as text can
                    // convert it.
                    types[i] = sqlite3_column_type(st, i);
                    if (types[i] == SQLITE_INTEGER) row[i] = std::to_string(sqlite3_column_int64(st, i));
                    else if (types[i] == SQLITE_FLOAT) row[i].assign(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                    else if (types[i] != SQLITE_NULL)
                        row[i].assign(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                      static_cast<size_t>(sqlite3_column_bytes(st, i)));
                }
                t.Rows.push_back(std::move(row));
                t.Types.push_back(std::move(types));
            }
            sqlite3_finalize(st);
            total += static_cast<int64_t>(t.Rows.size());
            // Empty tables are dropped. The database itself stays in the list even without tables,
            // so the ceiling still opens and commits it.
            if (!t.Rows.empty()) db.Tables.push_back(std::move(t));
        }
        sqlite3_close(empty);
        sqlite3_close(src);
        out.push_back(std::move(db));
    }
    return out;
}

// SQLITE_STATIC makes SQLite use the row's own bytes without copying, so the row must stay alive
// and unchanged until the statement has been stepped and reset. Parameters count from 1, columns
// from 0.
void BindRow(sqlite3_stmt* st, const std::vector<std::string>& row, const std::vector<int>& types) {
    for (size_t i = 0; i < row.size(); ++i) {
        const int p = static_cast<int>(i) + 1;
        switch (types[i]) {
            case SQLITE_INTEGER: sqlite3_bind_int64(st, p, std::stoll(row[i])); break;
            case SQLITE_FLOAT: sqlite3_bind_double(st, p, std::stod(row[i])); break;
            case SQLITE_TEXT: sqlite3_bind_text(st, p, row[i].data(), static_cast<int>(row[i].size()), SQLITE_STATIC); break;
            case SQLITE_BLOB: sqlite3_bind_blob(st, p, row[i].data(), static_cast<int>(row[i].size()), SQLITE_STATIC); break;
            default: sqlite3_bind_null(st, p);
        }
    }
}

// The ceiling of the tenfold import: the rows it writes, read into memory
// first, written into fresh databases of the same schema by plain prepared
// inserts, one transaction per database, WAL with synchronous FULL as the
// program opens its files. Its set-up checks that every row arrives.
void BM_ImportCeiling(benchmark::State& state) {
    TBenchDir home("qvbench-ceiling-");
    TImportEnv env(home, true);
    env.PrepareDatabases(home.Dir() + "fresh/");
    // The second call leaves Config.DbDir on imported/, which is where the import below writes.
    // fresh/ stays as set-up left it and serves as the comparison.
    env.PrepareDatabases(home.Dir() + "imported/");
    {
        // The block destroys the engine and the data module before the files are opened directly.
        TdmdQV dm;
        if (dm.SetupDatabase(env.Config.DbDir) != 0) throw std::runtime_error("database setup failed");
        dmdQV = &dm;
        TCountingView view;
        TJVImport engine(&view);
        engine.Create(0);
        if (engine.ImportJVData("RACEDIFNSLOP", "20000101000000", 1) != 0) throw std::runtime_error("import failed");
        dmdQV = nullptr;
    }
    int64_t rows = 0;
    const auto data = ReadImportedRows(home.Path() / "imported", home.Path() / "fresh", rows);

    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = home.Dir() + "ceiling" + std::to_string(++run) + "/";
        env.PrepareDatabases(dir);
        state.ResumeTiming();
        for (const TDatabaseRows& db : data) {
            sqlite3* out = OpenRaw(home.Path() / ("ceiling" + std::to_string(run)) / db.FileUtf8);
            sqlite3_exec(out, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr);
            for (const TTableRows& t : db.Tables) {
                // There is no column list, so the values rely on the order SELECT * gave, which
                // holds because both databases use the same schema. Three columns give VALUES
                // (?,?,?).
                std::string sql = "INSERT INTO \"" + t.Name + "\" VALUES (";
                for (int i = 0; i < t.Columns; ++i) sql += i ? ",?" : "?";
                sql += ")";
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(out, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
                    throw std::runtime_error(sqlite3_errmsg(out));
                for (size_t r = 0; r < t.Rows.size(); ++r) {
                    BindRow(st, t.Rows[r], t.Types[r]);
                    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(out));
                    // A statement must be reset before new values can be bound to it.
                    sqlite3_reset(st);
                }
                // An open statement would make sqlite3_close refuse with SQLITE_BUSY.
                sqlite3_finalize(st);
            }
            sqlite3_exec(out, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(out);
        }
        state.PauseTiming();
        // The tables written were empty after set-up, so their counts must add up to exactly the
        // rows read from the import.
        int64_t written = 0;
        for (const TDatabaseRows& db : data) {
            sqlite3* in = OpenRaw(home.Path() / ("ceiling" + std::to_string(run)) / db.FileUtf8);
            for (const TTableRows& t : db.Tables) written += CountRows(in, t.Name);
            sqlite3_close(in);
        }
        if (written != rows) state.SkipWithError("the ceiling lost rows");
        state.ResumeTiming();
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows));
}

void BM_ImportDemoSet(benchmark::State& state) { RunImport(state, false); }
void BM_ImportTenfoldSet(benchmark::State& state) { RunImport(state, true); }

}  // namespace

BENCHMARK(BM_ImportDemoSet)->Unit(benchmark::kMillisecond)->Iterations(3);
// Three runs each: a single one of the ceiling swings by half on a shared machine.
BENCHMARK(BM_ImportTenfoldSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportCeiling)->Unit(benchmark::kMillisecond)->Iterations(3);
