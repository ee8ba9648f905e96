/*
 * Builds the main window and runs its commands. Menu items and tool-bar buttons trigger named
 * actions, whose handlers call functions from a wiring table, so the window can run with some
 * subsystems left out. Child windows live in an MDI area and are found again by object name, which
 * is also how broadcasts and live race changes reach them. The constructor fills shared hook
 * tables with lambdas that hold this window, then gives start-up to life_, which calls back into
 * the host methods near the end. The destructor has to empty those tables again, since they
 * outlive the window.
 */
#include "shell/FormMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/FormAbout.h"
#include "app/FormBackUp.h"
#include "app/FormDelete.h"
#include "app/FormDateInput.h"
#include "app/FormOptionSetting.h"
#include "app/FormProgress.h"
#include "app/FormSplash.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "app/UnitDBUtility.h"
#include "app/UnitVotingServices.h"
#include "app/UnitGeneralFormsQt.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "import/LinkWindowHooks.h"
#include "index/FormDownloadJV.h"
#include "index/FormImportSisu.h"
#include "index/FormJusokuRitsuSaikeisan.h"
#include "index/FormYosoOddsNV.h"
#include "index/IndexDialogsQt.h"
#include "platform/TextQt.h"
#include "voting/FormIpatNinshoCode.h"
#include "platform/UiServices.h"
#include "screens/FormDenma.h"
#include "shell/DenmaStrategyHooksQt.h"
#include "strategy/FormBakenNaviTripleUmatan.h"
#include "strategy/FormBakenNaviWin5.h"
#include "screens/FormRaceSearch.h"
#include "screens/FormSeiseki.h"
#include "autorun/FormAutoHandle.h"
#include "strategy/FormBakenSimulation.h"
#include "strategy/FormBakenSimulationTripleUmatan.h"
#include "strategy/FormBakenSimulationWin5.h"
#include "voting/FormShushiKanri.h"
#include "voting/FormShushiKanriWin5.h"
#include "voting/UnitNaviTohyo.h"
#include "voting/UnitTohyoLog.h"
#include "voting/UnitTohyoPending.h"
#include "shell/UnitDenmaVotingQt.h"

TfrmMain* frmMain = nullptr;

namespace {

// The captions are CP932 bytes, so they have to pass through here before Qt shows them.
QString Q(const char* cp932) { return Cp932ToQString(cp932); }

// Tool-bar buttons in their order: name, caption, the command they run.
struct TToolButtonSpec {
    const char* Name;
    const char* Caption;
    // Must be a name that CreateMenus() has registered: AddToolButton() uses the action it looks
    // up without a null check.
    const char* Action;
};
// SetActionVisible() repeats the WIN5 and triple names as strings. A button renamed here alone
// would no longer be found there and would stay visible.
constexpr TToolButtonSpec kToolButtons[] = {
    {"btnRaceSearch", "レース検索(&S)", "actRaceSearchShow"},
    {"btnBakenSimulation", "馬券シミュレーション(&B)", "actBakenSimulationShow"},
    {"btnShushiKanri", "投票履歴(&L)", "actShushiKanriShow"},
    {"btnAutoHandle", "自動運転(&A)", "actAutoHandleShow"},
    {"btnBakenNaviWin5", "ﾅﾋﾞｹﾞｰｼｮﾝWIN5(&N)", "actBakenNaviWin5Show"},
    {"btnBakenSimulationWin5", "ｼﾐｭﾚｰｼｮﾝWIN5(&I)", "actBakenSimulationWin5Show"},
    {"btnShushiKanriWin5", "投票履歴WIN5(&W)", "actShushiKanriWin5Show"},
    {"btnBakenNaviTripleUmatan", "ﾅﾋﾞｹﾞｰｼｮﾝﾄﾘﾌﾟﾙ馬単", "actBakenNaviTripleUmatanShow"},
    {"btnBakenSimulationTripleUmatan", "ｼﾐｭﾚｰｼｮﾝﾄﾘﾌﾟﾙ馬単(&T)", "actBakenSimulationTripleUmatanShow"},
};

}  // namespace

namespace {

// The hidden JV-Link window, created when missing.
TfrmJVLink* EnsureJVLink() {
    // The window has no parent, so Qt does not delete it; it lives until FreeJVLinkWindow().
    if (!frmJVLink) frmJVLink = new TfrmJVLink(nullptr);
    return frmJVLink;
}

void FreeJVLinkWindow() {
    delete frmJVLink;
    // The reset lets EnsureJVLink() build a new window later and keeps ImportRunning() from
    // reading a deleted one.
    frmJVLink = nullptr;
}

// The hidden NV-Link window, created when missing.
TfrmNVLink* EnsureNVLink() {
    if (!frmNVLink) frmNVLink = new TfrmNVLink(nullptr);
    return frmNVLink;
}

void ShowLinkWindow(QWidget* form) {
    // show() does nothing for a window that is already visible, so raising and activating are
    // needed to bring it forward on a second call.
    form->show();
    form->raise();
    form->activateWindow();
}

}  // namespace

