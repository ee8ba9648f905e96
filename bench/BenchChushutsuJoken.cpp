/*
 * Measures how many candidates per second one set of conditions can judge, first from numbers and
 * then from text cells. Both benchmarks build the conditions and 4096 inputs before the timed
 * loop, so what is timed is the predicates and the walk over the inputs.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "strategy/ClassChushutsuJoken.h"

namespace {

// A back-test judges every candidate of every race: the predicates must not
// read or parse the conditions per call.
TChushutsuJoken Conditions() {
    TChushutsuJokenValues v;
    v.TekichuRitsu = {"5", "40", true};
    v.Kitaichi = {"100", "", false};
    v.Hyoukachi = {"-50", "500", true};
    v.Odds = {"3.5", "80", true};
    return TChushutsuJoken(v);
}

void BM_JokenNumbers(benchmark::State& state) {
    TChushutsuJoken joken = Conditions();
    std::vector<double> odds;
    // Cycles through 997 values from 1.0 to 100.6, so that some fall inside the limits and some
    // outside.
    for (int i = 0; i < 4096; ++i) odds.push_back(1.0 + (i % 997) * 0.1);
    for (auto _ : state) {
        int passed = 0;
        // The && chain stops at the first predicate that fails, so the order of the calls affects
        // the time.
        for (double o : odds)
            passed += joken.MatchTekichuRitsu(80 / o) && joken.MatchKitaichi(25 * o) &&
                      joken.MatchHyoukachi(o - 20) && joken.MatchOdds(o);
        benchmark::DoNotOptimize(passed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * odds.size()));
}
BENCHMARK(BM_JokenNumbers);

void BM_JokenTexts(benchmark::State& state) {
    TChushutsuJoken joken = Conditions();
    std::vector<std::string> cells;
    // Index 998 gives the cell 2.8: 1 + 998 % 997 before the point, 998 % 10 after it.
    for (int i = 0; i < 4096; ++i) cells.push_back(std::to_string(1 + i % 997) + "." + std::to_string(i % 10));
    for (auto _ : state) {
        int passed = 0;
        for (const std::string& c : cells)
            passed += joken.MatchKitaichiText(c) && joken.MatchHyoukachiText(c) && joken.MatchOddsText(c);
        benchmark::DoNotOptimize(passed);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells.size()));
}
BENCHMARK(BM_JokenTexts);

}  // namespace
