// The triple-umatan back-test run over a generated season: days of three
// races of 9-11 runners each (every starter a target, every combination
// bought), against a plain scan of the same TU lines that walks every tuple
// of each day and judges it on the day's payout items.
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
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/ClassBakenSimulationTripleUmatan.h"

namespace {

// RunnersOf repeats its sizes every three days, so six days meet each field size twice.
constexpr int kDays = 6;
constexpr int kRaces = 3;

// Stands in for the screen: progress and rows are dropped, so the time measured is that of the run
// and not of a display. The last totals are kept for the check after each run.
class TQuietView : public TBakenSimulationTripleUmatanView {
public:
    void ProgressSetMax(int) override {}
    void ProgressStep() override {}
    bool ProgressCanceled() override { return false; }
    void ProgressClose() override {}
    void ClearRows() override {}
    void AddRow(const TBakenSimulationTripleUmatanRow&) override {}
    void ShowTotals(const TBakenSimulationTripleUmatanTotals& totals) override { Totals = totals; }
    TBakenSimulationTripleUmatanTotals Totals;
};

// Dir is built before the constructor body runs, so the variable gets a finished path. As the
// season's first member, this sets the variable before config_ is even constructed.
struct TTripleUmatanHome {
    TTripleUmatanHome() : Dir("qvbench-tripleumatan-") { setenv("QVVALMOR_HOME", Dir.Path().c_str(), 1); }
    TBenchDir Dir;
};

// The runner counts of a day's legs, from the day's number.
std::array<int, kRaces> RunnersOf(int day) {
    std::array<int, kRaces> n{};
    // Since i * 3 is a multiple of 3, the legs of one day share a count: day 1 gives 7 % 3 = 1 and
    // so 10 runners, day 2 gives 11, and day 3 is back at 9.
    for (int i = 0; i < kRaces; ++i) n[static_cast<size_t>(i)] = 9 + (day * 7 + i * 3) % 3;
    return n;
}

class TTripleUmatanSeason {
public:
    // The order of the steps matters: the paths are set after Load so that it cannot replace them,
    // the databases are created before SetupDatabase is called on their folder, and item.dat is
    // written before the item list is loaded.
    TTripleUmatanSeason() : clock_(EncodeDateTime(2025, 1, 1, 12, 0, 0)) {
        const std::filesystem::path source = FindSourceDir("data/schema/race.sql");
        SetClock(&clock_);
        config_.Load();
        config_.DbDir = home_.Dir.Dir() + "db/";
        config_.TripleUmatanFilePath = config_.DbDir + "NAR/TU.DAT";
        gConfig = &config_;
        log_.SaveAtExit = false;
        log_.ShowDialog = false;
        gErrorLog = &log_;
        CreateMissingDatabases(config_.DbDir, Utf8ToCp932((source / "data" / "schema").string()) + "/");
        // A failed setup does not stop the constructor. It leaves Ok false, and the benchmark has
        // to look at Ok before it runs anything.
        Ok = dm_.SetupDatabase(config_.DbDir) == 0;
        dmdQV = &dm_;
        ForceDirectories(config_.AppDir + "/Data");
        WriteFileAtomic(config_.AppDir + "/Data/item.dat", "Valmor「南関東」,VMRNAN,102,200101,1,VMR102,Valmor\r\n");
        sisu_.LoadItemList();
        gSisu = &sisu_;
        // Weekly days with a winning combination of their own and a few more items.
        std::string file;
        std::mt19937 rng(5);
        for (int d = 0; d < kDays; ++d) {
            const TDateTime day = IncDay(EncodeDate(2024, 1, 7), 7 * d);
            std::string r(DayRecordLength, ' ');
            r.replace(0, 3, "WF7");
            for (int i = 0; i < kRaces; ++i) r.replace(21 + 8 * static_cast<size_t>(i), 2, "44");
            r.replace(11, 8, FormatDateTime("yyyymmdd", day));
            r.replace(151, 15, "000000000000000");
            const auto n = RunnersOf(d);
            for (int k = 0; k < 8; ++k) {
                long long kaime = 0;
                for (int i = 0; i < kRaces; ++i) {
                    const int first = 1 + int(rng() % n[static_cast<size_t>(i)]);
                    // Cannot equal first, because the draw moves 1 to n - 1 places round the
                    // field. With 9 runners and first = 9, a draw of 0 gives 1 + 9 % 9 = 1, and
                    // the largest draw, 7, gives 1 + 16 % 9 = 8.
                    const int second = 1 + (first + int(rng() % (n[static_cast<size_t>(i)] - 1))) % n[static_cast<size_t>(i)];
                    // Four decimal digits per leg: 1-2, 3-4 and 5-6 become 10203040506, which the
                    // format below writes as hex 260260AFA with one blank in front to fill ten
                    // places.
                    kaime = kaime * 10000 + first * 100 + second;
                }
                char item[48];
                std::snprintf(item, sizeof item, "%10llX%09d%010d", kaime, 10000 + k, 3);
                // The item is 10 + 9 + 10 = 29 characters; the record keeps its length only while
                // that equals THaito::ItemLength.
                r.replace(THaito::ItemStart + static_cast<size_t>(k) * THaito::ItemLength, THaito::ItemLength, item);
            }
            file += r + "\r\n";
        }
        ForceDirectories(config_.DbDir + "NAR");
        WriteFileAtomic(config_.TripleUmatanFilePath, file);
        Joken.DateFrom = EncodeDate(2024, 1, 1);
        Joken.DateTo = EncodeDate(2024, 12, 31);
        Joken.HaibunKingaku = 100;
        Joken.ShukeiTanni = 1;
        Joken.Keibajo = {"44"};
        Joken.SisuComboText = "Valmor";
    }
    // The globals are cleared while the objects they point at still live. The members are
    // destroyed after this body, home_ last, so the folder object outlasts the data module that
    // works in it.
    ~TTripleUmatanSeason() {
        dmdQV = nullptr;
        gSisu = nullptr;
        gErrorLog = nullptr;
        gConfig = nullptr;
        SetClock(nullptr);
        unsetenv("QVVALMOR_HOME");
    }

