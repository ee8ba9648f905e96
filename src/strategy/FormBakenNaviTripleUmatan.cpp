/*
 * Builds and runs the window for one triple-umatan day, arranging pieces supplied by the base
 * window and passing the day's work to navi_. ShowKaisaibi gives navi_ its day and then fills the
 * pages; from there the handlers act on that same object. Fetching live data or odds clears the
 * combinations, runs the request and marks the check grids stale, so the new figures are read when
 * the grids are next built. The index download ends in the same rebuild. Page 0 holds the
 * combination grid and page 1 the check grids, and several handlers depend on that order.
 */
#include "strategy/FormBakenNaviTripleUmatan.h"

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
#include "import/FormNVLink.h"
#include "import/LinkRequestHooks.h"
#include "index/FormDownloadJV.h"
#include "index/IndexDialogsQt.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/FrameChushutsuJoken.h"
#include "strategy/UnitBakenNaviQt.h"

namespace {

// Literals and data strings alike pass through this CP932 conversion before Qt shows them.
QString Q(const std::string& s) { return Cp932ToQString(s); }

// The values are positional, in the field order of TNaviLegsForm. The 2 is the places per leg and
// has to agree with the two place titles, the two narrowing panels and the two narrowing entries
// in Keys(). Three legs of two places give the six columns TuUma1 to TuUma6.
TNaviLegsForm TripleUmatanForm() {
    return {"frmBakenNaviTripleUmatan",
            TBakenNaviTripleUmatan::Caption,
            "voreトリプル馬単",
            TBakenNaviTripleUmatan::Races,
            2,
            140,
            {"対象馬1着", "対象馬2着"},
            &TBakenNaviTripleUmatan::KaimeText};
}

}  // namespace