// Storing these lambdas creates no window; that happens when a command runs. Modal dialogs are
// locals, destroyed when their entry returns, while entries that return a QWidget* hand a new
// window to the MDI area.
TShellWiring TfrmMain::DefaultWiring() {
    // Subsystems whose windows exist are wired in here; every other entry
    // stays empty and its command disabled.
    TShellWiring w;

    w.JVLinkCreationStatus = [] {
        EnsureJVLink();
        // The guard's destructor runs after the return value has been taken, so the status comes
        // from a living window. It also frees the window when GetStatus() throws.
        struct TFree {
            ~TFree() { FreeJVLinkWindow(); }
        } freeInEveryCase;
        return frmJVLink->GetStatus();
    };
    // The status probe above leaves no window behind, so the first of these calls after it builds
    // a new one, which later calls share.
    w.JVCheckOpen = [] { return EnsureJVLink()->CheckJVOpen(); };
    w.JVVersion = [] { return EnsureJVLink()->GetVersion(); };
    w.JVSavePath = [] { return EnsureJVLink()->GetSavePath(); };
    w.JvImport = [] { ShowLinkWindow(EnsureJVLink()); };
    w.JvLinkProperties = [] {
        TLinkControl* control = EnsureJVLink()->Engine().JVLinkModule();
        // A missing control becomes an error code, which actJvLinkPropertiesExecute() turns into a
        // message.
        return control ? control->ShowSettingsDialog() : LinkResult::NotInitialised;
    };
    w.FreeJVLink = FreeJVLinkWindow;
    w.StartupReports = [] { ReportPendingVotes(TohyoLogDir()); };

    w.NVVersion = [] { return EnsureNVLink()->GetVersion(); };
    w.NVSavePath = [] { return EnsureNVLink()->GetSavePath(); };
    w.NvImport = [] { ShowLinkWindow(EnsureNVLink()); };
    w.NvLinkProperties = [] {
        if (TLinkControl* control = EnsureNVLink()->Engine().JVLinkModule()) control->ShowSettingsDialog();
    };
    w.RakutenNyukin = [] { EnsureNVLink()->RakutenNyukin(); };
    // The account window is the service's own; it opens on these two texts.
    w.RakutenAccountChange = [] { EnsureNVLink()->RakutenLoginWith("show", "form"); };
    w.FreeNVLink = [](bool rakutenLogout) {
        // The logout needs the window, so it comes before the delete. With no window there is
        // nothing to log out of, and none is created for it.
        if (frmNVLink && rakutenLogout) frmNVLink->RakutenLogout();
        delete frmNVLink;
        frmNVLink = nullptr;
    };
    w.DownloadJV = [](const std::string& code) {
        TfrmDownloadJV dialog;
        dialog.SetupDownload(code, 0, 0);
        dialog.ShowModal();
    };
    w.Download = [](const std::string& code) {
        TfrmDownload dialog;
        dialog.SetupDownload(code, 0);
        dialog.ShowModal();
    };

    w.CompactDB = [] {
        // Compaction needs both the open database module and the configured directory; without
        // either it ends silently.
        if (!dmdQV || !gConfig) return;
        TCompactProgress progress;
        // The callbacks test frmProgress at the moment they run, because the progress window is
        // created during start-up and freed at shut-down, independently of this table.
        progress.Show = [] {
            if (frmProgress) frmProgress->BeginProgress("データベース最適化実行中", false, false);
        };
        progress.Close = [] {
            if (frmProgress) frmProgress->close();
        };
        progress.Visible = [] { return frmProgress && frmProgress->isVisible(); };
        ExecCompactDB(*dmdQV, gConfig->DbDir, progress);
    };
    w.BackUpDB = [] {
        TfrmBackUp dialog;
        dialog.exec();
    };
    w.DeleteRecord = [] {
        TfrmDelete dialog;
        dialog.exec();
    };
    w.OptionSetting = [] {
        TfrmOptionSetting dialog;
        frmOptionSetting = &dialog;
        // True means the user pressed OK, and that is what makes actOptionSettingShowExecute()
        // broadcast the change.
        return dialog.ShowModal() == TMsgResult::OK;
    };
    w.YosoOdds = [] {
        TfrmYosoOdds dialog;
        dialog.ShowModal();
    };
    w.YosoOddsNV = [] {
        TfrmYosoOddsNV dialog;
        dialog.ShowModal();
    };
    w.JusokuRitsuSaikeisan = [] {
        TfrmJusokuRitsuSaikeisan dialog;
        dialog.ShowModal();
    };
    w.IpatNinshoCode = [] { ShowIpatNinshoCode(); };
    w.RaceSearch = []() -> QWidget* {
        if (!dmdQV) return nullptr;
        auto* form = new TfrmRaceSearch;
        // The constructor can end without a usable form, and Opened() tells. The null returned
        // below passes through AddChild() and ShowChild(), so no empty frame appears.
        if (form->Opened()) return form;
        delete form;  // no race days: the box has told the user
        return nullptr;
    };
    // Without the database module these factories give null, which AddChild() accepts, so the
    // command opens nothing.
    w.BakenSimulation = []() -> QWidget* { return dmdQV ? new TfrmBakenSimulation : nullptr; };
    w.AutoHandle = []() -> QWidget* { return dmdQV ? new TfrmAutoHandle : nullptr; };
    w.BakenSimulationWin5 = []() -> QWidget* { return dmdQV ? new TfrmBakenSimulationWin5 : nullptr; };
    w.BakenSimulationTripleUmatan = []() -> QWidget* { return dmdQV ? new TfrmBakenSimulationTripleUmatan : nullptr; };
    w.ShushiKanri = []() -> QWidget* { return dmdQV ? new TfrmShushiKanri : nullptr; };
    w.ShushiKanriWin5 = []() -> QWidget* { return dmdQV ? new TfrmShushiKanriWin5 : nullptr; };
    // Half of a pair: this object serves the choice of the day, and the entry below opens the
    // window for the chosen record. RunNaviDay() needs both.
    w.RaceWin5 = []() -> std::unique_ptr<TNaviDayRace> { return std::make_unique<TNaviDayRaceWin5>(); };
    w.BakenNaviWin5 = [](const std::string& record, TDateTime date) -> QWidget* {
        auto* form = new TfrmBakenNaviWin5;
        // The form gets its day before it is returned, so it already has its record when
        // AddChild() shows it.
        form->ShowKaisaibi(record, date);
        return form;
    };
    w.RaceTripleUmatan = []() -> std::unique_ptr<TNaviDayRace> {
        return std::make_unique<TNaviDayRaceTripleUmatan>();
    };
    w.BakenNaviTripleUmatan = [](const std::string& record, TDateTime date) -> QWidget* {
        auto* form = new TfrmBakenNaviTripleUmatan;
        form->ShowKaisaibi(record, date);
        return form;
    };
    w.ImportSisu = [] {
        TfrmImportSisu dialog;
        dialog.InitForm();
        dialog.exec();
    };
    return w;
}

// Takes the wiring as a parameter, so a caller can run the window with fewer subsystems or
// different ones. The order of the body matters: menus and hooks are in place before
// life_.FormCreate(), as the host methods it can call look up actions by name.
TfrmMain::TfrmMain(const std::string& startMode, TShellWiring wiring)
    : QMainWindow(nullptr), wiring_(std::move(wiring)), life_(*this) {
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Q(MainFormCaption));
    QFont f = font();
    f.setPointSize(9);
    setFont(f);

    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PrepareChildArea(mdiArea);
    setCentralWidget(mdiArea);
    // The activated window is ignored; what counts is whether the area has children.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateTileEnabled(); });
    CreateMenus();

    TLinkWindowHooks& hooks = LinkWindowHooks();
    // The result tells the caller whether a running timer was stopped, so that a timer already
    // idle need not be started afterwards.
    hooks.PauseRaceCardTimer = [this] {
        QTimer* timer = RaceCardTimer();
        if (!timer || !timer->isActive()) return false;
        timer->stop();
        return true;
    };
    hooks.ResumeRaceCardTimer = [this] {
        // The timer is looked up again instead of being remembered, because the race card may have
        // been closed since the pause.
        if (QTimer* timer = RaceCardTimer()) timer->start();
    };
    hooks.BroadcastConfigChange = [this] { actBroadcastConfigChangeExecute(); };
    hooks.BroadcastDataImport = [this] { actBroadcastDataImportExecute(); };
    // Live changes and run-log lines reach the open windows that take them.
    auto receiver = [this](const char* formName) -> TRaceChangeReceiver* {
        QMdiSubWindow* sub = FindChild(formName);
        // A window with the right name that does not implement the interface gives null, and the
        // change is dropped for it.
        return sub ? dynamic_cast<TRaceChangeReceiver*>(sub->widget()) : nullptr;
    };
    // The receiver lambda is captured by value: it is a local of this constructor, while the hooks
    // run long after it has returned.
    hooks.DenmaHassoJikokuChange = [receiver](const THassoJikokuChange& c) {
        if (TRaceChangeReceiver* r = receiver("frmDenma")) r->ReflectHassoJikokuChange(c);
    };
    hooks.RaceBrowseHassoJikokuChange = [receiver](const THassoJikokuChange& c) {
        if (TRaceChangeReceiver* r = receiver("frmRaceBrowse")) r->ReflectHassoJikokuChange(c);
    };
    hooks.RaceBrowseCourseChange = [receiver](const TCourseChange& c) {
        if (TRaceChangeReceiver* r = receiver("frmRaceBrowse")) r->ReflectCourseChange(c);
    };
    hooks.AutoHandleScreenLog = [this](const std::string& text) {
        QMdiSubWindow* sub = FindChild("frmAutoHandle");
        if (auto* r = sub ? dynamic_cast<TScreenLogReceiver*>(sub->widget()) : nullptr) r->AddScreenLog(text, 0, true, false);
    };
    TChildWindowHooks& child = ChildWindowHooks();
    // AddChild() also copes with a form that is already in the area, so a window may pass itself
    // here more than once.
    child.AddMdiChild = [this](QWidget* form) { AddChild(form); };
    child.EnableMainWindow = [this](bool enabled) { setEnabled(enabled); };
    child.BroadcastKubunChange = [this] { actBroadcastKubunChangeExecute(); };
    child.ProgressWindow = []() -> QWidget* { return frmProgress; };
    RaceCardProvider = OpenRaceCard;
    // The five installers from here on have their Remove counterparts in the destructor; a new one
    // needs the same pair. They run before FormCreate(), so windows opened during start-up find
    // them in place.
    InstallIndexDialogs();
    InstallVotingDialogs();
    InstallNaviTohyo();
    InstallDenmaVoting();
    InstallDenmaStrategyHooks();

    // Enabled again when the splash closes.
    setEnabled(false);
    life_.FormCreate(startMode);
    // A simulated purchase must never pass for a real one.
    setWindowTitle(Cp932ToQString(VotingCaption(MainFormCaption)));
}

