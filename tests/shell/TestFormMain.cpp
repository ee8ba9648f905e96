// The main window on the offscreen platform: menus, the visibility of its
// commands, broadcasts, single-instance children, the JV-Link window at
// start and the link hooks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "ShellTestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/FormModal.h"
#include "app/FormOptionSetting.h"
#include "app/FormProgress.h"
#include "app/FormSplash.h"
#include "app/UnitBusyGuard.h"
#include "app/UnitChildPlacementQt.h"
#include "shell/FormMain.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "import/LinkWindowHooks.h"
#include "platform/TextQt.h"
#include "votesim/UnitVotingInstall.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoPending.h"

namespace fs = std::filesystem;

namespace {

// A child window that answers every broadcast operation by noting it.
class TProbeChild : public QWidget {
    Q_OBJECT
public:
    // The object name is what the broadcasts select a window by, so each probe poses as the form
    // whose name it is given.
    explicit TProbeChild(const char* name) { setObjectName(QString::fromLatin1(name)); }
    // Holds the calls in order of arrival. Tests compare the whole list, so a repeated or an extra
    // call fails as well as a missing one.
    std::vector<std::string> Calls;
    // Q_INVOKABLE enters the method in the meta-object, where it can be called by its name alone.
    // The main window does not know this class, so without the macro the call would not arrive.
    Q_INVOKABLE void ReloadSchedule() { Calls.push_back("ReloadSchedule"); }
    Q_INVOKABLE void RefreshPage() { Calls.push_back("RefreshPage"); }
    Q_INVOKABLE void ReloadRace() { Calls.push_back("ReloadRace"); }
    Q_INVOKABLE void Redisplay() { Calls.push_back("Redisplay"); }
    Q_INVOKABLE void ReflectSisuKubunChange() { Calls.push_back("ReflectSisuKubunChange"); }
    // Some windows answer with a result (0); the broadcast ignores it.
    Q_INVOKABLE int ReflectConfigChange() {
        Calls.push_back("ReflectConfigChange");
        return 0;
    }
    Q_INVOKABLE void RefreshJokenList() { Calls.push_back("RefreshJokenList"); }
    Q_INVOKABLE void ReflectDataImport() { Calls.push_back("ReflectDataImport"); }
};

// Turns Qt text into the byte string that the plain literals in these tests are compared with.
std::string Text(const QString& s) { return QStringToCp932(s); }

// Lists a menu from top to bottom with "-" for a separator, so one comparison covers order and
// grouping. Hidden actions are listed too, since visibility is not looked at.
std::vector<std::string> Captions(const QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : Text(a->text()));
    return out;
}

}  // namespace

