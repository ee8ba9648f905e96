// Per-runner values: every priced combination of a bet type that holds the
// runner, valued together as one bet (synthetic odds and expected value),
// the runner's shares of five pools and the five display slots.
#include <initializer_list>

#include "app/UnitGeneral.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"

namespace {

// The last bet-list index each bet type may use for one runner.
constexpr int32_t kLastIndex[9] = {0, 1, 1, 8, 17, 17, 34, 136, 816};

// One of the fourteen entries: bet type, finishing-position flags, and the
// pool share it writes (0 none) with its payout-rate slot and divisor.
struct TEntry {
    uint8_t Kakeshiki, First, Second, Third;
    int Share, RateSlot;
    double Divisor;
};

constexpr TEntry kEntries[15] = {
    {},
    {1, 0, 0, 0, 1, 0, 1},  // 単勝
    {2, 0, 0, 0, 0, 0, 1},  // 複勝
    {3, 0, 0, 0, 0, 0, 1},  // 枠連
    {4, 0, 0, 0, 2, 4, 2},  // 馬連
    {5, 0, 0, 0, 0, 0, 1},  // ワイド
    {6, 1, 0, 0, 3, 6, 1},  // 馬単 first
    {6, 0, 1, 0, 0, 0, 1},  // 馬単 second
    {6, 1, 1, 0, 0, 0, 1},  // 馬単 first or second
    {7, 0, 0, 0, 4, 7, 3},  // ３連複
    {8, 1, 0, 0, 5, 8, 1},  // ３連単 first
    {8, 0, 1, 0, 0, 0, 1},  // ３連単 second
    {8, 0, 0, 1, 0, 0, 1},  // ３連単 third
    {8, 1, 1, 0, 0, 0, 1},  // ３連単 first or second
    {8, 1, 1, 1, 0, 0, 1},  // ３連単 any of the three places
};

// Display-slot candidates: entry and the bet type shown.
struct TCandidate {
    int Entry;
    uint8_t Kakeshiki;
};

// The candidate with the highest synthetic odds; the earlier one on a tie.
void FillSlot(TMemberInfo& m, int slot, std::initializer_list<TCandidate> candidates) {
    const TCandidate* best = nullptr;
    for (const TCandidate& c : candidates)
        if (best == nullptr || m.UmagotoGoseiOdds[c.Entry] > m.UmagotoGoseiOdds[best->Entry]) best = &c;
    m.DspOdds[slot] = m.UmagotoGoseiOdds[best->Entry];
    m.DspKitaichi[slot] = m.UmagotoKitaichi[best->Entry];
    m.DspKakeshiki[slot] = best->Kakeshiki;
}

void SetSlot(TMemberInfo& m, int slot, double odds, double kitaichi, uint8_t kakeshiki) {
    m.DspOdds[slot] = odds;
    m.DspKitaichi[slot] = kitaichi;
    m.DspKakeshiki[slot] = kakeshiki;
}

// What SumSelectedKaime and CalcKaimeKitaichi make of a bet list, summed
// as AddKaime appends to it: in list order, so a list that goes on from
// another goes on from its sums, to the same bits.
struct TListSum {
    int32_t Count = 0;
    int32_t FirstOdds = 0;
    double FirstRate = 0, Rate = 0, Inverse = 0;

