#pragma once
// Equal-payout allocation: one total spread over a set of bets so that each
// pays back about the same if it wins, every stake a multiple of 100 yen and
// at least 100 yen; a total that is not a multiple of 100 is rounded up to
// the next one. One object per allocation: Prepare, SetKaime per entry,
// KintoHaraimodoshiHaibun, then GetKingaku per entry. An index outside the
// prepared entries throws ERangeError.
#include <cstdint>

#include "race/RangeArray.h"

struct THaibunEntry {
    uint8_t Selected = 0;  // 1 = takes part
    double Odds = 0;       // any scale the same for every entry (real or x10)
    double Weight = 0;     // work value
    int32_t Kingaku = 0;   // allocated stake in yen
};

class THaibun {
public:
    void Prepare(int32_t n);
    // odds 0 or below drop the entry from the allocation (its odds unchanged).
    void SetKaime(int32_t index, uint8_t selected, double odds);
    // 0; -900 without a selected entry or with less than 100 yen per selected
    // entry; -999 on an arithmetic fault. Errors are logged.
    int32_t KintoHaraimodoshiHaibun(int32_t total);
    int32_t GetKingaku(int32_t index) const { return Entries[index].Kingaku; }

    TDynArray<THaibunEntry> Entries;
};
