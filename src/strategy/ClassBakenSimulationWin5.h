#pragma once
// The WIN5 back-test run: the days of the WIN5 file within the period, each
// day's five legs loaded in back-test mode, the target horses narrowed, the
// combinations collected on the WIN5 navigation's extraction loop, stakes
// and tickets, the day conditions, the tickets judged against the day's WIN5
// payouts, and rows and totals by day, by month or as totals only, handed to
// the window's view. The run reads only its conditions, copied out of the
// window when it starts, never a widget.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/ClassHaitoWin5.h"
#include "race/ClassTempKaime.h"
#include "race/ClassTohyoKaimeList.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/UnitBakenSimulationLegs.h"

class TBakenNaviWin5;
class THaito;
class TRace;
class TRaceWin5;

struct TBakenSimulationWin5RunJoken : TBakenSimulationLegsRunJoken {};

constexpr int Win5SimCols = 19;

using TBakenSimulationWin5Row = TBakenSimulationLegsRow<Win5SimCols>;
using TBakenSimulationWin5Totals = TBakenSimulationLegsTotals;
using TBakenSimulationWin5View = TBakenSimulationLegsView<TBakenSimulationWin5Row>;

class TBakenSimulationWin5 {
public:
    static constexpr int32_t Finished = 0;     // also when no day could be simulated
    static constexpr int32_t Canceled = -901;  // the progress window's Cancel
    static constexpr int32_t NoData = -902;    // no WIN5 file or no line in it
    static constexpr int32_t Failed = -999;    // an error inside the loop, reported
    static constexpr size_t MinLineLength = 7213;

    TBakenSimulationWin5();
    ~TBakenSimulationWin5();
    TBakenSimulationWin5(const TBakenSimulationWin5&) = delete;
    TBakenSimulationWin5& operator=(const TBakenSimulationWin5&) = delete;

    // The whole run, reporting to the view; boxes, the end sound and pumping
    // go through the UI services. The race object, the WIN5 model and the
    // payout lookup live for the run only. Re-entry is refused with Failed.
    int32_t Run(const TBakenSimulationWin5RunJoken& joken, TBakenSimulationWin5View& view);
    bool Running() const { return running_; }

    // Loads the day's five legs in back-test mode (index code, index kind,
    // day, record, correction, formula): 0 or the model's code. Tests and
    // benchmarks fill the legs by hand instead.
    using TLoader = std::function<int32_t(TRaceWin5& race, const std::string& sisuCode, int32_t kind, TDateTime day,
                                          const std::string& record, bool useHosei, uint8_t formula)>;
    TLoader Loader;

    // The steps of a run, public for the tests.
    int32_t LoadWin5File();
    int32_t ExecSimulation();
    int32_t MakeKaime();
    int32_t SetTaishoBa();
    int32_t CollectKaime();
    int32_t DecideKonyuKaime();
    void AddResultRow(const std::string& key, const std::string& record);
    std::string GetTancoroOddsText() const;
    std::string GetYosoOddsText(const std::string& record) const;
    std::string GetRealOddsText(const std::string& record) const;

    // The day's lists, kept with the window between runs.
    TTempKaime Temp;
    TTohyoKaimeList Tohyo;
    std::vector<std::string> Lines;

private:
    using TTally = TBakenSimulationLegsTally;
    void Judge(const std::string& record, TTally& day);
    void ShowTotals();
    void Report(const std::exception& e) const;

    TBakenSimulationWin5RunJoken joken_;
    TChushutsuJoken chushutsu_;
    TBakenSimulationWin5View* view_ = nullptr;
    std::unique_ptr<TBakenNaviWin5> navi_;  // the WIN5 model and the extraction loop
    std::unique_ptr<TRace> race_;           // the winners' popularity
    std::unique_ptr<THaito> haito_;
    TWin5HaitoTable payouts_;
    bool running_ = false;

    std::string sisuCode_;
    int32_t sisuKind_ = 0;
    bool useHosei_ = false;
    uint8_t tekichu_ = 0;  // legs hit of the day judged last
    std::array<std::array<double, 3>, 5> winnerOdds_{};
    TTally row_, total_;
    TBakenSimulationLegsRuikei ruikei_;
    bool loadedAny_ = false;
    TDateTime day_;  // the day of the line in hand, for the error report
};
