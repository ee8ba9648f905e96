/*
 * Builds the race card window and connects its widgets to the objects that do the work: a
 * presenter that loads and switches races, grid writers, and helpers for the alarm, odds, marks,
 * video and course picture. A click or timer goes from its handler to one of these, which answers
 * through the view methods further down, implemented by the window itself. Most handlers run
 * inside Step, which refits the grids afterwards and carries out a close that was asked for while
 * the card was busy. The helpers hold references to the presenter and the grids, so the
 * constructor must create those first and run FormCreate last. OpenRaceCard gives the race search
 * the one open card, or a new one.
 */
#include "screens/FormDenma.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "index/ClassSisu.h"
#include "index/FormDownload.h"
#include "index/FormDownloadJV.h"
#include "index/IndexDialogsQt.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaSeisekiCells.h"
#include "screens/FormSeiseki.h"
#include "screens/UnitRaceSearch.h"
#include "race/UnitRaceLists.h"
#include "screens/FrameRaceHeader.h"
#include "screens/FormCourse.h"
#include "screens/FormDenmaKitaichi.h"
#include "screens/UnitRaceVideoQt.h"
#include <QAction>
#include <QMenu>

QPointer<TfrmDenma> frmDenma;

namespace {

QString Q(const std::string& s) { return Cp932ToQString(s); }

// Adds the button at the layout's current end, so the order of the calls is the order on the
// screen.
QPushButton* MakeButton(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* b = new QPushButton(Q(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

// Installs a margin-free layout on the tab, so the grid fills the whole page; the tab must not
// have a layout yet.
TRichGrid* MakeGrid(QWidget* tab, const char* name) {
    auto* g = new TRichGrid(tab);
    g->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(g);
    return g;
}

}  // namespace

// The hooks a card uses in normal running. The voting hooks are copied when this is called, so one
// replaced later does not reach a card already made.
TDenmaHooks DefaultDenmaHooks() {
    TDenmaHooks hooks;
    hooks.RequestSokuhoInfo = [](bool nar, TDateTime date) -> int {
        // -1 also stands for a link window that does not exist, so the caller needs no check of
        // its own.
        if (nar) return frmNVLink ? frmNVLink->RequestSokuhoInfo(date) : -1;
        return frmJVLink ? frmJVLink->RequestSokuhoInfo(date) : -1;
    };
    hooks.DownloadSisu = [](const std::string& sisuCode, bool jv) -> std::string {
        // Either dialog lives only for this call; its failure text is returned by value and
        // outlives it.
        if (jv) {
            TfrmDownloadJV dialog;
            dialog.setWindowTitle(Q("指数データのダウンロード"));
            dialog.SetupDownload(sisuCode, 0, 1);
            dialog.SetTargetSisuCode(sisuCode);
            RunHidden(dialog);
            return dialog.Logic().FailureText();
        }
        TfrmDownload dialog;
        dialog.SetupDownload(sisuCode, 0);
        RunHidden(dialog);
        return dialog.Logic().FailureText();
    };
    const TDenmaHooks& voting = DenmaVotingHooks();
    hooks.CallBakenNavi = voting.CallBakenNavi;
    hooks.ShowIpatStandard = voting.ShowIpatStandard;
    hooks.CallPackTohyo = voting.CallPackTohyo;
    // Looked up at each call rather than copied, so a strategy hook installed after the card was
    // made is still found. Without one the result is -1.
    hooks.ExecNavi = [](uint8_t naviKubun, uint8_t tekichuRitsuFlag, uint8_t oddsFlag, int32_t sisuPos) -> int32_t {
        const auto& exec = DenmaStrategyHooks().ExecNavi;
        return exec ? exec(naviKubun, tekichuRitsuFlag, oddsFlag, sisuPos) : -1;
    };
    return hooks;
}

// Creates the widgets from top to bottom, then the presenter and the grids, then the helpers that
// refer to them. The signals are connected along the way, so handlers that could fire early are
// held back by created_.
TfrmDenma::TfrmDenma(QWidget* owner, TDenmaHooks hooks) : QWidget(owner) {
    setObjectName(QStringLiteral("frmDenma"));
    setWindowTitle(Q(TDenmaPresenter::Caption));
    SetOwnCaption(this, TDenmaPresenter::Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    frmDenma = this;  // one instance; the pointer clears itself when the card goes

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pnlRaceHeader = new QFrame(this);
    pnlRaceHeader->setObjectName(QStringLiteral("pnlRaceHeader"));
    auto* headerLayout = new QVBoxLayout(pnlRaceHeader);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    fraRaceHeader1 = new TfraRaceHeader(pnlRaceHeader);
    fraRaceHeader1->setObjectName(QStringLiteral("fraRaceHeader1"));
    headerLayout->addWidget(fraRaceHeader1);
    root->addWidget(pnlRaceHeader);

    auto* pnlMain = new QWidget(this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    auto* mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    pagDenma = new QTabWidget(pnlMain);
    pagDenma->setObjectName(QStringLiteral("pagDenma"));
    // The pages are made without a parent; addTab below hands them to the tab widget, which then
    // owns them.
    tabMain = new QWidget;
    tabMain->setObjectName(QStringLiteral("tabMain"));
    auto* mainTabLayout = new QVBoxLayout(tabMain);
    mainTabLayout->setContentsMargins(0, 0, 0, 0);
    pnlMainTop = new QWidget(tabMain);
    pnlMainTop->setObjectName(QStringLiteral("pnlMainTop"));
    auto* topLayout = new QHBoxLayout(pnlMainTop);
    topLayout->setContentsMargins(2, 2, 2, 2);
    cboSisuCode = new QComboBox(pnlMainTop);
    cboSisuCode->setObjectName(QStringLiteral("cboSisuCode"));
    // Filled after the card is first shown: sized by a product name's length
    // rather than by the empty list.
    cboSisuCode->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboSisuCode->setMinimumContentsLength(12);
    cboTanshoRitsuKeisan = new QComboBox(pnlMainTop);
    cboTanshoRitsuKeisan->setObjectName(QStringLiteral("cboTanshoRitsuKeisan"));
    topLayout->addWidget(cboSisuCode);
    topLayout->addWidget(cboTanshoRitsuKeisan);
    lblDenmaCellFilter = new QLabel(Q("馬柱絞込"), pnlMainTop);
    lblDenmaCellFilter->setObjectName(QStringLiteral("lblDenmaCellFilter"));
    cboDenmaCellFilter = new QComboBox(pnlMainTop);
    cboDenmaCellFilter->setObjectName(QStringLiteral("cboDenmaCellFilter"));
    topLayout->addSpacing(18);
    topLayout->addWidget(lblDenmaCellFilter);
    topLayout->addWidget(cboDenmaCellFilter);
    topLayout->addStretch();
    mainTabLayout->addWidget(pnlMainTop);
    grdDenmaMain = new TRichGrid(tabMain);
    grdDenmaMain->setObjectName(QStringLiteral("grdDenmaMain"));
    mainTabLayout->addWidget(grdDenmaMain);
    tabSub = new QWidget;
    tabSub->setObjectName(QStringLiteral("tabSub"));
    grdDenmaHojo = MakeGrid(tabSub, "grdDenmaHojo");
    tabComment = new QWidget;
    tabComment->setObjectName(QStringLiteral("tabComment"));
    grdDenmaComment = MakeGrid(tabComment, "grdDenmaComment");
    tabKitaichi = new QWidget;
    tabKitaichi->setObjectName(QStringLiteral("tabKitaichi"));
    tabChokyo = new QWidget;
    tabChokyo->setObjectName(QStringLiteral("tabChokyo"));
    grdDenmaChokyo = MakeGrid(tabChokyo, "grdDenmaChokyo");
    // The order of these calls fixes the page numbers: PageMain and PageChokyo are used as tab
    // indexes and CurrentPage returns one. A page inserted in between shifts those after it.
    pagDenma->addTab(tabMain, Q("メイン"));
    pagDenma->addTab(tabSub, Q("補助"));
    pagDenma->addTab(tabComment, Q("コメント"));
    pagDenma->addTab(tabKitaichi, Q("期待値投票"));
    pagDenma->addTab(tabChokyo, Q("坂路調教"));
    mainLayout->addWidget(pagDenma, 1);

    pnlRaceInfo = new QFrame(pnlMain);
    pnlRaceInfo->setObjectName(QStringLiteral("pnlRaceInfo"));
    auto* infoLayout = new QVBoxLayout(pnlRaceInfo);
    // Names, captions and lblRates go together by index, and SetRateLabels fills the labels by the
    // same index, so a change of order must be made in all of them.
    static constexpr std::array<const char*, 7> kRateNames{
        "lblJusokuRitsu",      "lblHatsuSyussoRitsu", "lblYasumiakeRitsu",     "lblHatsuTrackRitsu",
        "lblHatsuKyoriRitsu", "lblHatsuCourseRitsu", "lblHatsuBabaJotaiRitsu"};
    static constexpr std::array<const char*, 7> kRateCaptions{"充足率", "初出走", "休明け", "初ﾄﾗｯｸ",
                                                              "初距離", "初ｺｰｽ", "初状態"};
    for (size_t i = 0; i < lblRates.size(); ++i) {
        lblRates[i] = new QLabel(Q(kRateCaptions[i]), pnlRaceInfo);
        lblRates[i]->setObjectName(QString::fromLatin1(kRateNames[i]));
        infoLayout->addWidget(lblRates[i]);
    }
    lblSisuDataKubun = new QLabel(Q("区分"), pnlRaceInfo);
    lblSisuDataKubun->setObjectName(QStringLiteral("lblSisuDataKubun"));
    infoLayout->addWidget(lblSisuDataKubun);
    infoLayout->addStretch();
    btnPrior = MakeButton(pnlRaceInfo, infoLayout, "btnPrior", "前");
    btnNext = MakeButton(pnlRaceInfo, infoLayout, "btnNext", "次");
    mainLayout->addWidget(pnlRaceInfo);
    root->addWidget(pnlMain, 1);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* bottomLayout = new QHBoxLayout(pnlBottom);
    bottomLayout->setContentsMargins(2, 2, 2, 2);
    bottomLayout->addStretch();
    btnRacingViewer = MakeButton(pnlBottom, bottomLayout, "btnRacingViewer", "映像表示");
    btnDisplayOdds = MakeButton(pnlBottom, bottomLayout, "btnDisplayOdds", "予測ｵｯｽﾞ表示");
    btnGetSisu = MakeButton(pnlBottom, bottomLayout, "btnGetSisu", "指数取得");
    btnCallFormSeiseki = MakeButton(pnlBottom, bottomLayout, "btnCallFormSeiseki", "成績");
    btnOddsGet = MakeButton(pnlBottom, bottomLayout, "btnOddsGet", "ｵｯｽﾞ取得");
    btnSokuhoGet = MakeButton(pnlBottom, bottomLayout, "btnSokuhoGet", "速報取得");
    btnClose = MakeButton(pnlBottom, bottomLayout, "btnClose", "閉じる");
    for (QPushButton* b : {btnRacingViewer, btnDisplayOdds, btnGetSisu, btnCallFormSeiseki, btnOddsGet, btnSokuhoGet,
                           btnClose})
        bottomLayout->setStretchFactor(b, 1);
    root->addWidget(pnlBottom);

    stbDenma = new QStatusBar(this);
    stbDenma->setObjectName(QStringLiteral("stbDenma"));
    stbDenma->setSizeGripEnabled(false);
    for (size_t i = 0; i < stbPanels.size(); ++i) {
        stbPanels[i] = new QLabel(stbDenma);
        // Panel 0 is created but not added to the bar; SetStatusText and StatusText accept 1 to 3
        // only.
        if (i > 0) stbDenma->addWidget(stbPanels[i], 1);
    }
    root->addWidget(stbDenma);

    timAuto = new QTimer(this);
    timAuto->setObjectName(QStringLiteral("timAuto"));

    // The presenter comes first because the grids keep working on its race. The hooks are moved
    // into it, so the parameter must not be used after this line.
    presenter_ = std::make_unique<TDenmaPresenter>(*this, *this, std::move(hooks));
    grids_ = std::make_unique<TDenmaGrids>(presenter_->Race(), *this, grdDenmaMain->Cells(), grdDenmaHojo->Cells(),
                                           grdDenmaComment->Cells(), grdDenmaChokyo->Cells());

    connect(btnPrior, &QPushButton::clicked, this, [this] { btnPriorClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnCallFormSeiseki, &QPushButton::clicked, this, [this] { btnCallFormSeisekiClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnDisplayOdds, &QPushButton::clicked, this, [this] { btnDisplayOddsClick(); });
    connect(btnGetSisu, &QPushButton::clicked, this, [this] { btnGetSisuClick(); });
    // Until created_ is set a tab change does nothing, which covers the setCurrentIndex in
    // FormCreate. While a step is running the voting bar still follows the page, but the presenter
    // is not asked to fill it.
    connect(pagDenma, &QTabWidget::currentChanged, this, [this](int) {
        if (created_) ShowVotingBar();
        if (created_ && !presenter_->Busy()) pagDenmaChange();
    });
    // The activated signal comes only from a choice by the user, so filling the list or setting
    // its index from code starts no step.
    connect(cboSisuCode, QOverload<int>::of(&QComboBox::activated), this, [this](int) { cboSisuCodeChange(); });
    connect(cboTanshoRitsuKeisan, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { cboSisuCodeChange(); });
    connect(timAuto, &QTimer::timeout, this, [this] { timAutoTimer(); });
    connect(cboDenmaCellFilter, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { cboDenmaCellFilterChange(); });

    // The deadline label lives in the status bar, over its left end.
    lblShimekiriAlarm = new QLabel(stbDenma);
    lblShimekiriAlarm->setObjectName(QStringLiteral("lblShimekiriAlarm"));
    // The label is in no layout and is placed by move; its filled background covers the panel text
    // beneath it.
    lblShimekiriAlarm->setAutoFillBackground(true);
    lblShimekiriAlarm->move(4, 4);
    lblShimekiriAlarm->hide();
    timAlarm = new QTimer(this);
    timAlarm->setObjectName(QStringLiteral("timAlarm"));
    alarm_ = std::make_unique<TDenmaAlarm>(*this);
    // The presenter gets a bare pointer; alarm_ keeps the ownership, so the alarm must stay alive
    // as long as the presenter may use it.
    presenter_->SetAlarm(alarm_.get());
    oddsGet_ = std::make_unique<TDenmaOddsGet>(*presenter_, *this, *this);
    oddsGet_->CheckRaceVideo = [this] { CheckRaceVideo(); };
    TDenmaMarkHooks markHooks;
    markHooks.FitSeisekiColumns = [this] {
        // Fits the columns from P9 to the grid's last one. The position is asked for at each call
        // because the columns before P9 can vary in number.
        for (int col = grids_->Col(P9); col < grdDenmaMain->Cells().ColCount(); ++col) grdDenmaMain->AutoSizeColumn(col);
    };
    markHooks.SeisekiRegisterMarkRace = [](const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate,
                                           const std::string& rank, bool noReload) {
        // The mark is passed on only when a results window is open; none is created for it.
        if (frmSeiseki) frmSeiseki->RegisterMarkRace(keibajoCode, raceNo, raceDate, rank, noReload);
    };
    marks_ = std::make_unique<TDenmaMarks>(*presenter_, *this, *this, std::move(markHooks));
    connect(timAlarm, &QTimer::timeout, this, [this] { timAlarmTimer(); });
    connect(btnOddsGet, &QPushButton::clicked, this, [this] { btnOddsGetClick(); });
    connect(btnSokuhoGet, &QPushButton::clicked, this, [this] { btnSokuhoGetClick(); });

    // The comment grid sizes its past columns and runner rows together.
    sideGrids_ = std::make_unique<TDenmaSideGrids>(presenter_->Race(), grdDenmaComment->Cells(),
                                                   grdDenmaChokyo->Cells());
    // The two "can" callbacks decide whether a column or row may be dragged, and the two "end"
    // callbacks run after the drag, so that one drag can set the size of its whole group.
    grdDenmaComment->OnCanSizeColumn = [this](int col) { return sideGrids_->grdDenmaCommentColumnSize(col); };
    grdDenmaComment->OnCanSizeRow = [this](int row) { return sideGrids_->grdDenmaCommentRowSize(row); };
    grdDenmaComment->OnEndColumnSize = [this](int col) { sideGrids_->grdDenmaCommentEndColumnSize(col); };
    grdDenmaComment->OnEndRowSize = [this](int row) {
        sideGrids_->grdDenmaCommentEndRowSize(row);
        FitGrids();  // no shorter than the runner's cells
    };

    // Race video and course picture.
    imgCourse = new QLabel(pnlMainTop);
    imgCourse->setObjectName(QStringLiteral("imgCourse"));
    // The fixed size wins over the resize in TCoursePicture::LoadPicture, and scaled contents
    // shrink the picture to 50 x 38. The pop-up shows the same picture unscaled.
    imgCourse->setFixedSize(50, 38);
    imgCourse->setScaledContents(true);
    imgCourse->hide();
    if (auto* top = qobject_cast<QBoxLayout*>(pnlMainTop->layout())) top->addWidget(imgCourse);
    // The pop-up is decided in this constructor, so the link windows must exist before the card is
    // made.
    coursePicture_ = new TCoursePicture(imgCourse, this);
    timCheckRV = new QTimer(this);
    timCheckRV->setObjectName(QStringLiteral("timCheckRV"));
    timCheckRV->setInterval(1000);
    // Fires once, one second after StartVideoTimer; a further check needs a further start.
    timCheckRV->setSingleShot(true);
    actRacingViewer = new QAction(Q("映像表示"), this);
    actRacingViewer->setObjectName(QStringLiteral("actRacingViewer"));
    mnuRV = new QAction(Q("映像表示"), this);
    mnuRV->setObjectName(QStringLiteral("mnuRV"));
    popRacingViewer = new QMenu(this);
    popRacingViewer->setObjectName(QStringLiteral("popRacingViewer"));
    popRacingViewer->addAction(actRacingViewer);
    video_ = std::make_unique<TDenmaVideo>(*presenter_, *this, DefaultRaceVideoLink());
    connect(btnRacingViewer, &QPushButton::clicked, this, [this] { btnRacingViewerClick(); });
    connect(timCheckRV, &QTimer::timeout, this, [this] { timCheckRVTimer(); });
    connect(actRacingViewer, &QAction::triggered, this, [this] { actRacingViewerExecute(); });
    // The menu entry has no handler of its own: it triggers actRacingViewer, so both take the same
    // path.
    connect(mnuRV, &QAction::triggered, actRacingViewer, &QAction::trigger);

    CreateVotingBar(bottomLayout, topLayout);
    CreateKitaichiTab();
    // Last, because it fills the combos and grids made above, restores the settings of the 期待値投票
    // tab and sets created_, which opens the way for the resize and tab handlers.
    FormCreate();
}

TfrmDenma::~TfrmDenma() {
    // Covers a card destroyed without a close event, for example together with its owner. The
    // child widgets and helpers still exist at this point, so FormClose can use them.
    if (!closed_) FormClose();
}

// Fills the combos and sets up the empty grids. An exception is logged and leaves created_ false,
// so the card then ignores resizes and tab changes rather than working on half-built grids.
void TfrmDenma::FormCreate() {
    try {
        if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, "生成");
        // These four need a loaded race or data for it; they stay off until a view method such as
        // SetButtonEnabled turns them on.
        for (QPushButton* b : {btnCallFormSeiseki, btnRacingViewer, btnGetSisu, btnDisplayOdds}) b->setEnabled(false);
        pagDenma->setCurrentIndex(PageMain);
        TRaceList formulas;
        TRace::SetTanshoRitsuKeisanCombo(formulas);
        for (const std::string& item : formulas.Items) cboTanshoRitsuKeisan->addItem(Q(item));
        if (gConfig) cboTanshoRitsuKeisan->setCurrentIndex(gConfig->TanshoRitsuKeisanDefault);
        btnDisplayOdds->setText(Q(presenter_->DisplayingOdds() ? "ﾘｱﾙｵｯｽﾞ表示" : "予測ｵｯｽﾞ表示"));
        if (gConfig) {
            // The race's own items 1-6 come with every load.
            std::vector<std::string> items = TDenmaSeisekiCells::FilterItems(presenter_->Race());
            // The entries are blanked, not removed: the combo's index is passed on as the filter
            // number, so the later entries must keep their places.
            for (int i = FilterTrack; i <= FilterHeavy; ++i) items[static_cast<size_t>(i)].clear();
            for (const std::string& item : items) cboDenmaCellFilter->addItem(Q(item));
            cboDenmaCellFilter->setCurrentIndex(FilterAll);
        }
        grids_->SetTanshoRitsuKeisan(TanshoRitsuKeisan());
        grids_->ResetColumnPositions();
        grids_->SetMainHeaders(0, 0);
        grids_->SetupHojoGrid();
        grids_->SetupCommentGrid();
        grids_->SetupChokyoGrid();
        KitaichiTab().RestoreSettings();
        grids_->SetupColumns();
        // Set only when all of the setup went through.
        created_ = true;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - 初期化処理", e.what(), "");
    }
}

// Stops the timers first, so none fires during the saving, then writes the race's changes and the
// settings. closed_ is set before anything else, which keeps the destructor from running this a
// second time.
void TfrmDenma::FormClose() {
    closed_ = true;
    if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, "終了");
    timAuto->stop();
    timAlarm->stop();
    timCheckRV->stop();
    SaveVotingBar();
    try {
        // A failure here is logged and does not keep the settings below from being saved.
        presenter_->Race().WriteModifiedHosei();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - 終了処理", e.what(), "");
    }
    if (gConfig) {
        // With no index selected the code saved earlier is kept.
        if (!presenter_->SisuCode().empty()) gConfig->SelectSisuCode = presenter_->SisuCode();
        KitaichiTab().StoreSettings();
        // Must come before Save, which writes the size stored here with the other settings.
        SaveChildPlacement(this, gConfig->FormDenmaHeight, gConfig->FormDenmaWidth);
        gConfig->Save();
    }
}

void TfrmDenma::closeEvent(QCloseEvent* event) {
    // Nothing is freed under a running step's own loop: the close waits for
    // the step's end.
    if (presenter_->Busy()) {
        // Remembered for Step, which closes the window when the running step has ended. Accepting
        // now would delete the card, because of WA_DeleteOnClose, while the step is still using
        // it.
        closeWanted_ = true;
        event->ignore();
        return;
    }
    if (!closed_) FormClose();
    event->accept();
}

void TfrmDenma::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show places the card; later ones keep the size the user gave it.
    if (placed_) return;
    placed_ = true;
    // Placed once shown, when the MDI frame holds the card: created, the card
    // has no frame yet to take the stored size and the maximised state.
    if (!gConfig) return;
    int32_t height = gConfig->FormDenmaHeight, width = gConfig->FormDenmaWidth;
    // No larger than the MDI area, where 次 and the buttons would lie out of reach.
    auto* sub = qobject_cast<QMdiSubWindow*>(ChildFrame(this));
    if (QMdiArea* area = sub ? sub->mdiArea() : nullptr) {
        // An area not yet visible is measured by its own size instead of its viewport's.
        const QSize room = area->isVisible() ? area->viewport()->size() : area->size();
        // A stored 0 means no size was saved, so the frame's present one is taken. A stored height
        // of 900 in an area 700 high gives 700.
        height = std::min(height != 0 ? height : sub->height(), room.height());
        width = std::min(width != 0 ? width : sub->width(), room.width());
    }
    ApplyChildPlacement(this, height, width);
}

void TfrmDenma::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resize events can arrive before the setup is complete.
    if (created_) ArrangeControls();
}

void TfrmDenma::ArrangeControls() {
    try {
        // The widths that follow the card's width are the most the buttons
        // take: a fixed width would make the card's minimum follow its own
        // width, so that a maximised card could never shrink again.
        const int w = TDenmaPresenter::StandardButtonWidth(width());
        for (QPushButton* b : {btnGetSisu, btnDisplayOdds, btnRacingViewer, btnCallFormSeiseki, btnOddsGet,
                               btnSokuhoGet, btnClose, btnTohyo1, btnTohyo2})
            b->setMaximumWidth(w);
        // The panel may be wider than the buttons: its limit never falls below what the combo
        // needs to show its content.
        pnlTohyo2Kakeshiki->setMaximumWidth(std::max(w, cboKakeshiki->minimumSizeHint().width()));
        btnUmabanCheck->setMaximumWidth(TDenmaPresenter::UmabanCheckWidth(width()));
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - フッター幅調整", e.what(), "");
    }
}

namespace {
// Runs a step of the card and, when a close was asked for meanwhile, closes
// the window once the card is no longer busy.
template <class F>
void Step(TfrmDenma& form, bool& closeWanted, TDenmaPresenter& p, F&& f) {
    // Everything that may change cells goes through here, so that the grids are fitted again
    // afterwards. When a step is started from another step's message loop, Busy() is still true at
    // its end and the close is left to the outer one. The flag is cleared before the close, so the
    // request is carried out once.
    f();
    form.FitGrids();
    if (closeWanted && !p.Busy()) {
        closeWanted = false;
        form.close();
    }
}
}  // namespace

void TfrmDenma::ShowRace(int32_t position) {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->ShowRace(position); });
}
void TfrmDenma::ReloadRace() {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->ReloadRace(); });
}
void TfrmDenma::ReflectSisuKubunChange() {
    // Runs outside Step: the grids are refitted, but a waiting close is left to the next step.
    presenter_->ReflectSisuKubunChange();
    FitGrids();
}
void TfrmDenma::ReflectConfigChange() {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->ReflectConfigChange(); });
}
void TfrmDenma::btnPriorClick() {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->btnPriorClick(); });
}
void TfrmDenma::btnNextClick() {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->btnNextClick(); });
}
void TfrmDenma::btnCallFormSeisekiClick() {
    if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, "「競走成績」ボタン");
    try {
        // Reuses the open results window or makes one, and gives it this card's whole race list,
        // so that its paging follows the same races.
        TfrmSeiseki* results = TfrmSeiseki::FindOrCreate();
        const std::vector<_DenmaRaceKey>& keys = presenter_->RaceKeys();
        // The count comes first, since it sizes the list that SetRaceKey fills by position. Both
        // lists then have the same indexes, and the card's position can be passed on unchanged.
        results->SetRaceKeyCount(static_cast<int>(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i)
            results->SetRaceKey(static_cast<int>(i), keys[i].KeibajoCode, keys[i].RaceNo, keys[i].RaceDate);
        results->ShowRaceIndex(presenter_->Position());
        UiServices().ProcessMessages();
        // The race is loaded before the window is brought up, so it appears already filled.
        ShowChildFrame(results);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - 競走成績呼出", e.what(), "");
    }
}

