// Win rates, hit-rate tables, finishing-order probabilities and rankings of
// the race object.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "platform/IniFile.h"
#include "race/ClassRace.h"

namespace {

constexpr int MaxRunners = 24;
// Runners of an index-file line.
constexpr int LineRunners = 18;
constexpr int SisuLineWidth = 360;
// 100 % as a Currency raw value.
constexpr int64_t Whole = 1000000;
// 0.1 percentage point as a Currency raw value.
constexpr int64_t Step = 1000;

const TConfig& Config() {
    if (gConfig == nullptr) throw Exception("設定がありません");
    return *gConfig;
}

bool HensokuOn() { return gConfig != nullptr && (gConfig->TanshoRitsuHensoku || gConfig->TanshoRitsuSisuFileHensoku); }

// TorokuTosu, checked against the runner arrays before any loop uses it.
int Runners(const TRace& race) {
    if (race.TorokuTosu > MaxRunners) ThrowIndexError(race.TorokuTosu, 1, MaxRunners);
    return race.TorokuTosu;
}

int CountStarters(const TRace& race, int t) {
    int s = 0;
    for (int i = 1; i <= t; ++i)
        if (race.Members[i].ScratchFlag == 0) ++s;
    return s;
}

// Work arrays keep their storage when the runner count stays.
void ResetWork(TDynArray<double>& a, int n) {
    if (a.Count() != n) a.Resize(n);
    a.Fill(0);
}

double TextValue(const std::string& text) {
    double v = 0;
    return TIniFile::TryStrToFloat(text, v) ? v : 0;
}

void ReportNoDetail(const std::string& operation, const std::exception& e) {
    if (gErrorLog != nullptr) gErrorLog->Error(RaceException, operation, e.what(), "");
}

// A probability of the Harville products, converted once to a Currency raw
// value, halves to even. An infinite or undefined value (a divisor of 0)
// fails the step instead of being converted.
inline int64_t RoundToRaw(double x) { return std::llrint(x); }

// llrintl without its library call: within +-2^53, adding and taking away
// 1.5 x 2^63 rounds x to an integer in the current mode (the sum's 64-bit
// significand has no fraction bits left), and that integer is exact as a
// double.
inline int64_t RoundToRaw(long double x) {
    constexpr long double kShift = 0x1.8p63L;
    if (x > -0x1p53L && x < 0x1p53L) [[likely]]
        return static_cast<int64_t>(static_cast<double>((x + kShift) - kShift));
    return std::llrint(x);
}

template <typename F>
inline Currency ToCurrency(F x) {
    if (!(x > F(-9.2e18) && x < F(9.2e18))) [[unlikely]]
        throw Exception("Invalid floating point operation");
    // The default rounding mode rounds halves to even.
    return Currency::FromRaw(RoundToRaw(x));
}

// a x b as Currency: the product of the raw values divided by 10,000, halves to even.
Currency MulCurrency(Currency a, Currency b) {
    const __int128 p = static_cast<__int128>(a.Raw) * b.Raw;
    __int128 q = p / Currency::Scale;
    const __int128 rem = p % Currency::Scale;
    const __int128 twice = (rem < 0 ? -rem : rem) * 2;
    if (twice > Currency::Scale || (twice == Currency::Scale && q % 2 != 0)) q += p < 0 ? -1 : 1;
    if (q > INT64_MAX || q < INT64_MIN) throw EIntOverflow();
    return Currency::FromRaw(static_cast<int64_t>(q));
}

// The win-rate formula's coefficients.
struct TKeisu {
    int32_t K1 = 0, K2 = 0, K3 = 0, K4 = 0, K5 = 0;
};

TKeisu KeisuOf(const TConfig& c, uint8_t set) {
    return {c.GetTanshoRitsuKeisu1(set), c.GetTanshoRitsuKeisu2(set), c.GetTanshoRitsuKeisu3(set),
            c.GetTanshoRitsuKeisu4(set), c.GetTanshoRitsuKeisu5(set)};
}

// The index values v(n) of the starters (runners that do not start keep 0),
// and the average of the pass just made. False when a pass finds no value.
struct TSisuAverages {
    std::array<double, MaxRunners + 1> V{};
    double A2 = 0;
};

bool ReadValues(const TRace& race, int t, const std::vector<std::string>& texts, TSisuAverages& out) {
    if (texts.size() < static_cast<size_t>(t))
        ThrowIndexError(static_cast<int64_t>(texts.size()), 0, static_cast<int64_t>(texts.size()) - 1);
    double sum = 0;
    int count = 0;
    for (int i = 1; i <= t; ++i) {
        if (race.Members[i].ScratchFlag != 0) continue;
        const double v = TextValue(texts[static_cast<size_t>(i - 1)]);
        out.V[static_cast<size_t>(i)] = v;
        if (v != 0) {
            sum += v;
            ++count;
        }
    }
    if (count == 0) return false;
    out.A2 = TRace::RoundDecimal(sum / count, 2);
    return true;
}

// Second pass: the average of the values above the threshold.
bool SecondAverage(int t, double threshold, TSisuAverages& a) {
    double sum = 0;
    int count = 0;
    for (int i = 1; i <= t; ++i) {
        const double v = a.V[static_cast<size_t>(i)];
        if (v != 0 && v > threshold) {
            sum += v;
            ++count;
        }
    }
    if (count == 0) return false;
    a.A2 = TRace::RoundDecimal(sum / count, 2);
    return true;
}

// Rates r(n) = w(n) / P x 100 to one decimal, raised to the minimum, for
// every registered runner; returns the starters' total.
double RatesFromWeights(const TRace& race, int t, const std::array<double, MaxRunners + 1>& w, double p, double m,
                        TDynArray<double>& rates) {
    // Powered values adding up to 0 (or beyond the double range) give no rates.
    if (!(p > 0) || !std::isfinite(p)) throw Exception("Floating point division by zero");
    double total = 0;
    for (int i = 1; i <= t; ++i) {
        double r = TRace::RoundDecimal(w[static_cast<size_t>(i)] / p * 100, 1);
        if (r < m) r = m;
        rates[i - 1] = r;
        if (race.Members[i].ScratchFlag == 0) total += r;
    }
    return total;
}

// Brings the starters' rates to a total of exactly 100 in steps of 0.1; the
// rates change only when it succeeds.
void AdjustTo100(const TRace& race, TDynArray<double>& rates, double gokei, double m) {
    int64_t d = Currency::FromDouble(gokei - 100).Raw;
    if (d == 0) return;
    const bool lower = d > 0;
    struct TEntry {
        int Runner;
        int64_t Raw;
        double Rate;
    };
    std::array<TEntry, MaxRunners> e{};
    int n = 0;
    for (int i = 1; i <= race.TorokuTosu; ++i)
        if (race.Members[i].ScratchFlag == 0)
            e[static_cast<size_t>(n++)] = {i, Currency::FromDouble(rates[i - 1]).Raw, 0};
    if (n == 0) return;
    // Highest first; equal rates keep runner-number order.
    std::stable_sort(e.begin(), e.begin() + n, [](const TEntry& a, const TEntry& b) { return a.Raw > b.Raw; });
    for (int k = 0; k < n; ++k)
        e[static_cast<size_t>(k)].Rate = static_cast<double>(e[static_cast<size_t>(k)].Raw) / Currency::Scale;
    auto r = [&e](int k) -> double& { return e[static_cast<size_t>(k)].Rate; };
    auto sr1 = [](double x) { return TRace::RoundDecimal(x, 1); };
    d = d < 0 ? -d : d;
    while (d > 0) {
        const int64_t before = d;
        if (lower) {
            for (int k = 0; k < n && d > 0; ++k) {
                const double t = sr1(r(k) - 0.1);
                if (t < m) continue;
                if (k + 1 < n && sr1(r(k + 1)) > t) continue;
                if (sr1(m) > sr1(r(k))) continue;
                r(k) -= 0.1;
                d -= Step;
            }
        } else {
            for (int k = 1; k < n && d > 0; ++k) {
                const double t = sr1(r(k) + 0.1);
                if (sr1(r(k - 1)) < t) continue;
                if (r(k) >= 100) continue;
                r(k) += 0.1;
                d -= Step;
            }
        }
        if (d != before) continue;
        // No rate may move under the rules: step every rate, the lowest first
        // when lowering, the highest first when raising, until the total is
        // 100. One 0.1 at a time, as a sweep of several steps at once would
        // leave other last bits in the rates.
        while (d > 0) {
            for (int j = 0; j < n && d > 0; ++j) {
                const int k = lower ? n - 1 - j : j;
                r(k) = lower ? r(k) - 0.1 : r(k) + 0.1;
                d -= Step;
            }
        }
    }
    for (int k = 0; k < n; ++k) rates[e[static_cast<size_t>(k)].Runner - 1] = e[static_cast<size_t>(k)].Rate;
}

}  // namespace

