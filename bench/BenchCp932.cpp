/*
 * Measures the throughput of the conversions between CP932 and UTF-8 on about a mebibyte of mixed
 * kana, kanji and ASCII. The input is prepared before each timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Cp932.h"

namespace {

std::string MixedText(size_t bytes) {
    const std::string piece = std::string("ﾀﾞｰﾋﾞｰ東京優駿2400m ①～ ") + "ABC123 ";
    std::string s;
    while (s.size() < bytes) s += piece;
    s.resize(bytes - bytes % 2);
    return Utf8ToCp932(Cp932ToUtf8(s));  // no half characters at the cut
}

void BM_Cp932ToUtf8(benchmark::State& state) {
    std::string text = MixedText(1 << 20);
    for (auto _ : state) benchmark::DoNotOptimize(Cp932ToUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Cp932ToUtf8);

void BM_Utf8ToCp932(benchmark::State& state) {
    std::string utf8 = Cp932ToUtf8(MixedText(1 << 20));
    for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCp932(utf8));
    // Counts UTF-8 bytes, which outnumber the CP932 bytes of the same text, so the two rates are
    // not directly comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_Utf8ToCp932);

}  // namespace
