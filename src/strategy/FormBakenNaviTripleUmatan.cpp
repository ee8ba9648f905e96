#include "strategy/FormBakenNaviTripleUmatan.h"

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
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormKakuninDialog.h"
#include "app/RightEditQt.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "import/FormNVLink.h"
#include "import/LinkRequestHooks.h"
#include "index/ClassSisu.h"
#include "index/FormDownloadJV.h"
#include "index/IndexDialogsQt.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenNaviQt.h"

namespace {

QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }

const char* const NaviHeaders[10] = {"", "No.", "選択", "買い目", "的中率", "損益", "予測ｵｯｽﾞ", "期待値", "購入額", "払戻額"};
const int NaviWidths[10] = {12, 46, 60, 140, 70, 70, 60, 70, 70, 70};
const char* const CheckTitles[7] = {"", "今回指数", "単勝率", "連勝率", "複勝率", "対象馬1着", "対象馬2着"};
constexpr int FirstRow = 5, SecondRow = 6;
constexpr const char* OperationName = "voreトリプル馬単";

void Log(const std::string& text) {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(TBakenNaviTripleUmatan::Caption, text);
}

void Report(const std::string& step, const std::exception& e) {
    if (gErrorLog != nullptr) gErrorLog->Error(-999, std::string(OperationName) + " - " + step, "", e.what());
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(Q(caption), parent);
    b->setObjectName(name);
    return b;
}

TNaviJokenKeys JokenKeys(TConfig& c) {
    return {&c.NaviTripleUmatanJokenTekichuRitsu,
            &c.NaviTripleUmatanJokenTekichuRitsu2,
            &c.NaviTripleUmatanJokenTekichuRitsuRange,
            &c.NaviTripleUmatanJokenKitaichi,
            &c.NaviTripleUmatanJokenKitaichi2,
            &c.NaviTripleUmatanJokenKitaichiRange,
            &c.NaviTripleUmatanJokenOdds,
            &c.NaviTripleUmatanJokenOdds2,
            &c.NaviTripleUmatanJokenOddsRange,
            &c.NaviTripleUmatanJokenHeikinTekichuRitsuKeisu,
            &c.NaviTripleUmatanJokenHeikinTekichuRitsuEnabled};
}

}  // namespace

