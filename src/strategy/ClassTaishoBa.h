#pragma once
// Target-horse selection of a back-test race: which runners take part in
// which leg of the bet construction, by the target-horse rules of a
// back-test condition.
#include <cstdint>
#include <string>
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

// One group's rules as a condition holds them (texts as typed, read as
// numbers when used: an empty text or one that is no number takes the open
// bound). The referenced texts must outlive the group.
struct TTaishoBaRuleTexts {
    const std::string& RankFrom;
    const std::string& RankTo;
    uint8_t RitsuKubun;  // 0 単勝率, 1 連勝率, 2 複勝率
    const std::string& RitsuFrom;
    const std::string& RitsuTo;
    bool Heikin;  // rates as multiples of the average 単勝 hit rate
    const std::string& KeisuFrom;
    const std::string& KeisuTo;
    const std::string* KitaichiFrom;  // null for 通常
    const std::string* KitaichiTo;
};

// Marks in the leg every runner the group admits: rank, then rate, then the
// 単勝 expected value.
void MarkTaishoBa(const TTaishoBaRace& race, const TTaishoBaRuleTexts& group, int leg, TTaishoBaMarks& marks);

// The runners' values as the race holds them for the index kind (scratched
// runners, rank 0, rank last).
TTaishoBaRace TaishoBaRaceOf(const TRace& race, int32_t sisuKind);

// hoshiki: 0 通常, 1 流し, 2 BOX, 3 ﾌｫｰﾒｰｼｮﾝ; kakeshiki: bet type 1-8. Leg 3 of
// the formation only for ３連複 and ３連単; any other method marks nothing.
TTaishoBaMarks SetTaishoBa(const TTaishoBaRace& race, const TSimulationJoken::_SimulationJokenRec& joken,
                           uint8_t hoshiki, uint8_t kakeshiki);
TTaishoBaMarks SetTaishoBa(const TRace& race, int32_t sisuKind, const TSimulationJoken::_SimulationJokenRec& joken,
                           uint8_t hoshiki, uint8_t kakeshiki);
