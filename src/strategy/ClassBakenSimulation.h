#pragma once
// The back-test run: one query for the races of the period and the race
// filters, then race after race in date, course and race-number order the
// race loaded into the run's race object, its filters, odds and tickets, each
// ticket judged against the race's payouts, and rows and totals by the chosen
// aggregation unit handed to the window's view. The run reads only its
// conditions, copied out of the window when it starts, never a widget.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "race/ClassTempKaime.h"
#include "race/ClassTohyoKaimeList.h"
#include "race/RaceDayFiles.h"
#include "strategy/ClassBakenSimulationKaime.h"
#include "strategy/UnitBakenSimulationLegs.h"
#include "strategy/UnitBakenSimulationRun.h"

class TQuery;
class THaito;
class TRace;

class TBakenSimulation {
public:
    // Result codes of Run.
    static constexpr int32_t Finished = 0;     // also when nothing could be simulated
    static constexpr int32_t Stopped = -900;   // runner data or a race step failed
    static constexpr int32_t Canceled = -901;  // the progress window's Cancel
    static constexpr int32_t NoRace = -902;    // no race matched, or the query failed
    static constexpr int32_t Failed = -999;    // an error inside the loop, reported

    // cacheDayFiles: the odds and index day files are read once per day file
    // for the whole run instead of once per race (same results).
    explicit TBakenSimulation(bool cacheDayFiles = true);
    ~TBakenSimulation();
    TBakenSimulation(const TBakenSimulation&) = delete;
    TBakenSimulation& operator=(const TBakenSimulation&) = delete;

    // The whole run over the conditions, reporting to the view. Boxes, the
    // end sound and the pumping go through the UI services. The race object
    // (sized by the index catalogue as it stands) and the lists live for the
    // run only. Re-entry while a run goes is refused with Failed.
    int32_t Run(const TBakenSimulationRunJoken& joken, TBakenSimulationView& view);

    // The race query on the race database; 1 with the query open on its first
    // row, 0 after the box or the report.
    int32_t SearchRaces();
    // The race loop, the judgement, the rows and the totals.
    int32_t ExecSimulation();

    // Whether a going (1 良 .. 4 不良, 0 not recorded) is among the ticked ones.
    bool IsTaishoBabaJotai(uint8_t babaCode) const;

    // The query text of the run's conditions with its parameters bound (for
    // tests and the error report).
    const std::string& SqlText() const { return sql_; }


private:
    struct TTally {
        int64_t KaimeCount = 0, RaceCount = 0, KaimeTekichu = 0, RaceTekichu = 0, Konyu = 0, Haraimodoshi = 0;
        void Add(const TTally& t);
    };
    enum class TStep { Next, Skip, Stop };

    TStep RunRace(TTally& race, std::string& groupKey);
    void Judge(TTally& race);
    void WriteRow(const TTally& t, bool group, const std::string& groupKey);
    void ShowTotals();
    std::string KaimeText() const;

    TBakenSimulationRunJoken joken_;
    TBakenSimulationView* view_ = nullptr;
    std::unique_ptr<TRace> race_;
    std::unique_ptr<TTempKaime> temp_;
    TTohyoKaimeList tohyo_;
    std::unique_ptr<TBakenSimulationKaime> kaime_;
    std::unique_ptr<THaito> haito_;
    std::unique_ptr<TQuery> query_;
    TRaceDayFiles dayFiles_;
    bool cacheDayFiles_;
    bool running_ = false;
    std::string sql_;

    // Tallies of the run.
    TTally group_, total_;
    TBakenSimulationLegsRuikei ruikei_;
    int64_t betStage_ = 0;
    int32_t stopCode_ = 0;
    std::array<bool, 9> needOdds_{};
    // The race in hand, for the error report.
    TDateTime date_;
    std::string course_;
    int raceNo_ = 0;
};
