// Predicted support rates and the predicted odds of every combination.
//
// A runner's predicted support rate s (percent) blends its shares of five
// pools. From the rates of runners a, b, c: a first and b second has the
// probability p(a, b) = s_a s_b / (100 - s_a); a, b, c in that order
// t(a, b, c) = p(a, b) s_c / (100 - s_a - s_b). Odds x10 are the payout rate
// over the probability, rounded half away from zero, with a floor of
// probability below which the odds are the cap.
#include <array>
#include <cmath>
#include <vector>

#include "app/ClassConfig.h"
#include "platform/Numeric.h"
#include "race/ClassRace.h"

namespace {

// Payout-rate slots of HaraimodoshiRitsu.
constexpr int kRateTansho = 0, kRateFukusho = 1, kRateWakuren = 2, kRateUmaren = 4, kRateWide = 5, kRateUmatan = 6,
              kRateSanrenpuku = 7, kRateSanrentan = 8;

// The starters and the support rates of all registered runners, copied once
// so the inner loops of the bigger bet types index plain arrays.
struct TRates {
    std::array<double, 25> S{};
    std::vector<int> Starters;

    explicit TRates(const TRace& race) {
        for (int i = 1; i <= race.TorokuTosu; ++i) {
            S[static_cast<size_t>(i)] = race.Members[i].YosoShijiRitsu;
            if (race.Members[i].ScratchFlag == 0) Starters.push_back(i);
        }
    }
    double P(int a, int b) const {
        const double sa = S[static_cast<size_t>(a)];
        return sa * S[static_cast<size_t>(b)] / (100 - sa);
    }
};

// t(a, b, c) with each pair's p(a, b) and 100 - s_a - s_b formed once; the
// operations and their order are those of s_a s_b / (100 - s_a) s_c /
// (100 - s_a - s_b) evaluated left to right.
struct TTripleRates {
    std::array<std::array<double, 25>, 25> Pab{}, Rest{};
    const TRates& R;

    explicit TTripleRates(const TRates& rates) : R(rates) {
        for (int a : R.Starters)
            for (int b : R.Starters) {
                const double sa = R.S[static_cast<size_t>(a)], sb = R.S[static_cast<size_t>(b)];
                Pab[static_cast<size_t>(a)][static_cast<size_t>(b)] = sa * sb / (100 - sa);
                Rest[static_cast<size_t>(a)][static_cast<size_t>(b)] = 100 - sa - sb;
            }
    }
    double T(int a, int b, int c) const {
        const auto i = static_cast<size_t>(a), j = static_cast<size_t>(b);
        return Pab[i][j] * R.S[static_cast<size_t>(c)] / Rest[i][j];
    }
};

// rate / probability as odds x10: the cap below the floor probability and
// wherever the quotient exceeds the cap or is undefined.
int32_t OddsOf(double rate, double probability, double floor, int32_t cap) {
    if (probability < floor) return cap;
    const double odds = std::round(rate / probability * 10);
    if (!(odds <= cap)) return cap;
    return static_cast<int32_t>(odds);
}

// The cell value of a lowest / highest range by the setting: 0 lowest,
// 1 middle, 2 highest; false for any other setting (the cell is kept).
bool RangeOdds(int tekiyo, double lowest, double highest, int32_t cap, int32_t& odds) {
    double v = 0;
    if (tekiyo == 0) v = lowest;
    else if (tekiyo == 1) v = std::trunc((lowest + highest) / 2 + 0.5);
    else if (tekiyo == 2) v = highest;
    else return false;
    odds = v > cap ? cap : static_cast<int32_t>(v);
    return true;
}

// One term of a range: odds x10 of the share left to the other winners, plus
// the stake, at least the stake.
double RangeTerm(double left, double probability) { return std::max(std::round(left / probability * 10) + 10, 10.0); }

}  // namespace

