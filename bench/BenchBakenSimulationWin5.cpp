// The WIN5 back-test run over a generated season: WIN5 days of five legs of
// 16-18 runners each (every starter a target, every combination bought),
// against a plain scan of the same WF lines that walks every leg tuple of
// each day and looks it up in the day's decoded payouts.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "index/ClassSisu.h"
#include "platform/Clock.h"
#include "race/ClassHaito.h"
#include "race/ClassHaitoWin5.h"
#include "race/ClassRaceWin5.h"
#include "strategy/ClassBakenSimulationWin5.h"

namespace {

// Four rounds of the three field sizes RunnersOf gives. The last of the 12 weekly days is 24 March
// 2024, inside the date range set in Joken.
constexpr int kDays = 12;

// Drops everything but the last totals. The triple-umatan benchmark has a class of the same name;
// the unnamed namespace keeps the two apart.
class TQuietView : public TBakenSimulationWin5View {
public:
    void ProgressSetMax(int) override {}
    void ProgressStep() override {}
    // Has to stay false: a run told that it is cancelled could end before the last day.
    bool ProgressCanceled() override { return false; }
    void ProgressClose() override {}
    void ClearRows() override {}
    void AddRow(const TBakenSimulationWin5Row&) override {}
    void ShowTotals(const TBakenSimulationWin5Totals& totals) override { Totals = totals; }
    TBakenSimulationWin5Totals Totals;
};

struct TWin5Home {
    TWin5Home() : Dir("qvbench-win5-") { setenv("QVVALMOR_HOME", Dir.Path().c_str(), 1); }
    TBenchDir Dir;
};

// The runner counts of a day's legs, from the day's number.
std::array<int, 5> RunnersOf(int day) {
    std::array<int, 5> n{};
    // The term i * 3 drops out of the remainder, so a day's five legs are the same size: day 4
    // gives 28 % 3 = 1 and so 17 runners.
    for (int i = 0; i < 5; ++i) n[static_cast<size_t>(i)] = 16 + (day * 7 + i * 3) % 3;
    return n;
}

class TWin5Season {
public:
    TWin5Season() : clock_(EncodeDateTime(2025, 1, 1, 12, 0, 0)) {
        const std::filesystem::path source = FindSourceDir("data/schema/race.sql");
        SetClock(&clock_);
        config_.Load();
        config_.DbDir = home_.Dir.Dir() + "db/";
        config_.Win5FilePath = config_.DbDir + "JRA/WF.DAT";
        gConfig = &config_;
        log_.SaveAtExit = false;
        log_.ShowDialog = false;
        gErrorLog = &log_;
        CreateMissingDatabases(config_.DbDir, Utf8ToCp932((source / "data" / "schema").string()) + "/");
        Ok = dm_.SetupDatabase(config_.DbDir) == 0;
        dmdQV = &dm_;
        ForceDirectories(config_.AppDir + "/Data");
        // Written before LoadItemList needs it. The Valmor in this line is also the text
        // SisuComboText gets below, so change the two together.
        WriteFileAtomic(config_.AppDir + "/Data/item.dat", "Valmor「中央」,VMRJRA,101,200101,1,VMR101,Valmor\r\n");
        sisu_.LoadItemList();
        gSisu = &sisu_;
        // Weekly days with a winning combination of their own and a few more items.
        std::string file;
        std::mt19937 rng(5);
        for (int d = 0; d < kDays; ++d) {
            const TDateTime day = IncDay(EncodeDate(2024, 1, 7), 7 * d);
            // Starts as a line of blanks. Each of the next three replaces puts in as many
            // characters as it takes out, so the fixed offsets after it still hold.
            std::string r(DayRecordLength, ' ');
            r.replace(0, 3, "WF7");
            r.replace(11, 8, FormatDateTime("yyyymmdd", day));
            r.replace(151, 15, "000000000000000");
            const auto n = RunnersOf(d);
            for (int k = 0; k < 8; ++k) {
                char item[40];
                // Two digits per leg, so runners 3, 12, 7, 1 and 16 read 0312070116. With the 9
                // and 10 digits that follow, the item is 29 characters, which must equal
                // THaito::ItemLength or the record changes length. Adding k keeps the eight items
                // apart even if two of them draw the same runners.
                std::snprintf(item, sizeof item, "%02d%02d%02d%02d%02d%09d%010d", 1 + int(rng() % n[0]),
                              1 + int(rng() % n[1]), 1 + int(rng() % n[2]), 1 + int(rng() % n[3]),
                              1 + int(rng() % n[4]), 100000 + k, 3);
                r.replace(THaito::ItemStart + static_cast<size_t>(k) * THaito::ItemLength, THaito::ItemLength, item);
            }
            file += r + "\r\n";
        }
        ForceDirectories(config_.DbDir + "JRA");
        WriteFileAtomic(config_.Win5FilePath, file);
        Joken.DateFrom = EncodeDate(2024, 1, 1);
        Joken.DateTo = EncodeDate(2024, 12, 31);
        Joken.HaibunKingaku = 100;
        Joken.ShukeiTanni = 1;
        Joken.SisuComboText = "Valmor";
    }
    ~TWin5Season() {
        dmdQV = nullptr;
        gSisu = nullptr;
        gErrorLog = nullptr;
        gConfig = nullptr;
        SetClock(nullptr);
        unsetenv("QVVALMOR_HOME");
    }

