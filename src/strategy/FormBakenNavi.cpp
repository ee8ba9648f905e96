/*
 * Shows the betting candidates of a race and lets the user filter them, exclude horses, allot
 * stakes and vote. The rules and data live in navi_; the handlers here pass input to it and then
 * redraw the affected parts from its state, so the widgets hold little of their own. ExecNavi
 * fills the window for a race, after which clicks drive it. Settings are read from gConfig in the
 * constructor and written back on closing. Some calls into navi_ pump events, so handlers can run
 * while another is still waiting.
 */
#include "strategy/FormBakenNavi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitVotingServices.h"
#include "app/jString.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassRace.h"
#include "screens/FrameRaceHeader.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenNaviQt.h"

namespace {

QString Q(const std::string& s) { return Cp932ToQString(s); }
constexpr int WindowColor = 0xFFFFFF;

// The array has NaviColCount entries but twelve texts; any entry beyond them is null. The
// constructor therefore reads headers and widths only below column 12 and gives the columns after
// that a width of 0.
const char* const NaviHeaders[NaviColCount] = {"",       "No.",    "選択",   "賭式",   "買い目", "的中率", "損益",
                                                "",       "評価値", "期待値", "購入額", "払戻額"};
const int NaviWidths[12] = {12, 46, 60, 60, 70, 70, 60, 60, 70, 70, 70, 70};

// clDefault means no colour of its own. The 評価値 column has a separate pair of emphasis colours;
// every other column that asks for emphasis shares the 期待値 pair.
int32_t PaintColor(int col, TNaviPaint paint) {
    if (paint == TNaviPaint::Window || gConfig == nullptr) return clDefault;
    if (col == NcHyoukachi)
        return paint == TNaviPaint::Color1 ? gConfig->KitaichiTohyoHyoukachiKyochoColor1
                                           : gConfig->KitaichiTohyoHyoukachiKyochoColor2;
    return paint == TNaviPaint::Color1 ? gConfig->KitaichiKyochoColor1 : gConfig->KitaichiKyochoColor2;
}

// An amount field of the stake panel: digits only.
QLineEdit* AmountField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Nine digits at most keep the amount within a 32-bit integer: 999999999 is below 2147483647.
    // An empty field is allowed.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), e));
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(80);
    return e;
}

// Zero is shown as an empty field, and closeEvent stores an empty field as 0, so an unset amount
// survives closing and reopening.
std::string AmountText(int32_t v) { return v != 0 ? std::to_string(v) : std::string(); }

}  // namespace