void TRace::CalcYosoShijiRitsu(uint8_t useRaceVotes) {
    std::array<int32_t, 5> w{};
    const std::array<int32_t, 5> votes{Hyosu[1], Hyosu[4], Hyosu[6], Hyosu[7], Hyosu[8]};
    bool anyVotes = false;
    for (int32_t v : votes) anyVotes = anyVotes || v != 0;
    if (useRaceVotes == 1 && anyVotes) w = votes;
    else if (gConfig != nullptr)
        w = {gConfig->TotalHyosuTansyo, gConfig->TotalHyosuUmaren, gConfig->TotalHyosuUmatan,
             gConfig->TotalHyosuSanrenpuku, gConfig->TotalHyosuSanrentan};
    else
        w = {50, 170, 250, 400, 1600};
    // Summed in 64 bits; a total beyond 32 bits fails instead of wrapping.
    int64_t sum = 0;
    for (int32_t v : w) sum += v;
    const int32_t total = CheckedCast<int32_t>(sum);
    YosoHyosuGokei = total;
    // Without any weight there is no blend: rates left from an earlier read
    // would price this race by another one's pools.
    if (total <= 0) {
        for (int i = 1; i <= TorokuTosu; ++i) Members[i].YosoShijiRitsu = 0;
        return;
    }
    for (int i = 1; i <= TorokuTosu; ++i) {
        TMemberInfo& m = Members[i];
        double weighted = 0;
        for (int k = 0; k < 5; ++k) weighted += static_cast<double>(w[static_cast<size_t>(k)]) * m.PoolShare[k + 1];
        m.YosoShijiRitsu = RoundHalfAway(weighted / total, 2);
    }
}

void TRace::CalcYosoOdds(uint8_t /*jra*/) {
    CalcYosoOddsTansho();
    if (HatsubaiFlag[2] == 1) CalcYosoOddsFukusho();
    if (HatsubaiFlag[3] == 1) CalcYosoOddsWakuren();
    if (HatsubaiFlag[4] == 1) CalcYosoOddsUmaren();
    if (HatsubaiFlag[5] == 1) CalcYosoOddsWide();
    if (HatsubaiFlag[6] == 1) CalcYosoOddsUmatan();
    if (HatsubaiFlag[7] == 1) CalcYosoOddsSanrenpuku();
    if (HatsubaiFlag[8] == 1) CalcYosoOddsSanrentan();
}

void TRace::CalcYosoOddsTansho() {
    const double r = HaraimodoshiRitsu[kRateTansho];
    for (int i = 1; i <= TorokuTosu; ++i) {
        const double s = Members[i].YosoShijiRitsu;
        if (Members[i].ScratchFlag != 0 || !(s > 0)) continue;
        KumibanTable.Tansho[i].Odds = OddsOf(r, s, 0.0001, 9999);
    }
}

void TRace::CalcYosoOddsFukusho() {
    const TRates rates(*this);
    const double r = HaraimodoshiRitsu[kRateFukusho];
    const int tekiyo = gConfig != nullptr ? gConfig->DenmaFukushoTekiyo : 0;
    const int places = FukushoPlaces;
    for (int i : rates.Starters) {
        const double si = rates.S[static_cast<size_t>(i)];
        if (si == 0) continue;
        double lowest = 9999, highest = 0;
        auto term = [&](double left) {
            const double o = RangeTerm(left / places, si);
            lowest = std::min(lowest, o);
            highest = std::max(highest, o);
        };
        // Each unordered pair of the other two places once: the lowest and
        // highest do not change when a pair is seen twice.
        for (size_t a = 0; a < rates.Starters.size(); ++a) {
            const int j = rates.Starters[a];
            if (j == i) continue;
            const double sj = rates.S[static_cast<size_t>(j)];
            if (places == 2) {
                term(r - si - sj);
                continue;
            }
            if (places != 3) break;
            for (size_t b = a + 1; b < rates.Starters.size(); ++b) {
                const int k = rates.Starters[b];
                if (k != i) term(r - si - sj - rates.S[static_cast<size_t>(k)]);
            }
        }
        int32_t odds = 0;
        if (RangeOdds(tekiyo, lowest, highest, 9999, odds)) KumibanTable.Fukusho[i].Odds = odds;
    }
}

void TRace::CalcYosoOddsWakuren() {
    const TRates rates(*this);
    const double r = HaraimodoshiRitsu[kRateWakuren];
    auto both = [&rates](int x, int y) { return rates.P(x, y) + rates.P(y, x); };
    for (int a = 1; a <= 8; ++a) {
        const TWakuInfo& wa = WakuInfo[a];
        if (wa.ActiveCount == 0) continue;
        for (int b = a; b <= 8; ++b) {
            const TWakuInfo& wb = WakuInfo[b];
            if (wb.ActiveCount == 0) continue;
            // Every registered member counts; a scratched one has rate 0.
            double p = 0;
            if (a == b) {
                if (wa.ActiveCount < 2) continue;
                for (int x = 1; x <= wa.MemberCount; ++x)
                    for (int y = x + 1; y <= wa.MemberCount; ++y) p += both(wa.Members[x], wa.Members[y]);
            } else {
                for (int x = 1; x <= wa.MemberCount; ++x)
                    for (int y = 1; y <= wb.MemberCount; ++y) p += both(wa.Members[x], wb.Members[y]);
            }
            if (p <= 0) continue;
            KumibanTable.Wakuren[a][b].Odds = OddsOf(r, p, 0.00001, 99999);
        }
    }
}