    // Legs of random support and win rates, the same for the same day.
    static int32_t FillDay(TRaceWin5& race, int32_t kind, TDateTime day) {
        // 28 January is 21 days after the first day, so d is 3 and each leg gets 16 runners, as
        // the items of that day assume.
        const int d = static_cast<int>((day.Value - EncodeDate(2024, 1, 7).Value) / 7);
        std::mt19937 rng(static_cast<uint32_t>(d + 1));
        std::uniform_real_distribution<double> rate(0.5, 20.0);
        const auto n = RunnersOf(d);
        for (int i = 0; i < TRaceWin5::Legs; ++i) {
            TRace& leg = race.Leg(i);
            leg.KaisaiDate = day;
            leg.TorokuTosu = static_cast<uint8_t>(n[static_cast<size_t>(i)]);
            for (int h = 1; h <= leg.TorokuTosu; ++h) {
                TMemberInfo& m = leg.Members[h];
                m.ScratchFlag = 0;
                m.IjoKubun = 0;
                m.YosoShijiRitsu = rate(rng);
                m.TanshoRitsu[kind] = Currency::FromDouble(rate(rng));
                m.SortTanshoRitsu[kind] = m.TanshoRitsu[kind];
            }
        }
        // Called once every leg is filled, since both work on the race as a whole. The result of
        // the second call is what the loader hands back to the run.
        race.CalcHeikinTekichuRitsu();
        return race.CalcKumibanTable(kind);
    }

    // The plain scan: the lines, and every leg tuple of each day looked up once.
    int64_t Scan() const {
        std::string bytes;
        ReadFileBytes(config_.Win5FilePath, bytes);
        int64_t paid = 0;
        int d = 0;
        for (const std::string& line : SplitLines(bytes)) {
            // Decoded once per line, outside the loops, so a tuple costs one lookup. The line's
            // place in the file picks the day number, so the file must stay in day order.
            const TWin5HaitoTable table(line);
            const auto n = RunnersOf(d++);
            uint8_t tekichu = 0;
            std::array<uint8_t, 5> h{};
            // No tuple is ruled out, as the legs are separate races: a day of 16 runners takes
            // 16^5 = 1048576 lookups, and the 12 days together 17432004.
            for (h[0] = 1; h[0] <= n[0]; ++h[0])
                for (h[1] = 1; h[1] <= n[1]; ++h[1])
                    for (h[2] = 1; h[2] <= n[2]; ++h[2])
                        for (h[3] = 1; h[3] <= n[3]; ++h[3])
                            for (h[4] = 1; h[4] <= n[4]; ++h[4]) paid += table.Haraimodoshi(h, tekichu);
        }
        return paid;
    }

    bool Ok = false;
    TBakenSimulationWin5RunJoken Joken;

private:
    TWin5Home home_;
    TFixedClock clock_;
    TConfig config_;
    TErrorLog log_;
    TdmdQV dm_;
    TSisu sisu_;
};

TWin5Season& Season() {
    // Built on the first call, which comes before the timed loop, and destroyed at program exit.
    static TWin5Season season;
    return season;
}

double SecondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The whole run per iteration; days_per_s and the ratio of its time to the
// plain scan's (measured once) are reported.
void BM_BakenSimulationWin5Season(benchmark::State& state) {
    TWin5Season& season = Season();
    if (!season.Ok) {
        state.SkipWithError("season setup failed");
        return;
    }
    const auto scanStart = std::chrono::steady_clock::now();
    // Passing the sum on keeps the compiler from dropping a scan whose result is not used
    // otherwise.
    benchmark::DoNotOptimize(season.Scan());
    const double scanSeconds = SecondsOf(std::chrono::steady_clock::now() - scanStart);

    TBakenSimulationWin5 run;
    // The run gets generated legs through this hook, so the cost of FillDay is part of the run's
    // time but not of the scan's.
    run.Loader = [](TRaceWin5& race, const std::string&, int32_t kind, TDateTime day, const std::string&, bool,
                    uint8_t) { return TWin5Season::FillDay(race, kind, day); };
    TQuietView view;
    double runSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (run.Run(season.Joken, view) != 0) state.SkipWithError("run failed");
        runSeconds += SecondsOf(std::chrono::steady_clock::now() - start);
        if (view.Totals.RaceCount != std::to_string(kDays)) state.SkipWithError("not every day was bought");
    }
    // The library multiplies the value by the iterations and divides by the time: 12 days per
    // iteration at half a second each show as 24.
    state.counters["days_per_s"] =
        benchmark::Counter(static_cast<double>(kDays), benchmark::Counter::kIsIterationInvariantRate);
    // The average over the two iterations fixed in the registration below.
    const double perRun = runSeconds / static_cast<double>(state.iterations());
    state.counters["ratio_to_scan"] = scanSeconds > 0 ? perRun / scanSeconds : 0;
}
BENCHMARK(BM_BakenSimulationWin5Season)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
