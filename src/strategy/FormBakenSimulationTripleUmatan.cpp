#include "strategy/FormBakenSimulationTripleUmatan.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormProgress.h"
#include "app/KeyFilterQt.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "app/jString.h"
#include "index/ClassSisu.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRaceLegs.h"
#include "race/UnitRaceLists.h"
#include "strategy/ClassBakenNaviLegs.h"
#include "strategy/FormFukusuJoSentaku.h"
#include "strategy/ClassSimulationJokenTripleUmatan.h"
#include "strategy/FormBakenSimulationLegs.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenSimulationJoken.h"

using namespace BakenSimulationLegsForm;

namespace {

const char* const GridHeaders[TripleUmatanSimCols] = {
    "日付",     "1R",       "2R",     "3R",   "キャリーオーバー", "総組合せ数", "ころがしオッズ", "予測オッズ", "リアルオッズ",
    "購入点数", "的中",     "購入金額", "配当金", "的中率合計",       "的中率",     "収支",           "累計"};
const int GridWidths[TripleUmatanSimCols] = {70, 60, 60, 60, 100, 70, 80, 70, 70, 70, 32, 72, 72, 70, 50, 72, 78};

// The index family chosen last, kept while the program runs.
int gSisuIndex = 0;

const char* const WaitMessage = "しばらくお待ち下さい";

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(TfrmBakenSimulationTripleUmatan::Caption, text);
}

}  // namespace

TfrmBakenSimulationTripleUmatan::TfrmBakenSimulationTripleUmatan(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBakenSimulationTripleUmatan"));
    setWindowTitle(Q(Caption));
    setAttribute(Qt::WA_DeleteOnClose);
    // The run's errors are to be seen.
    if (gErrorLog) gErrorLog->SetShowDialog(true);
    Log("起動");
    joken_ = std::make_unique<TSimulationJokenTripleUmatan>();
    joken_->Clear();
    gSimulationJokenTripleUmatan = joken_.get();
    Runner = [this](const TBakenSimulationTripleUmatanRunJoken& joken, TBakenSimulationTripleUmatanView& view) {
        return Simulation.Run(joken, view);
    };
    PickSaveFile = [this](std::string& file) { return PickFile(this, true, JokenFolder(), file); };
    PickOpenFile = [this](std::string& file) { return PickFile(this, false, JokenFolder(), file); };

    // The racecourses and the carry-over box sit under the period.
    auto underDate = [this](QBoxLayout* left) {
        auto* jl = new QHBoxLayout;
        jl->addWidget(Label(this, "競馬場："));
        btnFukusuJoSentaku = Named(new QPushButton(Q("複数選択"), this), "btnFukusuJoSentaku");
        jl->addWidget(btnFukusuJoSentaku);
        chkCarryOverOnly = Named(new QCheckBox(Q("キャリーオーバー時のみ買う"), this), "chkCarryOverOnly");
        jl->addWidget(chkCarryOverOnly);
        jl->addStretch();
        left->addLayout(jl);
    };
    BuildControls(this, *this,
                  {{"計のみ", "開催毎", "月毎"}, TripleUmatanSimCols, GridHeaders, GridWidths, underDate,
                   "的中率調整オプション対象外"});
    for (QRadioButton* b : {radHaibunKinto, radHaibunTekichuRitsu})
        connect(b, &QRadioButton::clicked, this, [this] { KingakuRadioSelect(); });
    grdSimulation->OnColumnResized = [this](int) { grdSimulationDrawCell(); };

    connect(btnSimulate, &QPushButton::clicked, this, &TfrmBakenSimulationTripleUmatan::btnSimulateClick);
    connect(btnSaveJoken, &QPushButton::clicked, this, &TfrmBakenSimulationTripleUmatan::btnSaveJokenClick);
    connect(btnLoadJoken, &QPushButton::clicked, this, &TfrmBakenSimulationTripleUmatan::btnLoadJokenClick);
    connect(btnClearJoken, &QPushButton::clicked, this, &TfrmBakenSimulationTripleUmatan::btnClearJokenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenSimulationTripleUmatan::btnCloseClick);
    connect(btnFukusuJoSentaku, &QPushButton::clicked, this, &TfrmBakenSimulationTripleUmatan::btnFukusuJoSentakuClick);
    connect(cboSisuCode, &QComboBox::activated, this, [this] { cboSisuCodeChange(); });

    // The frame's upper factor field and its range box are used here.
    fraSimuJoken->chkHeikinTekichuRitsuRange->show();
    fraSimuJoken->ClearJoken();
    fraSimuJoken->SetHyoukachiVisible(false);
    FillCombos();
    LoadLastJoken();
    SetTanshoRitsuKeisanControls();
    ClearResult();
}