// ---- Win rates -------------------------------------------------------------

double TRace::RoundDecimal(double x, int digits) {
    const double unit = std::pow(10.0, -digits);
    const double scaled = x / unit;
    return std::trunc(x < 0 ? scaled - 0.5 : scaled + 0.5) * unit;
}

int32_t TRace::CalcTanshoRitsuJido(const std::vector<std::string>& texts, uint8_t formula) {
    try {
        const TConfig& c = Config();
        const TKeisu k = KeisuOf(
            c, formula == 0 ? c.GetTanshoRitsuKeisan(KeibajoCode, TrackCode) : static_cast<uint8_t>(formula - 1));
        const int t = Runners(*this);
        ResetWork(JidoTanshoRitsu, t);
        JidoTanshoRitsuGokei = 0;
        JidoTanshoRitsuMin = 0;
        const int s = CountStarters(*this, t);
        ShussoTosu = static_cast<uint8_t>(s);
        const bool useSisu = c.UseSisuAsTanshoritsu;
        if (s == 0) return RaceNoData;
        const double m = useSisu ? 0 : RoundDecimal(static_cast<double>(k.K4) / s, 1);
        JidoTanshoRitsuMin = m;

        TSisuAverages a;
        if (!ReadValues(*this, t, texts, a)) return RaceNoData;
        const double threshold = useSisu ? a.A2 - 99 : a.A2 - k.K1;
        if (!SecondAverage(t, threshold, a)) return RaceNoData;
        const double a2 = useSisu ? 0 : a.A2;

        if (!useSisu && (k.K3 < 0 || k.K3 > 255)) ThrowIndexError(k.K3, 0, 255);
        int p = useSisu ? 1 : k.K3;
        if (p < 1) return RaceOk;

        for (;;) {
            std::array<double, MaxRunners + 1> w{};
            double total = 0;
            for (int i = 1; i <= t; ++i) {
                const double v = a.V[static_cast<size_t>(i)];
                if (v == 0) continue;
                const double d = useSisu ? v - a2 : v - a2 + k.K2;
                if (d < 0) continue;
                w[static_cast<size_t>(i)] = std::pow(d, p);
                total += w[static_cast<size_t>(i)];
            }
            JidoTanshoRitsuGokei = RatesFromWeights(*this, t, w, total, m, JidoTanshoRitsu);
            const int32_t adjusted = AdjustTanshoRitsuJido();
            if (adjusted != RaceOk) return adjusted;
            if (useSisu) break;
            int atMin = 0;
            const double m1 = RoundDecimal(m, 1);
            for (int i = 1; i <= t; ++i)
                if (RoundDecimal(JidoTanshoRitsu[i - 1], 1) == m1) ++atMin;
            const int leaders = s - k.K5;
            if (leaders <= 0 || atMin < leaders) break;
            if (--p == 0) break;
        }
        return RaceOk;
    } catch (const std::exception& e) {
        ReportError("RaceClass - 単勝率自動計算", e);
        return RaceException;
    }
}

