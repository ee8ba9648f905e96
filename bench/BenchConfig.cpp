#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ClassConfig.h"

namespace {

// A program folder holding a full settings file, as after the first Save.
class TBenchHome {
public:
    TBenchHome() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qvbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        Dir = tmpl;
        setenv("QVVALMOR_HOME", Dir.c_str(), 1);
        TConfig c;
        c.Load();
        c.Save();
    }
    ~TBenchHome() {
        unsetenv("QVVALMOR_HOME");
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    std::string Dir;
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