TfrmBakenNaviTripleUmatan::TfrmBakenNaviTripleUmatan(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBakenNaviTripleUmatan"));
    setWindowTitle(Q(TBakenNaviTripleUmatan::Caption));
    SetOwnCaption(this, TBakenNaviTripleUmatan::Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    Log("起動");
    // The live requests go through the hidden NAR link window.
    if (gConfig != nullptr && gConfig->NVLinkEnabled && frmNVLink == nullptr) {
        try {
            frmNVLink = new TfrmNVLink(nullptr);
        } catch (const std::exception& e) {
            Report("NV-Link", e);
        }
    }

    auto* root = new QVBoxLayout(this);
    pagBakenNaviTripleUmatan = new QTabWidget(this);
    pagBakenNaviTripleUmatan->setObjectName("pagBakenNaviTripleUmatan");
    root->addWidget(pagBakenNaviTripleUmatan, 1);

    // ---- Bottom bar ----
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName("pnlBottom");
    auto* bottom = new QHBoxLayout(pnlBottom);
    btnSokuhoGet = Button(pnlBottom, "btnSokuhoGet", "速報取得");
    btnTripleUmatanOddsShutoku = Button(pnlBottom, "btnTripleUmatanOddsShutoku", "対象ﾚｰｽｵｯｽﾞ取得");
    btnGetSisu = Button(pnlBottom, "btnGetSisu", "指数取得");
    edtTohyoRetryCount = NaviNumberField(pnlBottom, "edtTohyoRetryCount", false, 30);
    edtTohyoRetryCount->setMaxLength(1);
    btnTohyo = Button(pnlBottom, "btnTohyo", "投　票");
    btnTohyo->setEnabled(false);  // no betting service takes triple-umatan tickets
    btnNagashiTensu = Button(pnlBottom, "btnNagashiTensu", "流し変換点数");
    btnNagashiTensu->hide();
    btnClose = Button(pnlBottom, "btnClose", "閉じる");
    bottom->addWidget(btnSokuhoGet);
    bottom->addWidget(btnTripleUmatanOddsShutoku);
    bottom->addWidget(btnGetSisu);
    bottom->addStretch();
    bottom->addWidget(new QLabel(Q("投票エラー時のリトライ回数："), pnlBottom));
    bottom->addWidget(edtTohyoRetryCount);
    bottom->addWidget(new QLabel(Q("回"), pnlBottom));
    bottom->addWidget(btnNagashiTensu);
    bottom->addWidget(btnTohyo);
    bottom->addWidget(btnClose);
    root->addWidget(pnlBottom);
    lblIndicatorOptionValue1 = new QLabel(this);
    lblIndicatorOptionValue1->setObjectName("lblIndicatorOptionValue1");
    lblIndicatorOptionValue1->setStyleSheet("color: green");
    lblIndicatorOptionValue1->setFixedWidth(176);
    root->addWidget(lblIndicatorOptionValue1);

    // ---- メイン ----
    auto* main = new QWidget;
    main->setObjectName("tabMain");
    pagBakenNaviTripleUmatan->addTab(main, Q("メイン"));
    auto* mainRow = new QHBoxLayout(main);
    auto* left = new QVBoxLayout;
    auto* middle = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    mainRow->addLayout(left, 1);
    mainRow->addLayout(middle);
    mainRow->addLayout(right);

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

    // 払戻情報
    grpHaito = new QGroupBox(Q("払戻情報"), main);
    grpHaito->setObjectName("grpHaito");
    auto* hl = new QGridLayout(grpHaito);
    lblLastCarryOverTitle = new QLabel(grpHaito);
    lblLastCarryOverTitle->setObjectName("lblLastCarryOverTitle");
    lblLastCarryOverPay = new QLabel(grpHaito);
    lblLastCarryOverPay->setObjectName("lblLastCarryOverPay");
    lblLastCarryOverPay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(lblLastCarryOverTitle, 0, 0, 1, 2);
    hl->addWidget(lblLastCarryOverPay, 0, 2);
    for (int r = 0; r < TBakenNaviTripleUmatan::Races; ++r) {
        const size_t k = static_cast<size_t>(r);
        shpPayRace[k] = new QFrame(grpHaito);
        shpPayRace[k]->setObjectName(QString("shpPayRace%1").arg(r + 1));
        shpPayRace[k]->setAutoFillBackground(true);
        auto* mark = new QHBoxLayout(shpPayRace[k]);
        mark->setContentsMargins(4, 1, 4, 1);
        const char* marks[3] = {"①", "②", "③"};
        lblPayRace[k] = new QLabel(Q(marks[r]), shpPayRace[k]);
        lblPayRace[k]->setObjectName(QString("lblPayRace%1").arg(r + 1));
        lblJoNameRaceNo[k] = new QLabel(shpPayRace[k]);
        lblJoNameRaceNo[k]->setObjectName(QString("lblJoNameRaceNo%1").arg(r + 1));
        mark->addWidget(lblPayRace[k]);
        mark->addWidget(lblJoNameRaceNo[k], 1);
        hl->addWidget(shpPayRace[k], 1 + r, 0, 1, 3);
    }
    grdHaito = new TRichGrid(grpHaito);
    grdHaito->setObjectName("grdHaito");
    hl->addWidget(grdHaito, 4, 0, 1, 3);
    lblNextCarryOverTitle = new QLabel(grpHaito);
    lblNextCarryOverTitle->setObjectName("lblNextCarryOverTitle");
    lblNextCarryOverPay = new QLabel(grpHaito);
    lblNextCarryOverPay->setObjectName("lblNextCarryOverPay");
    lblNextCarryOverPay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(lblNextCarryOverTitle, 5, 0, 1, 2);
    hl->addWidget(lblNextCarryOverPay, 5, 2);
    grpHaito->setFixedWidth(320);
    middle->addWidget(grpHaito, 1);

    // 投票口座情報
    grpPatInfo = new QGroupBox(Q("PAT情報"), main);
    grpPatInfo->setObjectName("grpPatInfo");
    auto* pl = new QGridLayout(grpPatInfo);
    const char* patTitles[5] = {"開始残高：", "本日投資額：", "本日払戻額：", "購入限度額：", "購入可能件数："};
    const char* patNames[5] = {"txtPatKaishiKingaku", "txtPatKonyuKingaku", "txtPatHaraimodoshiKingaku",
                               "txtPatKonyuGendogaku", "txtPatKonyuKanouKensu"};
    QLineEdit** patFields[5] = {&txtPatKaishiKingaku, &txtPatKonyuKingaku, &txtPatHaraimodoshiKingaku,
                                &txtPatKonyuGendogaku, &txtPatKonyuKanouKensu};
    for (int i = 0; i < 5; ++i) {
        *patFields[i] = NaviTotalField(grpPatInfo, patNames[i], 100);
        pl->addWidget(new QLabel(Q(patTitles[i]), grpPatInfo), i, 0);
        pl->addWidget(*patFields[i], i, 1);
    }
    btnGetPatZandaka = Button(grpPatInfo, "btnGetPatZandaka", "投票口座残高取得");
    pl->addWidget(btnGetPatZandaka, 5, 0, 1, 2);
    middle->addWidget(grpPatInfo);

    auto* sisuRow = new QHBoxLayout;
    cboSisuCode = new QComboBox(main);
    cboSisuCode->setObjectName("cboSisuCode");
    chkHoseiNyuryoku = new QCheckBox(Q("補正入力"), main);
    chkHoseiNyuryoku->setObjectName("chkHoseiNyuryoku");
    sisuRow->addWidget(new QLabel(Q("指数："), main));
    sisuRow->addWidget(cboSisuCode, 1);
    sisuRow->addWidget(chkHoseiNyuryoku);
    right->addLayout(sisuRow);

    rgrTekichuRitsuChoseiOption = NaviBuildChoseiOptions(main, radTekichuRitsuChoseiOption, edtTekichuRitsuGensanKeisu,
                                                         edtTekichuRitsuChoseiKeisu);
    right->addWidget(rgrTekichuRitsuChoseiOption);

    auto* grpJoken = new QGroupBox(Q("抽出条件"), main);
    grpJoken->setObjectName("grpChushutsu");
    auto* jl = new QVBoxLayout(grpJoken);
    fraNaviJoken = new TfraChushutsuJoken(grpJoken);
    fraNaviJoken->setObjectName("fraNaviJoken");
    fraNaviJoken->pnlTekichuRitsuGokei->hide();
    fraNaviJoken->pnlKitaichiGokei->hide();
    fraNaviJoken->SetHyoukachiVisible(false);
    // The odds here are estimated from the support rates.
    fraNaviJoken->lblOdds->setText(Q("予測オッズ："));
    jl->addWidget(fraNaviJoken);
    btnKaimeChushutsu = Button(grpJoken, "btnKaimeChushutsu", "買い目抽出");
    jl->addWidget(btnKaimeChushutsu);
    right->addWidget(grpJoken);

    auto* noRow = new QHBoxLayout;
    edtNumber1 = NaviNumberField(main, "edtNumber1", false);
    edtNumber2 = NaviNumberField(main, "edtNumber2", false);
    edtNumber1->setMaxLength(5);
    edtNumber2->setMaxLength(5);
    lblNumber1 = new QLabel(Q("以上"), main);
    lblNumber1->setObjectName("lblNumber1");
    chkNumberRange = new QCheckBox(Q("範囲指定"), main);
    chkNumberRange->setObjectName("chkNumberRange");
    btnNoSelect = Button(main, "btnNoSelect", "№選択");
    noRow->addWidget(new QLabel(Q("№"), main));
    noRow->addWidget(edtNumber1);
    noRow->addWidget(lblNumber1);
    noRow->addWidget(edtNumber2);
    noRow->addWidget(chkNumberRange);
    noRow->addWidget(btnNoSelect);
    right->addLayout(noRow);

    grpHaibun = new QGroupBox(Q("購入資金自動配分"), main);
    grpHaibun->setObjectName("grpHaibun");
    auto* hg = new QGridLayout(grpHaibun);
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
    right->addWidget(grpHaibun);
    right->addStretch();

    // ---- 対象馬絞込 ----
    auto* scroll = new QScrollArea;
    scroll->setObjectName("tabTaishoBa");
    scroll->setWidgetResizable(true);
    auto* target = new QWidget;
    scroll->setWidget(target);
    pagBakenNaviTripleUmatan->addTab(scroll, Q("対象馬絞込"));
    auto* tl = new QVBoxLayout(target);
    auto makePanel = [&](TTaishoBaPanel& p, int n, const char* caption) {
        p.Panel = new QGroupBox(Q(n == 1 ? "対象馬1着" : "対象馬2着"), target);
        p.Panel->setObjectName(QString("pnlTaishoBa%1").arg(n));
        auto* g = new QGridLayout(p.Panel);
        p.TanRenFuku = new QComboBox(p.Panel);
        p.TanRenFuku->setObjectName(QString("cboTanRenFuku%1").arg(n));
        for (const char* t : {"単勝率", "連勝率", "複勝率"}) p.TanRenFuku->addItem(Q(t));
        const std::string suffix = std::to_string(n);
        p.HeikinTekichuRitsuKeisu =
            NaviNumberField(p.Panel, ("edtHeikinTekichuRitsuKeisu" + suffix).c_str(), true);
        p.KitaichiFrom = NaviNumberField(p.Panel, ("edtKitaichiFrom" + suffix).c_str(), true);
        p.KitaichiTo = NaviNumberField(p.Panel, ("edtKitaichiTo" + suffix).c_str(), true);
        p.UmabanCheck = Button(p.Panel, ("btnUmabanCheck" + suffix).c_str(), caption);
        g->addWidget(p.TanRenFuku, 0, 0);
        g->addWidget(new QLabel(Q("≧ 平均 ×"), p.Panel), 0, 1);
        g->addWidget(p.HeikinTekichuRitsuKeisu, 0, 2);
        g->addWidget(new QLabel(Q("単勝期待値"), p.Panel), 1, 0);
        g->addWidget(p.KitaichiFrom, 1, 1);
        g->addWidget(new QLabel(Q("～"), p.Panel), 1, 2);
        g->addWidget(p.KitaichiTo, 1, 3);
        g->addWidget(p.UmabanCheck, 2, 0, 1, 4);
    };
    // The 2nd-place panel stands 10 pixels right of the 1st-place one, both
    // at the left edge of the first grid.
    auto* panels = new QHBoxLayout;
    panels->setSpacing(10);
    makePanel(pnlTaishoBa1, 1, "対象馬1着 絞込");
    makePanel(pnlTaishoBa2, 2, "対象馬2着 絞込");
    panels->addWidget(pnlTaishoBa1.Panel);
    panels->addWidget(pnlTaishoBa2.Panel);
    panels->addStretch();
    tl->addLayout(panels);
    for (int r = 0; r < TBakenNaviTripleUmatan::Races; ++r) {
        const size_t k = static_cast<size_t>(r);
        tl->addLayout(
            NaviBuildRaceHead(target, r + 1, lblJomei[k], txtRaceNo[k], lblRaceName[k], lblHassoTime[k]));
        TRichGrid* g = new TRichGrid(target);
        g->setObjectName(QString("grdCheckRace%1").arg(r + 1));
        grdCheckRace[k] = g;
        TGridCells& c = g->Cells();
        c.SetRowCount(7);
        c.SetColCount(1);
        c.SetFixedCols(1);
        c.SetFixedRows(1);
        c.SetColWidth(0, 86);
        for (int row = 0; row < 7; ++row) c.SetText(0, row, CheckTitles[row]);
        g->OnCheckBoxClick = [this, r](int col, int row, bool checked) {
            grdCheckRaceCheckBoxClick(r, col, row, checked);
        };
        g->OnClickCell = [this, r](int col, int row) { grdCheckRaceClickCell(r, col, row); };
        g->OnCanEditCell = [this, r](int col, int row) {
            const auto& runners = navi_.CheckRaces[static_cast<size_t>(r)].Runners;
            return (row == FirstRow || row == SecondRow) && col >= 1 && static_cast<size_t>(col) <= runners.size() &&
                   runners[static_cast<size_t>(col - 1)].Starts;
        };
        g->ApplyLayout();
        tl->addWidget(g);
    }
    tl->addStretch();

    // ---- 設定 ----
    auto* settings = new QWidget;
    settings->setObjectName("tabSettei");
    pagBakenNaviTripleUmatan->addTab(settings, Q("設定"));
    TRaceList formulas;
    TRaceTripleUmatan::SetTanshoRitsuKeisanCombo(formulas);
    grpTohyoOption = NaviBuildSettingsTab(
        settings,
        {chkIpatAutoZandakaKanri, chkNaviDefaultHaibunTekiyo, radNaviDefaultHaibunKinto, radNaviDefaultHaibunTekichuRitsu,
         edtNaviDefaultHaibunTanka, radNaviHaibunTekichuRitsuKubun, chkNagashiMatome, edtNaviKaimeTensu,
         lblTanshoRitsuKeisan},
        cboTanshoRitsuKeisan, formulas);
    grpTohyoOption->hide();

    // ---- grdNavi ----
    TGridCells& nc = grdNavi->Cells();
    nc.SetColCount(TripleUmatanNaviColCount);
    nc.SetRowCount(1);
    nc.SetFixedRows(1);
    nc.SetFixedCols(1);
    for (int c = 0; c < TripleUmatanNaviColCount; ++c) {
        nc.SetColWidth(c, c < 10 ? NaviWidths[c] : 0);
        if (c < 10) nc.SetText(c, 0, NaviHeaders[c]);
        nc.Cell(c, 0).Align = TCellAlign::Center;
    }
    grdNavi->OnCheckBoxClick = [this](int col, int row, bool checked) {
        if (col == TuSelect && row >= 1) grdNaviCheckBoxClick(row, checked);
    };
    grdNavi->OnCanEditCell = [this](int col, int row) {
        return row >= 1 && static_cast<size_t>(row) <= navi_.Navi.Rows.size() && (col == TuSelect || col == TuKingaku);
    };
    grdNavi->OnGetEditorType = [](int col, int) { return col == TuKingaku ? TCellEditor::Text : TCellEditor::None; };
    grdNavi->OnValidateCell = [this](int col, int row, std::string& value) {
        return grdNaviCellValidate(col, row, value);
    };
    grdNavi->OnColumnResized = [this](int) { PlaceTotals(); };
    grdNavi->ApplyLayout();

    // ---- grdHaito ----
    TGridCells& hc = grdHaito->Cells();
    hc.SetColCount(3);
    hc.SetRowCount(0);
    hc.SetFixedRows(0);
    hc.SetFixedCols(0);
    hc.SetColWidth(0, 58);
    hc.SetColWidth(1, 216);
    hc.SetColWidth(2, 20);
    grdHaito->ApplyLayout();

    connect(pagBakenNaviTripleUmatan, &QTabWidget::currentChanged, this,
            &TfrmBakenNaviTripleUmatan::pagBakenNaviTripleUmatanChange);
    connect(btnKaimeChushutsu, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnKaimeChushutsuClick);
    connect(btnHaibun, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnHaibunClick);
    connect(radHaibunKinto, &QRadioButton::clicked, this, &TfrmBakenNaviTripleUmatan::radHaibunKintoClick);
    connect(radHaibunTekichuRitsu, &QRadioButton::clicked, this,
            &TfrmBakenNaviTripleUmatan::radHaibunTekichuRitsuClick);
    connect(btnNoSelect, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnNoSelectClick);
    connect(chkNumberRange, &QCheckBox::clicked, this, &TfrmBakenNaviTripleUmatan::chkNumberRangeClick);
    connect(chkHoseiNyuryoku, &QCheckBox::clicked, this, &TfrmBakenNaviTripleUmatan::chkHoseiNyuryokuClick);
    connect(pnlTaishoBa1.UmabanCheck, &QPushButton::clicked, this,
            &TfrmBakenNaviTripleUmatan::btnNarrowTaishoBaClick);
    connect(pnlTaishoBa2.UmabanCheck, &QPushButton::clicked, this,
            &TfrmBakenNaviTripleUmatan::btnNarrowTaishoBa2Click);
    connect(btnGetPatZandaka, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnGetPatZandakaClick);
    connect(btnSokuhoGet, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnSokuhoGetClick);
    connect(btnTripleUmatanOddsShutoku, &QPushButton::clicked, this,
            &TfrmBakenNaviTripleUmatan::btnTripleUmatanOddsShutokuClick);
    connect(btnGetSisu, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnGetSisuClick);
    connect(btnTohyo, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnTohyoClick);
    connect(btnNagashiTensu, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnNagashiTensuClick);
    connect(chkNagashiMatome, &QCheckBox::clicked, this, &TfrmBakenNaviTripleUmatan::chkNagashiMatomeClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnCloseClick);
}

TfrmBakenNaviTripleUmatan::~TfrmBakenNaviTripleUmatan() = default;

// ---- Settings ------------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::LoadSettings() {
    if (gConfig == nullptr) return;
    const TConfig& c = *gConfig;
    const bool def = c.NaviTripleUmatanDefaultHaibunTekiyo;
    const uint8_t type = def ? c.NaviTripleUmatanDefaultHaibunType : c.NaviTripleUmatanHaibunType;
    (type == HaibunTekichuRitsu ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    edtHaibunTanka->setText(Q(NaviIntText(def ? c.NaviTripleUmatanDefaultHaibunTanka : c.NaviTripleUmatanHaibunTanka)));
    NaviShowJoken(fraNaviJoken, LoadNaviJoken(JokenKeys(*gConfig)));
    const int option = c.NaviTripleUmatanTekichuRitsuChoseiOption <= 2 ? c.NaviTripleUmatanTekichuRitsuChoseiOption : 0;
    radTekichuRitsuChoseiOption[static_cast<size_t>(option)]->setChecked(true);
    edtTekichuRitsuGensanKeisu->setText(Q(NaviCurText(c.NaviTripleUmatanTekichuRitsuGensanKeisu)));
    edtTekichuRitsuChoseiKeisu->setText(Q(NaviCurText(c.NaviTripleUmatanTekichuRitsuChoseiKeisu)));
    edtNumber1->setText(Q(c.NaviTripleUmatanNumber1));
    edtNumber2->setText(Q(c.NaviTripleUmatanNumber2));
    chkNumberRange->setChecked(c.NaviTripleUmatanJokenNumberRange);
    chkHoseiNyuryoku->setChecked(c.NaviTripleUmatanHoseiNyuryoku);
    edtTohyoRetryCount->setText(Q(std::to_string(c.NaviTripleUmatanTohyoRetryCount)));
    auto rateIndex = [](int32_t i) { return i >= 0 && i <= 2 ? i : 0; };
    pnlTaishoBa1.TanRenFuku->setCurrentIndex(rateIndex(c.NaviTripleUmatanTaishoBaTanRenFukuIndex));
    pnlTaishoBa1.HeikinTekichuRitsuKeisu->setText(Q(c.NaviTripleUmatanTaishoBaHeikinTekichuRitsuKeisu));
    pnlTaishoBa1.KitaichiFrom->setText(Q(c.NaviTripleUmatanTaishoBaKitaichiFrom));
    pnlTaishoBa1.KitaichiTo->setText(Q(c.NaviTripleUmatanTaishoBaKitaichiTo));
    pnlTaishoBa2.TanRenFuku->setCurrentIndex(rateIndex(c.NaviTripleUmatanTaishoBa2TanRenFukuIndex));
    pnlTaishoBa2.HeikinTekichuRitsuKeisu->setText(Q(c.NaviTripleUmatanTaishoBa2HeikinTekichuRitsuKeisu));
    pnlTaishoBa2.KitaichiFrom->setText(Q(c.NaviTripleUmatanTaishoBa2KitaichiFrom));
    pnlTaishoBa2.KitaichiTo->setText(Q(c.NaviTripleUmatanTaishoBa2KitaichiTo));
    chkIpatAutoZandakaKanri->setChecked(c.NaviTripleUmatanIpatAutoZandakaKanri);
    chkNaviDefaultHaibunTekiyo->setChecked(def);
    (c.NaviTripleUmatanDefaultHaibunType == HaibunTekichuRitsu ? radNaviDefaultHaibunTekichuRitsu
                                                               : radNaviDefaultHaibunKinto)
        ->setChecked(true);
    edtNaviDefaultHaibunTanka->setText(Q(NaviIntText(c.NaviTripleUmatanDefaultHaibunTanka)));
    radNaviHaibunTekichuRitsuKubun[c.NaviTripleUmatanHaibunTekichuRitsuKubun <= 2
                                       ? c.NaviTripleUmatanHaibunTekichuRitsuKubun
                                       : 2]
        ->setChecked(true);
    edtNaviKaimeTensu->setText(Q(std::to_string(c.NaviTripleUmatanKaimeTensu)));
    chkNagashiMatome->setChecked(c.NaviTripleUmatanNagashiMatome);
    const int32_t formulas[3] = {c.NaviTripleUmatanTanshoRitsuKeisanIndex1, c.NaviTripleUmatanTanshoRitsuKeisanIndex2,
                                 c.NaviTripleUmatanTanshoRitsuKeisanIndex3};
    for (size_t r = 0; r < 3; ++r) {
        QSignalBlocker block(cboTanshoRitsuKeisan[r]);
        cboTanshoRitsuKeisan[r]->setCurrentIndex(formulas[r]);
    }
    if (c.SelectSisuIndexNaviTripleUmatan >= 0 && c.SelectSisuIndexNaviTripleUmatan < cboSisuCode->count()) {
        QSignalBlocker block(cboSisuCode);
        cboSisuCode->setCurrentIndex(c.SelectSisuIndexNaviTripleUmatan);
    }
    // The live requests need the NV-Link control.
    btnSokuhoGet->setEnabled(c.NVLinkEnabled);
    btnTripleUmatanOddsShutoku->setEnabled(c.NVLinkEnabled);
    radHaibunKintoClick();
    chkNumberRangeClick();
}

void TfrmBakenNaviTripleUmatan::SaveSettings() {
    if (gConfig == nullptr) return;
    TConfig& c = *gConfig;
    c.NaviTripleUmatanHaibunType = radHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    c.NaviTripleUmatanHaibunTanka = NaviReadInt(edtHaibunTanka);
    SaveNaviJoken(fraNaviJoken->Values(), JokenKeys(c));
    for (uint8_t i = 0; i < 3; ++i)
        if (radTekichuRitsuChoseiOption[i]->isChecked()) c.NaviTripleUmatanTekichuRitsuChoseiOption = i;
    c.NaviTripleUmatanTekichuRitsuGensanKeisu =
        Currency::FromRaw(TBakenNaviLegs::KeisuX10000(S(edtTekichuRitsuGensanKeisu)));
    c.NaviTripleUmatanTekichuRitsuChoseiKeisu =
        Currency::FromRaw(TBakenNaviLegs::KeisuX10000(S(edtTekichuRitsuChoseiKeisu)));
    c.NaviTripleUmatanNumber1 = S(edtNumber1);
    c.NaviTripleUmatanNumber2 = S(edtNumber2);
    c.NaviTripleUmatanJokenNumberRange = chkNumberRange->isChecked();
    c.NaviTripleUmatanHoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    c.NaviTripleUmatanTohyoRetryCount = NaviReadInt(edtTohyoRetryCount);
    c.NaviTripleUmatanTaishoBaTanRenFukuIndex = pnlTaishoBa1.TanRenFuku->currentIndex();
    c.NaviTripleUmatanTaishoBaHeikinTekichuRitsuKeisu = S(pnlTaishoBa1.HeikinTekichuRitsuKeisu);
    c.NaviTripleUmatanTaishoBaKitaichiFrom = S(pnlTaishoBa1.KitaichiFrom);
    c.NaviTripleUmatanTaishoBaKitaichiTo = S(pnlTaishoBa1.KitaichiTo);
    c.NaviTripleUmatanTaishoBa2TanRenFukuIndex = pnlTaishoBa2.TanRenFuku->currentIndex();
    c.NaviTripleUmatanTaishoBa2HeikinTekichuRitsuKeisu = S(pnlTaishoBa2.HeikinTekichuRitsuKeisu);
    c.NaviTripleUmatanTaishoBa2KitaichiFrom = S(pnlTaishoBa2.KitaichiFrom);
    c.NaviTripleUmatanTaishoBa2KitaichiTo = S(pnlTaishoBa2.KitaichiTo);
    c.NaviTripleUmatanIpatAutoZandakaKanri = chkIpatAutoZandakaKanri->isChecked();
    c.NaviTripleUmatanDefaultHaibunTekiyo = chkNaviDefaultHaibunTekiyo->isChecked();
    c.NaviTripleUmatanDefaultHaibunType =
        radNaviDefaultHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    c.NaviTripleUmatanDefaultHaibunTanka = NaviReadInt(edtNaviDefaultHaibunTanka);
    for (uint8_t i = 0; i < 3; ++i)
        if (radNaviHaibunTekichuRitsuKubun[i]->isChecked()) c.NaviTripleUmatanHaibunTekichuRitsuKubun = i;
    c.NaviTripleUmatanKaimeTensu = NaviReadInt(edtNaviKaimeTensu);
    c.NaviTripleUmatanNagashiMatome = chkNagashiMatome->isChecked();
    int32_t* formulas[3] = {&c.NaviTripleUmatanTanshoRitsuKeisanIndex1, &c.NaviTripleUmatanTanshoRitsuKeisanIndex2,
                            &c.NaviTripleUmatanTanshoRitsuKeisanIndex3};
    for (size_t r = 0; r < 3; ++r) *formulas[r] = cboTanshoRitsuKeisan[r]->currentIndex();
    c.SelectSisuIndexNaviTripleUmatan = cboSisuCode->currentIndex();
}

// ---- Entry points --------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::ShowKaisaibi(const std::string& record, TDateTime date) {
    pagBakenNaviTripleUmatan->hide();
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    const std::string caption = std::string(TBakenNaviTripleUmatan::Caption) + "  開催日: " + std::to_string(y) +
                                "年" + std::to_string(m) + "月" + std::to_string(d) + "日";
    setWindowTitle(Q(caption));
    SetOwnCaption(this, caption);
    navi_.SetDay(record, date);
    {
        QSignalBlocker block(cboSisuCode);
        cboSisuCode->clear();
        if (gSisu != nullptr) {
            TSisuCombo combo;
            gSisu->FillSisuComboForArea(combo, navi_.SisuListKind());
            for (const std::string& item : combo.Items) cboSisuCode->addItem(Q(item));
        }
    }
    LoadSettings();
    disconnect(cboSisuCode, nullptr, this, nullptr);
    connect(cboSisuCode, &QComboBox::currentIndexChanged, this, &TfrmBakenNaviTripleUmatan::cboSisuCodeChange);
    for (QComboBox* c : cboTanshoRitsuKeisan) {
        disconnect(c, nullptr, this, nullptr);
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmBakenNaviTripleUmatan::cboTanshoRitsuKeisanChange);
    }
    cboSisuCodeChange();
    ShowPatInfo();
    ReadFormulas();
    navi_.GridsBuilt = false;
    navi_.RacesLoaded = 0;
    BuildCheckGrids();
    ShowHaito();
    {
        QSignalBlocker block(pagBakenNaviTripleUmatan);
        pagBakenNaviTripleUmatan->setCurrentIndex(0);
    }
    pagBakenNaviTripleUmatan->show();
}