TfrmBakenNavi::TfrmBakenNavi(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBakenNavi"));
    setWindowTitle(Q(TBakenNavi::Caption));
    SetOwnCaption(this, TBakenNavi::Caption);
    // An accepted close deletes the window, so a caller must not keep using a plain pointer to it
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    if (gErrorLog) gErrorLog->AddTagged(TBakenNavi::Caption, "起動");

    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* column = new QVBoxLayout;
    root->addLayout(left, 1);
    root->addLayout(column);
    auto* panels = new QWidget;
    panels->setObjectName("pnlPanels");
    auto* right = new QVBoxLayout(panels);
    right->setContentsMargins(0, 0, 0, 0);
    scrPanels = new TNaviPanelScroll(this, "scrPanels", panels);
    column->addWidget(scrPanels, 1);

    pnlRaceHeader = new QWidget(this);
    pnlRaceHeader->setObjectName("pnlRaceHeader");
    auto* hl = new QVBoxLayout(pnlRaceHeader);
    hl->setContentsMargins(0, 0, 0, 0);
    fraRaceHeader1 = new TfraRaceHeader(pnlRaceHeader);
    fraRaceHeader1->setObjectName("fraRaceHeader1");
    hl->addWidget(fraRaceHeader1);
    left->addWidget(pnlRaceHeader);

    grdCheck = new TRichGrid(this);
    grdCheck->setObjectName("grdCheck");
    left->addWidget(grdCheck);

    grdNavi = new TRichGrid(this);
    grdNavi->setObjectName("grdNavi");
    // The window opens as wide as the candidates' columns where there is room.
    grdNavi->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    left->addWidget(grdNavi, 1);

    // This panel has no layout: PlaceTotals moves its fields under the grid columns they belong
    // to, and has to run again whenever those columns move.
    auto* totals = new QWidget(this);
    totals->setObjectName("pnlTotal");
    totals->setFixedHeight(28);
    txtTotalKaimeCount = NaviTotalField(totals, "txtTotalKaimeCount");
    lblTotalKaimeCount = new QLabel(Q("点"), totals);
    txtTotalTekichuRitsu = NaviTotalField(totals, "txtTotalTekichuRitsu");
    txtTotalKitaichi = NaviTotalField(totals, "txtTotalKitaichi");
    txtTotalKonyuKingaku = NaviTotalField(totals, "txtTotalKonyuKingaku");
    lblTotalKonyuKingaku = new QLabel(Q("円"), totals);
    left->addWidget(totals);

    grdKitaichi = new TRichGrid(this);
    grdKitaichi->setObjectName("grdKitaichi");
    right->addWidget(grdKitaichi);
    for (int i = 0; i < 4; ++i) {
        // The buttons are children of the grid's viewport and not cell contents, so
        // ShowKitaichiGrid positions them by hand. The index is captured by value and passed on as
        // a set number from 1 to 4.
        btnSubTohyo[static_cast<size_t>(i)] = new QPushButton(Q("投票"), grdKitaichi->viewport());
        btnSubTohyo[static_cast<size_t>(i)]->setObjectName(QString("btnSubTohyo%1").arg(i + 1));
        btnSubTohyo[static_cast<size_t>(i)]->hide();
        connect(btnSubTohyo[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { btnSubTohyoClick(i + 1); });
    }

    grpChushutsu = new QGroupBox(Q("抽出条件"), this);
    grpChushutsu->setObjectName("grpChushutsu");
    auto* gl = new QVBoxLayout(grpChushutsu);
    fraNaviJoken = new TfraChushutsuJoken(grpChushutsu);
    fraNaviJoken->setObjectName("fraNaviJoken");
    // The frame brings rows for summed values that this window does not offer, so they are hidden
    // before the first show.
    fraNaviJoken->pnlTekichuRitsuGokei->hide();
    fraNaviJoken->pnlKitaichiGokei->hide();
    gl->addWidget(fraNaviJoken);
    auto* nl = new QHBoxLayout;
    lblNumber1 = new QLabel(Q("No："), grpChushutsu);
    lblNumber1->setObjectName("lblNumber1");
    edtNumber1 = new QLineEdit(grpChushutsu);
    edtNumber1->setObjectName("edtNumber1");
    edtNumber2 = new QLineEdit(grpChushutsu);
    edtNumber2->setObjectName("edtNumber2");
    for (QLineEdit* e : {edtNumber1, edtNumber2}) {
        // Digits only, five at most.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,5}"), e));
        e->setMaxLength(5);
        e->setFixedWidth(60);
    }
    chkNumberRange = new QCheckBox(Q("範囲指定"), grpChushutsu);
    chkNumberRange->setObjectName("chkNumberRange");
    nl->addWidget(lblNumber1);
    nl->addWidget(edtNumber1);
    nl->addWidget(edtNumber2);
    nl->addWidget(chkNumberRange);
    nl->addStretch();
    gl->addLayout(nl);
    btnKaimeChushutsu = new QPushButton(Q("買い目抽出"), grpChushutsu);
    btnKaimeChushutsu->setObjectName("btnKaimeChushutsu");
    gl->addWidget(btnKaimeChushutsu);
    right->addWidget(grpChushutsu);

    btnOddsSaiShutoku = new QPushButton(Q("オッズ再取得"), this);
    btnOddsSaiShutoku->setObjectName("btnOddsSaiShutoku");
    // Created without a text, since the caption depends on the odds kind in use; ShowOddsCaptions
    // fills it in at the end of the constructor.
    btnDisplayOdds = new QPushButton(this);
    btnDisplayOdds->setObjectName("btnDisplayOdds");
    btnClose = new QPushButton(Q("閉じる"), this);
    btnClose->setObjectName("btnClose");
    right->addWidget(btnOddsSaiShutoku);
    right->addWidget(btnDisplayOdds);

    grpHaibun = new QGroupBox(Q("購入資金自動配分"), this);
    grpHaibun->setObjectName("grpHaibun");
    auto* hg = new QGridLayout(grpHaibun);
    lblHaibunTotalKingaku = new QLabel(Q("トータル金額："), grpHaibun);
    lblHaibunTotalKingaku->setObjectName("lblHaibunTotalKingaku");
    edtHaibunTotalKingaku = AmountField(grpHaibun, "edtHaibunTotalKingaku");
    lblHaibunTotalKingakuYen = new QLabel(Q("円"), grpHaibun);
    Label15 = new QLabel(Q("配分方法："), grpHaibun);
    Label15->setObjectName("Label15");
    radHaibunKinto = new QRadioButton(Q("均等買い"), grpHaibun);
    radHaibunKinto->setObjectName("radHaibunKinto");
    radHaibunTekichuRitsu = new QRadioButton(Q("的中率買い"), grpHaibun);
    radHaibunTekichuRitsu->setObjectName("radHaibunTekichuRitsu");
    radHaibunHaraimodoshi = new QRadioButton(Q("均等払い戻し"), grpHaibun);
    radHaibunHaraimodoshi->setObjectName("radHaibunHaraimodoshi");
    lblHaibunTanka = new QLabel(Q("投票単価："), grpHaibun);
    lblHaibunTanka->setObjectName("lblHaibunTanka");
    edtHaibunTanka = AmountField(grpHaibun, "edtHaibunTanka");
    lblHaibunTankaYen = new QLabel(Q("円"), grpHaibun);
    btnHaibun = new QPushButton(Q("自動配分"), grpHaibun);
    btnHaibun->setObjectName("btnHaibun");
    hg->addWidget(lblHaibunTotalKingaku, 0, 0);
    hg->addWidget(edtHaibunTotalKingaku, 0, 1);
    hg->addWidget(lblHaibunTotalKingakuYen, 0, 2);
    hg->addWidget(Label15, 1, 0);
    hg->addWidget(radHaibunKinto, 1, 1, 1, 2);
    hg->addWidget(radHaibunTekichuRitsu, 2, 1, 1, 2);
    hg->addWidget(radHaibunHaraimodoshi, 3, 1, 1, 2);
    hg->addWidget(lblHaibunTanka, 4, 0);
    hg->addWidget(edtHaibunTanka, 4, 1);
    hg->addWidget(lblHaibunTankaYen, 4, 2);
    hg->addWidget(btnHaibun, 5, 0, 1, 3);
    right->addWidget(grpHaibun);

    const TNaviPatFields pat = NaviBuildPatGroup(this, "投票口座情報", 90);
    grpPatInfo = pat.Group;
    txtPatKaishiKingaku = pat.Kaishi;
    txtPatKonyuKingaku = pat.Konyu;
    txtPatHaraimodoshiKingaku = pat.Haraimodoshi;
    txtPatKonyuGendogaku = pat.Gendogaku;
    txtPatKonyuKanouKensu = pat.KanouKensu;
    btnGetPatZandaka = pat.GetZandaka;
    right->addWidget(grpPatInfo);

    right->addStretch();

    btnTohyo = new QPushButton(Q("投　票"), this);
    btnTohyo->setObjectName("btnTohyo");
    column->addWidget(btnTohyo);
    column->addWidget(btnClose);

    // Check grid: titles, then one column per runner.
    TGridCells& cc = grdCheck->Cells();
    cc.SetRowCount(4);
    cc.SetColCount(1);
    cc.SetFixedCols(1);
    cc.SetFixedRows(0);
    cc.SetColWidth(0, 90);
    const char* titles[4] = {"", "今回指数", "単勝率", "消し馬"};
    for (int r = 0; r < 4; ++r) cc.SetText(0, r, titles[r]);
    grdCheck->OnCheckBoxClick = [this](int col, int, bool checked) { grdCheckCheckBoxClick(col, checked); };
    grdCheck->OnClickCell = [this](int col, int row) { grdCheckClickCell(col, row); };

    // Candidate grid.
    TGridCells& nc = grdNavi->Cells();
    nc.SetColCount(NaviColCount);
    nc.SetRowCount(1);
    nc.SetFixedRows(1);
    nc.SetFixedCols(1);
    for (int c = 0; c < NaviColCount; ++c) {
        // Columns from 12 on carry row data without being shown, so they get no width and no
        // title.
        nc.SetColWidth(c, c < 12 ? NaviWidths[c] : 0);
        if (c < 12) nc.SetText(c, 0, NaviHeaders[c]);
        nc.Cell(c, 0).Align = TCellAlign::Center;
    }
    grdNavi->OnClickCell = [this](int col, int row) {
        // Header sort; the No. range then refers to the new positions.
        if (row != 0 || col < 1 || col > 11) return;
        // A second click on the sorted column reverses the direction; a click on another column
        // starts ascending.
        const bool asc = grdNavi->SortColumn() == col ? !grdNavi->SortAscending() : true;
        grdNavi->Sort(col, asc);
        // The No. cells are read back in their new order so that navi_ can arrange its rows the
        // same way. Grid row r has to remain navi_.Rows[r - 1], because ticks, stakes and painting
        // all rely on that. std::stoi throws on a cell without a number, so each candidate row
        // must have its No. filled in.
        std::vector<int32_t> order;
        for (int r = 1; r < grdNavi->Cells().RowCount(); ++r) order.push_back(std::stoi(grdNavi->Cells().Text(NcNo, r)));
        navi_.ReorderRows(order);
    };
    grdNavi->OnCheckBoxClick = [this](int col, int row, bool checked) {
        if (col == NcSelect && row >= 1) grdNaviCheckBoxClick(row, checked);
    };
    // The stake is the only value that can be typed into the grid; the header row is excluded.
    grdNavi->OnCanEditCell = [](int col, int row) { return row >= 1 && col == NcKingaku; };
    grdNavi->OnGetEditorType = [](int col, int) { return col == NcKingaku ? TCellEditor::Float : TCellEditor::None; };
    // The text is passed by reference, so the validator can replace what was typed with the form
    // navi_ stored.
    grdNavi->OnValidateCell = [this](int col, int row, std::string& value) {
        return grdNaviCellValidate(col, row, value);
    };
    grdNavi->OnColumnResized = [this](int) { PlaceTotals(); };

    // Kaime sets.
    TGridCells& kc = grdKitaichi->Cells();
    kc.SetColCount(5);
    kc.SetRowCount(1);
    kc.SetFixedRows(1);
    kc.SetFixedCols(0);
    const char* kh[5] = {"賭式", "方式", "点数", "期待値", "投票"};
    const int kw[5] = {50, 88, 40, 54, 106};
    for (int c = 0; c < 5; ++c) {
        kc.SetText(c, 0, kh[c]);
        kc.SetColWidth(c, kw[c]);
        kc.Cell(c, 0).Align = TCellAlign::Center;
    }
    // ShowKitaichiGrid uses the same 27 for its rows and for the grid's height; change them
    // together.
    kc.SetDefaultRowHeight(27);
    grdKitaichi->hide();

    // The radio buttons and the check box are connected through clicked, which setChecked does not
    // emit. Code that sets them must call the handler itself, as the constructor does further
    // down.
    connect(btnKaimeChushutsu, &QPushButton::clicked, this, &TfrmBakenNavi::btnKaimeChushutsuClick);
    connect(chkNumberRange, &QCheckBox::clicked, this, &TfrmBakenNavi::chkNumberRangeClick);
    connect(btnDisplayOdds, &QPushButton::clicked, this, &TfrmBakenNavi::btnDisplayOddsClick);
    connect(btnOddsSaiShutoku, &QPushButton::clicked, this, &TfrmBakenNavi::btnOddsSaiShutokuClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenNavi::btnCloseClick);
    connect(btnHaibun, &QPushButton::clicked, this, &TfrmBakenNavi::btnHaibunClick);
    connect(radHaibunKinto, &QRadioButton::clicked, this, &TfrmBakenNavi::radHaibunKintoClick);
    connect(radHaibunTekichuRitsu, &QRadioButton::clicked, this, &TfrmBakenNavi::radHaibunTekichuRitsuClick);
    connect(radHaibunHaraimodoshi, &QRadioButton::clicked, this, &TfrmBakenNavi::radHaibunHaraimodoshiClick);
    connect(btnTohyo, &QPushButton::clicked, this, &TfrmBakenNavi::btnTohyoClick);
    connect(btnGetPatZandaka, &QPushButton::clicked, this, &TfrmBakenNavi::btnGetPatZandakaClick);
    // New odds re-run the allocation that was made (the window redraws after).
    navi_.Reallocate = [this] { RunHaibun(); };

    // Stake panel from the default or the last settings.
    uint8_t haibunType = HaibunKinto;
    if (gConfig != nullptr) {
        // One switch decides for the type and both amounts, so defaults and last-used values are
        // never mixed.
        const bool def = gConfig->NaviDefaultHaibunTekiyo;
        haibunType = def ? gConfig->NaviDefaultHaibunType : gConfig->NaviHaibunType;
        // Both amounts are filled in before a radio handler runs, because the handler empties the
        // one its method does not use. In the other order a greyed field could still show an
        // amount.
        edtHaibunTanka->setText(Q(AmountText(def ? gConfig->NaviDefaultHaibunTanka : gConfig->NaviHaibunTanka)));
        edtHaibunTotalKingaku->setText(
            Q(AmountText(def ? gConfig->NaviDefaultHaibunTotalKingaku : gConfig->NaviHaibunTotalKingaku)));
    }
    if (haibunType == HaibunTekichuRitsu) {
        radHaibunTekichuRitsu->setChecked(true);
        radHaibunTekichuRitsuClick();
    } else if (haibunType == HaibunHaraimodoshi) {
        radHaibunHaraimodoshi->setChecked(true);
        radHaibunHaraimodoshiClick();
    } else {
        // Any other stored value, and a start without settings, ends up here, so one method is
        // selected in every case.
        radHaibunKinto->setChecked(true);
        radHaibunKintoClick();
    }
    ShowPatInfo();

    // Conditions and No. range from the settings.
    if (gConfig != nullptr) {
        const TChushutsuJokenValues v = NaviJokenFromConfig();
        fraNaviJoken->SetValues(v);
        fraNaviJoken->SetTekichuRitsuRange(v.TekichuRitsu.Range);
        fraNaviJoken->SetKitaichiRange(v.Kitaichi.Range);
        fraNaviJoken->SetOddsRange(v.Odds.Range);
        fraNaviJoken->SetHeikinTekichuRitsuEnabled(v.HeikinTekichuRitsuEnabled);
        edtNumber1->setText(Q(gConfig->NaviNumber1));
        edtNumber2->setText(Q(gConfig->NaviNumber2));
        chkNumberRange->setChecked(gConfig->NaviJokenNumberRange);
    }
    // Needed even without settings: it brings the second No. field in line with the check box.
    chkNumberRangeClick();
    SetHyoukachiDisplay();
    ShowOddsCaptions();
    grdNavi->ApplyLayout();
    grdCheck->ApplyLayout();
    grdKitaichi->ApplyLayout();
    FitPanelsWidth();
}

TfrmBakenNavi::~TfrmBakenNavi() = default;

void TfrmBakenNavi::FitPanelsWidth() { scrPanels->FitWidth(); }

void TfrmBakenNavi::showEvent(QShowEvent* event) {
    FitPanelsWidth();
    QWidget::showEvent(event);
    // Size and position are applied on the first show only, so later shows keep what the user has
    // arranged. The flag is set before the work because maximizing below may itself lead to
    // another show event.
    if (placed_) return;
    placed_ = true;
    // The saved size belongs to the surrounding MDI frame, which is looked up now that the window
    // is being shown. A stored height or width of 0 counts as no saved size and leaves the
    // default.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (gConfig && gConfig->FormBakenNaviHeight != 0 && gConfig->FormBakenNaviWidth != 0)
            sub->resize(gConfig->FormBakenNaviWidth, gConfig->FormBakenNaviHeight);
        sub->move(0, 0);
        if (gConfig && gConfig->ChildFormMaximize) sub->showMaximized();
    }
    PlaceTotals();
}

