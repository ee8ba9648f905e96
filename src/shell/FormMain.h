#pragma once
// The MDI main window: menus, tool bar, commands and broadcasts. Start-up and
// shut-down run in TShellLife (ClassStartup.h); this window is its host.
//
// Windows of other subsystems are reached through TShellWiring, filled in one
// place (WireSubsystems in FormMain.cpp). A command whose entry is empty is
// shown disabled. Broadcasts call the named operation of each open child of
// the listed form name; child windows declare those operations Q_INVOKABLE
// (or as Q_SLOTS) under the names BroadcastTargets gives.
#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/ClassStartup.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

struct TShellWiring {
    // MDI children: create the window (objectName = its form name); the
    // main window adds it to its area and shows it.
    std::function<QWidget*()> RaceSearch, BakenSimulation, ShushiKanri, ShushiKanriWin5, AutoHandle,
        BakenSimulationWin5, BakenSimulationTripleUmatan;
    // Date-driven navigation: the day-level race object, and the window
    // created and filled for the chosen day.
    std::function<std::unique_ptr<TNaviDayRace>()> RaceWin5, RaceTripleUmatan;
    std::function<QWidget*(const std::string& record, TDateTime date)> BakenNaviWin5, BakenNaviTripleUmatan;
    // Modal dialogs: create, prepare, show modally and free (also when
    // showing raises).
    std::function<void()> YosoOdds, YosoOddsNV, ImportSisu, JusokuRitsuSaikeisan, BackUpDB, DeleteRecord,
        IpatNinshoCode;
    std::function<void(const std::string& sisuCode)> DownloadJV, Download;
    std::function<bool()> OptionSetting;  // true when closed with OK
    std::function<void()> CompactDB;
    // The JV-Link window (created when missing by each of these).
    std::function<int()> JVLinkCreationStatus;  // creates, asks, frees again
    std::function<int()> JVCheckOpen;
    std::function<std::string()> JVVersion, JVSavePath;
    std::function<void()> JvImport, FreeJVLink;
    // The control's own settings dialog; its result (0 shown).
    std::function<int()> JvLinkProperties;
    // The NV-Link window.
    std::function<std::string()> NVVersion, NVSavePath;
    std::function<void()> NvImport, NvLinkProperties, RakutenNyukin, RakutenAccountChange;
    std::function<void(bool rakutenLogout)> FreeNVLink;
    // After the first showing: what an earlier run left to report (sends
    // whose result the vote logs may lack).
    std::function<void()> StartupReports;
};

class TfrmMain : public QMainWindow, public TShellHost {
    Q_OBJECT
public:
    // Runs the creation steps; when they end the program, Terminated() is
    // true and the window must not be shown.
    explicit TfrmMain(const std::string& startMode, TShellWiring wiring = DefaultWiring());
    ~TfrmMain() override;

    // What the built subsystems offer the main window.
    static TShellWiring DefaultWiring();

    bool Terminated() const { return life_.Terminated(); }
    const std::string& StartMode() const { return life_.StartMode; }
    TShellLife& Life() { return life_; }
    TShellWiring& Wiring() { return wiring_; }
    QMdiArea* MdiArea() const { return mdiArea; }

    // Adds a window of another subsystem as an MDI child and shows it.
    QMdiSubWindow* AddChild(QWidget* form);

    // True while a JRA or NAR import runs; the program does not end then.
    bool ImportRunning() const;

    // Visibility and enabled state of the commands.
    void SetActionVisible() override;
    // Calls the listed operation of each open child of the listed form names;
    // the child list is taken once at the start.
    void Broadcast(TBroadcast kind);
    // Tiles the children horizontally (one above another) or vertically.
    void TileChildren(bool horizontal);

    // Command handlers.
    void actTerminateExecute();
    void actJvImportExecute();
    void actNvImportExecute();
    void actJvLinkPropertiesExecute();
    void actNvLinkPropertiesExecute();
    void actRaceSearchShowExecute();
    void actBakenSimulationShowExecute();
    void actShushiKanriShowExecute();
    void actShushiKanriWin5ShowExecute();
    void actAutoHandleShowExecute();
    void actBakenNaviWin5ShowExecute();
    void actBakenSimulationWin5ShowExecute();
    void actBakenNaviTripleUmatanShowExecute();
    void actBakenSimulationTripleUmatanShowExecute();
    void actFormYosoOddsExecute();
    void actFormYosoOddsNVExecute();
    void actQvImportExecute();
    void actGaibuSisuImportExecute();
    void actJusokuRitsuSaikeisanExecute();
    void actCompactDBExecute();
    void actBackUpDBExecute();
    void actDeleteRecordExecute();
    void actJVDeleteCacheExecute();
    void actNVDeleteCacheExecute();
    void actIpatNinshoCodeShowExecute();
    void actRakutenNyukinExecute();
    void actRakutenAccountChangeExecute();
    void actOptionSettingShowExecute();
    void actAboutShowExecute();
    void actManualExecute();
    void actMemberSiteExecute();
    void actNarDataSiteExecute();
    void actInetIdExecute();
    void actTileHorizontalExecute();
    void actTileVerticalExecute();
    Q_INVOKABLE void actBroadcastDataImportExecute();
    Q_INVOKABLE void actBroadcastKubunChangeExecute();
    Q_INVOKABLE void actBroadcastConfigChangeExecute();

    // Actions by name ("actJvImport"), menus ("mnuStart") and tool buttons.
    QAction* Action(const char* name) const;
    QMenu* Menu(const char* name) const;
    QToolBar* toolbarMain = nullptr;
    QMdiArea* mdiArea = nullptr;

    // TShellHost
    int JVLinkCreationStatus() override;
    void ShowSplash(const std::string& versionText) override;
    void SetupDatabase() override;
    void SplashStartupDone() override;
    void CreateProgress() override;
    int JVCheckOpen() override;
    std::string JVVersion() override;
    std::string NVVersion() override;
    void SetRakutenAccountChangeVisible(bool visible) override;
    void ApplyPlacement(const TWindowPlacement& placement) override;
    void CloseChildren() override;
    TWindowPlacement CurrentPlacement() override;
    void FreeProgress() override;
    void FreeJVLink() override;
    void FreeNVLink(bool rakutenLogout) override;
    void EndApplication() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    QTimer* RaceCardTimer() const;
    bool RefuseEndWhileImporting();
    // A child of RunningChildren() in its long step: its refusal is shown.
    bool RefuseEndWhileChildRuns();
    QAction* MakeAction(const char* name, const char* caption, void (TfrmMain::*handler)());
    void AddToolButton(const char* name, const char* caption, QAction* action);
    void Log(const char* command);
    // The one-instance child: brought forward when open, else created by
    // the factory; false when it could not be had.
    QMdiSubWindow* ShowChild(const char* formName, const std::function<QWidget*()>& create, bool atOrigin);
    QMdiSubWindow* FindChild(const char* formName) const;
    void RunNaviDay(const std::function<std::unique_ptr<TNaviDayRace>()>& race,
                    const std::function<QWidget*(const std::string&, TDateTime)>& window, bool tripleUmatan);
    void AfterSisuImport();
    void UpdateWindowMenu();
    void UpdateTileEnabled();
    void SetEnabledIfWired(const char* action, bool rule, bool wired);

    TShellWiring wiring_;
    TShellLife life_;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::map<std::string, QToolButton*> buttons_;
    QMenu* windowMenu_ = nullptr;
    QAction* windowListSeparator_ = nullptr;
    bool shown_ = false;
    bool ending_ = false;
};

// The main window, from the program block to the end.
extern TfrmMain* frmMain;
