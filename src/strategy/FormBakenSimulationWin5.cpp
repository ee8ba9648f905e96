#include "strategy/FormBakenSimulationWin5.h"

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
#include "strategy/ClassBakenNaviWin5.h"
#include "strategy/ClassSimulationJokenWin5.h"
#include "strategy/FormBakenSimulationLegs.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenSimulationJoken.h"

using namespace BakenSimulationLegsForm;

namespace {

const char* const GridHeaders[Win5SimCols] = {
    "日付",     "1R",       "2R",       "3R",         "4R",     "5R",   "キャリーオーバー", "総組合せ数",
    "単コロオッズ", "予測オッズ", "リアルオッズ", "購入点数", "的中", "購入金額", "配当金",           "的中率合計",
    "的中率",   "収支",     "累計"};
const int GridWidths[Win5SimCols] = {70, 50, 50, 50, 50, 50, 100, 70, 80, 70, 70, 70, 32, 80, 72, 80, 64, 72, 78};

const char* const WaitMessage = "しばらくお待ち下さい";

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(TfrmBakenSimulationWin5::Caption, text);
}

}  // namespace

TfrmBakenSimulationWin5::TfrmBakenSimulationWin5(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBakenSimulationWin5"));
    setWindowTitle(Q(Caption));
    setAttribute(Qt::WA_DeleteOnClose);
    // The run's errors are to be seen.
    if (gErrorLog) gErrorLog->SetShowDialog(true);
    Log("起動");
    joken_ = std::make_unique<TSimulationJokenWin5>();
    joken_->Clear();
    gSimulationJokenWin5 = joken_.get();
    Runner = [this](const TBakenSimulationWin5RunJoken& joken, TBakenSimulationWin5View& view) {
        return Simulation.Run(joken, view);
    };
    PickSaveFile = [this](std::string& file) { return PickFile(this, true, JokenFolder(), file); };
    PickOpenFile = [this](std::string& file) { return PickFile(this, false, JokenFolder(), file); };

    BuildControls(this, *this, {{"計のみ", "日毎", "月毎"}, Win5SimCols, GridHeaders, GridWidths, nullptr, nullptr});
    for (QRadioButton* b : {radHaibunKinto, radHaibunTekichuRitsu})
        connect(b, &QRadioButton::clicked, this, [this] { KingakuRadioSelect(); });
    grdSimulation->OnColumnResized = [this](int) { grdSimulationDrawCell(); };

    connect(btnSimulate, &QPushButton::clicked, this, &TfrmBakenSimulationWin5::btnSimulateClick);
    connect(btnSaveJoken, &QPushButton::clicked, this, &TfrmBakenSimulationWin5::btnSaveJokenClick);
    connect(btnLoadJoken, &QPushButton::clicked, this, &TfrmBakenSimulationWin5::btnLoadJokenClick);
    connect(btnClearJoken, &QPushButton::clicked, this, &TfrmBakenSimulationWin5::btnClearJokenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenSimulationWin5::btnCloseClick);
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

TfrmBakenSimulationWin5::~TfrmBakenSimulationWin5() {
    if (gSimulationJokenWin5 == joken_.get()) gSimulationJokenWin5 = nullptr;
}

std::string TfrmBakenSimulationWin5::JokenFolder() const {
    return (gConfig ? gConfig->AppDir : ProgramFolder()) + "/SimulationJokenWin5";
}

void TfrmBakenSimulationWin5::FillCombos() { BakenSimulationLegsForm::FillCombos(*this, "馬券シミュレーションWIN5 - コンボ設定"); }

// ---- Opening and closing ---------------------------------------------------------

void TfrmBakenSimulationWin5::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    BakenSimulationLegsForm::PlaceSimulationWindow(this);
    grdSimulationDrawCell();
}

void TfrmBakenSimulationWin5::closeEvent(QCloseEvent* event) {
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
        if (gSimulationJokenWin5 == joken_.get()) gSimulationJokenWin5 = nullptr;
    }
    QWidget::closeEvent(event);
}

int TfrmBakenSimulationWin5::ReflectConfigChange() {
    SetTanshoRitsuKeisanControls();
    fraSimuJoken->pnlKitaichiGokei->show();
    return 0;
}