void TfrmBakenNavi::closeEvent(QCloseEvent* event) {
    // Closing waits for a fetch, odds switch, vote or inquiry that pumps events.
    if (navi_.Busy()) {
        event->ignore();
        return;
    }
    // A further close event must not log the end or write the settings a second time.
    if (!closed_) {
        closed_ = true;
        if (gErrorLog) gErrorLog->AddTagged(TBakenNavi::Caption, "終了");
        if (gConfig != nullptr) {
            NaviJokenToConfig(fraNaviJoken->Values());
            gConfig->NaviNumber1 = QStringToCp932(edtNumber1->text());
            gConfig->NaviNumber2 = QStringToCp932(edtNumber2->text());
            gConfig->NaviJokenNumberRange = chkNumberRange->isChecked();
            int32_t v = 0;
            gConfig->NaviHaibunType = HaibunType();
            // A text that does not parse, including an empty one, is stored as 0. The result of
            // the parse is tested because v may hold the previous value or nothing useful.
            gConfig->NaviHaibunTanka = TryStrToInt32(QStringToCp932(edtHaibunTanka->text()), v) ? v : 0;
            gConfig->NaviHaibunTotalKingaku =
                TryStrToInt32(QStringToCp932(edtHaibunTotalKingaku->text()), v) ? v : 0;
            // Inside the MDI area the size that counts is the frame's, matching what showEvent
            // restores; standing alone, the window itself is measured.
            QWidget* frame = parentWidget() ? parentWidget() : this;
            const bool maximized = frame->isMaximized();
            // A maximized or minimized size is not stored, so the last normal size stays
            // available. The maximized state itself is kept separately.
            if (!maximized && !frame->isMinimized()) {
                gConfig->FormBakenNaviHeight = frame->height();
                gConfig->FormBakenNaviWidth = frame->width();
            }
            gConfig->ChildFormMaximize = maximized;
            gConfig->Save();
        }
    }
    QWidget::closeEvent(event);
}

