#include "strategy/FormBakenNaviWin5.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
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
#include "import/FormJVLink.h"
#include "index/ClassSisu.h"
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

QString Q(const std::string& s) { return Cp932ToQString(s); }
std::string S(const QLineEdit* e) { return QStringToCp932(e->text()); }

const char* const NaviHeaders[10] = {"", "No.", "選択", "買い目", "的中率", "損益", "予測ｵｯｽﾞ", "期待値", "購入額", "払戻額"};
const int NaviWidths[10] = {12, 46, 60, 95, 70, 70, 60, 70, 70, 70};
const char* const CheckTitles[6] = {"", "今回指数", "単勝率", "連勝率", "複勝率", "対象馬"};
constexpr int TargetRow = 5;

void Log(const std::string& text) {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(TBakenNaviWin5::Caption, text);
}

int32_t WakuColor(int waku) {
    if (gConfig == nullptr) return clDefault;
    const int32_t colors[8] = {gConfig->WakuColor1, gConfig->WakuColor2, gConfig->WakuColor3, gConfig->WakuColor4,
                               gConfig->WakuColor5, gConfig->WakuColor6, gConfig->WakuColor7, gConfig->WakuColor8};
    return waku >= 1 && waku <= 8 ? colors[waku - 1] : clDefault;
}

bool WakuFontWhite(int waku) {
    if (gConfig == nullptr) return false;
    const bool white[8] = {gConfig->WakuFontWhite1, gConfig->WakuFontWhite2, gConfig->WakuFontWhite3,
                           gConfig->WakuFontWhite4, gConfig->WakuFontWhite5, gConfig->WakuFontWhite6,
                           gConfig->WakuFontWhite7, gConfig->WakuFontWhite8};
    return waku >= 1 && waku <= 8 && white[waku - 1];
}

TNaviJokenKeys JokenKeys(TConfig& c) {
    return {&c.NaviWin5JokenTekichuRitsu,
            &c.NaviWin5JokenTekichuRitsu2,
            &c.NaviWin5JokenTekichuRitsuRange,
            &c.NaviWin5JokenKitaichi,
            &c.NaviWin5JokenKitaichi2,
            &c.NaviWin5JokenKitaichiRange,
            &c.NaviWin5JokenOdds,
            &c.NaviWin5JokenOdds2,
            &c.NaviWin5JokenOddsRange,
            &c.NaviWin5JokenHeikinTekichuRitsuKeisu,
            &c.NaviWin5JokenHeikinTekichuRitsuEnabled};
}

}  // namespace

