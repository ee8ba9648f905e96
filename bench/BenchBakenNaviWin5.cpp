#include <benchmark/benchmark.h>

#include <malloc.h>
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

// Heap in use (small blocks and mapped ones), megabytes.
double HeapMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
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

// One row of the combination grid as the extraction leaves it.
TNaviLegsRow GridRow() {
    TNaviLegsRow row;
    row.Horse = {1, 2, 3, 4, 5, 0};
    row.TekichuRitsu = 0.012345;
    row.Odds = 8100.5;
    row.Kitaichi = 99.9999;
    return row;
}

constexpr int GridRows = 100000;

// Filling the combination grid with 100,000 rows of 15 columns as the window
// does: the rows stay in the navigation and the grid formats a cell only when
// it is shown. One fill: the grid told of the rows, then one screen of 40
// rows composed as painting does. heap_MB is what the fill adds to the heap
// (the rows are the navigation's, there before and after).
void BM_Win5NaviGridFill(benchmark::State& state) {
    constexpr int Screen = 40;
    TBakenNaviLegs navi("", "", TRaceWin5::Legs, 100);
    navi.Rows.assign(GridRows, GridRow());
    TWin5NaviRows source(navi);
    double heap = 0;
    for (auto _ : state) {
        const double before = HeapMb();
        TGridCells grid(Win5NaviColCount, 1);
        grid.SetRowSource(&source);
        const TGridCells& shown = grid;
        for (int r = 1; r <= Screen; ++r)
            for (int c = 0; c < Win5NaviColCount; ++c) benchmark::DoNotOptimize(shown.Cell(c, r).Lines.data());
        heap = HeapMb() - before;
        benchmark::DoNotOptimize(grid.RowCount());
    }
    state.counters["heap_MB"] = heap;
    state.counters["rows_MB"] = static_cast<double>(GridRows) * sizeof(TNaviLegsRow) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Win5NaviGridFill)->Unit(benchmark::kMillisecond);

// Every cell of the 100,000 rows composed once, as scrolling through all of
// them would: the cost of a shown cell.
void BM_Win5NaviGridShowAll(benchmark::State& state) {
    TBakenNaviLegs navi("", "", TRaceWin5::Legs, 100);
    navi.Rows.assign(GridRows, GridRow());
    TWin5NaviRows source(navi);
    TGridCells grid(Win5NaviColCount, 1);
    grid.SetRowSource(&source);
    const TGridCells& shown = grid;
    for (auto _ : state)
        for (int r = 1; r <= GridRows; ++r)
            for (int c = 0; c < Win5NaviColCount; ++c) benchmark::DoNotOptimize(shown.Cell(c, r).Lines.data());
    state.counters["cells_per_s"] = benchmark::Counter(static_cast<double>(GridRows) * Win5NaviColCount,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Win5NaviGridShowAll)->Unit(benchmark::kMillisecond);

// For comparison, the same rows stored as cells of the grid, as every other
// grid keeps them: cells_MB is the cell array alone, heap_MB the whole fill.
void BM_Win5NaviGridFillStored(benchmark::State& state) {
    const TNaviLegsRow row = GridRow();
    double heap = 0;
    for (auto _ : state) {
        const double before = HeapMb();
        TGridCells grid(Win5NaviColCount, 1);
        grid.BeginUpdate();
        grid.SetRowCount(GridRows + 1);
        for (int r = 1; r <= GridRows; ++r) {
            grid.Cell(W5No, r).SetText(std::to_string(r));
            TRichCell& sel = grid.Cell(W5Select, r);
            sel.HasCheck = true;
            sel.Checked = true;
            grid.Cell(W5Kaime, r).SetText(TBakenNaviWin5::KaimeText(row.Horse));
            grid.Cell(W5TekichuRitsu, r).SetText(TBakenNaviLegs::TekichuRitsuText(row.TekichuRitsu));
            grid.Cell(W5Soneki, r).SetText(TBakenNaviLegs::SonekiText(row.TekichuRitsu));
            grid.Cell(W5Odds, r).SetText(TBakenNaviLegs::OddsText(row.Odds));
            grid.Cell(W5Kitaichi, r).SetText(TBakenNaviLegs::KitaichiText(row.Kitaichi));
            grid.Cell(W5Kingaku, r).SetText("");
            grid.Cell(W5Haraimodoshi, r).SetText("");
            for (int k = 0; k < 5; ++k)
                grid.Cell(W5Uma1 + k, r).SetText(std::to_string(row.Horse[static_cast<size_t>(k)]));
        }
        grid.EndUpdate();
        heap = HeapMb() - before;
        benchmark::DoNotOptimize(grid.RowCount());
    }
    state.counters["cells_MB"] = static_cast<double>(Win5NaviColCount) * (GridRows + 1) * sizeof(TRichCell) /
                                 (1024.0 * 1024.0);
    state.counters["heap_MB"] = heap;
}
BENCHMARK(BM_Win5NaviGridFillStored)->Unit(benchmark::kMillisecond);

}  // namespace