// ---- Entry points ----------------------------------------------------------------

int32_t TfrmBakenNavi::ExecNavi(uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos) {
    const int32_t rc = navi_.ExecNavi(naviKubun, tekichuRitsuFlag, oddsFlag, sisuPos);
    // On failure the window is left as it was, without redrawing, and the code goes to the caller.
    if (rc != 0) return rc;
    const bool titled = gConfig != nullptr && gConfig->DenmaWindowTitle;
    setWindowTitle(Q(titled ? navi_.RaceTitle : std::string(TBakenNavi::Caption)));
    // The race is named in one place: either in the window title or in the header panel. The panel
    // is filled only when it is shown and a race card exists.
    pnlRaceHeader->setVisible(!titled);
    if (!titled && NaviRaceCard() != nullptr) NaviRaceCard()->CurrentRace().ShowRaceHeader(*fraRaceHeader1, 0);
    ShowCheckGrid();
    ShowKaimeGrid();
    ShowOddsCaptions();
    ShowKitaichiGrid();
    ShowTotals();
    // The flags for rates and odds may differ from the previous race, so the allocation button is
    // judged again after navi_ has taken the new ones.
    SetHaibunButton();
    ShowPatInfo();
    return 0;
}

void TfrmBakenNavi::AddKitaichiGridRow(uint8_t kakeshiki, uint8_t hoshiki, int32_t tensu, double kitaichi) {
    // This only adds the set to navi_ and draws nothing. The row appears with the next
    // ShowKitaichiGrid, for example through ExecNavi, so add the sets before that. Clearing, in
    // contrast, redraws at once.
    navi_.AddKitaichiGridRow(kakeshiki, hoshiki, tensu, kitaichi);
}