// Fixture for tests that build the main window themselves. Start neither shows the window nor ends
// the splash, so a test that needs a visible or enabled window sees to that. Main is a member so
// that a test can destroy it and start again, and so that wiring lambdas can reach the window
// while a command runs.
class MainWindow : public TShellFixture {
protected:
    ~MainWindow() override {
        // The window is destroyed before the hooks are emptied; a hook left in place could refer
        // to this window in the next test.
        Main.reset();
        LinkWindowHooks() = {};
    }
    // The wiring comes by value, so a test can change its own copy of the defaults. Assigning to
    // Main would destroy an earlier window only after the new one is built, which is why tests
    // that start a second window reset Main first.
    TfrmMain& Start(const std::string& startMode = "", TShellWiring wiring = TfrmMain::DefaultWiring()) {
        Main = std::make_unique<TfrmMain>(startMode, std::move(wiring));
        return *Main;
    }
    // Looks for a part of a line in the log kept in memory, so the caller need not know what
    // precedes the message. Without a log object the answer is false.
    static bool MainLogged(const std::string& text) {
        if (!gErrorLog) return false;
        for (const std::string& line : gErrorLog->Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<TfrmMain> Main;
};

TEST_F(MainWindow, TheCaptionSaysWhenPurchasesAreSimulated) {
    // Written before Start, because the caption is checked straight after construction, without
    // showing the window.
    WriteIni("[System]\r\nVotingSimulator=1\r\n[UmaConn]\r\nUmaConnCheckMonth=209912\r\n");
    EXPECT_EQ(Text(Start().windowTitle()), "QV☆VALMOR!S（模擬投票）");
}

// Checks captions in their order on screen, which also fixes the positions of menu entries and
// buttons. The window is never shown here, so it remains disabled until the splash handler is
// called at the end.
TEST_F(MainWindow, MenusAndToolBarAsTheUserSeesThem) {
    TfrmMain& m = Start();
    EXPECT_EQ(m.objectName(), QStringLiteral("frmMain"));
    EXPECT_EQ(Text(m.windowTitle()), "QV☆VALMOR!S");
    std::vector<std::string> top;
    for (QAction* a : m.menuBar()->actions()) top.push_back(Text(a->text()));
    EXPECT_EQ(top, (std::vector<std::string>{"ファイル(&F)", "スタート(&S)", "データ(&D)", "ツール(&T)",
                                             "ウィンドウ(&W)", "ヘルプ(&H)"}));
    EXPECT_EQ(Captions(m.Menu("mnuData")),
              (std::vector<std::string>{"中央競馬データのインポート(&J)", "地方競馬データのインポート(&N)",
                                        "中央競馬予想オッズのインポート（無料） (&O)",
                                        "南関東競馬予想オッズのインポート（無料） (&D)", "指数データのインポート(&R)", "-",
                                        "外部指数のインポート(&G)"}));
    EXPECT_EQ(Captions(m.Menu("mnuHelp")), (std::vector<std::string>{"操作説明(&X)", "Haldenサイト(&O)",
                                                                     "地方競馬DATA(&C)", "-",
                                                                     "QV☆VALMOR!のバージョン情報(&A)..."}));
    EXPECT_EQ(Captions(m.Menu("mnuStart"))[4], "voreゲーションWIN5");
    // The 16 includes separators, because Captions adds a "-" for each.
    EXPECT_EQ(Captions(m.Menu("mnuTool")).size(), 16u);
    std::vector<std::string> buttons;
    // findChildren also returns buttons that Qt adds to a tool bar itself, such as the one for
    // overflowing items; the name prefix leaves those out.
    for (QToolButton* b : m.toolbarMain->findChildren<QToolButton*>()) {
        if (b->objectName().startsWith(QStringLiteral("btn"))) {
            buttons.push_back(Text(b->text()));
            EXPECT_EQ(b->size(), QSize(144, 25));
        }
    }
    // Hidden buttons count here as well: this start has the default mode, where 7 of the 9 are
    // visible.
    ASSERT_EQ(buttons.size(), 9u);
    EXPECT_EQ(buttons[4], "ﾅﾋﾞｹﾞｰｼｮﾝWIN5(&N)");
    EXPECT_EQ(buttons[8], "ｼﾐｭﾚｰｼｮﾝﾄﾘﾌﾟﾙ馬単(&T)");
    // Disabled until the splash closes.
    EXPECT_FALSE(m.isEnabled());
    ASSERT_NE(frmSplash, nullptr);
    frmSplash->timSplashTimer();
    EXPECT_TRUE(m.isEnabled());
    EXPECT_TRUE(MainLogged("アプリケーション起動"));
}

// Builds a new main window for each row. The first row, for example, has no tool bar, the empty
// mode and both links: the start menu must be visible, the triple-umatan commands hidden and
// disabled, 7 button holders visible, and the commands of both links enabled.
TEST_F(MainWindow, VisibilityFollowsToolBarSettingStartModeAndLinks) {
    struct TRow {
        bool ToolBar;
        const char* Mode;
        bool Jv, Nv;
    };
    const TRow rows[] = {{false, "", true, true}, {true, "583", false, true}, {false, "583", true, false},
                         {true, "2", false, false}};
    for (const TRow& r : rows) {
        // The links and the ini file are prepared before Start, since the results are read from a
        // window that has only been constructed.
        Links[TLinkKind::JV].Available = r.Jv;
        Links[TLinkKind::NV].Available = r.Nv;
        WriteIni(std::string("[CustomSetting]\r\nMainToolBarVisible=") + (r.ToolBar ? "1" : "0") +
                 "\r\n[UmaConn]\r\nUmaConnCheckMonth=209912\r\n");
        // Every window of other subsystems present, so only the rules decide.
        TShellWiring w = TfrmMain::DefaultWiring();
        w.YosoOdds = w.YosoOddsNV = w.RakutenNyukin = w.NvImport = w.NvLinkProperties = [] {};
        w.RaceSearch = [] { return new QWidget; };
        TfrmMain& m = Start(r.Mode, w);
        EXPECT_EQ(!m.toolbarMain->isHidden(), r.ToolBar);
        EXPECT_EQ(m.Menu("mnuStart")->menuAction()->isVisible(), !r.ToolBar);
        // Just the mode 583 brings out the triple-umatan commands; the row with mode 2 shows that
        // another non-empty mode does not.
        const bool triple = std::string(r.Mode) == "583";
        EXPECT_EQ(m.Action("actBakenNaviTripleUmatanShow")->isVisible(), triple);
        EXPECT_EQ(m.Action("actBakenSimulationTripleUmatanShow")->isVisible(), triple);
        // Wired by default: usable exactly where it is shown (a hidden action is disabled).
        EXPECT_EQ(m.Action("actBakenNaviTripleUmatanShow")->isEnabled(), triple);
        EXPECT_EQ(m.Action("actBakenSimulationTripleUmatanShow")->isEnabled(), triple);
        EXPECT_TRUE(m.Action("actBakenNaviWin5Show")->isVisible());
        int visibleButtons = 0;
        // A tool bar keeps each embedded widget behind an action, and that action carries the
        // visibility. Adding the bools counts the visible ones: 7, plus the 2 triple-umatan
        // buttons in mode 583.
        for (QAction* holder : m.toolbarMain->actions()) visibleButtons += holder->isVisible();
        EXPECT_EQ(visibleButtons, triple ? 9 : 7);
        for (const char* a : {"actJvImport", "actFormYosoOdds", "actJvLinkProperties"})
            EXPECT_EQ(m.Action(a)->isEnabled(), r.Jv) << a;
        for (const char* a : {"actNvImport", "actFormYosoOddsNV", "actNvLinkProperties", "actRakutenNyukin"})
            EXPECT_EQ(m.Action(a)->isEnabled(), r.Nv) << a;
        // Commands of windows not built in stay disabled; wired ones do not.
        EXPECT_TRUE(m.Action("actRaceSearchShow")->isEnabled());
        EXPECT_TRUE(m.Action("actBakenSimulationShow")->isEnabled());
        EXPECT_TRUE(m.Action("actAutoHandleShow")->isEnabled());
        EXPECT_TRUE(m.Action("actBakenSimulationWin5Show")->isEnabled());
        for (const char* a : {"actBakenNaviWin5Show", "actCompactDB", "actBackUpDB", "actDeleteRecord", "actJVDeleteCache", "actNVDeleteCache",
                              "actOptionSettingShow", "actQvImport", "actGaibuSisuImport", "actJusokuRitsuSaikeisan"})
            EXPECT_TRUE(m.Action(a)->isEnabled()) << a;
        EXPECT_FALSE(m.Action("actRakutenAccountChange")->isVisible());  // before the first showing
        // Closed and destroyed before the next row, so that two main windows never exist side by
        // side.
        m.close();
        Main.reset();
    }
}

TEST_F(MainWindow, ConfigBroadcastReappliesVisibilityWithNoChildOpen) {
    TfrmMain& m = Start();
    EXPECT_TRUE(m.toolbarMain->isHidden());
    // Changing the setting alone does nothing to the window; the broadcast in the next line makes
    // it read the setting again. Tool bar and start menu then change places, as one is shown when
    // the other is not.
    gConfig->MainToolBarVisible = true;
    m.Action("actBroadcastConfigChange")->trigger();
    EXPECT_FALSE(m.toolbarMain->isHidden());
    EXPECT_FALSE(m.Menu("mnuStart")->menuAction()->isVisible());
}

TEST_F(MainWindow, OptionsClosedWithOkApplyTheirSettingsThroughTheBroadcast) {
    TfrmMain& m = Start();
    ASSERT_TRUE(m.toolbarMain->isHidden());
    // Cancel comes first. Both rounds tick the same box, so the setting must still be false after
    // Cancel for the OK round to prove anything.
    for (bool ok : {false, true}) {
        // Queued before the trigger, because the trigger does not return while the modal dialog is
        // open. The timer fires inside the dialog's own event loop, when frmOptionSetting exists.
        QTimer::singleShot(0, [ok] {
            ASSERT_NE(frmOptionSetting, nullptr);
            frmOptionSetting->Control<QCheckBox>("chkMainToolBarVisible")->setChecked(true);
            if (ok)
                frmOptionSetting->btnOK->click();
            else
                frmOptionSetting->btnCancel->click();
        });
        m.Action("actOptionSettingShow")->trigger();
        EXPECT_EQ(gConfig->MainToolBarVisible, ok);
        EXPECT_EQ(m.toolbarMain->isHidden(), !ok);
    }
    // The global must not keep pointing at a dialog that has ended.
    EXPECT_EQ(frmOptionSetting, nullptr);
    EXPECT_TRUE(MainLogged("[メインフォーム] 「オプション設定」起動"));
}

TEST_F(MainWindow, BroadcastsReachOnlyTheirExactFormNames) {
    TfrmMain& m = Start();
    std::vector<TProbeChild*> kids;
    // The second and third names differ from frmDenma by a suffix and by letter case, so a prefix
    // match or a match that ignores case would be caught. The empty name stands for a window that
    // was never named.
    for (const char* name : {"frmDenma", "frmDenma2", "frmdenma", "frmRaceSearch", "frmSeiseki", "frmAutoHandle",
                             "frmBakenNaviWin5", ""}) {
        kids.push_back(new TProbeChild(name));
        m.AddChild(kids.back());
    }
    m.actBroadcastDataImportExecute();
    // One import broadcast becomes a different call for each kind of window: the card reloads its
    // race, the search its schedule, and the results window redisplays.
    EXPECT_EQ(kids[0]->Calls, (std::vector<std::string>{"ReloadRace"}));
    EXPECT_TRUE(kids[1]->Calls.empty());
    EXPECT_TRUE(kids[2]->Calls.empty());
    EXPECT_EQ(kids[3]->Calls, (std::vector<std::string>{"ReloadSchedule"}));
    EXPECT_EQ(kids[4]->Calls, (std::vector<std::string>{"Redisplay"}));
    EXPECT_TRUE(kids[5]->Calls.empty());
    for (TProbeChild* k : kids) k->Calls.clear();
    m.Action("actBroadcastKubunChange")->trigger();
    EXPECT_EQ(kids[0]->Calls, (std::vector<std::string>{"ReflectSisuKubunChange"}));
    m.Action("actBroadcastConfigChange")->trigger();
    // Only the last entry is compared, because the list still holds ReflectSisuKubunChange from
    // the broadcast before.
    EXPECT_EQ(kids[0]->Calls.back(), "ReflectConfigChange");
    EXPECT_EQ(kids[5]->Calls, (std::vector<std::string>{"RefreshJokenList"}));
    EXPECT_EQ(kids[6]->Calls, (std::vector<std::string>{"ReflectConfigChange"}));
    EXPECT_TRUE(kids[3]->Calls.empty());
    EXPECT_TRUE(kids[7]->Calls.empty());
    // The import window's hooks reach the same broadcasts.
    for (TProbeChild* k : kids) k->Calls.clear();
    LinkWindowHooks().BroadcastDataImport();
    EXPECT_EQ(kids[0]->Calls, (std::vector<std::string>{"ReloadRace"}));
    // So do windows that know the main window only by its form name: its
    // actions by their names, or the handlers by theirs.
    for (TProbeChild* k : kids) k->Calls.clear();
    QWidget* main = FindMainForm();
    ASSERT_EQ(main, &m);
    QAction* kubun = main->findChild<QAction*>(QStringLiteral("actBroadcastKubunChange"));
    ASSERT_NE(kubun, nullptr);
    kubun->trigger();
    // A direct connection runs the handler before invokeMethod returns, so its effect can be
    // checked on the next line. The lists were not cleared after the trigger, hence the two
    // entries in that order.
    EXPECT_TRUE(QMetaObject::invokeMethod(main, "actBroadcastDataImportExecute", Qt::DirectConnection));
    EXPECT_EQ(kids[0]->Calls, (std::vector<std::string>{"ReflectSisuKubunChange", "ReloadRace"}));
}

TEST_F(MainWindow, SingleInstanceChildrenAndTheExclusionOfSimulationAndAutoRun) {
    // Counts the windows that the factories really build; a command that reuses a window or is
    // refused leaves it unchanged.
    int made = 0;
    TShellWiring w = TfrmMain::DefaultWiring();
    // Returns a maker for a window of the given name. The inner lambda copies the name pointer
    // because it outlives this call, but shares the counter by reference.
    auto factory = [&made](const char* name) {
        return [&made, name] {
            ++made;
            auto* f = new QWidget;
            f->setObjectName(QString::fromLatin1(name));
            return f;
        };
    };
    w.RaceSearch = factory("frmRaceSearch");
    w.BakenSimulation = factory("frmBakenSimulation");
    w.AutoHandle = factory("frmAutoHandle");
    TfrmMain& m = Start("", w);
    m.resize(900, 700);
    m.Action("actRaceSearchShow")->trigger();
    ASSERT_EQ(m.mdiArea->subWindowList().size(), 1);
    QMdiSubWindow* first = m.mdiArea->subWindowList().front();
    // Moved off the corner so that the return to (0, 0) on the second trigger can be seen.
    first->move(50, 60);
    m.Action("actRaceSearchShow")->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(m.mdiArea->subWindowList().size(), 1);
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    EXPECT_TRUE(MainLogged("[メインフォーム] 「レース検索」起動"));

    m.Action("actBakenSimulationShow")->trigger();
    EXPECT_EQ(made, 2);
    m.Action("actAutoHandleShow")->trigger();
    // Still 2: the auto-run window is refused before its factory is called, as long as the
    // simulation window is open.
    EXPECT_EQ(made, 2);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "自動運転画面を起動するには馬券シミュレーション画面を閉じてください。");
    // The start is logged although the window was refused, so this log line does not prove that a
    // window opened.
    EXPECT_TRUE(MainLogged("「自動運転」起動"));

    // Tiling: one above another, then side by side.
    m.show();
    m.TileChildren(true);
    const auto subs = m.mdiArea->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle. A window of height 300 at top 0 has
    // bottom 299, so its lower neighbour starts at 300, with neither gap nor overlap.
    EXPECT_EQ(subs[1]->geometry().top(), subs[0]->geometry().bottom() + 1);
    EXPECT_EQ(subs[0]->width(), m.mdiArea->viewport()->width());
    m.TileChildren(false);
    EXPECT_EQ(subs[1]->geometry().left(), subs[0]->geometry().right() + 1);
    EXPECT_TRUE(m.Action("actTileHorizontal")->isEnabled());
}

// The two tiling commands follow the child list: enabled while a child is
// open, disabled again once the last one has closed.
TEST_F(MainWindow, TilingIsOfferedOnlyWhileAChildIsOpen) {
    TfrmMain& m = Start();
    m.show();
    EXPECT_FALSE(m.Action("actTileHorizontal")->isEnabled());
    EXPECT_FALSE(m.Action("actTileVertical")->isEnabled());
    auto* a = new QWidget;
    a->setObjectName(QStringLiteral("frmRaceSearch"));
    auto* b = new QWidget;
    b->setObjectName(QStringLiteral("frmSeiseki"));
    QMdiSubWindow* subA = m.AddChild(a);
    QMdiSubWindow* subB = m.AddChild(b);
    EXPECT_TRUE(m.Action("actTileHorizontal")->isEnabled());
    // With A active, closing B leaves the active window unchanged. Commands that followed only the
    // change of the active window would miss this close.
    m.mdiArea->setActiveSubWindow(subA);
    subB->close();  // not the active one
    // Delivers the deletions left queued by close(), as no event loop is running to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.Action("actTileVertical")->isEnabled());
    subA->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.mdiArea->subWindowList().isEmpty());
    EXPECT_FALSE(m.Action("actTileHorizontal")->isEnabled());
    EXPECT_FALSE(m.Action("actTileVertical")->isEnabled());
}

