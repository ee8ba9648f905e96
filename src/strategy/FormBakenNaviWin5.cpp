/*
 * Builds the window for one WIN5 day and turns its buttons into requests on the calculation object
 * that the base class holds. The constructor lays out the tabs, wires the controls and loads the
 * day; ShowKaisaibi later hands over a date and record and lets ShowDay refresh the window. navi_
 * is a typed reference to that same object, so inputs, loaded races and votes live there, not
 * here. Requests report busy and idle through callbacks that lock controls, and a refresh result
 * of 0 leads to rebuilt check grids.
 */
#include "strategy/FormBakenNaviWin5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitGeneral.h"
#include "import/FormJVLink.h"
#include "index/FormDownload.h"
#include "index/FormDownloadJV.h"
#include "index/IndexDialogsQt.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRaceWin5.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenNaviQt.h"

namespace {

// Narrow strings in this program are CP932 while Qt holds UTF-16, so text crosses this boundary
// through Q on the way in and S on the way out.
QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }

TNaviLegsForm Win5Form() {
    return {"frmBakenNaviWin5", TBakenNaviWin5::Caption, "voreWIN5",        TBakenNaviWin5::Legs, 1, 95,
            {"対象馬"},         &TBakenNaviWin5::KaimeText};
}

}  // namespace

// The base is constructed first and takes the new TBakenNaviWin5; navi_ is then bound to what
// Day() returns. The static_cast holds because exactly that type was passed one line earlier, so
// the two must change together.
TfrmBakenNaviWin5::TfrmBakenNaviWin5(QWidget* parent)
    : TfrmBakenNaviLegs(parent, Win5Form(), std::make_unique<TBakenNaviWin5>()),
      navi_(static_cast<TBakenNaviWin5&>(Day())) {
    auto* root = new QVBoxLayout(this);
    QWidget* main = BuildPages(pagBakenNaviWin5, "pagBakenNaviWin5");
    root->addWidget(pagBakenNaviWin5);
    auto* bottom = new QHBoxLayout;
    btnTohyo = Button(this, "btnTohyo", "投　票");
    edtTohyoRetryCount = NaviNumberField(this, "edtTohyoRetryCount", false, 30);
    // One character limits the retry count to a single digit, 9 at most.
    edtTohyoRetryCount->setMaxLength(1);
    btnNagashiTensu = Button(this, "btnNagashiTensu", "流し変換点数");
    bottom->addWidget(btnTohyo);
    bottom->addWidget(new QLabel(Q("投票エラー時のリトライ回数："), this));
    bottom->addWidget(edtTohyoRetryCount);
    bottom->addWidget(new QLabel(Q("回"), this));
    bottom->addWidget(btnNagashiTensu);
    bottom->addStretch();
    // The day's data again: live information, the legs' odds, the indexes.
    btnSokuhoGet = Button(this, "btnSokuhoGet", "速報取得");
    btnWin5OddsShutoku = Button(this, "btnWin5OddsShutoku", "対象ﾚｰｽｵｯｽﾞ取得");
    btnGetSisu = Button(this, "btnGetSisu", "指数取得");
    for (QPushButton* b : {btnSokuhoGet, btnWin5OddsShutoku, btnGetSisu}) bottom->addWidget(b);
    oddsButton_ = btnWin5OddsShutoku;
    root->addLayout(bottom);
    root->addWidget(BuildIndicator());

    // ---- メイン: the combinations with the day's panels under them, then the conditions ----
    auto* mainRow = new QHBoxLayout(main);
    auto* left = BuildKaimeColumn(main);
    auto* right = new QVBoxLayout;
    mainRow->addLayout(left, 1);
    mainRow->addLayout(right);
    BuildConditions(right, 7);
    btnClose = Button(main, "btnClose", "閉じる");
    right->addWidget(btnClose);

    // Payouts of the day: the five race marks side by side.
    auto* hl = new QGridLayout(BuildHaitoGroup(main));
    hl->addWidget(lblLastCarryOverTitle, 0, 0, 1, 3);
    hl->addWidget(lblLastCarryOverPay, 0, 3, 1, 2, Qt::AlignRight);
    for (int m = 0; m < TBakenNaviWin5::Legs; ++m) {
        const size_t k = static_cast<size_t>(m);
        shpPayRace[k]->setFrameShape(QFrame::Box);
        shpPayRace[k]->setMinimumSize(44, 38);
        auto* sl = new QVBoxLayout(shpPayRace[k]);
        sl->setContentsMargins(1, 1, 1, 1);
        sl->addWidget(lblPayRace[k], 0, Qt::AlignCenter);
        sl->addWidget(lblJoNameRaceNo[k], 0, Qt::AlignCenter);
        hl->addWidget(shpPayRace[k], 1, m);
    }
    hl->addWidget(grdHaito, 2, 0, 1, 5);
    hl->addWidget(lblNextCarryOverTitle, 3, 0, 1, 3);
    hl->addWidget(lblNextCarryOverPay, 3, 3, 1, 2, Qt::AlignRight);
    // The JRA account's figures.
    BuildPatGroup(main, "投票口座情報", 90);
    BuildDayPanels(left);

    // ---- 対象馬絞込: the legs' grids, the narrowing beside them ----
    QWidget* target = BuildTargetPage();
    auto* tr = new QHBoxLayout(target);
    auto* legs = new QVBoxLayout;
    tr->addLayout(legs, 1);
    BuildCheckRaces(target, legs);
    legs->addStretch();
    const TTaishoBaPanel narrow = BuildNarrowPanel(target, "対象馬絞込", "", "対象馬絞込");
    pnlTaishoBa = narrow.Panel;
    cboTanRenFuku = narrow.TanRenFuku;
    edtHeikinTekichuRitsuKeisu = narrow.HeikinTekichuRitsuKeisu;
    edtKitaichiFrom = narrow.KitaichiFrom;
    edtKitaichiTo = narrow.KitaichiTo;
    btnUmabanCheck = narrow.UmabanCheck;
    static_cast<QGridLayout*>(pnlTaishoBa->layout())
        ->addWidget(new QLabel(Q("的中率調整オプション対象外"), pnlTaishoBa), 3, 0, 1, 4);
    auto* side = new QVBoxLayout;
    side->addWidget(pnlTaishoBa);
    side->addStretch();
    tr->addLayout(side);

    // ---- 設定 ----
    TRaceList formulas;
    TRaceWin5::SetTanshoRitsuKeisanCombo(formulas);
    BuildSettingsPage(formulas);

    // Wiring comes after every page is built, because connecting a control that is still a null
    // pointer would have no effect.
    Wire();
    connect(pagBakenNaviWin5, &QTabWidget::currentChanged, this, &TfrmBakenNaviWin5::pagBakenNaviWin5Change);
    connect(btnSokuhoGet, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnSokuhoGetClick);
    connect(btnWin5OddsShutoku, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnWin5OddsShutokuClick);
    connect(btnGetSisu, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnGetSisuClick);
    connect(btnTohyo, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnTohyoClick);
    connect(btnNagashiTensu, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnNagashiTensuClick);
    // A default that can be replaced: btnTohyoClick copies the function at each click, so another
    // one set after construction is used from the next vote on.
    AskAutomatic = [this] { return AskAutomaticDialog(); };
    // The hidden JV-Link window serves the live requests.
    if (gConfig != nullptr && gConfig->JVLinkEnabled && !frmJVLink) frmJVLink = new TfrmJVLink(nullptr);

    // The index products of JRA.
    LoadDay(0);
}

