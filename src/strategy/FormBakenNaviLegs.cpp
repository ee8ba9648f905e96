/*
 * Builds, fills and handles the window for bets that combine runners from several races, one race
 * a leg. The Build functions create the controls, Wire connects them, LoadDay restores the
 * settings and drops what belonged to the former day, and ShowDay fills the check grids and the
 * payout panel. The model behind day_ holds the rows, selection, stakes and targets: a handler
 * changes the model first and then has the grids and totals shown again from it. Work in the model
 * can pump events, so handlers that would change it ask Busy() and return while it is at work.
 * Settings come from the configuration in LoadSettings and go back when the window closes.
 */
#include "strategy/FormBakenNaviLegs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSize>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormKakuninDialog.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitGeneral.h"
#include "index/ClassSisu.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRaceLegs.h"
#include "race/UnitRaceLists.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenNaviQt.h"
#include "strategy/UnitFitTextQt.h"

namespace {

// The program's strings are CP932 bytes and Qt's are Unicode, so text that may hold Japanese
// crosses through these two helpers on its way to and from the controls.
QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }

// Indexed by the Nl column numbers, as are the widths below, so the order here has to follow them.
// The columns from NlUma1 on have no title; Wire gives them width 0.
const char* const NaviHeaders[NlUma1] = {"",       "No.",  "選択",     "買い目", "的中率",
                                         "損益",   "予測ｵｯｽﾞ", "期待値", "購入額", "払戻額"};
const int NaviWidths[NlUma1] = {12, 46, 60, 0, 70, 70, 60, 70, 70, 70};  // the combination's is the family's
// Titles of the check grid rows above TargetRow, so TargetRow must not exceed five. Rows 1 to 4
// are filled in this order by ShowCheckGrid.
const char* const CheckTitles[5] = {"", "今回指数", "単勝率", "連勝率", "複勝率"};
// The payout list's point sizes: the combination and amount column, the others.
constexpr int HaitoSize = 14, HaitoTitleSize = 13;

// A combination of two-digit horse numbers, the widest a leg can have.
TNaviHorses TwoDigitHorses() {
    TNaviHorses h{};
    h.fill(10);
    return h;
}

}  // namespace

// Takes over the day and hands its navigation to rows_, the row source of the bet grid, so day_
// has to be initialised before rows_. No control is created here; that is left to the Build
// functions.
TfrmBakenNaviLegs::TfrmBakenNaviLegs(QWidget* parent, const TNaviLegsForm& form, std::unique_ptr<TBakenNaviDay> day)
    : QWidget(parent), form_(form), day_(std::move(day)), rows_(day_->Navi, form.KaimeText) {
    setObjectName(form_.FormName);
    setWindowTitle(Q(form_.Caption));
    SetOwnCaption(this, form_.Caption);
    // An accepted close deletes the window, so a pointer kept to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    Log("起動");
    // The per-leg lists get their length here and hold null until the Build functions run. Those
    // functions assign by leg index and would write past the end of an empty list.
    const size_t legs = static_cast<size_t>(form_.Legs);
    shpPayRace.resize(legs);
    lblPayRace.resize(legs);
    lblJoNameRaceNo.resize(legs);
    lblJomei.resize(legs);
    txtRaceNo.resize(legs);
    lblRaceName.resize(legs);
    lblHassoTime.resize(legs);
    lblSisuNashi.resize(legs);
    grdCheckRace.resize(legs);
    cboTanshoRitsuKeisan.resize(legs);
}

TfrmBakenNaviLegs::~TfrmBakenNaviLegs() {
    // The rows go with the navigation, before the grid (a child) is deleted.
    if (grdNavi != nullptr) grdNavi->Cells().SetRowSource(nullptr);
}

// True while the navigation is at work. Events can be handled during that time, so a click may
// arrive halfway through; the handlers use this to leave the rows and inputs alone.
bool TfrmBakenNaviLegs::Busy() const { return day_->Navi.Busy(); }

// Lines are tagged with the family's fixed caption, not the window title, which also carries the
// day. Without a log object the line is dropped.
void TfrmBakenNaviLegs::Log(const std::string& text) const {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(form_.Caption, text);
}

// Logs a caught exception under the family's operation name joined with the step, in the form
// "operation - step". Like Log, it does nothing when there is no log object.
void TfrmBakenNaviLegs::Report(const std::string& step, const std::exception& e) const {
    if (gErrorLog != nullptr) gErrorLog->Error(-999, std::string(form_.Operation) + " - " + step, "", e.what());
}

// ---- Pieces ------------------------------------------------------------------------------

QPushButton* TfrmBakenNaviLegs::Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(Q(caption), parent);
    b->setObjectName(name);
    return b;
}

// Sets both the caller's pointer and pages_, which the other page builders add to, so it has to
// run before them. The main page must stay at index 0, because ShowDay returns to it by number.
QWidget* TfrmBakenNaviLegs::BuildPages(QTabWidget*& pages, const char* name) {
    pages = pages_ = new QTabWidget(this);
    pages_->setObjectName(name);
    auto* main = new QWidget;
    main->setObjectName("tabMain");
    pages_->addTab(main, Q("メイン"));
    return main;
}

QLabel* TfrmBakenNaviLegs::BuildIndicator() {
    lblIndicatorOptionValue1 = new QLabel(this);
    lblIndicatorOptionValue1->setObjectName("lblIndicatorOptionValue1");
    lblIndicatorOptionValue1->setStyleSheet("color: green");
    lblIndicatorOptionValue1->setFixedWidth(176);
    return lblIndicatorOptionValue1;
}

// Stacks the bet grid, which takes the spare height, over the totals panel. The created total
// boxes are copied into members here; PlaceTotals later lines them up with the grid's columns.
QVBoxLayout* TfrmBakenNaviLegs::BuildKaimeColumn(QWidget* main) {
    auto* left = new QVBoxLayout;
    grdNavi = new TRichGrid(main);
    grdNavi->setObjectName("grdNavi");
    left->addWidget(grdNavi, 1);
    TNaviTotalsFields totals;
    left->addWidget(NaviBuildTotalsPanel(main, totals));
    txtTotalKaimeCount = totals.KaimeCount;
    txtTotalTekichuRitsu = totals.TekichuRitsu;
    txtTotalKitaichi = totals.Kitaichi;
    txtTotalKonyuKingaku = totals.KonyuKingaku;
    lblEn = totals.En;
    return left;
}

