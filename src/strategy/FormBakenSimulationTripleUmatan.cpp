/*
 * Fits the shared back-test window with its own grid, condition record and simulation. Settings
 * live in two places: the racecourse codes in joken_->Rec.JoNo, edited through a separate dialog,
 * and the carry-over flag in its check box, copied to the record only when a file is saved. For a
 * run, ReadFamilyRunJoken gathers both into RunJoken, and Runner passes the condition it is given
 * to Simulation.Run.
 */
#include "strategy/FormBakenSimulationTripleUmatan.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "app/ClassConfig.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/FormFukusuJoSentaku.h"

using namespace BakenSimulationLegsForm;

namespace {

const char* const GridHeaders[TripleUmatanSimCols] = {
    "日付",     "1R",       "2R",     "3R",   "キャリーオーバー", "総組合せ数", "ころがしオッズ", "予測オッズ", "リアルオッズ",
    "購入点数", "的中",     "購入金額", "配当金", "的中率合計",       "的中率",     "収支",           "累計"};
// Matched with GridHeaders by position: the fifth entry, 100, belongs to キャリーオーバー and the
// eleventh, 32, to 的中. A column added to one array needs its counterpart in the other, as a short
// list still compiles and is padded with zeros or nulls.
const int GridWidths[TripleUmatanSimCols] = {70, 60, 60, 60, 100, 70, 80, 70, 70, 70, 32, 72, 72, 70, 50, 72, 78};

const TfrmBakenSimulationLegs::TFamily Family{
    "frmBakenSimulationTripleUmatan",
    TfrmBakenSimulationTripleUmatan::Caption,
    "SimulationJokenTripleUmatan",
    "SimulationJokenTripleUmatan",
    {{"計のみ", "開催毎", "月毎"}, TripleUmatanSimCols, GridHeaders, GridWidths, nullptr, "的中率調整オプション対象外"},
    10,
    3,
    11,
    4};

// The index family chosen last, kept while the program runs.
int gSisuIndex = 0;

}  // namespace

// Open comes last because the load, save and clear functions below use joken_ without a null
// check, and Runner should be in place by then too.
TfrmBakenSimulationTripleUmatan::TfrmBakenSimulationTripleUmatan(QWidget* parent)
    : TBakenSimulationTripleUmatanWindow(Family, parent) {
    joken_ = std::make_unique<TSimulationJokenTripleUmatan>();
    joken_->Clear();
    gSimulationJokenTripleUmatan = joken_.get();
    // Captures this, so Runner must not be called once the form is gone.
    Runner = [this](const TBakenSimulationTripleUmatanRunJoken& joken, TBakenSimulationTripleUmatanView& view) {
        return Simulation.Run(joken, view);
    };
    Open();
}

TfrmBakenSimulationTripleUmatan::~TfrmBakenSimulationTripleUmatan() { ReleaseJoken(); }

void TfrmBakenSimulationTripleUmatan::ReleaseJoken() {
    // Clears the global only if it still points to this form's record. If form B was built after
    // form A, the global belongs to B, and destroying A must leave it alone.
    if (gSimulationJokenTripleUmatan == joken_.get()) gSimulationJokenTripleUmatan = nullptr;
}

// Returns a reference to one variable shared by all instances, so an index written through it
// carries over to the next form opened.
int& TfrmBakenSimulationTripleUmatan::KeptSisuIndex() { return gSisuIndex; }

// The racecourses and the carry-over box sit under the period.
void TfrmBakenSimulationTripleUmatan::BuildUnderDate(QBoxLayout* left) {
    auto* jl = new QHBoxLayout;
    jl->addWidget(Label(this, "競馬場："));
    btnFukusuJoSentaku = Named(new QPushButton(Q("複数選択"), this), "btnFukusuJoSentaku");
    jl->addWidget(btnFukusuJoSentaku);
    chkCarryOverOnly = Named(new QCheckBox(Q("キャリーオーバー時のみ買う"), this), "chkCarryOverOnly");
    jl->addWidget(chkCarryOverOnly);
    jl->addStretch();
    left->addLayout(jl);
    connect(btnFukusuJoSentaku, &QPushButton::clicked, this, &TfrmBakenSimulationTripleUmatan::btnFukusuJoSentakuClick);
}

void TfrmBakenSimulationTripleUmatan::LoadFamilyLastJoken(TConfig& c) {
    joken_->Rec.JoNo = c.SimulationJokenTripleUmatanJoNo;
    // With no saved racecourses, the default set is used in place of an empty one.
    if (joken_->Rec.JoNo.empty()) joken_->SetDefaultJoNo();
    chkCarryOverOnly->setChecked(c.SimulationJokenTripleUmatanCarryOverOnly);
}

void TfrmBakenSimulationTripleUmatan::SaveFamilyLastJoken(TConfig& c) {
    c.SimulationJokenTripleUmatanJoNo = joken_->Rec.JoNo;
    c.SimulationJokenTripleUmatanCarryOverOnly = chkCarryOverOnly->isChecked();
}

void TfrmBakenSimulationTripleUmatan::ClearFamilyJoken() {
    chkCarryOverOnly->setChecked(false);
    joken_->SetDefaultJoNo();
}

void TfrmBakenSimulationTripleUmatan::ReadFamilyRunJoken() {
    RunJoken.CarryOverOnly = chkCarryOverOnly->isChecked();
    // The two-character pieces of JoNo, each once, in order.
    std::vector<std::string>& list = RunJoken.Keibajo;
    // RunJoken is reused from run to run, so the previous run's codes have to go first.
    list.clear();
    const std::string& jo = joken_->Rec.JoNo;
    // "050605" gives 05 and 06, the repeated 05 being skipped; a single leftover character is
    // ignored. Writing the test as i + 2 <= size also keeps an empty string out of the loop, where
    // size - 2 would wrap round.
    for (size_t i = 0; i + 2 <= jo.size(); i += 2) {
        const std::string code = jo.substr(i, 2);
        if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
    }
}

int TfrmBakenSimulationTripleUmatan::SaveJokenFile(const std::string& file) {
    ToRecord(*joken_);
    // The check box holds the live value, so it is copied just before writing. JoNo needs no such
    // step, being kept in the record itself.
    joken_->Rec.CarryOverOnly = chkCarryOverOnly->isChecked();
    return joken_->SaveToFile(file);
}

int TfrmBakenSimulationTripleUmatan::LoadJokenFile(const std::string& file) {
    const int result = joken_->LoadFromFile(file);
    // On failure the controls keep their contents and the caller gets the error code unchanged.
    if (result != 0) return result;
    chkCarryOverOnly->setChecked(joken_->Rec.CarryOverOnly);
    FromRecord(*joken_);
    return result;
}

void TfrmBakenSimulationTripleUmatan::btnFukusuJoSentakuClick() {
    // The dialog is a child of this form while it is open, so a second click during its modal loop
    // finds it by name and does nothing. Being a local object, it is destroyed on return, which
    // lets the button work again.
    if (findChild<TfrmFukusuJoSentaku*>(QStringLiteral("frmFukusuJoSentaku"))) return;
    TfrmFukusuJoSentaku dialog(this, joken_.get());
    dialog.LoadTripleUmatanJo();
    dialog.ShowModal();
}