void TRace::CalcYosoOddsUmaren() {
    const TRates rates(*this);
    const double r = HaraimodoshiRitsu[kRateUmaren];
    const std::vector<int>& st = rates.Starters;
    for (size_t a = 0; a < st.size(); ++a)
        for (size_t b = a + 1; b < st.size(); ++b) {
            const int i = st[a], j = st[b];
            const double p = rates.P(i, j) + rates.P(j, i);
            if (p <= 0) continue;
            KumibanTable.Umaren[i][j].Odds = OddsOf(r, p, 0.000001, 999999);
        }
}

void TRace::CalcYosoOddsWide() {
    const TRates rates(*this);
    const double r = HaraimodoshiRitsu[kRateWide];
    const int tekiyo = gConfig != nullptr ? gConfig->DenmaWideTekiyo : 0;
    const std::vector<int>& st = rates.Starters;
    for (size_t a = 0; a < st.size(); ++a)
        for (size_t b = a + 1; b < st.size(); ++b) {
            const int i = st[a], j = st[b];
            const double p = rates.P(i, j) + rates.P(j, i);
            TKumibanCell& cell = KumibanTable.Wide[i][j];
            if (p == 0) {
                cell.Odds = 0;
                continue;
            }
            double lowest = 99999, highest = 0;
            for (int k : st) {
                if (k == i || k == j) continue;
                const double pa = rates.P(i, k) + rates.P(k, i);
                const double pb = rates.P(j, k) + rates.P(k, j);
                // Three places whatever the race pays for 複勝.
                const double o = RangeTerm((r - p - pa - pb) / 3, p);
                lowest = std::min(lowest, o);
                highest = std::max(highest, o);
            }
            int32_t odds = 0;
            if (RangeOdds(tekiyo, lowest, highest, 99999, odds)) cell.Odds = odds;
        }
}

void TRace::CalcYosoOddsUmatan() {
    const TRates rates(*this);
    const double r = HaraimodoshiRitsu[kRateUmatan];
    for (int i : rates.Starters)
        for (int j : rates.Starters) {
            if (i == j) continue;
            const double p = rates.P(i, j);
            if (p <= 0) continue;
            KumibanTable.Umatan[i][j].Odds = OddsOf(r, p, 0.000001, 999999);
        }
}

void TRace::CalcYosoOddsSanrenpuku() {
    const TRates all(*this);
    const TTripleRates rates(all);
    const double r = HaraimodoshiRitsu[kRateSanrenpuku];
    const std::vector<int>& st = all.Starters;
    for (size_t a = 0; a < st.size(); ++a)
        for (size_t b = a + 1; b < st.size(); ++b)
            for (size_t c = b + 1; c < st.size(); ++c) {
                const int i = st[a], j = st[b], k = st[c];
                const double p = rates.T(i, j, k) + rates.T(i, k, j) + rates.T(j, i, k) + rates.T(j, k, i) +
                                 rates.T(k, i, j) + rates.T(k, j, i);
                if (p <= 0) continue;
                KumibanTable.Sanrenpuku[i][j][k].Odds = OddsOf(r, p, 0.000001, 999999);
            }
}

void TRace::CalcYosoOddsSanrentan() {
    const TRates all(*this);
    const TTripleRates rates(all);
    const double r = HaraimodoshiRitsu[kRateSanrentan];
    for (int i : all.Starters)
        for (int j : all.Starters) {
            if (j == i) continue;
            TRangeArray<TKumibanCell, 1, 24>& row = KumibanTable.Sanrentan[i][j];
            for (int k : all.Starters) {
                if (k == i || k == j) continue;
                const double p = rates.T(i, j, k);
                if (p <= 0) continue;
                row[k].Odds = OddsOf(r, p, 0.0000001, 9999999);
            }
        }
}