// Builds the whole condition column inside one scrolling pane. An oddsMaxLength of zero or less
// leaves the length limit of the odds fields as the condition frame set it.
void TfrmBakenNaviLegs::BuildConditions(QVBoxLayout* column, int oddsMaxLength) {
    // The conditions scroll where the window is not tall enough for them.
    auto* pane = new QWidget;
    pane->setObjectName("pnlJoken");
    auto* into = new QVBoxLayout(pane);
    into->setContentsMargins(0, 0, 0, 0);
    scrJoken = new TNaviPanelScroll(this, "scrJoken", pane);
    column->addWidget(scrJoken, 1);

    auto* sisuRow = new QHBoxLayout;
    cboSisuCode = new QComboBox(pane);
    cboSisuCode->setObjectName("cboSisuCode");
    chkHoseiNyuryoku = new QCheckBox(Q("補正入力"), pane);
    chkHoseiNyuryoku->setObjectName("chkHoseiNyuryoku");
    sisuRow->addWidget(new QLabel(Q("指数："), pane));
    sisuRow->addWidget(cboSisuCode, 1);
    sisuRow->addWidget(chkHoseiNyuryoku);
    into->addLayout(sisuRow);

    rgrTekichuRitsuChoseiOption = NaviBuildChoseiOptions(pane, radTekichuRitsuChoseiOption, edtTekichuRitsuGensanKeisu,
                                                         edtTekichuRitsuChoseiKeisu);
    into->addWidget(rgrTekichuRitsuChoseiOption);

    auto* grpJoken = new QGroupBox(Q("抽出条件"), pane);
    grpJoken->setObjectName("grpChushutsu");
    auto* jl = new QVBoxLayout(grpJoken);
    fraNaviJoken = new TfraChushutsuJoken(grpJoken);
    fraNaviJoken->setObjectName("fraNaviJoken");
    // The condition frame is made for more than this window offers, so the panels not wanted here
    // are hidden and the rest of it is used as it is.
    fraNaviJoken->pnlTekichuRitsuGokei->hide();
    fraNaviJoken->pnlKitaichiGokei->hide();
    fraNaviJoken->SetHyoukachiVisible(false);
    // The odds here are estimated from the support rates.
    fraNaviJoken->lblOdds->setText(Q("予測オッズ："));
    if (oddsMaxLength > 0) {
        fraNaviJoken->edtOdds1->setMaxLength(oddsMaxLength);
        fraNaviJoken->edtOdds2->setMaxLength(oddsMaxLength);
    }
    jl->addWidget(fraNaviJoken);
    btnKaimeChushutsu = Button(grpJoken, "btnKaimeChushutsu", "買い目抽出");
    jl->addWidget(btnKaimeChushutsu);
    into->addWidget(grpJoken);

    auto* noRow = new QHBoxLayout;
    edtNumber1 = NaviNumberField(pane, "edtNumber1", false);
    edtNumber2 = NaviNumberField(pane, "edtNumber2", false);
    edtNumber1->setMaxLength(5);
    edtNumber2->setMaxLength(5);
    lblNumber1 = new QLabel(Q("以上"), pane);
    lblNumber1->setObjectName("lblNumber1");
    chkNumberRange = new QCheckBox(Q("範囲指定"), pane);
    chkNumberRange->setObjectName("chkNumberRange");
    btnNoSelect = Button(pane, "btnNoSelect", "№選択");
    noRow->addWidget(new QLabel(Q("№"), pane));
    noRow->addWidget(edtNumber1);
    noRow->addWidget(lblNumber1);
    noRow->addWidget(edtNumber2);
    noRow->addWidget(chkNumberRange);
    noRow->addWidget(btnNoSelect);
    into->addLayout(noRow);

    grpHaibun = new QGroupBox(Q("購入資金自動配分"), pane);
    grpHaibun->setObjectName("grpHaibun");
    auto* hg = new QGridLayout(grpHaibun);
    // Both buttons have grpHaibun as parent, which makes Qt treat them as mutually exclusive. That
    // is why the code elsewhere tests only radHaibunTekichuRitsu and takes the other choice when
    // it is off.
    radHaibunKinto = new QRadioButton(Q("均等買い"), grpHaibun);
    radHaibunKinto->setObjectName("radHaibunKinto");
    radHaibunTekichuRitsu = new QRadioButton(Q("的中率買い"), grpHaibun);
    radHaibunTekichuRitsu->setObjectName("radHaibunTekichuRitsu");
    lblHaibunTanka = new QLabel(Q("投票単価："), grpHaibun);
    lblHaibunTanka->setObjectName("lblHaibunTanka");
    edtHaibunTanka = NaviNumberField(grpHaibun, "edtHaibunTanka", false, 80);
    lblHaibunTankaYen = new QLabel(Q("円"), grpHaibun);
    btnHaibun = Button(grpHaibun, "btnHaibun", "自動配分");
    hg->addWidget(radHaibunKinto, 0, 0, 1, 3);
    hg->addWidget(radHaibunTekichuRitsu, 1, 0, 1, 3);
    hg->addWidget(lblHaibunTanka, 2, 0);
    hg->addWidget(edtHaibunTanka, 2, 1);
    hg->addWidget(lblHaibunTankaYen, 2, 2);
    hg->addWidget(btnHaibun, 3, 0, 1, 3);
    into->addWidget(grpHaibun);
    into->addStretch();
    // The width is fitted only now, when the pane holds all its contents; showEvent fits it again.
    scrJoken->FitWidth();
}

// Creates the payout panel with empty labels, one badge a leg and an empty list. FillHaitoGrid
// adds the rows later, so the sizes are worked out here from the longest texts and not from real
// results.
QGroupBox* TfrmBakenNaviLegs::BuildHaitoGroup(QWidget* main) {
    grpHaito = new QGroupBox(Q("払戻情報"), main);
    grpHaito->setObjectName("grpHaito");
    auto label = [this](const char* name) {
        auto* l = new QLabel(grpHaito);
        l->setObjectName(name);
        return l;
    };
    lblLastCarryOverTitle = label("lblLastCarryOverTitle");
    lblLastCarryOverPay = label("lblLastCarryOverPay");
    lblNextCarryOverTitle = label("lblNextCarryOverTitle");
    lblNextCarryOverPay = label("lblNextCarryOverPay");
    const char* marks[5] = {"①", "②", "③", "④", "⑤"};
    // There are five marks, so the loop stops at five even if a family had more legs.
    for (size_t k = 0; k < shpPayRace.size() && k < 5; ++k) {
        const int n = static_cast<int>(k) + 1;
        shpPayRace[k] = new QFrame(grpHaito);
        shpPayRace[k]->setObjectName(QString("shpPayRace%1").arg(n));
        lblPayRace[k] = new QLabel(Q(marks[k]), shpPayRace[k]);
        lblPayRace[k]->setObjectName(QString("lblPayRace%1").arg(n));
        lblJoNameRaceNo[k] = new QLabel(shpPayRace[k]);
        lblJoNameRaceNo[k]->setObjectName(QString("lblJoNameRaceNo%1").arg(n));
    }
    grdHaito = new TRichGrid(grpHaito);
    grdHaito->setObjectName("grdHaito");
    TGridCells& c = grdHaito->Cells();
    c.SetColCount(3);
    c.SetRowCount(0);
    c.SetFixedRows(0);
    c.SetFixedCols(0);
    // As wide and tall as the longest result and the largest amount a record
    // holds, in the face in use: the designed sizes fit a smaller one.
    const std::string title = "払戻金";
    const std::string largest = NaviHaitoText(999999999);  // nine digits of yen
    const std::string kaime = form_.KaimeText(TwoDigitHorses());
    // Each width is the larger of the designed one and the measured one, so a small font keeps the
    // design and a large one still shows the whole text. The middle column carries both
    // combinations and amounts and is measured for both.
    c.SetColWidth(0, std::max(58, CellWidthForDigits(grdHaito, title, HaitoTitleSize)));
    c.SetColWidth(1, std::max({216, CellWidthForDigits(grdHaito, kaime, HaitoSize),
                               CellWidthForDigits(grdHaito, largest, HaitoSize)}));
    c.SetColWidth(2, 20);
    c.SetDefaultRowHeight(std::max({24, CellHeightFor(grdHaito, title, HaitoTitleSize),
                                    CellHeightFor(grdHaito, largest, HaitoSize)}));
    grdHaito->ApplyLayout();
    grdHaito->setMinimumWidth(GridWidthForColumns(grdHaito));
    // Two items in view; more scroll.
    grdHaito->setFixedHeight(4 * c.DefaultRowHeight() + 2 * grdHaito->frameWidth());
    return grpHaito;
}