int32_t TRace::AdjustTanshoRitsuJido() {
    try {
        AdjustTo100(*this, JidoTanshoRitsu, JidoTanshoRitsuGokei, JidoTanshoRitsuMin);
        return RaceOk;
    } catch (const std::exception& e) {
        ReportNoDetail("RACEクラス - 単勝率自動調整", e);
        return RaceException;
    }
}

int32_t TRace::CalcTanshoRitsuJidoSort(const std::vector<std::string>& texts) {
    try {
        const TKeisu k = KeisuOf(Config(), 3);
        const int t = Runners(*this);
        ResetWork(JidoSortTanshoRitsu, t);
        JidoSortTanshoRitsuGokei = 0;
        JidoSortTanshoRitsuMin = 0;
        const int s = CountStarters(*this, t);
        ShussoTosu = static_cast<uint8_t>(s);

        TSisuAverages a;
        if (!ReadValues(*this, t, texts, a)) return RaceNoData;
        if (!SecondAverage(t, a.A2 - k.K1, a)) return RaceNoData;
        std::array<double, MaxRunners + 1> w{};
        double total = 0;
        for (int i = 1; i <= t; ++i) {
            const double v = a.V[static_cast<size_t>(i)];
            if (v == 0) continue;
            const double d = v - a.A2 + k.K2;
            if (d < 0) continue;
            w[static_cast<size_t>(i)] = d;
            total += d;
        }
        if (s == 0) return RaceNoData;
        const double m = RoundDecimal(static_cast<double>(k.K4) / s, 1);
        JidoSortTanshoRitsuMin = m;
        JidoSortTanshoRitsuGokei = RatesFromWeights(*this, t, w, total, m, JidoSortTanshoRitsu);
        return AdjustTanshoRitsuJidoSort();
    } catch (const std::exception& e) {
        ReportError("RaceClass - 単勝率自動計算", e);
        return RaceException;
    }
}