TfrmBakenNaviWin5::TfrmBakenNaviWin5(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBakenNaviWin5"));
    setWindowTitle(Q(TBakenNaviWin5::Caption));
    SetOwnCaption(this, TBakenNaviWin5::Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    Log("起動");

    auto* root = new QVBoxLayout(this);
    pagBakenNaviWin5 = new QTabWidget(this);
    pagBakenNaviWin5->setObjectName("pagBakenNaviWin5");
    root->addWidget(pagBakenNaviWin5);
    auto* bottom = new QHBoxLayout;
    btnTohyo = new QPushButton(Q("投　票"), this);
    btnTohyo->setObjectName("btnTohyo");
    edtTohyoRetryCount = NaviNumberField(this, "edtTohyoRetryCount", false, 30);
    edtTohyoRetryCount->setMaxLength(1);
    btnNagashiTensu = new QPushButton(Q("流し変換点数"), this);
    btnNagashiTensu->setObjectName("btnNagashiTensu");
    bottom->addWidget(btnTohyo);
    bottom->addWidget(new QLabel(Q("投票エラー時のリトライ回数："), this));
    bottom->addWidget(edtTohyoRetryCount);
    bottom->addWidget(new QLabel(Q("回"), this));
    bottom->addWidget(btnNagashiTensu);
    bottom->addStretch();
    root->addLayout(bottom);
    lblIndicatorOptionValue1 = new QLabel(this);
    lblIndicatorOptionValue1->setObjectName("lblIndicatorOptionValue1");
    lblIndicatorOptionValue1->setStyleSheet("color: green");
    lblIndicatorOptionValue1->setFixedWidth(176);
    root->addWidget(lblIndicatorOptionValue1);

    // ---- メイン ----
    auto* main = new QWidget;
    main->setObjectName("tabMain");
    pagBakenNaviWin5->addTab(main, Q("メイン"));
    auto* mainRow = new QHBoxLayout(main);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    auto* panels = new QVBoxLayout;
    mainRow->addLayout(left, 1);
    mainRow->addLayout(right);
    mainRow->addLayout(panels);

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
    fraNaviJoken->edtOdds1->setMaxLength(7);
    fraNaviJoken->edtOdds2->setMaxLength(7);
    jl->addWidget(fraNaviJoken);
    btnKaimeChushutsu = new QPushButton(Q("買い目抽出"), grpJoken);
    btnKaimeChushutsu->setObjectName("btnKaimeChushutsu");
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
    btnNoSelect = new QPushButton(Q("№選択"), main);
    btnNoSelect->setObjectName("btnNoSelect");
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
    btnHaibun = new QPushButton(Q("自動配分"), grpHaibun);
    btnHaibun->setObjectName("btnHaibun");
    hg->addWidget(radHaibunKinto, 0, 0, 1, 3);
    hg->addWidget(radHaibunTekichuRitsu, 1, 0, 1, 3);
    hg->addWidget(lblHaibunTanka, 2, 0);
    hg->addWidget(edtHaibunTanka, 2, 1);
    hg->addWidget(lblHaibunTankaYen, 2, 2);
    hg->addWidget(btnHaibun, 3, 0, 1, 3);
    right->addWidget(grpHaibun);
    right->addStretch();
    btnClose = new QPushButton(Q("閉じる"), main);
    btnClose->setObjectName("btnClose");
    right->addWidget(btnClose);

    // Payouts of the day.
    grpHaito = new QGroupBox(Q("払戻情報"), main);
    grpHaito->setObjectName("grpHaito");
    auto* hl = new QGridLayout(grpHaito);
    auto label = [&](const char* name) {
        auto* l = new QLabel(grpHaito);
        l->setObjectName(name);
        return l;
    };
    lblLastCarryOverTitle = label("lblLastCarryOverTitle");
    lblLastCarryOverPay = label("lblLastCarryOverPay");
    lblNextCarryOverTitle = label("lblNextCarryOverTitle");
    lblNextCarryOverPay = label("lblNextCarryOverPay");
    hl->addWidget(lblLastCarryOverTitle, 0, 0, 1, 3);
    hl->addWidget(lblLastCarryOverPay, 0, 3, 1, 2, Qt::AlignRight);
    const char* marks[5] = {"①", "②", "③", "④", "⑤"};
    for (int m = 0; m < 5; ++m) {
        const size_t k = static_cast<size_t>(m);
        shpPayRace[k] = new QFrame(grpHaito);
        shpPayRace[k]->setObjectName(QString("shpPayRace%1").arg(m + 1));
        shpPayRace[k]->setFrameShape(QFrame::Box);
        shpPayRace[k]->setMinimumSize(44, 38);
        auto* sl = new QVBoxLayout(shpPayRace[k]);
        sl->setContentsMargins(1, 1, 1, 1);
        lblPayRace[k] = new QLabel(Q(marks[m]), shpPayRace[k]);
        lblPayRace[k]->setObjectName(QString("lblPayRace%1").arg(m + 1));
        lblJoNameRaceNo[k] = new QLabel(shpPayRace[k]);
        lblJoNameRaceNo[k]->setObjectName(QString("lblJoNameRaceNo%1").arg(m + 1));
        sl->addWidget(lblPayRace[k], 0, Qt::AlignCenter);
        sl->addWidget(lblJoNameRaceNo[k], 0, Qt::AlignCenter);
        hl->addWidget(shpPayRace[k], 1, m);
    }
    grdHaito = new TRichGrid(grpHaito);
    grdHaito->setObjectName("grdHaito");
    {
        TGridCells& c = grdHaito->Cells();
        c.SetColCount(3);
        c.SetRowCount(0);
        c.SetFixedRows(0);
        c.SetFixedCols(0);
        c.SetColWidth(0, 58);
        c.SetColWidth(1, 216);
        c.SetColWidth(2, 20);
        c.SetDefaultRowHeight(24);
        grdHaito->ApplyLayout();
    }
    grdHaito->setMinimumHeight(120);
    hl->addWidget(grdHaito, 2, 0, 1, 5);
    hl->addWidget(lblNextCarryOverTitle, 3, 0, 1, 3);
    hl->addWidget(lblNextCarryOverPay, 3, 3, 1, 2, Qt::AlignRight);
    panels->addWidget(grpHaito, 1);

    // The JRA account's figures.
    grpPatInfo = new QGroupBox(Q("投票口座情報"), main);
    grpPatInfo->setObjectName("grpPatInfo");
    auto* pf = new QFormLayout(grpPatInfo);
    const std::pair<QLineEdit**, std::pair<const char*, const char*>> pat[5] = {
        {&txtPatKaishiKingaku, {"txtPatKaishiKingaku", "開始残高："}},
        {&txtPatKonyuKingaku, {"txtPatKonyuKingaku", "本日投資額："}},
        {&txtPatHaraimodoshiKingaku, {"txtPatHaraimodoshiKingaku", "本日払戻額："}},
        {&txtPatKonyuGendogaku, {"txtPatKonyuGendogaku", "購入限度額："}},
        {&txtPatKonyuKanouKensu, {"txtPatKonyuKanouKensu", "購入可能件数："}},
    };
    for (const auto& [field, text] : pat) {
        *field = NaviTotalField(grpPatInfo, text.first);
        (*field)->setFixedWidth(90);
        pf->addRow(Q(text.second), *field);
    }
    btnGetPatZandaka = new QPushButton(Q("投票口座残高取得"), grpPatInfo);
    btnGetPatZandaka->setObjectName("btnGetPatZandaka");
    pf->addRow(btnGetPatZandaka);
    panels->addWidget(grpPatInfo);

    // The day's data again: live information, the legs' odds, the indexes.
    btnSokuhoGet = new QPushButton(Q("速報取得"), main);
    btnSokuhoGet->setObjectName("btnSokuhoGet");
    btnWin5OddsShutoku = new QPushButton(Q("対象ﾚｰｽｵｯｽﾞ取得"), main);
    btnWin5OddsShutoku->setObjectName("btnWin5OddsShutoku");
    btnGetSisu = new QPushButton(Q("指数取得"), main);
    btnGetSisu->setObjectName("btnGetSisu");
    for (QPushButton* b : {btnSokuhoGet, btnWin5OddsShutoku, btnGetSisu}) panels->addWidget(b);

    // ---- 対象馬絞込 ----
    auto* scroll = new QScrollArea;
    scroll->setObjectName("tabTaishoBa");
    scroll->setWidgetResizable(true);
    auto* target = new QWidget;
    scroll->setWidget(target);
    pagBakenNaviWin5->addTab(scroll, Q("対象馬絞込"));
    auto* tr = new QHBoxLayout(target);
    auto* legs = new QVBoxLayout;
    tr->addLayout(legs, 1);
    for (int m = 0; m < TBakenNaviWin5::Legs; ++m) {
        const size_t k = static_cast<size_t>(m);
        legs->addLayout(
            NaviBuildRaceHead(target, m + 1, lblJomei[k], txtRaceNo[k], lblRaceName[k], lblHassoTime[k]));
        TRichGrid* g = new TRichGrid(target);
        g->setObjectName(QString("grdCheckRace%1").arg(m + 1));
        grdCheckRace[k] = g;
        TGridCells& c = g->Cells();
        c.SetRowCount(6);
        c.SetColCount(1);
        c.SetFixedCols(1);
        c.SetFixedRows(1);
        c.SetColWidth(0, 86);
        for (int r = 0; r < 6; ++r) c.SetText(0, r, CheckTitles[r]);
        g->OnCheckBoxClick = [this, m](int col, int, bool checked) { grdCheckRaceCheckBoxClick(m, col, checked); };
        g->OnClickCell = [this, m](int col, int row) { grdCheckRaceClickCell(m, col, row); };
        g->OnCanEditCell = [this, m](int col, int row) {
            const auto& runners = navi_.CheckLegs[static_cast<size_t>(m)].Runners;
            return row == TargetRow && col >= 1 && static_cast<size_t>(col) <= runners.size() &&
                   runners[static_cast<size_t>(col - 1)].Starts;
        };
        g->ApplyLayout();
        legs->addWidget(g);
    }
    legs->addStretch();
    pnlTaishoBa = new QGroupBox(Q("対象馬絞込"), target);
    pnlTaishoBa->setObjectName("pnlTaishoBa");
    auto* pl = new QGridLayout(pnlTaishoBa);
    cboTanRenFuku = new QComboBox(pnlTaishoBa);
    cboTanRenFuku->setObjectName("cboTanRenFuku");
    for (const char* t : {"単勝率", "連勝率", "複勝率"}) cboTanRenFuku->addItem(Q(t));
    edtHeikinTekichuRitsuKeisu = NaviNumberField(pnlTaishoBa, "edtHeikinTekichuRitsuKeisu", true);
    edtKitaichiFrom = NaviNumberField(pnlTaishoBa, "edtKitaichiFrom", true);
    edtKitaichiTo = NaviNumberField(pnlTaishoBa, "edtKitaichiTo", true);
    btnUmabanCheck = new QPushButton(Q("対象馬絞込"), pnlTaishoBa);
    btnUmabanCheck->setObjectName("btnUmabanCheck");
    pl->addWidget(cboTanRenFuku, 0, 0);
    pl->addWidget(new QLabel(Q("≧ 平均 ×"), pnlTaishoBa), 0, 1);
    pl->addWidget(edtHeikinTekichuRitsuKeisu, 0, 2);
    pl->addWidget(new QLabel(Q("単勝期待値"), pnlTaishoBa), 1, 0);
    pl->addWidget(edtKitaichiFrom, 1, 1);
    pl->addWidget(new QLabel(Q("～"), pnlTaishoBa), 1, 2);
    pl->addWidget(edtKitaichiTo, 1, 3);
    pl->addWidget(btnUmabanCheck, 2, 0, 1, 4);
    pl->addWidget(new QLabel(Q("的中率調整オプション対象外"), pnlTaishoBa), 3, 0, 1, 4);
    auto* side = new QVBoxLayout;
    side->addWidget(pnlTaishoBa);
    side->addStretch();
    tr->addLayout(side);

    // ---- 設定 ----
    auto* settings = new QWidget;
    settings->setObjectName("tabSettei");
    pagBakenNaviWin5->addTab(settings, Q("設定"));
    TRaceList formulas;
    TRaceWin5::SetTanshoRitsuKeisanCombo(formulas);
    NaviBuildSettingsTab(settings, {chkIpatAutoZandakaKanri, chkNaviDefaultHaibunTekiyo, radNaviDefaultHaibunKinto,
                         radNaviDefaultHaibunTekichuRitsu, edtNaviDefaultHaibunTanka,
                         radNaviHaibunTekichuRitsuKubun, chkNagashiMatome, edtNaviKaimeTensu,
                         lblTanshoRitsuKeisan},
                         cboTanshoRitsuKeisan, formulas);

    // ---- grdNavi ----
    TGridCells& nc = grdNavi->Cells();
    nc.SetColCount(Win5NaviColCount);
    nc.SetRowCount(1);
    nc.SetFixedRows(1);
    nc.SetFixedCols(1);
    for (int c = 0; c < Win5NaviColCount; ++c) {
        nc.SetColWidth(c, c < 10 ? NaviWidths[c] : 0);
        if (c < 10) nc.SetText(c, 0, NaviHeaders[c]);
        nc.Cell(c, 0).Align = TCellAlign::Center;
    }
    // The combinations are formatted when shown, not stored per cell.
    nc.SetRowSource(&navi_.GridRows);
    grdNavi->OnCheckBoxClick = [this](int col, int row, bool checked) {
        if (col == W5Select && row >= 1) grdNaviCheckBoxClick(row, checked);
    };
    grdNavi->OnCanEditCell = [this](int col, int row) {
        return row >= 1 && static_cast<size_t>(row) <= navi_.Navi.Rows.size() && (col == W5Select || col == W5Kingaku);
    };
    grdNavi->OnGetEditorType = [](int col, int) { return col == W5Kingaku ? TCellEditor::Text : TCellEditor::None; };
    grdNavi->OnValidateCell = [this](int col, int row, std::string& value) {
        return grdNaviCellValidate(col, row, value);
    };
    grdNavi->OnColumnResized = [this](int) { PlaceTotals(); };
    grdNavi->ApplyLayout();

    connect(pagBakenNaviWin5, &QTabWidget::currentChanged, this, &TfrmBakenNaviWin5::pagBakenNaviWin5Change);
    connect(btnKaimeChushutsu, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnKaimeChushutsuClick);
    connect(btnHaibun, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnHaibunClick);
    connect(radHaibunKinto, &QRadioButton::clicked, this, &TfrmBakenNaviWin5::radHaibunKintoClick);
    connect(radHaibunTekichuRitsu, &QRadioButton::clicked, this, &TfrmBakenNaviWin5::radHaibunTekichuRitsuClick);
    connect(btnNoSelect, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnNoSelectClick);
    connect(chkNumberRange, &QCheckBox::clicked, this, &TfrmBakenNaviWin5::chkNumberRangeClick);
    connect(chkHoseiNyuryoku, &QCheckBox::clicked, this, &TfrmBakenNaviWin5::chkHoseiNyuryokuClick);
    connect(btnUmabanCheck, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnNarrowTaishoBaClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnCloseClick);
    connect(btnGetPatZandaka, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnGetPatZandakaClick);
    connect(btnSokuhoGet, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnSokuhoGetClick);
    connect(btnWin5OddsShutoku, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnWin5OddsShutokuClick);
    connect(btnGetSisu, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnGetSisuClick);
    connect(btnTohyo, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnTohyoClick);
    connect(btnNagashiTensu, &QPushButton::clicked, this, &TfrmBakenNaviWin5::btnNagashiTensuClick);
    connect(chkNagashiMatome, &QCheckBox::clicked, this, &TfrmBakenNaviWin5::chkNagashiMatomeClick);
    AskAutomatic = [this] {
        TfrmKakuninDialog dialog(this);
        dialog.SetMessage("自動投票の確認", "自動で投票を行いますか？");
        dialog.SetButtons("自動投票", "買い目50点毎に確認して投票", 164, 127);
        return dialog.ShowModal();
    };
    // The hidden JV-Link window serves the live requests.
    if (gConfig != nullptr && gConfig->JVLinkEnabled && !frmJVLink) frmJVLink = new TfrmJVLink(nullptr);

    // The index products of JRA.
    if (gSisu != nullptr) {
        TSisuCombo combo;
        gSisu->FillSisuComboForArea(combo, 0);
        for (const std::string& item : combo.Items) cboSisuCode->addItem(Q(item));
    }
    LoadSettings();
    connect(cboSisuCode, &QComboBox::currentIndexChanged, this, &TfrmBakenNaviWin5::cboSisuCodeChange);
    for (QComboBox* c : cboTanshoRitsuKeisan)
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmBakenNaviWin5::cboTanshoRitsuKeisanChange);
    cboSisuCodeChange();
    ShowPatInfo();
    ReadFormulas();
    navi_.GridsBuilt = false;
    navi_.RacesLoaded = 0;
}