// Puts the account panel left and the payout panel right. Both must have been created by
// BuildPatGroup and BuildHaitoGroup before this runs.
void TfrmBakenNaviLegs::BuildDayPanels(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->addWidget(grpPatInfo, 0, Qt::AlignTop);
    row->addStretch();
    row->addWidget(grpHaito, 0, Qt::AlignTop);
    column->addLayout(row);
}

QGroupBox* TfrmBakenNaviLegs::BuildPatGroup(QWidget* main, const char* title, int width) {
    const TNaviPatFields f = NaviBuildPatGroup(main, title, width);
    grpPatInfo = f.Group;
    txtPatKaishiKingaku = f.Kaishi;
    txtPatKonyuKingaku = f.Konyu;
    txtPatHaraimodoshiKingaku = f.Haraimodoshi;
    txtPatKonyuGendogaku = f.Gendogaku;
    txtPatKonyuKanouKensu = f.KanouKensu;
    btnGetPatZandaka = f.GetZandaka;
    return grpPatInfo;
}

// Has to be the first page added after BuildPages, because PageChange and BuildCheckGrids reach it
// as index 1.
QWidget* TfrmBakenNaviLegs::BuildTargetPage() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("tabTaishoBa");
    scroll->setWidgetResizable(true);
    auto* target = new QWidget;
    scroll->setWidget(target);
    pages_->addTab(scroll, Q("対象馬絞込"));
    return target;
}

// Adds a heading and a check grid for each leg. Column 0 holds the titles and each further column
// one runner; the rows from TargetRow on hold the tick boxes, one row for each place of the leg.
// The grids start with the title column only, and ShowCheckGrid adds the runners.
void TfrmBakenNaviLegs::BuildCheckRaces(QWidget* target, QVBoxLayout* into) {
    const int rows = TargetRow + form_.PlacesPerLeg;
    for (int m = 0; m < form_.Legs; ++m) {
        const size_t k = static_cast<size_t>(m);
        into->addLayout(NaviBuildRaceHead(target, m + 1, lblJomei[k], txtRaceNo[k], lblRaceName[k], lblHassoTime[k],
                                          lblSisuNashi[k]));
        TRichGrid* g = new TRichGrid(target);
        g->setObjectName(QString("grdCheckRace%1").arg(m + 1));
        grdCheckRace[k] = g;
        TGridCells& c = g->Cells();
        c.SetRowCount(rows);
        c.SetColCount(1);
        c.SetFixedCols(1);
        c.SetFixedRows(1);
        c.SetColWidth(0, 86);
        for (int r = 0; r < rows; ++r)
            c.SetText(0, r, r < TargetRow ? CheckTitles[r] : form_.PlaceTitles.at(static_cast<size_t>(r - TargetRow)));
        // The leg number is captured by value, so each grid reports its own leg although all of
        // them share the same handlers.
        g->OnCheckBoxClick = [this, m](int col, int row, bool checked) {
            grdCheckRaceCheckBoxClick(m, col, row, checked);
        };
        g->OnClickCell = [this, m](int col, int row) { grdCheckRaceClickCell(m, col, row); };
        // Only the target rows of runners that start can be ticked. Column c stands for Runners[c
        // - 1], so with 16 runners the columns 1 to 16 pass. The runners are looked up at each
        // call because they change with the day.
        g->OnCanEditCell = [this, m, rows](int col, int row) {
            const auto& runners = day_->CheckLeg(m).Runners;
            return row >= TargetRow && row < rows && col >= 1 && static_cast<size_t>(col) <= runners.size() &&
                   runners[static_cast<size_t>(col - 1)].Starts;
        };
        g->ApplyLayout();
        into->addWidget(g);
    }
}

// Creates one narrowing panel and appends it to narrowings_. The order of the calls gives each
// panel its number, which NarrowClick passes on as the place and which also picks its saved
// settings. All panels must exist before Wire, which connects their buttons.
TTaishoBaPanel TfrmBakenNaviLegs::BuildNarrowPanel(QWidget* parent, const char* title, const std::string& suffix,
                                                   const char* button) {
    TTaishoBaPanel p;
    p.Panel = new QGroupBox(Q(title), parent);
    p.Panel->setObjectName(Q("pnlTaishoBa" + suffix));
    auto* g = new QGridLayout(p.Panel);
    p.TanRenFuku = new QComboBox(p.Panel);
    p.TanRenFuku->setObjectName(Q("cboTanRenFuku" + suffix));
    // The position in this list is what gets saved and what is handed to NarrowPlace, so the order
    // must not change.
    for (const char* t : {"単勝率", "連勝率", "複勝率"}) p.TanRenFuku->addItem(Q(t));
    p.HeikinTekichuRitsuKeisu = NaviNumberField(p.Panel, ("edtHeikinTekichuRitsuKeisu" + suffix).c_str(), true);
    p.KitaichiFrom = NaviNumberField(p.Panel, ("edtKitaichiFrom" + suffix).c_str(), true);
    p.KitaichiTo = NaviNumberField(p.Panel, ("edtKitaichiTo" + suffix).c_str(), true);
    p.UmabanCheck = Button(p.Panel, ("btnUmabanCheck" + suffix).c_str(), button);
    g->addWidget(p.TanRenFuku, 0, 0);
    g->addWidget(new QLabel(Q("≧ 平均 ×"), p.Panel), 0, 1);
    g->addWidget(p.HeikinTekichuRitsuKeisu, 0, 2);
    g->addWidget(new QLabel(Q("単勝期待値"), p.Panel), 1, 0);
    g->addWidget(p.KitaichiFrom, 1, 1);
    g->addWidget(new QLabel(Q("～"), p.Panel), 1, 2);
    g->addWidget(p.KitaichiTo, 1, 3);
    g->addWidget(p.UmabanCheck, 2, 0, 1, 4);
    narrowings_.push_back(p);
    return p;
}

// Adds the settings page, with one formula choice a leg. LoadSettings, ReadFormulas and Wire use
// these controls, so this has to come before them.
QGroupBox* TfrmBakenNaviLegs::BuildSettingsPage(const TRaceList& formulas) {
    auto* settings = new QWidget;
    settings->setObjectName("tabSettei");
    pages_->addTab(settings, Q("設定"));
    grpTohyoOption = NaviBuildSettingsTab(
        settings,
        {chkIpatAutoZandakaKanri, chkNaviDefaultHaibunTekiyo, radNaviDefaultHaibunKinto, radNaviDefaultHaibunTekichuRitsu,
         edtNaviDefaultHaibunTanka, radNaviHaibunTekichuRitsuKubun, chkNagashiMatome, edtNaviKaimeTensu,
         lblTanshoRitsuKeisan},
        cboTanshoRitsuKeisan, formulas);
    return grpTohyoOption;
}