int32_t TRace::AdjustTanshoRitsuJidoSort() {
    try {
        AdjustTo100(*this, JidoSortTanshoRitsu, JidoSortTanshoRitsuGokei, JidoSortTanshoRitsuMin);
        return RaceOk;
    } catch (const std::exception& e) {
        ReportNoDetail("RACEクラス - 単勝率自動調整ソート用", e);
        return RaceException;
    }
}

int32_t TRace::CalcTanshoRitsuSisuLine(const std::string& line, uint8_t formula) {
    std::string record = line;
    if (record.size() < SisuLineWidth) record.resize(SisuLineWidth, ' ');
    // The line holds 18 runners; a larger field gets too few texts and fails.
    std::vector<std::string> texts;
    const int n = std::min<int>(TorokuTosu, LineRunners);
    for (int i = 1; i <= n; ++i) texts.push_back(record.substr(static_cast<size_t>(13 + 4 * (i - 1)), 4));
    return CalcTanshoRitsuJido(texts, formula);
}

void TRace::ReadTanshoRitsuSisuLine(const std::string& line) {
    if (TorokuTosu > LineRunners) ThrowIndexError(TorokuTosu, 1, LineRunners);
    std::string record = line;
    if (record.size() < SisuLineWidth) record.resize(SisuLineWidth, ' ');
    ResetWork(JidoTanshoRitsu, TorokuTosu);
    for (int i = 1; i <= TorokuTosu; ++i)
        JidoTanshoRitsu[i - 1] = TextValue(record.substr(static_cast<size_t>(106 + 14 * (i - 1)), 4));
}

void TRace::CalcTokeiHensokuTanshoRitsu(int32_t kind) {
    const TConfig& c = Config();
    const double a = HeikinTekichuRitsu[1];
    const int t = Runners(*this);
    auto pulled = [a](int64_t w, Currency keisu) {
        const double x = (static_cast<double>(w) - a * 10000) * static_cast<double>(keisu.Raw) / 100000000.0;
        const int64_t r = RoundHalfEven(static_cast<double>(w) - x * 10000);
        return Currency::FromRaw(r < 0 ? 0 : r);
    };
    for (int i = 1; i <= t; ++i) {
        TMemberInfo& m = Members[i];
        const int64_t w = m.TanshoRitsu[kind].Raw;
        m.HensokuTanshoRitsu[1][kind] = m.TanshoRitsu[kind];
        m.HensokuTanshoRitsu[2][kind] = pulled(w, c.TokeiHensokuKeisu2);
        m.HensokuTanshoRitsu[3][kind] = pulled(w, c.TokeiHensokuKeisu3);
    }
}

void TRace::ChoseiTanshoRitsu(int32_t kind) {
    const TConfig& c = Config();
    const bool hensoku = HensokuOn();
    const int t = Runners(*this);
    const Currency e = Currency::FromProduct(HeikinTekichuRitsu[1], TanshoRitsuGensanKeisu);
    for (int i = 1; i <= t; ++i) {
        const double r = JidoTanshoRitsu[i - 1];
        TMemberInfo& m = Members[i];
        m.RawTanshoRitsu[kind] = Currency::FromDouble(r);
        Currency w = Currency::FromDouble(r);
        if (!hensoku && (c.TanshoRitsuChoseiOption == 1 || c.TanshoRitsuChoseiOption == 2)) {
            if (c.TanshoRitsuChoseiOption == 1)
                w = Currency::FromRaw(RoundHalfEven(r * Currency::Scale - static_cast<double>(e.Raw)));
            else
                w = Currency::FromProduct(r, c.TanshoRitsuGosaHosei);
            if (w < c.MinTanshoRitsu) w = c.MinTanshoRitsu;
        }
        m.TanshoRitsu[kind] = w;
    }
}

// ---- Hit rates --------------------------------------------------------------