    void Add(const TPricedKaime& c) {
        if (c.Odds == 0) return;
        if (Count == 0) {
            FirstOdds = c.Odds;
            FirstRate = c.TekichuRitsu;
        }
        ++Count;
        Rate += c.TekichuRitsu;
        Inverse += c.Inverse;
    }
    // An empty list values 0 at odds 0.
    void Result(double& goseiOdds, double& kitaichi) const {
        goseiOdds = kitaichi = 0;
        if (Count == 0) return;
        double g = 0, h = 0;
        if (Count == 1) {
            g = static_cast<double>(FirstOdds) / 10;
            h = FirstRate;
        } else {
            h = Rate;
            g = Inverse == 0 ? 0 : 1 / Inverse;
        }
        goseiOdds = g;
        kitaichi = ExpectedValue(g, h);
    }
};

// The cell as AddKaime enters it; Odds 0 when the list would not take it.
TPricedKaime Priced(const TKumibanCell& c, bool takes) {
    if (!takes || c.Odds == 0) return {};
    return {c.Odds, c.TekichuRitsu.ToDouble(), c.Odds > 0 ? 10 / static_cast<double>(c.Odds) : 0};
}

// The per-runner values of one pass over the runners without building a bet
// list per entry: the cells of 馬単, ３連複 and ３連単 are priced once per pass,
// and the entries that continue others (馬単 either place, ３連単 first or
// second and any place) continue their sums. Where the bet list would fail (a
// runner without bracket, more than 24 runners) the entry is computed through
// the bet list, failing as it does.
class TUmagotoPass {
public:
    explicit TUmagotoPass(TRace& race) : race_(race), n_(race.TorokuTosu) {
        fast_ = n_ <= 24;
        if (!fast_) return;
        for (uint8_t k = 1; k <= 8; ++k) sale_[k] = race.IsHatsubai(k);
        for (int i = 1; i <= n_; ++i) starts_[i] = race.Members[i].ScratchFlag == 0;
        side_ = static_cast<size_t>(n_) + 1;
        const size_t need = side_ * side_ * (1 + 2 * side_);
        if (race.PricedKaime.size() < need) race.PricedKaime.resize(need);
        umatan_ = race.PricedKaime.data();
        sanrenpuku_ = umatan_ + side_ * side_;
        sanrentan_ = sanrenpuku_ + side_ * side_ * side_;
    }
    TUmagotoPass(const TUmagotoPass&) = delete;
    TUmagotoPass& operator=(const TUmagotoPass&) = delete;

    // Entry e (1..14) of starter h, as CalcUmagotoKitaichi gives it.
    void Entry(int h, int e, double& goseiOdds, double& kitaichi) {
        lastRunner_ = h;
        lastEntry_ = e;
        if (!fast_ || (e == 3 && !HasBracket(h))) {
            Slow(h, e, goseiOdds, kitaichi);
            return;
        }
        if (h != runner_) {
            runner_ = h;
            for (bool& d : done_) d = false;
        }
        if (!done_[e]) Compute(h, e);
        goseiOdds = gosei_[e];
        kitaichi = kitaichi_[e];
    }

    // The bet list as the pass's last entry through the list would leave it.
    void LeaveLastList() {
        if (fast_ && lastEntry_ != 0) {
            double g = 0, v = 0;
            Slow(lastRunner_, lastEntry_, g, v);
        }
    }

private:
    bool HasBracket(int h) const {
        const int b = race_.Members[h].Wakuban;
        return b >= 1 && b <= 8;
    }

    void Slow(int h, int e, double& g, double& v) {
        const TEntry& entry = kEntries[e];
        race_.CalcUmagotoKitaichi(entry.Kakeshiki, static_cast<uint8_t>(h), entry.First, entry.Second, entry.Third, g,
                                  v);
    }

    void Set(int e, const TListSum& s) {
        s.Result(gosei_[e], kitaichi_[e]);
        done_[e] = true;
    }

    size_t At2(int a, int b) const { return static_cast<size_t>(a) * side_ + static_cast<size_t>(b); }
    size_t At3(int a, int b, int c) const { return At2(a, b) * side_ + static_cast<size_t>(c); }