// The race card and the navigation both take the race's title: the window
// menu names each by its own caption as well. Its entries, and the commands
// of children already open, bring a child back restored and active.
TEST_F(MainWindow, WindowMenuTellsChildrenApartAndBringsThemBack) {
    TShellWiring w = TfrmMain::DefaultWiring();
    w.RaceSearch = [] {
        auto* f = new QWidget;
        f->setObjectName(QStringLiteral("frmRaceSearch"));
        f->setWindowTitle(Cp932ToQString("レース検索"));
        return f;
    };
    TfrmMain& m = Start("", w);
    m.resize(1200, 800);
    m.show();
    m.setEnabled(true);  // as once the splash has closed: a disabled area activates no child
    const std::string title = "24/06/02 東京11R 水無月ステークス";
    // Adds a child with its own caption besides its title. Both children made here get the same
    // title, so the caption alone can tell their menu entries apart.
    auto child = [&](const char* name, const char* caption) {
        auto* f = new QWidget;
        f->setObjectName(QString::fromLatin1(name));
        SetOwnCaption(f, caption);
        f->setWindowTitle(Cp932ToQString(title));
        return m.AddChild(f);
    };
    QMdiSubWindow* card = child("frmDenma", "出馬表");
    QMdiSubWindow* navi = child("frmBakenNavi", "voreゲーション");
    EXPECT_EQ(m.mdiArea->activeSubWindow(), navi);
    m.Action("actRaceSearchShow")->trigger();
    QMdiSubWindow* search = m.mdiArea->activeSubWindow();
    ASSERT_NE(search, nullptr);

    QMenu* menu = m.Menu("mnuWindow");
    ASSERT_NE(menu, nullptr);
    // The signal makes the menu bring its child entries up to date, as it would just before
    // opening, without a popup that would wait for the user.
    Q_EMIT menu->aboutToShow();
    // Child entries are recognised by an ampersand followed by a digit, which passes over the
    // menu's fixed commands.
    std::vector<QAction*> entries;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QLatin1Char('&')) && a->text().size() > 1 && a->text()[1].isDigit()) entries.push_back(a);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(Text(entries[0]->text()), "&1 出馬表 - " + title);
    EXPECT_EQ(Text(entries[1]->text()), "&2 voreゲーション - " + title);
    // The search window was given no caption of its own, so its title stands alone without the
    // dash.
    EXPECT_EQ(Text(entries[2]->text()), "&3 レース検索");
    // The tick marks the active child, which is the search window opened last.
    EXPECT_TRUE(entries[2]->isChecked());

    card->showMinimized();
    entries[0]->trigger();
    EXPECT_FALSE(card->isMinimized());
    EXPECT_EQ(m.mdiArea->activeSubWindow(), card);

    // The same return from minimised, this time through the command that first opened the window;
    // the count of 3 below shows that no second one was made.
    search->showMinimized();
    m.Action("actRaceSearchShow")->trigger();
    EXPECT_FALSE(search->isMinimized());
    EXPECT_EQ(m.mdiArea->activeSubWindow(), search);
    EXPECT_EQ(m.mdiArea->subWindowList().size(), 3);
}