TfrmBakenSimulationTripleUmatan::~TfrmBakenSimulationTripleUmatan() {
    if (gSimulationJokenTripleUmatan == joken_.get()) gSimulationJokenTripleUmatan = nullptr;
}

std::string TfrmBakenSimulationTripleUmatan::JokenFolder() const {
    return (gConfig ? gConfig->AppDir : ProgramFolder()) + "/SimulationJokenTripleUmatan";
}

void TfrmBakenSimulationTripleUmatan::FillCombos() { BakenSimulationLegsForm::FillCombos(*this, "馬券シミュレーショントリプル馬単 - コンボ設定"); }

// ---- Opening and closing ---------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    BakenSimulationLegsForm::PlaceSimulationWindow(this);
    grdSimulationDrawCell();
}

void TfrmBakenSimulationTripleUmatan::closeEvent(QCloseEvent* event) {
    // The run pumps events with this window's objects in use.
    if (running_) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        Log("終了");
        if (gConfig) {
            BakenSimulationLegsForm::StoreSimulationPlacement(this);
            SaveLastJoken();
            gConfig->Save();
        }
        if (gSimulationJokenTripleUmatan == joken_.get()) gSimulationJokenTripleUmatan = nullptr;
    }
    QWidget::closeEvent(event);
}

int TfrmBakenSimulationTripleUmatan::ReflectConfigChange() {
    SetTanshoRitsuKeisanControls();
    fraSimuJoken->pnlKitaichiGokei->show();
    return 0;
}

// ---- Settings --------------------------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::LoadLastJoken() {
    if (!gConfig) return;
    const TConfig& c = *gConfig;
    edtYY1->setText(Q(c.SimulationJokenTripleUmatanYY1));
    edtMM1->setText(Q(c.SimulationJokenTripleUmatanMM1));
    edtDD1->setText(Q(c.SimulationJokenTripleUmatanDD1));
    edtYY2->setText(Q(c.SimulationJokenTripleUmatanYY2));
    edtMM2->setText(Q(c.SimulationJokenTripleUmatanMM2));
    edtDD2->setText(Q(c.SimulationJokenTripleUmatanDD2));
    joken_->Rec.JoNo = c.SimulationJokenTripleUmatanJoNo;
    if (joken_->Rec.JoNo.empty()) joken_->SetDefaultJoNo();
    chkCarryOverOnly->setChecked(c.SimulationJokenTripleUmatanCarryOverOnly);
    TChushutsuJokenValues v;
    v.TekichuRitsu = {c.SimulationJokenTripleUmatanTekichuRitsu1, c.SimulationJokenTripleUmatanTekichuRitsu2,
                      c.SimulationJokenTripleUmatanTekichuRitsuRange};
    v.Kitaichi = {c.SimulationJokenTripleUmatanKitaichi1, c.SimulationJokenTripleUmatanKitaichi2, c.SimulationJokenTripleUmatanKitaichiRange};
    v.Odds = {c.SimulationJokenTripleUmatanOdds1, c.SimulationJokenTripleUmatanOdds2, c.SimulationJokenTripleUmatanOddsRange};
    v.TekichuRitsuGokei = {c.SimulationJokenTripleUmatanTekichuRitsuGokei1, c.SimulationJokenTripleUmatanTekichuRitsuGokei2,
                           c.SimulationJokenTripleUmatanTekichuRitsuGokeiRange};
    v.HeikinTekichuRitsu = {c.SimulationJokenTripleUmatanHeikinTekichuRitsuKeisu, c.SimulationJokenTripleUmatanHeikinTekichuRitsuKeisu2,
                            c.SimulationJokenTripleUmatanHeikinTekichuRitsuRange};
    v.HeikinTekichuRitsuEnabled = c.SimulationJokenTripleUmatanHeikinTekichuRitsuEnabled;
    v.KitaichiGokei = {c.SimulationJokenTripleUmatanKitaichiGokei1, c.SimulationJokenTripleUmatanKitaichiGokei2,
                       c.SimulationJokenTripleUmatanKitaichiGokeiRange};
    v.HyoukachiVisible = false;
    fraSimuJoken->SetValues(v);
    (c.SimulationJokenTripleUmatanKingakuHaibunIndex == 1 ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    RunJoken.KingakuHaibun = c.SimulationJokenTripleUmatanKingakuHaibunIndex == 1 ? 1 : 0;
    edtHaibunKingaku->setText(Q(c.SimulationJokenTripleUmatanHaibunKingaku));
    Check(TekichuRitsuChoseiOption, c.SimulationJokenTripleUmatanTekichuRitsuChoseiOption);
    edtTekichuRitsuGensanKeisu->setText(Q(CoefText(c.SimulationJokenTripleUmatanTekichuRitsuGensanKeisu)));
    edtTekichuRitsuChoseiKeisu->setText(Q(CoefText(c.SimulationJokenTripleUmatanTekichuRitsuChoseiKeisu)));
    const int kind = c.SimulationJokenTripleUmatanTaishoBaTanRenFukuIndex;
    cboTanRenFuku->setCurrentIndex(kind >= 0 && kind <= 2 ? kind : 0);
    edtHeikinTekichuRitsuKeisu->setText(Q(c.SimulationJokenTripleUmatanTaishoBaHeikinTekichuRitsuKeisu));
    edtKitaichiFrom->setText(Q(c.SimulationJokenTripleUmatanTaishoBaKitaichiFrom));
    edtKitaichiTo->setText(Q(c.SimulationJokenTripleUmatanTaishoBaKitaichiTo));
    Check(ShukeiTanni, c.SimulationJokenTripleUmatanShukeiTanniIndex);
    chkHoseiNyuryoku->setChecked(c.SimulationJokenTripleUmatanHoseiNyuryoku);
    const int formula = c.SimulationJokenTripleUmatanTanshoRitsuKeisanIndex;
    cboTanshoRitsuKeisan->setCurrentIndex(formula >= 0 && formula < cboTanshoRitsuKeisan->count() ? formula
                                          : cboTanshoRitsuKeisan->count() > 0                       ? 0
                                                                                                    : -1);
    const int item = gSisuIndex;
    cboSisuCode->setCurrentIndex(item >= 0 && item < cboSisuCode->count() ? item : cboSisuCode->count() > 0 ? 0 : -1);
    cboSisuCodeChange();
}