int TfrmBakenNaviTripleUmatan::ReflectConfigChange() {
    SetTanshoRitsuKeisanControls();
    navi_.RacesLoaded = 0;
    return 0;
}

void TfrmBakenNaviTripleUmatan::ClearKaime() {
    navi_.Navi.ClearKaime();
    ShowKaimeGrid();
    ShowTotals();
    UiServices().ProcessMessages();
}

void TfrmBakenNaviTripleUmatan::ReadInputs() {
    NaviReadInputs(navi_.Inputs, chkHoseiNyuryoku, radTekichuRitsuChoseiOption, edtTekichuRitsuChoseiKeisu,
                   edtTekichuRitsuGensanKeisu);
}

void TfrmBakenNaviTripleUmatan::ReadFormulas() {
    NaviReadFormulas(cboTanshoRitsuKeisan, navi_.Inputs.Formulas);
}

void TfrmBakenNaviTripleUmatan::SetSisuCode() {
    NaviSetSisuCode(navi_.Inputs, cboSisuCode, navi_.KeibajoCode, chkHoseiNyuryoku, btnGetSisu);
}

void TfrmBakenNaviTripleUmatan::BuildCheckGrids() {
    if (navi_.Navi.Busy()) return;
    SetSisuCode();
    ReadInputs();
    // The tab is not painted while it fills.
    QWidget* tab = pagBakenNaviTripleUmatan->widget(1);
    tab->setUpdatesEnabled(false);
    navi_.BuildCheckGrids();
    for (int r = 0; r < TBakenNaviTripleUmatan::Races; ++r) ShowCheckGrid(r);
    tab->setUpdatesEnabled(true);
}