// A link failure during construction does not throw out of Start. The window object exists but
// reports itself as terminated, and the link window and the settings are already gone.
TEST_F(MainWindow, JVLinkUnidentifiedErrorEndsTheStart) {
    Links[TLinkKind::JV].Faults.ThrowOp = TLinkOp::Init;  // raises "エラーを特定できません"
    TfrmMain& m = Start();
    EXPECT_TRUE(m.Terminated());
    EXPECT_EQ(frmJVLink, nullptr);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text,
              "エラーを特定できません。\r\nJV-Linkの最新バージョンをインストール後に\r\nソフトを起動してください。");
    EXPECT_EQ(gConfig, nullptr);
    // Read from the log file and not through MainLogged, so the check does not depend on the log
    // object surviving the shut-down.
    EXPECT_TRUE(Contains(LogFileText("20240601"), "アプリケーション終了"));
}

TEST_F(MainWindow, FirstShowingWithTheJVLinkWindowAndItsCache) {
    // One step below the limit: 0489 is refused and 0490, used further down, is accepted as 4.9.0.
    Links[TLinkKind::JV].Version = "0489";
    {
        TfrmMain& m = Start();
        m.show();
        EXPECT_TRUE(m.Terminated());
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, "JV-Linkのバージョンを4.9.0以上にしてから再度ソフトを起動してください。");
        EXPECT_EQ(frmJVLink, nullptr);
        EXPECT_EQ(frmProgress, nullptr);
        // The refused window is destroyed before the second start, which has to begin with no main
        // window left over.
        Main.reset();
    }
    Ui.Boxes.clear();
    const fs::path save = Home.Path() / "jvsave";
    fs::create_directories(save / "cache");
    WriteFileBytes(save / "cache" / "x.tmp", "x");
    Links[TLinkKind::JV].Version = "0490";
    Links[TLinkKind::JV].SavePath = PathToString(save);
    TfrmMain& m = Start();
    m.show();
    ASSERT_FALSE(m.Terminated());
    ASSERT_NE(frmJVLink, nullptr);
    ASSERT_NE(frmProgress, nullptr);
    // The link window is created at the start but kept hidden; the import command below shows this
    // same window.
    EXPECT_TRUE(frmJVLink->isHidden());
    EXPECT_TRUE(m.Action("actRakutenAccountChange")->isVisible());  // UmaConn 3.3.0

    // The answer is supplied in advance, because the delete command asks for confirmation while it
    // runs.
    Ui.Answers = {TMsgResult::Yes};
    m.Action("actJVDeleteCache")->trigger();
    EXPECT_FALSE(fs::exists(save / "cache" / "x.tmp"));
    EXPECT_EQ(Ui.Boxes.back().Text, "JV-Linkキャッシュファイルの削除完了");
    EXPECT_TRUE(frmProgress->isHidden());

    m.Action("actJvImport")->trigger();
    EXPECT_FALSE(frmJVLink->isHidden());
    EXPECT_TRUE(MainLogged("「JV-Dataインポート」起動"));

    m.close();
    // Closing the main window already removes the link window and the settings, although the main
    // window object itself lives on in Main.
    EXPECT_EQ(frmJVLink, nullptr);
    EXPECT_EQ(gConfig, nullptr);
}