TfrmBakenNaviWin5::~TfrmBakenNaviWin5() {
    // The rows go with navi_, before the grid (a child) is deleted.
    grdNavi->Cells().SetRowSource(nullptr);
}

// ---- Settings ------------------------------------------------------------------------

void TfrmBakenNaviWin5::LoadSettings() {
    if (gConfig == nullptr) return;
    const TConfig& c = *gConfig;
    const bool def = c.NaviWin5DefaultHaibunTekiyo;
    const uint8_t type = def ? c.NaviWin5DefaultHaibunType : c.NaviWin5HaibunType;
    (type == HaibunTekichuRitsu ? radHaibunTekichuRitsu : radHaibunKinto)->setChecked(true);
    edtHaibunTanka->setText(Q(NaviIntText(def ? c.NaviWin5DefaultHaibunTanka : c.NaviWin5HaibunTanka)));
    NaviShowJoken(fraNaviJoken, LoadNaviJoken(JokenKeys(*gConfig)));
    const int option = c.NaviWin5TekichuRitsuChoseiOption <= 2 ? c.NaviWin5TekichuRitsuChoseiOption : 0;
    radTekichuRitsuChoseiOption[static_cast<size_t>(option)]->setChecked(true);
    edtTekichuRitsuGensanKeisu->setText(Q(NaviCurText(c.NaviWin5TekichuRitsuGensanKeisu)));
    edtTekichuRitsuChoseiKeisu->setText(Q(NaviCurText(c.NaviWin5TekichuRitsuChoseiKeisu)));
    edtNumber1->setText(Q(c.NaviWin5Number1));
    edtNumber2->setText(Q(c.NaviWin5Number2));
    chkNumberRange->setChecked(c.NaviWin5JokenNumberRange);
    chkHoseiNyuryoku->setChecked(c.NaviWin5HoseiNyuryoku);
    edtTohyoRetryCount->setText(Q(std::to_string(c.NaviWin5TohyoRetryCount)));
    cboTanRenFuku->setCurrentIndex(c.NaviWin5TaishoBaTanRenFukuIndex >= 0 && c.NaviWin5TaishoBaTanRenFukuIndex <= 2
                                       ? c.NaviWin5TaishoBaTanRenFukuIndex
                                       : 0);
    edtHeikinTekichuRitsuKeisu->setText(Q(c.NaviWin5TaishoBaHeikinTekichuRitsuKeisu));
    edtKitaichiFrom->setText(Q(c.NaviWin5TaishoBaKitaichiFrom));
    edtKitaichiTo->setText(Q(c.NaviWin5TaishoBaKitaichiTo));
    chkIpatAutoZandakaKanri->setChecked(c.NaviWin5IpatAutoZandakaKanri);
    chkNaviDefaultHaibunTekiyo->setChecked(def);
    (c.NaviWin5DefaultHaibunType == HaibunTekichuRitsu ? radNaviDefaultHaibunTekichuRitsu : radNaviDefaultHaibunKinto)
        ->setChecked(true);
    edtNaviDefaultHaibunTanka->setText(Q(NaviIntText(c.NaviWin5DefaultHaibunTanka)));
    radNaviHaibunTekichuRitsuKubun[c.NaviWin5HaibunTekichuRitsuKubun <= 2 ? c.NaviWin5HaibunTekichuRitsuKubun : 2]
        ->setChecked(true);
    edtNaviKaimeTensu->setText(Q(std::to_string(c.NaviWin5KaimeTensu)));
    chkNagashiMatome->setChecked(c.NaviWin5NagashiMatome);
    chkNagashiMatomeClick();
    btnSokuhoGet->setEnabled(c.JVLinkEnabled);
    btnWin5OddsShutoku->setEnabled(c.JVLinkEnabled);
    const int32_t formulas[5] = {c.NaviWin5TanshoRitsuKeisanIndex1, c.NaviWin5TanshoRitsuKeisanIndex2,
                                 c.NaviWin5TanshoRitsuKeisanIndex3, c.NaviWin5TanshoRitsuKeisanIndex4,
                                 c.NaviWin5TanshoRitsuKeisanIndex5};
    for (size_t m = 0; m < 5; ++m) {
        QSignalBlocker block(cboTanshoRitsuKeisan[m]);
        cboTanshoRitsuKeisan[m]->setCurrentIndex(formulas[m]);
    }
    if (c.SelectSisuIndexNaviWin5 >= 0 && c.SelectSisuIndexNaviWin5 < cboSisuCode->count())
        cboSisuCode->setCurrentIndex(c.SelectSisuIndexNaviWin5);
    radHaibunKintoClick();
    chkNumberRangeClick();
}

