/*
 * Times three things: sorting the WIN5 list, moving a race object to another race, and the whole
 * calculation of an 18-runner race. The last is measured twice, through TRace and through flat
 * arrays that must give the same bits. TBenchRace builds the seeded race both use and publishes
 * its settings through gConfig and gSisu, so one instance may exist at a time. The flat version
 * copies the odds before the model replaces them, captures the market values midway, takes the
 * settings and rates afterwards, and is timed only if one trial run matches the model.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/ClassConfig.h"
#include "index/ClassSisu.h"
#include "race/ClassRace.h"
#include "race/ClassSort.h"
#include "race/RaceCellWalk.h"

namespace {

// The WIN5 list filled to capacity with scores of few distinct values (many
// ties, as rounded hit rates give), then sorted highest first.
void BM_QuickSortWin5(benchmark::State& state) {
    TSort sort;
    std::mt19937 rng(5);
    // The argument bounds the number of different scores: 1 makes all of them 0, and 100 gives 0
    // to 99.
    const int distinct = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // The list is refilled in each iteration with the timer stopped, because sorting it again
        // would measure input that is already in order.
        sort.PrepareWin5();
        for (int i = 0; i < TSort::Win5Capacity; ++i)
            sort.AddWin5(i, 0, 0, 0, 0, static_cast<double>(rng() % static_cast<unsigned>(distinct)));
        state.ResumeTiming();
        int32_t count = 0;
        sort.QuickSortAllWin5(count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_QuickSortWin5)->Arg(1)->Arg(100)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Moving a race object to the next race.
void BM_SetRace(benchmark::State& state) {
    TSisu sisu;
    sisu.Count = 40;
    // Set before the race object is built, so the catalogue is in place for the constructor as
    // well as for SetRace.
    gSisu = &sisu;
    auto race = std::make_unique<TRace>(0);
    for (auto _ : state) race->SetRace("05", 11, TDateTime(46000), 0);
    gSisu = nullptr;
}
BENCHMARK(BM_SetRace)->Unit(benchmark::kMicrosecond);

// The whole computation of an 18-runner race as the race card runs it once
// the race and its odds are loaded: win rates from index texts with their
// correction, the market and race-card tables of every bet type with the
// race card's adjustment, the finishing-order table and the top-two rates;
// then on the odds the payout rates, the per-runner values and pool shares,
// the predicted support rates, predicted odds of every combination with
// their per-runner summary, and the expected and evaluation values of every
// cell. (The predicted odds stand in for the market's from the second pass
// on; the work is the same.)
// The 18-runner race of the race-model benchmarks: settings, catalogue and a
// race with index texts, brackets, one scratched runner and odds of every
// bet type, set up in a fresh settings folder.
class TBenchRace {
public:
    TBenchRace() : home_("qvbench-race-") {
        setenv("QVVALMOR_HOME", home_.Path().c_str(), 1);
        config_.Load();
        // Option 2 multiplies the hit rates by the coefficient, here 1.2, so the adjustment step
        // has real work for one bet type.
        config_.TekichuRitsuChoseiOptionUMAREN = 2;
        config_.TekichuRitsuChoseiKeisuUMAREN = Currency::FromDouble(1.2);
        gConfig = &config_;
        sisu_.Count = 5;
        gSisu = &sisu_;
        Race = std::make_unique<TRace>(0);
        TRace& race = *Race;
        race.SetRace("05", 11, EncodeDate(2026, 5, 31), 0);
        race.TorokuTosu = 18;
        std::mt19937 rng(18);
        for (int i = 1; i <= 18; ++i) {
            race.Members[i].Wakuban = static_cast<uint8_t>(i <= 12 ? (i + 1) / 2 : 6 + (i - 10) / 3);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.1f", 40.0 + static_cast<double>(rng() % 300) / 10);
            Texts.push_back(buf);
        }
        // Runner 7 keeps its text and bracket but does not start, so the loops over starters have
        // a gap to step over. It is scratched before the bracket figures are calculated.
        race.Members[7].ScratchFlag = 1;
        race.CalcWakuAndHeikinTekichuRitsu();
        race.FukushoPlaces = 3;
        race.HatsubaiFlag.Fill(1);
        for (uint8_t k = 1; k <= 8; ++k) {
            // These totals, 100000 to 800000, weigh the pools when the support rates are
            // predicted.
            race.Hyosu[k] = 100000 * k;
            ForEachKumibanCell(race.KumibanTable, k, race.TorokuTosu,
                               [&rng](TKumibanCell& c) { c.Odds = 11 + static_cast<int32_t>(rng() % 20000); });
        }
    }
    ~TBenchRace() {
        // Runs before the members are destroyed, so the globals do not point at dead settings.
        gSisu = nullptr;
        gConfig = nullptr;
        unsetenv("QVVALMOR_HOME");
    }
    // gConfig and gSisu hold the addresses of this object's members, and a copy would have
    // different ones.
    TBenchRace(const TBenchRace&) = delete;
    TBenchRace& operator=(const TBenchRace&) = delete;

    // The whole model once; false when the win rates fail.
    bool Compute(const std::function<void()>& afterMarketValues = {}) {
        TRace& race = *Race;
        // The order is binding: win rates feed the hit-rate tables, those and the odds feed the
        // per-runner values and pool shares, and the shares feed the predicted rates and odds.
        if (race.CalcTanshoRitsuJido(Texts, 3) != RaceOk) return false;
        race.ChoseiTanshoRitsu(0);
        race.CalcTekichuRitsu(0, 99, 1, Currency::FromDouble(0.5), Currency::FromDouble(1.0));
        race.CalcTekichuRitsuDenma(0);
        race.CalcChakujunKakuritsu(0);
        race.CalcRentaiRitsu();
        race.CalcRentaiRitsuChakujun();
        race.SetHaraimodoshiRitsu();
        race.CalcUmagotoKitaichiAll();
        // The last moment at which the market figures can be read: the steps below put predicted
        // odds in the cells and predicted values in per-runner entries 11 to 13.
        if (afterMarketValues) afterMarketValues();
        race.CalcYosoShijiRitsu(1);
        race.CalcYosoOdds(1);
        race.CalcUmagotoKitaichiYoso();
        race.CalcKitaichi(99);
        race.CalcHyoukachi(99);
        return true;
    }

    std::unique_ptr<TRace> Race;
    // Counts from 0, unlike Members: runner i's text is Texts[i - 1].
    std::vector<std::string> Texts;

private:
    // Declared first, so the folder is created before the settings and removed from use after
    // them.
    TBenchDir home_;
    TConfig config_;
    TSisu sisu_;
};

void BM_RaceRates(benchmark::State& state) {
    TBenchRace bench;
    for (auto _ : state) {
        if (!bench.Compute()) state.SkipWithError("win rates failed");
        benchmark::DoNotOptimize(bench.Race->KumibanTable.Sanrentan[1][2][3].Hyoukachi);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceRates)->Unit(benchmark::kMicrosecond);


// ---- The floor: the same values from flat arrays ----------------------------
//
// From the race's index texts and odds: the win rates with their adjustment
// to 100 % and their correction, the hit rates of every bet type for the
// market and race-card tables with the race card's adjustment, the
// finishing-order table, the top-two rates, every runner's fourteen
// synthetic odds and expected values with its pool shares on the market
// odds, the predicted support rates and the predicted odds of every bet
// type, the three predicted-odds entries, and the expected and evaluation
// values of every cell on the predicted odds. Plain loops over arrays of
// numbers, the same arithmetic in the same order, so every result has the
// model's bits; the settings and race constants (formula coefficients,
// adjustment options, payout rates, vote weights) are read once in the
// set-up. The display slots are left out.

constexpr int FN = 25;  // numbers 0..24
// 100 % as a Currency raw value, which has four decimals: 100 * 10000.
constexpr int64_t FWhole = 1000000;

// Row-major positions on a side of 25: P2(2, 3) = 53 and P3(1, 2, 3) = 678.
inline int P2(int a, int b) { return a * FN + b; }
inline int P3(int a, int b, int c) { return (a * FN + b) * FN + c; }

// One cell set's hit rates (Currency raw values).
struct TFloorSet {
    int64_t Tansho[FN], Fukusho[FN], Sanchaku[FN];
    int64_t Wakuren[9 * 9];
    int64_t Umaren[FN * FN], Wide[FN * FN], Umatan[FN * FN];
    int64_t Sanrenpuku[FN * FN * FN], Sanrentan[FN * FN * FN];
    // Gives the flat table of bet type k, to be indexed with CellIndex. Sanchaku is no bet type
    // and is reached by name.
    int64_t* Table(int k) {
        switch (k) {
            case 1: return Tansho;
            case 2: return Fukusho;
            case 3: return Wakuren;
            case 4: return Umaren;
            case 5: return Wide;
            case 6: return Umatan;
            case 7: return Sanrenpuku;
            default: return Sanrentan;
        }
    }
};

// Holds more than six megabytes, so it belongs on the heap. Arrays over runners, brackets and bet
// types leave index 0 unused, which lets the numbers of the race serve as indexes. Inputs are
// filled once; FloorCompute rewrites the results on each run.
struct TFloorRace {
    // Inputs: the race.
    int T = 0;
    int Places = 0;
    bool Starts[FN]{};
    uint8_t Waku[FN]{};
    int ActiveWaku[9]{};
    int WakuMemberCount[9]{};
    int WakuMembers[9][5]{};
    const std::vector<std::string>* Texts = nullptr;
    bool OnSale[9]{};
    double Payout[9]{};
    int32_t VoteWeight[5]{};
    int32_t VoteTotal = 0;
    // Odds x10 per table of the cell set layout.
    int32_t MarketOdds[9][FN * FN * FN]{};
    // Inputs: the settings.
    int K1 = 0, K2 = 0, K3 = 0, K4 = 0, K5 = 0;
    int ChoseiOption = 0;
    int64_t ChoseiSub = 0, MinRate = 0;
    int Option[9]{};
    int64_t AdjustSub[9]{}, AdjustMul[9]{};
    int FukushoTekiyo = 0, WideTekiyo = 0;
    // Results.
    double Jido[FN]{};
    // Raw Currency values: R is the rate as calculated, W the rate after correction. Without a
    // correction they are equal.
    int64_t W[FN]{}, R[FN]{};
    bool TakeRaw[FN]{};  // starter with a raw win rate (market and race-card tables)
    bool TakeWin[FN]{};  // starter with a win rate (finishing order)
    TFloorSet K{}, D{}, C{};
    double Rensho[FN]{}, FukushoTekichu[FN]{}, FukushoRitsu[FN]{};
    // Entries 1 to 5 follow the bet types; 6 to 8 are ６ as first, second or either; 9 is bet type
    // 7; 10 to 14 are bet type 8 as first, second, third, first two, any place. Share has its own
    // numbering, 1 to 5 for bet types 1, 4, 6, 7 and 8.
    double Gosei[FN][15]{}, Value[FN][15]{}, Share[FN][6]{};
    double Yoso[FN]{};
    int32_t YosoOdds[9][FN * FN * FN]{};
    double YosoGosei[FN][15]{}, YosoValue[FN][15]{};
    int64_t Kitaichi[9][FN * FN * FN]{}, Hyoukachi[9][FN * FN * FN]{};
    // Working values: each cell's hit rate in % and 10 / odds.
    double Rate[9][FN * FN * FN]{};
    double Inverse[9][FN * FN * FN]{};
};

// Must agree with the table sizes in TFloorSet. Bracket pairs use a side of 9, so 2-5 is cell 23;
// unused numbers are ignored.
int CellIndex(int k, int a, int b, int c) {
    switch (k) {
        case 1:
        case 2: return a;
        case 3: return a * 9 + b;
        case 4:
        case 5:
        case 6: return P2(a, b);
        default: return P3(a, b, c);
    }
}

// The model's rounding to a unit of 10^-d.
const double kTenth = std::pow(10.0, -1);
const double kHundredth = std::pow(10.0, -2);
// Rounds halves away from zero: 0.25 to a tenth becomes 0.3 and -0.25 becomes -0.3. The product
// with unit is not exact, so values to be compared must both have gone through this function.
double FloorRound(double x, double unit) {
    const double scaled = x / unit;
    return std::trunc(x < 0 ? scaled - 0.5 : scaled + 0.5) * unit;
}

// Currency raw value, with ties going to the even neighbour under the default rounding mode,
// unlike FloorRound.
int64_t FloorRaw(double x) { return static_cast<int64_t>(std::nearbyint(x * 10000)); }

// The starters' rates to a total of exactly 100 in steps of 0.1.
void FloorAdjustTo100(TFloorRace& f, double gokei, double m) {
    // The difference in raw units, where 1000 is one step of 0.1. A total of 100.3 gives 3000, so
    // three steps are taken off.
    int64_t d = FloorRaw(gokei - 100);
    if (d == 0) return;
    const bool lower = d > 0;
    int runner[FN]{};
    int64_t raw[FN]{};
    double r[FN]{};
    int n = 0;
    for (int i = 1; i <= f.T; ++i) {
        if (!f.Starts[i]) continue;
        const int64_t x = FloorRaw(f.Jido[i]);
        int k = n++;
        // Insertion sort, highest rate first. The strict comparison leaves runners with equal
        // rates in number order, which decides who is changed first.
        for (; k > 0 && raw[k - 1] < x; --k) {
            raw[k] = raw[k - 1];
            runner[k] = runner[k - 1];
        }
        raw[k] = x;
        runner[k] = i;
    }
    if (n == 0) return;
    // Restarting from the raw value drops the rounding noise the rates carried.
    for (int k = 0; k < n; ++k) r[k] = static_cast<double>(raw[k]) / 10000;
    d = d < 0 ? -d : d;
    while (d > 0) {
        const int64_t before = d;
        if (lower) {
            // Takes 0.1 from the best runner downwards, but not below the minimum m and not below
            // the next runner's rate. With 30.0 and 30.0 the first is passed over, since 29.9
            // would fall behind the second; with 30.0 and 29.9 it may drop to a tie.
            for (int k = 0; k < n && d > 0; ++k) {
                const double t = FloorRound(r[k] - 0.1, kTenth);
                if (t < m) continue;
                if (k + 1 < n && FloorRound(r[k + 1], kTenth) > t) continue;
                if (FloorRound(m, kTenth) > FloorRound(r[k], kTenth)) continue;
                r[k] -= 0.1;
                d -= 1000;
            }
        } else {
            // Starts at the second runner, because a rise is allowed only up to the rate of the
            // runner above. A runner level with the one above stays as it is.
            for (int k = 1; k < n && d > 0; ++k) {
                const double t = FloorRound(r[k] + 0.1, kTenth);
                if (FloorRound(r[k - 1], kTenth) < t) continue;
                if (r[k] >= 100) continue;
                r[k] += 0.1;
                d -= 1000;
            }
        }
        // A pass without a change means the limits block everyone. The remaining steps are then
        // applied regardless of them, lowering from the last runner up or raising from the first
        // down, so the loop ends.
        if (d != before) continue;
        while (d > 0)
            for (int j = 0; j < n && d > 0; ++j) {
                const int k = lower ? n - 1 - j : j;
                r[k] = lower ? r[k] - 0.1 : r[k] + 0.1;
                d -= 1000;
            }
    }
    for (int k = 0; k < n; ++k) f.Jido[runner[k]] = r[k];
}

// Win rates from the index texts (a text that is not a number counts as no
// index value), then the raw and corrected rates; false without a rate.
bool FloorWinRates(TFloorRace& f) {
    const int t = f.T;
    int s = 0;
    for (int i = 1; i <= t; ++i) s += f.Starts[i] ? 1 : 0;
    if (s == 0) return false;
    // The least rate a runner gets, K4 shared among the starters: K4 = 18 with 17 starters would
    // give 1.1.
    const double m = FloorRound(static_cast<double>(f.K4) / s, kTenth);
    double v[FN]{};
    double sum = 0;
    int count = 0;
    for (int i = 1; i <= t; ++i) {
        if (!f.Starts[i]) continue;
        const std::string& text = (*f.Texts)[static_cast<size_t>(i - 1)];
        double x = 0;
        // The whole text must be a plain decimal number: 52.3 is taken, while an empty text or
        // 52.3a counts as 0 and leaves the runner out of the averages.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), x, std::chars_format::fixed);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) x = 0;
        v[i] = x;
        if (x != 0) {
            sum += x;
            ++count;
        }
    }
    if (count == 0) return false;
    double a2 = FloorRound(sum / count, kHundredth);
    // The average is taken again without the runners too far below it: with an average of 55.00
    // and K1 = 10, an index must exceed 45. Runners dropped here still take part in the formula
    // below, measured against the new average.
    const double threshold = a2 - f.K1;
    sum = 0;
    count = 0;
    for (int i = 1; i <= t; ++i)
        if (v[i] != 0 && v[i] > threshold) {
            sum += v[i];
            ++count;
        }
    if (count == 0) return false;
    a2 = FloorRound(sum / count, kHundredth);
    // Rates follow (index - average + K2) to the power p. If too many runners end up at the
    // minimum, the spread is flattened by trying again with p - 1. Reaching 0 keeps the rates
    // found with p = 1.
    for (int p = f.K3;;) {
        double w[FN]{};
        double total = 0;
        for (int i = 1; i <= t; ++i) {
            if (v[i] == 0) continue;
            const double d = v[i] - a2 + f.K2;
            // A runner this far below average keeps weight 0 and so receives the minimum rate.
            if (d < 0) continue;
            w[i] = std::pow(d, p);
            total += w[i];
        }
        double gokei = 0;
        for (int i = 1; i <= t; ++i) {
            double r = FloorRound(w[i] / total * 100, kTenth);
            // Scratched runners receive the minimum as well but stay out of gokei, so the starters
            // alone are brought to 100.
            if (r < m) r = m;
            f.Jido[i] = r;
            if (f.Starts[i]) gokei += r;
        }
        FloorAdjustTo100(f, gokei, m);
        int atMin = 0;
        const double m1 = FloorRound(m, kTenth);
        // Counts over all numbers, scratched ones included. With 17 starters and K5 = 5 there are
        // 12 leaders, and 12 or more rates at the minimum cause another round.
        for (int i = 1; i <= t; ++i)
            if (FloorRound(f.Jido[i], kTenth) == m1) ++atMin;
        const int leaders = s - f.K5;
        if (leaders <= 0 || atMin < leaders) break;
        if (--p == 0) break;
    }
    for (int i = 1; i <= t; ++i) {
        const double r = f.Jido[i];
        f.R[i] = FloorRaw(r);
        // Option 1 subtracts a fixed amount and holds the result at MinRate or above; the
        // subtraction comes before the rounding, not after.
        int64_t w = f.R[i];
        if (f.ChoseiOption == 1) {
            w = static_cast<int64_t>(std::nearbyint(r * 10000 - static_cast<double>(f.ChoseiSub)));
            if (w < f.MinRate) w = f.MinRate;
        }
        f.W[i] = w;
        f.TakeRaw[i] = f.Starts[i] && f.R[i] != 0;
        f.TakeWin[i] = f.Starts[i] && f.W[i] != 0;
    }
    return true;
}

// llrint as the model rounds: long doubles without the library call.
inline int64_t FloorRint(double x) { return std::llrint(x); }
// Adding 1.5 * 2^63 pushes the fraction out of a 64-bit significand, so the processor rounds to
// the nearest integer, ties to even: 2.5 gives 2, 3.5 gives 4. This needs the 80-bit long double
// of x86. Beyond 2^53 the cast through double would lose digits, hence the range test.
inline int64_t FloorRint(long double x) {
    if (x > -0x1p53L && x < 0x1p53L) return static_cast<int64_t>(static_cast<double>((x + 0x1.8p63L) - 0x1.8p63L));
    return std::llrint(x);
}

// Fills one table from win rates x: p(a, b) = xa * xb / (100 % - xa), and the third place likewise
// from what a and b leave. Rates of 20 % and 10 % give 200000 * 100000 / 800000 = 25000, or 2.5 %.
// Each ordered result is rounded first and then summed as an integer into the unordered cells. F
// sets the precision in between, which affects the last digit. The summed cells must be 0 on
// entry.
template <typename F>
void FloorStages(TFloorRace& f, TFloorSet& s, const int64_t* x, const bool* take, bool skipNoWaku, bool sanchaku) {
    const int t = f.T;
    // Left uninitialised: cells are written and read under the same tests on a, b and take.
    F pab[FN][FN];
    for (int a = 1; a <= t; ++a) {
        if (!take[a]) continue;
        const F xa = static_cast<F>(x[a]);
        const F rest = F(FWhole) - xa;
        for (int b = 1; b <= t; ++b) {
            if (b == a || !take[b]) continue;
            pab[a][b] = xa * static_cast<F>(x[b]) / rest;
            const uint8_t wa = f.Waku[a], wb = f.Waku[b];
            // Comes after pab is stored, so the triples below still use a pair that has no
            // bracket.
            if (skipNoWaku && (wa == 0 || wb == 0)) continue;
            const int64_t p = FloorRint(pab[a][b]);
            s.Umatan[P2(a, b)] = p;
            s.Umaren[P2(std::min(a, b), std::max(a, b))] += p;
            // The bracket of the lower runner number comes first. This matches the ordered cells
            // as long as brackets do not fall while numbers rise.
            s.Wakuren[a < b ? wa * 9 + wb : wb * 9 + wa] += p;
            // With two paid places the place rate comes from the pairs; with three it comes from
            // the triples below, so it is summed in one of the two loops.
            if (f.Places == 2) {
                s.Fukusho[a] += p;
                s.Fukusho[b] += p;
            }
        }
    }
    for (int a = 1; a <= t; ++a) {
        if (!take[a]) continue;
        for (int b = 1; b <= t; ++b) {
            if (b == a || !take[b]) continue;
            const F p = pab[a][b];
            const F rest3 = F(FWhole) - static_cast<F>(x[a]) - static_cast<F>(x[b]);
            for (int c = 1; c <= t; ++c) {
                if (c == a || c == b || !take[c]) continue;
                const int64_t q = FloorRint(p * static_cast<F>(x[c]) / rest3);
                s.Sanrentan[P3(a, b, c)] = q;
                // Three exchanges sort the finishers into u < v < w, the order in which unordered
                // cells are stored. One finish adds to one triple cell and to the three pairs
                // inside it.
                int u = a, v = b, w = c;
                if (u > v) std::swap(u, v);
                if (v > w) std::swap(v, w);
                if (u > v) std::swap(u, v);
                s.Sanrenpuku[P3(u, v, w)] += q;
                s.Wide[P2(u, v)] += q;
                s.Wide[P2(u, w)] += q;
                s.Wide[P2(v, w)] += q;
                if (f.Places == 3) {
                    s.Fukusho[u] += q;
                    s.Fukusho[v] += q;
                    s.Fukusho[w] += q;
                }
                // Top-three rates, kept apart from Fukusho because they do not depend on the
                // number of paid places.
                if (sanchaku) {
                    s.Sanchaku[u] += q;
                    s.Sanchaku[v] += q;
                    s.Sanchaku[w] += q;
                }
            }
        }
    }
}

// Multiplies two raw Currency values, rounding half to even: 47222 * 12000 gives 56666.4 and so
// 56666, while 3 * 5000 gives 1.5 and so 2. The 128-bit product cannot overflow before it is
// scaled back.
int64_t FloorMul(int64_t a, int64_t b) {
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / 10000;
    const __int128 rem = p % 10000;
    const __int128 twice = (rem < 0 ? -rem : rem) * 2;
    if (twice > 10000 || (twice == 10000 && q % 2 != 0)) q += p < 0 ? -1 : 1;
    return static_cast<int64_t>(q);
}

// Odds 5.0 at a rate of 25 % give 5 / 4 * 100 = 125. The quotient is formed first to keep the
// model's bits; odds * rate could differ in the last one.
double FloorExpected(double odds, double rate) {
    if (rate == 0) return 0;
    const double q = 100 / rate;
    return odds / q * 100;
}

// The cells of a bet type as the model walks them: runner, pair and triple
// ranges of the adjustment, and of the expected values.
template <typename V>
void FloorAdjustCells(int k, int t, V&& visit) {
    // For unordered bets the ranges also reach cells whose numbers do not rise, such as 5-3. Their
    // hit rates stay 0, because FloorStages stores under sorted numbers.
    switch (k) {
        case 1:
        case 2:
            for (int i = 1; i <= t; ++i) visit(i);
            break;
        case 3:
            for (int b = 1; b <= 8; ++b)
                for (int c = 1; c <= 8; ++c) visit(b * 9 + c);
            break;
        case 4:
        case 5:
            for (int i = 1; i <= t - 1; ++i)
                for (int j = 2; j <= t; ++j) visit(P2(i, j));
            break;
        case 6:
            for (int i = 1; i <= t; ++i)
                for (int j = 1; j <= t; ++j) visit(P2(i, j));
            break;
        case 7:
            for (int i = 1; i <= t - 2; ++i)
                for (int j = 2; j <= t - 1; ++j)
                    for (int c = 3; c <= t; ++c) visit(P3(i, j, c));
            break;
        default:
            for (int i = 1; i <= t; ++i)
                for (int j = 1; j <= t; ++j)
                    for (int c = 1; c <= t; ++c) visit(P3(i, j, c));
            break;
    }
}

// Limits the unordered bets to rising numbers, with equal brackets allowed, and hands the other
// bet types to FloorAdjustCells.
template <typename V>
void FloorValueCells(int k, int t, V&& visit) {
    switch (k) {
        case 3:
            for (int b = 1; b <= 8; ++b)
                for (int c = b; c <= 8; ++c) visit(b * 9 + c);
            break;
        case 4:
        case 5:
            for (int i = 1; i <= t; ++i)
                for (int j = i + 1; j <= t; ++j) visit(P2(i, j));
            break;
        case 7:
            for (int i = 1; i <= t; ++i)
                for (int j = i + 1; j <= t; ++j)
                    for (int c = j + 1; c <= t; ++c) visit(P3(i, j, c));
            break;
        default:
            FloorAdjustCells(k, t, visit);
            break;
    }
}

// One runner's set of one entry: the priced, valid combinations in the
// model's order, folded into synthetic odds and expected value; a set that
// continues another continues its sums.
struct TFloorSum {
    int Count = 0;
    int32_t FirstOdds = 0;
    double FirstRate = 0, Rate = 0, Inverse = 0;
    void Add(int32_t odds, double rate, double inverse) {
        // Odds of 0 mean the cell has no price, so its hit rate is left out too.
        if (odds == 0) return;
        if (Count == 0) {
            FirstOdds = odds;
            FirstRate = rate;
        }
        ++Count;
        Rate += rate;
        Inverse += inverse;
    }
    // An empty set values 0 at odds 0.
    void Finish(double& gosei, double& value) const {
        gosei = value = 0;
        if (Count == 0) return;
        double g = 0, h = 0;
        // A single cell uses its odds directly, since going through 1 / (10 / odds) could change
        // the last bit. For several, odds of 4.0 and 6.0 give 1 / (0.25 + 0.1667) = 2.4.
        if (Count == 1) {
            g = static_cast<double>(FirstOdds) / 10;
            h = FirstRate;
        } else {
            h = Rate;
            g = Inverse == 0 ? 0 : 1 / Inverse;
        }
        gosei = g;
        value = FloorExpected(g, h);
    }
};

// Every cell's hit rate in % and 10 / odds, for the runners' sets.
void FloorPrice(TFloorRace& f, int32_t (*odds)[FN * FN * FN], int k) {
    // Must run for a bet type before FloorRunner reads it with the same odds. The hit rates come
    // from the market table K whichever odds are passed, and a second call for k replaces the
    // first one's results.
    const int32_t* o = odds[k];
    const int64_t* r = f.K.Table(k);
    double* rate = f.Rate[k];
    double* inverse = f.Inverse[k];
    FloorAdjustCells(k, f.T, [&](int c) {
        rate[c] = static_cast<double>(r[c]) / 10000;
        inverse[c] = o[c] > 0 ? 10 / static_cast<double>(o[c]) : 0;
    });
}

// The entries of runner h from entry `from` on (1 all fourteen, 10 the
// ３連単 entries) into g and v.
void FloorRunner(TFloorRace& f, int32_t (*odds)[FN * FN * FN], int h, int from, double* g, double* v) {
    const int n = f.T;
    const bool* s = f.Starts;
    // Binds a bet type and returns the function that adds one of its cells. The loops below visit
    // cells in a fixed order because floating-point sums depend on it.
    auto sum = [&](int k) {
        return [&f, odds, k](TFloorSum& acc, int cell) {
            acc.Add(odds[k][cell], f.Rate[k][cell], f.Inverse[k][cell]);
        };
    };
    if (from <= 1) {
        for (int k = 1; k <= 2; ++k) {
            TFloorSum a;
            if (f.OnSale[k]) sum(k)(a, h);
            a.Finish(g[k], v[k]);
        }
        {
            TFloorSum a;
            const int b = f.Waku[h];
            auto add = sum(3);
            // The runner's bracket stands for the runner. For bracket 7 the cells are 1-7 to 7-7
            // and then 7-8; 7-7 needs two active runners, the others one on each side.
            if (f.OnSale[3]) {
                for (int i = 1; i <= b; ++i)
                    if (b <= n && (i == b ? f.ActiveWaku[b] >= 2 : f.ActiveWaku[i] >= 1 && f.ActiveWaku[b] >= 1))
                        add(a, i * 9 + b);
                for (int j = b + 1; j <= 8; ++j)
                    if (j <= n && f.ActiveWaku[b] >= 1 && f.ActiveWaku[j] >= 1) add(a, b * 9 + j);
            }
            a.Finish(g[3], v[3]);
        }
        for (int k = 4; k <= 5; ++k) {
            TFloorSum a;
            auto add = sum(k);
            if (f.OnSale[k]) {
                for (int i = 1; i < h; ++i)
                    if (s[i]) add(a, P2(i, h));
                for (int j = h + 1; j <= n; ++j)
                    if (s[j]) add(a, P2(h, j));
            }
            a.Finish(g[k], v[k]);
        }
        {
            TFloorSum first, second, either;
            auto add = sum(6);
            if (f.OnSale[6]) {
                for (int j = 1; j <= n; ++j)
                    if (j != h && s[j]) add(first, P2(h, j));
                // Goes on from the sums of the first set, so the cells with h first are added
                // before those with h second.
                either = first;
                for (int i = 1; i <= n; ++i)
                    if (i != h && s[i]) {
                        add(second, P2(i, h));
                        add(either, P2(i, h));
                    }
            }
            first.Finish(g[6], v[6]);
            second.Finish(g[7], v[7]);
            either.Finish(g[8], v[8]);
        }
        {
            TFloorSum a;
            auto add = sum(7);
            if (f.OnSale[7]) {
                // Runner h is placed as highest, middle or lowest number so that the cell key
                // stays sorted.
                for (int i = 1; i < h; ++i) {
                    if (!s[i]) continue;
                    for (int j = i + 1; j < h; ++j)
                        if (s[j]) add(a, P3(i, j, h));
                    for (int c = h + 1; c <= n; ++c)
                        if (s[c]) add(a, P3(i, h, c));
                }
                for (int j = h + 1; j <= n; ++j)
                    for (int c = j + 1; c <= n; ++c)
                        if (s[j] && s[c]) add(a, P3(h, j, c));
            }
            a.Finish(g[9], v[9]);
        }
    }
    TFloorSum first, second, third, firstTwo, anyPlace;
    auto add = sum(8);
    // With 17 starters each of the three positions has 16 * 15 = 240 cells. firstTwo continues the
    // sums of first, and anyPlace those of firstTwo, so the copies must be taken at exactly these
    // points.
    if (f.OnSale[8]) {
        for (int x = 1; x <= n; ++x)
            for (int y = 1; y <= n; ++y)
                if (x != h && y != h && x != y && s[x] && s[y]) add(first, P3(h, x, y));
        firstTwo = first;
        for (int x = 1; x <= n; ++x)
            for (int y = 1; y <= n; ++y)
                if (x != h && y != h && x != y && s[x] && s[y]) {
                    add(second, P3(x, h, y));
                    add(firstTwo, P3(x, h, y));
                }
        anyPlace = firstTwo;
        for (int x = 1; x <= n; ++x)
            for (int y = 1; y <= n; ++y)
                if (x != h && y != h && x != y && s[x] && s[y]) {
                    add(third, P3(x, y, h));
                    add(anyPlace, P3(x, y, h));
                }
    }
    first.Finish(g[10], v[10]);
    second.Finish(g[11], v[11]);
    third.Finish(g[12], v[12]);
    firstTwo.Finish(g[13], v[13]);
    anyPlace.Finish(g[14], v[14]);
}

// The predicted-odds formulas: the cap below the floor probability and
// wherever the quotient exceeds the cap; a range by the setting.
int32_t FloorOddsOf(double rate, double probability, double floor, int32_t cap) {
    // Gives odds times ten: a payout of 80 at a probability of 20 % gives 40, or 4.0. The negated
    // comparison also sends a NaN to the cap.
    if (probability < floor) return cap;
    const double odds = std::round(rate / probability * 10);
    if (!(odds <= cap)) return cap;
    return static_cast<int32_t>(odds);
}

bool FloorRangeOdds(int tekiyo, double lowest, double highest, int32_t cap, int32_t& odds) {
    // Setting 0 takes the lowest odds, 1 the middle rounded half up (12 and 15 give 14), 2 the
    // highest. Any other setting returns false and leaves odds as it was, so the caller keeps the
    // cell's old value.
    double v = 0;
    if (tekiyo == 0) v = lowest;
    else if (tekiyo == 1) v = std::trunc((lowest + highest) / 2 + 0.5);
    else if (tekiyo == 2) v = highest;
    else return false;
    odds = v > cap ? cap : static_cast<int32_t>(v);
    return true;
}

double FloorRangeTerm(double left, double probability) {
    // The money left per unit staked plus the stake itself, times ten: 15 left at 20 % gives 8 +
    // 10 = 18, or 1.8. The result does not go below 10, even when nothing is left.
    return std::max(std::round(left / probability * 10) + 10, 10.0);
}

// Predicted support rates from the pool shares, then the predicted odds of
// every bet type over the market odds (cells no formula reaches keep them).
void FloorYosoOdds(TFloorRace& f) {
    const int t = f.T;
    for (int i = 1; i <= t; ++i) {
        double weighted = 0;
        // A mean of the five pool shares weighted by votes; weight k belongs to share slot k + 1,
        // as slot 0 is unused.
        for (int k = 0; k < 5; ++k) weighted += static_cast<double>(f.VoteWeight[k]) * f.Share[i][k + 1];
        const double x = weighted / f.VoteTotal;
        // Rounds by multiplying and dividing by 100. FloorRound works with the unit 0.01 instead
        // and can give other bits, so the two are not interchangeable.
        f.Yoso[i] = x >= 0 ? std::trunc(x * 100 + 0.5) / 100 : std::trunc(x * 100 - 0.5) / 100;
    }
    for (int k = 1; k <= 8; ++k) {
        const int32_t* from = f.MarketOdds[k];
        int32_t* to = f.YosoOdds[k];
        FloorAdjustCells(k, t, [&](int c) { to[c] = from[c]; });
    }
    const double* S = f.Yoso;
    // Packs the starters without gaps: with runner 7 scratched, st[5] is 6 and st[6] is 8. Loops
    // with b > a over it therefore yield rising runner numbers.
    int st[FN]{};
    int ns = 0;
    for (int i = 1; i <= t; ++i)
        if (f.Starts[i]) st[ns++] = i;
    // p(a, b) and the rest of the third place, for every pair.
    double pab[FN][FN]{}, rest3[FN][FN]{};
    for (int a = 1; a <= t; ++a)
        for (int b = 1; b <= t; ++b) {
            pab[a][b] = S[a] * S[b] / (100 - S[a]);
            rest3[a][b] = 100 - S[a] - S[b];
        }
    auto both = [&](int x, int y) { return pab[x][y] + pab[y][x]; };
    // Payout slots are not numbered like the bet types throughout: types 1, 2 and 3 read slots 0,
    // 1 and 2, while 4 to 8 read their own number.
    for (int i = 1; i <= t; ++i)
        if (f.Starts[i] && S[i] > 0) f.YosoOdds[1][i] = FloorOddsOf(f.Payout[0], S[i], 0.0001, 9999);
    if (f.OnSale[2]) {
        const double r = f.Payout[1];
        for (int a = 0; a < ns; ++a) {
            const int i = st[a];
            const double si = S[i];
            if (si == 0) continue;
            // The place payout depends on who else is placed, so each possible set of companions
            // gives one value. The pool left after the placed runners' shares is divided by the
            // number of places, and the extremes are kept for the setting to choose from.
            double lowest = 9999, highest = 0;
            auto term = [&](double left) {
                const double o = FloorRangeTerm(left / f.Places, si);
                lowest = std::min(lowest, o);
                highest = std::max(highest, o);
            };
            for (int b = 0; b < ns; ++b) {
                const int j = st[b];
                if (j == i) continue;
                const double sj = S[j];
                if (f.Places == 2) {
                    term(r - si - sj);
                    continue;
                }
                if (f.Places != 3) break;
                for (int c = b + 1; c < ns; ++c)
                    if (st[c] != i) term(r - si - sj - S[st[c]]);
            }
            int32_t odds = 0;
            if (FloorRangeOdds(f.FukushoTekiyo, lowest, highest, 9999, odds)) f.YosoOdds[2][i] = odds;
        }
    }
    if (f.OnSale[3])
        for (int a = 1; a <= 8; ++a) {
            if (f.ActiveWaku[a] == 0) continue;
            for (int b = a; b <= 8; ++b) {
                if (f.ActiveWaku[b] == 0) continue;
                double p = 0;
                if (a == b) {
                    if (f.ActiveWaku[a] < 2) continue;
                    // Adds both finishing orders of each pair of members. A scratched member adds
                    // 0, because its pool shares and thus its predicted rate are 0.
                    for (int x = 1; x <= f.WakuMemberCount[a]; ++x)
                        for (int y = x + 1; y <= f.WakuMemberCount[a]; ++y)
                            p += both(f.WakuMembers[a][x], f.WakuMembers[a][y]);
                } else {
                    for (int x = 1; x <= f.WakuMemberCount[a]; ++x)
                        for (int y = 1; y <= f.WakuMemberCount[b]; ++y)
                            p += both(f.WakuMembers[a][x], f.WakuMembers[b][y]);
                }
                if (p <= 0) continue;
                f.YosoOdds[3][a * 9 + b] = FloorOddsOf(f.Payout[2], p, 0.00001, 99999);
            }
        }
    if (f.OnSale[4])
        for (int a = 0; a < ns; ++a)
            for (int b = a + 1; b < ns; ++b) {
                const double p = both(st[a], st[b]);
                if (p > 0) f.YosoOdds[4][P2(st[a], st[b])] = FloorOddsOf(f.Payout[4], p, 0.000001, 999999);
            }
    if (f.OnSale[5])
        for (int a = 0; a < ns; ++a)
            for (int b = a + 1; b < ns; ++b) {
                const int i = st[a], j = st[b];
                const double p = both(i, j);
                int32_t& cell = f.YosoOdds[5][P2(i, j)];
                // Differs from the other pair bets: a pair without probability gets odds 0,
                // meaning no price, instead of keeping the market odds.
                if (p == 0) {
                    cell = 0;
                    continue;
                }
                double lowest = 99999, highest = 0;
                for (int c = 0; c < ns; ++c) {
                    const int k = st[c];
                    if (k == i || k == j) continue;
                    // Three pairs pay when i, j and k fill the places, so the pool left after
                    // their shares is split in three.
                    const double o = FloorRangeTerm((f.Payout[5] - p - both(i, k) - both(j, k)) / 3, p);
                    lowest = std::min(lowest, o);
                    highest = std::max(highest, o);
                }
                int32_t odds = 0;
                if (FloorRangeOdds(f.WideTekiyo, lowest, highest, 99999, odds)) cell = odds;
            }
    if (f.OnSale[6])
        for (int a = 0; a < ns; ++a)
            for (int b = 0; b < ns; ++b) {
                if (a == b) continue;
                const double p = pab[st[a]][st[b]];
                if (p > 0) f.YosoOdds[6][P2(st[a], st[b])] = FloorOddsOf(f.Payout[6], p, 0.000001, 999999);
            }
    auto triple = [&](int a, int b, int c) { return pab[a][b] * S[c] / rest3[a][b]; };
    if (f.OnSale[7])
        for (int a = 0; a < ns; ++a)
            for (int b = a + 1; b < ns; ++b)
                for (int c = b + 1; c < ns; ++c) {
                    const int i = st[a], j = st[b], k = st[c];
                    // The six finishing orders are added in this fixed sequence, since another one
                    // could change the last bit.
                    const double p = triple(i, j, k) + triple(i, k, j) + triple(j, i, k) + triple(j, k, i) +
                                     triple(k, i, j) + triple(k, j, i);
                    if (p > 0) f.YosoOdds[7][P3(i, j, k)] = FloorOddsOf(f.Payout[7], p, 0.000001, 999999);
                }
    if (f.OnSale[8])
        for (int a = 0; a < ns; ++a)
            for (int b = 0; b < ns; ++b) {
                if (a == b) continue;
                for (int c = 0; c < ns; ++c) {
                    if (c == a || c == b) continue;
                    const double p = triple(st[a], st[b], st[c]);
                    if (p > 0)
                        f.YosoOdds[8][P3(st[a], st[b], st[c])] = FloorOddsOf(f.Payout[8], p, 0.0000001, 9999999);
                }
            }
}

// The whole race; false when the win rates fail.
bool FloorCompute(TFloorRace& f) {
    if (!FloorWinRates(f)) return false;
    const int t = f.T;
    // Only the cells of runners 1..t are ever written.
    for (TFloorSet* s : {&f.K, &f.D, &f.C}) {
        // FloorStages adds to these cells, so the results of the previous run have to go. For 18
        // runners the prefixes cover 475 of 625 pair cells and 11875 of 15625 triple cells.
        std::memset(s->Tansho, 0, sizeof s->Tansho);
        std::memset(s->Fukusho, 0, sizeof s->Fukusho);
        std::memset(s->Sanchaku, 0, sizeof s->Sanchaku);
        std::memset(s->Wakuren, 0, sizeof s->Wakuren);
        for (int64_t* p : {s->Umaren, s->Wide, s->Umatan})
            std::memset(p, 0, sizeof(int64_t) * static_cast<size_t>(P2(t + 1, 0)));
        for (int64_t* p : {s->Sanrenpuku, s->Sanrentan})
            std::memset(p, 0, sizeof(int64_t) * static_cast<size_t>(P3(t + 1, 0, 0)));
    }
    for (int i = 1; i <= t; ++i) {
        if (!f.Starts[i]) continue;
        f.K.Tansho[i] = f.W[i];
        f.D.Tansho[i] = f.R[i];
        f.C.Tansho[i] = f.W[i];
    }
    // The tables differ in three ways: D uses the rates before correction, C leaves out runners
    // without a bracket and works in double, and D has no top-three rates.
    FloorStages<long double>(f, f.K, f.W, f.TakeRaw, false, true);
    FloorStages<long double>(f, f.D, f.R, f.TakeRaw, false, false);
    FloorStages<double>(f, f.C, f.W, f.TakeWin, true, true);
    for (int k = 1; k <= 8; ++k) {
        // Options other than 1 and 2 leave the table unchanged. The adjustment applies to the
        // market table K; D and C keep their rates.
        if (f.Option[k] != 1 && f.Option[k] != 2) continue;
        int64_t* cells = f.K.Table(k);
        const bool sub = f.Option[k] == 1;
        const int64_t d = f.AdjustSub[k], m = f.AdjustMul[k];
        FloorAdjustCells(k, t, [&](int i) {
            // A cell that cannot occur stays 0 and is not pushed below it. With option 2 and a
            // coefficient of 1.2, 47222 becomes 56666.
            if (cells[i] == 0) return;
            const int64_t v = sub ? cells[i] - d : FloorMul(cells[i], m);
            cells[i] = v < 0 ? 0 : v;
        });
    }
    // The second pass overwrites the first, so the finishing-order figures remain, as they do in
    // the model, where CalcRentaiRitsuChakujun follows CalcRentaiRitsu.
    for (int who = 0; who < 2; ++who) {
        const TFloorSet& s = who == 0 ? f.K : f.C;
        for (int x = 1; x <= t; ++x) {
            int64_t sum = 0;
            for (int i = 1; i < x; ++i) sum += s.Umaren[P2(i, x)];
            for (int j = x + 1; j <= t; ++j) sum += s.Umaren[P2(x, j)];
            f.Rensho[x] = static_cast<double>(sum) / 10000;
            f.FukushoTekichu[x] = static_cast<double>(s.Fukusho[x]) / 10000;
            f.FukushoRitsu[x] = static_cast<double>(s.Sanchaku[x]) / 10000;
        }
    }
    // These tables are indexed by entry: share slot (0 for none), payout slot, runners per
    // combination, and bet type. The divisor is 2 for entry 4 and 3 for entry 9, because one
    // winning cell counts for two or three runners there.
    static constexpr int kShare[15] = {0, 1, 0, 0, 2, 0, 3, 0, 0, 4, 5, 0, 0, 0, 0};
    static constexpr int kSlot[15] = {0, 0, 0, 0, 4, 0, 6, 0, 0, 7, 8, 0, 0, 0, 0};
    static constexpr double kDivisor[15] = {0, 1, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1};
    static constexpr uint8_t kType[15] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 8, 8, 8, 8, 8};
    for (int k = 1; k <= 8; ++k)
        if (f.OnSale[k]) FloorPrice(f, f.MarketOdds, k);
    for (int i = 1; i <= t; ++i) {
        for (int e = 0; e < 15; ++e) f.Gosei[i][e] = 0;
        for (int e = 0; e < 6; ++e) f.Share[i][e] = 0;
        if (!f.Starts[i]) continue;
        double g[15]{}, v[15]{};
        FloorRunner(f, f.MarketOdds, i, 1, g, v);
        for (int e = 1; e <= 14; ++e) {
            if (!f.OnSale[kType[e]]) continue;
            f.Gosei[i][e] = g[e];
            f.Value[i][e] = v[e];
            // Turns synthetic odds back into the runner's part of the pool: a payout of 80 and
            // odds of 4.0 give 20 % for entry 1, but 10 % for entry 4, where two runners share a
            // cell.
            if (kShare[e] != 0 && g[e] > 0) f.Share[i][kShare[e]] = f.Payout[kSlot[e]] / g[e] / kDivisor[e];
        }
    }
    FloorYosoOdds(f);
    if (f.OnSale[8]) {
        // Prices bet type 8 again on the predicted odds, which is possible now because the market
        // values have been taken. Starting at entry 10 skips the other bet types, and of the
        // results 11 to 13 are kept.
        FloorPrice(f, f.YosoOdds, 8);
        for (int i = 1; i <= t; ++i) {
            if (!f.Starts[i]) continue;
            double g[15]{}, v[15]{};
            FloorRunner(f, f.YosoOdds, i, 10, g, v);
            for (int e = 11; e <= 13; ++e) {
                f.YosoGosei[i][e] = g[e];
                f.YosoValue[i][e] = v[e];
            }
        }
    }
    for (int k = 1; k <= 8; ++k) {
        if (!f.OnSale[k]) continue;
        const int64_t* r = f.K.Table(k);
        const int32_t* o = f.YosoOdds[k];
        int64_t* kv = f.Kitaichi[k];
        int64_t* hv = f.Hyoukachi[k];
        FloorValueCells(k, t, [&](int c) {
            if (r[c] != 0 && o[c] != 0) {
                const double h = static_cast<double>(r[c]) / 10000;
                // A rate of 4 % at odds 300 (30.0) gives an expected value of 120, stored as
                // 1200000. The evaluation value is 4 * (120 - 100) = 80, and it uses the rounded
                // expected value just stored.
                kv[c] = static_cast<int64_t>(std::nearbyint(FloorExpected(static_cast<double>(o[c]) / 10, h) * 10000));
                hv[c] = static_cast<int64_t>(std::nearbyint(h * (static_cast<double>(kv[c]) / 10000 - 100) * 10000));
            } else {
                kv[c] = hv[c] = 0;
            }
        });
    }
    return true;
}

// Calls cell(k, a, b, c) for every combination cell of t runners, bet
// types 1-8, while it returns true; false when one returned false.
template <typename TCell>
bool ForEachCell(int t, TCell cell) {
    // Dimensions a bet type does not have run once with the value 1. Unordered bets are limited to
    // rising numbers, and brackets may be equal. For types 6 and 8 cells with repeated numbers are
    // visited too.
    for (int k = 1; k <= 8; ++k)
        for (int a = 1; a <= (k == 3 ? 8 : t); ++a)
            for (int b = 1; b <= (k <= 2 ? 1 : k == 3 ? 8 : t); ++b)
                for (int c = 1; c <= (k >= 7 ? t : 1); ++c) {
                    if ((k == 4 || k == 5) && b <= a) continue;
                    if (k == 3 && b < a) continue;
                    if (k == 7 && (b <= a || c <= b)) continue;
                    if (!cell(k, a, b, c)) return false;
                }
    return true;
}

// The floor's odds from the race object's cells.
void FloorOdds(TRace& race, int32_t (*odds)[FN * FN * FN]) {
    ForEachCell(race.TorokuTosu, [&](int k, int a, int b, int c) {
        odds[k][CellIndex(k, a, b, c)] = KumibanCellOf(race.KumibanTable, static_cast<uint8_t>(k), a, b, c).Odds;
        return true;
    });
}

// Whether every floor result has the model's bits; the first difference in `where`.
bool FloorMatches(TFloorRace& f, TRace& race, double (*gosei)[15], double (*value)[15], double (*share)[6],
                  std::string& where) {
    const int t = f.T;
    // Compares bits rather than values, so 0.0 and -0.0 count as different and equal NaN patterns
    // as the same.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    struct TPair {
        TFloorSet* F;
        TKumibanSet* M;
        const char* Name;
    };
    for (TPair p : {TPair{&f.K, &race.KumibanTable, "market"}, TPair{&f.D, &race.DenmaTable, "race card"},
                    TPair{&f.C, &race.ChakujunTable, "finishing order"}}) {
        const bool cellsMatch = ForEachCell(t, [&](int k, int a, int b, int c) {
            const int i = CellIndex(k, a, b, c);
            TKumibanCell& m = KumibanCellOf(*p.M, static_cast<uint8_t>(k), a, b, c);
            // Odds, expected and evaluation values are checked with the market table, the one the
            // floor calculates them for.
            if (p.F->Table(k)[i] == m.TekichuRitsu.Raw &&
                (p.F != &f.K || (f.YosoOdds[k][i] == m.Odds && f.Kitaichi[k][i] == m.Kitaichi.Raw &&
                                 f.Hyoukachi[k][i] == m.Hyoukachi.Raw)))
                return true;
            where = std::string(p.Name) + " bet type " + std::to_string(k) + " cell " + std::to_string(a) + "," +
                    std::to_string(b) + "," + std::to_string(c);
            return false;
        });
        if (!cellsMatch) return false;
        for (int i = 1; i <= t; ++i)
            if (p.F != &f.D && p.F->Sanchaku[i] != p.M->Fukusho[i].SanchakuRitsu.Raw) {
                where = std::string(p.Name) + " top-three rate of " + std::to_string(i);
                return false;
            }
    }
    for (int i = 1; i <= t; ++i) {
        const TMemberInfo& m = race.Members[i];
        bool ok = same(f.Jido[i], race.JidoTanshoRitsu[i - 1]) && f.W[i] == m.TanshoRitsu[0].Raw &&
                  f.R[i] == m.RawTanshoRitsu[0].Raw && same(f.Yoso[i], m.YosoShijiRitsu) &&
                  same(f.Rensho[i], m.RenshoRitsu) && same(f.FukushoTekichu[i], m.FukushoTekichuRitsu) &&
                  same(f.FukushoRitsu[i], m.FukushoRitsu);
        for (int e = 1; e <= 14; ++e) {
            // Entries 11 to 13 exist twice: the race object now holds them on the predicted odds,
            // and the arrays captured earlier hold them on the market odds. Both versions are
            // checked.
            const bool yoso = e >= 11 && e <= 13;
            ok = ok && same(yoso ? f.YosoGosei[i][e] : f.Gosei[i][e], yoso ? m.UmagotoGoseiOdds[e] : gosei[i][e]) &&
                 same(yoso ? f.YosoValue[i][e] : f.Value[i][e], yoso ? m.UmagotoKitaichi[e] : value[i][e]);
            if (yoso) ok = ok && same(f.Gosei[i][e], gosei[i][e]) && same(f.Value[i][e], value[i][e]);
        }
        for (int e = 1; e <= 5; ++e) ok = ok && same(f.Share[i][e], share[i][e]);
        if (!ok) {
            where = "runner " + std::to_string(i);
            return false;
        }
    }
    return true;
}

void BM_RaceRatesFloor(benchmark::State& state) {
    TBenchRace bench;
    TRace& race = *bench.Race;
    auto f = std::make_unique<TFloorRace>();
    // Must come before Compute, which replaces these odds with the predicted ones.
    FloorOdds(race, f->MarketOdds);
    double gosei[FN][15]{}, value[FN][15]{}, share[FN][6]{};
    const bool computed = bench.Compute([&] {
        for (int i = 1; i <= race.TorokuTosu; ++i)
            for (int e = 1; e <= 14; ++e) {
                gosei[i][e] = race.Members[i].UmagotoGoseiOdds[e];
                value[i][e] = race.Members[i].UmagotoKitaichi[e];
                if (e <= 5) share[i][e] = race.Members[i].PoolShare[e];
            }
    });
    const TConfig& c = *gConfig;
    // The settings the floor does not compute: the alternative win rates,
    // the index value as the rate, the multiplying correction, a formula
    // without power.
    const uint8_t set = 2;  // formula 3 of BM_RaceRates
    // The power must be at least 1 because FloorWinRates counts it down and stops on reaching
    // exactly 0.
    if (!computed || c.TanshoRitsuHensoku || c.TanshoRitsuSisuFileHensoku || c.UseSisuAsTanshoritsu ||
        (c.TanshoRitsuChoseiOption != 0 && c.TanshoRitsuChoseiOption != 1) || c.GetTanshoRitsuKeisu3(set) < 1 ||
        c.GetTanshoRitsuKeisu3(set) > 255) {
        state.SkipWithError("the model's race cannot be set up");
        return;
    }
    f->T = race.TorokuTosu;
    f->Places = race.FukushoPlaces;
    f->Texts = &bench.Texts;
    for (int i = 1; i <= f->T; ++i) {
        const TMemberInfo& m = race.Members[i];
        f->Starts[i] = m.ScratchFlag == 0;
        f->Waku[i] = m.Wakuban;
    }
    for (int b = 1; b <= 8; ++b) {
        const TWakuInfo& w = race.WakuInfo[b];
        f->ActiveWaku[b] = w.ActiveCount;
        f->WakuMemberCount[b] = w.MemberCount;
        for (int x = 1; x <= w.MemberCount; ++x) f->WakuMembers[b][x] = w.Members[x];
    }
    f->K1 = c.GetTanshoRitsuKeisu1(set);
    f->K2 = c.GetTanshoRitsuKeisu2(set);
    f->K3 = c.GetTanshoRitsuKeisu3(set);
    f->K4 = c.GetTanshoRitsuKeisu4(set);
    f->K5 = c.GetTanshoRitsuKeisu5(set);
    f->ChoseiOption = c.TanshoRitsuChoseiOption;
    f->ChoseiSub = Currency::FromProduct(race.HeikinTekichuRitsu[1], race.TanshoRitsuGensanKeisu).Raw;
    f->MinRate = c.MinTanshoRitsu.Raw;
    const uint8_t options[9] = {0, c.TekichuRitsuChoseiOptionTANSHO, c.TekichuRitsuChoseiOptionFUKUSHO,
                                c.TekichuRitsuChoseiOptionWAKUREN, c.TekichuRitsuChoseiOptionUMAREN,
                                c.TekichuRitsuChoseiOptionWIDE, c.TekichuRitsuChoseiOptionUMATAN,
                                c.TekichuRitsuChoseiOptionSANRENPUKU, c.TekichuRitsuChoseiOptionSANRENTAN};
    const Currency keisu[9] = {{}, c.TekichuRitsuChoseiKeisuTANSHO, c.TekichuRitsuChoseiKeisuFUKUSHO,
                               c.TekichuRitsuChoseiKeisuWAKUREN, c.TekichuRitsuChoseiKeisuUMAREN,
                               c.TekichuRitsuChoseiKeisuWIDE, c.TekichuRitsuChoseiKeisuUMATAN,
                               c.TekichuRitsuChoseiKeisuSANRENPUKU, c.TekichuRitsuChoseiKeisuSANRENTAN};
    for (int k = 1; k <= 8; ++k) {
        f->OnSale[k] = race.HatsubaiFlag[k] == 1;
        f->Option[k] = options[k];
        f->AdjustSub[k] = Currency::FromProduct(race.HeikinTekichuRitsu[k], race.DenmaGensanKeisu[k]).Raw;
        f->AdjustMul[k] = keisu[k].Raw;
    }
    // Read after Compute, since SetHaraimodoshiRitsu, which it calls, sets the rates.
    for (int s = 0; s <= 8; ++s) f->Payout[s] = race.HaraimodoshiRitsu[s];
    // The race's vote totals weigh the pools (BM_RaceRates asks for them).
    const int32_t votes[5] = {race.Hyosu[1], race.Hyosu[4], race.Hyosu[6], race.Hyosu[7], race.Hyosu[8]};
    for (int k = 0; k < 5; ++k) {
        f->VoteWeight[k] = votes[k];
        f->VoteTotal += votes[k];
    }
    f->FukushoTekiyo = c.DenmaFukushoTekiyo;
    f->WideTekiyo = c.DenmaWideTekiyo;
    std::string where;
    // A total of 0 votes would be divided by in FloorYosoOdds, so it is ruled out first. An empty
    // text afterwards means that the results agree.
    if (f->VoteTotal <= 0 || !FloorCompute(*f)) where = "no win rates or votes";
    else FloorMatches(*f, race, gosei, value, share, where);
    if (!where.empty()) {
        state.SkipWithError(("the floor differs from the model: " + where).c_str());
        return;
    }
    for (auto _ : state) {
        // The inputs do not change and the accumulating tables are cleared inside, so each
        // iteration repeats the work that was checked above.
        FloorCompute(*f);
        benchmark::DoNotOptimize(f->Hyoukachi[8][P3(1, 2, 3)]);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceRatesFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