void TfrmDenma::btnCloseClick() {
    if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, "「閉じる」ボタン");
    ChildFrame(this)->close();  // the MDI frame with it, else an empty frame stays
}
void TfrmDenma::pagDenmaChange() {
    // A page can be filled only when it is opened, so its rows are fitted here again.
    presenter_->pagDenmaChange();
    FitGrids();
}

// Widens columns and heightens rows to what the installed font needs. It only grows them, so it
// can run after every step without undoing a larger size.
void TfrmDenma::FitGrids() {
    // The reference, index, rate, odds and body-weight numbers whole.
    const TGridCells& main = grdDenmaMain->Cells();
    // The reference columns lie directly before P0: with P0 at column 9 and two of them, the
    // fitting starts at column 7.
    const int first = grids_->Col(P0) - grids_->ReferenceCount();
    for (int col = first; col <= grids_->Col(P8) && col < main.ColCount(); ++col)
        grdDenmaMain->GrowColumnToContent(col, main.FixedRows());
    // After the columns, because a wider column can need fewer lines.
    grdDenmaMain->GrowRowsToContent();
    grdDenmaHojo->GrowRowsToContent();
    // Past-race comments keep the rows' chosen height (they end in the mark
    // when longer); the runner's cells show whole.
    constexpr int kNameCol = 2;
    grdDenmaComment->GrowRowsToContent(0, kNameCol);
    // A training line on one line of its own: the centre and the last time
    // neither wrap nor end in the mark in the installed font.
    const TGridCells& training = grdDenmaChokyo->Cells();
    for (int col = kNameCol + 1; col < training.ColCount(); ++col)
        grdDenmaChokyo->GrowColumnToContent(col, training.FixedRows());
    if (gConfig && gConfig->ChokyoHyojiHoho == 1) {
        // As many training lines as the setting asks for, in the lines of
        // the installed font.
        TRichCell line;
        // One digit stands for a full line: only its height is measured, in the face and size set
        // here.
        line.SetText("0");
        line.Face = "ＭＳ ゴシック";
        line.Size = 9;
        TGridCells& chokyo = grdDenmaChokyo->Cells();
        const int height = TDenmaGrids::ChokyoRowHeight(grdDenmaChokyo->ContentHeight(line) - 2);
        // Row 0, the header, is left out. A row of height 0 is hidden and must stay so; a row
        // already higher than the setting asks for is kept.
        for (int r = 1; r < chokyo.RowCount(); ++r)
            if (chokyo.RowHeight(r) > 0 && chokyo.RowHeight(r) < height) chokyo.SetRowHeight(r, height);
        // Only the columns up to the name count here, so a runner with more training lines than
        // the setting asks for does not stretch its row.
        grdDenmaChokyo->GrowRowsToContent(0, kNameCol);
    } else {
        grdDenmaChokyo->GrowRowsToContent();
    }
}
void TfrmDenma::cboSisuCodeChange() {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->cboSisuCodeChange(); });
}
void TfrmDenma::timAutoTimer() {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->timAutoTimer(); });
}
// Runs without Step, so neither the grids are refitted here nor a waiting close carried out.
void TfrmDenma::btnDisplayOddsClick() { presenter_->btnDisplayOddsClick(); }
void TfrmDenma::btnGetSisuClick() {
    Step(*this, closeWanted_, *presenter_, [&] { presenter_->btnGetSisuClick(); });
}