TfrmMain::~TfrmMain() {
    // The MDI area activates the next child while the children go: this
    // window is no longer whole by then.
    if (mdiArea) QObject::disconnect(mdiArea, nullptr, this, nullptr);
    // The tables hold lambdas that captured this window. Assigning empty tables drops them, so a
    // link or child window that outlives the main window cannot call into it.
    LinkWindowHooks() = TLinkWindowHooks{};
    ChildWindowHooks() = TChildWindowHooks{};
    RaceCardProvider = nullptr;
    RemoveIndexDialogs();
    RemoveDenmaStrategyHooks();
    RemoveVotingDialogs();
    RemoveNaviTohyo();
    RemoveDenmaVoting();
    if (frmSplash) {
        // Qt would delete the splash later as a child of this window, but the global pointer would
        // then keep its old address; deleting it here clears both.
        delete frmSplash;
        frmSplash = nullptr;
    }
    // The test leaves the pointer alone when a newer main window has already taken it over.
    if (frmMain == this) frmMain = nullptr;
}

// ---- Menus and tool bar ----

QAction* TfrmMain::MakeAction(const char* name, const char* caption, void (TfrmMain::*handler)()) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    // The database check sits in the signal path, so it covers menu items and tool-bar buttons
    // alike. Code that calls a handler directly, as the broadcast hooks do, does not pass through
    // it.
    connect(a, &QAction::triggered, this, [this, handler] {
        // A command run while the compaction has the connections closed
        // would read or write through them.
        if (RefuseWhileDatabaseClosed()) return;
        (this->*handler)();
    });
    // Other methods reach the action by this name, so it has to match the strings in
    // SetActionVisible() and kToolButtons.
    actions_[name] = a;
    return a;
}

