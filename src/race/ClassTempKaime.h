#pragma once
// The work list of candidate bets of one race (or of one WIN5 or
// triple-umatan day): the caller clears it, adds every combination that
// passes its conditions with a score, odds and stake, then selects entries
// against an amount limit or spreads one amount over them, and reads the
// selected entries back. The normal list is a fixed array, so one object
// serves every race of a run without allocating; the WIN5 and triple-umatan
// lists grow per add. The three lists share one entry counter and total.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Numeric.h"

struct TTempKaimeEntry {
    uint8_t Selected = 0;  // 1 = chosen for buying
    // Normal list: [1] substitute flag, [2] bet type 1-8, [3..5] horse or
    // bracket numbers (0 where unused), [6] 0. WIN5: legs 1-5. Triple
    // umatan: first and second of races 1, 2 and 3. Index 0 is unused.
    std::array<uint8_t, 7> Num{};
    double Score = 0;
    Currency Odds;        // real odds
    int32_t Maisu = 0;    // stake in 100-yen units, rounded down
    int32_t Kingaku = 0;  // stake in yen
};

class TTempKaime {
public:
    static constexpr int32_t Capacity = 5000;
    static constexpr int32_t Win5Capacity = 1889568;
    static constexpr int32_t TripleUmatanCapacity = 13824000;

    TTempKaime() = default;
    TTempKaime(const TTempKaime&) = delete;
    TTempKaime& operator=(const TTempKaime&) = delete;

    void Clear();
    void ClearWin5();
    void ClearTripleUmatan();

    // 0; -906 when the list is full (nothing changes); -999 logged.
    int32_t AddKaime(uint8_t daiyo, uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3, double score,
                     int32_t odds10, int32_t kingaku);
    int32_t AddKaimeWin5(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, double score, double odds10,
                         int32_t kingaku);
    int32_t AddKaimeTripleUmatan(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, uint8_t h6,
                                 double score, double odds10, int32_t kingaku);

    // limitFlag 1 with kind 0: all or nothing against the limit; kind 1: the
    // best by score as long as the running stake fits. Any other flag selects
    // all. 0; -902 for an empty list; -900 for another kind.
    int32_t SelectKaime(uint8_t limitFlag, uint8_t limitKind, int32_t limit);
    // Stable; highest score first / lowest horse numbers first.
    void SortByScore();
    void SortByUmaban();
    // Selects the leading entries until the first whose stake overflows the limit.
    void SelectWithinKingaku(int32_t limit);
    // Method 0 the same stake each, 1 by score (percent of the amount), 2
    // equal payout. 0; -902 empty; -900 bad amount or method or a failed
    // allocation; -999 logged.
    int32_t KingakuHaibun(uint8_t method, int32_t amount);

    std::array<TTempKaimeEntry, Capacity + 1> Entries{};
    std::vector<TTempKaimeEntry> Win5Entries;
    std::vector<TTempKaimeEntry> TripleUmatanEntries;
    int32_t KaimeCount = 0;
    uint16_t SelectedCount = 0;
    uint16_t DaiyoCount = 0;
    int64_t TotalKingaku = 0;

private:
    template <typename Fill>
    int32_t AddTo(std::vector<TTempKaimeEntry>& list, int32_t capacity, const char* operation, double score,
                  double odds10, int32_t kingaku, Fill fill);
};