// Sets up the bet grid and connects the controls. It follows the pointers of all the buttons it
// connects, so it runs after everything is built, and only once: a second run would connect each
// handler twice.
void TfrmBakenNaviLegs::Wire() {
    // The named columns are followed by one column for each horse of a combination. Three legs of
    // two places, for example, add 3 × 2 = 6.
    const int cols = NlUma1 + form_.Legs * form_.PlacesPerLeg;
    TGridCells& nc = grdNavi->Cells();
    nc.SetColCount(cols);
    nc.SetRowCount(1);
    nc.SetFixedRows(1);
    nc.SetFixedCols(1);
    for (int c = 0; c < cols; ++c) {
        // The horse columns get width 0 and so stay out of sight.
        nc.SetColWidth(c, c == NlKaime ? form_.KaimeWidth : c < NlUma1 ? NaviWidths[c] : 0);
        if (c < NlUma1) nc.SetText(c, 0, NaviHeaders[c]);
        nc.Cell(c, 0).Align = TCellAlign::Center;
    }
    // Measures the title row and starts from the widths just set, so it has to follow the loop
    // above.
    FitNaviColumns();
    // The combinations are formatted when shown, not stored per cell.
    nc.SetRowSource(&rows_);
    grdNavi->OnCheckBoxClick = [this](int col, int row, bool checked) {
        if (col == NlSelect && row >= 1) grdNaviCheckBoxClick(row, checked);
    };
    // Row 0 is the title, and grid row r shows Rows[r - 1], so the last valid row equals the
    // number of rows. Only the tick and the stake can be changed by hand.
    grdNavi->OnCanEditCell = [this](int col, int row) {
        return row >= 1 && static_cast<size_t>(row) <= day_->Navi.Rows.size() && (col == NlSelect || col == NlKingaku);
    };
    grdNavi->OnGetEditorType = [](int col, int) { return col == NlKingaku ? TCellEditor::Text : TCellEditor::None; };
    grdNavi->OnValidateCell = [this](int col, int row, std::string& value) {
        return grdNaviCellValidate(col, row, value);
    };
    // A column's title border widens (or narrows) it; the totals follow.
    grdNavi->OnCanSizeColumn = [](int col) { return col >= NlNo && col < NlUma1; };
    grdNavi->OnColumnResized = [this](int) { PlaceTotals(); };
    grdNavi->ApplyLayout();

    using F = TfrmBakenNaviLegs;
    connect(btnKaimeChushutsu, &QPushButton::clicked, this, &F::btnKaimeChushutsuClick);
    connect(btnHaibun, &QPushButton::clicked, this, &F::btnHaibunClick);
    connect(radHaibunKinto, &QRadioButton::clicked, this, &F::radHaibunKintoClick);
    connect(radHaibunTekichuRitsu, &QRadioButton::clicked, this, &F::radHaibunTekichuRitsuClick);
    connect(btnNoSelect, &QPushButton::clicked, this, &F::btnNoSelectClick);
    connect(chkNumberRange, &QCheckBox::clicked, this, &F::chkNumberRangeClick);
    connect(chkHoseiNyuryoku, &QCheckBox::clicked, this, &F::chkHoseiNyuryokuClick);
    // The index is captured by value: it is the place that the panel narrows.
    for (size_t i = 0; i < narrowings_.size(); ++i)
        connect(narrowings_[i].UmabanCheck, &QPushButton::clicked, this,
                [this, i] { NarrowClick(static_cast<int>(i)); });
    connect(btnClose, &QPushButton::clicked, this, &F::btnCloseClick);
    connect(btnGetPatZandaka, &QPushButton::clicked, this, &F::btnGetPatZandakaClick);
    connect(chkNagashiMatome, &QCheckBox::clicked, this, [this] { chkNagashiMatomeClick(); });
}

// ---- Settings ------------------------------------------------------------------------