namespace {

// The cells of one bet type that a hit-rate calculation clears and adjusts:
// runners 1..t, pairs and triples over the ranges of their tables, all 64
// bracket pairs.
template <typename F>
void ForEachCell(TKumibanSet& s, int type, int t, F&& f) {
    switch (type) {
        case 1:
            s.Tansho.ForRange(1, t, f);
            break;
        case 2:
            s.Fukusho.ForRange(1, t, f);
            break;
        case 3:
            for (auto& row : s.Wakuren)
                for (TKumibanCell& c : row) f(c);
            break;
        case 4:
        case 5:
            for (int i = 1; i <= t - 1; ++i) (type == 4 ? s.Umaren : s.Wide)[i].ForRange(2, t, f);
            break;
        case 6:
            for (int i = 1; i <= t; ++i) s.Umatan[i].ForRange(1, t, f);
            break;
        case 7:
            for (int i = 1; i <= t - 2; ++i)
                for (int j = 2; j <= t - 1; ++j) s.Sanrenpuku[i][j].ForRange(3, t, f);
            break;
        case 8:
            for (int i = 1; i <= t; ++i)
                for (int j = 1; j <= t; ++j) s.Sanrentan[i][j].ForRange(1, t, f);
            break;
        default:
            break;
    }
}

// Clears the hit rates (and, with withKitaichi, the expected values and the
// per-runner extras) of every bet type of a cell set.
void ClearSet(TKumibanSet& s, int t, bool withKitaichi) {
    for (int type = 1; type <= 8; ++type)
        ForEachCell(s, type, t, [withKitaichi](TKumibanCell& c) {
            c.TekichuRitsu = Currency{};
            if (withKitaichi) c.Kitaichi = Currency{};
        });
    if (!withKitaichi) return;
    for (int i = 1; i <= t; ++i) {
        s.Tansho[i].HensokuRitsu.Fill(Currency{});
        s.Fukusho[i].SanchakuRitsu = Currency{};
    }
}

// The inputs of the Harville products of one cell set: who takes part, the
// rates (Currency raw values) used for first, second and third place, and the
// brackets.
template <typename F>
struct THarville {
    int T = 0;
    std::array<bool, MaxRunners + 1> Take{};
    std::array<F, MaxRunners + 1> X1{}, X2{}, X3{};
    std::array<uint8_t, MaxRunners + 1> Waku{};
    int FukushoPlaces = -1;
    bool SkipNoWaku = false;  // pairs with a runner without bracket are left out
    bool Sanchaku = false;    // also the 複勝 cells' top-3 probability
};

// P(a first, b second) = x1(a) x2(b) / (100 % - x2(a)) into 馬単, 馬連, 枠連 and,
// with two places paid, 複勝.
template <typename F>
void PairStage(const THarville<F>& h, TKumibanSet& s) {
    for (int a = 1; a <= h.T; ++a) {
        if (!h.Take[static_cast<size_t>(a)]) continue;
        const F x1a = h.X1[static_cast<size_t>(a)];
        const F rest = F(Whole) - h.X2[static_cast<size_t>(a)];
        for (int b = 1; b <= h.T; ++b) {
            if (b == a || !h.Take[static_cast<size_t>(b)]) continue;
            const uint8_t wa = h.Waku[static_cast<size_t>(a)], wb = h.Waku[static_cast<size_t>(b)];
            if (h.SkipNoWaku && (wa == 0 || wb == 0)) continue;
            const Currency p = ToCurrency<F>(x1a * h.X2[static_cast<size_t>(b)] / rest);
            s.Umatan[a][b].TekichuRitsu = p;
            const int lo = std::min(a, b), hi = std::max(a, b);
            s.Umaren[lo][hi].TekichuRitsu += p;
            s.Wakuren[a < b ? wa : wb][a < b ? wb : wa].TekichuRitsu += p;
            if (h.FukushoPlaces == 2) {
                s.Fukusho[a].TekichuRitsu += p;
                s.Fukusho[b].TekichuRitsu += p;
            }
        }
    }
}

// Q(a, b, c) = P(a, b) x3(c) / (100 % - x3(a) - x3(b)), evaluated as one
// expression, into ３連単, ３連複, ワイド and, with three places paid, 複勝.
template <typename F>
void TripleStage(const THarville<F>& h, TKumibanSet& s) {
    for (int a = 1; a <= h.T; ++a) {
        if (!h.Take[static_cast<size_t>(a)]) continue;
        const F rest = F(Whole) - h.X2[static_cast<size_t>(a)];
        for (int b = 1; b <= h.T; ++b) {
            if (b == a || !h.Take[static_cast<size_t>(b)]) continue;
            const F pab = h.X1[static_cast<size_t>(a)] * h.X2[static_cast<size_t>(b)] / rest;
            const F rest3 = F(Whole) - h.X3[static_cast<size_t>(a)] - h.X3[static_cast<size_t>(b)];
            // Runners 1..T (T at most 24) at 0..T - 1.
            TKumibanCell* const row = s.Sanrentan[a][b].Items;
            for (int c = 1; c <= h.T; ++c) {
                if (c == a || c == b || !h.Take[static_cast<size_t>(c)]) continue;
                const Currency q = ToCurrency<F>(pab * h.X3[static_cast<size_t>(c)] / rest3);
                row[c - 1].TekichuRitsu = q;
                int x = a, y = b, z = c;
                if (x > y) std::swap(x, y);
                if (y > z) std::swap(y, z);
                if (x > y) std::swap(x, y);
                s.Sanrenpuku[x][y][z].TekichuRitsu += q;
                s.Wide[x][y].TekichuRitsu += q;
                s.Wide[x][z].TekichuRitsu += q;
                s.Wide[y][z].TekichuRitsu += q;
                if (h.FukushoPlaces == 3) {
                    s.Fukusho[x].TekichuRitsu += q;
                    s.Fukusho[y].TekichuRitsu += q;
                    s.Fukusho[z].TekichuRitsu += q;
                }
                if (h.Sanchaku) {
                    s.Fukusho[x].SanchakuRitsu += q;
                    s.Fukusho[y].SanchakuRitsu += q;
                    s.Fukusho[z].SanchakuRitsu += q;
                }
            }
        }
    }
}

bool PairStageFor(int kakeshiki) {
    return kakeshiki == 2 || kakeshiki == 3 || kakeshiki == 4 || kakeshiki == 6 || kakeshiki == 99;
}
bool TripleStageFor(int kakeshiki) {
    return kakeshiki == 2 || kakeshiki == 5 || kakeshiki == 7 || kakeshiki == 8 || kakeshiki == 99;
}

// The hit-rate core shared by the back-test and race-card forms: KumibanTable
// from TanshoRitsu (or the alternative rates), DenmaTable from RawTanshoRitsu,
// in extended precision.
void CalcTekichuRitsuCore(TRace& race, int32_t kind, int kakeshiki) {
    const int t = Runners(race);
    TKumibanSet& k = race.KumibanTable;
    TKumibanSet& d = race.DenmaTable;
    ClearSet(k, t, true);
    ClearSet(d, t, false);

    const bool hensoku = HensokuOn();
    THarville<long double> market, card;
    market.T = card.T = t;
    market.FukushoPlaces = card.FukushoPlaces = race.FukushoPlaces;
    market.Sanchaku = true;
    for (int i = 1; i <= t; ++i) {
        const TMemberInfo& m = race.Members[i];
        if (m.ScratchFlag != 0) continue;
        const Currency w = m.TanshoRitsu[kind], r = m.RawTanshoRitsu[kind];
        k.Tansho[i].TekichuRitsu = w;
        d.Tansho[i].TekichuRitsu = r;
        for (int h = 1; h <= 3; ++h) k.Tansho[i].HensokuRitsu[h] = m.HensokuTanshoRitsu[h][kind];
        const auto n = static_cast<size_t>(i);
        market.Take[n] = card.Take[n] = r.Raw != 0;
        market.Waku[n] = card.Waku[n] = m.Wakuban;
        if (hensoku) {
            market.X1[n] = static_cast<long double>(m.HensokuTanshoRitsu[1][kind].Raw);
            market.X2[n] = static_cast<long double>(m.HensokuTanshoRitsu[2][kind].Raw);
            market.X3[n] = static_cast<long double>(m.HensokuTanshoRitsu[3][kind].Raw);
        } else {
            market.X1[n] = market.X2[n] = market.X3[n] = static_cast<long double>(w.Raw);
        }
        card.X1[n] = card.X2[n] = card.X3[n] = static_cast<long double>(r.Raw);
    }
    if (PairStageFor(kakeshiki)) {
        PairStage(market, k);
        PairStage(card, d);
    }
    if (TripleStageFor(kakeshiki)) {
        TripleStage(market, k);
        TripleStage(card, d);
    }
}

// One bet type's KumibanTable hit rates less the average hit rate x keisu
// (option 1) or times keisu (option 2); a result below 0 becomes 0 and an
// empty cell stays empty.
void AdjustBetType(TRace& race, int type, int option, Currency keisu) {
    if (option != 1 && option != 2) return;
    const Currency d =
        option == 1 ? Currency::FromProduct(race.HeikinTekichuRitsu[type], keisu) : Currency{};
    ForEachCell(race.KumibanTable, type, Runners(race), [&](TKumibanCell& c) {
        if (c.TekichuRitsu.Raw == 0) return;
        Currency v = option == 1 ? c.TekichuRitsu - d : MulCurrency(c.TekichuRitsu, keisu);
        c.TekichuRitsu = v.Raw < 0 ? Currency{} : v;
    });
}

}  // namespace

