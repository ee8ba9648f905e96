// The JRA stored-data import end to end: the demo race day (and a set ten
// times its size made from it) through the replay control, the import engine
// and the record reflector into fresh database files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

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
        const size_t last = line.rfind(',');
        const std::string head = line.substr(0, last + 1);
        const std::string file = line.substr(last + 1);
        std::string data;
        if (ReadLinkReplayFile(demo + file, data) != 0) throw std::runtime_error("demo file unreadable: " + file);
        for (int k = 0; k < 10; ++k) {
            std::string copy;
            for (std::string rec : SplitLines(data)) {
                if (rec.size() < 20) continue;
                const std::string id = rec.substr(0, 2);
                if (id == "HC") rec.replace(12, 4, std::to_string(2014 + k));
                else if (id == "UM") rec.replace(11, 2, std::to_string(10 + k));
                else if (id == "KS") rec[11] = static_cast<char>('0' + k);
                else rec.replace(11, 4, std::to_string(2014 + k));
                copy += rec + "\r\n";
            }
            const std::string name = std::to_string(k) + "_" + ChangeFileExt(file, "");
            WriteFileAtomic(target + name, copy);
            outIndex += head + name + "\r\n";
        }
    }
    WriteFileAtomic(target + "index.txt", outIndex);
}

class TCountingView : public TJVImportView {
public:
    void LogLine(const std::string&) override {}
    void SetDownloadBar(int, int) override {}
    void SetReadBar(int, int) override {}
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

void RunImport(benchmark::State& state, bool tenfold) {
    TBenchDir home("qvbench-import-");
    setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
    TFixedClock clock(EncodeDateTime(2024, 6, 3, 12, 0, 0));
    SetClock(&clock);  // the download wait does not sleep
    TConfig config;
    config.Load();
    gConfig = &config;
    TErrorLog log;
    log.SaveAtExit = false;
    log.ShowDialog = false;
    gErrorLog = &log;

    std::string folder = Utf8ToCp932((SourceDir() / "data" / "demo" / "JV").string()) + "/";
    if (tenfold) {
        const std::string generated = home.Dir() + "replay/";
        ForceDirectories(generated);
        WriteTenfoldSet(folder, generated);
        folder = generated;
    }
    SetLinkControlFactory([folder](TLinkKind kind) {
        return std::unique_ptr<TLinkControl>(std::make_unique<TLinkReplay>(kind, TLinkReplaySettings{folder, "", "0490"}));
    });

    const std::string schema = Utf8ToCp932((SourceDir() / "data" / "schema").string()) + "/";
    int64_t records = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        config.DbDir = home.Dir() + "db" + std::to_string(++run) + "/";
        config.Win5FilePath = config.DbDir + "JRA/WF.DAT";
        CreateMissingDatabases(config.DbDir, schema);
        TdmdQV dm;
        if (dm.SetupDatabase(config.DbDir) != 0) state.SkipWithError("database setup failed");
        dmdQV = &dm;
        TCountingView view;
        TJVImport engine(&view);
        engine.Create(0);
        state.ResumeTiming();

        const int r = engine.ImportJVData("RACEDIFNSLOP", "20000101000000", 1);

        state.PauseTiming();
        if (r != 0) state.SkipWithError("import failed");
        records += view.LastTotal();
        dmdQV = nullptr;
        state.ResumeTiming();
    }
    state.counters["records"] = benchmark::Counter(static_cast<double>(records) / std::max(run, 1));
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);

    SetLinkControlFactory({});
    gErrorLog = nullptr;
    gConfig = nullptr;
    SetClock(nullptr);
    unsetenv("QVVALMOR_HOME");
}

void BM_ImportDemoSet(benchmark::State& state) { RunImport(state, false); }
void BM_ImportTenfoldSet(benchmark::State& state) { RunImport(state, true); }

}  // namespace

BENCHMARK(BM_ImportDemoSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportTenfoldSet)->Unit(benchmark::kMillisecond)->Iterations(1);