// The base owns the day navigation, and navi_ is only a typed reference to that object. The
// static_cast holds because the object made here is a TBakenNaviTripleUmatan, and the base is
// initialised before navi_.
TfrmBakenNaviTripleUmatan::TfrmBakenNaviTripleUmatan(QWidget* parent)
    : TfrmBakenNaviLegs(parent, TripleUmatanForm(), std::make_unique<TBakenNaviTripleUmatan>()),
      navi_(static_cast<TBakenNaviTripleUmatan&>(Day())) {
    // The live requests go through the hidden NAR link window.
    if (gConfig != nullptr && gConfig->NVLinkEnabled && frmNVLink == nullptr) {
        // The link window is global and made only while none exists. If making it throws,
        // frmNVLink stays null, the error is reported and this window still opens.
        try {
            frmNVLink = new TfrmNVLink(nullptr);
        } catch (const std::exception& e) {
            Report("NV-Link", e);
        }
    }

    auto* root = new QVBoxLayout(this);
    // BuildPages sets the tab control pointer through its reference argument, so it must run
    // before the control is added to the layout.
    QWidget* main = BuildPages(pagBakenNaviTripleUmatan, "pagBakenNaviTripleUmatan");
    root->addWidget(pagBakenNaviTripleUmatan, 1);

    // ---- Bottom bar ----
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName("pnlBottom");
    auto* bottom = new QHBoxLayout(pnlBottom);
    btnSokuhoGet = Button(pnlBottom, "btnSokuhoGet", "速報取得");
    btnTripleUmatanOddsShutoku = Button(pnlBottom, "btnTripleUmatanOddsShutoku", "対象ﾚｰｽｵｯｽﾞ取得");
    // Tells the base which button is this family's live-odds button.
    oddsButton_ = btnTripleUmatanOddsShutoku;
    btnGetSisu = Button(pnlBottom, "btnGetSisu", "指数取得");
    edtTohyoRetryCount = NaviNumberField(pnlBottom, "edtTohyoRetryCount", false, 30);
    // One character, so the retry count cannot go above 9.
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
    root->addWidget(BuildIndicator());

    // ---- メイン: the combinations with the day's panels under them, then the conditions ----
    auto* mainRow = new QHBoxLayout(main);
    auto* left = BuildKaimeColumn(main);
    auto* right = new QVBoxLayout;
    mainRow->addLayout(left, 1);
    mainRow->addLayout(right);

    // 払戻情報: the three race marks one under the other.
    auto* hl = new QGridLayout(BuildHaitoGroup(main));
    lblLastCarryOverPay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNextCarryOverPay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(lblLastCarryOverTitle, 0, 0, 1, 2);
    hl->addWidget(lblLastCarryOverPay, 0, 2);
    // Row 0 holds the last carry-over, so race r goes to row 1 + r: races 0, 1 and 2 take rows 1,
    // 2 and 3. The payout grid at row 4 and the next carry-over at row 5 rely on there being three
    // races.
    for (int r = 0; r < TBakenNaviTripleUmatan::Races; ++r) {
        const size_t k = static_cast<size_t>(r);
        shpPayRace[k]->setAutoFillBackground(true);
        auto* mark = new QHBoxLayout(shpPayRace[k]);
        mark->setContentsMargins(4, 1, 4, 1);
        mark->addWidget(lblPayRace[k]);
        mark->addWidget(lblJoNameRaceNo[k], 1);
        hl->addWidget(shpPayRace[k], 1 + r, 0, 1, 3);
    }
    hl->addWidget(grdHaito, 4, 0, 1, 3);
    hl->addWidget(lblNextCarryOverTitle, 5, 0, 1, 2);
    hl->addWidget(lblNextCarryOverPay, 5, 2);
    // 投票口座情報
    BuildPatGroup(main, "PAT情報", 100);
    // Places the payout and account groups, so both have to be built before this call.
    BuildDayPanels(left);

    BuildConditions(right, 0);

    // ---- 対象馬絞込 ----
    QWidget* target = BuildTargetPage();
    auto* tl = new QVBoxLayout(target);
    // The 2nd-place panel stands 10 pixels right of the 1st-place one, both
    // at the left edge of the first grid.
    auto* panels = new QHBoxLayout;
    panels->setSpacing(10);
    // The order of these two calls matters: each one builds the panel of the next place. The first
    // becomes place 0 and the second place 1, the number btnNarrowTaishoBa2Click passes on.
    pnlTaishoBa1 = BuildNarrowPanel(target, "対象馬1着", "1", "対象馬1着 絞込");
    pnlTaishoBa2 = BuildNarrowPanel(target, "対象馬2着", "2", "対象馬2着 絞込");
    panels->addWidget(pnlTaishoBa1.Panel);
    panels->addWidget(pnlTaishoBa2.Panel);
    panels->addStretch();
    tl->addLayout(panels);
    BuildCheckRaces(target, tl);
    tl->addStretch();

    // ---- 設定 ----
    TRaceList formulas;
    TRaceTripleUmatan::SetTanshoRitsuKeisanCombo(formulas);
    // Only the vote option group is hidden; the rest of the settings page stays visible.
    BuildSettingsPage(formulas)->hide();

    // Comes after all the Build* calls because it connects the widgets they create. The tab signal
    // is connected later still, so adding pages during construction does not reach PageChange.
    Wire();
    connect(pagBakenNaviTripleUmatan, &QTabWidget::currentChanged, this,
            &TfrmBakenNaviTripleUmatan::pagBakenNaviTripleUmatanChange);
    connect(btnSokuhoGet, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnSokuhoGetClick);
    connect(btnTripleUmatanOddsShutoku, &QPushButton::clicked, this,
            &TfrmBakenNaviTripleUmatan::btnTripleUmatanOddsShutokuClick);
    connect(btnGetSisu, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnGetSisuClick);
    connect(btnTohyo, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnTohyoClick);
    connect(btnNagashiTensu, &QPushButton::clicked, this, &TfrmBakenNaviTripleUmatan::btnNagashiTensuClick);
}

TfrmBakenNaviTripleUmatan::~TfrmBakenNaviTripleUmatan() = default;

// Reads the same setting whose address Keys() hands out, so a choice stored through the keys is
// the one the allocation uses.
uint8_t TfrmBakenNaviTripleUmatan::HaibunTekichuRitsuKubun(const TConfig& c) const {
    return c.NaviTripleUmatanHaibunTekichuRitsuKubun;
}