void TfrmBakenNaviLegs::LoadSettings() {
    // Without a configuration the controls keep the state they were built with.
    if (gConfig == nullptr) return;
    // Keys yields pointers to the configuration values that belong to this family. LoadSettings
    // reads through them and SaveSettings writes through the same ones, so the two cannot drift
    // apart on which value a control uses.
    const TNaviLegsKeys k = Keys(*gConfig);
    // With the default switched on, the window opens with the default allocation type and unit
    // stake in place of those last used.
    const bool def = *k.DefaultHaibunTekiyo;
    const uint8_t type = def ? *k.DefaultHaibunType : *k.HaibunType;
    (type == HaibunTekichuRitsu ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    edtHaibunTanka->setText(Q(NaviIntText(def ? *k.DefaultHaibunTanka : *k.HaibunTanka)));
    NaviShowJoken(fraNaviJoken, LoadNaviJoken(k.Joken));
    // A stored option above 2 would index past the three buttons, so it falls back to the first
    // one. The indices further down are held in range in the same way, each with its own fallback.
    const int option = *k.ChoseiOption <= 2 ? *k.ChoseiOption : 0;
    radTekichuRitsuChoseiOption[static_cast<size_t>(option)]->setChecked(true);
    edtTekichuRitsuGensanKeisu->setText(Q(NaviCurText(*k.GensanKeisu)));
    edtTekichuRitsuChoseiKeisu->setText(Q(NaviCurText(*k.ChoseiKeisu)));
    edtNumber1->setText(Q(*k.Number1));
    edtNumber2->setText(Q(*k.Number2));
    chkNumberRange->setChecked(*k.NumberRange);
    chkHoseiNyuryoku->setChecked(*k.HoseiNyuryoku);
    edtTohyoRetryCount->setText(Q(std::to_string(*k.TohyoRetryCount)));
    // Panels and saved entries are paired by position, and the shorter list ends the loop, so a
    // family may have fewer panels than there are entries.
    for (size_t i = 0; i < narrowings_.size() && i < k.Narrowings.size(); ++i) {
        const TTaishoBaPanel& p = narrowings_[i];
        const TNaviNarrowKeys& n = k.Narrowings[i];
        p.TanRenFuku->setCurrentIndex(*n.TanRenFuku >= 0 && *n.TanRenFuku <= 2 ? *n.TanRenFuku : 0);
        p.HeikinTekichuRitsuKeisu->setText(Q(*n.Keisu));
        p.KitaichiFrom->setText(Q(*n.From));
        p.KitaichiTo->setText(Q(*n.To));
    }
    chkIpatAutoZandakaKanri->setChecked(*k.IpatAutoZandakaKanri);
    chkNaviDefaultHaibunTekiyo->setChecked(def);
    (*k.DefaultHaibunType == HaibunTekichuRitsu ? radNaviDefaultHaibunTekichuRitsu : radNaviDefaultHaibunKinto)
        ->setChecked(true);
    edtNaviDefaultHaibunTanka->setText(Q(NaviIntText(*k.DefaultHaibunTanka)));
    radNaviHaibunTekichuRitsuKubun[*k.HaibunTekichuRitsuKubun <= 2 ? *k.HaibunTekichuRitsuKubun : 2]->setChecked(true);
    edtNaviKaimeTensu->setText(Q(std::to_string(*k.KaimeTensu)));
    chkNagashiMatome->setChecked(*k.NagashiMatome);
    // setChecked does not raise clicked, so the handler is run by hand to bring what depends on
    // the box into line. The two calls at the end of this function are there for the same reason.
    chkNagashiMatomeClick();
    // The live requests need the family's link control.
    btnSokuhoGet->setEnabled(LinkEnabled());
    // The odds button is optional; a window without one leaves the pointer null.
    if (oddsButton_ != nullptr) oddsButton_->setEnabled(LinkEnabled());
    for (size_t m = 0; m < cboTanshoRitsuKeisan.size() && m < k.Formulas.size(); ++m) {
        // On a second LoadDay the change handler is already connected. Without the blocker,
        // restoring the value would run it in the middle of loading and clear the rows.
        QSignalBlocker block(cboTanshoRitsuKeisan[m]);
        cboTanshoRitsuKeisan[m]->setCurrentIndex(*k.Formulas[m]);
    }
    // The list depends on the area, so a stored position may lie beyond its end. In that case the
    // selection stays where filling the list left it.
    if (*k.SelectSisuIndex >= 0 && *k.SelectSisuIndex < cboSisuCode->count()) {
        QSignalBlocker block(cboSisuCode);
        cboSisuCode->setCurrentIndex(*k.SelectSisuIndex);
    }
    radHaibunKintoClick();
    chkNumberRangeClick();
}

void TfrmBakenNaviLegs::SaveSettings() {
    if (gConfig == nullptr) return;
    // The allocation type and unit stake are taken from the boxes as they stand. If the window was
    // opened with the default values, these now replace the last-used ones.
    const TNaviLegsKeys k = Keys(*gConfig);
    *k.HaibunType = radHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    *k.HaibunTanka = NaviReadInt(edtHaibunTanka);
    SaveNaviJoken(fraNaviJoken->Values(), k.Joken);
    // Only the checked button writes its number. If none were checked, the stored option would
    // stay as it was.
    for (uint8_t i = 0; i < 3; ++i)
        if (radTekichuRitsuChoseiOption[i]->isChecked()) *k.ChoseiOption = i;
    *k.GensanKeisu = Currency::FromRaw(TBakenNaviLegs::KeisuX10000(S(edtTekichuRitsuGensanKeisu)));
    *k.ChoseiKeisu = Currency::FromRaw(TBakenNaviLegs::KeisuX10000(S(edtTekichuRitsuChoseiKeisu)));
    *k.Number1 = S(edtNumber1);
    *k.Number2 = S(edtNumber2);
    *k.NumberRange = chkNumberRange->isChecked();
    *k.HoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    *k.TohyoRetryCount = NaviReadInt(edtTohyoRetryCount);
    // Ends at the shorter list, as in LoadSettings, so entries without a panel keep their stored
    // values.
    for (size_t i = 0; i < narrowings_.size() && i < k.Narrowings.size(); ++i) {
        const TTaishoBaPanel& p = narrowings_[i];
        const TNaviNarrowKeys& n = k.Narrowings[i];
        *n.TanRenFuku = p.TanRenFuku->currentIndex();
        *n.Keisu = S(p.HeikinTekichuRitsuKeisu);
        *n.From = S(p.KitaichiFrom);
        *n.To = S(p.KitaichiTo);
    }
    *k.IpatAutoZandakaKanri = chkIpatAutoZandakaKanri->isChecked();
    *k.DefaultHaibunTekiyo = chkNaviDefaultHaibunTekiyo->isChecked();
    *k.DefaultHaibunType = radNaviDefaultHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    *k.DefaultHaibunTanka = NaviReadInt(edtNaviDefaultHaibunTanka);
    for (uint8_t i = 0; i < 3; ++i)
        if (radNaviHaibunTekichuRitsuKubun[i]->isChecked()) *k.HaibunTekichuRitsuKubun = i;
    *k.KaimeTensu = NaviReadInt(edtNaviKaimeTensu);
    *k.NagashiMatome = chkNagashiMatome->isChecked();
    for (size_t m = 0; m < cboTanshoRitsuKeisan.size() && m < k.Formulas.size(); ++m)
        *k.Formulas[m] = cboTanshoRitsuKeisan[m]->currentIndex();
    *k.SelectSisuIndex = cboSisuCode->currentIndex();
}

// ---- The day -------------------------------------------------------------------------

void TfrmBakenNaviLegs::LoadDay(int32_t sisuArea) {
    {
        // Clearing and refilling the list changes its current index several times; the blocker
        // keeps cboSisuCodeChange from running for each of them.
        QSignalBlocker block(cboSisuCode);
        cboSisuCode->clear();
        if (gSisu != nullptr) {
            TSisuCombo combo;
            gSisu->FillSisuComboForArea(combo, sisuArea);
            for (const std::string& item : combo.Items) cboSisuCode->addItem(Q(item));
        }
    }
    // Comes after the list is filled, since the saved position is checked against the number of
    // items.
    LoadSettings();
    // LoadDay can run again in the same window for another day. Dropping the old connection first
    // keeps the handler from being called twice for one change.
    disconnect(cboSisuCode, nullptr, this, nullptr);
    connect(cboSisuCode, &QComboBox::currentIndexChanged, this, &TfrmBakenNaviLegs::cboSisuCodeChange);
    for (QComboBox* c : cboTanshoRitsuKeisan) {
        disconnect(c, nullptr, this, nullptr);
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmBakenNaviLegs::cboTanshoRitsuKeisanChange);
    }
    // Restoring the settings raised no change signal for this list, so the handler is called once
    // by hand to clear the old rows and pass the selected index on.
    cboSisuCodeChange();
    ShowPatInfo();
    ReadFormulas();
    // Marks the check grids and the loaded races as out of date. cboSisuCodeChange does the same,
    // but it returns early while the model is busy.
    day_->GridsBuilt = false;
    day_->RacesLoaded = 0;
}

// Month and day are not padded, so the third of May reads 5月3日.
void TfrmBakenNaviLegs::ShowDayCaption(TDateTime date) {
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    const std::string caption = std::string(form_.Caption) + "  開催日: " + std::to_string(y) + "年" +
                                std::to_string(m) + "月" + std::to_string(d) + "日";
    setWindowTitle(Q(caption));
    SetOwnCaption(this, caption);
}

void TfrmBakenNaviLegs::ShowDay() {
    BuildCheckGrids();
    ShowHaito();
    {
        // The return to the main page is made without a page-change signal, so nothing reacts to
        // it as if the user had turned the page.
        QSignalBlocker block(pages_);
        pages_->setCurrentIndex(0);
    }
    pages_->show();
}

// Refreshes the formula controls and marks the races as not loaded. The rows on show stay as they
// are, and the result is always 0.
int TfrmBakenNaviLegs::ReflectConfigChange() {
    SetTanshoRitsuKeisanControls();
    day_->RacesLoaded = 0;
    return 0;
}

// Empties the model first and the views after it, then pumps events so that the empty grid is
// painted before the caller goes on. Other handlers can run inside that call, so a caller should
// not rely on state it read beforehand.
void TfrmBakenNaviLegs::ClearKaime() {
    day_->Navi.ClearKaime();
    ShowKaimeGrid();
    ShowTotals();
    UiServices().ProcessMessages();
}

// The model knows nothing of the controls, so the adjustment settings are copied into its inputs
// here. BuildCheckGrids and ExtractKaime call this just before the work that depends on them.
void TfrmBakenNaviLegs::ReadInputs() {
    NaviReadInputs(Inputs(), chkHoseiNyuryoku, radTekichuRitsuChoseiOption, edtTekichuRitsuChoseiKeisu,
                   edtTekichuRitsuGensanKeisu);
}

void TfrmBakenNaviLegs::ReadFormulas() { NaviReadFormulas(cboTanshoRitsuKeisan, Formulas()); }

void TfrmBakenNaviLegs::SetSisuCode() {
    NaviSetSisuCode(Inputs(), cboSisuCode, Keibajo(), chkHoseiNyuryoku, btnGetSisu);
}

// Reads the current choices, has the model work out the figures for every leg and then shows them.
// While the model is busy the grids stay as they are.
void TfrmBakenNaviLegs::BuildCheckGrids() {
    if (Busy()) return;
    SetSisuCode();
    ReadInputs();
    // The tab is not painted while it fills.
    QWidget* tab = pages_->widget(1);
    tab->setUpdatesEnabled(false);
    day_->BuildCheckGrids();
    for (int m = 0; m < form_.Legs; ++m) ShowCheckGrid(m);
    tab->setUpdatesEnabled(true);
}