// This and the five handlers below run the odds and bulletin requests as steps. The variants
// ending in JV and NV go straight to their own source's method.
void TfrmDenma::btnOddsGetClick() {
    Step(*this, closeWanted_, *presenter_, [&] { oddsGet_->btnOddsGetClick(); });
}
void TfrmDenma::btnOddsGetClickJV() {
    Step(*this, closeWanted_, *presenter_, [&] { oddsGet_->btnOddsGetClickJV(); });
}
void TfrmDenma::btnOddsGetClickNV() {
    Step(*this, closeWanted_, *presenter_, [&] { oddsGet_->btnOddsGetClickNV(); });
}
void TfrmDenma::btnSokuhoGetClick() {
    Step(*this, closeWanted_, *presenter_, [&] { oddsGet_->btnSokuhoGetClick(); });
}
void TfrmDenma::btnSokuhoGetClickJV() {
    Step(*this, closeWanted_, *presenter_, [&] { oddsGet_->btnSokuhoGetClickJV(); });
}
void TfrmDenma::btnSokuhoGetClickNV() {
    Step(*this, closeWanted_, *presenter_, [&] { oddsGet_->btnSokuhoGetClickNV(); });
}

// ---- TDenmaAlarmView ----

namespace {
// Starting a timer that is already running begins its interval anew, so a repeated call puts off
// the next tick. The interval is ignored when the timer is switched off.
void SetTimer(QTimer* timer, bool enabled, int intervalMs) {
    if (!enabled) {
        timer->stop();
        return;
    }
    timer->setInterval(intervalMs);
    timer->start();
}
}  // namespace

