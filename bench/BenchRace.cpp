#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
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
    const int distinct = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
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
        race.Members[7].ScratchFlag = 1;
        race.CalcWakuAndHeikinTekichuRitsu();
        race.FukushoPlaces = 3;
        race.HatsubaiFlag.Fill(1);
        for (uint8_t k = 1; k <= 8; ++k) {
            race.Hyosu[k] = 100000 * k;
            ForEachKumibanCell(race.KumibanTable, k, race.TorokuTosu,
                               [&rng](TKumibanCell& c) { c.Odds = 11 + static_cast<int32_t>(rng() % 20000); });
        }
    }
    ~TBenchRace() {
        gSisu = nullptr;
        gConfig = nullptr;
        unsetenv("QVVALMOR_HOME");
    }
    TBenchRace(const TBenchRace&) = delete;
    TBenchRace& operator=(const TBenchRace&) = delete;

    // The whole model once; false when the win rates fail.
    bool Compute(const std::function<void()>& afterMarketValues = {}) {
        TRace& race = *Race;
        if (race.CalcTanshoRitsuJido(Texts, 3) != RaceOk) return false;
        race.ChoseiTanshoRitsu(0);
        race.CalcTekichuRitsu(0, 99, 1, Currency::FromDouble(0.5), Currency::FromDouble(1.0));
        race.CalcTekichuRitsuDenma(0);
        race.CalcChakujunKakuritsu(0);
        race.CalcRentaiRitsu();
        race.CalcRentaiRitsuChakujun();
        race.SetHaraimodoshiRitsu();
        race.CalcUmagotoKitaichiAll();
        if (afterMarketValues) afterMarketValues();
        race.CalcYosoShijiRitsu(1);
        race.CalcYosoOdds(1);
        race.CalcUmagotoKitaichiYoso();
        race.CalcKitaichi(99);
        race.CalcHyoukachi(99);
        return true;
    }

    std::unique_ptr<TRace> Race;
    std::vector<std::string> Texts;

private:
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
// From the race's win rates (the corrected and the raw rates as the model
// holds them) and odds: the hit rates of every bet type for the market and
// race-card tables with the race card's adjustment, the finishing-order
// table, the top-two rates, every runner's fourteen synthetic odds and
// expected values with its pool shares on the market odds, the three
// predicted-odds entries, and the expected and evaluation values of every
// cell on the predicted odds. Plain loops over arrays of numbers, the same
// arithmetic in the same order, so every result has the model's bits. Not
// included: the win rates from the index texts with their correction and the
// predicted support rates and odds (taken from the model as inputs).

constexpr int FN = 25;  // numbers 0..24
constexpr int64_t FWhole = 1000000;

inline int P2(int a, int b) { return a * FN + b; }
inline int P3(int a, int b, int c) { return (a * FN + b) * FN + c; }

// One cell set's hit rates (Currency raw values).
struct TFloorSet {
    int64_t Tansho[FN], Fukusho[FN], Sanchaku[FN];
    int64_t Wakuren[9 * 9];
    int64_t Umaren[FN * FN], Wide[FN * FN], Umatan[FN * FN];
    int64_t Sanrenpuku[FN * FN * FN], Sanrentan[FN * FN * FN];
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

struct TFloorRace {
    // Inputs.
    int T = 0;
    int Places = 0;
    bool Starts[FN]{};
    bool TakeRaw[FN]{};  // starter with a raw win rate (market and race-card tables)
    bool TakeWin[FN]{};  // starter with a win rate (finishing order)
    uint8_t Waku[FN]{};
    int ActiveWaku[9]{};
    int64_t W[FN]{}, R[FN]{};
    bool OnSale[9]{};
    int Option[9]{};
    int64_t AdjustSub[9]{}, AdjustMul[9]{};
    double Payout[9]{};
    // Odds x10 per table of the cell set layout; market and predicted.
    int32_t MarketOdds[9][FN * FN * FN]{};
    int32_t YosoOdds[9][FN * FN * FN]{};
    // Results.
    TFloorSet K{}, D{}, C{};
    int64_t Kitaichi[9][FN * FN * FN]{}, Hyoukachi[9][FN * FN * FN]{};
    double Rensho[FN]{}, FukushoTekichu[FN]{}, FukushoRitsu[FN]{};
    double Gosei[FN][15]{}, Value[FN][15]{}, Share[FN][6]{};
    double YosoGosei[FN][15]{}, YosoValue[FN][15]{};
};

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

template <typename F>
void FloorStages(TFloorRace& f, TFloorSet& s, const int64_t* x, const bool* take, bool skipNoWaku, bool sanchaku) {
    const int t = f.T;
    F pab[FN][FN];
    for (int a = 1; a <= t; ++a) {
        if (!take[a]) continue;
        const F xa = static_cast<F>(x[a]);
        const F rest = F(FWhole) - xa;
        for (int b = 1; b <= t; ++b) {
            if (b == a || !take[b]) continue;
            pab[a][b] = xa * static_cast<F>(x[b]) / rest;
            const uint8_t wa = f.Waku[a], wb = f.Waku[b];
            if (skipNoWaku && (wa == 0 || wb == 0)) continue;
            const int64_t p = std::llrint(pab[a][b]);
            s.Umatan[P2(a, b)] = p;
            s.Umaren[P2(std::min(a, b), std::max(a, b))] += p;
            s.Wakuren[a < b ? wa * 9 + wb : wb * 9 + wa] += p;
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
                const int64_t q = std::llrint(p * static_cast<F>(x[c]) / rest3);
                s.Sanrentan[P3(a, b, c)] = q;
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
                if (sanchaku) {
                    s.Sanchaku[u] += q;
                    s.Sanchaku[v] += q;
                    s.Sanchaku[w] += q;
                }
            }
        }
    }
}