    void Compute(int h, int e) {
        const TKumibanSet& t = race_.KumibanTable;
        const int n = n_;
        switch (e) {
            case 1:
            case 2: {
                TListSum s;
                s.Add(Priced(e == 1 ? t.Tansho[h] : t.Fukusho[h], sale_[e] && starts_[h]));
                Set(e, s);
                break;
            }
            case 3: {
                const int b = race_.Members[h].Wakuban;
                auto active = [this](int w) { return race_.WakuInfo[w].ActiveCount; };
                TListSum s;
                for (int i = 1; i <= b; ++i) {
                    const bool valid = i == b ? active(b) >= 2 : active(i) >= 1 && active(b) >= 1;
                    s.Add(Priced(t.Wakuren[i][b], sale_[3] && b <= n && valid));
                }
                for (int j = b + 1; j <= 8; ++j)
                    s.Add(Priced(t.Wakuren[b][j], sale_[3] && j <= n && active(b) >= 1 && active(j) >= 1));
                Set(3, s);
                break;
            }
            case 4:
            case 5: {
                const auto& pairs = e == 4 ? t.Umaren : t.Wide;
                TListSum s;
                const bool takes = sale_[e] && starts_[h];
                for (int i = 1; i < h; ++i) s.Add(Priced(pairs[i][h], takes && starts_[i]));
                for (int j = h + 1; j <= n; ++j) s.Add(Priced(pairs[h][j], takes && starts_[j]));
                Set(e, s);
                break;
            }
            case 6:
            case 7:
            case 8: {
                PriceUmatan();
                TListSum first, second, either;
                for (int j = 1; j <= n; ++j) first.Add(umatan_[At2(h, j)]);
                either = first;
                for (int i = 1; i <= n; ++i) {
                    const TPricedKaime& c = umatan_[At2(i, h)];
                    second.Add(c);
                    either.Add(c);
                }
                Set(6, first);
                Set(7, second);
                Set(8, either);
                break;
            }
            case 9: {
                PriceSanrenpuku();
                // The triples holding h in ascending order of their numbers.
                TListSum s;
                for (int i = 1; i < h; ++i) {
                    for (int j = i + 1; j < h; ++j) s.Add(sanrenpuku_[At3(i, j, h)]);
                    for (int k = h + 1; k <= n; ++k) s.Add(sanrenpuku_[At3(i, h, k)]);
                }
                for (int j = h + 1; j <= n; ++j)
                    for (int k = j + 1; k <= n; ++k) s.Add(sanrenpuku_[At3(h, j, k)]);
                Set(9, s);
                break;
            }
            default: {
                PriceSanrentan();
                TListSum first, second, third, firstTwo, anyPlace;
                for (int x = 1; x <= n; ++x)
                    for (int y = 1; y <= n; ++y) first.Add(sanrentan_[At3(h, x, y)]);
                firstTwo = first;
                for (int x = 1; x <= n; ++x)
                    for (int y = 1; y <= n; ++y) {
                        const TPricedKaime& c = sanrentan_[At3(x, h, y)];
                        second.Add(c);
                        firstTwo.Add(c);
                    }
                anyPlace = firstTwo;
                for (int x = 1; x <= n; ++x)
                    for (int y = 1; y <= n; ++y) {
                        const TPricedKaime& c = sanrentan_[At3(x, y, h)];
                        third.Add(c);
                        anyPlace.Add(c);
                    }
                Set(10, first);
                Set(11, second);
                Set(12, third);
                Set(13, firstTwo);
                Set(14, anyPlace);
                break;
            }
        }
    }

    // Every ordered pair of runners 1..n; a repeated number takes no place.
    void PriceUmatan() {
        if (umatanPriced_) return;
        umatanPriced_ = true;
        const auto& cells = race_.KumibanTable.Umatan;
        for (int a = 1; a <= n_; ++a)
            for (int b = 1; b <= n_; ++b)
                umatan_[At2(a, b)] = Priced(cells[a][b], sale_[6] && a != b && starts_[a] && starts_[b]);
    }

    // Ascending triples only; no other cell is read.
    void PriceSanrenpuku() {
        if (sanrenpukuPriced_) return;
        sanrenpukuPriced_ = true;
        const auto& cells = race_.KumibanTable.Sanrenpuku;
        for (int i = 1; i <= n_; ++i)
            for (int j = i + 1; j <= n_; ++j)
                for (int k = j + 1; k <= n_; ++k)
                    sanrenpuku_[At3(i, j, k)] =
                        Priced(cells[i][j][k], sale_[7] && starts_[i] && starts_[j] && starts_[k]);
    }