// Rebuilds one leg's heading and grid entirely from the model, so it also puts right a tick the
// model did not accept.
void TfrmBakenNaviLegs::ShowCheckGrid(int leg) {
    const size_t k = static_cast<size_t>(leg);
    const TNaviCheckLeg& l = day_->CheckLeg(leg);
    lblJomei[k]->setText(Q(l.Jomei));
    txtRaceNo[k]->setText(Q(l.RaceNo));
    lblRaceName[k]->setText(Q(l.RaceName));
    lblHassoTime[k]->setText(Q(l.HassoTime));
    lblSisuNashi[k]->setVisible(l.SisuMissing);
    TRichGrid* g = grdCheckRace[k];
    TGridCells& c = g->Cells();
    c.BeginUpdate();
    c.SetColCount(1 + static_cast<int>(l.Runners.size()));
    for (int r = 0; r < c.RowCount(); ++r) c.Cell(0, r).Align = TCellAlign::Left;
    int col = 1;
    for (const TNaviCheckRunner& run : l.Runners) {
        TRichCell& n = c.Cell(col, 0);
        n.SetText(std::to_string(run.Umaban));
        n.Align = TCellAlign::Center;
        n.Background = NaviWakuColor(run.Wakuban);
        n.FontColor = NaviWakuFontWhite(run.Wakuban) ? 0xFFFFFF : 0x000000;
        // Same order as rows 1 to 4 of CheckTitles; changing one without the other would put
        // figures under the wrong title.
        const std::string* texts[4] = {&run.Sisu, &run.TanshoRitsu, &run.RenshoRitsu, &run.FukushoRitsu};
        for (int r = 1; r <= 4; ++r) {
            c.Cell(col, r).SetText(*texts[r - 1]);
            c.Cell(col, r).Align = TCellAlign::Right;
        }
        // Targets are looked up by horse number and not by column. The text is cleared because the
        // cell may have been used before and should now show only its box.
        for (int place = 0; place < form_.PlacesPerLeg; ++place) {
            TRichCell& x = c.Cell(col, TargetRow + place);
            x.Lines.clear();
            x.HasCheck = true;
            x.Checked = day_->PlaceTarget(leg, place, run.Umaban);
            x.Align = TCellAlign::Center;
        }
        ++col;
    }
    c.EndUpdate();
    g->ApplyLayout();
    // The grid gets exactly the size of its contents, so the page scrolls and not the grid. The 88
    // covers the title column of 86 and 2 more pixels: 16 runners at a default width of 40 give 16
    // × 40 + 88 = 728.
    int h = 4;
    for (int r = 0; r < c.RowCount(); ++r) h += c.RowHeight(r);
    g->setFixedSize(static_cast<int>(l.Runners.size()) * c.DefaultColWidth() + 88, h);
}

void TfrmBakenNaviLegs::ExtractKaime() {
    Log("「買い目抽出」ボタン");
    if (Busy()) return;
    // The extraction pumps events, so the button is off until it ends. It is switched on again
    // only in the last line; a return added in between would leave it off.
    btnKaimeChushutsu->setEnabled(false);
    TBusyCursor cursor;
    SetSisuCode();
    ReadInputs();
    // The grid never shows rows the navigation no longer holds while the extraction pumps.
    day_->Navi.ClearKaime();
    ShowKaimeGrid();
    ShowTotals();
    TJokenField focus = TJokenField::None;
    // The model reads the conditions and reports through focus which field it stopped at. The
    // cursor then goes to that field, unless the frame has no control for it.
    day_->ExtractKaime(fraNaviJoken->Joken(), S(edtNaviKaimeTensu), focus);
    if (focus != TJokenField::None && fraNaviJoken->Field(focus) != nullptr) fraNaviJoken->Field(focus)->setFocus();
    // The grid is hidden while its rows are replaced, so the change is not painted step by step.
    grdNavi->hide();
    ShowKaimeGrid();
    grdNavi->show();
    ShowTotals();
    btnKaimeChushutsu->setEnabled(true);
}

void TfrmBakenNaviLegs::CalcTotal() {
    day_->Navi.CalcTotal();
    ShowTotals();
}

bool TfrmBakenNaviLegs::CheckNoRange() {
    return NaviSelectNumbers(day_->Navi, edtNumber1, edtNumber2, chkNumberRange);
}

void TfrmBakenNaviLegs::SetTanshoRitsuKeisanControls() {
    NaviSetTanshoRitsuKeisanControls(cboSisuCode, cboTanshoRitsuKeisan, lblTanshoRitsuKeisan,
                                     lblIndicatorOptionValue1);
}

// ---- Showing the model ---------------------------------------------------------------

void TfrmBakenNaviLegs::ShowKaimeGrid() {
    // A full reset of the grid, needed whenever the number of rows or the combinations themselves
    // have changed. RefreshSelectionAndStakes is the cheaper way when they have not.
    grdNavi->Cells().RowSourceChanged();
    grdNavi->ApplyLayout();
}

void TfrmBakenNaviLegs::RefreshSelectionAndStakes() {
    // Only the selection, stake and payout cells change: the rows that
    // stayed are shown again, no reset of up to 100,000 rows.
    TGridCells& c = grdNavi->Cells();
    const int rows = static_cast<int>(day_->Navi.Rows.size());
    // The grid counts its title row too, so 200 bets mean 201 rows. A different count means the
    // grid is behind the model, and repainting cells would not be enough.
    if (c.RowCount() != rows + 1) {
        ShowKaimeGrid();
        return;
    }
    // The range runs from the select column to the payout column over all bet rows. With no rows
    // it would end before it starts, so it is skipped.
    if (rows > 0) c.Changed(NlSelect, 1, NlHaraimodoshi, rows);
}

void TfrmBakenNaviLegs::ShowTotals() {
    // The order matters: the new figures can widen columns in FitNaviRows, and PlaceTotals has to
    // see the final column positions.
    NaviShowTotals(day_->Navi.Totals, TotalsFields(), this);
    FitNaviRows();
    // A box may have grown for its figure.
    PlaceTotals();
}

void TfrmBakenNaviLegs::FitNaviColumns() {
    // Each column as wide as its title and the largest value it can hold,
    // in every form the value takes; payouts widen theirs as they come.
    const TNaviDayFamily& f = day_->Family();
    // Each leg picks its places from different horses, so every further place has one horse fewer
    // to choose from. With 18 horses, three legs of two places give (18 × 17)³ = 28,652,616, and
    // the number column must hold that many digits.
    int64_t combinations = 1;
    for (int m = 0; m < f.Legs; ++m)
        for (int p = 0; p < f.PlacesPerLeg; ++p) combinations *= f.MaxHorse - p;
    // The limit is held in tenths, so it is divided to get the odds as shown.
    const double topOdds = TRaceLegs::MaxSuiteiOdds / 10.0;
    // The hit rate is measured twice, at 100 and at the smallest positive double, because a tiny
    // rate may be written in a longer form than a full one. The payout column is not listed; only
    // its title is measured here.
    const std::pair<int, std::vector<std::string>> largest[] = {
        {NlNo, {std::to_string(combinations)}},
        {NlKaime, {form_.KaimeText(TwoDigitHorses())}},
        {NlTekichuRitsu, {TBakenNaviLegs::TekichuRitsuText(100), TBakenNaviLegs::TekichuRitsuText(DBL_TRUE_MIN)}},
        // Eight whole digits and a decimal, else in powers of ten.
        {NlSoneki, {"99999999.9", "9.99e+308"}},
        {NlOdds, {TBakenNaviLegs::OddsText(topOdds)}},
        {NlKitaichi, {TBakenNaviLegs::KitaichiText(ExpectedValue(topOdds, 100))}},
        {NlKingaku, {std::to_string(INT32_MAX)}},
    };
    // Starts at NlNo, which leaves the narrow fixed column in front at its set width.
    for (int col = NlNo; col < NlUma1; ++col) WidenColumnToCell(grdNavi, col, 0);
    for (const auto& [col, texts] : largest)
        for (const std::string& text : texts) WidenColumnForDigits(grdNavi, col, text);
    // The minimum width keeps the layout from squeezing the grid until columns disappear.
    grdNavi->setMinimumWidth(GridWidthForColumns(grdNavi));
}