void TfrmDenma::SetAlarmTimer(bool enabled, int intervalMs) { SetTimer(timAlarm, enabled, intervalMs); }
bool TfrmDenma::AlarmTimerActive() const { return timAlarm->isActive(); }
void TfrmDenma::SetAutoTimer(bool enabled, int intervalMs) { SetTimer(timAuto, enabled, intervalMs); }

void TfrmDenma::SetAlarmLabel(const std::string& text, bool rightEnd) {
    lblShimekiriAlarm->setText(Q(text));
    lblShimekiriAlarm->adjustSize();
    // The right-end position is counted back from the status bar's right edge: a bar at x 0 and
    // 1000 wide puts the label at 855. It is worked out only here, so a resize does not move the
    // label until the next call.
    lblShimekiriAlarm->move(rightEnd ? stbDenma->x() + stbDenma->width() - 145 : 4, 4);
    // An empty text takes the label away, so no separate call is needed to hide it.
    lblShimekiriAlarm->setVisible(!text.empty());
    lblShimekiriAlarm->raise();
}

// ---- TDenmaView ----

void TfrmDenma::SetWindowsEnabled(bool enabled) {
    setEnabled(enabled);
    // Qt keeps an explicit disable on a child when its parent is enabled again, so the panel is
    // always switched together with the card.
    pnlBottom->setEnabled(enabled);
}

