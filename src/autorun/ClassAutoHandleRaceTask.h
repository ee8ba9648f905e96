#pragma once
// The processing of one race of an automatic run or a past-day simulation:
// live data and odds, the race reloaded, a changed course dropped, each
// matching condition applied in turn (odds, the zero-odds wait, voting place,
// sale, going, runners, index and correction data, win rates, rate filters,
// hit rates and target horses, bets, sum checks), the tickets turned into
// bet lines per voting account, merged when so set, voted (automatic run
// only), listed and reported, and the race marked processed. Installed into
// the run as its race task; owns the race object, the candidate and ticket
// lists, the listings and the votes of the run.
#include <cstdint>
#include <functional>
#include <string>

#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/ClassAutoHandleKaime.h"
#include "autorun/ClassAutoHandleListing.h"
#include "autorun/ClassAutoHandleSisu.h"
#include "autorun/ClassAutoHandleTohyo.h"
#include "autorun/UnitAutoHandleServices.h"
#include "race/ClassRace.h"
#include "race/ClassTempKaime.h"
#include "voting/ClassTohyoKaime.h"

class TAutoHandle;

class TAutoHandleRaceTask : public TAutoRaceTask {
public:
    explicit TAutoHandleRaceTask(TAutoHandle& run);
    ~TAutoHandleRaceTask() override;
    TAutoHandleRaceTask(const TAutoHandleRaceTask&) = delete;
    TAutoHandleRaceTask& operator=(const TAutoHandleRaceTask&) = delete;

    TRace Race;
    TTempKaime Temp;
    TTohyoKaime Kaime;
    TAutoHandleJoken Joken;  // the working condition of the race being processed
    TAutoHandleListing Listing;
    TAutoHandleTohyo Tohyo;
    TAutoHandleSisu Sisu;
    TAutoHandleKaime KaimeBuilder;

    // The bet construction of one condition; KaimeBuilder's unless replaced.
    struct TKaimeSteps {
        std::function<void()> ApplyKishuHenkoJogai;
        std::function<void()> SelectTaishoBa;
        // 0; -902 no bets; any other code a failed extraction.
        std::function<int32_t(uint8_t kakeshiki)> MakeKaime;
    };
    TKaimeSteps KaimeSteps;
    TTohyoMatomeSet Matome;
    std::string TohyoReport;

    void TohyoTask(TAutoHandle& run, size_t index) override;
    // The race's processing: 0, -900 or -902 from the step that ended it,
    // -999 after an exception.
    int32_t Process(size_t index);
    // 3000 lines each for a course code above 10, else 9000; all empty.
    static void InitMatomeWork(int courseCode, TTohyoMatomeSet& works);

private:
    int32_t Steps(size_t index, bool& keepPending, bool& voted);
    // How condition k ended (went through, dropped, the loop left, the race
    // ended with conditionCode_).
    int32_t Condition(size_t index, size_t k, bool& keepPending);
    void CancelNotice(const std::string& text);
    void Log(const std::string& text, uint8_t blank = 0, bool timed = true, bool indented = false);
    std::string RaceName() const;

    TAutoHandle& run_;
    size_t index_ = 0;
    int32_t conditionCode_ = 0;
};
