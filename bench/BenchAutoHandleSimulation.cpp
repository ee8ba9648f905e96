// The past-day simulation of the automatic mode over the demo day: 20
// ticked conditions (every bet type, plain and box lines, one ３連単
// formation over the index ranks 1-2 > 1-4 > 1-6) with the detailed listing
// in the run log, every matching race through the race processing; races per
// second, the run log's size and the races the formation bought in.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleRaceTask.h"
#include "autorun/UnitAutoHandleSimulation.h"
#include "import/ClassJVImport.h"
#include "index/ClassDownload.h"
#include "index/ClassSisu.h"
#include "index/UnitInetUtility.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/LinkReplay.h"

namespace {

// The import engine is built on a view; this one ignores all output and reports no race card timer
// as paused.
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

// Supplies the condition rows from a plain vector where a window would read its grid. JokenRows
// returns a copy, so a caller cannot change Rows through it.
class TBenchView : public TNullAutoHandleView {
public:
    std::vector<TAutoHandleJokenRow> Rows;
    std::vector<TAutoHandleJokenRow> JokenRows() override { return Rows; }
};

// Answers what the simulation asks its window, without any dialog. It holds references only, so
// the run and the row view must outlive it.
class TBenchSimView : public TAutoHandleSimulationView {
public:
    TBenchSimView(TAutoHandle& run, TBenchView& view) : run_(run), view_(view) {}
    // Stores the count in the run as well as returning it, so both sides see the same number. All
    // rows are counted, which fits this benchmark because each one is ticked.
    int CountTaishoJokenNow() override {
        run_.TaishoJokenCount = static_cast<uint16_t>(view_.Rows.size());
        return run_.TaishoJokenCount;
    }
    // Ignores the prompt and always accepts with 2 June 2024, the day the demo data is for.
    bool AskDate(const std::string&, TDateTime& date) override {
        date = EncodeDate(2024, 6, 2);
        return true;
    }
    void SetSimulationControlsEnabled(bool) override {}
    bool OutputTekichu() override { return false; }
    TKonyuJokenState KonyuJokenState() override { return {}; }

private:
    TAutoHandle& run_;
    TBenchView& view_;
};

// Returns one ticked condition as text. Only hoshiki 3 needs the three legs' rank ranges; the
// other values leave them as a new record has them.
std::string JokenLine(int kakeshiki, int hoshiki) {
    TAutoHandleJoken j;
    if (hoshiki == 3) {
        // Each leg's target horses by index rank: 1-2, 1-4, 1-6.
        j.Rec.Frm1.RuleNumOrder1 = j.Rec.Frm2.RuleNumOrder1 = j.Rec.Frm3.RuleNumOrder1 = "1";
        j.Rec.Frm1.RuleNumOrder2 = "2";
        j.Rec.Frm2.RuleNumOrder2 = "4";
        j.Rec.Frm3.RuleNumOrder2 = "6";
    }
    j.Rec.Enabled = true;
    j.Rec.Kakeshiki = kakeshiki;
    j.Rec.Hoshiki = hoshiki;
    j.Rec.SisuCode = "VMR";
    j.Rec.BabaJotai1 = j.Rec.BabaJotai2 = j.Rec.BabaJotai3 = j.Rec.BabaJotai4 = true;
    j.Rec.HaibunKingaku = "100";
    j.Rec.PatNo = 1;
    std::string line;
    j.GetJokenLine(line);
    return line;
}

void BM_SimulationDemoDay(benchmark::State& state) {
    const std::filesystem::path source = FindSourceDir("data/demo/JV/index.txt");
    const std::string demo = Utf8ToCp932((source / "data" / "demo").string()) + "/";
    TBenchDir home("qvbench-simulation-");
    // Set before TConfig is made, so that the settings and all folders derived from them lie in
    // the temporary directory and not in the user's own.
    setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
    // Noon on the day after the races, so the demo day counts as past.
    TFixedClock clock(EncodeDateTime(2024, 6, 3, 12, 0, 0));
    SetClock(&clock);
    TConfig config;
    config.Load();
    config.DbDir = home.Dir() + "db/";
    config.Win5FilePath = config.DbDir + "JRA/WF.DAT";
    config.TanshoRitsuSisuFile = true;
    config.JVLinkEnabled = true;
    // The globals point at locals of this function. They are set back to null at the end, before
    // those locals are destroyed.
    gConfig = &config;
    TErrorLog log;
    log.SaveAtExit = false;
    log.ShowDialog = false;
    gErrorLog = &log;
    CreateMissingDatabases(config.DbDir, Utf8ToCp932((source / "data" / "schema").string()) + "/");
    TdmdQV dm;
    dmdQV = &dm;
    // The lambda keeps its own folder string, as the factory is called later, whenever a link
    // object is wanted.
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
    {
        TQuietView view;
        TJVImport engine(&view);
        engine.Create(0);
        TDownload download;
        download.SisuCode = "VMRJRA";
        download.Provider = "2";
        // The steps depend on this order, and the || chain stops at the first one that does not
        // return 0: the databases are prepared, the races imported, the index file downloaded and
        // then split. After a failure the benchmark loop does not run, but the clean-up below it
        // still does.
        if (dm.SetupDatabase(config.DbDir) != 0 || engine.ImportJVData("RACEDIFNSLOP", "20000101000000", 1) != 0 ||
            download.DownloadSisuFile(false) != 0 || download.SplitSisuFile() != 0)
            state.SkipWithError("demo day setup failed");
    }

    TAutoHandleConfig autoConfig(config.AppDir);
    autoConfig.LogDetailOutput = true;
    TBenchView view;
    // This line and the next give two plain rows for each of the eight bet types, rows 1 to 16.
    // The three box lines are rows 17 to 19 and the formation is row 20.
    for (int k = 1; k <= 8; ++k) view.Rows.push_back({true, JokenLine(k, 0)});
    for (int k = 1; k <= 8; ++k) view.Rows.push_back({true, JokenLine(k, 0)});
    for (int k : {3, 4, 7}) view.Rows.push_back({true, JokenLine(k, 2)});
    view.Rows.push_back({true, JokenLine(8, 3)});

    int64_t races = 0, formationRaces = 0;
    size_t logBytes = 0;
    // Taken from the size just after the formation was added, so it is 20 and matches JokenRow,
    // which counts from 1. A row added after the formation would make this number point at the
    // wrong condition.
    const int32_t formationRow = static_cast<int32_t>(view.Rows.size());
    for (auto _ : state) {
        // A new run for each pass, so the race list and the log hold that pass alone. The task
        // must be set on the run before the simulation starts.
        TAutoHandle run(view, autoConfig);
        TAutoHandleRaceTask task(run);
        run.SetRaceTask(&task);
        TBenchSimView sim(run, view);
        RunAutoHandleSimulation(run, task.Listing, sim);
        // Reset for each pass, so the counter shows the last pass, while races adds up over all
        // passes because kIsRate divides it by the total time.
        formationRaces = 0;
        for (const _RaceKanriWork& r : run.RaceList) {
            races += r.ShoriZumi ? 1 : 0;
            // A condition counts for a race only if it is the formation's row and its KaimeNo is
            // not 0, that is, it bought something there.
            for (const _RaceJokenWork& k : r.Joken)
                formationRaces += k.JokenRow == formationRow && k.KaimeNo != 0 ? 1 : 0;
        }
        logBytes = run.ScreenLog.Text().size();
        benchmark::DoNotOptimize(run.KeikakuTotal);
    }
    state.counters["races/s"] = benchmark::Counter(static_cast<double>(races), benchmark::Counter::kIsRate);
    state.counters["log_bytes"] = static_cast<double>(logBytes);
    state.counters["formation_races"] = static_cast<double>(formationRaces);
    // Without this check the benchmark could go on reporting a speed while the formation no longer
    // took part in the work.
    if (formationRaces == 0) state.SkipWithError("the ３連単 formation bought in no race");

    gDataServerUrl.clear();
    SetLinkControlFactory({});
    dmdQV = nullptr;
    gSisu = nullptr;
    gErrorLog = nullptr;
    gConfig = nullptr;
    SetClock(nullptr);
    unsetenv("QVVALMOR_HOME");
}
BENCHMARK(BM_SimulationDemoDay)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