QAction* TfrmMain::Action(const char* name) const {
    auto it = actions_.find(name);
    // An unknown name gives null. SetEnabledIfWired() and UpdateTileEnabled() allow for that,
    // while the visibility calls rely on the action being there.
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* TfrmMain::Menu(const char* name) const {
    auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void TfrmMain::AddToolButton(const char* name, const char* caption, QAction* action) {
    auto* b = new QToolButton(toolbarMain);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(Q(caption));
    b->setFixedSize(144, 25);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The click triggers the action instead of calling the handler, so the button gets the same
    // database check and a disabled action does nothing.
    connect(b, &QToolButton::clicked, action, &QAction::trigger);
    // The button follows its command's enabled state.
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    // The signal reports later changes only, so the present state is copied once by hand.
    b->setEnabled(action->isEnabled());
    // A tool bar wraps an added widget in an action of its own, and showing or hiding has to go
    // through that wrapper. Its name, such as "btnAutoHandleHolder", is how SetActionVisible()
    // finds it.
    QAction* holder = toolbarMain->addWidget(b);
    holder->setObjectName(QString::fromLatin1(name) + QStringLiteral("Holder"));
    buttons_[name] = b;
}

// Creates the actions menu by menu and the tool bar last, because the buttons look up actions that
// must already be registered. Enabled states that depend on the wiring are set later by
// SetActionVisible().
void TfrmMain::CreateMenus() {
    auto menu = [this](const char* name, const char* caption) {
        QMenu* m = menuBar()->addMenu(Q(caption));
        m->setObjectName(QString::fromLatin1(name));
        menus_[name] = m;
        return m;
    };
    using M = TfrmMain;

    QMenu* file = menu("mnuFile", "ファイル(&F)");
    file->addAction(MakeAction("actTerminate", "終了(&X)", &M::actTerminateExecute));

    QMenu* start = menu("mnuStart", "スタート(&S)");
    start->addAction(MakeAction("actRaceSearchShow", "レース検索(&S)", &M::actRaceSearchShowExecute));
    start->addAction(MakeAction("actBakenSimulationShow", "馬券シミュレーション(&B)", &M::actBakenSimulationShowExecute));
    start->addAction(MakeAction("actShushiKanriShow", "投票履歴(&L)", &M::actShushiKanriShowExecute));
    start->addAction(MakeAction("actAutoHandleShow", "自動運転(&A)", &M::actAutoHandleShowExecute));
    start->addAction(MakeAction("actBakenNaviWin5Show", "voreゲーションWIN5", &M::actBakenNaviWin5ShowExecute));
    start->addAction(
        MakeAction("actBakenSimulationWin5Show", "馬券ｼﾐｭﾚｰｼｮﾝWIN5(&I)", &M::actBakenSimulationWin5ShowExecute));
    start->addAction(MakeAction("actShushiKanriWin5Show", "投票履歴WIN5(&L)", &M::actShushiKanriWin5ShowExecute));
    start->addAction(
        MakeAction("actBakenNaviTripleUmatanShow", "ﾅﾋﾞｹﾞｰｼｮﾝﾄﾘﾌﾟﾙ馬単", &M::actBakenNaviTripleUmatanShowExecute));
    start->addAction(MakeAction("actBakenSimulationTripleUmatanShow", "ｼﾐｭﾚｰｼｮﾝﾄﾘﾌﾟﾙ馬単(&T)",
                                &M::actBakenSimulationTripleUmatanShowExecute));

    QMenu* data = menu("mnuData", "データ(&D)");
    data->addAction(MakeAction("actJvImport", "中央競馬データのインポート(&J)", &M::actJvImportExecute));
    data->addAction(MakeAction("actNvImport", "地方競馬データのインポート(&N)", &M::actNvImportExecute));
    data->addAction(
        MakeAction("actFormYosoOdds", "中央競馬予想オッズのインポート（無料） (&O)", &M::actFormYosoOddsExecute));
    data->addAction(MakeAction("actFormYosoOddsNV", "南関東競馬予想オッズのインポート（無料） (&D)",
                               &M::actFormYosoOddsNVExecute));
    data->addAction(MakeAction("actQvImport", "指数データのインポート(&R)", &M::actQvImportExecute));
    data->addSeparator();
    data->addAction(MakeAction("actGaibuSisuImport", "外部指数のインポート(&G)", &M::actGaibuSisuImportExecute));

    QMenu* tools = menu("mnuTool", "ツール(&T)");
    tools->addAction(MakeAction("actJvLinkProperties", "JV-Linkのプロパティ(&V)", &M::actJvLinkPropertiesExecute));
    tools->addAction(MakeAction("actNvLinkProperties", "UmaConnのプロパティ(&X)", &M::actNvLinkPropertiesExecute));
    tools->addSeparator();
    tools->addAction(MakeAction("actCompactDB", "データベース最適化(&C)", &M::actCompactDBExecute));
    tools->addAction(MakeAction("actBackUpDB", "データベースのバックアップ(&B)", &M::actBackUpDBExecute));
    tools->addAction(MakeAction("actDeleteRecord", "レコード削除(&D)", &M::actDeleteRecordExecute));
    tools->addAction(MakeAction("actJVDeleteCache", "JV-Linkキャッシュ削除(&Y)", &M::actJVDeleteCacheExecute));
    tools->addAction(MakeAction("actNVDeleteCache", "UmaConnキャッシュ削除(&Z)", &M::actNVDeleteCacheExecute));
    tools->addSeparator();
    tools->addAction(MakeAction("actInetId", "INET-ID 入力画面を開く(&N)", &M::actInetIdExecute));
    tools->addAction(MakeAction("actRakutenNyukin", "楽天入金(&A)", &M::actRakutenNyukinExecute));
    tools->addAction(MakeAction("actIpatNinshoCodeShow", "IPAT認証コード設定(&I)", &M::actIpatNinshoCodeShowExecute));
    QAction* rakutenAccount =
        MakeAction("actRakutenAccountChange", "楽天アカウント変更(&R)", &M::actRakutenAccountChangeExecute);
    tools->addAction(rakutenAccount);
    rakutenAccount->setVisible(false);  // the first showing decides from the UmaConn version
    // A second key for the same action, so a lookup under the menu item's name finds it too.
    actions_["mnuRakutenAccountChange"] = rakutenAccount;
    tools->addAction(MakeAction("actJusokuRitsuSaikeisan", "充足率再計算(&J)", &M::actJusokuRitsuSaikeisanExecute));
    tools->addSeparator();
    tools->addAction(MakeAction("actOptionSettingShow", "オプション(&O)...", &M::actOptionSettingShowExecute));

    windowMenu_ = menu("mnuWindow", "ウィンドウ(&W)");
    windowMenu_->addAction(MakeAction("actTileHorizontal", "上下に並べて表示(&H)", &M::actTileHorizontalExecute));
    windowMenu_->addAction(MakeAction("actTileVertical", "左右に並べて表示(&T)", &M::actTileVerticalExecute));
    // Marks the border in the menu: what stands before it is fixed, what follows is the list of
    // open windows that UpdateWindowMenu() replaces.
    windowListSeparator_ = windowMenu_->addSeparator();
    // The list is rebuilt each time the menu opens, so titles and the check mark are current
    // without tracking the children in between.
    connect(windowMenu_, &QMenu::aboutToShow, this, &TfrmMain::UpdateWindowMenu);

    QMenu* help = menu("mnuHelp", "ヘルプ(&H)");
    help->addAction(MakeAction("actManual", "操作説明(&X)", &M::actManualExecute));
    help->addAction(MakeAction("actMemberSite", "Haldenサイト(&O)", &M::actMemberSiteExecute));
    help->addAction(MakeAction("actNarDataSite", "地方競馬DATA(&C)", &M::actNarDataSiteExecute));
    help->addSeparator();
    help->addAction(MakeAction("actAboutShow", "QV☆VALMOR!のバージョン情報(&A)...", &M::actAboutShowExecute));

    // Broadcasts: run by other windows, in no menu.
    MakeAction("actBroadcastDataImport", "データ取込の反映", &M::actBroadcastDataImportExecute);
    // The returned pointers can be dropped, as the actions belong to this window and stay
    // reachable through actions_.
    MakeAction("actBroadcastKubunChange", "指数区分変更の反映", &M::actBroadcastKubunChangeExecute);
    MakeAction("actBroadcastConfigChange", "設定変更の即時反映", &M::actBroadcastConfigChangeExecute);

    toolbarMain = new QToolBar(this);
    toolbarMain->setObjectName(QStringLiteral("toolbarMain"));
    toolbarMain->setMovable(false);
    toolbarMain->setFixedHeight(25);
    toolbarMain->setContentsMargins(0, 0, 0, 0);
    toolbarMain->layout()->setSpacing(0);
    toolbarMain->layout()->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, toolbarMain);
    for (const TToolButtonSpec& s : kToolButtons) AddToolButton(s.Name, s.Caption, Action(s.Action));
    // There are no children yet, so both tiling commands start out disabled.
    UpdateTileEnabled();
}

void TfrmMain::SetEnabledIfWired(const char* action, bool rule, bool wired) {
    // Both conditions must hold: a subsystem switched off in the settings stays disabled although
    // it is wired, and the reverse. A name without an action is skipped.
    if (QAction* a = Action(action)) a->setEnabled(rule && wired);
}

// Brings menus and buttons in line with the settings and the start mode. It can be run repeatedly
// and is called again on a configuration change. With no configuration loaded the tool bar, JV and
// NV settings count as off.
void TfrmMain::SetActionVisible() {
    const bool toolBarSetting = gConfig && gConfig->MainToolBarVisible;
    const bool jv = gConfig && gConfig->JVLinkEnabled;
    const bool nv = gConfig && gConfig->NVLinkEnabled;
    const TActionVisibility v = ActionVisibility(toolBarSetting, life_.StartMode, jv, nv);

    toolbarMain->setVisible(v.ToolBar);
    // A menu's entry in the menu bar is its menuAction(); hiding the QMenu itself would affect
    // just the popup.
    menus_["mnuStart"]->menuAction()->setVisible(v.StartMenu);
    // Compares wrapper names, so "btnBakenNaviWin5" matches the item "btnBakenNaviWin5Holder". A
    // name that matches nothing is passed over silently.
    auto showButton = [this](const char* name, bool visible) {
        for (QAction* holder : toolbarMain->actions())
            if (holder->objectName() == QString::fromLatin1(name) + QStringLiteral("Holder")) holder->setVisible(visible);
    };
    for (const char* a : {"actBakenNaviWin5Show", "actBakenSimulationWin5Show", "actShushiKanriWin5Show"})
        Action(a)->setVisible(v.Win5);
    // Buttons copy the enabled state of their action but not its visibility, so they are hidden
    // separately from the menu items.
    for (const char* b : {"btnBakenNaviWin5", "btnBakenSimulationWin5", "btnShushiKanriWin5"}) showButton(b, v.Win5);
    for (const char* a : {"actBakenNaviTripleUmatanShow", "actBakenSimulationTripleUmatanShow"})
        Action(a)->setVisible(v.TripleUmatan);
    for (const char* b : {"btnBakenNaviTripleUmatan", "btnBakenSimulationTripleUmatan"}) showButton(b, v.TripleUmatan);
    Action("actBakenSimulationShow")->setVisible(true);
    Action("actAutoHandleShow")->setVisible(true);

    // Commands of windows not wired in stay disabled whatever the rule says.
    const TShellWiring& w = wiring_;
    SetEnabledIfWired("actJvImport", v.JVCommands, bool(w.JvImport));
    SetEnabledIfWired("actFormYosoOdds", v.JVCommands, bool(w.YosoOdds));
    SetEnabledIfWired("actJvLinkProperties", v.JVCommands, bool(w.JvLinkProperties));
    SetEnabledIfWired("actNvImport", v.NVCommands, bool(w.NvImport));
    SetEnabledIfWired("actFormYosoOddsNV", v.NVCommands, bool(w.YosoOddsNV));
    SetEnabledIfWired("actNvLinkProperties", v.NVCommands, bool(w.NvLinkProperties));
    SetEnabledIfWired("actRakutenNyukin", v.NVCommands, bool(w.RakutenNyukin));

    SetEnabledIfWired("actRaceSearchShow", true, bool(w.RaceSearch));
    SetEnabledIfWired("actBakenSimulationShow", true, bool(w.BakenSimulation));
    SetEnabledIfWired("actShushiKanriShow", true, bool(w.ShushiKanri));
    SetEnabledIfWired("actShushiKanriWin5Show", true, bool(w.ShushiKanriWin5));
    SetEnabledIfWired("actAutoHandleShow", true, bool(w.AutoHandle));
    // The navigation needs both functions, the day's race and the window; RunNaviDay() returns at
    // once when one is missing.
    SetEnabledIfWired("actBakenNaviWin5Show", true, w.RaceWin5 && w.BakenNaviWin5);
    SetEnabledIfWired("actBakenSimulationWin5Show", true, bool(w.BakenSimulationWin5));
    SetEnabledIfWired("actBakenNaviTripleUmatanShow", true, w.RaceTripleUmatan && w.BakenNaviTripleUmatan);
    SetEnabledIfWired("actBakenSimulationTripleUmatanShow", true, bool(w.BakenSimulationTripleUmatan));
    // Tests the function that actQvImportExecute() will pick. With JV-Link enabled and just
    // Download wired, the command is disabled. The two choices must stay the same.
    SetEnabledIfWired("actQvImport", true, bool(jv ? w.DownloadJV : w.Download));
    SetEnabledIfWired("actGaibuSisuImport", true, bool(w.ImportSisu));
    SetEnabledIfWired("actJusokuRitsuSaikeisan", true, bool(w.JusokuRitsuSaikeisan));
    SetEnabledIfWired("actCompactDB", true, bool(w.CompactDB));
    SetEnabledIfWired("actBackUpDB", true, bool(w.BackUpDB));
    SetEnabledIfWired("actDeleteRecord", true, bool(w.DeleteRecord));
    // Cache deletion needs no more than the save path, so the path function stands for the whole
    // command.
    SetEnabledIfWired("actJVDeleteCache", true, bool(w.JVSavePath));
    SetEnabledIfWired("actNVDeleteCache", true, bool(w.NVSavePath));
    SetEnabledIfWired("actIpatNinshoCodeShow", true, bool(w.IpatNinshoCode));
    SetEnabledIfWired("actRakutenAccountChange", true, bool(w.RakutenAccountChange));
    SetEnabledIfWired("actOptionSettingShow", true, bool(w.OptionSetting));
}

void TfrmMain::Log(const char* command) {
    // Without an error log the line is dropped and the command still runs.
    if (gErrorLog) gErrorLog->AddTagged(MainFormTag, command);
}

// ---- Child windows ----

QTimer* TfrmMain::RaceCardTimer() const {
    // Finds the timer through two object names, the card's and its "timAuto" child, so renaming
    // either there would break pausing here. The result is null while no card is open.
    QMdiSubWindow* sub = FindChild("frmDenma");
    return sub && sub->widget() ? sub->widget()->findChild<QTimer*>(QStringLiteral("timAuto")) : nullptr;
}

bool TfrmMain::ImportRunning() const {
    // The link windows are created on demand, hence the null tests. A hidden window that is
    // importing counts too.
    return (frmJVLink && frmJVLink->IsImporting()) || (frmNVLink && frmNVLink->IsImporting());
}

bool TfrmMain::RefuseEndWhileImporting() {
    // True means the end was refused and the user has been told, so callers stop without a message
    // of their own.
    if (!ImportRunning()) return false;
    UiServices().MessageBox("データのインポート中は終了できません。\r\nインポートを中止してから終了してください。",
                            ApplicationTitle, TMsgIcon::Warning, TMsgButtons::OK);
    return true;
}

bool TfrmMain::RefuseEndWhileChildRuns() {
    // Asks the children in the table in order and stops at the first one that is running, so the
    // user sees one message even when several are busy.
    for (const TRunningChild& c : RunningChildren()) {
        QMdiSubWindow* sub = FindChild(c.FormName);
        // The child is asked by method name, which needs an invokable method returning bool. The
        // direct connection is required to get that value back. A closed child or a failed call
        // counts as not running.
        bool running = false;
        if (!sub || !sub->widget() ||
            !QMetaObject::invokeMethod(sub->widget(), c.Method, Qt::DirectConnection, Q_RETURN_ARG(bool, running)) ||
            !running)
            continue;
        UiServices().MessageBox(c.Refusal, ApplicationTitle, TMsgIcon::Warning, TMsgButtons::OK);
        return true;
    }
    return false;
}

QMdiSubWindow* TfrmMain::FindChild(const char* formName) const {
    // The name compared is that of the widget inside the frame, not of the frame. Minimised and
    // hidden children are found as well.
    const QString name = Q(formName);
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name) return sub;
    return nullptr;
}