    // Legs of random support and win rates, the same for the same day.
    static int32_t FillDay(TRaceTripleUmatan& race, int32_t kind, TDateTime day) {
        // Undoes the weekly step of the constructor: 21 January is 14 days on, so d is 2 and the
        // legs get 11 runners, the field size the day's winning items were drawn from.
        const int d = static_cast<int>((day.Value - EncodeDate(2024, 1, 7).Value) / 7);
        std::mt19937 rng(static_cast<uint32_t>(d + 1));
        std::uniform_real_distribution<double> rate(0.5, 20.0);
        const auto n = RunnersOf(d);
        for (int i = 0; i < kRaces; ++i) {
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
            for (int f = 1; f <= leg.TorokuTosu; ++f)
                for (int s = 1; s <= leg.TorokuTosu; ++s)
                    leg.ChakujunTable.Umatan[f][s].TekichuRitsu = Currency::FromDouble(f == s ? 0 : rate(rng) / 10);
        }
        race.CalcHeikinTekichuRitsu();
        return race.CalcKumibanTable(kind);
    }

    // The plain scan: the lines, and every tuple of each day judged once.
    int64_t Scan() const {
        std::string bytes;
        ReadFileBytes(config_.TripleUmatanFilePath, bytes);
        THaito haito(dmdQV->conRace);
        int64_t paid = 0;
        int d = 0;
        for (const std::string& line : SplitLines(bytes)) {
            // The date in the line is not read here: the nth line is taken as day n, so the file
            // has to stay in day order.
            const auto n = RunnersOf(d++);
            std::array<uint8_t, 6> h{};
            // h holds a first and second pair for each leg. With 9 runners that is 9^6 = 531441
            // tuples walked, of which (9 * 8)^3 = 373248 have two different runners in each leg
            // and are judged.
            for (h[0] = 1; h[0] <= n[0]; ++h[0])
                for (h[1] = 1; h[1] <= n[0]; ++h[1])
                    for (h[2] = 1; h[2] <= n[1]; ++h[2])
                        for (h[3] = 1; h[3] <= n[1]; ++h[3])
                            for (h[4] = 1; h[4] <= n[2]; ++h[4])
                                for (h[5] = 1; h[5] <= n[2]; ++h[5])
                                    if (h[0] != h[1] && h[2] != h[3] && h[4] != h[5])
                                        paid += haito.GetTripleUmatanHaraimodoshi(h[0], h[1], h[2], h[3], h[4], h[5],
                                                                                  line);
        }
        return paid;
    }

    bool Ok = false;
    TBakenSimulationTripleUmatanRunJoken Joken;

private:
    TTripleUmatanHome home_;
    TFixedClock clock_;
    TConfig config_;
    TErrorLog log_;
    TdmdQV dm_;
    TSisu sisu_;
};

TTripleUmatanSeason& Season() {
    static TTripleUmatanSeason season;
    return season;
}

double SecondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The whole run per iteration; days_per_s and the ratio of its time to the
// plain scan's (measured once) are reported.
void BM_BakenSimulationTripleUmatanSeason(benchmark::State& state) {
    TTripleUmatanSeason& season = Season();
    if (!season.Ok) {
        state.SkipWithError("season setup failed");
        return;
    }
    const auto scanStart = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(season.Scan());
    const double scanSeconds = SecondsOf(std::chrono::steady_clock::now() - scanStart);

    TBakenSimulationTripleUmatan run;
    // The legs come from FillDay, which needs just the race, the kind and the day. Filling them
    // happens inside the run and counts in its time.
    run.Loader = [](TRaceTripleUmatan& race, const std::string&, int32_t kind, TDateTime day, const std::string&, bool,
                    uint8_t) { return TTripleUmatanSeason::FillDay(race, kind, day); };
    TQuietView view;
    double runSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (run.Run(season.Joken, view) != 0) state.SkipWithError("run failed");
        runSeconds += SecondsOf(std::chrono::steady_clock::now() - start);
        // RaceCount is text, hence to_string. A run that dropped days would do less work and look
        // faster than it is.
        if (view.Totals.RaceCount != std::to_string(kDays)) state.SkipWithError("not every day was bought");
    }
    state.counters["days_per_s"] =
        benchmark::Counter(static_cast<double>(kDays), benchmark::Counter::kIsIterationInvariantRate);
    const double perRun = runSeconds / static_cast<double>(state.iterations());
    // A ratio of 0.5 means the run took half the scan's time; 0 is reported when the scan was too
    // short to measure.
    state.counters["ratio_to_scan"] = scanSeconds > 0 ? perRun / scanSeconds : 0;
}
BENCHMARK(BM_BakenSimulationTripleUmatanSeason)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