void TfrmBakenNaviLegs::FitNaviRows() {
    // Hit rates raised by the adjustment, their expected values and payouts
    // have no bound a column could be made for: a larger figure widens its
    // column.
    const TNaviLegsPeaks p = day_->Navi.Peaks();
    bool grew = WidenColumnForDigits(grdNavi, NlTekichuRitsu, TBakenNaviLegs::TekichuRitsuText(p.TekichuRitsu));
    // The call stands left of the || on purpose: the other way round, a column that had already
    // grown would keep the later ones from being measured at all.
    grew = WidenColumnForDigits(grdNavi, NlKitaichi, TBakenNaviLegs::KitaichiText(p.Kitaichi)) || grew;
    grew = WidenColumnForDigits(grdNavi, NlHaraimodoshi, std::to_string(p.Haraimodoshi)) || grew;
    if (grew) grdNavi->setMinimumWidth(GridWidthForColumns(grdNavi));
}

// Lines up the count, hit rate, expected value and stake boxes with the columns named here. It has
// to run again after anything that moves a column, such as a resize by hand or wider figures.
void TfrmBakenNaviLegs::PlaceTotals() {
    NaviPlaceTotals(grdNavi, TotalsFields(), {NlNo, NlTekichuRitsu, NlKitaichi, NlKingaku});
}

// The values are matched to the structure's fields by position, so this order has to follow its
// declaration. PatFields works the same way.
TNaviTotalsFields TfrmBakenNaviLegs::TotalsFields() const {
    return {txtTotalKaimeCount, txtTotalTekichuRitsu, txtTotalKitaichi, txtTotalKonyuKingaku, lblEn};
}

// ---- Payout and account panels -------------------------------------------------------

void TfrmBakenNaviLegs::FillHaitoGrid(const std::vector<TNaviHaitoItem>& items, bool whitePayout) {
    // Two rows an item: the combination red with yellow text, the payout
    // black on white or the window colour, right-aligned (fonts of 19 and 17 pixels).
    TGridCells& c = grdHaito->Cells();
    c.BeginUpdate();
    // Going through zero rows drops the old cells first. The payout background is set only when
    // whitePayout is true, so a white left from an earlier call could otherwise remain.
    c.SetRowCount(0);
    c.SetRowCount(static_cast<int>(2 * items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        // Item i takes rows 2i and 2i + 1; the second item, with i = 1, stands in rows 2 and 3.
        const int row = static_cast<int>(2 * i);
        for (int col = 0; col < 3; ++col) {
            TRichCell& k = c.Cell(col, row);
            // Colours are written blue, green, red from the high byte down, so 0x0000FF is red and
            // 0x00FFFF yellow.
            k.Background = 0x0000FF;
            k.FontColor = 0x00FFFF;
            k.Align = TCellAlign::Left;
            k.Size = col == 1 ? HaitoSize : HaitoTitleSize;
            TRichCell& h = c.Cell(col, row + 1);
            if (whitePayout) h.Background = 0xFFFFFF;
            h.FontColor = 0x000000;
            h.Align = TCellAlign::Right;
            h.Size = col == 1 ? HaitoSize : HaitoTitleSize;
        }
        c.Cell(1, row).SetText(items[i].Kaime);
        c.Cell(0, row + 1).SetText("払戻金");
        c.Cell(1, row + 1).SetText(items[i].Haito);
    }
    c.EndUpdate();
    grdHaito->ApplyLayout();
}

TNaviPatFields TfrmBakenNaviLegs::PatFields() const {
    return {grpPatInfo,           txtPatKaishiKingaku,   txtPatKonyuKingaku, txtPatHaraimodoshiKingaku,
            txtPatKonyuGendogaku, txtPatKonyuKanouKensu, btnGetPatZandaka};
}

void TfrmBakenNaviLegs::ShowPatInfo() { NaviShowPatInfo(PatFields(), NaviIpatInfo()); }

void TfrmBakenNaviLegs::btnGetPatZandakaClick() {
    // The button stays off during the request so that it cannot be started twice. If the request
    // fails, the panel keeps the figures it showed before.
    btnGetPatZandaka->setEnabled(false);
    const int32_t rc = GetPatZandaka();
    btnGetPatZandaka->setEnabled(true);
    if (rc == 0) ShowPatInfo();
}

// ---- Handlers ------------------------------------------------------------------------

void TfrmBakenNaviLegs::PageChange(int index) {
    // The check grids are filled when their page is opened and only if a change of index, formula
    // or adjustment has made them out of date.
    if (index == 1 && !day_->GridsBuilt) BuildCheckGrids();
}

void TfrmBakenNaviLegs::btnKaimeChushutsuClick() { ExtractKaime(); }

void TfrmBakenNaviLegs::btnHaibunClick() {
    if (Busy()) return;
    // Without a configuration the rounding choice is 2, the same value LoadSettings falls back to
    // for a stored choice out of range.
    const int rounding = gConfig != nullptr ? HaibunTekichuRitsuKubun(*gConfig) : 2;
    const uint8_t type = radHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    const int32_t rc = day_->Navi.Haibun(type, S(edtHaibunTanka), rounding);
    // The cursor goes to the unit stake when the allocation returns -900 while bets are counted;
    // with a count of zero the focus stays where it is. The grid and totals are shown again
    // whatever the result.
    if (rc == -900 && day_->Navi.Totals.Count > 0) edtHaibunTanka->setFocus();
    RefreshSelectionAndStakes();
    ShowTotals();
}

// Both allocation types use the unit stake, so its controls are enabled for either. The other
// radio button and LoadSettings call this too.
void TfrmBakenNaviLegs::radHaibunKintoClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{lblHaibunTanka, edtHaibunTanka, lblHaibunTankaYen})
        w->setEnabled(true);
}

void TfrmBakenNaviLegs::radHaibunTekichuRitsuClick() { radHaibunKintoClick(); }

void TfrmBakenNaviLegs::btnNoSelectClick() {
    if (Busy()) return;
    // The cells are repainted only if the number selection reports success; the totals are shown
    // in either case.
    if (CheckNoRange()) RefreshSelectionAndStakes();
    ShowTotals();
}

void TfrmBakenNaviLegs::chkNumberRangeClick() { NaviShowNumberRange(chkNumberRange, edtNumber2, lblNumber1); }

// Another index makes everything worked out from it invalid: the bets are cleared and both the
// check grids and the races are marked to be done again. LoadDay also calls this directly.
void TfrmBakenNaviLegs::cboSisuCodeChange() {
    if (Busy()) return;
    ClearKaime();
    day_->GridsBuilt = false;
    day_->RacesLoaded = 0;
    SetSisuCode();
    SetTanshoRitsuKeisanControls();
}