void TfrmBakenNaviTripleUmatan::ShowCheckGrid(int race) {
    const size_t k = static_cast<size_t>(race);
    const TNaviCheckLeg& l = navi_.CheckRaces[k];
    lblJomei[k]->setText(Q(l.Jomei));
    txtRaceNo[k]->setText(Q(l.RaceNo));
    lblRaceName[k]->setText(Q(l.RaceName));
    lblHassoTime[k]->setText(Q(l.HassoTime));
    TRichGrid* g = grdCheckRace[k];
    TGridCells& c = g->Cells();
    c.BeginUpdate();
    c.SetColCount(1 + static_cast<int>(l.Runners.size()));
    for (int r = 0; r < 7; ++r) c.Cell(0, r).Align = TCellAlign::Left;
    int col = 1;
    for (const TNaviCheckRunner& run : l.Runners) {
        TRichCell& n = c.Cell(col, 0);
        n.SetText(std::to_string(run.Umaban));
        n.Align = TCellAlign::Center;
        if (gConfig != nullptr) {
            n.Background = gConfig->GetWakuColor(run.Wakuban);
            n.FontColor = gConfig->GetWakuFontColor(run.Wakuban);
        }
        const std::string* texts[4] = {&run.Sisu, &run.TanshoRitsu, &run.RenshoRitsu, &run.FukushoRitsu};
        for (int r = 1; r <= 4; ++r) {
            c.Cell(col, r).SetText(*texts[r - 1]);
            c.Cell(col, r).Align = TCellAlign::Right;
        }
        for (int place = 0; place < 2; ++place) {
            TRichCell& x = c.Cell(col, FirstRow + place);
            x.Lines.clear();
            x.HasCheck = true;
            x.Checked = navi_.Target(race, place, run.Umaban);
            x.Align = TCellAlign::Center;
        }
        ++col;
    }
    c.EndUpdate();
    g->ApplyLayout();
    int h = 4;
    for (int r = 0; r < c.RowCount(); ++r) h += c.RowHeight(r);
    g->setFixedSize(static_cast<int>(l.Runners.size()) * c.DefaultColWidth() + 88, h);
}