TEST_F(MainWindow, ASendLeftPendingByTheLastRunIsReportedOnceAtStart) {
    // Builds an 18-character mask with a single 1 at place h. For h = 3 that is two zeros, the 1
    // and fifteen zeros. h must lie between 1 and 18; outside that range a length turns negative
    // and the cast makes it huge.
    auto mask = [](int h) {
        return std::string(static_cast<size_t>(h - 1), '0') + "1" + std::string(static_cast<size_t>(18 - h), '0');
    };
    // One vote line with a single pick in each of the five races. The note on the next line lives
    // only inside its own braces, so it ends without being settled, as if the last run had stopped
    // in the middle of a send.
    const std::string line = MakeWin5KaimeLine({6, 2, {mask(1), mask(2), mask(3), mask(4), mask(5)}, 1});
    { TPendingVoteNote stopped(PathToString(Home.Path() / "TohyoLog"), "IPAT WIN5", "", TKaimeLayout::Win5, {line}); }
    TfrmMain& m = Start();
    m.show();
    ASSERT_FALSE(m.Terminated());
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests that the box begins with
    // the heading.
    EXPECT_EQ(Ui.Boxes[0].Text.rfind(PendingVoteReportHeading, 0), 0u);
    EXPECT_NE(Ui.Boxes[0].Text.find("IPAT WIN5"), std::string::npos);
    // The file is removed once it has been reported, so the next start has nothing left to tell.
    EXPECT_FALSE(fs::exists(Home.Path() / "TohyoLog" / PendingVoteFileName));
    m.close();
}

TEST_F(MainWindow, NarCommandsUseTheNVLinkWindow) {
    // Just below the limit again: 0329 is refused, while 0330 below is accepted and appears as
    // 3.3.0 in the link window's status.
    Links[TLinkKind::NV].Version = "0329";
    {
        TfrmMain& m = Start();
        m.show();
        EXPECT_TRUE(m.Terminated());
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, "UmaConnのバージョンを3.3.0以上にしてから再度ソフトを起動してください。");
        EXPECT_EQ(frmNVLink, nullptr);
        Main.reset();
    }
    Ui.Boxes.clear();
    const fs::path save = Home.Path() / "nvsave";
    fs::create_directories(save / "data");
    WriteFileBytes(save / "data" / "x.nvd", "x");
    Links[TLinkKind::NV].Version = "0330";
    Links[TLinkKind::NV].SavePath = PathToString(save);
    TfrmMain& m = Start();
    m.show();
    ASSERT_FALSE(m.Terminated());
    ASSERT_NE(frmNVLink, nullptr);
    // Like the JV-Link window, this one exists from the start and stays hidden until the import
    // command shows it.
    EXPECT_TRUE(frmNVLink->isHidden());
    EXPECT_EQ(frmNVLink->StatusText(0), "UmaConn : 3.3.0");
    for (const char* a : {"actNvImport", "actNvLinkProperties", "actNVDeleteCache"})
        EXPECT_TRUE(m.Action(a)->isEnabled()) << a;

    Ui.Answers = {TMsgResult::Yes};
    m.Action("actNVDeleteCache")->trigger();
    EXPECT_FALSE(fs::exists(save / "data" / "x.nvd"));
    EXPECT_EQ(Ui.Boxes.back().Text, "UmaConnキャッシュファイルの削除完了");

    m.Action("actNvImport")->trigger();
    EXPECT_FALSE(frmNVLink->isHidden());
    EXPECT_TRUE(MainLogged("「地方競馬ＤＡＴＡデータインポート」起動"));

    m.close();
    EXPECT_EQ(frmNVLink, nullptr);
}