TfrmBakenNaviWin5::~TfrmBakenNaviWin5() = default;

uint8_t TfrmBakenNaviWin5::HaibunTekichuRitsuKubun(const TConfig& c) const {
    return c.NaviWin5HaibunTekichuRitsuKubun;
}

// Hands the shared window code pointers into c, so it can read and write the WIN5 settings without
// knowing their names. The list is positional: an entry moved or left out would silently bind a
// control to another setting of the same type. The pointers are valid only as long as c lives.
TNaviLegsKeys TfrmBakenNaviWin5::Keys(TConfig& c) const {
    return {&c.NaviWin5HaibunType, &c.NaviWin5DefaultHaibunType, &c.NaviWin5TekichuRitsuChoseiOption,
            &c.NaviWin5HaibunTekichuRitsuKubun,
            &c.NaviWin5HaibunTanka, &c.NaviWin5DefaultHaibunTanka, &c.NaviWin5TohyoRetryCount, &c.NaviWin5KaimeTensu,
            &c.SelectSisuIndexNaviWin5,
            &c.NaviWin5DefaultHaibunTekiyo, &c.NaviWin5JokenNumberRange, &c.NaviWin5HoseiNyuryoku,
            &c.NaviWin5IpatAutoZandakaKanri, &c.NaviWin5NagashiMatome,
            &c.NaviWin5TekichuRitsuGensanKeisu, &c.NaviWin5TekichuRitsuChoseiKeisu, &c.NaviWin5Number1,
            &c.NaviWin5Number2,
            {&c.NaviWin5TanshoRitsuKeisanIndex1, &c.NaviWin5TanshoRitsuKeisanIndex2,
             &c.NaviWin5TanshoRitsuKeisanIndex3, &c.NaviWin5TanshoRitsuKeisanIndex4,
             &c.NaviWin5TanshoRitsuKeisanIndex5},
            {{&c.NaviWin5TaishoBaTanRenFukuIndex, &c.NaviWin5TaishoBaHeikinTekichuRitsuKeisu,
              &c.NaviWin5TaishoBaKitaichiFrom, &c.NaviWin5TaishoBaKitaichiTo}},
            {&c.NaviWin5JokenTekichuRitsu, &c.NaviWin5JokenTekichuRitsu2, &c.NaviWin5JokenTekichuRitsuRange,
             &c.NaviWin5JokenKitaichi, &c.NaviWin5JokenKitaichi2, &c.NaviWin5JokenKitaichiRange,
             &c.NaviWin5JokenOdds, &c.NaviWin5JokenOdds2, &c.NaviWin5JokenOddsRange,
             &c.NaviWin5JokenHeikinTekichuRitsuKeisu, &c.NaviWin5JokenHeikinTekichuRitsuEnabled},
            &c.FormBakenNaviWin5Height,
            &c.FormBakenNaviWin5Width};
}