void TfrmBakenNaviTripleUmatan::ExtractKaime() {
    Log("「買い目抽出」ボタン");
    if (navi_.Navi.Busy()) return;
    btnKaimeChushutsu->setEnabled(false);
    TBusyCursor cursor;
    SetSisuCode();
    ReadInputs();
    // The grid never shows rows the navigation no longer holds while the extraction pumps.
    navi_.Navi.ClearKaime();
    ShowKaimeGrid();
    ShowTotals();
    TJokenField focus = TJokenField::None;
    navi_.ExtractKaime(fraNaviJoken->Joken(), S(edtNaviKaimeTensu), focus);
    if (focus != TJokenField::None && fraNaviJoken->Field(focus) != nullptr) fraNaviJoken->Field(focus)->setFocus();
    grdNavi->hide();
    ShowKaimeGrid();
    grdNavi->show();
    ShowTotals();
    btnKaimeChushutsu->setEnabled(true);
}

void TfrmBakenNaviTripleUmatan::CalcTotal() {
    navi_.Navi.CalcTotal();
    ShowTotals();
}

bool TfrmBakenNaviTripleUmatan::CheckNoRange() {
    return NaviSelectNumbers(navi_.Navi, edtNumber1, edtNumber2, chkNumberRange);
}

void TfrmBakenNaviTripleUmatan::SetTanshoRitsuKeisanControls() {
    NaviSetTanshoRitsuKeisanControls(cboSisuCode, cboTanshoRitsuKeisan, lblTanshoRitsuKeisan,
                                     lblIndicatorOptionValue1);
}

