#pragma once
// The WIN5 back-test run (TBakenSimulationLegs): the days of the WIN5 file
// within the period, each day's five legs loaded in back-test mode, the
// target horses narrowed, the combinations collected on the WIN5
// navigation's extraction loop, 100-yen stakes and tickets, the tickets
// judged against the day's WIN5 payouts, and rows by day or by month whose
// day columns show each leg's winners. The run reads only its conditions,
// copied out of the window when it starts, never a widget.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/ClassHaitoWin5.h"
#include "strategy/ClassBakenSimulationLegs.h"

class TBakenNaviWin5;
class TRace;
class TRaceWin5;

struct TBakenSimulationWin5RunJoken : TBakenSimulationLegsRunJoken {};

constexpr int Win5SimCols = 19;

using TBakenSimulationWin5Row = TBakenSimulationLegsRow<Win5SimCols>;
using TBakenSimulationWin5Totals = TBakenSimulationLegsTotals;
using TBakenSimulationWin5View = TBakenSimulationLegsView<TBakenSimulationWin5Row>;

class TBakenSimulationWin5 : public TBakenSimulationLegs {
public:
    TBakenSimulationWin5();
    ~TBakenSimulationWin5() override;

    // The whole run, reporting to the view; boxes, the end sound and pumping
    // go through the UI services. The race object, the WIN5 model and the
    // payout lookup live for the run only. Re-entry is refused with Failed.
    int32_t Run(const TBakenSimulationWin5RunJoken& joken, TBakenSimulationWin5View& view);

    // Loads the day's five legs in back-test mode (index code, index kind,
    // day, record, correction, formula): 0 or the model's code. Tests and
    // benchmarks fill the legs by hand instead.
    using TLoader = std::function<int32_t(TRaceWin5& race, const std::string& sisuCode, int32_t kind, TDateTime day,
                                          const std::string& record, bool useHosei, uint8_t formula)>;
    TLoader Loader;

    // The steps of a run, public for the tests (the others are the core's).
    int32_t LoadWin5File() { return LoadLines(); }
    int32_t SetTaishoBa();
    void AddResultRow(const std::string& key, const std::string& record) override;
    std::string GetTancoroOddsText() const;
    std::string GetYosoOddsText(const std::string& record) const;
    std::string GetRealOddsText(const std::string& record) const;

private:
    void OpenRun() override;
    void CloseRun() override;
    TBakenNaviDay& Navi() override;
    TNaviLegsInputs& Inputs() override;
    int32_t LoadFile() override { return LoadWin5File(); }
    int32_t LoadRaces(const std::string& sisuCode, int32_t kind, TDateTime day, const std::string& record,
                      bool useHosei, uint8_t formula) override;
    int32_t Narrow() override { return SetTaishoBa(); }
    void ClearCandidates() override { Temp.ClearWin5(); }
    int32_t AddCandidate(const TNaviHorses& h, double ritsu, double odds10, int32_t stake) override;
    const std::vector<TTempKaimeEntry>& Candidates() const override { return Temp.Win5Entries; }
    void ClearTickets() override { Tohyo.ClearWin5(); }
    int32_t AddTicket(const TTempKaimeEntry& e) override;
    void JudgeTickets(const std::string& record, TTally& day) override;
    void DayCells(const std::string& record, TDateTime day, std::span<std::string> cells) override;

    TBakenSimulationWin5RunJoken joken_;
    std::unique_ptr<TBakenNaviWin5> navi_;  // the WIN5 model and the extraction loop
    std::unique_ptr<TRace> race_;           // the winners' popularity
    TWin5HaitoTable payouts_;
    std::array<std::array<double, 3>, 5> winnerOdds_{};
};
