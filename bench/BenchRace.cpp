#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "index/ClassSisu.h"
#include "race/ClassRace.h"
#include "race/ClassSort.h"
#include "race/RaceCellWalk.h"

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

// The whole computation of an 18-runner race as the race card runs it once
// the race and its odds are loaded: win rates from index texts with their
// correction, the market and race-card tables of every bet type with the
// race card's adjustment, the finishing-order table and the top-two rates;
// then on the odds the payout rates, the per-runner values and pool shares,
// the predicted support rates, predicted odds of every combination with
// their per-runner summary, and the expected and evaluation values of every
// cell. (The predicted odds stand in for the market's from the second pass
// on; the work is the same.)
void BM_RaceRates(benchmark::State& state) {
    TBenchDir home("qvbench-race-");
    setenv("QVVALMOR_HOME", home.Path().c_str(), 1);
    TConfig config;
    config.Load();
    config.TekichuRitsuChoseiOptionUMAREN = 2;
    config.TekichuRitsuChoseiKeisuUMAREN = Currency::FromDouble(1.2);
    gConfig = &config;
    TSisu sisu;
    sisu.Count = 5;
    gSisu = &sisu;
    auto race = std::make_unique<TRace>(0);
    race->SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
    race->TorokuTosu = 18;
    std::vector<std::string> texts;
    std::mt19937 rng(18);
    for (int i = 1; i <= 18; ++i) {
        race->Members[i].Wakuban = static_cast<uint8_t>(i <= 12 ? (i + 1) / 2 : 6 + (i - 10) / 3);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 40.0 + static_cast<double>(rng() % 300) / 10);
        texts.push_back(buf);
    }
    race->Members[7].ScratchFlag = 1;
    race->CalcWakuAndHeikinTekichuRitsu();
    race->FukushoPlaces = 3;
    race->HatsubaiFlag.Fill(1);
    for (uint8_t k = 1; k <= 8; ++k) {
        race->Hyosu[k] = 100000 * k;
        ForEachKumibanCell(race->KumibanTable, k, race->TorokuTosu,
                           [&rng](TKumibanCell& c) { c.Odds = 11 + static_cast<int32_t>(rng() % 20000); });
    }
    for (auto _ : state) {
        if (race->CalcTanshoRitsuJido(texts, 3) != RaceOk) state.SkipWithError("win rates failed");
        race->ChoseiTanshoRitsu(0);
        race->CalcTekichuRitsu(0, 99, 1, Currency::FromDouble(0.5), Currency::FromDouble(1.0));
        race->CalcTekichuRitsuDenma(0);
        race->CalcChakujunKakuritsu(0);
        race->CalcRentaiRitsu();
        race->CalcRentaiRitsuChakujun();
        race->SetHaraimodoshiRitsu();
        race->CalcUmagotoKitaichiAll();
        race->CalcYosoShijiRitsu(1);
        race->CalcYosoOdds(1);
        race->CalcUmagotoKitaichiYoso();
        race->CalcKitaichi(99);
        race->CalcHyoukachi(99);
        benchmark::DoNotOptimize(race->KumibanTable.Sanrentan[1][2][3].Hyoukachi);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    gSisu = nullptr;
    gConfig = nullptr;
    unsetenv("QVVALMOR_HOME");
}
BENCHMARK(BM_RaceRates)->Unit(benchmark::kMicrosecond);

}  // namespace