// ---- Showing the model ---------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::PaintRow(int row) {
    TGridCells& c = grdNavi->Cells();
    const TNaviLegsRow& r = navi_.Navi.Rows.at(static_cast<size_t>(row - 1));
    auto put = [&](int col, const std::string& text) {
        TRichCell& cell = c.Cell(col, row);
        cell.SetText(text);
        cell.Align = col == TuKaime ? TCellAlign::Center : TCellAlign::Right;
    };
    put(TuNo, std::to_string(row));
    TRichCell& sel = c.Cell(TuSelect, row);
    sel.Lines.clear();
    sel.HasCheck = true;
    sel.Checked = r.Selected;
    sel.Align = TCellAlign::Center;
    put(TuKaime, TBakenNaviTripleUmatan::KaimeText(r.Horse));
    put(TuTekichuRitsu, TBakenNaviLegs::TekichuRitsuText(r.TekichuRitsu));
    put(TuSoneki, TBakenNaviLegs::SonekiText(r.TekichuRitsu));
    put(TuOdds, TBakenNaviLegs::OddsText(r.Odds));
    put(TuKitaichi, TBakenNaviLegs::KitaichiText(r.Kitaichi));
    c.Cell(TuKitaichi, row).Background = NaviPaintColor(NaviKitaichiPaint(r.Kitaichi));
    put(TuKingaku, r.HasStake ? std::to_string(r.Kingaku) : std::string());
    put(TuHaraimodoshi, r.HasStake ? std::to_string(r.Haraimodoshi) : std::string());
    for (int k = 0; k < 6; ++k) put(TuUma1 + k, std::to_string(r.Horse[static_cast<size_t>(k)]));
}

void TfrmBakenNaviTripleUmatan::ShowKaimeGrid() {
    TGridCells& c = grdNavi->Cells();
    c.BeginUpdate();
    c.SetRowCount(1);
    c.SetRowCount(1 + static_cast<int>(navi_.Navi.Rows.size()));
    for (int row = 1; row < c.RowCount(); ++row) PaintRow(row);
    c.EndUpdate();
    grdNavi->ApplyLayout();
}

void TfrmBakenNaviTripleUmatan::RefreshSelectionAndStakes() {
    // Only the selection, stake and payout cells change: rewriting them in
    // place spares a refill of up to 100,000 rows.
    TGridCells& c = grdNavi->Cells();
    const auto& rows = navi_.Navi.Rows;
    if (c.RowCount() != static_cast<int>(rows.size()) + 1) {
        ShowKaimeGrid();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        c.Cell(TuSelect, row).Checked = rows[i].Selected;
        c.Cell(TuKingaku, row).SetText(rows[i].HasStake ? std::to_string(rows[i].Kingaku) : std::string());
        c.Cell(TuHaraimodoshi, row).SetText(rows[i].HasStake ? std::to_string(rows[i].Haraimodoshi) : std::string());
    }
    if (!rows.empty()) c.Changed(TuSelect, 1, TuHaraimodoshi, static_cast<int>(rows.size()));
}

void TfrmBakenNaviTripleUmatan::ShowTotals() {
    NaviShowTotals(navi_.Navi.Totals, TotalsFields(), this);
    // A box may have grown for its figure.
    PlaceTotals();
}

void TfrmBakenNaviTripleUmatan::PlaceTotals() {
    NaviPlaceTotals(grdNavi, TotalsFields(), {TuNo, TuTekichuRitsu, TuKitaichi, TuKingaku});
}

TNaviTotalsFields TfrmBakenNaviTripleUmatan::TotalsFields() const {
    return {txtTotalKaimeCount, txtTotalTekichuRitsu, txtTotalKitaichi, txtTotalKonyuKingaku, lblEn};
}