// The list is positional and must follow TNaviLegsKeys exactly. Neighbours often share a type, so
// swapping two, such as the stake and the default stake, would still compile but store each option
// under the other's setting. The pointers lead into c and are valid only while it lives.
TNaviLegsKeys TfrmBakenNaviTripleUmatan::Keys(TConfig& c) const {
    return {&c.NaviTripleUmatanHaibunType, &c.NaviTripleUmatanDefaultHaibunType,
            &c.NaviTripleUmatanTekichuRitsuChoseiOption, &c.NaviTripleUmatanHaibunTekichuRitsuKubun,
            &c.NaviTripleUmatanHaibunTanka, &c.NaviTripleUmatanDefaultHaibunTanka, &c.NaviTripleUmatanTohyoRetryCount,
            &c.NaviTripleUmatanKaimeTensu, &c.SelectSisuIndexNaviTripleUmatan,
            &c.NaviTripleUmatanDefaultHaibunTekiyo, &c.NaviTripleUmatanJokenNumberRange,
            &c.NaviTripleUmatanHoseiNyuryoku, &c.NaviTripleUmatanIpatAutoZandakaKanri,
            &c.NaviTripleUmatanNagashiMatome,
            &c.NaviTripleUmatanTekichuRitsuGensanKeisu, &c.NaviTripleUmatanTekichuRitsuChoseiKeisu,
            &c.NaviTripleUmatanNumber1, &c.NaviTripleUmatanNumber2,
            {&c.NaviTripleUmatanTanshoRitsuKeisanIndex1, &c.NaviTripleUmatanTanshoRitsuKeisanIndex2,
             &c.NaviTripleUmatanTanshoRitsuKeisanIndex3},
            {{&c.NaviTripleUmatanTaishoBaTanRenFukuIndex, &c.NaviTripleUmatanTaishoBaHeikinTekichuRitsuKeisu,
              &c.NaviTripleUmatanTaishoBaKitaichiFrom, &c.NaviTripleUmatanTaishoBaKitaichiTo},
             {&c.NaviTripleUmatanTaishoBa2TanRenFukuIndex, &c.NaviTripleUmatanTaishoBa2HeikinTekichuRitsuKeisu,
              &c.NaviTripleUmatanTaishoBa2KitaichiFrom, &c.NaviTripleUmatanTaishoBa2KitaichiTo}},
            {&c.NaviTripleUmatanJokenTekichuRitsu, &c.NaviTripleUmatanJokenTekichuRitsu2,
             &c.NaviTripleUmatanJokenTekichuRitsuRange, &c.NaviTripleUmatanJokenKitaichi,
             &c.NaviTripleUmatanJokenKitaichi2, &c.NaviTripleUmatanJokenKitaichiRange, &c.NaviTripleUmatanJokenOdds,
             &c.NaviTripleUmatanJokenOdds2, &c.NaviTripleUmatanJokenOddsRange,
             &c.NaviTripleUmatanJokenHeikinTekichuRitsuKeisu, &c.NaviTripleUmatanJokenHeikinTekichuRitsuEnabled},
            &c.FormBakenNaviTripleUmatanHeight,
            &c.FormBakenNaviTripleUmatanWidth};
}

// Without a loaded configuration the link counts as off.
bool TfrmBakenNaviTripleUmatan::LinkEnabled() const { return gConfig != nullptr && gConfig->NVLinkEnabled; }

// ---- Entry points --------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::ShowKaisaibi(const std::string& record, TDateTime date) {
    pagBakenNaviTripleUmatan->hide();
    ShowDayCaption(date);
    // The day must be set before LoadDay and ShowDay, since the index list kind passed below is
    // asked of navi_ for that day.
    navi_.SetDay(record, date);
    // The index families of the day's area.
    LoadDay(navi_.SisuListKind());
    ShowDay();
}

// ---- Panels --------------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::ShowHaito() {
    const TTripleUmatanHaito h = navi_.Haito();
    lblLastCarryOverTitle->setText(Q("前回からのｷｬﾘｰｵｰﾊﾞｰ"));
    lblLastCarryOverPay->setText(Q(h.LastCarryOver));
    // The marks, the items and the next carry-over once the results are in.
    if (h.Paid) {
        SetJoColors();
        lblNextCarryOverTitle->setText(Q("次回へのｷｬﾘｰｵｰﾊﾞｰ"));
        lblNextCarryOverPay->setText(Q(h.NextCarryOver));
    }
    // Before the results are in, an empty list is passed, so no payout items of this day are
    // shown.
    FillHaitoGrid(h.Paid ? h.Items : std::vector<TNaviHaitoItem>{}, false);
}

