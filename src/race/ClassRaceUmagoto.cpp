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
    for (int i = 1; i <= TorokuTosu; ++i) {
        TMemberInfo& m = Members[i];
        m.UmagotoGoseiOdds.Fill(0);
        m.PoolShare.Fill(0);
        if (m.ScratchFlag != 0) continue;
        for (int e = 1; e <= 14; ++e) {
            const TEntry& entry = kEntries[e];
            if (HatsubaiFlag[entry.Kakeshiki] != 1) continue;
            double g = 0, v = 0;
            CalcUmagotoKitaichi(entry.Kakeshiki, static_cast<uint8_t>(i), entry.First, entry.Second, entry.Third, g, v);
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
}

void TRace::CalcUmagotoKitaichiYoso() {
    for (int i = 1; i <= TorokuTosu; ++i) {
        TMemberInfo& m = Members[i];
        for (int e : {11, 12, 13}) m.UmagotoGoseiOdds[e] = 0;
        m.DspOdds.Fill(0);
        m.DspKitaichi.Fill(0);
        m.DspKakeshiki.Fill(0);
        if (m.ScratchFlag != 0) continue;
        if (HatsubaiFlag[8] == 1)
            for (int e : {11, 12, 13}) {
                const TEntry& entry = kEntries[e];
                double g = 0, v = 0;
                CalcUmagotoKitaichi(8, static_cast<uint8_t>(i), entry.First, entry.Second, entry.Third, g, v);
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
}