void TfrmBakenNaviWin5::SaveSettings() {
    if (gConfig == nullptr) return;
    TConfig& c = *gConfig;
    c.NaviWin5HaibunType = radHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    c.NaviWin5HaibunTanka = NaviReadInt(edtHaibunTanka);
    SaveNaviJoken(fraNaviJoken->Values(), JokenKeys(c));
    for (uint8_t i = 0; i < 3; ++i)
        if (radTekichuRitsuChoseiOption[i]->isChecked()) c.NaviWin5TekichuRitsuChoseiOption = i;
    c.NaviWin5TekichuRitsuGensanKeisu = Currency::FromRaw(TBakenNaviWin5::KeisuX10000(S(edtTekichuRitsuGensanKeisu)));
    c.NaviWin5TekichuRitsuChoseiKeisu = Currency::FromRaw(TBakenNaviWin5::KeisuX10000(S(edtTekichuRitsuChoseiKeisu)));
    c.NaviWin5Number1 = S(edtNumber1);
    c.NaviWin5Number2 = S(edtNumber2);
    c.NaviWin5JokenNumberRange = chkNumberRange->isChecked();
    c.NaviWin5HoseiNyuryoku = chkHoseiNyuryoku->isChecked();
    c.NaviWin5TohyoRetryCount = NaviReadInt(edtTohyoRetryCount);
    c.NaviWin5TaishoBaTanRenFukuIndex = cboTanRenFuku->currentIndex();
    c.NaviWin5TaishoBaHeikinTekichuRitsuKeisu = S(edtHeikinTekichuRitsuKeisu);
    c.NaviWin5TaishoBaKitaichiFrom = S(edtKitaichiFrom);
    c.NaviWin5TaishoBaKitaichiTo = S(edtKitaichiTo);
    c.NaviWin5IpatAutoZandakaKanri = chkIpatAutoZandakaKanri->isChecked();
    c.NaviWin5DefaultHaibunTekiyo = chkNaviDefaultHaibunTekiyo->isChecked();
    c.NaviWin5DefaultHaibunType = radNaviDefaultHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    c.NaviWin5DefaultHaibunTanka = NaviReadInt(edtNaviDefaultHaibunTanka);
    for (uint8_t i = 0; i < 3; ++i)
        if (radNaviHaibunTekichuRitsuKubun[i]->isChecked()) c.NaviWin5HaibunTekichuRitsuKubun = i;
    c.NaviWin5KaimeTensu = NaviReadInt(edtNaviKaimeTensu);
    c.NaviWin5NagashiMatome = chkNagashiMatome->isChecked();
    int32_t* formulas[5] = {&c.NaviWin5TanshoRitsuKeisanIndex1, &c.NaviWin5TanshoRitsuKeisanIndex2,
                            &c.NaviWin5TanshoRitsuKeisanIndex3, &c.NaviWin5TanshoRitsuKeisanIndex4,
                            &c.NaviWin5TanshoRitsuKeisanIndex5};
    for (size_t m = 0; m < 5; ++m) *formulas[m] = cboTanshoRitsuKeisan[m]->currentIndex();
    c.SelectSisuIndexNaviWin5 = cboSisuCode->currentIndex();
}

