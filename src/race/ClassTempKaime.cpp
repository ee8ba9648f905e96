/*
 * Collects bets with score, odds and stake, marks the ones to buy and spreads money over them. An
 * add writes at position KaimeCount and then moves that count and TotalKingaku, which the three
 * lists share, so switching to another list needs that list's clear first. Selecting, sorting and
 * spreading work on the first KaimeCount entries of the fixed array; entries of the two growing
 * lists are marked selected as they are added.
 */
#include "race/ClassTempKaime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "app/ClassErrorLog.h"
#include "race/ClassHaibun.h"
#include "race/ClassRace.h"

namespace {

constexpr int32_t ListFull = -906;

int32_t Logged(const char* operation, const std::exception& e) {
    if (gErrorLog != nullptr) gErrorLog->Error(RaceException, operation, e.what(), "");
    return RaceException;
}

// Writes stake and units together so that they agree. The integer division drops the rest: 1250
// yen gives 12 units while Kingaku stays 1250.
void SetStake(TTempKaimeEntry& e, int32_t kingaku) {
    e.Kingaku = kingaku;
    e.Maisu = kingaku / 100;
}

// The horse numbers as the text the list is ordered by: each "%.2d", joined.
std::string UmabanKey(const TTempKaimeEntry& e) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d%.2d%.2d", e.Num[3], e.Num[4], e.Num[5]);
    return buf;
}

}  // namespace

void TTempKaime::Clear() {
    // AddKaime leaves Selected as it finds it, so this reset is what makes entries added
    // afterwards start unselected.
    Entries.fill(TTempKaimeEntry{});
    KaimeCount = 0;
    SelectedCount = 0;
    DaiyoCount = 0;
    TotalKingaku = 0;
}

void TTempKaime::ClearWin5() {
    KaimeCount = 0;
    SelectedCount = 0;
    DaiyoCount = 0;
    TotalKingaku = 0;
    Win5Entries.clear();
}

void TTempKaime::ClearTripleUmatan() {
    KaimeCount = 0;
    SelectedCount = 0;
    DaiyoCount = 0;
    TotalKingaku = 0;
    TripleUmatanEntries.clear();
}

int32_t TTempKaime::AddKaime(uint8_t daiyo, uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3, double score,
                             int32_t odds10, int32_t kingaku) {
    try {
        if (KaimeCount >= Capacity) return ListFull;
        // Worked out before the entry is touched: an overflow throws here and leaves list, count
        // and total as they were.
        const int64_t total = CheckedAdd<int64_t>(TotalKingaku, kingaku);
        TTempKaimeEntry& e = Entries.at(static_cast<size_t>(KaimeCount));
        e.Num = {0, daiyo, kakeshiki, h1, h2, h3, 0};
        e.Score = score;
        // odds10 holds tenths: 35 becomes 35 x Scale / 10 raw units, which is 3.5, without passing
        // through floating point.
        e.Odds = Currency::FromRaw(CheckedMul<int64_t>(odds10, Currency::Scale / 10));
        SetStake(e, kingaku);
        ++KaimeCount;
        TotalKingaku = total;
        return RaceOk;
    } catch (const std::exception& e) {
        return Logged("テンポラリ買い目クラス - 買い目追加", e);
    }
}

template <typename Fill>
int32_t TTempKaime::AddTo(std::vector<TTempKaimeEntry>& list, int32_t capacity, const char* operation, double score,
                          double odds10, int32_t kingaku, Fill fill) {
    try {
        if (KaimeCount >= capacity) return ListFull;
        const int64_t total = CheckedAdd<int64_t>(TotalKingaku, kingaku);
        TTempKaimeEntry e;
        e.Selected = 1;
        fill(e.Num);
        e.Score = score;
        e.Odds = Currency::FromDouble(odds10 / 10);
        SetStake(e, kingaku);
        // The list holds exactly the entries counted so far.
        list.resize(static_cast<size_t>(KaimeCount));
        // Count and total move after push_back has succeeded; if it throws, the list still holds
        // KaimeCount entries and a later add can go on from there.
        list.push_back(e);
        ++KaimeCount;
        TotalKingaku = total;
        return RaceOk;
    } catch (const std::exception& e) {
        return Logged(operation, e);
    }
}

int32_t TTempKaime::AddKaimeWin5(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, double score,
                                 double odds10, int32_t kingaku) {
    return AddTo(Win5Entries, Win5Capacity, "テンポラリ買い目クラス - WIN5買い目追加", score, odds10, kingaku,
                 [&](std::array<uint8_t, 7>& n) { n = {0, h1, h2, h3, h4, h5, 0}; });
}

