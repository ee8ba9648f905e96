// The back-test run over a generated season: the demo day imported into fresh
// databases with its index and odds day files, then copied to many days (rows
// and day files). One condition over the whole season, with and without the
// day-file cache, against a plain scan of the same race rows with their
// payout seeks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "import/ClassJVImport.h"
#include "index/ClassDownload.h"
#include "index/ClassSisu.h"
#include "index/UnitInetUtility.h"
#include "platform/Clock.h"
#include "platform/DatabaseTable.h"
#include "platform/Http.h"
#include "platform/LinkReplay.h"
#include "race/ClassHaito.h"
#include "strategy/ClassBakenSimulation.h"

namespace {

// The imported demo day is one of these, so 99 days are copied and the season has 2,400 races.
constexpr int kDays = 100;  // 24 races a day

// Ignores everything the import reports; only its return code matters to the season.
class TQuietImportView : public TJVImportView {
public:
    void LogLine(const std::string&) override {}
    void SetDownloadBar(int, int) override {}
    void SetReadBar(int, int) override {}
    void SetTotalReadCount(const std::string&) override {}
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
};

// Lets the run go through without a window. It never cancels, keeps the progress maximum as the
// number of races, and keeps the totals so that the benchmark can tell an empty result from a real
// one.
class TQuietRunView : public TBakenSimulationView {
public:
    void ProgressSetMax(int max) override { Races = max; }
    void ProgressStep() override {}
    bool ProgressCanceled() override { return false; }
    void ProgressClose() override {}
    void ClearRows() override {}
    void AddRow(const TBakenSimulationRow&) override {}
    void ShowTotals(const TBakenSimulationTotals& totals) override { Totals = totals; }
    int Races = 0;
    TBakenSimulationTotals Totals;
};

// The program folder of the season, set before the settings are made.
struct TSeasonHome {
    // The directory is created by the initializer before the body runs, so the variable names a
    // folder that already exists.
    TSeasonHome() : Dir("qvbench-season-") { setenv("QVVALMOR_HOME", Dir.Path().c_str(), 1); }
    TBenchDir Dir;
};

// The season, built once for every benchmark of the program.
class TSeason {
public:
    // The clock stands at the start of 2025, after the last generated day, 9 September 2024, so
    // the whole season is in the past.
    TSeason() : clock_(EncodeDateTime(2025, 1, 1, 12, 0, 0)) {
        const std::filesystem::path source = FindSourceDir("data/demo/JV/index.txt");
        const std::string demo = Utf8ToCp932((source / "data" / "demo").string()) + "/";
        SetClock(&clock_);
        config_.Load();
        config_.DbDir = home_.Dir.Dir() + "db/";
        config_.Win5FilePath = config_.DbDir + "JRA/WF.DAT";
        config_.TanshoRitsuSisuFile = true;
        gConfig = &config_;
        log_.SaveAtExit = false;
        log_.ShowDialog = false;
        gErrorLog = &log_;
        CreateMissingDatabases(config_.DbDir, Utf8ToCp932((source / "data" / "schema").string()) + "/");
        dmdQV = &dm_;
        SetLinkControlFactory([folder = demo + "JV/"](TLinkKind kind) {
            return std::unique_ptr<TLinkControl>(
                std::make_unique<TLinkReplay>(kind, TLinkReplaySettings{folder, "", "0490"}));
        });
        gSisu = &sisu_;
        std::string items;
        ReadFileBytes(demo + "item.dat", items);
        ForceDirectories(config_.AppDir + "/Data");
        WriteFileAtomic(config_.AppDir + "/Data/item.dat", items);
        sisu_.LoadItemList();
        gDataServerUrl = FileUrl(demo + "dataserver/");
        TQuietImportView view;
        TJVImport engine(&view);
        engine.Create(0);
        TDownload download;
        download.SisuCode = "VMRJRA";
        download.Provider = "2";
        // The && chain keeps the steps in order and stops at the first failure. The result stays
        // in Ok, which the benchmarks check before using the season.
        Ok = dm_.SetupDatabase(config_.DbDir) == 0 && engine.ImportJVData("RACEDIFNSLOP", "20000101000000", 1) == 0 &&
             download.DownloadSisuFile(false) == 0 && download.SplitSisuFile() == 0 &&
             sisu_.IndexOfSisuCode("VMRJRA") >= 0;
        // Copying comes last because it multiplies what the import and the split have just
        // produced, both rows and day files.
        if (Ok) Ok = CopyDays();
        Joken.DateFrom = EncodeDate(2024, 6, 2);
        // Both ends belong to the range, hence kDays - 1: 2 June plus 99 days is 9 September, the
        // last copied day.
        Joken.DateTo = IncDay(Joken.DateFrom, kDays - 1);
        Joken.Kakeshiki = 4;  // 馬連 通常, 500 yen each
        Joken.HaibunKingaku = 500;
        Joken.ShukeiTanni = 2;
        Joken.SisuComboText = "QV☆Valmor!";
    }
    // The body runs before the members are destroyed, so the globals are cleared while the objects
    // they point at still exist.
    ~TSeason() {
        gDataServerUrl.clear();
        SetLinkControlFactory({});
        dmdQV = nullptr;
        gSisu = nullptr;
        gErrorLog = nullptr;
        gConfig = nullptr;
        SetClock(nullptr);
        unsetenv("QVVALMOR_HOME");
    }