    void PriceSanrentan() {
        if (sanrentanPriced_) return;
        sanrentanPriced_ = true;
        const auto& cells = race_.KumibanTable.Sanrentan;
        for (int a = 1; a <= n_; ++a)
            for (int b = 1; b <= n_; ++b) {
                const TKumibanCell* row = cells[a][b].Items;  // runners 1..24 at 0..23
                const bool pair = sale_[8] && a != b && starts_[a] && starts_[b];
                for (int c = 1; c <= n_; ++c)
                    sanrentan_[At3(a, b, c)] = Priced(row[c - 1], pair && c != a && c != b && starts_[c]);
            }
    }

    TRace& race_;
    const int n_;
    bool fast_ = false;
    bool sale_[9]{};
    bool starts_[25]{};
    size_t side_ = 0;
    TPricedKaime* umatan_ = nullptr;
    TPricedKaime* sanrenpuku_ = nullptr;
    TPricedKaime* sanrentan_ = nullptr;
    bool umatanPriced_ = false, sanrenpukuPriced_ = false, sanrentanPriced_ = false;
    int runner_ = 0;
    bool done_[15]{};
    double gosei_[15]{}, kitaichi_[15]{};
    int lastRunner_ = 0, lastEntry_ = 0;
};

}  // namespace

int32_t TRace::CalcUmagotoKitaichi(uint8_t kakeshiki, uint8_t uma, uint8_t first, uint8_t second, uint8_t third,
                                   double& goseiOdds, double& kitaichi) {
    if (kakeshiki == 0 || kakeshiki > 8) {
        UiServices().MessageBox("馬毎期待値算出関数エラー : 不正な賭式指定", "QVVALMOR", TMsgIcon::Error,
                                TMsgButtons::OK);
        return RaceFailed;
    }
    ClearKaime(kLastIndex[kakeshiki]);
    TKumibanSet& t = KumibanTable;
    const int h = uma, n = TorokuTosu;
    // Only combinations whose cell has odds; AddKaime drops the rest.
    auto add = [this, kakeshiki](const TKumibanCell& cell, int a, int b, int c) {
        if (cell.Odds != 0)
            AddKaime(kakeshiki, static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c));
    };
    switch (kakeshiki) {
        case 1:
            add(t.Tansho[h], h, 0, 0);
            break;
        case 2:
            add(t.Fukusho[h], h, 0, 0);
            break;
        case 3: {
            // A runner without a bracket fails here (bracket 0 has no cells).
            const int b = Members[h].Wakuban;
            for (int i = 1; i <= b; ++i) add(t.Wakuren[i][b], i, b, 0);
            for (int j = b + 1; j <= 8; ++j) add(t.Wakuren[b][j], b, j, 0);
            break;
        }
        case 4:
            for (int i = 1; i < h; ++i) add(t.Umaren[i][h], i, h, 0);
            for (int j = h + 1; j <= n; ++j) add(t.Umaren[h][j], h, j, 0);
            break;
        case 5:
            for (int i = 1; i <= n; ++i) {
                if (i < h) add(t.Wide[i][h], i, h, 0);
                else if (i > h) add(t.Wide[h][i], h, i, 0);
            }
            break;
        case 6:
            if (first == 1)
                for (int j = 1; j <= n; ++j)
                    if (j != h) add(t.Umatan[h][j], h, j, 0);
            if (second == 1)
                for (int i = 1; i <= n; ++i)
                    if (i != h) add(t.Umatan[i][h], i, h, 0);
            break;
        case 7:
            for (int i = 1; i <= n; ++i)
                for (int j = i + 1; j <= n; ++j)
                    for (int k = j + 1; k <= n; ++k)
                        if (i == h || j == h || k == h) add(t.Sanrenpuku[i][j][k], i, j, k);
            break;
        default: {
            // The two other numbers of each position, the earlier one slowest.
            auto others = [&](auto&& visit) {
                for (int x = 1; x <= n; ++x)
                    for (int y = 1; y <= n; ++y)
                        if (x != h && y != h && x != y) visit(x, y);
            };
            if (first == 1) others([&](int x, int y) { add(t.Sanrentan[h][x][y], h, x, y); });
            if (second == 1) others([&](int x, int y) { add(t.Sanrentan[x][h][y], x, h, y); });
            if (third == 1) others([&](int x, int y) { add(t.Sanrentan[x][y][h], x, y, h); });
            break;
        }
    }
    CalcKaimeKitaichi();
    goseiOdds = KaimeGoseiOdds;
    kitaichi = KaimeKitaichi;
    return RaceOk;
}