void TfrmBakenSimulationTripleUmatan::SaveLastJoken() {
    if (!gConfig) return;
    TConfig& c = *gConfig;
    c.SimulationJokenTripleUmatanYY1 = S(edtYY1);
    c.SimulationJokenTripleUmatanMM1 = S(edtMM1);
    c.SimulationJokenTripleUmatanDD1 = S(edtDD1);
    c.SimulationJokenTripleUmatanYY2 = S(edtYY2);
    c.SimulationJokenTripleUmatanMM2 = S(edtMM2);
    c.SimulationJokenTripleUmatanDD2 = S(edtDD2);
    c.SimulationJokenTripleUmatanJoNo = joken_->Rec.JoNo;
    c.SimulationJokenTripleUmatanCarryOverOnly = chkCarryOverOnly->isChecked();
    const TChushutsuJokenValues v = fraSimuJoken->Values();
    c.SimulationJokenTripleUmatanTekichuRitsu1 = v.TekichuRitsu.Lower;
    c.SimulationJokenTripleUmatanTekichuRitsu2 = v.TekichuRitsu.Upper;
    c.SimulationJokenTripleUmatanTekichuRitsuRange = v.TekichuRitsu.Range;
    c.SimulationJokenTripleUmatanKitaichi1 = v.Kitaichi.Lower;
    c.SimulationJokenTripleUmatanKitaichi2 = v.Kitaichi.Upper;
    c.SimulationJokenTripleUmatanKitaichiRange = v.Kitaichi.Range;
    c.SimulationJokenTripleUmatanOdds1 = v.Odds.Lower;
    c.SimulationJokenTripleUmatanOdds2 = v.Odds.Upper;
    c.SimulationJokenTripleUmatanOddsRange = v.Odds.Range;
    c.SimulationJokenTripleUmatanTekichuRitsuGokei1 = v.TekichuRitsuGokei.Lower;
    c.SimulationJokenTripleUmatanTekichuRitsuGokei2 = v.TekichuRitsuGokei.Upper;
    c.SimulationJokenTripleUmatanTekichuRitsuGokeiRange = v.TekichuRitsuGokei.Range;
    c.SimulationJokenTripleUmatanHeikinTekichuRitsuEnabled = v.HeikinTekichuRitsuEnabled;
    c.SimulationJokenTripleUmatanHeikinTekichuRitsuKeisu = v.HeikinTekichuRitsu.Lower;
    c.SimulationJokenTripleUmatanHeikinTekichuRitsuKeisu2 = v.HeikinTekichuRitsu.Upper;
    c.SimulationJokenTripleUmatanHeikinTekichuRitsuRange = v.HeikinTekichuRitsu.Range;
    c.SimulationJokenTripleUmatanKitaichiGokei1 = v.KitaichiGokei.Lower;
    c.SimulationJokenTripleUmatanKitaichiGokei2 = v.KitaichiGokei.Upper;
    c.SimulationJokenTripleUmatanKitaichiGokeiRange = v.KitaichiGokei.Range;
    c.SimulationJokenTripleUmatanKingakuHaibunIndex = radHaibunTekichuRitsu->isChecked() ? 1 : 0;
    c.SimulationJokenTripleUmatanHaibunKingaku = S(edtHaibunKingaku);
    c.SimulationJokenTripleUmatanTekichuRitsuChoseiOption = static_cast<uint8_t>(std::max(0, TekichuRitsuChoseiOption->checkedId()));
    c.SimulationJokenTripleUmatanTekichuRitsuGensanKeisu = CoefOf(S(edtTekichuRitsuGensanKeisu));
    c.SimulationJokenTripleUmatanTekichuRitsuChoseiKeisu = CoefOf(S(edtTekichuRitsuChoseiKeisu));
    c.SimulationJokenTripleUmatanTaishoBaTanRenFukuIndex = cboTanRenFuku->currentIndex();
    c.SimulationJokenTripleUmatanTaishoBaHeikinTekichuRitsuKeisu = S(edtHeikinTekichuRitsuKeisu);
    c.SimulationJokenTripleUmatanTaishoBaKitaichiFrom = S(edtKitaichiFrom);
    c.SimulationJokenTripleUmatanTaishoBaKitaichiTo = S(edtKitaichiTo);
    c.SimulationJokenTripleUmatanShukeiTanniIndex = static_cast<uint8_t>(std::max(0, ShukeiTanni->checkedId()));
    c.SimulationJokenTripleUmatanHoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    c.SimulationJokenTripleUmatanTanshoRitsuKeisanIndex = cboTanshoRitsuKeisan->currentIndex();
    gSisuIndex = cboSisuCode->currentIndex();
}