TEST_F(MainWindow, RaceCardTimerPausedAndResumedThroughTheHooks) {
    TfrmMain& m = Start();
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("frmDenma"));
    auto* timer = new QTimer(card);
    // The hooks get no pointer to the timer. They find it through the form name frmDenma and this
    // object name, so both must be spelled exactly like this.
    timer->setObjectName(QStringLiteral("timAuto"));
    m.AddChild(card);
    // The result tells whether a running timer was stopped: false here, true once it has been
    // started.
    EXPECT_FALSE(LinkWindowHooks().PauseRaceCardTimer());  // not running
    // The interval is far longer than the test, so the timer does not fire and isActive() reflects
    // only the hooks.
    timer->start(10000);
    EXPECT_TRUE(LinkWindowHooks().PauseRaceCardTimer());
    EXPECT_FALSE(timer->isActive());
    LinkWindowHooks().ResumeRaceCardTimer();
    EXPECT_TRUE(timer->isActive());
}

TEST_F(MainWindow, CompactionHoldsOffCommandsChildrenAndTheRaceCardTimer) {
    TShellWiring w = TfrmMain::DefaultWiring();
    int searches = 0;
    w.RaceSearch = [&] {
        ++searches;
        return new QWidget;
    };
    bool childrenOff = false, timerOff = false;
    // Runs inside the compaction command, so the flags are taken while the work is under way and
    // are examined after the trigger has returned. It goes through Main because m is declared
    // further down.
    w.CompactDB = [&] {
        // The guard marks the program as busy until the lambda returns; the checks after the
        // trigger see everything released again.
        TBusyGuard busy(BusyWork::CompactDB);
        busy.SetConnectionsClosed(true);
        // The main window is itself still disabled here, so isEnabled() on the area would be false
        // in any case. This attribute is set only when the area has been disabled in its own
        // right.
        childrenOff = Main->mdiArea->testAttribute(Qt::WA_ForceDisabled);
        timerOff = !Main->mdiArea->findChild<QTimer*>(QStringLiteral("timAuto"))->isActive();
        // Tries a command in the middle of the work. It must end in the box checked below, with
        // the search factory not called.
        Main->Action("actRaceSearchShow")->trigger();
    };
    TfrmMain& m = Start("", w);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("frmDenma"));
    auto* timer = new QTimer(card);
    timer->setObjectName(QStringLiteral("timAuto"));
    m.AddChild(card);
    timer->start(10000);

    m.Action("actCompactDB")->trigger();
    EXPECT_TRUE(childrenOff);
    EXPECT_TRUE(timerOff);
    EXPECT_EQ(searches, 0);
    EXPECT_EQ(Ui.Boxes.back().Text, "データベース最適化の実行中です。\r\n終了してから実行して下さい。");
    EXPECT_FALSE(m.mdiArea->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(MainLogged("「DB最適化」起動"));
    // The same command again after the guard is gone: now the factory runs, so the refusal was
    // tied to the busy period.
    m.Action("actRaceSearchShow")->trigger();
    EXPECT_EQ(searches, 1);
}

// A race or automatic-operation window that notes the live changes it hears.
class TLiveChild : public QWidget, public TRaceChangeReceiver, public TScreenLogReceiver {
public:
    explicit TLiveChild(const char* name) { setObjectName(QString::fromLatin1(name)); }
    // One line of text for each notification, with its values, so a test can compare content and
    // order together.
    std::vector<std::string> Heard;
    void ReflectHassoJikokuChange(const THassoJikokuChange& c) override {
        Heard.push_back("time " + c.JyoCd + " " + std::to_string(c.RaceNum) + " " + std::to_string(c.Hour) + ":" +
                        std::to_string(c.Minute));
    }
    void ReflectCourseChange(const TCourseChange& c) override {
        Heard.push_back("course " + std::to_string(c.TrackCd) + " " + std::to_string(c.Kyori));
    }
    // The words for the flags appear only when the flags are set: "x 0 timed" means no blank
    // lines, timed and not indented.
    void AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented) override {
        Heard.push_back(text + " " + std::to_string(blankLines) + (timed ? " timed" : "") + (indented ? " indented" : ""));
    }
};

TEST_F(MainWindow, LiveChangesReachTheOpenRaceWindowsByFormName) {
    TfrmMain& m = Start();
    const THassoJikokuChange time{"05", 11, EncodeDate(2024, 6, 2), 15, 45};
    const TCourseChange course{"05", 11, EncodeDate(2024, 6, 2), 24, 1800};
    // With no window open nothing is told.
    LinkWindowHooks().DenmaHassoJikokuChange(time);
    // These calls are made with no child open and must simply return; an implementation that
    // expected a window would fail here.
    LinkWindowHooks().RaceBrowseCourseChange(course);
    LinkWindowHooks().AutoHandleScreenLog("x");
    auto* card = new TLiveChild("frmDenma");
    auto* list = new TLiveChild("frmRaceBrowse");
    auto* autoRun = new TLiveChild("frmAutoHandle");
    auto* other = new TProbeChild("frmRaceSearch");
    // The list type is spelled out because the pointers have different classes, from which the
    // compiler could not deduce one element type.
    for (QWidget* w : std::initializer_list<QWidget*>{card, list, autoRun, other}) m.AddChild(w);
    LinkWindowHooks().DenmaHassoJikokuChange(time);
    LinkWindowHooks().RaceBrowseHassoJikokuChange(time);
    LinkWindowHooks().RaceBrowseCourseChange(course);
    LinkWindowHooks().AutoHandleScreenLog("速報馬体重取得エラー：-900");
    // The card hears the time but not the course change, since the course change was sent only
    // through the hook for the race list.
    EXPECT_EQ(card->Heard, std::vector<std::string>{"time 05 11 15:45"});
    EXPECT_EQ(list->Heard, (std::vector<std::string>{"time 05 11 15:45", "course 24 1800"}));
    // The hook passes a text alone; the window receives it with no blank lines, timed and not
    // indented.
    EXPECT_EQ(autoRun->Heard, std::vector<std::string>{"速報馬体重取得エラー：-900 0 timed"});
    EXPECT_TRUE(other->Calls.empty());
}

