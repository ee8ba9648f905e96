// Full odds loading: every odds kind of a race, then what rests on the odds
// (payout rates, per-runner summaries, predicted support rates and, when
// asked, predicted odds).
#include <exception>

#include "race/ClassRace.h"

namespace {

constexpr const char* kOperation = "RaceClass - 全オッズ読込";

// jra 1 reads the JRA tree, 0 the NAR tree.
int32_t ReadAllOdds(TRace& race, uint8_t jra) {
    if (race.ReadOddsTanFukuWaku(0, jra) != RaceOk) return RaceFailed;
    if (race.HatsubaiFlag[1] == 0) return RaceNoData;
    if (race.ReadOddsUmaren(jra) != RaceOk || race.ReadOddsWide(jra) != RaceOk || race.ReadOddsUmatan(jra) != RaceOk ||
        race.ReadOddsSanrenpuku(jra) != RaceOk || race.ReadOddsSanrentan(jra) != RaceOk)
        return RaceFailed;
    try {
        race.SetHaraimodoshiRitsu();
        race.CalcUmagotoKitaichiAll();
    } catch (const std::exception& e) {
        race.ReportError(kOperation, e);
        return RaceFailed;
    }
    return RaceOk;
}

// The derived steps of a composite loader after a complete read; a failure
// (a weight total beyond 32 bits, a runner without bracket) fails the load.
template <typename F>
int32_t Derive(TRace& race, F&& steps) {
    try {
        steps();
        return RaceOk;
    } catch (const std::exception& e) {
        race.ReportError(kOperation, e);
        return RaceFailed;
    }
}

// Display loader: support rates always, predicted odds with their summary
// on request. NAR races weigh the pools by the configured totals.
int32_t ReadOddsForDisplay(TRace& race, uint8_t jra, uint8_t predicted) {
    const int32_t r = ReadAllOdds(race, jra);
    if (r != RaceOk) return r;
    return Derive(race, [&] {
        race.CalcYosoShijiRitsu(jra);
        if (predicted != 1) return;
        race.CalcYosoOdds(jra);
        race.CalcUmagotoKitaichiYoso();
    });
}

// Back-test loader, and with predicted 1 the WIN5 and triple-umatan legs.
int32_t ReadOddsForSim(TRace& race, uint8_t jra, uint8_t predicted) {
    const int32_t r = ReadAllOdds(race, jra);
    if (r != RaceOk || predicted != 1) return r;
    return Derive(race, [&] {
        race.CalcYosoShijiRitsu(jra);
        race.CalcYosoOdds(jra);
    });
}

}  // namespace

int32_t TRace::ReadAllOddsJRA() { return ReadAllOdds(*this, 1); }
int32_t TRace::ReadAllOddsNAR() { return ReadAllOdds(*this, 0); }
int32_t TRace::ReadOddsJRA(uint8_t predicted) { return ReadOddsForDisplay(*this, 1, predicted); }
int32_t TRace::ReadOddsNAR(uint8_t predicted) { return ReadOddsForDisplay(*this, 0, predicted); }
int32_t TRace::ReadOddsJRASim(uint8_t predicted) { return ReadOddsForSim(*this, 1, predicted); }
int32_t TRace::ReadOddsNARSim(uint8_t predicted) { return ReadOddsForSim(*this, 0, predicted); }
int32_t TRace::ReadOddsJRAWithYoso() { return ReadOddsForSim(*this, 1, 1); }
int32_t TRace::ReadOddsNARWithYoso() { return ReadOddsForSim(*this, 0, 1); }
