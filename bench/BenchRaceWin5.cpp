#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <random>

#include "index/ClassSisu.h"
#include "race/ClassRaceTripleUmatan.h"
#include "race/ClassRaceWin5.h"

namespace {

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Every leg with n starters of random support and win rates.
template <typename TModel>
void FillLegs(TModel& model, int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> rate(0.5, 20.0);
    for (int i = 0; i < TModel::Legs; ++i) {
        TRace& race = model.Leg(i);
        race.KaisaiDate = EncodeDate(2024, 6, 2);
        race.TorokuTosu = static_cast<uint8_t>(n);
        for (int h = 1; h <= n; ++h) {
            TMemberInfo& m = race.Members[h];
            m.YosoShijiRitsu = rate(rng);
            m.TanshoRitsu[0] = Currency::FromDouble(rate(rng));
            m.SortTanshoRitsu[0] = Currency::FromDouble(rate(rng));
            for (int s = 1; s <= n; ++s) race.ChakujunTable.Umatan[h][s].TekichuRitsu = Currency::FromDouble(rate(rng) / 10);
        }
    }
}

// The WIN5 table of five 18-runner legs (1,889,568 cells): one rebuild per
// iteration. peak_MB is the process's peak resident memory (the legs' race
// objects included): run the benchmark alone (--benchmark_filter) to read it
// for this table only.
void BM_Win5Table(benchmark::State& state) {
    TSisu sisu;
    sisu.Count = 5;
    gSisu = &sisu;
    auto w = std::make_unique<TRaceWin5>();
    FillLegs(*w, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (w->CalcKumibanTable(0) != 0) state.SkipWithError("table not built");
        benchmark::DoNotOptimize(w->KakuritsuGokei);
    }
    state.counters["table_MB"] = 1889568.0 * sizeof(_JushoCell) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakRssMb();
    w.reset();
    gSisu = nullptr;
}
BENCHMARK(BM_Win5Table)->Arg(18)->Unit(benchmark::kMillisecond);

// The triple-umatan table of three 16-runner races (13,824,000 cells).
void BM_TripleUmatanTable(benchmark::State& state) {
    TSisu sisu;
    sisu.Count = 5;
    gSisu = &sisu;
    auto t = std::make_unique<TRaceTripleUmatan>();
    FillLegs(*t, 16);
    for (auto _ : state) {
        if (t->CalcKumibanTable(0) != 0) state.SkipWithError("table not built");
        benchmark::DoNotOptimize(t->KakuritsuGokei);
    }
    state.counters["table_MB"] = 13824000.0 * sizeof(TTripleUmatanCell) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = PeakRssMb();
    t.reset();
    gSisu = nullptr;
}
BENCHMARK(BM_TripleUmatanTable)->Unit(benchmark::kMillisecond);

}  // namespace