// ---- Settings --------------------------------------------------------------------------

void TfrmBakenSimulationWin5::LoadLastJoken() {
    if (!gConfig) return;
    const TConfig& c = *gConfig;
    edtYY1->setText(Q(c.SimulationJokenWin5YY1));
    edtMM1->setText(Q(c.SimulationJokenWin5MM1));
    edtDD1->setText(Q(c.SimulationJokenWin5DD1));
    edtYY2->setText(Q(c.SimulationJokenWin5YY2));
    edtMM2->setText(Q(c.SimulationJokenWin5MM2));
    edtDD2->setText(Q(c.SimulationJokenWin5DD2));
    TChushutsuJokenValues v;
    v.TekichuRitsu = {c.SimulationJokenWin5TekichuRitsu1, c.SimulationJokenWin5TekichuRitsu2,
                      c.SimulationJokenWin5TekichuRitsuRange};
    v.Kitaichi = {c.SimulationJokenWin5Kitaichi1, c.SimulationJokenWin5Kitaichi2, c.SimulationJokenWin5KitaichiRange};
    v.Odds = {c.SimulationJokenWin5Odds1, c.SimulationJokenWin5Odds2, c.SimulationJokenWin5OddsRange};
    v.TekichuRitsuGokei = {c.SimulationJokenWin5TekichuRitsuGokei1, c.SimulationJokenWin5TekichuRitsuGokei2,
                           c.SimulationJokenWin5TekichuRitsuGokeiRange};
    v.HeikinTekichuRitsu = {c.SimulationJokenWin5HeikinTekichuRitsuKeisu, c.SimulationJokenWin5HeikinTekichuRitsuKeisu2,
                            c.SimulationJokenWin5HeikinTekichuRitsuRange};
    v.HeikinTekichuRitsuEnabled = c.SimulationJokenWin5HeikinTekichuRitsuEnabled;
    v.KitaichiGokei = {c.SimulationJokenWin5KitaichiGokei1, c.SimulationJokenWin5KitaichiGokei2,
                       c.SimulationJokenWin5KitaichiGokeiRange};
    v.HyoukachiVisible = false;
    fraSimuJoken->SetValues(v);
    (c.SimulationJokenWin5KingakuHaibunIndex == 1 ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    RunJoken.KingakuHaibun = c.SimulationJokenWin5KingakuHaibunIndex == 1 ? 1 : 0;
    edtHaibunKingaku->setText(Q(c.SimulationJokenWin5HaibunKingaku));
    Check(TekichuRitsuChoseiOption, c.SimulationJokenWin5TekichuRitsuChoseiOption);
    edtTekichuRitsuGensanKeisu->setText(Q(CoefText(c.SimulationJokenWin5TekichuRitsuGensanKeisu)));
    edtTekichuRitsuChoseiKeisu->setText(Q(CoefText(c.SimulationJokenWin5TekichuRitsuChoseiKeisu)));
    const int kind = c.SimulationJokenWin5TaishoBaTanRenFukuIndex;
    cboTanRenFuku->setCurrentIndex(kind >= 0 && kind <= 2 ? kind : 0);
    edtHeikinTekichuRitsuKeisu->setText(Q(c.SimulationJokenWin5TaishoBaHeikinTekichuRitsuKeisu));
    edtKitaichiFrom->setText(Q(c.SimulationJokenWin5TaishoBaKitaichiFrom));
    edtKitaichiTo->setText(Q(c.SimulationJokenWin5TaishoBaKitaichiTo));
    Check(ShukeiTanni, c.SimulationJokenWin5ShukeiTanniIndex);
    chkHoseiNyuryoku->setChecked(c.SimulationJokenWin5HoseiNyuryoku);
    const int formula = c.SimulationJokenWin5TanshoRitsuKeisanIndex;
    cboTanshoRitsuKeisan->setCurrentIndex(formula >= 0 && formula < cboTanshoRitsuKeisan->count() ? formula
                                          : cboTanshoRitsuKeisan->count() > 0                       ? 0
                                                                                                    : -1);
    const int item = c.SelectSisuIndexSimulationWin5;
    cboSisuCode->setCurrentIndex(item >= 0 && item < cboSisuCode->count() ? item : cboSisuCode->count() > 0 ? 0 : -1);
    cboSisuCodeChange();
}

void TfrmBakenSimulationWin5::SaveLastJoken() {
    if (!gConfig) return;
    TConfig& c = *gConfig;
    c.SimulationJokenWin5YY1 = S(edtYY1);
    c.SimulationJokenWin5MM1 = S(edtMM1);
    c.SimulationJokenWin5DD1 = S(edtDD1);
    c.SimulationJokenWin5YY2 = S(edtYY2);
    c.SimulationJokenWin5MM2 = S(edtMM2);
    c.SimulationJokenWin5DD2 = S(edtDD2);
    const TChushutsuJokenValues v = fraSimuJoken->Values();
    c.SimulationJokenWin5TekichuRitsu1 = v.TekichuRitsu.Lower;
    c.SimulationJokenWin5TekichuRitsu2 = v.TekichuRitsu.Upper;
    c.SimulationJokenWin5TekichuRitsuRange = v.TekichuRitsu.Range;
    c.SimulationJokenWin5Kitaichi1 = v.Kitaichi.Lower;
    c.SimulationJokenWin5Kitaichi2 = v.Kitaichi.Upper;
    c.SimulationJokenWin5KitaichiRange = v.Kitaichi.Range;
    c.SimulationJokenWin5Odds1 = v.Odds.Lower;
    c.SimulationJokenWin5Odds2 = v.Odds.Upper;
    c.SimulationJokenWin5OddsRange = v.Odds.Range;
    c.SimulationJokenWin5TekichuRitsuGokei1 = v.TekichuRitsuGokei.Lower;
    c.SimulationJokenWin5TekichuRitsuGokei2 = v.TekichuRitsuGokei.Upper;
    c.SimulationJokenWin5TekichuRitsuGokeiRange = v.TekichuRitsuGokei.Range;
    c.SimulationJokenWin5HeikinTekichuRitsuEnabled = v.HeikinTekichuRitsuEnabled;
    c.SimulationJokenWin5HeikinTekichuRitsuKeisu = v.HeikinTekichuRitsu.Lower;
    c.SimulationJokenWin5HeikinTekichuRitsuKeisu2 = v.HeikinTekichuRitsu.Upper;
    c.SimulationJokenWin5HeikinTekichuRitsuRange = v.HeikinTekichuRitsu.Range;
    c.SimulationJokenWin5KitaichiGokei1 = v.KitaichiGokei.Lower;
    c.SimulationJokenWin5KitaichiGokei2 = v.KitaichiGokei.Upper;
    c.SimulationJokenWin5KitaichiGokeiRange = v.KitaichiGokei.Range;
    c.SimulationJokenWin5KingakuHaibunIndex = radHaibunTekichuRitsu->isChecked() ? 1 : 0;
    c.SimulationJokenWin5HaibunKingaku = S(edtHaibunKingaku);
    c.SimulationJokenWin5TekichuRitsuChoseiOption = static_cast<uint8_t>(std::max(0, TekichuRitsuChoseiOption->checkedId()));
    c.SimulationJokenWin5TekichuRitsuGensanKeisu = CoefOf(S(edtTekichuRitsuGensanKeisu));
    c.SimulationJokenWin5TekichuRitsuChoseiKeisu = CoefOf(S(edtTekichuRitsuChoseiKeisu));
    c.SimulationJokenWin5TaishoBaTanRenFukuIndex = cboTanRenFuku->currentIndex();
    c.SimulationJokenWin5TaishoBaHeikinTekichuRitsuKeisu = S(edtHeikinTekichuRitsuKeisu);
    c.SimulationJokenWin5TaishoBaKitaichiFrom = S(edtKitaichiFrom);
    c.SimulationJokenWin5TaishoBaKitaichiTo = S(edtKitaichiTo);
    c.SimulationJokenWin5ShukeiTanniIndex = static_cast<uint8_t>(std::max(0, ShukeiTanni->checkedId()));
    c.SimulationJokenWin5HoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    c.SimulationJokenWin5TanshoRitsuKeisanIndex = cboTanshoRitsuKeisan->currentIndex();
    c.SelectSisuIndexSimulationWin5 = cboSisuCode->currentIndex();
}

// ---- Condition files -------------------------------------------------------------------

void TfrmBakenSimulationWin5::ToRecord() {
    auto& r = joken_->Rec;
    r.YY1 = S(edtYY1);
    r.MM1 = S(edtMM1);
    r.DD1 = S(edtDD1);
    r.YY2 = S(edtYY2);
    r.MM2 = S(edtMM2);
    r.DD2 = S(edtDD2);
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

void TfrmBakenSimulationWin5::FromRecord() {
    const auto& r = joken_->Rec;
    edtYY1->setText(Q(r.YY1));
    edtMM1->setText(Q(r.MM1));
    edtDD1->setText(Q(r.DD1));
    edtYY2->setText(Q(r.YY2));
    edtMM2->setText(Q(r.MM2));
    edtDD2->setText(Q(r.DD2));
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

void TfrmBakenSimulationWin5::btnSaveJokenClick() {
    std::string file;
    if (!PickSaveFile || !PickSaveFile(file)) return;
    ToRecord();
    // A failed save must not look saved.
    if (joken_->SaveToFile(file) != 0) ShowJokenFileError("条件ファイルを保存できませんでした", file);
}

void TfrmBakenSimulationWin5::btnLoadJokenClick() {
    std::string file;
    if (!PickOpenFile || !PickOpenFile(file)) return;
    // A file that is not read (missing or damaged) changes nothing, and says so.
    if (joken_->LoadFromFile(file) != 0) {
        ShowJokenFileError("条件ファイルを読み込めませんでした", file);
        return;
    }
    FromRecord();
}

void TfrmBakenSimulationWin5::btnClearJokenClick() {
    if (UiServices().MessageBox("設定済みの全条件をクリアしますか？", "確認", TMsgIcon::Question, TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return;
    ClearJoken();
}

void TfrmBakenSimulationWin5::ClearJoken() {
    for (TRightEdit* e : {edtYY1, edtMM1, edtDD1, edtYY2, edtMM2, edtDD2}) e->clear();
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
    cboSisuCodeChange();
}

// ---- Displays ----------------------------------------------------------------------------

void TfrmBakenSimulationWin5::cboSisuCodeChange() {
    chkHoseiNyuryoku->setEnabled(!IsHoseiNyuryokuSisu(S(cboSisuCode)));
    SetTanshoRitsuKeisanControls();
}

void TfrmBakenSimulationWin5::SetTanshoRitsuKeisanControls() {
    BakenSimulationLegsForm::SetTanshoRitsuKeisanControls(*this);
}

void TfrmBakenSimulationWin5::KingakuRadioSelect() {
    Log("区分切替");
    RunJoken.KingakuHaibun = radHaibunKinto->isChecked() ? 0 : 1;
}

// ---- Checks -----------------------------------------------------------------------------

void TfrmBakenSimulationWin5::Focus(QWidget* w, bool clear) {
    if (!w) return;
    if (clear)
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (isVisible() && w->isVisible() && w->isEnabled()) w->setFocus();
}

bool TfrmBakenSimulationWin5::CheckDateJoken() {
    TSimCheckFailure failure;
    const std::array<std::string, 3> row1{S(edtYY1), S(edtMM1), S(edtDD1)}, row2{S(edtYY2), S(edtMM2), S(edtDD2)};
    if (CheckDateRows(row1, row2, RunJoken.DateFrom, RunJoken.DateTo, failure,
                      "馬券シミュレーションWIN5 - 日付条件チェック"))
        return true;
    QWidget* const fields[] = {edtYY1, edtMM1, edtDD1, edtYY2, edtMM2, edtDD2};
    const int at = static_cast<int>(failure.Focus) - static_cast<int>(TSimField::YY1);
    if (at >= 0 && at < 6) Focus(fields[at]);
    return false;
}

bool TfrmBakenSimulationWin5::CheckHaibunKingaku() {
    const std::string t = S(edtHaibunKingaku);
    int32_t v = 0;
    if (!t.empty() && AllDigits(t) && TryStrToInt32(t, v) && v != 0 && v % 10 == 0) return true;
    ShowSimWarning("配分金額の値が不正です（10円単位で金額を入力して下さい）");
    Focus(edtHaibunKingaku, true);
    return false;
}

bool TfrmBakenSimulationWin5::CheckKitaichiRange() {
    if (TBakenNaviWin5::CheckKitaichiRange(S(edtKitaichiFrom), S(edtKitaichiTo))) return true;
    Focus(edtKitaichiFrom);
    return false;
}

bool TfrmBakenSimulationWin5::CheckJoken() {
    try {
        if (!CheckDateJoken()) return false;
        if (fraSimuJoken->CheckRange() != 0) return false;
        if (!CheckHaibunKingaku()) return false;
        if (!CheckKitaichiRange()) return false;
        TBakenSimulationWin5RunJoken& j = RunJoken;
        ReadRunJoken(*this, j);
        if (cboTanshoRitsuKeisan->currentIndex() < 0) {
            ShowSimWarning("単勝率計算式が選択されていません");
            Focus(cboTanshoRitsuKeisan);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "馬券シミュレーションWIN5 - 検索条件チェック", "", e.what());
        return false;
    }
}

bool TfrmBakenSimulationWin5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == grdSimulation) grdSimulationResize();
    if (event->type() == QEvent::FocusOut && watched == edtHaibunKingaku && !closed_ && edtHaibunKingaku->isVisible()) {
        // Leaving the field for another control, not the window losing the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edtHaibunKingakuExit();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Run ---------------------------------------------------------------------------------

void TfrmBakenSimulationWin5::SetCloseMenuEnabled(bool enabled) { BakenSimulationLegsForm::SetCloseMenuEnabled(this, enabled); }

void TfrmBakenSimulationWin5::SetControlsEnabled(bool enabled) {
    if (ChildWindowHooks().EnableMainWindow) ChildWindowHooks().EnableMainWindow(enabled);
    for (QPushButton* b : {btnSimulate, btnSaveJoken, btnLoadJoken, btnClearJoken, btnClose}) b->setEnabled(enabled);
    SetCloseMenuEnabled(enabled);
}

void TfrmBakenSimulationWin5::ClearResult() {
    ClearRows();
    for (QLineEdit* e : TotalFields()) e->clear();
    UiServices().ProcessMessages();
}

void TfrmBakenSimulationWin5::btnSimulateClick() {
    if (running_) return;
    Log("「シミュレーション」ボタン");
    ClearResult();
    if (!CheckJoken()) return;
    // Whatever ends the run, the window and the main window come back.
    struct TUnlock {
        TfrmBakenSimulationWin5* Form;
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
        if (gErrorLog) gErrorLog->Error(-999, "馬券シミュレーションWIN5 - 統計処理", e.what(), "");
    }
}

void TfrmBakenSimulationWin5::btnCloseClick() {
    Log("「閉じる」ボタン");
    ChildFrame(this)->close();
}

// ---- Grid and totals -------------------------------------------------------------------

void TfrmBakenSimulationWin5::grdSimulationDrawCell() {
    PlaceTotals(this, grdSimulation, pnlTotal, TotalFields(), 13, 6);
}

// ---- The run's view ----------------------------------------------------------------------

void TfrmBakenSimulationWin5::ProgressSetMax(int max) {
    if (frmProgress) frmProgress->SetMax(max);
}

void TfrmBakenSimulationWin5::ProgressStep() { PumpStep(pumped_, lastPump_); }

bool TfrmBakenSimulationWin5::ProgressCanceled() { return frmProgress && frmProgress->IsCanceled(); }

void TfrmBakenSimulationWin5::ProgressClose() { CloseProgress(busyCursor_); }

void TfrmBakenSimulationWin5::ClearRows() { BakenSimulationLegsForm::ClearRows(grdSimulation); }

void TfrmBakenSimulationWin5::AddRow(const TBakenSimulationWin5Row& row) {
    if (BakenSimulationLegsForm::AddRow(grdSimulation, row.Cells.data(), Win5SimCols, 12, 5)) grdSimulationDrawCell();
}

void TfrmBakenSimulationWin5::ShowTotals(const TBakenSimulationWin5Totals& t) {
    BakenSimulationLegsForm::ShowTotals(grdSimulation, TotalFields(), t, 13);
    grdSimulationDrawCell();
}