// ---- Panels --------------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::ShowHaito() {
    const TTripleUmatanHaito h = navi_.Haito();
    lblLastCarryOverTitle->setText(Q("前回からのｷｬﾘｰｵｰﾊﾞｰ"));
    lblLastCarryOverPay->setText(Q(h.LastCarryOver));
    TGridCells& c = grdHaito->Cells();
    c.BeginUpdate();
    c.SetRowCount(0);
    if (h.Paid) {
        SetJoColors();
        c.SetRowCount(2 * static_cast<int>(h.Items.size()));
        for (size_t i = 0; i < h.Items.size(); ++i) {
            const int row = 2 * static_cast<int>(i);
            for (int col = 0; col < 3; ++col) {
                // Combination rows red with yellow text; payout rows in the window colour.
                TRichCell& k = c.Cell(col, row);
                k.Background = 0x0000FF;
                k.FontColor = 0x00FFFF;
                k.Align = TCellAlign::Left;
                k.Size = col == 1 ? 14 : 13;
                TRichCell& p = c.Cell(col, row + 1);
                p.FontColor = 0x000000;
                p.Align = TCellAlign::Right;
                p.Size = col == 1 ? 14 : 13;
            }
            c.Cell(1, row).SetText(h.Items[i].Kaime);
            c.Cell(0, row + 1).SetText("払戻金");
            c.Cell(1, row + 1).SetText(h.Items[i].Haito);
            c.SetRowHeight(row, 24);
            c.SetRowHeight(row + 1, 24);
        }
        lblNextCarryOverTitle->setText(Q("次回へのｷｬﾘｰｵｰﾊﾞｰ"));
        lblNextCarryOverPay->setText(Q(h.NextCarryOver));
    }
    c.EndUpdate();
    grdHaito->ApplyLayout();
}

void TfrmBakenNaviTripleUmatan::SetJoColors() {
    const auto colors = navi_.JoColors();
    for (size_t r = 0; r < colors.size(); ++r) {
        QPalette p = shpPayRace[r]->palette();
        if (colors[r].Color != clDefault) p.setColor(QPalette::Window, BgrToQColor(colors[r].Color));
        shpPayRace[r]->setPalette(p);
        lblJoNameRaceNo[r]->setText(Q(colors[r].Label));
        for (QLabel* l : {lblJoNameRaceNo[r], lblPayRace[r]}) l->setStyleSheet("color: white");
    }
}

void TfrmBakenNaviTripleUmatan::ShowPatInfo() {
    const TTripleUmatanPatInfo p = TBakenNaviTripleUmatan::PatInfo();
    txtPatKaishiKingaku->setText(Q(p.Kaishi));
    txtPatKonyuKingaku->setText(Q(p.Konyu));
    txtPatHaraimodoshiKingaku->setText(Q(p.Haraimodoshi));
    txtPatKonyuGendogaku->setText(Q(p.Gendogaku));
    txtPatKonyuKanouKensu->setText(Q(p.KanouKensu));
    grpPatInfo->setTitle(Q(p.Caption));
}

// ---- Handlers ------------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::pagBakenNaviTripleUmatanChange(int index) {
    if (index == 1 && !navi_.GridsBuilt) BuildCheckGrids();
}

void TfrmBakenNaviTripleUmatan::btnKaimeChushutsuClick() { ExtractKaime(); }

void TfrmBakenNaviTripleUmatan::btnHaibunClick() {
    if (navi_.Navi.Busy()) return;
    const int rounding = gConfig != nullptr ? gConfig->NaviTripleUmatanHaibunTekichuRitsuKubun : 2;
    const uint8_t type = radHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    const int32_t rc = navi_.Navi.Haibun(type, S(edtHaibunTanka), rounding);
    if (rc == -900 && navi_.Navi.Totals.Count > 0) edtHaibunTanka->setFocus();
    RefreshSelectionAndStakes();
    ShowTotals();
}

void TfrmBakenNaviTripleUmatan::radHaibunKintoClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{lblHaibunTanka, edtHaibunTanka, lblHaibunTankaYen})
        w->setEnabled(true);
}

void TfrmBakenNaviTripleUmatan::radHaibunTekichuRitsuClick() { radHaibunKintoClick(); }

void TfrmBakenNaviTripleUmatan::btnNoSelectClick() {
    if (navi_.Navi.Busy()) return;
    if (CheckNoRange()) RefreshSelectionAndStakes();
    ShowTotals();
}

void TfrmBakenNaviTripleUmatan::chkNumberRangeClick() {
    NaviShowNumberRange(chkNumberRange, edtNumber2, lblNumber1);
}

void TfrmBakenNaviTripleUmatan::cboSisuCodeChange() {
    if (navi_.Navi.Busy()) return;
    ClearKaime();
    navi_.GridsBuilt = false;
    navi_.RacesLoaded = 0;
    SetSisuCode();
    SetTanshoRitsuKeisanControls();
}

void TfrmBakenNaviTripleUmatan::cboTanshoRitsuKeisanChange() {
    if (navi_.Navi.Busy()) return;
    ClearKaime();
    navi_.GridsBuilt = false;
    ReadFormulas();
}

void TfrmBakenNaviTripleUmatan::chkHoseiNyuryokuClick() {
    if (navi_.Navi.Busy()) return;
    ClearKaime();
    navi_.GridsBuilt = false;
}

void TfrmBakenNaviTripleUmatan::Narrow(int place, const TTaishoBaPanel& panel) {
    if (navi_.Navi.Busy()) return;
    const int32_t rc = navi_.NarrowTaishoBa(place, panel.TanRenFuku->currentIndex(), S(panel.HeikinTekichuRitsuKeisu),
                                            S(panel.KitaichiFrom), S(panel.KitaichiTo));
    if (rc == -900) {
        panel.KitaichiFrom->setFocus();
        return;
    }
    ShowKaimeGrid();
    ShowTotals();
    for (int r = 0; r < TBakenNaviTripleUmatan::Races; ++r) ShowCheckGrid(r);
}

void TfrmBakenNaviTripleUmatan::btnNarrowTaishoBaClick() { Narrow(0, pnlTaishoBa1); }

void TfrmBakenNaviTripleUmatan::btnNarrowTaishoBa2Click() { Narrow(1, pnlTaishoBa2); }

void TfrmBakenNaviTripleUmatan::btnGetPatZandakaClick() {
    btnGetPatZandaka->setEnabled(false);
    if (navi_.GetPatZandaka() == 0) ShowPatInfo();
    btnGetPatZandaka->setEnabled(true);
}

void TfrmBakenNaviTripleUmatan::RebuildCheckGridsIfShown() {
    navi_.RacesLoaded = 0;
    navi_.GridsBuilt = false;
    if (pagBakenNaviTripleUmatan->currentIndex() != 1) return;
    QWidget* tab = pagBakenNaviTripleUmatan->currentWidget();
    tab->hide();
    BuildCheckGrids();
    tab->show();
}