void TRace::CalcTekichuRitsu(int32_t kind, uint8_t kakeshiki, uint8_t option, Currency gensanKeisu,
                             Currency choseiKeisu) {
    CalcTekichuRitsuCore(*this, kind, kakeshiki);
    // 単勝, 複勝, 馬単, ３連単, 馬連, ワイド, 枠連, ３連複
    for (int type : {1, 2, 6, 8, 4, 5, 3, 7})
        AdjustBetType(*this, type, option, option == 1 ? gensanKeisu : choseiKeisu);
}

void TRace::CalcTekichuRitsuDenma(int32_t kind) {
    const TConfig& c = Config();
    CalcTekichuRitsuCore(*this, kind, 99);
    struct TChosei {
        uint8_t Option;
        Currency Keisu;
    };
    const TChosei chosei[9] = {
        {0, {}},
        {c.TekichuRitsuChoseiOptionTANSHO, c.TekichuRitsuChoseiKeisuTANSHO},
        {c.TekichuRitsuChoseiOptionFUKUSHO, c.TekichuRitsuChoseiKeisuFUKUSHO},
        {c.TekichuRitsuChoseiOptionWAKUREN, c.TekichuRitsuChoseiKeisuWAKUREN},
        {c.TekichuRitsuChoseiOptionUMAREN, c.TekichuRitsuChoseiKeisuUMAREN},
        {c.TekichuRitsuChoseiOptionWIDE, c.TekichuRitsuChoseiKeisuWIDE},
        {c.TekichuRitsuChoseiOptionUMATAN, c.TekichuRitsuChoseiKeisuUMATAN},
        {c.TekichuRitsuChoseiOptionSANRENPUKU, c.TekichuRitsuChoseiKeisuSANRENPUKU},
        {c.TekichuRitsuChoseiOptionSANRENTAN, c.TekichuRitsuChoseiKeisuSANRENTAN},
    };
    // 単勝, 複勝, 枠連, 馬連, 馬単, ワイド, ３連複, ３連単
    for (int type : {1, 2, 3, 4, 6, 5, 7, 8}) {
        const TChosei& o = chosei[type];
        AdjustBetType(*this, type, o.Option, o.Option == 1 ? DenmaGensanKeisu[type] : o.Keisu);
    }
}

