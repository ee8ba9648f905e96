#pragma once
// The triple-umatan back-test run (TBakenSimulationLegs): the days of the
// triple-umatan file within the period at the chosen courses, each day's
// three races loaded in back-test mode, the 1st- and 2nd-place targets
// narrowed, the combinations collected on the triple-umatan navigation's
// extraction loop, 10-yen stakes and tickets, the tickets judged against the
// day's payouts, and rows by meeting or by month whose day columns show each
// race's winning pairs. The run reads only its conditions, copied out of the
// window when it starts, never a widget.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/ClassHaitoTripleUmatan.h"
#include "strategy/ClassBakenSimulationLegs.h"

class TBakenNaviTripleUmatan;
class TRaceTripleUmatan;

// A triple-umatan payout item is yen per 100 yen, while the ticket list keeps
// a ticket's stake in 10-yen units.
constexpr int32_t TripleUmatanUnitsPerHaito = 10;

struct TBakenSimulationTripleUmatanRunJoken : TBakenSimulationLegsRunJoken {
    std::vector<std::string> Keibajo;  // two-digit course codes of the run
    bool CarryOverOnly = false;
};

constexpr int TripleUmatanSimCols = 17;

using TBakenSimulationTripleUmatanRow = TBakenSimulationLegsRow<TripleUmatanSimCols>;
using TBakenSimulationTripleUmatanTotals = TBakenSimulationLegsTotals;
using TBakenSimulationTripleUmatanView = TBakenSimulationLegsView<TBakenSimulationTripleUmatanRow>;

class TBakenSimulationTripleUmatan : public TBakenSimulationLegs {
public:
    TBakenSimulationTripleUmatan();
    ~TBakenSimulationTripleUmatan() override;

    // The whole run, reporting to the view; boxes, the end sound and pumping
    // go through the UI services. The model and the payout lookup live for
    // the run only. Re-entry is refused with Failed.
    int32_t Run(const TBakenSimulationTripleUmatanRunJoken& joken, TBakenSimulationTripleUmatanView& view);

    // Loads the day's three races in back-test mode (index code, index kind,
    // day, record, correction, formula): 0 or the model's code. Tests and
    // benchmarks fill the races by hand instead.
    using TLoader = std::function<int32_t(TRaceTripleUmatan& race, const std::string& sisuCode, int32_t kind,
                                          TDateTime day, const std::string& record, bool useHosei, uint8_t formula)>;
    TLoader Loader;

    // The steps of a run, public for the tests (the others are the core's).
    int32_t LoadTripleUmatanFile() { return LoadLines(); }
    void AddResultRow(const std::string& key, const std::string& record) override;

    // The paid items of a record up to the first blank or damaged one: the
    // six horses, the payout per 100 yen.
    using TPaidItem = TTripleUmatanHaitoTable::TItem;
    static std::vector<TPaidItem> PaidItems(const std::string& record);

private:
    void OpenRun() override;
    void CloseRun() override;
    TBakenNaviDay& Navi() override;
    TNaviLegsInputs& Inputs() override;
    int32_t LoadFile() override { return LoadTripleUmatanFile(); }
    bool TakesDay(const std::string& record) const override;
    int32_t LoadRaces(const std::string& sisuCode, int32_t kind, TDateTime day, const std::string& record,
                      bool useHosei, uint8_t formula) override;
    int32_t Narrow() override;
    void ClearCandidates() override { Temp.ClearTripleUmatan(); }
    int32_t AddCandidate(const TNaviHorses& h, double ritsu, double odds10, int32_t stake) override;
    const std::vector<TTempKaimeEntry>& Candidates() const override { return Temp.TripleUmatanEntries; }
    void ClearTickets() override { Tohyo.ClearTripleUmatan(); }
    int32_t AddTicket(const TTempKaimeEntry& e) override;
    void JudgeTickets(const std::string& record, TTally& day) override;
    void DayCells(const std::string& record, TDateTime day, std::span<std::string> cells) override;

    std::string RaceTexts(const std::string& record, TDateTime day, std::array<std::string, 4>& cells);
    std::string YosoOddsText(const std::string& record) const;
    static std::string RealOddsText(const std::string& record);

    TBakenSimulationTripleUmatanRunJoken joken_;
    std::unique_ptr<TBakenNaviTripleUmatan> navi_;  // the model and the extraction loop
    TTripleUmatanHaitoTable payouts_;
};