// ---- Entry points --------------------------------------------------------------------

void TfrmBakenNaviWin5::ShowKaisaibi(const std::string& record, TDateTime date) {
    pagBakenNaviWin5->hide();
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    const std::string caption = std::string(TBakenNaviWin5::Caption) + "  開催日: " + std::to_string(y) + "年" +
                                std::to_string(m) + "月" + std::to_string(d) + "日";
    setWindowTitle(Q(caption));
    SetOwnCaption(this, caption);
    navi_.Day = date;
    navi_.Record = record;
    BuildCheckGrids();
    ShowHaito();
    {
        QSignalBlocker block(pagBakenNaviWin5);
        pagBakenNaviWin5->setCurrentIndex(0);
    }
    pagBakenNaviWin5->show();
}

int TfrmBakenNaviWin5::ReflectConfigChange() {
    SetTanshoRitsuKeisanControls();
    navi_.RacesLoaded = 0;
    return 0;
}

void TfrmBakenNaviWin5::ReflectDataImport() {
    if (navi_.Busy()) return;
    ClearKaime();
    navi_.GridsBuilt = false;
    navi_.RacesLoaded = 0;
    BuildCheckGrids();
}

void TfrmBakenNaviWin5::ClearKaime() {
    navi_.Navi.ClearKaime();
    ShowKaimeGrid();
    ShowTotals();
    UiServices().ProcessMessages();
}

void TfrmBakenNaviWin5::ReadInputs() {
    NaviReadInputs(navi_.Inputs, chkHoseiNyuryoku, radTekichuRitsuChoseiOption, edtTekichuRitsuChoseiKeisu,
                   edtTekichuRitsuGensanKeisu);
}

