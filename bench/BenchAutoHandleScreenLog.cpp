// The run log of a long automatic day: every line saved at once, as the run
// does. Appending what is new against writing the whole memo each time.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "autorun/ClassAutoHandleScreenLog.h"
#include "platform/Files.h"

namespace {

const std::string kLine = "投票結果 東京11R 馬連 03-05 1,000円 正常";

// kIsRate divides the line count by the elapsed time without multiplying by iterations, which is
// right here because both benchmarks run exactly one.
void Report(benchmark::State& state, int64_t lines, int64_t bytes) {
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["written_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void BM_ScreenLogAppendEachLine(benchmark::State& state) {
    const int64_t lines = state.range(0);
    for (auto _ : state) {
        // The folder and the log are made anew inside the loop, so the file does not exist before
        // the first save.
        TBenchDir dir;
        const std::string file = PathToString(dir.Path() / "AutoLog261220_90000.log");
        TAutoHandleScreenLog log;
        int64_t bytes = 0;
        for (int64_t i = 0; i < lines; ++i) {
            log.AddScreenLog(kLine, 0, true, false);
            // The volume is worked out from the line just added, with two bytes more for its line
            // end, not read back from the file.
            bytes += static_cast<int64_t>(log.Lines().back().size() + 2);
            if (!log.Save(file)) state.SkipWithError("save failed");
        }
        Report(state, lines, bytes);
    }
}
BENCHMARK(BM_ScreenLogAppendEachLine)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole memo written after every line.
void BM_ScreenLogRewriteEachLine(benchmark::State& state) {
    const int64_t lines = state.range(0);
    for (auto _ : state) {
        TBenchDir dir;
        const std::string file = PathToString(dir.Path() / "AutoLog261220_90000.log");
        TAutoHandleScreenLog log;
        int64_t bytes = 0;
        for (int64_t i = 0; i < lines; ++i) {
            log.AddScreenLog(kLine, 0, true, false);
            const std::string text = log.Text();
            WriteFileAtomic(file, text);
            // The whole text counts again for every line, so the total grows with the square of
            // the line count: at b bytes a line, 20,000 lines add up to b × 20,000 × 20,001 / 2,
            // about 200 million × b.
            bytes += static_cast<int64_t>(text.size());
        }
        Report(state, lines, bytes);
    }
}
BENCHMARK(BM_ScreenLogRewriteEachLine)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
