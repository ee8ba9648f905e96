#pragma once
// The conditions of one triple-umatan back-test and its condition file
// (".dat"): section "SimulationJoken", keys "SimulationJokenTripleUmatan" +
// field name.
#include <string>

#include "strategy/ClassChushutsuJoken.h"
#include "strategy/SimulationJokenKeys.h"

// 門別, 浦和, 船橋, 大井, 川崎
#define QV_TRIPLE_UMATAN_DEFAULT_JONO "3042434445"

// JoNo (two-digit course codes one after another) and CarryOverOnly survive Clear.
#define QV_SIMULATION_JOKEN_TRIPLE_UMATAN_FIELDS(X)                                                   \
    QV_SIMJOKEN_DATES(X)                                                                              \
    X(Text, JoNo, QV_TRIPLE_UMATAN_DEFAULT_JONO, Keep) X(Switch, CarryOverOnly, 0, Keep)              \
    QV_SIMJOKEN_SHORT_TAIL(X)

class TSimulationJokenTripleUmatan {
public:
    struct _SimulationJokenRec {
        QV_SIMULATION_JOKEN_TRIPLE_UMATAN_FIELDS(QV_SIMJOKEN_FIELD)
        // The window's win-rate formula position; never in the file, kept by Clear.
        int32_t TanshoRitsuKeisanIndex = 0;
        bool operator==(const _SimulationJokenRec&) const = default;
    };
    using TKey = SimulationJokenKeys::TKey<_SimulationJokenRec>;

    TSimulationJokenTripleUmatan();  // cleared, with the default racecourse list
    ~TSimulationJokenTripleUmatan();  // clears gSimulationJokenTripleUmatan when it points here
    TSimulationJokenTripleUmatan(const TSimulationJokenTripleUmatan&) = delete;
    TSimulationJokenTripleUmatan& operator=(const TSimulationJokenTripleUmatan&) = delete;

    // Texts empty, switches off, indexes and coefficients 0, HoseiNyuryoku on;
    // JoNo and CarryOverOnly keep their values.
    void Clear();
    void SetDefaultJoNo();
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

// The triple-umatan back-test window's conditions while it is open.
extern TSimulationJokenTripleUmatan* gSimulationJokenTripleUmatan;