QMdiSubWindow* TfrmMain::AddChild(QWidget* form) {
    // Lets a factory's null pass through, so a window that could not be opened needs no handling
    // in the callers.
    if (!form) return nullptr;
    QMdiSubWindow* sub = nullptr;
    // Looks for the same widget first: adding it again would be wrong, and a form already in the
    // area is just shown.
    for (QMdiSubWindow* s : mdiArea->subWindowList())
        if (s->widget() == form) sub = s;
    if (!sub) {
        sub = mdiArea->addSubWindow(form);
        // Closing a child destroys it with its frame. FindChild() then no longer sees it, and the
        // next command builds a new one.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setObjectName(form->objectName());
    }
    ShowChildFrame(form);
    UpdateTileEnabled();
    return sub;
}

QMdiSubWindow* TfrmMain::ShowChild(const char* formName, const std::function<QWidget*()>& create, bool atOrigin) {
    // An open window is reused and the factory is called when there is none, so one window exists
    // per name through this path. An empty factory means show it if it is open, otherwise do
    // nothing.
    QMdiSubWindow* sub = FindChild(formName);
    if (!sub) {
        if (!create) return nullptr;
        sub = AddChild(create());
        if (!sub) return nullptr;
    }
    // This also applies to a window that was already open: it returns to the top left corner.
    if (atOrigin) sub->move(0, 0);
    ShowChildFrame(sub->widget());
    return sub;
}