// Unlike a change of index, a change of formula leaves the loaded races valid; only the bets and
// the check grids have to be made again.
void TfrmBakenNaviLegs::cboTanshoRitsuKeisanChange() {
    if (Busy()) return;
    ClearKaime();
    day_->GridsBuilt = false;
    ReadFormulas();
}

// Only invalidates the results. The new state of the box is picked up by ReadInputs at the next
// build or extraction.
void TfrmBakenNaviLegs::chkHoseiNyuryokuClick() {
    if (Busy()) return;
    ClearKaime();
    day_->GridsBuilt = false;
}

// Applies one panel's limits to its place in every leg. The place is also the position in
// narrowings_, and one out of range throws from at().
void TfrmBakenNaviLegs::NarrowClick(int place) {
    if (Busy()) return;
    const TTaishoBaPanel& panel = narrowings_.at(static_cast<size_t>(place));
    const int32_t rc = day_->NarrowPlace(place, panel.TanRenFuku->currentIndex(), S(panel.HeikinTekichuRitsuKeisu),
                                         S(panel.KitaichiFrom), S(panel.KitaichiTo));
    // On -900 the cursor goes to the lower limit and nothing is redrawn. After any other result
    // the bets and all the legs are shown again, since targets in each of them may have changed.
    if (rc == -900) {
        panel.KitaichiFrom->setFocus();
        return;
    }
    ShowKaimeGrid();
    ShowTotals();
    for (int m = 0; m < form_.Legs; ++m) ShowCheckGrid(m);
}

void TfrmBakenNaviLegs::btnNarrowTaishoBaClick() { NarrowClick(0); }

void TfrmBakenNaviLegs::btnCloseClick() {
    Log("「閉じる」ボタン");
    // Closes the surrounding frame and not just this widget. The request still passes through
    // closeEvent, which can refuse it.
    ChildFrame(this)->close();
}

void TfrmBakenNaviLegs::grdNaviCheckBoxClick(int row, bool checked) {
    // Row 0 is the title, and a row beyond the model's count has no bet behind it, so neither may
    // reach the subtraction below.
    if (Busy() || row < 1 || static_cast<size_t>(row) > day_->Navi.Rows.size()) return;
    day_->Navi.SetSelected(static_cast<size_t>(row - 1), checked);
    // A refused change shows the kept state.
    grdNavi->Cells().Changed(0, row, grdNavi->Cells().ColCount() - 1, row);
    ShowTotals();
}

// Decides whether an edited cell is accepted. Columns other than the stake pass unchanged; a stake
// goes to the model, and a refusal there or a busy model returns false.
bool TfrmBakenNaviLegs::grdNaviCellValidate(int col, int row, std::string& value) {
    if (col != NlKingaku || row < 1) return true;
    if (Busy() || static_cast<size_t>(row) > day_->Navi.Rows.size()) return false;
    if (day_->Navi.SetStake(static_cast<size_t>(row - 1), value) != 0) return false;
    const TNaviLegsRow& r = day_->Navi.Rows.at(static_cast<size_t>(row - 1));
    // The text is replaced by the stake the model holds, so the cell shows that and not what was
    // typed. The payout follows from the stake, so the repaint below reaches as far as its column.
    value = std::to_string(r.Kingaku);
    grdNavi->Cells().Changed(NlKingaku, row, NlHaraimodoshi, row);
    ShowTotals();
    return true;
}

void TfrmBakenNaviLegs::grdCheckRaceCheckBoxClick(int leg, int col, int row, bool checked) {
    const auto& runners = day_->CheckLeg(leg).Runners;
    const int place = row - TargetRow;
    if (col < 1 || static_cast<size_t>(col) > runners.size() || place < 0 || place >= form_.PlacesPerLeg) return;
    // A true result means the bets have to be shown again. The leg's own grid is redrawn in any
    // case, so a refused tick goes back to the state in the model.
    if (day_->SetPlaceTarget(leg, place, runners[static_cast<size_t>(col - 1)].Umaban, checked)) {
        ShowKaimeGrid();
        ShowTotals();
    }
    ShowCheckGrid(leg);
}

// A click on a place's title in column 0 switches the targets of that whole row at once. Clicks on
// other cells are ignored here; single ticks come through the check box handler.
void TfrmBakenNaviLegs::grdCheckRaceClickCell(int leg, int col, int row) {
    const int place = row - TargetRow;
    if (col != 0 || place < 0 || place >= form_.PlacesPerLeg || Busy()) return;
    day_->TogglePlaceTargets(leg, place);
    ShowKaimeGrid();
    ShowTotals();
    ShowCheckGrid(leg);
}

// ---- Vote helpers ----------------------------------------------------------------------

void TfrmBakenNaviLegs::FocusStake(int64_t row) {
    grdNavi->setFocus();
    if (row >= 0) grdNavi->setCurrentIndex(grdNavi->model()->index(static_cast<int>(row) + 1, NlKingaku));
}

// Returns the dialog's result untouched; acting on the choice between automatic voting and
// confirming in blocks is left to the caller.
TMsgResult TfrmBakenNaviLegs::AskAutomaticDialog() {
    TfrmKakuninDialog dialog(this);
    dialog.SetMessage("自動投票の確認", "自動で投票を行いますか？");
    dialog.SetButtons("自動投票", "買い目50点毎に確認して投票", 164, 127);
    return dialog.ShowModal();
}

// ---- Life cycle ----------------------------------------------------------------------

void TfrmBakenNaviLegs::showEvent(QShowEvent* event) {
    scrJoken->FitWidth();
    QWidget::showEvent(event);
    // A window can be shown many times, for example after being minimised. Its stored size and
    // position are applied only the first time, so later moves by the user are kept.
    if (placed_) return;
    placed_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (gConfig != nullptr) {
            const TNaviLegsKeys k = Keys(*gConfig);
            // A size kept from a smaller face or an older layout never hides
            // the columns and totals.
            if (*k.FormHeight != 0 && *k.FormWidth != 0)
                sub->resize(QSize(*k.FormWidth, *k.FormHeight).expandedTo(sub->minimumSizeHint()));
        }
        sub->move(0, 0);
        // Maximising comes after the resize, so the stored size is the one the window returns to
        // when it is restored.
        if (gConfig && gConfig->ChildFormMaximize) sub->showMaximized();
    }
    // Runs after the size is settled, because the boxes follow the grid's column positions.
    PlaceTotals();
}

void TfrmBakenNaviLegs::closeEvent(QCloseEvent* event) {
    // Closing waits for an extraction, a request or a vote that pumps events.
    if (Busy() || requesting_) {
        event->ignore();
        return;
    }
    // Settings are written once, even if a second close event arrives. The flag is set before
    // saving, so an event handled meanwhile cannot start the saving again.
    if (!closed_) {
        closed_ = true;
        Log("終了");
        if (gConfig != nullptr) {
            SaveSettings();
            QWidget* frame = parentWidget() ? parentWidget() : this;
            const bool maximized = frame->isMaximized();
            // A maximised or minimised frame does not have its normal size, so the size stored
            // earlier is kept. The maximised state is saved separately and does not belong to this
            // family's own keys.
            if (!maximized && !frame->isMinimized()) {
                const TNaviLegsKeys k = Keys(*gConfig);
                *k.FormHeight = frame->height();
                *k.FormWidth = frame->width();
            }
            gConfig->ChildFormMaximize = maximized;
            gConfig->Save();
        }
    }
    QWidget::closeEvent(event);
}