TEST_F(MainWindow, TheJVLinkSettingsCommandSaysWhenNoDialogCanBeShown) {
    // Captured by reference in the wiring below, so changing it between two triggers changes what
    // the same command gets back.
    int answer = 0;
    TShellWiring w = TfrmMain::DefaultWiring();
    w.JvLinkProperties = [&] { return answer; };
    TfrmMain& m = Start("", w);
    Ui.Boxes.clear();
    m.Action("actJvLinkProperties")->trigger();
    EXPECT_TRUE(Ui.Boxes.empty());  // shown: nothing more to say
    answer = -100;                  // no dialog on this desktop
    m.Action("actJvLinkProperties")->trigger();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // The negative code is both the reason for the box and the source of its second line, through
    // JVLinkErrorText.
    EXPECT_EQ(Ui.Boxes[0].Text, "JV-Linkの設定画面を表示できません。\r\n" + JVLinkErrorText(-100));
    EXPECT_TRUE(MainLogged("「JV-Linkプロパティ」起動"));
}

// A WIN5 day that fails at a chosen step, or hands over its record.
struct TFakeWin5Day : TNaviDayRace {
    // Zero means success, so a test sets only the step that is to fail.
    int LatestRc = 0, RecordRc = 0;
    // Not owned. It must be set before either method is called, and the list must outlive this
    // object.
    std::vector<std::string>* Trace = nullptr;
    int GetLatestDate(TDateTime& date, std::string&) override {
        // Noted before the result is returned, so a step that fails still shows up as reached.
        Trace->push_back("latest");
        date = EncodeDate(2024, 6, 2);
        return LatestRc;
    }
    int ReadRecord(const std::string&, std::string& record, TDateTime) override {
        Trace->push_back("record");
        // The record is filled in even when RecordRc reports a failure. A caller that ignored the
        // code would go on to open the window, and the trace would show it.
        record = "WF2";
        return RecordRc;
    }
};

// Each row ends one step later. With -902 from the date lookup the record is never read; with -902
// from the record no window opens; with two zeros the record and the date of 2 June 2024 reach the
// window factory.
TEST_F(MainWindow, Win5NavigationOpensOnlyOnARecordOfTheDay) {
    struct TRow {
        int LatestRc, RecordRc;
        std::vector<std::string> Trace;
        bool Opened;
    } rows[] = {{-902, 0, {"latest"}, false},
                {0, -902, {"latest", "record"}, false},
                {0, 0, {"latest", "record", "open WF2 20240602"}, true}};
    for (const TRow& r : rows) {
        std::vector<std::string> trace;
        TShellWiring w = TfrmMain::DefaultWiring();
        ASSERT_TRUE(w.RaceWin5 && w.BakenNaviWin5);
        // Gives the command a new fake day for each call, set up with the row's results and
        // sharing the row's trace.
        w.RaceWin5 = [&]() -> std::unique_ptr<TNaviDayRace> {
            auto race = std::make_unique<TFakeWin5Day>();
            race->LatestRc = r.LatestRc;
            race->RecordRc = r.RecordRc;
            race->Trace = &trace;
            return race;
        };
        w.BakenNaviWin5 = [&](const std::string& record, TDateTime date) -> QWidget* {
            trace.push_back("open " + record + " " + FormatDateTime("yyyymmdd", date));
            auto* f = new QWidget;
            f->setObjectName("frmBakenNaviWin5");
            return f;
        };
        TfrmMain& m = Start("", w);
        ASSERT_TRUE(m.Action("actBakenNaviWin5Show")->isEnabled());
        // The date dialog is answered with the preset day.
        QTimer::singleShot(0, [] {
            // The timer fires in the dialog's event loop and confirms it. If no modal dialog is
            // up, the cast gives null and nothing happens.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) EndModal(*d, TMsgResult::OK);
        });
        m.Action("actBakenNaviWin5Show")->trigger();
        // Comparing the whole trace proves the order of the steps and also that nothing ran after
        // the one that failed.
        EXPECT_EQ(trace, r.Trace);
        const auto subs = m.mdiArea->subWindowList();
        EXPECT_EQ(subs.size(), r.Opened ? 1 : 0);
        if (r.Opened && !subs.empty()) {
            EXPECT_EQ(subs.front()->widget()->objectName(), "frmBakenNaviWin5");
        }
        m.close();
        Main.reset();
    }
}

// A triple-umatan day whose latest line runs at a course; the area asked for
// its record is traced.
struct TFakeTripleUmatanDay : TNaviDayRace {
    std::string Course;
    std::vector<std::string>* Trace = nullptr;
    // Unlike the WIN5 fake, this one also hands back a course code, from which the command must
    // work out the area it asks for.
    int GetLatestDate(TDateTime& date, std::string& jyoCode) override {
        date = EncodeDate(2024, 6, 3);
        jyoCode = Course;
        return 0;
    }
    // Traces the area and date it was asked for; the date lookup is not traced, so a full run
    // leaves two entries.
    int ReadRecord(const std::string& area, std::string& record, TDateTime date) override {
        Trace->push_back("record " + area + " " + FormatDateTime("yyyymmdd", date));
        record = "TU7";
        return 0;
    }
};

