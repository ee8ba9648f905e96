// The bet construction of one automatic-mode condition at its largest: a
// ３連単 BOX of all 18 runners of a race (4,896 candidates and tickets) with the
// detailed listing on (the candidate table header and 4,896 listing lines,
// the marks of the bought ones), the run log saved once at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchSupport.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleKaime.h"
#include "autorun/ClassAutoHandleListing.h"
#include "index/ClassSisu.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "race/RaceCellWalk.h"
#include "voting/ClassTohyoKaime.h"

namespace {

void BM_MakeKaimeSanrentanBox18(benchmark::State& state) {
    TBenchDir dir;
    TSisu sisu;
    sisu.Count = 5;
    gSisu = &sisu;
    TAutoHandleConfig config(PathToString(dir.Path()));
    config.LogDetailOutput = state.range(0) != 0;
    config.HaibunTekichuRitsuKubun = 2;
    TNullAutoHandleView view;
    TAutoHandle run(view, config);
    run.AutoFolder = PathToString(dir.Path());

    auto race = std::make_unique<TRace>(0);
    race->TorokuTosu = 18;
    for (int h = 1; h <= 18; ++h) race->Members[h].Wakuban = static_cast<uint8_t>((h + 1) / 2 > 8 ? 8 : (h + 1) / 2);
    for (int k = 1; k <= 8; ++k) race->HatsubaiFlag[k] = 1;
    int i = 0;
    ForEachKumibanCell(race->KumibanTable, 8, 18, [&](TKumibanCell& c) {
        c.Odds = 100 + (i++ % 5000);
        c.TekichuRitsu = Currency::FromDouble(0.0204);
        c.Kitaichi = Currency::FromInt(100);
    });
    auto temp = std::make_unique<TTempKaime>();
    auto tohyo = std::make_unique<TTohyoKaime>();
    TAutoHandleListing listing(run, *tohyo);
    TAutoHandleJoken joken;
    joken.Rec.Kakeshiki = 8;
    joken.Rec.Hoshiki = 2;
    joken.Rec.HaibunKingaku = "100";
    TAutoHandleKaime kaime(run, joken, *race, *temp, *tohyo, listing);
    kaime.ApplyKishuHenkoJogai();
    kaime.TaishoBa1.Fill(1);

    int64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The memo of one condition; a long day's memo is the log benchmark's.
        run.ScreenLog = TAutoHandleScreenLog{};
        tohyo->Clear();
        state.ResumeTiming();
        if (kaime.MakeKaime(8) != 0 || tohyo->KaimeCount != 4896) state.SkipWithError("construction failed");
        lines = static_cast<int64_t>(run.ScreenLog.Lines().size());
    }
    state.counters["tickets"] = static_cast<double>(tohyo->KaimeCount);
    state.counters["log_lines"] = static_cast<double>(lines);
    gSisu = nullptr;
}
BENCHMARK(BM_MakeKaimeSanrentanBox18)->ArgName("listing")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
