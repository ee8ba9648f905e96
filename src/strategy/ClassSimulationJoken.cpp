/*
 * Holds one set of back-test conditions and moves it between memory, a condition file and the
 * extraction panel. A single field list expands both into the members of the record and into the
 * key table here, and clearing, loading and saving walk that table, so a field added to the list
 * takes part in all of them. The target-horse rules are the tail of the table and can be cleared
 * alone. A second, smaller table pairs the panel's rows with their record fields for both
 * directions of the copy.
 */
#include "strategy/ClassSimulationJoken.h"

#include <algorithm>

TSimulationJoken* gSimulationJoken = nullptr;

namespace {

using Rec = TSimulationJoken::_SimulationJokenRec;
using SimulationJokenKeys::TOnClear;

// The key is the prefix joined to the field name by stringizing: TohyoAreaIndex becomes
// "SimulationJokenTohyoAreaIndex". Renaming a field therefore changes the key in the files.
#define QV_KEY(type, name, def, clear) \
    TSimulationJoken::TKey("SimulationJoken" #name, &Rec::name, def, TOnClear::clear),

const std::vector<TSimulationJoken::TKey> kKeys = {QV_SIMULATION_JOKEN_FIELDS(QV_KEY)};

#undef QV_KEY

// The target-horse rules run from the 通常 group to the end of the table.
size_t TaishoBaFrom() {
    // Searched once, on the first call, and kept. The start is found by key name, so fields may be
    // added before it freely, but a field placed after it is cleared with the target-horse rules.
    static const size_t from = static_cast<size_t>(
        std::find_if(kKeys.begin(), kKeys.end(),
                     [](const TSimulationJoken::TKey& k) { return std::string_view(k.Name) == "SimulationJokenTsuJoRuleNumOrder1"; }) -
        kKeys.begin());
    return from;
}

// The rows the record holds, each with its pair of texts and its range switch.
struct TRowFields {
    TJokenRow Row;
    std::string Rec::*Lower;
    std::string Rec::*Upper;
    bool Rec::*Range;
};
const TRowFields kRows[] = {
    {TJokenRow::TekichuRitsu, &Rec::TekichuRitsu1, &Rec::TekichuRitsu2, &Rec::TekichuRitsuRange},
    {TJokenRow::HeikinTekichuRitsu, &Rec::HeikinTekichuRitsuKeisu1, &Rec::HeikinTekichuRitsuKeisu2, &Rec::HeikinTekichuRitsuRange},
    {TJokenRow::Kitaichi, &Rec::Kitaichi1, &Rec::Kitaichi2, &Rec::KitaichiRange},
    {TJokenRow::Hyoukachi, &Rec::Hyoukachi1, &Rec::Hyoukachi2, &Rec::HyoukachiRange},
    {TJokenRow::Odds, &Rec::Odds1, &Rec::Odds2, &Rec::OddsRange},
    {TJokenRow::TekichuRitsuGokei, &Rec::TekichuRitsuGokei1, &Rec::TekichuRitsuGokei2, &Rec::TekichuRitsuGokeiRange},
    {TJokenRow::TekichuRitsuGokeiTHTR, &Rec::TekichuRitsuGokeiTHTR1, &Rec::TekichuRitsuGokeiTHTR2, &Rec::TekichuRitsuGokeiTHTRRange},
    {TJokenRow::KitaichiGokei, &Rec::KitaichiGokei1, &Rec::KitaichiGokei2, &Rec::KitaichiGokeiRange},
};

}  // namespace

TSimulationJoken::TSimulationJoken() { Clear(); }

TSimulationJoken::~TSimulationJoken() {
    // The pointer is reset only while it names this object, so destroying another instance leaves
    // it alone.
    if (gSimulationJoken == this) gSimulationJoken = nullptr;
}

const std::vector<TSimulationJoken::TKey>& TSimulationJoken::Keys() { return kKeys; }

void TSimulationJoken::Clear() {
    SimulationJokenKeys::Clear(Rec, kKeys);
    ClearTaishoBa();
}

void TSimulationJoken::ClearTaishoBa() { SimulationJokenKeys::Clear(Rec, kKeys, TaishoBaFrom()); }

int TSimulationJoken::LoadFromFile(const std::string& fileName) { return SimulationJokenKeys::Load(fileName, Rec, kKeys); }

int TSimulationJoken::SaveToFile(const std::string& fileName) const { return SimulationJokenKeys::Save(fileName, Rec, kKeys); }

TChushutsuJokenValues TSimulationJoken::ToChushutsuJoken() const {
    TChushutsuJokenValues v;
    // Rows are addressed through member pointers, so this loop and the one in FromChushutsuJoken
    // cannot drift apart. The two Enabled switches belong to no row and are copied by hand.
    for (const TRowFields& r : kRows) v.Row(r.Row) = {Rec.*r.Lower, Rec.*r.Upper, Rec.*r.Range};
    v.HeikinTekichuRitsuEnabled = Rec.HeikinTekichuRitsuEnabled;
    v.TekichuRitsuGokeiTHTREnabled = Rec.TekichuRitsuGokeiTHTREnabled;
    return v;
}

void TSimulationJoken::FromChushutsuJoken(const TChushutsuJokenValues& values) {
    for (const TRowFields& r : kRows) {
        const TJokenBounds& b = values.Row(r.Row);
        Rec.*r.Lower = b.Lower;
        Rec.*r.Upper = b.Upper;
        Rec.*r.Range = b.Range;
    }
    Rec.HeikinTekichuRitsuEnabled = values.HeikinTekichuRitsuEnabled;
    Rec.TekichuRitsuGokeiTHTREnabled = values.TekichuRitsuGokeiTHTREnabled;
}