QPushButton* TfrmDenma::Button(TDenmaButton button) const {
    switch (button) {
        case TDenmaButton::CallFormSeiseki: return btnCallFormSeiseki;
        case TDenmaButton::RacingViewer: return btnRacingViewer;
        case TDenmaButton::GetSisu: return btnGetSisu;
        case TDenmaButton::DisplayOdds: return btnDisplayOdds;
        case TDenmaButton::OddsGet: return btnOddsGet;
        case TDenmaButton::SokuhoGet: return btnSokuhoGet;
    }
    // Reached only by a value without a case above; SetButtonEnabled then does nothing.
    return nullptr;
}

void TfrmDenma::SetButtonEnabled(TDenmaButton button, bool enabled) {
    if (QPushButton* b = Button(button)) b->setEnabled(enabled);
}

void TfrmDenma::SetPriorNextVisible(bool prior, bool next) {
    btnPrior->setVisible(prior);
    btnNext->setVisible(next);
}

// A hidden tab keeps its index, so the page numbers stay valid.
void TfrmDenma::SetChokyoTabVisible(bool visible) { pagDenma->setTabVisible(PageChokyo, visible); }

void TfrmDenma::SetStatusText(int panel, const std::string& text) {
    // A number outside 1 to 3 is ignored, and StatusText returns an empty string for it.
    if (panel >= 1 && panel <= 3) stbPanels[static_cast<size_t>(panel)]->setText(Q(text));
}