void TfrmBakenNavi::ClearKitaichiGridRows() {
    navi_.ClearKitaichiGridRows();
    ShowKitaichiGrid();
}

void TfrmBakenNavi::ReflectConfigChange() {
    // Emphasis colours are read from gConfig while cells are painted, so repainting is enough to
    // pick up new ones. The totals are recalculated only when there are candidates and a race card
    // to work from.
    ShowKaimeGrid();
    if (navi_.KaimeCount > 0 && NaviRaceCard() != nullptr) navi_.CalcTotal();
    ShowTotals();
    SetHyoukachiDisplay();
}

// ---- Showing the model ----------------------------------------------------------

void TfrmBakenNavi::ShowCheckGrid() {
    TGridCells& c = grdCheck->Cells();
    c.BeginUpdate();
    c.SetColCount(1 + static_cast<int>(navi_.CheckColumns.size()));
    int col = 1;
    for (const TCheckColumn& k : navi_.CheckColumns) {
        c.SetColWidth(col, 36);
        TRichCell& n = c.Cell(col, 0);
        n.SetText(std::to_string(k.Umaban));
        n.Align = TCellAlign::Center;
        n.Background = NaviWakuColor(k.Wakuban);
        n.FontColor = NaviWakuFontWhite(k.Wakuban) ? 0xFFFFFF : clDefault;
        c.SetText(col, 1, k.Sisu);
        c.Cell(col, 1).Align = TCellAlign::Right;
        c.SetText(col, 2, k.TanshoRitsu);
        c.Cell(col, 2).Align = TCellAlign::Right;
        TRichCell& x = c.Cell(col, 3);
        x.HasCheck = true;
        // KeshiFlag is indexed by horse number, not by grid column.
        x.Checked = navi_.KeshiFlag[k.Umaban] != 0;
        x.Align = TCellAlign::Center;
        ++col;
    }
    c.EndUpdate();
    grdCheck->ApplyLayout();
    // The grid is made exactly as large as its cells, plus 4 pixels. With ten runners the width is
    // 90 + 10 * 36 + 4 = 454.
    int w = 4, h = 4;
    for (int i = 0; i < c.ColCount(); ++i) w += c.ColWidth(i);
    for (int r = 0; r < c.RowCount(); ++r) h += c.RowHeight(r);
    grdCheck->setFixedSize(w, h);
}

