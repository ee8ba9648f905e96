#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <random>

#include "index/ClassSisu.h"
#include "race/ClassRaceTripleUmatan.h"
#include "race/ClassSort.h"
#include "strategy/ClassBakenNaviTripleUmatan.h"

namespace {

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Three 16-runner races of random support and win rates; every runner a
// target in both places.
void FillDay(TBakenNaviTripleUmatan& navi) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> rate(0.5, 12.0);
    for (int i = 0; i < TRaceTripleUmatan::Legs; ++i) {
        TRace& race = navi.Race().Leg(i);
        race.KaisaiDate = EncodeDate(2024, 6, 3);
        race.TorokuTosu = 16;
        for (int h = 1; h <= 16; ++h) {
            TMemberInfo& m = race.Members[h];
            m.YosoShijiRitsu = rate(rng);
            m.TanshoRitsu[0] = Currency::FromDouble(rate(rng));
            navi.Navi.SetTarget(2 * i, h, true);
            navi.Navi.SetTarget(2 * i + 1, h, true);
        }
        for (int f = 1; f <= 16; ++f)
            for (int s = 1; s <= 16; ++s)
                race.ChakujunTable.Umatan[f][s].TekichuRitsu = Currency::FromDouble(f == s ? 0 : rate(rng) / 10.0);
    }
    navi.Race().CalcHeikinTekichuRitsu();
    navi.Race().CalcKumibanTable(0);
    navi.Loader = [] { return 0; };  // the day stays as filled
}

// The extraction of every combination of three 16-runner races
// (13,824,000) with conditions that pass them all, kept in loop order, and
// the first 100,000 rows. peak_MB is the process's peak resident memory
// (the model's table and the sort buffer are 211 MB each): run the
// benchmark alone (--benchmark_filter) to read it for this extraction.
void BM_TripleUmatanNaviExtract(benchmark::State& state) {
    TSisu sisu;
    sisu.Count = 5;
    gSisu = &sisu;
    auto navi = std::make_unique<TBakenNaviTripleUmatan>();
    FillDay(*navi);
    const TChushutsuJoken joken;
    for (auto _ : state) {
        TJokenField focus = TJokenField::None;
        if (navi->ExtractKaime(joken, "100000", focus) != 0) state.SkipWithError("extraction failed");
        if (navi->Navi.KaimeCount != TSort::TripleUmatanCapacity) state.SkipWithError("not every combination passed");
        benchmark::DoNotOptimize(navi->Navi.Rows.data());
    }
    state.counters["combinations_per_s"] = benchmark::Counter(static_cast<double>(TSort::TripleUmatanCapacity),
                                                              benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = PeakRssMb();
    navi.reset();
    gSisu = nullptr;
}
BENCHMARK(BM_TripleUmatanNaviExtract)->Unit(benchmark::kMillisecond);

}  // namespace