void TfrmMain::Broadcast(TBroadcast kind) {
    const QList<QMdiSubWindow*> list = mdiArea->subWindowList();
    // The children are collected before the first call, as guarded pointers, because a refresh may
    // close or open windows and change the area's list during the loop.
    std::vector<QPointer<QWidget>> children;
    for (QMdiSubWindow* sub : list) children.emplace_back(sub->widget());
    const auto& targets = BroadcastTargets(kind);
    for (const QPointer<QWidget>& child : children) {
        if (!child) continue;  // closed by an earlier child's refresh
        // The table holds names as byte strings, so the object name is converted to the same
        // encoding before comparing.
        const std::string name = QStringToCp932(child->objectName());
        // There is no break after a match, so a form listed with several methods gets them all in
        // table order.
        for (const TBroadcastTarget& t : targets) {
            if (name != t.FormName) continue;
            // The call stands before the log test on purpose: it runs even without a log. A method
            // that cannot be invoked leaves a line in the log, and the remaining children are
            // still served.
            if (!QMetaObject::invokeMethod(child.data(), t.Method, Qt::DirectConnection) && gErrorLog)
                gErrorLog->AddTagged(MainFormTag, name + "." + t.Method + " を呼び出せません");
        }
    }
}

void TfrmMain::TileChildren(bool horizontal) {
    QList<QMdiSubWindow*> list;
    // Hidden and minimised children take no tile, so the rectangles are computed for the rest and
    // the area has no gaps.
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->isVisible() && !sub->isMinimized()) list.push_back(sub);
    // Sub-window positions are relative to the viewport, so its rectangle is the right base for
    // the tiles.
    const QRect area = mdiArea->viewport()->rect();
    const auto rects =
        TileRects(static_cast<int>(list.size()), {area.left(), area.top(), area.width(), area.height()}, horizontal);
    // Rectangle i belongs to window i, so the filtered list must not change between the
    // computation and this loop.
    for (int i = 0; i < list.size(); ++i) {
        QMdiSubWindow* sub = list[i];
        // A maximised window has to leave that state first, or it would not keep the tile's
        // geometry as a normal window.
        if (sub->isMaximized()) sub->showNormal();
        const TTileRect& r = rects[static_cast<size_t>(i)];
        sub->setGeometry(r.Left, r.Top, r.Width, r.Height);
    }
}

void TfrmMain::UpdateTileEnabled() {
    // Minimised and hidden children count here, although TileChildren() leaves them out.
    const bool any = !mdiArea->subWindowList().isEmpty();
    if (QAction* a = Action("actTileHorizontal")) a->setEnabled(any);
    if (QAction* a = Action("actTileVertical")) a->setEnabled(any);
}

void TfrmMain::UpdateWindowMenu() {
    // Works on a copy of the action list, since entries are removed from the menu during the loop.
    const QList<QAction*> all = windowMenu_->actions();
    bool afterSeparator = false;
    for (QAction* a : all) {
        // The flag is tested before it is set, so the separator itself survives and removal starts
        // with the action after it.
        if (afterSeparator) {
            windowMenu_->removeAction(a);
            // removeAction() takes the entry out of the menu without deleting it; without this
            // line old entries would pile up with each opening.
            a->deleteLater();
        }
        if (a == windowListSeparator_) afterSeparator = true;
    }
    const QList<QMdiSubWindow*> list = mdiArea->subWindowList();
    windowListSeparator_->setVisible(!list.isEmpty());
    // Entries count from 1: for i = 0 and the text "A" the caption is "&1 A", with 1 as its
    // shortcut key. The number is filled in first, so a percent sign in a title cannot be taken
    // for its placeholder.
    for (int i = 0; i < list.size(); ++i) {
        QMdiSubWindow* sub = list[i];
        // The race card and the navigation both take the race's title.
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(ChildMenuText(sub->widget())));
        a->setCheckable(true);
        a->setChecked(sub == mdiArea->activeSubWindow());
        // The entry can outlive its window until the menu is next opened, so it holds a guarded
        // pointer and does nothing once the window has gone.
        QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, this, [target] {
            if (target) ShowChildFrame(target->widget());
        });
    }
    UpdateTileEnabled();
}

// ---- Commands ----

void TfrmMain::actTerminateExecute() {
    // The checks run left to right and stop at the first refusal, so just one message appears.
    if (RefuseEndWhileImporting() || RefuseEndWhileChildRuns()) return;
    life_.Terminate();
}

void TfrmMain::actJvImportExecute() {
    Log("「JV-Dataインポート」起動");
    // Calling an empty function would throw, so the handlers test their entry first, even though
    // the action is normally disabled in that case.
    if (wiring_.JvImport) wiring_.JvImport();
}

void TfrmMain::actNvImportExecute() {
    Log("「地方競馬ＤＡＴＡデータインポート」起動");
    if (wiring_.NvImport) wiring_.NvImport();
}

void TfrmMain::actJvLinkPropertiesExecute() {
    Log("「JV-Linkプロパティ」起動");
    // After this test, r is the result of a real call: 0 is silent, and other values are put into
    // words for the user.
    if (!wiring_.JvLinkProperties) return;
    // Without a desktop dialog (or a control) the command would otherwise do nothing at all.
    if (const int r = wiring_.JvLinkProperties(); r != 0)
        UiServices().MessageBox("JV-Linkの設定画面を表示できません。\r\n" + JVLinkErrorText(r), ApplicationTitle,
                                TMsgIcon::Warning, TMsgButtons::OK);
}

void TfrmMain::actNvLinkPropertiesExecute() {
    Log("「UmaConnプロパティ」起動");
    if (wiring_.NvLinkProperties) wiring_.NvLinkProperties();
}

void TfrmMain::actRaceSearchShowExecute() {
    Log("「レース検索」起動");
    ShowChild("frmRaceSearch", wiring_.RaceSearch, true);
}

void TfrmMain::actBakenSimulationShowExecute() {
    Log("「馬券購入シミュレーション」起動");
    // Simulation and automatic run exclude each other. actAutoHandleShowExecute() holds the
    // mirrored test; without both, the order of opening would decide whether they could run side
    // by side.
    if (IsFormOpen("frmAutoHandle")) {
        UiServices().MessageBox("馬券シミュレーション画面を起動するには自動運転画面を閉じてください。",
                                ApplicationTitle, TMsgIcon::Error, TMsgButtons::OK);
        return;
    }
    ShowChild("frmBakenSimulation", wiring_.BakenSimulation, false);
}

void TfrmMain::actShushiKanriShowExecute() {
    Log("「投票履歴」起動");
    ShowChild("frmShushiKanri", wiring_.ShushiKanri, false);
}

void TfrmMain::actShushiKanriWin5ShowExecute() {
    Log("「投票履歴WIN5」起動");
    ShowChild("frmShushiKanriWin5", wiring_.ShushiKanriWin5, false);
}

void TfrmMain::actAutoHandleShowExecute() {
    Log("「自動運転」起動");
    if (IsFormOpen("frmBakenSimulation")) {
        UiServices().MessageBox("自動運転画面を起動するには馬券シミュレーション画面を閉じてください。",
                                ApplicationTitle, TMsgIcon::Error, TMsgButtons::OK);
        return;
    }
    ShowChild("frmAutoHandle", wiring_.AutoHandle, true);
}