std::string TfrmDenma::StatusText(int panel) const {
    if (panel < 1 || panel > 3) return {};
    return QStringToCp932(stbPanels[static_cast<size_t>(panel)]->text());
}

void TfrmDenma::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }
void TfrmDenma::SetRaceHeaderVisible(bool visible) { pnlRaceHeader->setVisible(visible); }
TRaceHeaderView* TfrmDenma::RaceHeader() { return fraRaceHeader1; }
void TfrmDenma::SetRaceHeaderRank(const std::string& rank) { fraRaceHeader1->SetRankColor(rank); }

void TfrmDenma::SetRateLabels(const std::array<TDenmaRateLabel, 7>& labels) {
    for (size_t i = 0; i < labels.size(); ++i) {
        lblRates[i]->setVisible(labels[i].Visible);
        // A hidden label keeps its old text, which is replaced before it is shown again.
        if (labels[i].Visible) lblRates[i]->setText(Q(labels[i].Text));
    }
}

void TfrmDenma::SetSisuCombo(const TSisuCombo& combo) {
    // Clearing and refilling changes the current index several times; the blocker keeps all of
    // that from reaching any listener.
    const QSignalBlocker block(cboSisuCode);
    cboSisuCode->clear();
    for (const std::string& item : combo.Items) cboSisuCode->addItem(Q(item));
    // An index of -1 leaves nothing selected, and SisuComboText is then empty.
    cboSisuCode->setCurrentIndex(combo.ItemIndex);
}