// ---- Condition files -------------------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::ToRecord() {
    auto& r = joken_->Rec;
    r.YY1 = S(edtYY1);
    r.MM1 = S(edtMM1);
    r.DD1 = S(edtDD1);
    r.YY2 = S(edtYY2);
    r.MM2 = S(edtMM2);
    r.DD2 = S(edtDD2);
    r.CarryOverOnly = chkCarryOverOnly->isChecked();
    joken_->FromChushutsuJoken(fraSimuJoken->Values());
    r.KingakuHaibunIndex = radHaibunTekichuRitsu->isChecked() ? 1 : 0;
    r.HaibunKingaku = S(edtHaibunKingaku);
    r.SisuKubun = gSisu ? gSisu->GetSisuCodeForKeibajo(S(cboSisuCode)) : std::string();
    r.TekichuRitsuChoseiOptionIndex = static_cast<uint8_t>(std::max(0, TekichuRitsuChoseiOption->checkedId()));
    r.TekichuRitsuGensanKeisu = CoefOf(S(edtTekichuRitsuGensanKeisu));
    r.TekichuRitsuChoseiKeisu = CoefOf(S(edtTekichuRitsuChoseiKeisu));
    r.TaishoBaTanRenFukuIndex = cboTanRenFuku->currentIndex();
    r.TaishoBaHeikinTekichuRitsuKeisu = S(edtHeikinTekichuRitsuKeisu);
    r.TaishoBaKitaichiFrom = S(edtKitaichiFrom);
    r.TaishoBaKitaichiTo = S(edtKitaichiTo);
    r.ShukeiTanniIndex = static_cast<uint8_t>(std::max(0, ShukeiTanni->checkedId()));
    r.HoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    r.TanshoRitsuKeisanIndex = cboTanshoRitsuKeisan->currentIndex();
}