void TfrmMain::RunNaviDay(const std::function<std::unique_ptr<TNaviDayRace>()>& race,
                          const std::function<QWidget*(const std::string&, TDateTime)>& window, bool tripleUmatan) {
    if (!race || !window) return;
    // The global RunNaviDay() drives these steps. The :: in the call below is needed, since the
    // plain name would mean this member.
    TNaviDaySteps steps;
    steps.CreateRace = race;
    steps.AskDate = [this, tripleUmatan](TDateTime preset, const std::string& jyoCode) {
        TNaviDayAnswer answer;
        TfrmDateInput dialog(this);
        dialog.SetDate(FormatDateTime("yyyymmdd", preset));
        if (tripleUmatan) {
            dialog.ShowJyoCombo(jyoCode);
            dialog.SetMessage("開催日付・競馬場を指定して下さい");
        } else {
            dialog.SetMessage("開催日付を入力して下さい");
        }
        // On cancel the answer goes back as constructed, with Ok not set and no date taken over.
        if (dialog.ShowModal() != TMsgResult::OK) return answer;
        answer.Ok = true;
        answer.Date = dialog.GetDate();
        // The racecourse is asked for in the triple case alone; for WIN5 the area stays empty.
        answer.Area = tripleUmatan ? dialog.GetJyoKubun() : std::string();
        return answer;
    };
    // The window function is captured by reference and so is valid just until this method returns;
    // the steps must not be kept for later use.
    steps.OpenWindow = [this, &window](const std::string& record, TDateTime date) {
        AddChild(window(record, date));
    };
    ::RunNaviDay(steps);
}

void TfrmMain::actBakenNaviWin5ShowExecute() {
    Log("「voreゲーションWIN5」起動");
    // An open navigation window is brought forward without asking for a date. The empty factory
    // keeps ShowChild() from creating one. For another day through this command, the window has to
    // be closed first.
    if (FindChild("frmBakenNaviWin5")) {
        ShowChild("frmBakenNaviWin5", {}, false);
        return;
    }
    RunNaviDay(wiring_.RaceWin5, wiring_.BakenNaviWin5, false);
}

void TfrmMain::actBakenSimulationWin5ShowExecute() {
    Log("「馬券シミュレーションWIN5」起動");
    ShowChild("frmBakenSimulationWin5", wiring_.BakenSimulationWin5, false);
}

void TfrmMain::actBakenNaviTripleUmatanShowExecute() {
    Log("「voreゲーショントリプル馬単」起動");
    if (FindChild("frmBakenNaviTripleUmatan")) {
        ShowChild("frmBakenNaviTripleUmatan", {}, false);
        return;
    }
    RunNaviDay(wiring_.RaceTripleUmatan, wiring_.BakenNaviTripleUmatan, true);
}

void TfrmMain::actBakenSimulationTripleUmatanShowExecute() {
    Log("「馬券シミュレーショントリプル馬単」起動");
    ShowChild("frmBakenSimulationTripleUmatan", wiring_.BakenSimulationTripleUmatan, false);
}

void TfrmMain::actFormYosoOddsExecute() {
    Log("「中央競馬予想オッズインポート」起動");
    if (wiring_.YosoOdds) wiring_.YosoOdds();
}

void TfrmMain::actFormYosoOddsNVExecute() {
    Log("「南関東競馬予想オッズインポート」起動");
    if (wiring_.YosoOddsNV) wiring_.YosoOddsNV();
}

void TfrmMain::AfterSisuImport() {
    // The WIN5 navigation is told directly, not through Broadcast(). The import entries return
    // nothing, so this also runs after a cancelled dialog.
    if (QMdiSubWindow* sub = FindChild("frmBakenNaviWin5"))
        QMetaObject::invokeMethod(sub->widget(), "ReflectDataImport", Qt::DirectConnection);
}

void TfrmMain::actQvImportExecute() {
    Log("「指数データのインポート」起動");
    // Without a configuration the code is empty, and the branch below then takes the Download
    // path.
    const std::string code = gConfig ? gConfig->SelectSisuCodeDL : std::string();
    if (gConfig && gConfig->JVLinkEnabled) {
        if (!wiring_.DownloadJV) return;
        wiring_.DownloadJV(code);
    } else {
        if (!wiring_.Download) return;
        wiring_.Download(code);
    }
    AfterSisuImport();
}

void TfrmMain::actGaibuSisuImportExecute() {
    Log("「外部指数のインポート」起動");
    if (!wiring_.ImportSisu) return;
    wiring_.ImportSisu();
    AfterSisuImport();
}

void TfrmMain::actJusokuRitsuSaikeisanExecute() {
    Log("「充足率再計算」起動");
    if (wiring_.JusokuRitsuSaikeisan) wiring_.JusokuRitsuSaikeisan();
}

void TfrmMain::actCompactDBExecute() {
    Log("「DB最適化」起動");
    if (!wiring_.CompactDB) return;
    // While the connections are closed the children and the race card's
    // timer are held off; both come back in every case.
    QTimer* timer = RaceCardTimer();
    // Whether the timer was running is noted before it is stopped; a card whose timer was off must
    // not have it started afterwards.
    const bool paused = timer && timer->isActive();
    if (paused) timer->stop();
    mdiArea->setEnabled(false);
    // Restoring in a destructor covers an exception from the compaction too. The timer is looked
    // up afresh, because the pointer taken before may no longer be valid.
    struct TRestore {
        TfrmMain* m;
        bool paused;
        ~TRestore() {
            m->mdiArea->setEnabled(true);
            if (QTimer* t = m->RaceCardTimer(); paused && t) t->start();
        }
    } restore{this, paused};
    wiring_.CompactDB();
}

void TfrmMain::actBackUpDBExecute() {
    Log("「データベースのバックアップ」起動");
    if (wiring_.BackUpDB) wiring_.BackUpDB();
}

void TfrmMain::actDeleteRecordExecute() {
    Log("「レコード削除」起動");
    if (wiring_.DeleteRecord) wiring_.DeleteRecord();
}

namespace {

void DeleteCacheWith(TLinkKind kind, const std::function<std::string()>& savePath) {
    // The path function is tested first, so the user is not asked to confirm a deletion that could
    // not be carried out.
    if (!savePath || !ConfirmDeleteLinkCache(kind)) return;
    DeleteLinkCache(
        kind,
        [] {
            if (frmProgress) frmProgress->BeginProgress("キャッシュファイル削除中", false, false);
        },
        [] {
            if (frmProgress) frmProgress->close();
        },
        savePath);
}

}  // namespace

void TfrmMain::actJVDeleteCacheExecute() { DeleteCacheWith(TLinkKind::JV, wiring_.JVSavePath); }

void TfrmMain::actNVDeleteCacheExecute() { DeleteCacheWith(TLinkKind::NV, wiring_.NVSavePath); }

void TfrmMain::actIpatNinshoCodeShowExecute() {
    Log("「IPAT認証コード」起動");
    if (wiring_.IpatNinshoCode) wiring_.IpatNinshoCode();
}