void TfrmBakenNavi::PaintNaviRow(int row) {
    TGridCells& c = grdNavi->Cells();
    // Row 0 of the grid is the header, so row 1 shows Rows[0]. A row without a model entry makes
    // at() throw, which means the row count must be matched first, as ShowKaimeGrid does.
    const TNaviRow& r = navi_.Rows.at(static_cast<size_t>(row - 1));
    // Marked as the vote windows mark them: bought grey, unknown outcome light orange.
    const TNaviVoted voted = navi_.RowVoted(static_cast<size_t>(row - 1));
    const int32_t votedColor = voted == TNaviVoted::Bought ? TohyoBoughtColor : TohyoUnknownColor;
    for (int col = 1; col < NaviColCount; ++col) {
        TRichCell& cell = c.Cell(col, row);
        if (col == NcSelect) {
            // The model keeps the selection as the text "1"; the cell shows it as a tick, so no
            // text may remain beside the box.
            cell.Lines.clear();
            cell.HasCheck = true;
            cell.Checked = r[col] == "1";
        } else {
            cell.SetText(r[static_cast<size_t>(col)]);
        }
        cell.Align = col >= NcSelect && col <= NcKaime ? TCellAlign::Center : TCellAlign::Right;
        const bool numeric = col == NcNo || (col >= NcTekichuRitsu && col != NcSelect);
        cell.Kind = numeric ? TCellKind::Float : TCellKind::Text;
        const int32_t paint = PaintColor(col, TBakenNavi::CellPaint(col, r[static_cast<size_t>(col)]));
        // The vote marking covers the whole row and takes precedence over the emphasis of single
        // cells.
        cell.Background = voted != TNaviVoted::No ? votedColor : paint;
    }
}

void TfrmBakenNavi::ShowKaimeGrid() {
    TGridCells& c = grdNavi->Cells();
    c.BeginUpdate();
    c.SetRowCount(1 + static_cast<int>(navi_.Rows.size()));
    for (int row = 1; row < c.RowCount(); ++row) PaintNaviRow(row);
    c.EndUpdate();
    grdNavi->ApplyLayout();
}

void TfrmBakenNavi::ShowKitaichiGrid() {
    // All buttons are hidden first, so none stays behind for a set that no longer exists.
    for (QPushButton* b : btnSubTohyo) b->hide();
    if (navi_.SetCount == 0) {
        grdKitaichi->hide();
        return;
    }
    TGridCells& c = grdKitaichi->Cells();
    c.BeginUpdate();
    c.SetRowCount(1 + navi_.SetCount);
    // The expected value needs both hit rates and odds; without either the cell stays blank
    // instead of showing a misleading number.
    const bool both = navi_.TekichuRitsuFlag == 1 && navi_.OddsFlag == 1;
    for (int n = 1; n <= navi_.SetCount; ++n) {
        const TKitaichiSet& s = navi_.Sets[n];
        c.SetText(0, n, BetTypeName(s.Kakeshiki));
        c.SetText(1, n, TBakenNavi::GetHoshikiName(s.Kakeshiki, s.Hoshiki));
        c.SetText(2, n, std::to_string(s.Tensu));
        c.SetText(3, n, both ? FormatFloatTrunc(1, s.Kitaichi) + "%" : "");
        c.SetText(4, n, "<< 表示中");
        for (int col = 0; col < 5; ++col)
            c.Cell(col, n).Align = col == 2 || col == 3 ? TCellAlign::Right : TCellAlign::Center;
        c.SetRowHeight(n, 27);
    }
    c.EndUpdate();
    grdKitaichi->ApplyLayout();
    // Room for the header, 27 pixels per set and a margin: two sets give 22 + 54 + 8 = 84.
    grdKitaichi->setFixedHeight(22 + 27 * navi_.SetCount + 8);
    grdKitaichi->show();
    // The buttons go over the last column, so x is the width of the four before it, 232 with the
    // initial widths. This comes after ApplyLayout because the row positions are taken from the
    // laid-out grid.
    int x = 0;
    for (int col = 0; col < 4; ++col) x += c.ColWidth(col);
    for (int n = 1; n <= navi_.SetCount; ++n) {
        // Four buttons were created, so SetCount must not exceed 4.
        QPushButton* b = btnSubTohyo[static_cast<size_t>(n - 1)];
        b->setGeometry(x, grdKitaichi->rowViewportPosition(n), c.ColWidth(4), c.RowHeight(n));
        // The button covers the text 表示中 in its cell. Hiding it for the set on display uncovers
        // that text, while the other sets stay selectable.
        b->setVisible(n != navi_.ShownSet);
    }
}

void TfrmBakenNavi::ShowTotals() {
    const TNaviTotals& t = navi_.Totals;
    txtTotalKaimeCount->setText(Q(t.KaimeCount));
    txtTotalTekichuRitsu->setText(Q(t.TekichuRitsu));
    txtTotalKitaichi->setText(Q(t.Kitaichi));
    txtTotalKonyuKingaku->setText(Q(t.KonyuKingaku));
    const int32_t color = PaintColor(NcKitaichi, t.KitaichiPaint);
    QPalette p = txtTotalKitaichi->palette();
    // clDefault is a marker and not a colour to convert, so the window's own base colour is used.
    // Setting it each time also removes an emphasis left from earlier totals.
    p.setColor(QPalette::Base, color == clDefault ? palette().color(QPalette::Base) : BgrToQColor(color));
    txtTotalKitaichi->setPalette(p);
}

void TfrmBakenNavi::ShowOddsCaptions() {
    btnDisplayOdds->setText(Q(TBakenNavi::OddsButtonCaption()));
    grdNavi->Cells().SetText(NcOdds, 0, TBakenNavi::OddsColumnCaption());
}

void TfrmBakenNavi::SetHyoukachiDisplay() {
    // Without settings the 評価値 column is treated as switched off.
    const bool visible = gConfig != nullptr && gConfig->KitaichiTohyoHyoukachiVisible;
    fraNaviJoken->SetHyoukachiVisible(visible);
    if (visible && gConfig != nullptr) fraNaviJoken->SetHyoukachiRange(gConfig->NaviJokenHyoukachiRange);
    grdNavi->Cells().SetColWidth(NcHyoukachi, visible ? 70 : 0);
    grdNavi->ApplySection(Qt::Horizontal, NcHyoukachi);
    // Hiding or showing the column shifts those to its right, and the total fields have to follow.
    PlaceTotals();
}

