#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "index/ClassSisu.h"
#include "race/ClassRace.h"
#include "race/ClassSort.h"

namespace {

// The WIN5 list filled to capacity with scores of few distinct values (many
// ties, as rounded hit rates give), then sorted highest first.
void BM_QuickSortWin5(benchmark::State& state) {
    TSort sort;
    std::mt19937 rng(5);
    const int distinct = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sort.PrepareWin5();
        for (int i = 0; i < TSort::Win5Capacity; ++i)
            sort.AddWin5(i, 0, 0, 0, 0, static_cast<double>(rng() % static_cast<unsigned>(distinct)));
        state.ResumeTiming();
        int32_t count = 0;
        sort.QuickSortAllWin5(count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_QuickSortWin5)->Arg(1)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Moving a race object to the next race.
void BM_SetRace(benchmark::State& state) {
    TSisu sisu;
    sisu.Count = 40;
    gSisu = &sisu;
    auto race = std::make_unique<TRace>(0);
    for (auto _ : state) race->SetRace("05", 11, TDateTime(46000), 0);
    gSisu = nullptr;
}
BENCHMARK(BM_SetRace)->Unit(benchmark::kMicrosecond);

}  // namespace