void TfrmBakenNaviWin5::ReadFormulas() {
    NaviReadFormulas(cboTanshoRitsuKeisan, navi_.Inputs.Formulas);
}

void TfrmBakenNaviWin5::SetSisuCode() {
    NaviSetSisuCode(navi_.Inputs, cboSisuCode, "01", chkHoseiNyuryoku, btnGetSisu);
}

void TfrmBakenNaviWin5::BuildCheckGrids() {
    if (navi_.Busy()) return;
    SetSisuCode();
    ReadInputs();
    // The tab is not painted while it fills.
    QWidget* tab = pagBakenNaviWin5->widget(1);
    tab->setUpdatesEnabled(false);
    navi_.BuildCheckGrids();
    for (int m = 0; m < TBakenNaviWin5::Legs; ++m) ShowCheckGrid(m);
    tab->setUpdatesEnabled(true);
}

void TfrmBakenNaviWin5::ShowCheckGrid(int leg) {
    const size_t k = static_cast<size_t>(leg);
    const TWin5CheckLeg& l = navi_.CheckLegs[k];
    lblJomei[k]->setText(Q(l.Jomei));
    txtRaceNo[k]->setText(Q(l.RaceNo));
    lblRaceName[k]->setText(Q(l.RaceName));
    lblHassoTime[k]->setText(Q(l.HassoTime));
    TRichGrid* g = grdCheckRace[k];
    TGridCells& c = g->Cells();
    c.BeginUpdate();
    c.SetColCount(1 + static_cast<int>(l.Runners.size()));
    for (int r = 0; r < 6; ++r) c.Cell(0, r).Align = TCellAlign::Left;
    int col = 1;
    for (const TWin5CheckRunner& run : l.Runners) {
        TRichCell& n = c.Cell(col, 0);
        n.SetText(std::to_string(run.Umaban));
        n.Align = TCellAlign::Center;
        n.Background = WakuColor(run.Wakuban);
        n.FontColor = WakuFontWhite(run.Wakuban) ? 0xFFFFFF : 0x000000;
        const std::string* texts[4] = {&run.Sisu, &run.TanshoRitsu, &run.RenshoRitsu, &run.FukushoRitsu};
        for (int r = 1; r <= 4; ++r) {
            c.Cell(col, r).SetText(*texts[r - 1]);
            c.Cell(col, r).Align = TCellAlign::Right;
        }
        TRichCell& x = c.Cell(col, TargetRow);
        x.Lines.clear();
        x.HasCheck = true;
        x.Checked = navi_.Target(leg, run.Umaban);
        x.Align = TCellAlign::Center;
        ++col;
    }
    c.EndUpdate();
    g->ApplyLayout();
    int h = 4;
    for (int r = 0; r < c.RowCount(); ++r) h += c.RowHeight(r);
    g->setFixedSize(static_cast<int>(l.Runners.size()) * c.DefaultColWidth() + 88, h);
}

void TfrmBakenNaviWin5::ExtractKaime() {
    Log("「買い目抽出」ボタン");
    if (navi_.Busy()) return;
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

void TfrmBakenNaviWin5::CalcTotal() {
    navi_.Navi.CalcTotal();
    ShowTotals();
}

bool TfrmBakenNaviWin5::CheckKitaichiRange() {
    if (TBakenNaviWin5::CheckKitaichiRange(S(edtKitaichiFrom), S(edtKitaichiTo))) return true;
    edtKitaichiFrom->setFocus();
    return false;
}

bool TfrmBakenNaviWin5::CheckNoRange() {
    return NaviSelectNumbers(navi_.Navi, edtNumber1, edtNumber2, chkNumberRange);
}

void TfrmBakenNaviWin5::SetTanshoRitsuKeisanControls() {
    NaviSetTanshoRitsuKeisanControls(cboSisuCode, cboTanshoRitsuKeisan, lblTanshoRitsuKeisan,
                                     lblIndicatorOptionValue1);
}

// ---- Showing the model ---------------------------------------------------------------

void TfrmBakenNaviWin5::ShowKaimeGrid() {
    grdNavi->Cells().RowSourceChanged();
    grdNavi->ApplyLayout();
}

void TfrmBakenNaviWin5::RefreshSelectionAndStakes() {
    // Only the selection, stake and payout cells change: the rows that
    // stayed are shown again, no reset of up to 100,000 rows.
    TGridCells& c = grdNavi->Cells();
    const int rows = static_cast<int>(navi_.Navi.Rows.size());
    if (c.RowCount() != rows + 1) {
        ShowKaimeGrid();
        return;
    }
    if (rows > 0) c.Changed(W5Select, 1, W5Haraimodoshi, rows);
}

void TfrmBakenNaviWin5::ShowTotals() {
    NaviShowTotals(navi_.Navi.Totals, TotalsFields(), this);
    // A box may have grown for its figure.
    PlaceTotals();
}

void TfrmBakenNaviWin5::PlaceTotals() {
    NaviPlaceTotals(grdNavi, TotalsFields(), {W5No, W5TekichuRitsu, W5Kitaichi, W5Kingaku});
}

TNaviTotalsFields TfrmBakenNaviWin5::TotalsFields() const {
    return {txtTotalKaimeCount, txtTotalTekichuRitsu, txtTotalKitaichi, txtTotalKonyuKingaku, lblEn};
}

// ---- Handlers ------------------------------------------------------------------------

void TfrmBakenNaviWin5::pagBakenNaviWin5Change(int index) {
    if (index == 1 && !navi_.GridsBuilt) BuildCheckGrids();
}

void TfrmBakenNaviWin5::btnKaimeChushutsuClick() { ExtractKaime(); }

void TfrmBakenNaviWin5::btnHaibunClick() {
    if (navi_.Busy()) return;
    const int rounding = gConfig != nullptr ? gConfig->NaviWin5HaibunTekichuRitsuKubun : 2;
    const uint8_t type = radHaibunTekichuRitsu->isChecked() ? HaibunTekichuRitsu : HaibunKinto;
    const int32_t rc = navi_.Navi.Haibun(type, S(edtHaibunTanka), rounding);
    if (rc == -900 && navi_.Navi.Totals.Count > 0) edtHaibunTanka->setFocus();
    RefreshSelectionAndStakes();
    ShowTotals();
}

void TfrmBakenNaviWin5::radHaibunKintoClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{lblHaibunTanka, edtHaibunTanka, lblHaibunTankaYen})
        w->setEnabled(true);
}

