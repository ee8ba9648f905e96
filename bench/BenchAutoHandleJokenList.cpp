// The automatic-operation window's condition list over its grid cells: a
// working file of thousands of conditions read at the window's opening, and
// the same list grown one row at a time as 新規追加 grows it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/UnitAutoHandleJokenList.h"
#include "platform/Files.h"
#include "platform/GridCells.h"

namespace {

// Each line is produced by TAutoHandleJoken's own GetJokenLine, so the benchmarks feed the list
// the text that class writes, not a hand-made copy of the format.
std::vector<std::string> JokenLines(int64_t count) {
    std::vector<std::string> lines;
    TAutoHandleJoken j;
    for (int64_t i = 0; i < count; ++i) {
        j.Clear();
        // Rows 0, 3, 6 and so on are off, so one condition in three is disabled and two are
        // enabled.
        j.Rec.Enabled = i % 3 != 0;
        j.Rec.JoList = i % 2 ? "0105" : "";
        // The distance runs from 1000 to 2900 in steps of 100 and then repeats: i = 19 gives 2900,
        // i = 20 gives 1000 again.
        j.Rec.Kyori1 = std::to_string(1000 + (i % 20) * 100);
        j.Rec.Kakeshiki = static_cast<int32_t>(1 + i % 8);
        j.Rec.SisuCode = "VMR";
        j.Rec.Kitaichi1 = "100";
        j.Rec.HaibunKingaku = "100";
        std::string line;
        j.GetJokenLine(line);
        lines.push_back(std::move(line));
    }
    return lines;
}

void BM_JokenListLoadFile(benchmark::State& state) {
    const int64_t count = state.range(0);
    TBenchDir dir;
    const std::string file = dir.Dir() + "AutoHandleJoken.dat";
    // Written once before the loop, so making the file is not part of the measured time.
    WriteFileAtomic(file, JoinLinesCrLf(JokenLines(count)));
    for (auto _ : state) {
        // A new grid and list for each pass, so every load starts empty; their construction and
        // InitGrid are measured with it.
        TGridCells cells;
        TAutoHandleJoken joken;
        TAutoHandleJokenList list(cells, joken);
        list.InitGrid();
        list.LoadJokenFile(file);
        if (list.JokenCount() != count) state.SkipWithError("rows lost");
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JokenListLoadFile)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_JokenListAppendRows(benchmark::State& state) {
    const int64_t count = state.range(0);
    const std::vector<std::string> lines = JokenLines(count);
    for (auto _ : state) {
        TGridCells cells;
        TAutoHandleJoken joken;
        TAutoHandleJokenList list(cells, joken);
        list.InitGrid();
        // The row number is read again for each line and is one past the current count, so every
        // call adds a row and replaces none.
        for (const std::string& line : lines) list.SetJokenRow(line, list.JokenCount() + 1);
        if (list.JokenCount() != count) state.SkipWithError("rows lost");
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JokenListAppendRows)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
