#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <random>

#include "index/ClassSisu.h"
#include "platform/GridCells.h"
#include "race/ClassRaceWin5.h"
#include "strategy/ClassBakenNaviWin5.h"

namespace {

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Five 18-runner legs of random support and win rates with a combined index,
// so the extraction sorts; every runner a target.
void FillDay(TBakenNaviWin5& navi) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> rate(0.5, 20.0);
    for (int i = 0; i < TRaceWin5::Legs; ++i) {
        TRace& race = navi.Race().Leg(i);
        race.KaisaiDate = EncodeDate(2024, 6, 2);
        race.TorokuTosu = 18;
        for (int h = 1; h <= 18; ++h) {
            TMemberInfo& m = race.Members[h];
            m.YosoShijiRitsu = rate(rng);
            m.TanshoRitsu[0] = Currency::FromDouble(rate(rng));
            m.SortTanshoRitsu[0] = Currency::FromDouble(rate(rng));
            m.GassanSisu[0] = rate(rng);
            navi.Navi.SetTarget(i, h, true);
        }
    }
    navi.Race().CalcHeikinTekichuRitsu();
    navi.Race().CalcKumibanTable(0);
    navi.Loader = [] { return 0; };  // the day stays as filled
}

// The extraction of every combination of five 18-runner legs (1,889,568)
// with conditions that pass them all, the sort by score and the first
// 100,000 rows. peak_MB is the process's peak resident memory: run the
// benchmark alone (--benchmark_filter) to read it for this extraction.
void BM_Win5NaviExtract(benchmark::State& state) {
    TSisu sisu;
    sisu.Count = 5;
    gSisu = &sisu;
    auto navi = std::make_unique<TBakenNaviWin5>();
    FillDay(*navi);
    const TChushutsuJoken joken;
    for (auto _ : state) {
        TJokenField focus = TJokenField::None;
        if (navi->ExtractKaime(joken, "100000", focus) != 0) state.SkipWithError("extraction failed");
        if (navi->Navi.KaimeCount != TSort::Win5Capacity) state.SkipWithError("not every combination passed");
        benchmark::DoNotOptimize(navi->Navi.Rows.data());
    }
    state.counters["combinations_per_s"] =
        benchmark::Counter(static_cast<double>(TSort::Win5Capacity), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = PeakRssMb();
    navi.reset();
    gSisu = nullptr;
}
BENCHMARK(BM_Win5NaviExtract)->Unit(benchmark::kMillisecond);

// Filling the combination grid's cells with 100,000 rows of 15 columns as
// the window does. cells_MB is the grid's cell array alone; the texts' heap
// comes on top (peak_MB, when run alone).
void BM_Win5NaviGridFill(benchmark::State& state) {
    constexpr int Rows = 100000;
    TNaviLegsRow row;
    row.Horse = {1, 2, 3, 4, 5, 0};
    row.TekichuRitsu = 0.012345;
    row.Odds = 8100.5;
    row.Kitaichi = 99.9999;
    for (auto _ : state) {
        TGridCells grid(15, 1);
        grid.BeginUpdate();
        grid.SetRowCount(Rows + 1);
        for (int r = 1; r <= Rows; ++r) {
            grid.Cell(1, r).SetText(std::to_string(r));
            TRichCell& sel = grid.Cell(2, r);
            sel.HasCheck = true;
            sel.Checked = true;
            grid.Cell(3, r).SetText(TBakenNaviWin5::KaimeText(row.Horse));
            grid.Cell(4, r).SetText(TBakenNaviLegs::TekichuRitsuText(row.TekichuRitsu));
            grid.Cell(5, r).SetText(TBakenNaviLegs::SonekiText(row.TekichuRitsu));
            grid.Cell(6, r).SetText(TBakenNaviLegs::OddsText(row.Odds));
            grid.Cell(7, r).SetText(TBakenNaviLegs::KitaichiText(row.Kitaichi));
            grid.Cell(8, r).SetText("");
            grid.Cell(9, r).SetText("");
            for (int k = 0; k < 5; ++k) grid.Cell(10 + k, r).SetText(std::to_string(row.Horse[static_cast<size_t>(k)]));
        }
        grid.EndUpdate();
        benchmark::DoNotOptimize(grid.RowCount());
        state.counters["peak_MB"] = PeakRssMb();
    }
    state.counters["cells_MB"] = 15.0 * (Rows + 1) * sizeof(TRichCell) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Win5NaviGridFill)->Unit(benchmark::kMillisecond);

}  // namespace