void TfrmBakenNaviWin5::radHaibunTekichuRitsuClick() { radHaibunKintoClick(); }

void TfrmBakenNaviWin5::btnNoSelectClick() {
    if (navi_.Busy()) return;
    if (CheckNoRange()) RefreshSelectionAndStakes();
    ShowTotals();
}

void TfrmBakenNaviWin5::chkNumberRangeClick() {
    NaviShowNumberRange(chkNumberRange, edtNumber2, lblNumber1);
}

void TfrmBakenNaviWin5::cboSisuCodeChange() {
    if (navi_.Busy()) return;
    ClearKaime();
    navi_.GridsBuilt = false;
    navi_.RacesLoaded = 0;
    SetSisuCode();
    SetTanshoRitsuKeisanControls();
}

void TfrmBakenNaviWin5::cboTanshoRitsuKeisanChange() {
    if (navi_.Busy()) return;
    ClearKaime();
    navi_.GridsBuilt = false;
    ReadFormulas();
}

void TfrmBakenNaviWin5::chkHoseiNyuryokuClick() {
    if (navi_.Busy()) return;
    ClearKaime();
    navi_.GridsBuilt = false;
}

void TfrmBakenNaviWin5::btnNarrowTaishoBaClick() {
    if (navi_.Busy()) return;
    if (!CheckKitaichiRange()) return;
    navi_.NarrowTaishoBa(cboTanRenFuku->currentIndex(), S(edtHeikinTekichuRitsuKeisu), S(edtKitaichiFrom),
                         S(edtKitaichiTo));
    ShowKaimeGrid();
    ShowTotals();
    for (int m = 0; m < TBakenNaviWin5::Legs; ++m) ShowCheckGrid(m);
}

void TfrmBakenNaviWin5::btnCloseClick() {
    Log("「閉じる」ボタン");
    ChildFrame(this)->close();
}

void TfrmBakenNaviWin5::grdNaviCheckBoxClick(int row, bool checked) {
    if (navi_.Busy() || row < 1 || static_cast<size_t>(row) > navi_.Navi.Rows.size()) return;
    navi_.Navi.SetSelected(static_cast<size_t>(row - 1), checked);
    grdNavi->Cells().Changed(0, row, Win5NaviColCount - 1, row);  // a refused change shows the kept state
    ShowTotals();
}

bool TfrmBakenNaviWin5::grdNaviCellValidate(int col, int row, std::string& value) {
    if (col != W5Kingaku || row < 1) return true;
    if (navi_.Busy() || static_cast<size_t>(row) > navi_.Navi.Rows.size()) return false;
    if (navi_.Navi.SetStake(static_cast<size_t>(row - 1), value) != 0) return false;
    const TNaviLegsRow& r = navi_.Navi.Rows.at(static_cast<size_t>(row - 1));
    value = std::to_string(r.Kingaku);
    grdNavi->Cells().Changed(W5Kingaku, row, W5Haraimodoshi, row);
    ShowTotals();
    return true;
}

void TfrmBakenNaviWin5::grdCheckRaceCheckBoxClick(int leg, int col, bool checked) {
    const auto& runners = navi_.CheckLegs[static_cast<size_t>(leg)].Runners;
    if (col < 1 || static_cast<size_t>(col) > runners.size()) return;
    if (navi_.SetTarget(leg, runners[static_cast<size_t>(col - 1)].Umaban, checked)) {
        ShowKaimeGrid();
        ShowTotals();
    }
    ShowCheckGrid(leg);
}

void TfrmBakenNaviWin5::grdCheckRaceClickCell(int leg, int col, int row) {
    if (col != 0 || row != TargetRow || navi_.Busy()) return;
    navi_.ToggleAllTargets(leg);
    ShowKaimeGrid();
    ShowTotals();
    ShowCheckGrid(leg);
}

// ---- Life cycle ----------------------------------------------------------------------

void TfrmBakenNaviWin5::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (gConfig && gConfig->FormBakenNaviWin5Height != 0 && gConfig->FormBakenNaviWin5Width != 0)
            sub->resize(gConfig->FormBakenNaviWin5Width, gConfig->FormBakenNaviWin5Height);
        sub->move(0, 0);
        if (gConfig && gConfig->ChildFormMaximize) sub->showMaximized();
    }
    PlaceTotals();
}

void TfrmBakenNaviWin5::closeEvent(QCloseEvent* event) {
    // Closing waits for an extraction, a request or a vote that pumps events.
    if (navi_.Busy() || downloading_) {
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
                gConfig->FormBakenNaviWin5Height = frame->height();
                gConfig->FormBakenNaviWin5Width = frame->width();
            }
            gConfig->ChildFormMaximize = maximized;
            gConfig->Save();
        }
    }
    QWidget::closeEvent(event);
}

// ---- Payout and account panels -------------------------------------------------------