void TfrmMain::actRakutenNyukinExecute() {
    Log("「楽天入金」起動");
    if (wiring_.RakutenNyukin) wiring_.RakutenNyukin();
}

void TfrmMain::actRakutenAccountChangeExecute() {
    if (wiring_.RakutenAccountChange) wiring_.RakutenAccountChange();
}

void TfrmMain::actOptionSettingShowExecute() {
    Log("「オプション設定」起動");
    // The broadcast follows just when the dialog reports OK; a cancelled dialog leaves the other
    // windows untouched.
    if (wiring_.OptionSetting && wiring_.OptionSetting()) actBroadcastConfigChangeExecute();
}

void TfrmMain::actAboutShowExecute() {
    Log("「バージョン情報」起動");
    TfrmAbout about(this);
    about.ShowModal();
}

void TfrmMain::actManualExecute() { OpenWebPage(ManualUrl()); }
void TfrmMain::actMemberSiteExecute() { OpenWebPage(MemberSiteUrl()); }
void TfrmMain::actNarDataSiteExecute() { OpenWebPage(NarDataUrl()); }
void TfrmMain::actInetIdExecute() { OpenWebPage(IpatWebUrl()); }

void TfrmMain::actTileHorizontalExecute() { TileChildren(true); }
void TfrmMain::actTileVerticalExecute() { TileChildren(false); }

void TfrmMain::actBroadcastDataImportExecute() { Broadcast(TBroadcast::DataImport); }
void TfrmMain::actBroadcastKubunChangeExecute() { Broadcast(TBroadcast::KubunChange); }
void TfrmMain::actBroadcastConfigChangeExecute() {
    // The main window's own commands are updated first, so they already match the new settings
    // when the children refresh.
    SetActionVisible();
    Broadcast(TBroadcast::ConfigChange);
}

// ---- Start-up and shut-down (TShellHost) ----

int TfrmMain::JVLinkCreationStatus() {
    // With no probe wired the answer is 0, as in JVCheckOpen(), so a wiring without JV-Link
    // reports no error code.
    return wiring_.JVLinkCreationStatus ? wiring_.JVLinkCreationStatus() : 0;
}

void TfrmMain::ShowSplash(const std::string& versionText) {
    frmSplash = new TfrmSplash(this);
    frmSplash->show();
    // repaint() draws the splash at once, where show() alone would leave the drawing to the event
    // loop.
    frmSplash->repaint();
    frmSplash->SetInfo(versionText);
}

void TfrmMain::SetupDatabase() {
    if (dmdQV && gConfig) dmdQV->SetupDatabase(gConfig->DbDir);
}

void TfrmMain::SplashStartupDone() {
    // The closing splash normally enables the main window. With no splash nobody would, and the
    // window would stay disabled.
    if (!frmSplash) {
        setEnabled(true);
        return;
    }
    // The flag is set before the attempt to close, so the splash already knows that start-up has
    // finished.
    frmSplash->StartupDone = true;
    frmSplash->TryClose();
}

void TfrmMain::CreateProgress() {
    if (!frmProgress) frmProgress = new TfrmProgress(this);
}

int TfrmMain::JVCheckOpen() { return wiring_.JVCheckOpen ? wiring_.JVCheckOpen() : 0; }

std::string TfrmMain::JVVersion() { return wiring_.JVVersion ? wiring_.JVVersion() : std::string(); }

std::string TfrmMain::NVVersion() {
    if (wiring_.NVVersion) return wiring_.NVVersion();
    // A wiring without the NV-Link window asks the control itself.
    try {
        // A control that cannot be created or asked ends in the handler below, so start-up
        // continues with an empty version text.
        return CreateLinkControl(TLinkKind::NV)->Version();
    } catch (...) {
        return std::string();
    }
}

void TfrmMain::SetRakutenAccountChangeVisible(bool visible) { Action("actRakutenAccountChange")->setVisible(visible); }

void TfrmMain::ApplyPlacement(const TWindowPlacement& placement) {
    // The normal state comes first, so that position and size apply to the normal window.
    // Maximising afterwards keeps them as the size to return to.
    setWindowState(Qt::WindowNoState);
    move(placement.Left, placement.Top);
    resize(placement.Width, placement.Height);
    if (placement.Maximized) setWindowState(Qt::WindowMaximized);
}

void TfrmMain::CloseChildren() {
    // subWindowList() returns a copy, so closing children during the loop is harmless to it. The
    // result of close() is not looked at: a child that refuses stays open.
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) sub->close();
}

TWindowPlacement TfrmMain::CurrentPlacement() {
    TWindowPlacement p;
    p.Maximized = isMaximized();
    // x() and y() include the window frame, while width() and height() leave it out. move() and
    // resize() in ApplyPlacement() make the same distinction, so the values fit together.
    p.Top = y();
    p.Left = x();
    p.Height = height();
    p.Width = width();
    return p;
}

void TfrmMain::FreeProgress() {
    // Deleting a child takes it off its parent's list, so this window will not delete it again.
    // The null pointer also makes the progress callbacks do nothing from then on.
    delete frmProgress;
    frmProgress = nullptr;
}

void TfrmMain::FreeJVLink() {
    if (wiring_.FreeJVLink) wiring_.FreeJVLink();
}

void TfrmMain::FreeNVLink(bool rakutenLogout) {
    if (wiring_.FreeNVLink) wiring_.FreeNVLink(rakutenLogout);
}

void TfrmMain::EndApplication() {
    // Set before quit(), so a close event that arrives during the shut-down does not ask to quit a
    // second time.
    ending_ = true;
    if (frmSplash) {
        delete frmSplash;
        frmSplash = nullptr;
    }
    QCoreApplication::quit();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events also come from the window system, for instance when a minimised window is
    // restored. The start-up work below must run once, at the first real showing.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    // Reports wait until FormShow() has succeeded and are left out if start-up has already decided
    // to end the program.
    if (life_.FormShow() && !life_.Terminated() && wiring_.StartupReports) wiring_.StartupReports();
}

// Once life_ is closed the questions are skipped, because a refusal then would block a shut-down
// that has already begun. Before that, a refusal ignores the event and the window stays open.
void TfrmMain::closeEvent(QCloseEvent* event) {
    // The import's loop runs inside this event loop; freeing what it uses
    // under it would crash.
    if (!life_.Closed() &&
        (RefuseEndWhileImporting() || RefuseWhileDatabaseClosed() || RefuseEndWhileChildRuns())) {
        event->ignore();
        return;
    }
    // The results window may hold unsaved comments: it asks first, and a
    // failed save keeps it open, so the program stays open too.
    if (!life_.Closed() && frmSeiseki) {
        // Inside the MDI area the form's parent is its frame, and closing the frame asks the form.
        // If the cast gives null, the form is not in such a frame and is closed itself.
        auto* sub = qobject_cast<QMdiSubWindow*>(frmSeiseki->parentWidget());
        if (!(sub ? sub->close() : frmSeiseki->close())) {
            event->ignore();
            return;
        }
    }
    // Reached after the refusals, so the closing work does not start for a window that is going to
    // stay open.
    life_.FormClose();
    event->accept();
    // EndApplication() may have called quit() already; the flag keeps it to one call whichever way
    // the end began.
    if (!ending_) {
        ending_ = true;
        QCoreApplication::quit();
    }
}