    // The plain scan: the same race rows and one payout seek with a lookup each.
    int64_t Scan() {
        TQuery q(dm_.conRace,
                 "SELECT * FROM レース詳細 WHERE 開催年月日 >= :d1 AND 開催年月日 <= :d2"
                 " ORDER BY 開催年月日, 競馬場コード, レース番号");
        q.SetParam("d1", TDbValue(Joken.DateFrom));
        q.SetParam("d2", TDbValue(Joken.DateTo));
        q.Open();
        // One object serves the whole scan, so the loop measures the seeks and not repeated
        // construction.
        THaito haito(dm_.conRace);
        // The sum is returned so that the caller can hand it to DoNotOptimize and the lookups are
        // not dropped as unused.
        int64_t sum = 0;
        for (q.First(); !q.Eof(); q.Next())
            if (haito.FindRace(q.GetString("競馬場コード"), static_cast<uint8_t>(q.GetInteger("レース番号")),
                               q.GetDateTime("開催年月日")) == 0)
                sum += haito.GetHaraimodoshi(4, 1, 2, 0);
        return sum;
    }

    bool Ok = false;
    TBakenSimulationRunJoken Joken;

private:
    // Turns the one imported day into the season. The first day file that cannot be copied ends it
    // with false, which leaves Ok false and makes the benchmarks report an error.
    bool CopyDays() {
        const int32_t kind = sisu_.IndexOfSisuCode("VMRJRA");
        // Copies a table's rows of the demo day back into the same table under another date. The
        // column names come from the table itself, so no list has to be kept in step with the
        // schema. The WHERE clause takes only 2024-06-02, so days copied earlier are not copied
        // again.
        auto copy = [&](TDatabase& db, const char* table, const std::string& to) {
            std::string cols, values;
            for (const TFieldDef& f : db.TableInfo(table).Fields) {
                const std::string q = "\"" + f.Name + "\"";
                cols += (cols.empty() ? "" : ", ") + q;
                // Only the date column changes, by text replacement: for d = 1, '2024-06-02'
                // becomes '2024-06-03' and whatever follows the date in the value is kept.
                values += (values.empty() ? "" : ", ") +
                          (f.Name == "開催年月日" ? "replace(" + q + ", '2024-06-02', '" + to + "')" : q);
            }
            db.ExecSQL("INSERT INTO \"" + std::string(table) + "\" (" + cols + ") SELECT " + values + " FROM \"" +
                       table + "\" WHERE \"開催年月日\" LIKE '2024-06-02%'");
        };
        const TDateTime first = EncodeDate(2024, 6, 2);
        // Starts at 1 because day 0 is the imported day itself; copying it would repeat its rows.
        for (int d = 1; d < kDays; ++d) {
            const TDateTime day = IncDay(first, d);
            const std::string iso = FormatDateTime("yyyy-mm-dd", day);
            // The race details and payouts are in one database and the runners' rows in another,
            // so each table is copied through its own connection.
            for (const char* table : {"レース詳細", "払戻"}) copy(dm_.conRace, table, iso);
            copy(dm_.conRacese, "馬毎レース情報", iso);
            const std::string yyyy = FormatDateTime("yyyy", day), mmdd = FormatDateTime("mmdd", day);
            std::error_code ec;
            for (const char* id : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
                const std::string from = config_.DbDir + "JRA/" + id + "/2024/0602.DAT";
                // An odds type the demo day has no file for is left out of the season and is not
                // an error.
                if (!FileExists(from)) continue;
                ForceDirectories(config_.DbDir + "JRA/" + id + "/" + yyyy);
                // With the error code argument a failure is reported in ec and does not throw. An
                // existing target also counts as a failure, since no overwrite option is given.
                std::filesystem::copy_file(from, config_.DbDir + "JRA/" + id + "/" + yyyy + "/" + mmdd + ".DAT", ec);
                if (ec) return false;
            }
            // The index file has no such exception: if it is missing for the demo day, the copy
            // fails and so does the season.
            std::filesystem::copy_file(sisu_.GetSisuFilePath(kind, "2024", "0602"),
                                       sisu_.GetSisuFilePath(kind, yyyy, mmdd), ec);
            if (ec) return false;
        }
        return true;
    }