bool TfrmBakenNaviWin5::LinkEnabled() const { return gConfig != nullptr && gConfig->JVLinkEnabled; }

// ---- Entry points --------------------------------------------------------------------

void TfrmBakenNaviWin5::ShowKaisaibi(const std::string& record, TDateTime date) {
    pagBakenNaviWin5->hide();
    ShowDayCaption(date);
    // Date and record must be in navi_ before ShowDay, which takes no arguments; ShowHaito, for
    // one, reads navi_.Record.
    navi_.Day = date;
    navi_.Record = record;
    ShowDay();
}

void TfrmBakenNaviWin5::ReflectDataImport() {
    if (Busy()) return;
    ClearKaime();
    // Both marks are reset before the rebuild, so BuildCheckGrids starts from no loaded races and
    // no built grids after the data has changed.
    navi_.GridsBuilt = false;
    navi_.RacesLoaded = 0;
    BuildCheckGrids();
}

// Fills in TargetRow and forwards to the four-argument version of the base. That version is
// visible here only through the using declaration in the class; without it this overload would
// hide it and the call would not compile.
void TfrmBakenNaviWin5::grdCheckRaceCheckBoxClick(int leg, int col, bool checked) {
    grdCheckRaceCheckBoxClick(leg, col, TargetRow, checked);
}

// ---- Payout panel ----------------------------------------------------------------------

void TfrmBakenNaviWin5::ShowHaito() {
    const TWin5HaitoPanel p = TBakenNaviWin5::HaitoPanel(navi_.Record);
    lblLastCarryOverTitle->setText(Q(p.LastCarryOverTitle));
    lblLastCarryOverPay->setText(Q(p.LastCarryOver));
    lblNextCarryOverTitle->setText(Q(p.NextCarryOverTitle));
    lblNextCarryOverPay->setText(Q(p.NextCarryOver));
    SetJoColors(p);
    FillHaitoGrid(p.Items, true);
}

void TfrmBakenNaviWin5::SetJoColors(const TWin5HaitoPanel& panel) {
    for (size_t m = 0; m < 5; ++m) {
        // The colours are BGR integers: 0x0000FF is pure red and reaches the style sheet as
        // #ff0000. clDefault gives an empty sheet, which also removes the colour left by a day
        // shown earlier.
        const int32_t color = panel.LegColors[m];
        // The selector names the frame because QLabel derives from QFrame: a plain QFrame rule
        // would colour the labels inside as well.
        shpPayRace[m]->setStyleSheet(color == clDefault ? QString()
                                                        : QString("QFrame#%1 { background-color: %2; }")
                                                              .arg(shpPayRace[m]->objectName(),
                                                                   BgrToQColor(color).name()));
        lblJoNameRaceNo[m]->setText(Q(panel.Legs[m]));
        // White text is used for a settled day only; the empty sheet otherwise restores the normal
        // colour when an unsettled day follows a settled one.
        const QString white = panel.Kakutei ? QStringLiteral("color: white") : QString();
        lblJoNameRaceNo[m]->setStyleSheet(white);
        lblPayRace[m]->setStyleSheet(white);
    }
}