int64_t FloorMul(int64_t a, int64_t b) {
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / 10000;
    const __int128 rem = p % 10000;
    const __int128 twice = (rem < 0 ? -rem : rem) * 2;
    if (twice > 10000 || (twice == 10000 && q % 2 != 0)) q += p < 0 ? -1 : 1;
    return static_cast<int64_t>(q);
}

double FloorExpected(double odds, double rate) {
    if (rate == 0) return 0;
    const double q = 100 / rate;
    return odds / q * 100;
}

// The cells of a bet type as the model walks them: runner, pair and triple
// ranges of the adjustment, and of the expected values.
template <typename V>
void FloorAdjustCells(int k, int t, V&& visit) {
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
// model's order, folded into synthetic odds and expected value.
struct TFloorSum {
    int Count = 0;
    int32_t FirstOdds = 0;
    double FirstRate = 0, Rate = 0, Inverse = 0;
    void Add(int32_t odds, int64_t rate) {
        if (odds == 0) return;
        const double h = static_cast<double>(rate) / 10000;
        if (Count == 0) {
            FirstOdds = odds;
            FirstRate = h;
        }
        ++Count;
        Rate += h;
        Inverse += 10 / static_cast<double>(odds);
    }
    // An empty set values 0 at odds 0.
    void Finish(double& gosei, double& value) const {
        gosei = value = 0;
        if (Count == 0) return;
        double g = 0, h = 0;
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

void FloorEntry(TFloorRace& f, int32_t (*odds)[FN * FN * FN], int e, int h, double& g, double& v) {
    static constexpr uint8_t kType[15] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 8, 8, 8, 8, 8};
    static constexpr uint8_t kFirst[15] = {0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1};
    static constexpr uint8_t kSecond[15] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1};
    static constexpr uint8_t kThird[15] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1};
    const int k = kType[e], n = f.T;
    const int32_t* o = odds[k];
    const int64_t* r = f.K.Table(k);
    TFloorSum sum;
    auto add = [&](int cell) { sum.Add(o[cell], r[cell]); };
    const bool* s = f.Starts;
    switch (k) {
        case 1:
        case 2:
            add(h);
            break;
        case 3: {
            const int b = f.Waku[h];
            for (int i = 1; i <= b; ++i)
                if (i == b ? f.ActiveWaku[b] >= 2 : f.ActiveWaku[i] >= 1 && f.ActiveWaku[b] >= 1) add(i * 9 + b);
            for (int j = b + 1; j <= 8; ++j)
                if (f.ActiveWaku[b] >= 1 && f.ActiveWaku[j] >= 1) add(b * 9 + j);
            break;
        }
        case 4:
        case 5:
            for (int i = 1; i < h; ++i)
                if (s[i] && s[h]) add(P2(i, h));
            for (int j = h + 1; j <= n; ++j)
                if (s[h] && s[j]) add(P2(h, j));
            break;
        case 6:
            if (kFirst[e])
                for (int j = 1; j <= n; ++j)
                    if (j != h && s[h] && s[j]) add(P2(h, j));
            if (kSecond[e])
                for (int i = 1; i <= n; ++i)
                    if (i != h && s[i] && s[h]) add(P2(i, h));
            break;
        case 7:
            for (int i = 1; i <= n; ++i)
                for (int j = i + 1; j <= n; ++j)
                    for (int c = j + 1; c <= n; ++c)
                        if ((i == h || j == h || c == h) && s[i] && s[j] && s[c]) add(P3(i, j, c));
            break;
        default:
            for (int pos = 0; pos < 3; ++pos) {
                if (!(pos == 0 ? kFirst[e] : pos == 1 ? kSecond[e] : kThird[e])) continue;
                for (int x = 1; x <= n; ++x)
                    for (int y = 1; y <= n; ++y) {
                        if (x == h || y == h || x == y || !s[h] || !s[x] || !s[y]) continue;
                        add(pos == 0 ? P3(h, x, y) : pos == 1 ? P3(x, h, y) : P3(x, y, h));
                    }
            }
            break;
    }
    sum.Finish(g, v);
}

