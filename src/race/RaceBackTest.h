#pragma once
// A back-test pass over races: each race loads and computes as the race card
// does, every combination of the chosen bet types whose expected value
// reaches the threshold becomes a candidate with a fixed stake, all are
// bought and each is settled against 払戻. With the day-file cache on, the
// odds and index day files are read once per day instead of once per race;
// the results are the same.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "race/RaceDayFiles.h"

struct TBackTestCondition {
    int32_t Kind = 0;                  // index kind
    uint8_t Formula = 0;               // win-rate formula of the index file
    uint8_t Jra = 1;                   // 1 the JRA odds files, 0 the NAR ones
    std::array<bool, 9> Kakeshiki{};   // bet types 1-8 that take part
    double MinKitaichi = 100;          // expected value in percent, at least
    int32_t Kingaku = 100;             // stake of each bet in yen
};

struct TBackTestRaceResult {
    int32_t Result = 0;       // 0, or the failing step's code
    int32_t Kaime = 0;        // bets bought
    int64_t Konyu = 0;        // yen staked
    int64_t Haraimodoshi = 0; // yen paid back
    int32_t Tekichu = 0;      // bets that were paid
};

class TRaceBackTest {
public:
    TRaceBackTest(const TBackTestCondition& condition, bool cacheDayFiles);

    // One race; its figures are added to the totals when it succeeds.
    TBackTestRaceResult RunRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime date);

    int32_t Races = 0;
    int64_t Konyu = 0;
    int64_t Haraimodoshi = 0;
    int32_t Tekichu = 0;

    TRace& Race() { return *race_; }
    const TTempKaime& Kaime() const { return *kaime_; }

private:
    int32_t Load(const std::string& keibajoCode, uint8_t raceNo, TDateTime date);
    int32_t AddCandidates();

    TBackTestCondition condition_;
    std::unique_ptr<TRace> race_;
    std::unique_ptr<TTempKaime> kaime_;
    THaito haito_;
    TRaceDayFiles dayFiles_;
};
