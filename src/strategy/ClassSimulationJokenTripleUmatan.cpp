/*
 * Holds the conditions of one triple-umatan back-test and clears, loads and saves them through a
 * key table expanded from the field list. Its racecourse list and carry-over switch are marked
 * Keep in that list, so clearing leaves them as they are.
 */
#include "strategy/ClassSimulationJokenTripleUmatan.h"

TSimulationJokenTripleUmatan* gSimulationJokenTripleUmatan = nullptr;

namespace {

using Rec = TSimulationJokenTripleUmatan::_SimulationJokenRec;
using SimulationJokenKeys::TOnClear;

#define QV_KEY(type, name, def, clear) \
    TSimulationJokenTripleUmatan::TKey("SimulationJokenTripleUmatan" #name, &Rec::name, def, TOnClear::clear),

const std::vector<TSimulationJokenTripleUmatan::TKey> kKeys = {QV_SIMULATION_JOKEN_TRIPLE_UMATAN_FIELDS(QV_KEY)};

#undef QV_KEY

}  // namespace

TSimulationJokenTripleUmatan::TSimulationJokenTripleUmatan() {
    // Clear skips JoNo, so the default course list has to be set explicitly here; Clear alone
    // would not supply it.
    SetDefaultJoNo();
    Clear();
}

TSimulationJokenTripleUmatan::~TSimulationJokenTripleUmatan() {
    // Another instance may have taken the pointer over; it is then left untouched.
    if (gSimulationJokenTripleUmatan == this) gSimulationJokenTripleUmatan = nullptr;
}

const std::vector<TSimulationJokenTripleUmatan::TKey>& TSimulationJokenTripleUmatan::Keys() { return kKeys; }

void TSimulationJokenTripleUmatan::Clear() { SimulationJokenKeys::Clear(Rec, kKeys); }

void TSimulationJokenTripleUmatan::SetDefaultJoNo() { Rec.JoNo = QV_TRIPLE_UMATAN_DEFAULT_JONO; }

int TSimulationJokenTripleUmatan::LoadFromFile(const std::string& fileName) {
    return SimulationJokenKeys::Load(fileName, Rec, kKeys);
}

int TSimulationJokenTripleUmatan::SaveToFile(const std::string& fileName) const {
    return SimulationJokenKeys::Save(fileName, Rec, kKeys);
}