std::string TfrmDenma::SisuComboText() const { return QStringToCp932(cboSisuCode->currentText()); }

uint8_t TfrmDenma::TanshoRitsuKeisan() const {
    // A combo without a selection reports -1, which would become 255 as a uint8_t; it counts as
    // the first formula instead.
    return static_cast<uint8_t>(std::max(0, cboTanshoRitsuKeisan->currentIndex()));
}

int TfrmDenma::CurrentPage() const { return pagDenma->currentIndex(); }
void TfrmDenma::SetDisplayOddsCaption(const std::string& caption) { btnDisplayOdds->setText(Q(caption)); }
void TfrmDenma::StopAutoTimer() { timAuto->stop(); }

// ---- TDenmaPages ----

void TfrmDenma::SetSelectedSisu(int32_t kind, const std::string& code, const std::string& text) {
    // The formula is read from the combo each time, so the grids have the current one before they
    // take the new selection.
    grids_->SetTanshoRitsuKeisan(TanshoRitsuKeisan());
    grids_->SetSelectedSisu(kind, code, text, text);
}

void TfrmDenma::SetDisplayOddsButton(bool enabled, const std::string& caption) {
    btnDisplayOdds->setEnabled(enabled);
    btnDisplayOdds->setText(Q(caption));
}

void TfrmDenma::SetSisuDataKubunLabel(const std::string& text, int32_t color) {
    lblSisuDataKubun->setText(Q(text));
    // The color arrives in BGR order and is converted before it goes into the style sheet as
    // #rrggbb.
    lblSisuDataKubun->setStyleSheet(QStringLiteral("color: %1").arg(BgrToQColor(color).name()));
}

void TfrmDenma::PumpMessages() { UiServices().ProcessMessages(); }

// Empties all four grids for a new race. The count includes the header row: 19 gives runner rows 1
// to 18, and anything below 1 still leaves the header.
void TfrmDenma::ClearRows(int32_t rowCount) {
    for (TRichGrid* g : {grdDenmaMain, grdDenmaHojo, grdDenmaComment, grdDenmaChokyo}) {
        TGridCells& cells = g->Cells();
        // Merged cells are split before the row count changes, so no merge of the previous race
        // remains over the new rows.
        cells.SplitAll();
        cells.SetRowCount(std::max(rowCount, 1));
        for (int r = 1; r < cells.RowCount(); ++r) cells.ClearRow(r);
    }
    // Rows new to the grids take the layout's heights too.
    grids_->ApplyRowHeights();
    // Every runner row shows its horse number and four unticked boxes.
    TGridCells& main = grdDenmaMain->Cells();
    // The loop below writes up to column 6, so it needs at least seven columns.
    if (main.ColCount() < 7) return;
    for (int r = 1; r < main.RowCount(); ++r) {
        // Row and horse number are the same in these grids: row 5 belongs to horse 5.
        main.SetText(2, r, std::to_string(r));
        for (int c = 3; c <= 6; ++c) main.SetChecked(c, r, false);
    }
}