int32_t TTempKaime::AddKaimeTripleUmatan(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, uint8_t h6,
                                         double score, double odds10, int32_t kingaku) {
    return AddTo(TripleUmatanEntries, TripleUmatanCapacity, "テンポラリ買い目クラス - トリプル馬単買い目追加", score,
                 odds10, kingaku, [&](std::array<uint8_t, 7>& n) { n = {0, h1, h2, h3, h4, h5, h6}; });
}

int32_t TTempKaime::SelectKaime(uint8_t limitFlag, uint8_t limitKind, int32_t limit) {
    if (KaimeCount == 0) return RaceNoData;
    const auto filled = Entries.begin() + KaimeCount;
    if (limitFlag != 1) {
        for (auto it = Entries.begin(); it != filled; ++it) it->Selected = 1;
    } else if (limitKind == 0) {
        // Equality passes: a total of 5000 against a limit of 5000 selects everything, a limit of
        // 4900 nothing.
        const uint8_t all = limit >= TotalKingaku ? 1 : 0;
        for (auto it = Entries.begin(); it != filled; ++it) it->Selected = all;
    } else if (limitKind == 1) {
        // The selection takes entries from the front, so the best scores must stand there first.
        // This reorders Entries itself, and positions noted earlier no longer hold.
        SortByScore();
        SelectWithinKingaku(limit);
    } else {
        return RaceFailed;
    }
    SelectedCount = 0;
    DaiyoCount = 0;
    for (auto it = Entries.begin(); it != filled; ++it) {
        if (it->Selected != 1) continue;
        ++SelectedCount;
        if (it->Num[1] == 1) ++DaiyoCount;
    }
    return RaceOk;
}

// Stable sorts give the order of the exchange sorts the list was designed
// with (equal keys never change places) in n log n.
void TTempKaime::SortByScore() {
    std::stable_sort(Entries.begin(), Entries.begin() + KaimeCount,
                     [](const TTempKaimeEntry& a, const TTempKaimeEntry& b) { return a.Score > b.Score; });
}

void TTempKaime::SortByUmaban() {
    // Two-digit padding makes text order match number order: 2-11 gives "021100" and sorts before
    // "100300". The bet type is not in the key, so types with equal numbers keep their relative
    // order.
    std::stable_sort(Entries.begin(), Entries.begin() + KaimeCount,
                     [](const TTempKaimeEntry& a, const TTempKaimeEntry& b) { return UmabanKey(a) < UmabanKey(b); });
}

void TTempKaime::SelectWithinKingaku(int32_t limit) {
    int64_t sum = 0;
    for (int32_t i = 0; i < KaimeCount; ++i) {
        TTempKaimeEntry& e = Entries[static_cast<size_t>(i)];
        sum += e.Kingaku;
        // Stops for good instead of trying smaller stakes further on: with a limit of 1000 and
        // stakes 500, 400, 300, 100 the first two are selected, although the last would still fit.
        if (sum > limit) break;
        e.Selected = 1;
    }
}

int32_t TTempKaime::KingakuHaibun(uint8_t method, int32_t amount) {
    try {
        if (KaimeCount == 0) return RaceNoData;
        if (amount == 0) return RaceFailed;
        const auto filled = Entries.begin() + KaimeCount;
        switch (method) {
            case 0:
                for (auto it = Entries.begin(); it != filled; ++it) SetStake(*it, amount);
                return RaceOk;
            case 1:
                for (auto it = Entries.begin(); it != filled; ++it) {
                    const int32_t units = TruncToInt32(std::floor(static_cast<double>(amount) * it->Score / 100));
                    SetStake(*it, std::max(CheckedMul<int32_t>(units, 100), 100));
                }
                return RaceOk;
            case 2: {
                // Refuses an amount that cannot give each entry at least 100 yen: 30 entries need
                // 3000. The 64-bit product keeps the comparison exact.
                if (CheckedMul<int64_t>(KaimeCount, 100) > amount) return RaceFailed;
                THaibun haibun;
                haibun.Prepare(KaimeCount);
                for (int32_t i = 0; i < KaimeCount; ++i)
                    haibun.SetKaime(i, 1, Entries[static_cast<size_t>(i)].Odds.ToDouble());
                if (haibun.KintoHaraimodoshiHaibun(amount) != RaceOk) return RaceFailed;
                // Stakes are written after the allocation has succeeded, so a failed one returns
                // with the previous stakes still in place.
                for (int32_t i = 0; i < KaimeCount; ++i) SetStake(Entries[static_cast<size_t>(i)], haibun.GetKingaku(i));
                TotalKingaku = amount;
                return RaceOk;
            }
            default:
                return RaceFailed;
        }
    } catch (const std::exception& e) {
        return Logged("テンポラリ買い目クラス - 金額配分", e);
    }
}