void TfrmBakenNaviTripleUmatan::SetJoColors() {
    const auto colors = navi_.JoColors();
    for (size_t r = 0; r < colors.size(); ++r) {
        QPalette p = shpPayRace[r]->palette();
        // A race whose colour is clDefault keeps the frame's present background. The colour shows
        // because the constructor turned on autoFillBackground for these frames.
        if (colors[r].Color != clDefault) p.setColor(QPalette::Window, BgrToQColor(colors[r].Color));
        shpPayRace[r]->setPalette(p);
        lblJoNameRaceNo[r]->setText(Q(colors[r].Label));
        for (QLabel* l : {lblJoNameRaceNo[r], lblPayRace[r]}) l->setStyleSheet("color: white");
    }
}

// ---- Refresh ---------------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::RebuildCheckGridsIfShown() {
    navi_.RacesLoaded = 0;
    navi_.GridsBuilt = false;
    if (pagBakenNaviTripleUmatan->currentIndex() != 1) return;
    QWidget* tab = pagBakenNaviTripleUmatan->currentWidget();
    tab->hide();
    BuildCheckGrids();
    tab->show();
}

// A request returns 0 for success. Any other code leaves the check grids as they were, and is
// shown to the user only when infoRequest is true.
void TfrmBakenNaviTripleUmatan::Refresh(const char* step, const std::function<int32_t()>& request,
                                        bool infoRequest) {
    if (Busy() || requesting_) return;
    requesting_ = true;
    TBusyCursor cursor;
    setEnabled(false);
    try {
        // The combinations are cleared before the request runs, so they are gone even if it fails.
        ClearKaime();
        const int32_t rc = request();
        if (rc == 0) {
            RebuildCheckGridsIfShown();
        } else if (infoRequest) {
            // GetErrorText may be unset, in which case the bare code is shown, for example "-1".
            const auto& text = NVSokuhoOddsRequest().GetErrorText;
            UiServices().MessageBox("速報データを取得できませんでした\r\n\r\n内容 = " +
                                        (text ? text(rc) : std::to_string(rc)),
                                    "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        }
    } catch (const std::exception& e) {
        Report(step, e);
    }
    // Also reached after a caught exception, so a failed request leaves the window usable.
    setEnabled(true);
    requesting_ = false;
}

void TfrmBakenNaviTripleUmatan::btnSokuhoGetClick() {
    Log("「速報データ取得」ボタン");
    const TDateTime day = navi_.Day;
    Refresh(
        "速報データ取得",
        [day] {
            // With no request hook installed the result is -1, which Refresh reports like any
            // other failure.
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

// Does not go through Refresh: only this button is disabled, and the grids are rebuilt after any
// run that does not throw.
void TfrmBakenNaviTripleUmatan::btnGetSisuClick() {
    if (Busy() || !CheckTodayForSisu(navi_.Day)) return;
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

// ---- Vote button -----------------------------------------------------------------------

void TfrmBakenNaviTripleUmatan::btnTohyoClick() {
    pagBakenNaviTripleUmatan->setCurrentIndex(0);
    // SIZE_MAX means that no row was named. FocusStake then gets -1 and focuses the grid alone,
    // while a badRow of 4 goes to the stake cell of the fifth row.
    size_t badRow = SIZE_MAX;
    const bool nagashi = chkNagashiMatome->isChecked();
    grdNavi->setEnabled(false);
    btnTohyo->setEnabled(false);
    btnClose->setEnabled(false);
    const int32_t rc = navi_.Tohyo(nagashi, [this] { AskAutomaticDialog(); }, badRow);
    if (rc == 0 && gConfig != nullptr && gConfig->AutoZandakaKanri) ShowPatInfo();
    // The grid is enabled before FocusStake because a disabled widget cannot take the focus. The
    // vote button stays off, as the constructor left it.
    grdNavi->setEnabled(true);
    btnClose->setEnabled(true);
    if (rc != 0) FocusStake(badRow == SIZE_MAX ? -1 : static_cast<int64_t>(badRow));
}

void TfrmBakenNaviTripleUmatan::btnNagashiTensuClick() {
    pagBakenNaviTripleUmatan->setCurrentIndex(0);
    size_t badRow = SIZE_MAX;
    if (navi_.NagashiTensu(badRow) != 0) FocusStake(badRow == SIZE_MAX ? -1 : static_cast<int64_t>(badRow));
}

// The conversion button stays hidden whether the box is ticked or not.
void TfrmBakenNaviTripleUmatan::chkNagashiMatomeClick() { btnNagashiTensu->hide(); }