bool TRace::GetKaimeOdds(uint8_t kakeshiki, uint8_t no1, uint8_t no2, uint8_t no3, std::string& text, double& odds,
                         double& tekichuRitsu, double& hyoukachi) {
    try {
        TKumibanSet& s = KumibanTable;
        const TKumibanCell* cell = nullptr;
        const uint8_t lo = std::min(no1, no2), hi = std::max(no1, no2);
        switch (kakeshiki) {
            case 1:
                cell = &s.Tansho[no1];
                break;
            case 2:
                cell = &s.Fukusho[no1];
                break;
            case 3:
                cell = &s.Wakuren[lo][hi];
                break;
            case 4:
                cell = &s.Umaren[lo][hi];
                break;
            case 5:
                cell = &s.Wide[lo][hi];
                break;
            case 6:
                cell = &s.Umatan[no1][no2];
                break;
            case 7: {
                uint8_t x = 0, y = 0, z = 0;
                OrderTriple(no1, no2, no3, x, y, z);
                cell = &s.Sanrenpuku[x][y][z];
                break;
            }
            case 8:
                cell = &s.Sanrentan[no1][no2][no3];
                break;
            default:
                break;
        }
        if (cell == nullptr) return true;
        odds = cell->Odds / 10.0;
        tekichuRitsu = cell->TekichuRitsu.ToDouble();
        hyoukachi = cell->Hyoukachi.ToDouble();
        text = FormatKaime(kakeshiki, no1, no2, no3);
        return true;
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - オッズ参照関数", e.what(),
                             RaceDetailText() + "\r\n賭式 = " + BetTypeName(kakeshiki) + "\r\n目 = " +
                                 std::to_string(no1) + "," + std::to_string(no2) + "," + std::to_string(no3));
        return false;
    }
}

// ---- Finishing-order probabilities and rankings -------------------------------

