// The race search by conditions over 100,000 generated races with payouts
// and fill-rate files: the whole run (the condition query, a fill-rate
// look-up per hit, the filters and the result records) against the bare
// query walked on the same database, reported as a ratio.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "index/ClassSisu.h"
#include "platform/Clock.h"
#include "platform/DatabaseTable.h"
#include "platform/UiServices.h"
#include "screens/UnitRaceSearch.h"

namespace {

// The thread's CPU time: on a busy machine the wall clock mostly measures the others.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr int kRaces = 100000;

// One JRA course a day, twelve races, from 2000-01-01; 単勝 pays 110 to
// 5,109 yen, so the condition 4,500 yen or more keeps about one race in
// eight. Every second race has a fill rate in its year's region file.
void Generate(TdmdQV& dm, const TSisu& sisu) {
    TDatabase& db = dm.conRace;
    // Room for the whole load, so no page is written twice before the commit.
    db.ExecSQL("PRAGMA cache_size = -262144");
    db.BeginTrans();
    TStatement ra(db,
                  "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, 開催回, 開催日目, レース番号, "
                  "競走名本題, 登録頭数, 出走頭数, 発走時刻, トラックコード, 距離, 芝馬場状態コード, "
                  "ダート馬場状態コード) VALUES ('7', :d, :c, 1, 1, :r, :n, 16, 16, :h, :t, :k, '1', '1')");
    TStatement hr(db,
                  "INSERT INTO 払戻 (開催年月日, 競馬場コード, レース番号, 単勝払戻払戻金1, 複勝払戻払戻金1, "
                  "\"3連単払戻払戻金1\") VALUES (:d, :c, :r, :t1, :f1, :s1)");
    std::map<std::string, std::string> files;  // path -> lines
    const TDateTime first = EncodeDate(2000, 1, 1);
    for (int i = 0; i < kRaces; ++i) {
        const TDateTime date = IncDay(first, i / 12);
        char course[8];
        std::snprintf(course, sizeof course, "%.2d", 1 + (i / 12) % 10);
        const int raceNo = 1 + i % 12;
        char hasso[8];
        std::snprintf(hasso, sizeof hasso, "%.2d%.2d", 10 + raceNo / 2, (raceNo % 2) * 30);
        ra.SetParam("d", date);
        ra.SetParam("c", course);
        ra.SetParam("r", raceNo);
        ra.SetParam("n", "ベンチマーク記念" + std::to_string(i % 97));
        ra.SetParam("h", hasso);
        ra.SetParam("t", 10 + i % 20);
        ra.SetParam("k", 1000 + 200 * (i % 13));
        ra.ExecSQL();
        hr.SetParam("d", date);
        hr.SetParam("c", course);
        hr.SetParam("r", raceNo);
        const int64_t n = i;
        hr.SetParam("t1", 110 + (n * 7919) % 5000);
        hr.SetParam("f1", 100 + (n * 31) % 900);
        hr.SetParam("s1", 1000 + (n * 104729) % 900000);
        hr.ExecSQL();
        if (i % 2 == 0) {
            char line[64];
            std::snprintf(line, sizeof line, "%s%s%.2d%.3d010020030040050060\r\n",
                          FormatDateTime("yyyymmdd", date).c_str(), course, raceNo, 40 + i % 61);
            files[sisu.GetJusokuFilePath(course, date)] += line;
        }
    }
    db.CommitTrans();
    for (const auto& [path, lines] : files) {
        ForceDirectories(ExtractFilePath(path));
        WriteFileAtomic(path, lines);
    }
}

void BM_RaceSearchByConditions(benchmark::State& state) {
    const std::filesystem::path source = FindSourceDir("data/schema/race.sql");
    TBenchDir home("qvbench-racesearch-");
    setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
    TFixedClock clock(EncodeDateTime(2040, 1, 1, 12, 0, 0));
    SetClock(&clock);
    TScriptedUi ui;  // answers Yes to the question about 1000 hits or more
    SetUiServices(&ui);
    TConfig config;
    config.Load();
    config.DbDir = home.Dir() + "db/";
    gConfig = &config;
    TErrorLog log;
    log.SaveAtExit = false;
    log.ShowDialog = false;
    gErrorLog = &log;
    TSisu sisu;
    sisu.Count = 5;
    gSisu = &sisu;
    CreateMissingDatabases(config.DbDir, Utf8ToCp932((source / "data" / "schema").string()) + "/");
    TdmdQV dm;
    dmdQV = &dm;
    if (dm.SetupDatabase(config.DbDir) != 0) state.SkipWithError("database setup failed");
    Generate(dm, sisu);

    TRaceSearchPresenter search;
    search.ByJoken = true;
    TRaceSearchJoken& in = search.JokenPage.Input;
    in.YY1 = "2000";
    in.YMDRange = true;
    in.HaitoRange[0] = true;
    in.Haito1[0] = "4500";
    in.JusokuRitsu1 = "50";
    const TJokenQuery q = BuildJokenQuery(search.JokenPage.ToJoken());
    if (q.Result != 0) state.SkipWithError("condition refused");

    using TClock = std::chrono::steady_clock;
    double bare = 0, full = 0, bareCpu = 0, fullCpu = 0;
    int64_t rows = 0, kept = 0;
    for (auto _ : state) {
        const double c0 = CpuSeconds();
        const auto t0 = TClock::now();
        TQuery query(dm.conRace, q.Sql);
        for (const auto& [name, value] : q.Params) query.SetParam(name, value);
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) benchmark::DoNotOptimize(query.GetInteger("レース番号"));
        rows = query.RecordCount();
        query.Close();
        const auto t1 = TClock::now();
        const double c1 = CpuSeconds();
        if (search.Run(0) != 0) state.SkipWithError("search failed");
        kept = search.KensakuCount;
        const auto t2 = TClock::now();
        const double c2 = CpuSeconds();
        bareCpu += c1 - c0;
        fullCpu += c2 - c1;
        bare += std::chrono::duration<double>(t1 - t0).count();
        full += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["hits"] = static_cast<double>(rows);
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["bare_ms"] = bare / n * 1000;
    state.counters["full_ms"] = full / n * 1000;
    state.counters["full/bare"] = bare > 0 ? full / bare : 0;
    state.counters["full/bare_cpu"] = bareCpu > 0 ? fullCpu / bareCpu : 0;

    dmdQV = nullptr;
    gSisu = nullptr;
    gErrorLog = nullptr;
    gConfig = nullptr;
    SetUiServices(nullptr);
    SetClock(nullptr);
    unsetenv("QVVALMOR_HOME");
}
BENCHMARK(BM_RaceSearchByConditions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