void TfrmBakenSimulationTripleUmatan::FromRecord() {
    const auto& r = joken_->Rec;
    edtYY1->setText(Q(r.YY1));
    edtMM1->setText(Q(r.MM1));
    edtDD1->setText(Q(r.DD1));
    edtYY2->setText(Q(r.YY2));
    edtMM2->setText(Q(r.MM2));
    edtDD2->setText(Q(r.DD2));
    chkCarryOverOnly->setChecked(r.CarryOverOnly);
    // The file holds no average-hit-rate range box: it stays as it is.
    TChushutsuJokenValues v = joken_->ToChushutsuJoken();
    v.HeikinTekichuRitsu.Range = fraSimuJoken->chkHeikinTekichuRitsuRange->isChecked();
    v.HyoukachiVisible = false;
    fraSimuJoken->SetValues(v);
    (r.KingakuHaibunIndex == 1 ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    edtHaibunKingaku->setText(Q(r.HaibunKingaku));
    if (gSisu) cboSisuCode->setCurrentIndex(gSisu->GetSisuComboIndex(r.SisuKubun));
    Check(TekichuRitsuChoseiOption, r.TekichuRitsuChoseiOptionIndex);
    edtTekichuRitsuGensanKeisu->setText(Q(CoefText(r.TekichuRitsuGensanKeisu)));
    edtTekichuRitsuChoseiKeisu->setText(Q(CoefText(r.TekichuRitsuChoseiKeisu)));
    cboTanRenFuku->setCurrentIndex(r.TaishoBaTanRenFukuIndex >= 0 && r.TaishoBaTanRenFukuIndex <= 2
                                       ? r.TaishoBaTanRenFukuIndex
                                       : 0);
    edtHeikinTekichuRitsuKeisu->setText(Q(r.TaishoBaHeikinTekichuRitsuKeisu));
    edtKitaichiFrom->setText(Q(r.TaishoBaKitaichiFrom));
    edtKitaichiTo->setText(Q(r.TaishoBaKitaichiTo));
    Check(ShukeiTanni, r.ShukeiTanniIndex);
    chkHoseiNyuryoku->setChecked(r.HoseiNyuryoku);
    cboTanshoRitsuKeisan->setCurrentIndex(
        r.TanshoRitsuKeisanIndex < cboTanshoRitsuKeisan->count() ? r.TanshoRitsuKeisanIndex : -1);
    cboSisuCodeChange();
}

void TfrmBakenSimulationTripleUmatan::btnSaveJokenClick() {
    std::string file;
    if (!PickSaveFile || !PickSaveFile(file)) return;
    ToRecord();
    // A failed save must not look saved.
    if (joken_->SaveToFile(file) != 0) ShowJokenFileError("条件ファイルを保存できませんでした", file);
}

void TfrmBakenSimulationTripleUmatan::btnLoadJokenClick() {
    std::string file;
    if (!PickOpenFile || !PickOpenFile(file)) return;
    // A file that is not read (missing or damaged) changes nothing, and says so.
    if (joken_->LoadFromFile(file) != 0) {
        ShowJokenFileError("条件ファイルを読み込めませんでした", file);
        return;
    }
    FromRecord();
}

void TfrmBakenSimulationTripleUmatan::btnClearJokenClick() {
    if (UiServices().MessageBox("設定済みの全条件をクリアしますか？", "確認", TMsgIcon::Question, TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return;
    ClearJoken();
}

void TfrmBakenSimulationTripleUmatan::ClearJoken() {
    for (TRightEdit* e : {edtYY1, edtMM1, edtDD1, edtYY2, edtMM2, edtDD2}) e->clear();
    chkCarryOverOnly->setChecked(false);
    // Every text and range box of the frame, but not the average-hit-rate range box.
    const bool heikinRange = fraSimuJoken->chkHeikinTekichuRitsuRange->isChecked();
    fraSimuJoken->ClearJoken();
    fraSimuJoken->SetHyoukachiVisible(false);
    fraSimuJoken->chkHeikinTekichuRitsuRange->setChecked(heikinRange);
    radHaibunKinto->setChecked(true);
    RunJoken.KingakuHaibun = 0;
    edtHaibunKingaku->clear();
    cboSisuCode->setCurrentIndex(cboSisuCode->count() > 0 ? 0 : -1);
    Check(TekichuRitsuChoseiOption, 0);
    // The coefficients go back to the settings' default, 1: empty boxes would
    // be saved as 0.
    edtTekichuRitsuGensanKeisu->setText(Q(CoefText(Currency::FromInt(1))));
    edtTekichuRitsuChoseiKeisu->setText(Q(CoefText(Currency::FromInt(1))));
    cboTanRenFuku->setCurrentIndex(0);
    for (TRightEdit* e : {edtHeikinTekichuRitsuKeisu, edtKitaichiFrom, edtKitaichiTo}) e->clear();
    Check(ShukeiTanni, 0);
    chkHoseiNyuryoku->setChecked(true);
    const int def = gConfig ? gConfig->TanshoRitsuKeisanDefault : 0;
    cboTanshoRitsuKeisan->setCurrentIndex(def < cboTanshoRitsuKeisan->count() ? def : -1);
    joken_->SetDefaultJoNo();
    cboSisuCodeChange();
}

// ---- Displays ----------------------------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::cboSisuCodeChange() {
    chkHoseiNyuryoku->setEnabled(!IsHoseiNyuryokuSisu(S(cboSisuCode)));
    SetTanshoRitsuKeisanControls();
}

void TfrmBakenSimulationTripleUmatan::SetTanshoRitsuKeisanControls() {
    BakenSimulationLegsForm::SetTanshoRitsuKeisanControls(*this);
}

void TfrmBakenSimulationTripleUmatan::KingakuRadioSelect() {
    Log("区分切替");
    RunJoken.KingakuHaibun = radHaibunKinto->isChecked() ? 0 : 1;
}

// ---- Checks -----------------------------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::Focus(QWidget* w, bool clear) {
    if (!w) return;
    if (clear)
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (isVisible() && w->isVisible() && w->isEnabled()) w->setFocus();
}

bool TfrmBakenSimulationTripleUmatan::CheckDateJoken() {
    TSimCheckFailure failure;
    const std::array<std::string, 3> row1{S(edtYY1), S(edtMM1), S(edtDD1)}, row2{S(edtYY2), S(edtMM2), S(edtDD2)};
    if (CheckDateRows(row1, row2, RunJoken.DateFrom, RunJoken.DateTo, failure,
                      "馬券シミュレーショントリプル馬単 - 日付条件チェック"))
        return true;
    QWidget* const fields[] = {edtYY1, edtMM1, edtDD1, edtYY2, edtMM2, edtDD2};
    const int at = static_cast<int>(failure.Focus) - static_cast<int>(TSimField::YY1);
    if (at >= 0 && at < 6) Focus(fields[at]);
    return false;
}

bool TfrmBakenSimulationTripleUmatan::CheckHaibunKingaku() {
    const std::string t = S(edtHaibunKingaku);
    int32_t v = 0;
    if (!t.empty() && AllDigits(t) && TryStrToInt32(t, v) && v != 0 && v % 10 == 0) return true;
    ShowSimWarning("配分金額の値が不正です（10円単位で金額を入力して下さい）");
    Focus(edtHaibunKingaku, true);
    return false;
}

bool TfrmBakenSimulationTripleUmatan::CheckKitaichiRange() {
    if (TBakenNaviLegs::CheckKitaichiRange(S(edtKitaichiFrom), S(edtKitaichiTo))) return true;
    Focus(edtKitaichiFrom);
    return false;
}

bool TfrmBakenSimulationTripleUmatan::CheckJoken() {
    try {
        if (!CheckDateJoken()) return false;
        if (fraSimuJoken->CheckRange() != 0) return false;
        if (!CheckHaibunKingaku()) return false;
        if (!CheckKitaichiRange()) return false;
        TBakenSimulationTripleUmatanRunJoken& j = RunJoken;
        ReadRunJoken(*this, j);
        j.CarryOverOnly = chkCarryOverOnly->isChecked();
        RunKeibajo();
        if (cboTanshoRitsuKeisan->currentIndex() < 0) {
            ShowSimWarning("単勝率計算式が選択されていません");
            Focus(cboTanshoRitsuKeisan);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "馬券シミュレーショントリプル馬単 - 検索条件チェック", "", e.what());
        return false;
    }
}

void TfrmBakenSimulationTripleUmatan::RunKeibajo() {
    // The two-character pieces of JoNo, each once, in order.
    std::vector<std::string>& list = RunJoken.Keibajo;
    list.clear();
    const std::string& jo = joken_->Rec.JoNo;
    for (size_t i = 0; i + 2 <= jo.size(); i += 2) {
        const std::string code = jo.substr(i, 2);
        if (std::find(list.begin(), list.end(), code) == list.end()) list.push_back(code);
    }
}

void TfrmBakenSimulationTripleUmatan::btnFukusuJoSentakuClick() {
    if (findChild<TfrmFukusuJoSentaku*>(QStringLiteral("frmFukusuJoSentaku"))) return;
    TfrmFukusuJoSentaku dialog(this, joken_.get());
    dialog.LoadTripleUmatanJo();
    dialog.ShowModal();
}

bool TfrmBakenSimulationTripleUmatan::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == grdSimulation) grdSimulationResize();
    if (event->type() == QEvent::FocusOut && watched == edtHaibunKingaku && !closed_ && edtHaibunKingaku->isVisible()) {
        // Leaving the field for another control, not the window losing the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edtHaibunKingakuExit();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Run ---------------------------------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::SetCloseMenuEnabled(bool enabled) { BakenSimulationLegsForm::SetCloseMenuEnabled(this, enabled); }

void TfrmBakenSimulationTripleUmatan::SetControlsEnabled(bool enabled) {
    if (ChildWindowHooks().EnableMainWindow) ChildWindowHooks().EnableMainWindow(enabled);
    for (QPushButton* b : {btnSimulate, btnSaveJoken, btnLoadJoken, btnClearJoken, btnClose}) b->setEnabled(enabled);
    SetCloseMenuEnabled(enabled);
}

void TfrmBakenSimulationTripleUmatan::ClearResult() {
    ClearRows();
    for (QLineEdit* e : TotalFields()) e->clear();
    UiServices().ProcessMessages();
}

void TfrmBakenSimulationTripleUmatan::btnSimulateClick() {
    if (running_) return;
    Log("「シミュレーション」ボタン");
    ClearResult();
    if (!CheckJoken()) return;
    // Whatever ends the run, the window and the main window come back.
    struct TUnlock {
        TfrmBakenSimulationTripleUmatan* Form;
        ~TUnlock() {
            Form->ProgressClose();
            Form->running_ = false;
            Form->SetControlsEnabled(true);
        }
    };
    running_ = true;
    SetControlsEnabled(false);
    TUnlock unlock{this};
    busyCursor_ = true;
    UiServices().SetBusyCursor(true);
    if (frmProgress) frmProgress->BeginProgress(WaitMessage, true, true);
    UiServices().ProcessMessages();
    pumped_ = false;
    try {
        if (Runner) Runner(RunJoken, *this);
    } catch (const std::exception& e) {
        ProgressClose();
        if (gErrorLog) gErrorLog->Error(-999, "馬券シミュレーショントリプル馬単 - 統計処理", e.what(), "");
    }
}

void TfrmBakenSimulationTripleUmatan::btnCloseClick() {
    Log("「閉じる」ボタン");
    ChildFrame(this)->close();
}

// ---- Grid and totals -------------------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::grdSimulationDrawCell() {
    PlaceTotals(this, grdSimulation, pnlTotal, TotalFields(), 11, 4);
}

// ---- The run's view ----------------------------------------------------------------------

void TfrmBakenSimulationTripleUmatan::ProgressSetMax(int max) {
    if (frmProgress) frmProgress->SetMax(max);
}

void TfrmBakenSimulationTripleUmatan::ProgressStep() { PumpStep(pumped_, lastPump_); }

bool TfrmBakenSimulationTripleUmatan::ProgressCanceled() { return frmProgress && frmProgress->IsCanceled(); }

void TfrmBakenSimulationTripleUmatan::ProgressClose() { CloseProgress(busyCursor_); }

void TfrmBakenSimulationTripleUmatan::ClearRows() { BakenSimulationLegsForm::ClearRows(grdSimulation); }

void TfrmBakenSimulationTripleUmatan::AddRow(const TBakenSimulationTripleUmatanRow& row) {
    if (BakenSimulationLegsForm::AddRow(grdSimulation, row.Cells.data(), TripleUmatanSimCols, 10, 3)) grdSimulationDrawCell();
}

void TfrmBakenSimulationTripleUmatan::ShowTotals(const TBakenSimulationTripleUmatanTotals& t) {
    BakenSimulationLegsForm::ShowTotals(grdSimulation, TotalFields(), t, 11);
    grdSimulationDrawCell();
}