void TRace::CalcChakujunKakuritsu(int32_t kind) {
    const int t = Runners(*this);
    TKumibanSet& s = ChakujunTable;
    ClearSet(s, t, true);
    // The same products as the hit rates, in double precision.
    THarville<double> h;
    h.T = t;
    h.FukushoPlaces = FukushoPlaces;
    h.SkipNoWaku = true;
    h.Sanchaku = true;
    const bool hensoku = HensokuOn();
    for (int i = 1; i <= t; ++i) {
        const TMemberInfo& m = Members[i];
        if (m.ScratchFlag != 0) continue;
        const Currency w = m.TanshoRitsu[kind];
        s.Tansho[i].TekichuRitsu = w;
        for (int j = 1; j <= 3; ++j) s.Tansho[i].HensokuRitsu[j] = m.HensokuTanshoRitsu[j][kind];
        const auto n = static_cast<size_t>(i);
        h.Take[n] = w.Raw != 0;
        h.Waku[n] = m.Wakuban;
        if (hensoku) {
            h.X1[n] = static_cast<double>(m.HensokuTanshoRitsu[1][kind].Raw);
            h.X2[n] = static_cast<double>(m.HensokuTanshoRitsu[2][kind].Raw);
            h.X3[n] = static_cast<double>(m.HensokuTanshoRitsu[3][kind].Raw);
        } else {
            h.X1[n] = h.X2[n] = h.X3[n] = static_cast<double>(w.Raw);
        }
    }
    PairStage(h, s);
    TripleStage(h, s);
}

namespace {

void RentaiRitsu(TRace& race, const TKumibanSet& s) {
    const int t = Runners(race);
    for (int f = 1; f <= t; ++f) {
        // Exact integer sum: the running total in Currency units.
        Currency sum;
        for (int i = 1; i < f; ++i) sum += s.Umaren[i][f].TekichuRitsu;
        for (int j = f + 1; j <= t; ++j) sum += s.Umaren[f][j].TekichuRitsu;
        TMemberInfo& m = race.Members[f];
        m.RenshoRitsu = sum.ToDouble();
        m.FukushoTekichuRitsu = s.Fukusho[f].TekichuRitsu.ToDouble();
        m.FukushoRitsu = s.Fukusho[f].SanchakuRitsu.ToDouble();
    }
}

// Ranks the registered runners by value, highest first (stable: equal values
// keep horse-number order; scratched runners count -100), and sets the
// emphasis border from the combined index of the runner at the configured place.
void Ranking(TRace& race, int32_t kind, bool byTanshoRitsu) {
    const TConfig& c = Config();
    const int n = Runners(race);
    struct TEntry {
        int Horse;
        double Value;
    };
    std::array<TEntry, MaxRunners> e{};
    for (int x = 1; x <= n; ++x) {
        const TMemberInfo& m = race.Members[x];
        double v = -100.0;
        if (m.ScratchFlag == 0) v = byTanshoRitsu ? m.TanshoRitsu[kind].ToDouble() : m.GassanSisu[kind];
        e[static_cast<size_t>(x - 1)] = {x, v};
    }
    for (int p = 1; p <= n - 1; ++p)
        for (int j = n - 1; j >= p; --j)
            if (e[static_cast<size_t>(j)].Value > e[static_cast<size_t>(j - 1)].Value)
                std::swap(e[static_cast<size_t>(j)], e[static_cast<size_t>(j - 1)]);
    for (int q = 1; q <= n; ++q) {
        TMemberInfo& m = race.Members[e[static_cast<size_t>(q - 1)].Horse];
        if (m.ScratchFlag != 0) {
            m.SisuRank[kind] = 0;
            continue;
        }
        m.SisuRank[kind] = static_cast<uint8_t>(q);
        if (q == c.DenmaRuleNumKyochoRank)
            race.SisuBorder[kind] = Currency::FromRaw(RoundHalfEven(m.GassanSisu[kind] * Currency::Scale -
                                                                    static_cast<double>(c.DenmaRuleNumKyochoSpan.Raw)));
    }
}

}  // namespace

void TRace::CalcRentaiRitsu() { RentaiRitsu(*this, KumibanTable); }

void TRace::CalcRentaiRitsuChakujun() { RentaiRitsu(*this, ChakujunTable); }

void TRace::CalcSisuRanking(int32_t kind) {
    try {
        Ranking(*this, kind, false);
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - 指数ランキング計算", e.what(),
                             RaceDetailText() + "\r\nインデックス = " + std::to_string(kind));
    }
}

void TRace::CalcTanshoRitsuRanking(int32_t kind) {
    try {
        Ranking(*this, kind, true);
    } catch (const std::exception& e) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - 単勝率ランキング計算", e.what(),
                             RaceDetailText() + "\r\nインデックス = " + std::to_string(kind));
    }
}
