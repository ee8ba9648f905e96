#pragma once
// One set of WIN5 back-test conditions and its condition file (".dat"):
// section "SimulationJoken", keys "SimulationJokenWin5" + field name.
#include <string>

#include "strategy/ClassChushutsuJoken.h"
#include "strategy/SimulationJokenKeys.h"

#define QV_SIMULATION_JOKEN_WIN5_FIELDS(X) QV_SIMJOKEN_DATES(X) QV_SIMJOKEN_SHORT_TAIL(X)

class TSimulationJokenWin5 {
public:
    struct _SimulationJokenRec {
        QV_SIMULATION_JOKEN_WIN5_FIELDS(QV_SIMJOKEN_FIELD)
        // The window's win-rate formula position; never in the file, kept by Clear.
        int32_t TanshoRitsuKeisanIndex = 0;
        bool operator==(const _SimulationJokenRec&) const = default;
    };
    using TKey = SimulationJokenKeys::TKey<_SimulationJokenRec>;

    TSimulationJokenWin5();
    ~TSimulationJokenWin5();  // clears gSimulationJokenWin5 when it points here
    TSimulationJokenWin5(const TSimulationJokenWin5&) = delete;
    TSimulationJokenWin5& operator=(const TSimulationJokenWin5&) = delete;

    // Texts empty, switches off, indexes and coefficients 0, HoseiNyuryoku on.
    void Clear();
    // 0; -902 when the file does not exist; -999 when it cannot be read or a
    // small number is outside 0-255. Only 0 changes the record.
    int LoadFromFile(const std::string& fileName);
    // 0 or -999; the other keys and sections of an existing file stay.
    int SaveToFile(const std::string& fileName) const;

    TChushutsuJokenValues ToChushutsuJoken() const { return SimulationJokenKeys::ShortFrameToValues(Rec); }
    void FromChushutsuJoken(const TChushutsuJokenValues& values) { SimulationJokenKeys::ShortFrameFromValues(values, Rec); }

    static const std::vector<TKey>& Keys();

    _SimulationJokenRec Rec;
};

// The WIN5 back-test window's conditions while it is open.
extern TSimulationJokenWin5* gSimulationJokenWin5;
