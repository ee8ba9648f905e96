#pragma once
// Target-horse selection of a back-test race: which runners take part in
// which leg of the bet construction, by the target-horse rules of a
// back-test condition.
#include <cstdint>
#include <vector>

#include "race/RangeArray.h"
#include "strategy/ClassSimulationJoken.h"

class TRace;

// What the rules look at of one runner.
struct TTaishoBaRunner {
    int32_t Rank = 0;            // by the run's index kind
    double TanshoRitsu = 0;      // %
    double RenshoRitsu = 0;      // %
    double FukushoRitsu = 0;     // %
    int64_t KitaichiX10000 = 0;  // 単勝 expected value in %, four decimals
};

struct TTaishoBaRace {
    std::vector<TTaishoBaRunner> Runners;  // horse numbers 1..size()
    double HeikinTanshoTekichuRitsu = 0;    // 100 / starters
};

// [horse number 1..24][leg 1..3], 1 = marked.
using TTaishoBaMarks = TRangeArray<TRangeArray<uint8_t, 1, 3>, 1, 24>;

// The runners' values as the race holds them for the index kind (scratched
// runners, rank 0, rank last).
TTaishoBaRace TaishoBaRaceOf(const TRace& race, int32_t sisuKind);

// hoshiki: 0 通常, 1 流し, 2 BOX, 3 ﾌｫｰﾒｰｼｮﾝ; kakeshiki: bet type 1-8. Leg 3 of
// the formation only for ３連複 and ３連単; any other method marks nothing.
TTaishoBaMarks SetTaishoBa(const TTaishoBaRace& race, const TSimulationJoken::_SimulationJokenRec& joken,
                           uint8_t hoshiki, uint8_t kakeshiki);
TTaishoBaMarks SetTaishoBa(const TRace& race, int32_t sisuKind, const TSimulationJoken::_SimulationJokenRec& joken,
                           uint8_t hoshiki, uint8_t kakeshiki);
