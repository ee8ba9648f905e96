#pragma once
// The back-test run over the days of a WIN5 or triple-umatan file: the day
// loop (period, data kind, cancel), the index and the load of each day, the
// narrowing and the walk over the combinations into candidates and tickets,
// the day conditions, the judging against the day's payout record with the
// carry-over cap, the rows by day (or meeting) or month with their sums and
// the running total, and the totals under the grid.
//
// A family derives from it and gives its rules as a TBakenSimulationLegsFamily
// (texts, file, stake rounding, hit mark, first sum column, index course and
// meeting key) and overrides the steps that touch its own types: the model
// and its navigation (OpenRun/CloseRun, Navi, Inputs, LoadRaces, Narrow),
// the candidate and ticket lists (ClearCandidates, AddCandidate, Candidates,
// ClearTickets, AddTicket), the payout table (JudgeTickets) and the day
// columns of a row (DayCells), plus TakesDay where it skips days of the file,
// and names its step that reads the file (LoadFile, done by LoadLines).
// Its Run copies the conditions and calls RunDays with its view; its
// AddResultRow adds its row type with AddRow.
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/ClassTempKaime.h"
#include "race/ClassTohyoKaimeList.h"
#include "strategy/ClassBakenNaviLegs.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/UnitBakenSimulationLegs.h"

class TConfig;
class THaito;

struct TBakenSimulationLegsFamily {
    const char* Operation;        // the loop's failures, "... - 統計処理"
    const char* KonyuOperation;   // the tickets' failures, "... - 購入買い目の決定"
    const char* NoDataText;       // the warning when the file has no line
    std::string TConfig::*File;   // the setting with the file's path
    int32_t (*RoundStake)(int mode, int32_t base, int rounding, double factor);
    std::string (*TekichuMark)(int hit);
    size_t SumColumn;             // 購入点数, followed by 的中 .. 累計
    const char* SisuKeibajo;      // the course the index is looked up for; nullptr: the day's
    bool MeetingKey;              // rows by day are by day and course
    bool DropTicketsOnError;      // a failed ticket step leaves the day without tickets
    bool HaitoBeforeFile;         // the payout table is opened before the file is read
};

class TBakenSimulationLegs {
public:
    static constexpr int32_t Finished = 0;     // also when no day could be simulated
    static constexpr int32_t Canceled = -901;  // the progress window's Cancel
    static constexpr int32_t NoData = -902;    // no file or no line in it
    static constexpr int32_t Failed = -999;    // an error inside the loop, reported
    static constexpr size_t MinLineLength = 7213;

    virtual ~TBakenSimulationLegs();
    TBakenSimulationLegs(const TBakenSimulationLegs&) = delete;
    TBakenSimulationLegs& operator=(const TBakenSimulationLegs&) = delete;

    bool Running() const { return running_; }

    // The steps of a run, public for the tests.
    int32_t ExecSimulation();
    int32_t MakeKaime();
    int32_t CollectKaime();
    int32_t DecideKonyuKaime();
    virtual void AddResultRow(const std::string& key, const std::string& record) = 0;

    // The day's lists, kept with the window between runs.
    TTempKaime Temp;
    TTohyoKaimeList Tohyo;
    std::vector<std::string> Lines;

protected:
    using TTally = TBakenSimulationLegsTally;

    explicit TBakenSimulationLegs(const TBakenSimulationLegsFamily& family);

    // The whole run on the family's copy of the conditions; the family
    // refuses re-entry (Failed) before it copies them.
    int32_t RunDays(const TBakenSimulationLegsRunJoken& joken, TBakenSimulationLegsProgress& view);
    // The file's lines; NoData after the warning.
    int32_t LoadLines();
    // A group's row: the key, the columns every row has (from the family's
    // SumColumn on) and with rows by day the day columns, the hit mark and
    // the hit-rate sum; the row is added to the running total and shown in
    // the view, which Run took as the view of the family's row.
    template <int Cols>
    void AddRow(const std::string& key, const std::string& record) {
        TBakenSimulationLegsRow<Cols> row;
        FillCells(key, record, row.Cells);
        row.SetSums(row_, ruikei_.Ruikei());
        dynamic_cast<TBakenSimulationLegsView<TBakenSimulationLegsRow<Cols>>&>(*view_).AddRow(row);
    }
    // Leg (race) i of the record: its course code and race number and the
    // text course name + number + "R"; true when the payout lookup found
    // the race, which it then holds.
    bool FindLegRace(const std::string& record, size_t i, TDateTime day, std::string& course, int32_t& raceNo,
                     std::string& text) const;
    // One winning ticket of the day: pay per unit x units, capped.
    void AddPayout(int32_t pay, int64_t units, TTally& day) const;
    void Report(const std::exception& e) const;

    // The run's model and navigation, made when a run starts, freed after it.
    virtual void OpenRun() = 0;
    virtual void CloseRun() = 0;
    virtual TBakenNaviDay& Navi() = 0;
    virtual TNaviLegsInputs& Inputs() = 0;
    // The family's step that reads its file with LoadLines.
    virtual int32_t LoadFile() = 0;
    // A day of the file the family does not simulate.
    virtual bool TakesDay(const std::string&) const { return true; }
    // The day's races in back-test mode: 0 or the model's code.
    virtual int32_t LoadRaces(const std::string& sisuCode, int32_t kind, TDateTime day, const std::string& record,
                              bool useHosei, uint8_t formula) = 0;
    virtual int32_t Narrow() = 0;
    virtual int32_t AddCandidate(const TNaviHorses& h, double ritsu, double odds10, int32_t stake) = 0;
    virtual void ClearCandidates() = 0;
    virtual const std::vector<TTempKaimeEntry>& Candidates() const = 0;
    virtual int32_t AddTicket(const TTempKaimeEntry& e) = 0;
    virtual void ClearTickets() = 0;
    // Every ticket of the day against the record (AddPayout for each paid
    // one), raising tekichu_.
    virtual void JudgeTickets(const std::string& record, TTally& day) = 0;
    // The day columns between column 0 and SumColumn.
    virtual void DayCells(const std::string& record, TDateTime day, std::span<std::string> cells) = 0;

    const TBakenSimulationLegsRunJoken& Joken() const { return *joken_; }
    const TChushutsuJoken& Chushutsu() const { return chushutsu_; }
    THaito* Haito() const { return haito_.get(); }

    uint8_t tekichu_ = 0;  // legs (races) hit of the day judged last

private:
    bool LoadDay(const std::string& record, TDateTime day);
    void FillCells(const std::string& key, const std::string& record, std::span<std::string> cells);
    void JudgeDay(const std::string& record, TTally& day);

    const TBakenSimulationLegsFamily& family_;
    const TBakenSimulationLegsRunJoken* joken_ = nullptr;
    TChushutsuJoken chushutsu_;
    TBakenSimulationLegsProgress* view_ = nullptr;
    std::unique_ptr<THaito> haito_;
    bool running_ = false;

    int64_t cap_ = 0;
    TTally row_, total_;
    TBakenSimulationLegsRuikei ruikei_;
    bool loadedAny_ = false;
    TDateTime day_;  // the day of the line in hand, for the error report
};