void TfrmBakenNavi::PlaceTotals() {
    // Under columns 1, 5, 9 and 10, following the columns' widths.
    // The totals panel starts where the grid does.
    auto x = [this](int col) { return grdNavi->frameWidth() + grdNavi->columnViewportPosition(col); };
    // The column position is counted from the viewport, inside the grid's frame, so x() adds the
    // frame width. The unit labels sit 2 pixels to the right of their fields.
    txtTotalKaimeCount->move(x(NcNo), 2);
    lblTotalKaimeCount->move(x(NcNo) + txtTotalKaimeCount->width() + 2, 6);
    txtTotalTekichuRitsu->move(x(NcTekichuRitsu), 2);
    txtTotalKitaichi->move(x(NcKitaichi), 2);
    txtTotalKonyuKingaku->move(x(NcKingaku), 2);
    lblTotalKonyuKingaku->move(x(NcKingaku) + txtTotalKonyuKingaku->width() + 2, 6);
}

// ---- Handlers ---------------------------------------------------------------------

void TfrmBakenNavi::btnKaimeChushutsuClick() {
    // Extract gets local copies of the No. texts. If it reports one of them, that copy is written
    // back to its field below before the field receives the focus.
    std::string n1 = QStringToCp932(edtNumber1->text()), n2 = QStringToCp932(edtNumber2->text());
    TJokenField focus = TJokenField::None;
    int numberFocus = 0;
    navi_.Extract(fraNaviJoken->Joken(), n1, n2, chkNumberRange->isChecked(), focus, numberFocus);
    // The frame may have no widget for the reported field; the focus then stays where it is.
    if (focus != TJokenField::None && fraNaviJoken->Field(focus) != nullptr) fraNaviJoken->Field(focus)->setFocus();
    if (numberFocus != 0) {
        QLineEdit* e = numberFocus == 1 ? edtNumber1 : edtNumber2;
        e->setText(Q(numberFocus == 1 ? n1 : n2));
        e->setFocus();
    }
    ShowKaimeGrid();
    ShowTotals();
}

void TfrmBakenNavi::chkNumberRangeClick() {
    const bool range = chkNumberRange->isChecked();
    // Only the visibility changes. The second text is kept and still handed to Extract, together
    // with the switch that says whether a range is meant.
    edtNumber2->setVisible(range);
}

void TfrmBakenNavi::btnSubTohyoClick(int set) {
    navi_.SelectKitaichiSet(set);
    // The grid of sets is redrawn too, so the button just clicked gives way to 表示中 and the one of
    // the former set returns.
    ShowKaimeGrid();
    ShowKitaichiGrid();
    ShowTotals();
}

void TfrmBakenNavi::grdCheckCheckBoxClick(int col, bool checked) {
    // Column 0 holds the titles, so column 3 stands for CheckColumns[2]. Its horse number is
    // looked up because column and number need not agree.
    if (col < 1 || col > static_cast<int>(navi_.CheckColumns.size())) return;
    const uint8_t uma = navi_.CheckColumns[static_cast<size_t>(col - 1)].Umaban;
    navi_.SetKeshi(uma, checked);
    // The tick is redrawn from KeshiFlag rather than trusted from the click, and excluding a horse
    // can change candidates, sets and totals, so all of them follow.
    ShowCheckGrid();
    ShowKaimeGrid();
    ShowKitaichiGrid();
    ShowTotals();
}

void TfrmBakenNavi::grdCheckClickCell(int col, int row) {
    // Only the title cell 消し馬 acts as a switch for all horses; the boxes beside it go through
    // grdCheckCheckBoxClick.
    if (col != 0 || row != 3) return;
    navi_.ToggleAllKeshi();
    ShowCheckGrid();
    ShowKaimeGrid();
    ShowKitaichiGrid();
    ShowTotals();
}

void TfrmBakenNavi::grdNaviCheckBoxClick(int row, bool checked) {
    navi_.SetSelected(row - 1, checked);
    PaintNaviRow(row);  // a refused change shows the kept state
    // One row was repainted, so just that row is reported as changed, without laying out the whole
    // grid.
    grdNavi->Cells().Changed(0, row, NaviColCount - 1, row);
    ShowTotals();
}

bool TfrmBakenNavi::grdNaviCellValidate(int col, int row, std::string& value) {
    if (col != NcKingaku || row < 1) return true;
    // Returning false rejects the entry. On success the text is replaced by what navi_ stored, and
    // the payout cell is set here because the edit itself covers only the stake cell.
    if (navi_.SetStake(row - 1, value) != 0) return false;
    value = navi_.Rows.at(static_cast<size_t>(row - 1))[NcKingaku];
    grdNavi->Cells().SetText(NcHaraimodoshi, row, navi_.Rows.at(static_cast<size_t>(row - 1))[NcHaraimodoshi]);
    ShowTotals();
    return true;
}

void TfrmBakenNavi::btnDisplayOddsClick() {
    // The switch changes what the odds column means, so its title and the button text are renewed
    // together with the rows.
    navi_.SwitchOddsKind();
    ShowOddsCaptions();
    ShowKaimeGrid();
    ShowTotals();
}

void TfrmBakenNavi::btnOddsSaiShutokuClick() {
    // The fetch pumps events, so the whole window is disabled to keep clicks from reaching the
    // handlers until it returns.
    setEnabled(false);
    navi_.RefetchOdds();
    setEnabled(true);
    ShowKaimeGrid();
    ShowKitaichiGrid();
    ShowTotals();
}