void FloorCompute(TFloorRace& f) {
    const int t = f.T;
    // Only the cells of runners 1..t are ever written.
    for (TFloorSet* s : {&f.K, &f.D, &f.C}) {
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
    FloorStages<long double>(f, f.K, f.W, f.TakeRaw, false, true);
    FloorStages<long double>(f, f.D, f.R, f.TakeRaw, false, false);
    FloorStages<double>(f, f.C, f.W, f.TakeWin, true, true);
    for (int k = 1; k <= 8; ++k) {
        if (f.Option[k] != 1 && f.Option[k] != 2) continue;
        int64_t* cells = f.K.Table(k);
        const bool sub = f.Option[k] == 1;
        const int64_t d = f.AdjustSub[k], m = f.AdjustMul[k];
        FloorAdjustCells(k, t, [&](int i) {
            if (cells[i] == 0) return;
            const int64_t v = sub ? cells[i] - d : FloorMul(cells[i], m);
            cells[i] = v < 0 ? 0 : v;
        });
    }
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
    static constexpr int kShare[15] = {0, 1, 0, 0, 2, 0, 3, 0, 0, 4, 5, 0, 0, 0, 0};
    static constexpr int kSlot[15] = {0, 0, 0, 0, 4, 0, 6, 0, 0, 7, 8, 0, 0, 0, 0};
    static constexpr double kDivisor[15] = {0, 1, 1, 1, 2, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1};
    static constexpr uint8_t kType[15] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 7, 8, 8, 8, 8, 8};
    for (int i = 1; i <= t; ++i) {
        for (int e = 0; e < 15; ++e) f.Gosei[i][e] = 0;
        for (int e = 0; e < 6; ++e) f.Share[i][e] = 0;
        if (!f.Starts[i]) continue;
        for (int e = 1; e <= 14; ++e) {
            if (!f.OnSale[kType[e]]) continue;
            double g = 0, v = 0;
            FloorEntry(f, f.MarketOdds, e, i, g, v);
            f.Gosei[i][e] = g;
            f.Value[i][e] = v;
            if (kShare[e] != 0 && g > 0) f.Share[i][kShare[e]] = f.Payout[kSlot[e]] / g / kDivisor[e];
        }
    }
    for (int i = 1; i <= t; ++i) {
        if (!f.Starts[i] || !f.OnSale[8]) continue;
        for (int e = 11; e <= 13; ++e) FloorEntry(f, f.YosoOdds, e, i, f.YosoGosei[i][e], f.YosoValue[i][e]);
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
                kv[c] = static_cast<int64_t>(std::nearbyint(FloorExpected(static_cast<double>(o[c]) / 10, h) * 10000));
                hv[c] = static_cast<int64_t>(std::nearbyint(h * (static_cast<double>(kv[c]) / 10000 - 100) * 10000));
            } else {
                kv[c] = hv[c] = 0;
            }
        });
    }
}

// Calls cell(k, a, b, c) for every combination cell of t runners, bet
// types 1-8, while it returns true; false when one returned false.
template <typename TCell>
bool ForEachCell(int t, TCell cell) {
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

// The floor's inputs from the race object; odds from its cells.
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
            if (p.F->Table(k)[i] == m.TekichuRitsu.Raw &&
                (p.F != &f.K || (f.Kitaichi[k][i] == m.Kitaichi.Raw && f.Hyoukachi[k][i] == m.Hyoukachi.Raw)))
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
        bool ok = same(f.Rensho[i], m.RenshoRitsu) && same(f.FukushoTekichu[i], m.FukushoTekichuRitsu) &&
                  same(f.FukushoRitsu[i], m.FukushoRitsu);
        for (int e = 1; e <= 14; ++e) {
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
    if (!computed || gConfig->TanshoRitsuHensoku || gConfig->TanshoRitsuSisuFileHensoku) {
        state.SkipWithError("the model's race cannot be set up");
        return;
    }
    FloorOdds(race, f->YosoOdds);
    const TConfig& c = *gConfig;
    f->T = race.TorokuTosu;
    f->Places = race.FukushoPlaces;
    for (int i = 1; i <= f->T; ++i) {
        const TMemberInfo& m = race.Members[i];
        f->Starts[i] = m.ScratchFlag == 0;
        f->W[i] = m.TanshoRitsu[0].Raw;
        f->R[i] = m.RawTanshoRitsu[0].Raw;
        f->TakeRaw[i] = f->Starts[i] && f->R[i] != 0;
        f->TakeWin[i] = f->Starts[i] && f->W[i] != 0;
        f->Waku[i] = m.Wakuban;
    }
    for (int b = 1; b <= 8; ++b) f->ActiveWaku[b] = race.WakuInfo[b].ActiveCount;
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
    for (int s = 0; s <= 8; ++s) f->Payout[s] = race.HaraimodoshiRitsu[s];
    FloorCompute(*f);
    std::string where;
    if (!FloorMatches(*f, race, gosei, value, share, where)) {
        state.SkipWithError(("the floor differs from the model: " + where).c_str());
        return;
    }
    for (auto _ : state) {
        FloorCompute(*f);
        benchmark::DoNotOptimize(f->Hyoukachi[8][P3(1, 2, 3)]);
    }
    state.counters["races/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaceRatesFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
