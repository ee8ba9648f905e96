#pragma once
// The triple-umatan back-test run: the days of the triple-umatan file within
// the period at the chosen courses, each day's three races loaded in
// back-test mode, the 1st- and 2nd-place targets narrowed, the combinations
// collected on the triple-umatan navigation's extraction loop, stakes and
// tickets, the day conditions, the tickets judged against the day's payouts,
// and rows and totals by meeting, by month or as totals only, handed to the
// window's view. The run reads only its conditions, copied out of the window
// when it starts, never a widget.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/ClassTempKaime.h"
#include "race/ClassTohyoKaimeList.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/UnitBakenSimulationLegs.h"

class TBakenNaviTripleUmatan;
class THaito;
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

class TBakenSimulationTripleUmatan {
public:
    static constexpr int32_t Finished = 0;     // also when no day could be simulated
    static constexpr int32_t Canceled = -901;  // the progress window's Cancel
    static constexpr int32_t NoData = -902;    // no triple-umatan file or no line in it
    static constexpr int32_t Failed = -999;    // an error inside the loop, reported
    static constexpr size_t MinLineLength = 7213;

    TBakenSimulationTripleUmatan();
    ~TBakenSimulationTripleUmatan();
    TBakenSimulationTripleUmatan(const TBakenSimulationTripleUmatan&) = delete;
    TBakenSimulationTripleUmatan& operator=(const TBakenSimulationTripleUmatan&) = delete;

    // The whole run, reporting to the view; boxes, the end sound and pumping
    // go through the UI services. The model and the payout lookup live for
    // the run only. Re-entry is refused with Failed.
    int32_t Run(const TBakenSimulationTripleUmatanRunJoken& joken, TBakenSimulationTripleUmatanView& view);
    bool Running() const { return running_; }

    // Loads the day's three races in back-test mode (index code, index kind,
    // day, record, correction, formula): 0 or the model's code. Tests and
    // benchmarks fill the races by hand instead.
    using TLoader = std::function<int32_t(TRaceTripleUmatan& race, const std::string& sisuCode, int32_t kind,
                                          TDateTime day, const std::string& record, bool useHosei, uint8_t formula)>;
    TLoader Loader;

    // The steps of a run, public for the tests.
    int32_t LoadTripleUmatanFile();
    int32_t ExecSimulation();
    int32_t MakeKaime();
    int32_t CollectKaime();
    int32_t DecideKonyuKaime();
    void AddResultRow(const std::string& key, const std::string& record);

    // The paid items of a record up to the first blank or damaged one: the
    // six horses, the payout per 100 yen.
    struct TPaidItem {
        std::array<int, 6> Horses{};
        int32_t Haraimodoshi = 0;
    };
    static std::vector<TPaidItem> PaidItems(const std::string& record);

    // The day's lists, kept with the window between runs.
    TTempKaime Temp;
    TTohyoKaimeList Tohyo;
    std::vector<std::string> Lines;

private:
    using TTally = TBakenSimulationLegsTally;
    void Judge(const std::string& record, TTally& day);
    std::string RaceTexts(const std::string& record, TDateTime day, std::array<std::string, 4>& cells);
    std::string YosoOddsText(const std::string& record) const;
    static std::string RealOddsText(const std::string& record);
    void Report(const std::exception& e) const;

    TBakenSimulationTripleUmatanRunJoken joken_;
    TChushutsuJoken chushutsu_;
    TBakenSimulationTripleUmatanView* view_ = nullptr;
    std::unique_ptr<TBakenNaviTripleUmatan> navi_;  // the model and the extraction loop
    std::unique_ptr<THaito> haito_;
    bool running_ = false;

    TTally row_, total_;
    TBakenSimulationLegsRuikei ruikei_;
    bool loadedAny_ = false;
    TDateTime day_;  // the day of the line in hand, for the error report
};
