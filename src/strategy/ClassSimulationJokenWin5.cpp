/*
 * Holds one set of WIN5 back-test conditions and clears, loads and saves them through a key table
 * expanded from the field list, so record members and file keys stay in step.
 */
#include "strategy/ClassSimulationJokenWin5.h"

TSimulationJokenWin5* gSimulationJokenWin5 = nullptr;

namespace {

using Rec = TSimulationJokenWin5::_SimulationJokenRec;
using SimulationJokenKeys::TOnClear;

#define QV_KEY(type, name, def, clear) \
    TSimulationJokenWin5::TKey("SimulationJokenWin5" #name, &Rec::name, def, TOnClear::clear),

const std::vector<TSimulationJokenWin5::TKey> kKeys = {QV_SIMULATION_JOKEN_WIN5_FIELDS(QV_KEY)};

#undef QV_KEY

}  // namespace

TSimulationJokenWin5::TSimulationJokenWin5() { Clear(); }

TSimulationJokenWin5::~TSimulationJokenWin5() {
    // Compared first, so that the end of one instance does not unhook another that is registered.
    if (gSimulationJokenWin5 == this) gSimulationJokenWin5 = nullptr;
}

const std::vector<TSimulationJokenWin5::TKey>& TSimulationJokenWin5::Keys() { return kKeys; }

void TSimulationJokenWin5::Clear() { SimulationJokenKeys::Clear(Rec, kKeys); }

int TSimulationJokenWin5::LoadFromFile(const std::string& fileName) { return SimulationJokenKeys::Load(fileName, Rec, kKeys); }

int TSimulationJokenWin5::SaveToFile(const std::string& fileName) const { return SimulationJokenKeys::Save(fileName, Rec, kKeys); }