void TRace::CalcUmagotoKitaichiAll() {
    TUmagotoPass pass(*this);
    for (int i = 1; i <= TorokuTosu; ++i) {
        TMemberInfo& m = Members[i];
        m.UmagotoGoseiOdds.Fill(0);
        m.PoolShare.Fill(0);
        if (m.ScratchFlag != 0) continue;
        for (int e = 1; e <= 14; ++e) {
            const TEntry& entry = kEntries[e];
            if (HatsubaiFlag[entry.Kakeshiki] != 1) continue;
            double g = 0, v = 0;
            pass.Entry(i, e, g, v);
            m.UmagotoGoseiOdds[e] = g;
            m.UmagotoKitaichi[e] = v;
            if (entry.Share != 0 && g > 0) m.PoolShare[entry.Share] = HaraimodoshiRitsu[entry.RateSlot] / g / entry.Divisor;
        }
        FillSlot(m, 1, {{1, 1}, {6, 6}, {10, 8}});
        FillSlot(m, 2, {{4, 4}, {8, 6}, {3, 3}, {13, 8}});
        if (FukushoPlaces == 2) FillSlot(m, 3, {{5, 5}, {9, 7}, {14, 8}});
        else FillSlot(m, 3, {{2, 2}, {5, 5}, {9, 7}, {14, 8}});
        FillSlot(m, 4, {{7, 6}, {11, 8}});
        FillSlot(m, 5, {{12, 8}});
    }
    pass.LeaveLastList();
}

void TRace::CalcUmagotoKitaichiYoso() {
    TUmagotoPass pass(*this);
    for (int i = 1; i <= TorokuTosu; ++i) {
        TMemberInfo& m = Members[i];
        for (int e : {11, 12, 13}) m.UmagotoGoseiOdds[e] = 0;
        m.DspOdds.Fill(0);
        m.DspKitaichi.Fill(0);
        m.DspKakeshiki.Fill(0);
        if (m.ScratchFlag != 0) continue;
        if (HatsubaiFlag[8] == 1)
            for (int e : {11, 12, 13}) {
                double g = 0, v = 0;
                pass.Entry(i, e, g, v);
                m.UmagotoGoseiOdds[e] = g;
                m.UmagotoKitaichi[e] = v;
            }
        // The single cells' own odds, without comparison.
        auto single = [&m](int slot, const TKumibanCell& cell, uint8_t kakeshiki) {
            const double odds = static_cast<double>(cell.Odds) / 10;
            SetSlot(m, slot, odds, ExpectedValue(odds, cell.TekichuRitsu.ToDouble()), kakeshiki);
        };
        single(1, KumibanTable.Tansho[i], 1);
        SetSlot(m, 2, m.UmagotoGoseiOdds[13], m.UmagotoKitaichi[13], 8);
        single(3, KumibanTable.Fukusho[i], 2);
        SetSlot(m, 4, m.UmagotoGoseiOdds[11], m.UmagotoKitaichi[11], 8);
        SetSlot(m, 5, m.UmagotoGoseiOdds[12], m.UmagotoKitaichi[12], 8);
    }
    pass.LeaveLastList();
}