void TfrmBakenNaviWin5::ShowHaito() {
    const TWin5HaitoPanel p = TBakenNaviWin5::HaitoPanel(navi_.Record);
    lblLastCarryOverTitle->setText(Q(p.LastCarryOverTitle));
    lblLastCarryOverPay->setText(Q(p.LastCarryOver));
    lblNextCarryOverTitle->setText(Q(p.NextCarryOverTitle));
    lblNextCarryOverPay->setText(Q(p.NextCarryOver));
    SetJoColors(p);
    // Two rows an item: the combination red with yellow text, the payout
    // white with black text, right-aligned (fonts of 19 and 17 pixels).
    TGridCells& c = grdHaito->Cells();
    c.BeginUpdate();
    c.SetRowCount(static_cast<int>(2 * p.Items.size()));
    for (size_t i = 0; i < p.Items.size(); ++i) {
        const int row = static_cast<int>(2 * i);
        for (int col = 0; col < 3; ++col) {
            TRichCell& k = c.Cell(col, row);
            k.Background = 0x0000FF;
            k.FontColor = 0x00FFFF;
            k.Align = TCellAlign::Left;
            k.Size = col == 1 ? 14 : 13;
            TRichCell& h = c.Cell(col, row + 1);
            h.Background = 0xFFFFFF;
            h.FontColor = 0x000000;
            h.Align = TCellAlign::Right;
            h.Size = col == 1 ? 14 : 13;
        }
        c.Cell(1, row).SetText(p.Items[i].Kaime);
        c.Cell(0, row + 1).SetText("払戻金");
        c.Cell(1, row + 1).SetText(p.Items[i].Haito);
    }
    c.EndUpdate();
    grdHaito->ApplyLayout();
}

void TfrmBakenNaviWin5::SetJoColors(const TWin5HaitoPanel& panel) {
    for (size_t m = 0; m < 5; ++m) {
        const int32_t color = panel.LegColors[m];
        shpPayRace[m]->setStyleSheet(color == clDefault ? QString()
                                                        : QString("QFrame#%1 { background-color: %2; }")
                                                              .arg(shpPayRace[m]->objectName(),
                                                                   BgrToQColor(color).name()));
        lblJoNameRaceNo[m]->setText(Q(panel.Legs[m]));
        const QString white = panel.Kakutei ? QStringLiteral("color: white") : QString();
        lblJoNameRaceNo[m]->setStyleSheet(white);
        lblPayRace[m]->setStyleSheet(white);
    }
}

void TfrmBakenNaviWin5::ShowPatInfo() {
    const TNaviPatInfo p = TBakenNaviWin5::PatInfo();
    txtPatKaishiKingaku->setText(Q(p.Kaishi));
    txtPatKonyuKingaku->setText(Q(p.Konyu));
    txtPatHaraimodoshiKingaku->setText(Q(p.Haraimodoshi));
    txtPatKonyuGendogaku->setText(Q(p.Gendogaku));
    txtPatKonyuKanouKensu->setText(Q(p.KanouKensu));
    grpPatInfo->setTitle(Q(p.Caption));
}

void TfrmBakenNaviWin5::btnGetPatZandakaClick() {
    btnGetPatZandaka->setEnabled(false);
    const int32_t rc = navi_.GetPatZandaka();
    btnGetPatZandaka->setEnabled(true);
    if (rc == 0) ShowPatInfo();
}

// ---- Refresh ---------------------------------------------------------------------------

void TfrmBakenNaviWin5::RebuildShownGrids() {
    if (pagBakenNaviWin5->currentIndex() == 1) BuildCheckGrids();
}

void TfrmBakenNaviWin5::btnSokuhoGetClick() {
    const auto setBusy = [this](bool busy) {
        setEnabled(!busy);
        if (busy) ClearKaime();
    };
    if (navi_.RequestSokuhoInfo(setBusy) == 0) RebuildShownGrids();
}

void TfrmBakenNaviWin5::btnWin5OddsShutokuClick() {
    const auto setBusy = [this](bool busy) {
        setEnabled(!busy);
        if (busy) ClearKaime();
    };
    if (navi_.ImportSokuhoOdds(setBusy) == 0) RebuildShownGrids();
}

void TfrmBakenNaviWin5::btnGetSisuClick() {
    if (navi_.Busy() || downloading_) return;
    if (!CheckTodayForSisu(navi_.Day)) return;
    ClearKaime();
    btnGetSisu->setEnabled(false);
    downloading_ = true;
    try {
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
        if (gErrorLog != nullptr) gErrorLog->Error(-999, "voreWIN5 - 指数取得", "", e.what());
    }
    downloading_ = false;
    navi_.RacesLoaded = 0;
    navi_.GridsBuilt = false;
    RebuildShownGrids();
    btnGetSisu->setEnabled(true);
}

// ---- Vote ------------------------------------------------------------------------------

void TfrmBakenNaviWin5::SelectStake(const TWin5TohyoResult& r) {
    if (!r.GridFocus) return;
    grdNavi->setFocus();
    if (r.StakeRow >= 0) grdNavi->setCurrentIndex(grdNavi->model()->index(r.StakeRow + 1, W5Kingaku));
}

void TfrmBakenNaviWin5::btnTohyoClick() {
    pagBakenNaviWin5->setCurrentIndex(0);
    TWin5TohyoUi ui;
    ui.SetBusy = [this](bool busy) {
        for (QWidget* w : std::initializer_list<QWidget*>{grdNavi, btnTohyo, btnClose}) w->setEnabled(!busy);
    };
    ui.AskAutomatic = AskAutomatic;
    const TWin5TohyoResult r = navi_.Tohyo(chkNagashiMatome->isChecked(), S(edtTohyoRetryCount), ui);
    SelectStake(r);
    if (r.Called && gConfig != nullptr && gConfig->AutoZandakaKanri) ShowPatInfo();
}

void TfrmBakenNaviWin5::btnNagashiTensuClick() {
    pagBakenNaviWin5->setCurrentIndex(0);
    const TWin5TohyoResult r = navi_.NagashiTensu([this](bool busy) {
        for (QWidget* w : std::initializer_list<QWidget*>{grdNavi, btnTohyo, btnClose}) w->setEnabled(!busy);
    });
    SelectStake(r);
}

void TfrmBakenNaviWin5::chkNagashiMatomeClick() { btnNagashiTensu->setVisible(chkNagashiMatome->isChecked()); }