// Course 30 must lead to a request for area 3 and course 44 to one for area 4. The record that
// comes back is then passed unchanged to the window factory.
TEST_F(MainWindow, TripleUmatanNavigationAsksTheAreaOfTheLatestCourse) {
    struct TRow {
        const char* Course;
        const char* Area;
    } rows[] = {{"30", "3"}, {"44", "4"}};
    for (const TRow& r : rows) {
        std::vector<std::string> trace;
        TShellWiring w = TfrmMain::DefaultWiring();
        ASSERT_TRUE(w.RaceTripleUmatan && w.BakenNaviTripleUmatan);
        w.RaceTripleUmatan = [&]() -> std::unique_ptr<TNaviDayRace> {
            auto race = std::make_unique<TFakeTripleUmatanDay>();
            race->Course = r.Course;
            race->Trace = &trace;
            return race;
        };
        w.BakenNaviTripleUmatan = [&](const std::string& record, TDateTime) -> QWidget* {
            trace.push_back("open " + record);
            auto* f = new QWidget;
            f->setObjectName("frmBakenNaviTripleUmatan");
            return f;
        };
        TfrmMain& m = Start("583", w);
        QAction* a = m.Action("actBakenNaviTripleUmatanShow");
        ASSERT_TRUE(a->isVisible() && a->isEnabled());
        QTimer::singleShot(0, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) EndModal(*d, TMsgResult::OK);
        });
        a->trigger();
        EXPECT_EQ(trace, (std::vector<std::string>{std::string("record ") + r.Area + " 20240603", "open TU7"}));
        // Open: the command shows the window instead of asking again.
        a->trigger();
        // Still two entries, so neither the record nor the factory was asked again. No timer is
        // waiting to answer a dialog this time, so a dialog opening here would hold up the test.
        EXPECT_EQ(trace.size(), 2u);
        EXPECT_EQ(m.mdiArea->subWindowList().size(), 1);
        EXPECT_TRUE(MainLogged("[メインフォーム] 「voreゲーショントリプル馬単」起動"));
        m.close();
        Main.reset();
    }
}

TEST_F(MainWindow, HelpPagesOpenTheirSettings) {
    TfrmMain& m = Start();
    // Set after the start, which shows that the command reads the setting when it is triggered and
    // keeps no earlier copy.
    gConfig->ManualUrl = "https://manual.test/";
    m.Action("actManual")->trigger();
    m.Action("actInetId")->trigger();
    ASSERT_EQ(Ui.Opened.size(), 2u);
    EXPECT_EQ(Ui.Opened[0], "https://manual.test/");
    EXPECT_EQ(Ui.Opened[1], "https://www.ipat.jra.go.jp/");
    // Pages that open produce no message; this also leaves the list of boxes empty for the failure
    // below.
    EXPECT_TRUE(Ui.Boxes.empty());

    // No web browser opens the page: a box says so, with the address.
    Ui.OpenResult = false;
    m.Action("actManual")->trigger();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text,
              "Webブラウザでページを開けませんでした。\r\nWebブラウザがインストールされているかご確認ください。\r\n\r\n"
              "アドレス = https://manual.test/");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
}

#include "TestFormMain.moc"

// The index-download command opens the dialog of the link the program has,
// on the index of the last download, modally.
TEST_F(MainWindow, TheIndexDownloadCommandOpensTheDialogOfTheLink) {
    TfrmMain& m = Start();
    // One window serves both rounds, so the command has to look at the setting each time it is
    // triggered.
    for (bool jv : {true, false}) {
        SCOPED_TRACE(jv);
        gConfig->JVLinkEnabled = jv;
        // New for each round. If no dialog appears it stays empty, and the comparison fails
        // instead of passing on the name from the round before.
        QString opened;
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = w->objectName();
                // Ends the modal loop; without it the trigger below would not return.
                w->close();
            }
        });
        m.Action("actQvImport")->trigger();
        EXPECT_EQ(opened, jv ? QStringLiteral("frmDownloadJV") : QStringLiteral("frmDownload"));
    }
    EXPECT_TRUE(MainLogged("[メインフォーム] 「指数データのインポート」起動"));
}

TEST_F(MainWindow, RakutenCommandsReachTheSimulatedService) {
    // The service set is a local and is destroyed before the fixture's main window, so the close
    // that logs out happens inside the test, while the services still exist.
    TVotingServiceSet services(true, Config->AppDir);
    ASSERT_NE(services.Simulator(), nullptr);
    std::vector<TSimJournalEntry>& journal = services.Simulator()->Journal;
    // Returns the names of the calls since the last use and empties the journal, so each check
    // sees only what its own command caused.
    auto calls = [&] {
        std::vector<std::string> out;
        for (const TSimJournalEntry& e : journal) out.push_back(e.Call);
        journal.clear();
        return out;
    };
    TfrmMain& m = Start();
    m.show();
    ASSERT_FALSE(m.Terminated());
    gConfig->SelectedRakuten = {"rakuid01", "rakupass", "1234"};
    ASSERT_TRUE(m.Action("actRakutenNyukin")->isEnabled());
    ASSERT_TRUE(m.Action("actRakutenAccountChange")->isEnabled());

    m.Action("actRakutenNyukin")->trigger();
    EXPECT_EQ(calls(), (std::vector<std::string>{"Login", "Deposit", "Logout"}));
    EXPECT_TRUE(MainLogged("[メインフォーム] 「楽天入金」起動"));
    // The balance has grown by exactly one deposit, so the command not only made the call but did
    // so once.
    EXPECT_EQ(services.Simulator()->Account(TSimService::Rakuten).Gendogaku,
              TVoteSimulator::StartBalance + TRakutenSimulator::DepositAmount);
    m.Action("actRakutenAccountChange")->trigger();
    // The account change logs in and stays logged in, unlike the deposit, which ends with its own
    // logout.
    EXPECT_EQ(calls(), std::vector<std::string>{"Login"});

    // A session held at shut-down is logged out.
    gConfig->RakutenInUse = true;
    m.close();
    // The deposit's logout has already been taken out of the journal, so this one can only come
    // from closing the window.
    EXPECT_EQ(calls(), std::vector<std::string>{"Logout"});
}
