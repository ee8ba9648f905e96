/*
 * Times loading and saving the settings in a bench folder that QVVALMOR_HOME names while a
 * TBenchHome lives. Each benchmark creates that home before its loop, so the settings file already
 * exists when timing starts.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "BenchSupport.h"
#include "app/ClassConfig.h"

namespace {

// A program folder holding a full settings file, as after the first Save.
class TBenchHome {
public:
    TBenchHome() {
        // Has to come before Load and Save, which would otherwise work with another folder.
        setenv("QVVALMOR_HOME", Folder.Path().c_str(), 1);
        TConfig c;
        c.Load();
        c.Save();
    }
    ~TBenchHome() { unsetenv("QVVALMOR_HOME"); }
    TBenchDir Folder;
};

void BM_ConfigLoad(benchmark::State& state) {
    TBenchHome home;
    for (auto _ : state) {
        TConfig c;
        c.Load();
        benchmark::DoNotOptimize(c.CommitKensuJV);
    }
}
BENCHMARK(BM_ConfigLoad)->Unit(benchmark::kMicrosecond);

void BM_ConfigSave(benchmark::State& state) {
    TBenchHome home;
    TConfig c;
    c.Load();
    for (auto _ : state) {
        c.FormMainTop = static_cast<int32_t>(state.iterations());
        c.Save();
    }
}
BENCHMARK(BM_ConfigSave)->Unit(benchmark::kMicrosecond);

}  // namespace