namespace {

// Forwards the search's hand-over to whichever card is open.
class TDenmaHandOver : public TRaceCardHandOver {
public:
    // Must point to an open card before any call below, as they use it unchecked; OpenRaceCard
    // sets it on each hand-over. It does not own the card and becomes null when the card goes.
    QPointer<TfrmDenma> Card;
    void SetRaceKeyCount(int count) override { Card->SetRaceKeyCount(count); }
    void SetRaceKey(int index, const std::string& keibajoCode, const std::string& hassoJikoku, uint8_t raceNo,
                    TDateTime kaisaiDate) override {
        Card->SetRaceKey(index, keibajoCode, hassoJikoku, raceNo, kaisaiDate);
    }
    void SetupTimers() override { Card->SetupTimers(); }
    int ShowRace(int index) override {
        // The card's ShowRace returns nothing, so 0 is reported whatever came of the load.
        Card->ShowRace(index);
        return 0;
    }
    void ShowCard() override {
        ShowChildFrame(Card);
        Card->setFocus();
    }
};

}  // namespace

TRaceCardHandOver* OpenRaceCard() {
    // One object serves every hand-over, so the caller must not delete it, and a later call points
    // it to the card open then.
    static TDenmaHandOver handOver;
    if (!frmDenma) {
        auto* card = new TfrmDenma;
        // Puts the new card into the main window's MDI area; without the hook it stays a window
        // without a frame. The constructor has already set frmDenma, so the card needs no storing
        // here.
        if (ChildWindowHooks().AddMdiChild) ChildWindowHooks().AddMdiChild(card);
    }
    handOver.Card = frmDenma;
    return handOver.Card ? &handOver : nullptr;
}

// ---- Past-performance cells ----

void TfrmDenma::ShowSeisekiCells() {
    try {
        grids_->ShowSeisekiCells();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - 馬柱表示", e.what(), "");
    }
    // Runs even when the past-performance cells failed, so the weights still appear; column P8 is
    // fitted after they are written.
    grids_->ShowBataiju();
    grdDenmaMain->AutoSizeColumn(grids_->Col(P8));
}

void TfrmDenma::ShowCommentPage() {
    // The attributes are applied after the page is filled, since they work on the cells written by
    // this call.
    ShowDenmaCommentPage(*presenter_, *grids_, *this);
    sideGrids_->ApplyCommentAttributes();
}

// Puts the loaded race's own items into the filter list and resets the filter to FilterAll, so a
// choice made for the previous race does not carry over.
void TfrmDenma::SetupCellFilterCombo() {
    try {
        const std::vector<std::string> items = TDenmaSeisekiCells::FilterItems(presenter_->Race());
        const QSignalBlocker block(cboDenmaCellFilter);
        while (cboDenmaCellFilter->count() < TDenmaSeisekiCells::FilterItemCount) cboDenmaCellFilter->addItem(QString());
        // Only the items from FilterTrack to FilterHeavy depend on the race; the others keep the
        // text they were given at creation.
        for (int i = FilterTrack; i <= FilterHeavy; ++i)
            cboDenmaCellFilter->setItemText(i, Q(items[static_cast<size_t>(i)]));
        cboDenmaCellFilter->setCurrentIndex(FilterAll);
        // Needed beside the combo's own index: setting that from code does not run
        // cboDenmaCellFilterChange, and the cells would keep filtering by the old item.
        grids_->SeisekiCells().SetFilterItem(FilterAll);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - 馬柱絞込コンボ構成", e.what(), "");
    }
}

void TfrmDenma::cboDenmaCellFilterChange() {
    if (gErrorLog) gErrorLog->AddTagged(QStringToCp932(windowTitle()), "馬柱絞込");
    // The filter must be set before the cells are written again. The race is not reloaded; only
    // its past-performance cells are redrawn.
    grids_->SeisekiCells().SetFilterItem(cboDenmaCellFilter->currentIndex());
    try {
        grids_->ShowSeisekiCells();
        grdDenmaMain->AutoSizeColumn(grids_->Col(P8));
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - 馬柱絞込", e.what(), "");
    }
}

// ---- Race video and course picture ----

void TfrmDenma::btnRacingViewerClick() {
    Step(*this, closeWanted_, *presenter_, [&] { video_->btnRacingViewerClick(); });
}

void TfrmDenma::timCheckRVTimer() { video_->timCheckRVTimer(); }

void TfrmDenma::actRacingViewerExecute() { video_->actRacingViewerExecute(); }

void TfrmDenma::SetRaceVideoLink(TRaceVideoLink link) {
    // Replaces the whole helper, so a state it held is lost. The connections stay valid because
    // the handlers reach it through video_ at each call.
    video_ = std::make_unique<TDenmaVideo>(*presenter_, *this, std::move(link));
}

void TfrmDenma::RaceLoadStarting() {
    // Drops what belongs to the race being left: the selections, the picture and a pending video
    // check, which could otherwise fire for the new race.
    check_->ResetSelections();
    imgCourse->hide();
    timCheckRV->stop();
}

void TfrmDenma::ShowCourseImage() {
    // Reads the presenter's race, so it must be loaded already; the link controls are asked before
    // the stored pictures.
    const TRace& race = presenter_->Race();
    coursePicture_->ShowRace(race.KeibajoCode, race.Kyori, race.TrackCode, race.KaisaiDate);
}

void TfrmDenma::ShowStoredCourseImage() {
    const TRace& race = presenter_->Race();
    // Takes a stored picture only and makes no request to a link control.
    coursePicture_->ShowStoredImage(race.KeibajoCode, race.Kyori, race.TrackCode, race.KaisaiDate);
}

void TfrmDenma::SetVideoButtonEnabled(bool enabled) { btnRacingViewer->setEnabled(enabled); }
// A call while the timer is running starts its second anew, so several calls in a row lead to one
// check.
void TfrmDenma::StartVideoTimer() { timCheckRV->start(); }
void TfrmDenma::StopVideoTimer() { timCheckRV->stop(); }