void TfrmBakenNaviTripleUmatan::Refresh(const char* step, const std::function<int32_t()>& request,
                                        bool infoRequest) {
    if (navi_.Navi.Busy() || refreshing_) return;
    refreshing_ = true;
    TBusyCursor cursor;
    setEnabled(false);
    try {
        ClearKaime();
        const int32_t rc = request();
        if (rc == 0) {
            RebuildCheckGridsIfShown();
        } else if (infoRequest) {
            const auto& text = NVSokuhoOddsRequest().GetErrorText;
            UiServices().MessageBox("速報データを取得できませんでした\r\n\r\n内容 = " +
                                        (text ? text(rc) : std::to_string(rc)),
                                    "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        }
    } catch (const std::exception& e) {
        Report(step, e);
    }
    setEnabled(true);
    refreshing_ = false;
}

void TfrmBakenNaviTripleUmatan::btnSokuhoGetClick() {
    Log("「速報データ取得」ボタン");
    const TDateTime day = navi_.Day;
    Refresh(
        "速報データ取得",
        [day] {
            const auto& request = NVSokuhoOddsRequest().RequestSokuhoInfo;
            return request ? request(day) : -1;
        },
        true);
}

void TfrmBakenNaviTripleUmatan::btnTripleUmatanOddsShutokuClick() {
    Log("「対象ﾚｰｽｵｯｽﾞ取得」ボタン");
    // A failed import has told the user itself.
    Refresh(
        "対象ﾚｰｽｵｯｽﾞ取得", [this] { return navi_.Race().ImportSokuhoOdds(navi_.KeibajoCode, navi_.Day); }, false);
}

void TfrmBakenNaviTripleUmatan::btnGetSisuClick() {
    if (navi_.Navi.Busy() || !CheckTodayForSisu(navi_.Day)) return;
    ClearKaime();
    btnGetSisu->setEnabled(false);
    try {
        TfrmDownloadJV dialog;
        dialog.SetupDownload(navi_.Inputs.SisuCode, 0, 1);
        RunHidden(dialog, true);
        RebuildCheckGridsIfShown();
    } catch (const std::exception& e) {
        Report("指数取得", e);
    }
    btnGetSisu->setEnabled(true);
}

void TfrmBakenNaviTripleUmatan::btnCloseClick() {
    Log("「閉じる」ボタン");
    ChildFrame(this)->close();
}

void TfrmBakenNaviTripleUmatan::FocusStake(size_t row) {
    grdNavi->setFocus();
    if (row != SIZE_MAX) grdNavi->setCurrentIndex(grdNavi->model()->index(static_cast<int>(row) + 1, TuKingaku));
}

void TfrmBakenNaviTripleUmatan::btnTohyoClick() {
    pagBakenNaviTripleUmatan->setCurrentIndex(0);
    size_t badRow = SIZE_MAX;
    const bool nagashi = chkNagashiMatome->isChecked();
    grdNavi->setEnabled(false);
    btnTohyo->setEnabled(false);
    btnClose->setEnabled(false);
    const int32_t rc = navi_.Tohyo(
        nagashi,
        [this] {
            TfrmKakuninDialog dialog(this);
            dialog.SetMessage("自動投票の確認", "自動で投票を行いますか？");
            dialog.SetButtons("自動投票", "買い目50点毎に確認して投票", 164, 127);
            dialog.ShowModal();
        },
        badRow);
    if (rc == 0 && gConfig != nullptr && gConfig->AutoZandakaKanri) ShowPatInfo();
    grdNavi->setEnabled(true);
    btnClose->setEnabled(true);
    if (rc != 0) FocusStake(badRow);
}

void TfrmBakenNaviTripleUmatan::btnNagashiTensuClick() {
    pagBakenNaviTripleUmatan->setCurrentIndex(0);
    size_t badRow = SIZE_MAX;
    if (navi_.NagashiTensu(badRow) != 0) FocusStake(badRow);
}

void TfrmBakenNaviTripleUmatan::chkNagashiMatomeClick() { btnNagashiTensu->hide(); }

void TfrmBakenNaviTripleUmatan::grdNaviCheckBoxClick(int row, bool checked) {
    if (navi_.Navi.Busy() || row < 1 || static_cast<size_t>(row) > navi_.Navi.Rows.size()) return;
    navi_.Navi.SetSelected(static_cast<size_t>(row - 1), checked);
    PaintRow(row);  // a refused change shows the kept state
    grdNavi->Cells().Changed(0, row, TripleUmatanNaviColCount - 1, row);
    ShowTotals();
}

bool TfrmBakenNaviTripleUmatan::grdNaviCellValidate(int col, int row, std::string& value) {
    if (col != TuKingaku || row < 1) return true;
    if (navi_.Navi.Busy() || static_cast<size_t>(row) > navi_.Navi.Rows.size()) return false;
    if (navi_.Navi.SetStake(static_cast<size_t>(row - 1), value) != 0) return false;
    const TNaviLegsRow& r = navi_.Navi.Rows.at(static_cast<size_t>(row - 1));
    value = std::to_string(r.Kingaku);
    grdNavi->Cells().SetText(TuHaraimodoshi, row, std::to_string(r.Haraimodoshi));
    ShowTotals();
    return true;
}

void TfrmBakenNaviTripleUmatan::grdCheckRaceCheckBoxClick(int race, int col, int row, bool checked) {
    const auto& runners = navi_.CheckRaces[static_cast<size_t>(race)].Runners;
    if (col < 1 || static_cast<size_t>(col) > runners.size() || (row != FirstRow && row != SecondRow)) return;
    if (navi_.SetTarget(race, row - FirstRow, runners[static_cast<size_t>(col - 1)].Umaban, checked)) {
        ShowKaimeGrid();
        ShowTotals();
    }
    ShowCheckGrid(race);
}

void TfrmBakenNaviTripleUmatan::grdCheckRaceClickCell(int race, int col, int row) {
    if (col != 0 || (row != FirstRow && row != SecondRow) || navi_.Navi.Busy()) return;
    navi_.ToggleAllTargets(race, row - FirstRow);
    ShowKaimeGrid();
    ShowTotals();
    ShowCheckGrid(race);
}

// ---- Life cycle ----------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (gConfig && gConfig->FormBakenNaviTripleUmatanHeight != 0 && gConfig->FormBakenNaviTripleUmatanWidth != 0)
            sub->resize(gConfig->FormBakenNaviTripleUmatanWidth, gConfig->FormBakenNaviTripleUmatanHeight);
        sub->move(0, 0);
        if (gConfig && gConfig->ChildFormMaximize) sub->showMaximized();
    }
    PlaceTotals();
}

void TfrmBakenNaviTripleUmatan::closeEvent(QCloseEvent* event) {
    // Closing waits for an extraction or a request that pumps events.
    if (navi_.Navi.Busy() || refreshing_) {
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        Log("終了");
        if (gConfig != nullptr) {
            SaveSettings();
            QWidget* frame = parentWidget() ? parentWidget() : this;
            const bool maximized = frame->isMaximized();
            if (!maximized && !frame->isMinimized()) {
                gConfig->FormBakenNaviTripleUmatanHeight = frame->height();
                gConfig->FormBakenNaviTripleUmatanWidth = frame->width();
            }
            gConfig->ChildFormMaximize = maximized;
            gConfig->Save();
        }
    }
    QWidget::closeEvent(event);
}