// ---- Refresh ---------------------------------------------------------------------------

void TfrmBakenNaviWin5::RebuildShownGrids() {
    // Only the tab with index 1 rebuilds at once; with another tab in front nothing is built here.
    if (pagBakenNaviWin5->currentIndex() == 1) BuildCheckGrids();
}

// A result other than 0 leaves the grids as they are. The callback locks the window for the time
// of the request and, on its start, empties the combinations.
void TfrmBakenNaviWin5::btnSokuhoGetClick() {
    if (navi_.RequestSokuhoInfo([this](bool busy) { SetRefreshBusy(busy); }) == 0) RebuildShownGrids();
}

void TfrmBakenNaviWin5::btnWin5OddsShutokuClick() {
    if (navi_.ImportSokuhoOdds([this](bool busy) { SetRefreshBusy(busy); }) == 0) RebuildShownGrids();
}

// The combinations are cleared when the request starts and not when it ends, since they rest on
// data that is about to be replaced.
void TfrmBakenNaviWin5::SetRefreshBusy(bool busy) {
    setEnabled(!busy);
    if (busy) ClearKaime();
}

void TfrmBakenNaviWin5::btnGetSisuClick() {
    if (Busy() || requesting_) return;
    if (!CheckTodayForSisu(navi_.Day)) return;
    ClearKaime();
    btnGetSisu->setEnabled(false);
    // Marks the request as running so that a second click, delivered while the hidden dialog
    // works, returns at the top of this method.
    requesting_ = true;
    try {
        // Must run before either dialog is set up, because both branches pass on
        // navi_.Inputs.SisuCode.
        SetSisuCode();
        // Without the JV-Link control the dialog of the data server alone, as the race card does.
        if (gConfig != nullptr && gConfig->JVLinkEnabled) {
            TfrmDownloadJV dialog(this);
            dialog.SetupDownload(navi_.Inputs.SisuCode, 0, 1);
            RunHidden(dialog, true);
        } else {
            TfrmDownload dialog(this);
            dialog.SetupDownload(navi_.Inputs.SisuCode, 0);
            RunHidden(dialog, true);
        }
    } catch (const std::exception& e) {
        Report("指数取得", e);
    }
    // Reached after success and after a caught std::exception alike, so the flag and the button
    // are restored and the races count as not loaded in both cases.
    requesting_ = false;
    navi_.RacesLoaded = 0;
    navi_.GridsBuilt = false;
    RebuildShownGrids();
    btnGetSisu->setEnabled(true);
}

// ---- Vote ------------------------------------------------------------------------------

void TfrmBakenNaviWin5::SelectStake(const TWin5TohyoResult& r) {
    if (r.GridFocus) FocusStake(r.StakeRow);
}

// Locks the grid, the vote button and the close button, where SetRefreshBusy disables the whole
// window. This keeps stakes from being edited and the window from being closed by its button
// during a vote.
void TfrmBakenNaviWin5::SetVoteBusy(bool busy) {
    for (QWidget* w : std::initializer_list<QWidget*>{grdNavi, btnTohyo, btnClose}) w->setEnabled(!busy);
}

void TfrmBakenNaviWin5::btnTohyoClick() {
    // The stake grid is in the first tab, so that tab comes to the front before SelectStake may
    // put the focus on a row.
    pagBakenNaviWin5->setCurrentIndex(0);
    TWin5TohyoUi ui;
    ui.SetBusy = [this](bool busy) { SetVoteBusy(busy); };
    ui.AskAutomatic = AskAutomatic;
    const TWin5TohyoResult r = navi_.Tohyo(chkNagashiMatome->isChecked(), S(edtTohyoRetryCount), ui);
    SelectStake(r);
    // The account figures are fetched again only if the vote was really called and automatic
    // balance keeping is on; a vote stopped earlier leaves them as shown.
    if (r.Called && gConfig != nullptr && gConfig->AutoZandakaKanri) ShowPatInfo();
}

// Uses the same result type as a vote, so a rejected stake gets the focus through the same
// SelectStake.
void TfrmBakenNaviWin5::btnNagashiTensuClick() {
    pagBakenNaviWin5->setCurrentIndex(0);
    SelectStake(navi_.NagashiTensu([this](bool busy) { SetVoteBusy(busy); }));
}

void TfrmBakenNaviWin5::chkNagashiMatomeClick() { btnNagashiTensu->setVisible(chkNagashiMatome->isChecked()); }
