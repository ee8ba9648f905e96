#include <benchmark/benchmark.h>

#include <string>

#include "platform/GridCells.h"

namespace {

// A horse-name cell as the race card composes it: three lines, an absolute run.
const std::string kHorseCell =
    "<font face=\"ＭＳ ゴシック, Courier New\" size=\"8\">ディープインパクト        <ind x=\"87\">鹿毛"
    "<ind x=\"110\">牡3</font><br><font face=\"ＭＳ ゴシック\" size=\"9\"><b>"
    "<font color=\"#FF0000\">テストホース</font></b></font><br><font size=\"8\">ウインドインハーヘア</font>";

// Filling a 1,000-row grid of 20 columns, one rich cell per row.
void BM_FillThousandRows(benchmark::State& state) {
    TGridCells grid(20, 1001);
    for (auto _ : state) {
        grid.BeginUpdate();
        for (int r = 1; r <= 1000; ++r) {
            grid.SetRichText(1, r, kHorseCell);
            for (int c = 2; c < 20; ++c) grid.Cell(c, r).SetFloat(r * 0.37 + c, 1);
        }
        grid.EndUpdate();
    }
}
BENCHMARK(BM_FillThousandRows);

void BM_SortThousandRows(benchmark::State& state) {
    TGridCells grid(20, 1001);
    for (int r = 1; r <= 1000; ++r) {
        grid.SetRichText(1, r, kHorseCell);
        for (int c = 2; c < 20; ++c) grid.Cell(c, r).SetFloat((r * 7919 % 1000) * 0.1 + c, 1);
    }
    bool ascending = true;
    for (auto _ : state) {
        grid.SortRows(3, ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortThousandRows);

}  // namespace
