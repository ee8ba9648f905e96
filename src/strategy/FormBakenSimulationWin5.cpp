/*
 * Builds the WIN5 back-test window from a fixed family description and connects it to its run and
 * its condition record. The constructor creates the record, publishes it through
 * gSimulationJokenWin5 and installs Runner before it calls Open(). Saving copies the controls into
 * the record first, and loading copies the record back to them.
 */
#include "strategy/FormBakenSimulationWin5.h"

#include "app/ClassConfig.h"
#include "strategy/ClassSimulationJokenWin5.h"

namespace {

const char* const GridHeaders[Win5SimCols] = {
    "日付",     "1R",       "2R",       "3R",         "4R",     "5R",   "キャリーオーバー", "総組合せ数",
    "単コロオッズ", "予測オッズ", "リアルオッズ", "購入点数", "的中", "購入金額", "配当金",           "的中率合計",
    "的中率",   "収支",     "累計"};
// Parallel to GridHeaders: index 6, for example, pairs the carry-over header with width 100.
const int GridWidths[Win5SimCols] = {70, 50, 50, 50, 50, 50, 100, 70, 80, 70, 70, 70, 32, 80, 72, 80, 64, 72, 78};

const TfrmBakenSimulationLegs::TFamily Family{
    "frmBakenSimulationWin5",
    TfrmBakenSimulationWin5::Caption,
    "SimulationJokenWin5",
    "SimulationJokenWin5",
    {{"計のみ", "日毎", "月毎"}, Win5SimCols, GridHeaders, GridWidths, nullptr, nullptr},
    12,
    5,
    13,
    6};

}  // namespace

TfrmBakenSimulationWin5::TfrmBakenSimulationWin5(QWidget* parent) : TBakenSimulationWin5Window(Family, parent) {
    joken_ = std::make_unique<TSimulationJokenWin5>();
    joken_->Clear();
    gSimulationJokenWin5 = joken_.get();
    Runner = [this](const TBakenSimulationWin5RunJoken& joken, TBakenSimulationWin5View& view) {
        return Simulation.Run(joken, view);
    };
    Open();
}

TfrmBakenSimulationWin5::~TfrmBakenSimulationWin5() { ReleaseJoken(); }

void TfrmBakenSimulationWin5::ReleaseJoken() {
    // The global is cleared only while it still points at this window's record, so another
    // window's pointer survives.
    if (gSimulationJokenWin5 == joken_.get()) gSimulationJokenWin5 = nullptr;
}

int& TfrmBakenSimulationWin5::KeptSisuIndex() { return gConfig->SelectSisuIndexSimulationWin5; }

int TfrmBakenSimulationWin5::SaveJokenFile(const std::string& file) {
    ToRecord(*joken_);
    return joken_->SaveToFile(file);
}

int TfrmBakenSimulationWin5::LoadJokenFile(const std::string& file) {
    const int result = joken_->LoadFromFile(file);
    // After a failed load the controls keep what they showed.
    if (result == 0) FromRecord(*joken_);
    return result;
}
