// A back-test pass over the 24 races of the demo day (load and compute as the
// race card does, list the candidates, settle against the payouts), with the
// day files read per race and through the day-file cache.
#include <benchmark/benchmark.h>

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
#include "platform/Http.h"
#include "platform/LinkReplay.h"
#include "race/RaceBackTest.h"

namespace {

// Stands in for the import window: all output is dropped, so no drawing or logging is mixed into
// the set-up.
class TQuietView : public TJVImportView {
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

void BM_BackTestDemoDay(benchmark::State& state) {
    const std::filesystem::path source = FindSourceDir("data/demo/JV/index.txt");
    const std::string demo = Utf8ToCp932((source / "data" / "demo").string()) + "/";
    TBenchDir home("qvbench-backtest-");
    // Must come before TConfig is made, so that its folders resolve inside the temporary
    // directory.
    setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
    TFixedClock clock(EncodeDateTime(2024, 6, 3, 12, 0, 0));
    SetClock(&clock);
    TConfig config;
    config.Load();
    config.DbDir = home.Dir() + "db/";
    config.Win5FilePath = config.DbDir + "JRA/WF.DAT";
    config.TanshoRitsuSisuFile = true;
    // From here on the global points at a local; the block at the end of the function clears it,
    // and the others like it, while the objects still exist.
    gConfig = &config;
    TErrorLog log;
    log.SaveAtExit = false;
    log.ShowDialog = false;
    gErrorLog = &log;
    CreateMissingDatabases(config.DbDir, Utf8ToCp932((source / "data" / "schema").string()) + "/");
    TdmdQV dm;
    dmdQV = &dm;
    SetLinkControlFactory([folder = demo + "JV/"](TLinkKind kind) {
        return std::unique_ptr<TLinkControl>(std::make_unique<TLinkReplay>(kind, TLinkReplaySettings{folder, "", "0490"}));
    });
    TSisu sisu;
    gSisu = &sisu;
    std::string items;
    ReadFileBytes(demo + "item.dat", items);
    ForceDirectories(config.AppDir + "/Data");
    WriteFileAtomic(config.AppDir + "/Data/item.dat", items);
    sisu.LoadItemList();
    gDataServerUrl = FileUrl(demo + "dataserver/");
    TBackTestCondition condition;
    // Looked up after LoadItemList, since the index refers to the loaded list. A negative value
    // means the code was not found and is reported with the other set-up failures below.
    condition.Kind = sisu.IndexOfSisuCode("VMRJRA");
    // Five of the bet types are switched on; the rest stay as the condition's defaults leave them.
    for (uint8_t k : {1, 3, 4, 6, 8}) condition.Kakeshiki[k] = true;
    condition.MinKitaichi = 90;
    {
        TQuietView view;
        TJVImport engine(&view);
        engine.Create(0);
        TDownload download;
        download.SisuCode = "VMRJRA";
        download.Provider = "2";
        // Each step needs the one before it, and the chain stops at the first failure. The import
        // view and engine live only in this block, so they are gone before the measured loop.
        if (dm.SetupDatabase(config.DbDir) != 0 || engine.ImportJVData("RACEDIFNSLOP", "20000101000000", 1) != 0 ||
            download.DownloadSisuFile(false) != 0 || download.SplitSisuFile() != 0 || condition.Kind < 0)
            state.SkipWithError("demo day setup failed");
    }

    const TDateTime day = EncodeDate(2024, 6, 2);
    int64_t races = 0;
    for (auto _ : state) {
        // A new pass for every iteration, so its race count and payout total start afresh. The
        // argument 1 turns the day-file cache on, 0 leaves it off.
        TRaceBackTest pass(condition, state.range(0) == 1);
        // Two courses of twelve races make the 24 races of the day, all read for the same date.
        for (const char* course : {"05", "08"})
            for (uint8_t r = 1; r <= 12; ++r)
                if (pass.RunRace(course, r, day).Result != 0) state.SkipWithError("race failed");
        // Summed over all iterations, because kIsRate divides by the total time: three passes over
        // the day give 72 races.
        races += pass.Races;
        benchmark::DoNotOptimize(pass.Haraimodoshi);
    }
    state.counters["races/s"] = benchmark::Counter(static_cast<double>(races), benchmark::Counter::kIsRate);

    // Undoes the set-up so that nothing global refers to this function's locals afterwards. The
    // benchmark runs more than once, and each run sets everything again.
    gDataServerUrl.clear();
    SetLinkControlFactory({});
    dmdQV = nullptr;
    gSisu = nullptr;
    gErrorLog = nullptr;
    gConfig = nullptr;
    SetClock(nullptr);
    unsetenv("QVVALMOR_HOME");
}
// Both variants do the same work on the same data, so the difference between their times is the
// effect of the cache.
BENCHMARK(BM_BackTestDemoDay)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