    // Must stay the first member. Members are constructed in the order they are declared, so the
    // environment variable is set before config_ exists; they are destroyed in reverse, so the
    // folder is removed only after the database module has gone.
    TSeasonHome home_;
    TFixedClock clock_;
    TConfig config_;
    TErrorLog log_;
    TdmdQV dm_;
    TSisu sisu_;
};

// Built at the first call and kept until the program ends, so the costly set-up happens once and
// both benchmarks work on the same data.
TSeason& Season() {
    static TSeason season;
    return season;
}

double SecondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_BakenSimulationSeason(benchmark::State& state) {
    TSeason& season = Season();
    // Returns before the loop, which the library allows only after an error has been reported.
    if (!season.Ok) {
        state.SkipWithError("season setup failed");
        return;
    }
    // The plain scan's time, the best of three.
    double scanSeconds = 0;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(season.Scan());
        const double s = SecondsOf(std::chrono::steady_clock::now() - start);
        // The first time is always taken, since scanSeconds starts at 0 and no measured time would
        // be below it.
        if (i == 0 || s < scanSeconds) scanSeconds = s;
    }

    int64_t races = 0;
    // Timed apart from the library for x_scan, the run's time per race over the scan's. Two runs
    // of 2,400 races in 12 s take 2.5 ms a race; a scan of 0.5 s takes about 0.208 ms, so x_scan
    // is 12.
    double runSeconds = 0;
    for (auto _ : state) {
        TQuietRunView view;
        TBakenSimulation sim(state.range(0) == 1);
        // Started after the view and the simulation are made, so runSeconds covers Run alone,
        // while the library's own time includes their construction.
        const auto start = std::chrono::steady_clock::now();
        if (sim.Run(season.Joken, view) != 0 || view.Totals.RaceCount.empty())
            state.SkipWithError("run failed");
        runSeconds += SecondsOf(std::chrono::steady_clock::now() - start);
        // The view learned this number when the run set its progress maximum.
        races += view.Races;
    }
    // Divided by the iterations to show the races of one run, not the sum of them all.
    state.counters["races"] = static_cast<double>(races) / static_cast<double>(state.iterations());
    state.counters["races/s"] = benchmark::Counter(static_cast<double>(races), benchmark::Counter::kIsRate);
    // How many times the plain scan's time a race of the run takes.
    if (races > 0 && scanSeconds > 0)
        state.counters["x_scan"] = (runSeconds / static_cast<double>(races)) /
                                   (scanSeconds / static_cast<double>(races / state.iterations()));
}
void BM_BakenSimulationPlainScan(benchmark::State& state) {
    TSeason& season = Season();
    if (!season.Ok) {
        state.SkipWithError("season setup failed");
        return;
    }
    // The season is already built at this point, so its set-up does not count in the scan's time.
    for (auto _ : state) benchmark::DoNotOptimize(season.Scan());
    // The count is for one pass; this kind of rate multiplies it by the iterations before dividing
    // by the time.
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(24 * kDays), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BakenSimulationPlainScan)->Unit(benchmark::kMillisecond);

// Two iterations are fixed, since one run covers the whole season and is long enough to time.
BENCHMARK(BM_BakenSimulationSeason)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