void TfrmBakenNavi::btnCloseClick() { ChildFrame(this)->close(); }

// ---- Stake panel, vote, account panel ---------------------------------------------

uint8_t TfrmBakenNavi::HaibunType() const {
    // With neither of the other two checked the answer is 均等買い, so there is a valid type at any
    // time.
    return radHaibunTekichuRitsu->isChecked()   ? HaibunTekichuRitsu
           : radHaibunHaraimodoshi->isChecked() ? HaibunHaraimodoshi
                                                : HaibunKinto;
}

void TfrmBakenNavi::SetHaibunFields(bool tanka) {
    // The unused amount field is emptied and greyed.
    for (QWidget* w : std::initializer_list<QWidget*>{lblHaibunTanka, edtHaibunTanka, lblHaibunTankaYen})
        w->setEnabled(tanka);
    for (QWidget* w : std::initializer_list<QWidget*>{lblHaibunTotalKingaku, edtHaibunTotalKingaku,
                                                      lblHaibunTotalKingakuYen})
        w->setEnabled(!tanka);
    (tanka ? edtHaibunTotalKingaku : edtHaibunTanka)->clear();
    // This has to come last: for 均等払い戻し it may disable the total field that was enabled just
    // above, when there are no odds.
    SetHaibunButton();
}

// 均等買い and 的中率買い work from a unit price, 均等払い戻し from a total to be spread. Switching between the
// two kinds empties the amount typed for the other.
void TfrmBakenNavi::radHaibunKintoClick() { SetHaibunFields(true); }
void TfrmBakenNavi::radHaibunTekichuRitsuClick() { SetHaibunFields(true); }
void TfrmBakenNavi::radHaibunHaraimodoshiClick() { SetHaibunFields(false); }

void TfrmBakenNavi::SetHaibunButton() {
    const uint8_t type = HaibunType();
    // 均等買い needs nothing but the price. 的中率買い needs hit rates and 均等払い戻し needs odds, so those
    // depend on what the race was opened with.
    if (type == HaibunKinto) {
        btnHaibun->setEnabled(true);
    } else if (type == HaibunTekichuRitsu) {
        btnHaibun->setEnabled(navi_.TekichuRitsuFlag == 1);
    } else {
        const bool odds = navi_.OddsFlag == 1;
        btnHaibun->setEnabled(odds);
        edtHaibunTotalKingaku->setEnabled(odds);
    }
}

int32_t TfrmBakenNavi::RunHaibun() {
    // The method and amounts are read from the widgets at the time of the call, also when navi_
    // calls this after new odds. Nothing is redrawn here; that is left to the caller.
    THaibunFocus focus = THaibunFocus::None;
    const int32_t rc = navi_.Haibun(HaibunType(), QStringToCp932(edtHaibunTanka->text()),
                                    QStringToCp932(edtHaibunTotalKingaku->text()), focus);
    if (focus == THaibunFocus::Tanka) edtHaibunTanka->setFocus();
    if (focus == THaibunFocus::Total) edtHaibunTotalKingaku->setFocus();
    return rc;
}

void TfrmBakenNavi::btnHaibunClick() {
    // During a vote only the grid and the vote and close buttons are disabled, so this button can
    // still be clicked while events are pumped. The stakes must not change then.
    if (navi_.Busy()) return;
    RunHaibun();
    ShowKaimeGrid();
    ShowTotals();
}

void TfrmBakenNavi::btnTohyoClick() {
    bool gridFocus = false;
    int32_t stakeRow = -1;
    // Handed to Tohyo so that navi_ can lock and release these widgets without knowing the window.
    const auto setBusy = [this](bool busy) {
        for (QWidget* w : std::initializer_list<QWidget*>{grdNavi, btnTohyo, btnClose}) w->setEnabled(!busy);
    };
    const int32_t rc = navi_.Tohyo(setBusy, gridFocus, stakeRow);
    // Bought rows show unticked, and rows of unknown outcome marked.
    ShowKaimeGrid();
    ShowTotals();
    if (gridFocus) {
        grdNavi->setFocus();
        // stakeRow counts candidates from 0, so the header adds one: candidate 4 is grid row 5. A
        // negative value means that no particular row is to be selected.
        if (stakeRow >= 0) grdNavi->setCurrentIndex(grdNavi->model()->index(stakeRow + 1, NcKingaku));
    }
    // The account panel is renewed only when the balance is tracked automatically and the result
    // is not -900.
    if (rc != -900 && gConfig != nullptr && gConfig->AutoZandakaKanri) ShowPatInfo();
}

void TfrmBakenNavi::btnGetPatZandakaClick() {
    // Disabled while the inquiry runs, so that a second click cannot start another one. After a
    // failure the panel keeps its former figures.
    btnGetPatZandaka->setEnabled(false);
    const int32_t rc = navi_.GetPatZandaka();
    btnGetPatZandaka->setEnabled(true);
    if (rc == 0) ShowPatInfo();
}

void TfrmBakenNavi::ShowPatInfo() {
    // These widgets are matched by position, so their order must agree with the declaration of the
    // receiving type.
    NaviShowPatInfo({grpPatInfo, txtPatKaishiKingaku, txtPatKonyuKingaku, txtPatHaraimodoshiKingaku,
                     txtPatKonyuGendogaku, txtPatKonyuKanouKensu, btnGetPatZandaka},
                    navi_.PatInfo());
}
