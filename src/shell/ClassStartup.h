#pragma once
// What the main window does at start-up and shut-down, apart from its
// widgets: the start checks, the working folders, the clean-up of old files,
// the visibility of the commands, the broadcast targets, the tiling of the
// child windows, the date-driven navigation and the link caches. The window
// (FormMain) supplies the window side through TShellHost and stays thin.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UnitGeneral.h"
#include "platform/DateTime.h"
#include "platform/LinkControl.h"

class TConfig;
class TFileLock;
class TErrorLog;
class TSisu;

// Tag of the main window's trace lines.
inline constexpr const char* MainFormTag = "メインフォーム";
inline constexpr const char* ApplicationTitle = "QV☆VALMOR!";
inline constexpr const char* MainFormCaption = "QV☆VALMOR!S";

// The lock file in the program folder that a running program holds.
inline constexpr const char* FolderLockFileName = "qvvalmor.lock";

// Created under the program folder at start, in this order.
extern const std::array<const char*, 9> WorkingFolders;
// Creates the missing ones (with their parents); one that cannot be created
// is left to the window that needs it.
void CreateWorkingFolders(const std::string& appDir);

// True when the control of the kind can be created; it is released at once.
bool LinkControlCreatable(TLinkKind kind);
// True when a file can be created (and removed again) in the folder.
bool IsFolderWritable(const std::string& folder);
// A version property ("0490") below the minimum; an empty one passes.
bool VersionTooOld(const std::string& version, const std::string& minimum);
// The major version of a link control from its version property: the second
// character as a digit ("0330" gives 3), 0 when it is none.
int LinkMajorVersion(const std::string& versionProperty);

// Shut-down clean-up in the program folder: application logs Log/Log<yyyymmdd>*.txt
// and voting-library logs IpatLog/Ipat<yyyymmdd>*.txt older than logDays,
// live-data day folders Sokuho/<yyyymmdd> older than sokuhoDays (their files
// deleted, then the folder removed). Older means today minus the named date
// is more than the days; a period below 1 keeps everything. Names without a valid date are skipped; nothing
// here throws.
void DeleteOldFiles(const std::string& appDir, int logDays, int sokuhoDays, TDateTime today);

// What reaches the event loop: a beep and a log line, no box.
void ReportMainException(const std::string& message);
// One delivery of the event loop; an exception escaping it is reported as
// above and the delivery counts as not handled.
bool RunGuarded(const std::function<bool()>& deliver);

// The web addresses the main window opens; all are settings.
std::string UmaConnInstallerUrl();
std::string ManualUrl();
std::string MemberSiteUrl();
std::string NarDataUrl();
std::string IpatWebUrl();

// ---- Commands ----

// Which commands are shown and enabled.
struct TActionVisibility {
    bool ToolBar = false;       // the tool bar
    bool StartMenu = false;     // the menu "スタート(&S)"
    bool Win5 = false;          // the three WIN5 items and buttons
    bool TripleUmatan = false;  // the two triple-umatan items and buttons
    bool JVCommands = false;    // JRA import, JRA predicted odds, JV-Link properties
    bool NVCommands = false;    // NAR import, NAR predicted odds, UmaConn properties, Rakuten deposit
    bool operator==(const TActionVisibility&) const = default;
};
TActionVisibility ActionVisibility(bool toolBarSetting, const std::string& startMode, bool jvLinkEnabled,
                                   bool nvLinkEnabled);

// Broadcasts: each open child window whose form name is listed gets the
// named operation called.
enum class TBroadcast { DataImport, KubunChange, ConfigChange };
struct TBroadcastTarget {
    const char* FormName;
    const char* Method;
};
const std::vector<TBroadcastTarget>& BroadcastTargets(TBroadcast kind);

// Child windows whose long step pumps events with their own objects in use:
// while the named query (a Q_INVOKABLE bool) answers true, the program does
// not end and shows the text.
struct TRunningChild {
    const char* FormName;
    const char* Method;
    const char* Refusal;
};
const std::vector<TRunningChild>& RunningChildren();

// Tiling of the child windows in a client area: horizontal stacks them one
// above another at full width, vertical puts them side by side at full
// height; the last one takes what division leaves over.
struct TTileRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TTileRect&) const = default;
};
std::vector<TTileRect> TileRects(int count, const TTileRect& area, bool horizontal);

// Date-driven navigation (WIN5, triple umatan): the day-level race object
// finds the latest day and reads that day's record; both show their own box
// on a failure and return its non-zero code.
class TNaviDayRace {
public:
    virtual ~TNaviDayRace() = default;
    // jyoCode: the course of that day where the race object knows one.
    virtual int GetLatestDate(TDateTime& date, std::string& jyoCode) = 0;
    // area: "4" 南関東 or "3" 門別 for triple umatan, "" for WIN5.
    virtual int ReadRecord(const std::string& area, std::string& record, TDateTime date) = 0;
};
// The WIN5 day: the latest day of the WIN5 file not after today and the
// day's record, through the WIN5 model.
class TNaviDayRaceWin5 : public TNaviDayRace {
public:
    int GetLatestDate(TDateTime& date, std::string& jyoCode) override;
    int ReadRecord(const std::string& area, std::string& record, TDateTime date) override;
};
// The triple-umatan day: the latest line of the triple-umatan file with its
// course, and the day's line of the chosen area ("4" 南関東, "3" 門別).
class TNaviDayRaceTripleUmatan : public TNaviDayRace {
public:
    int GetLatestDate(TDateTime& date, std::string& jyoCode) override;
    int ReadRecord(const std::string& area, std::string& record, TDateTime date) override;
};
struct TNaviDayAnswer {
    bool Ok = false;
    TDateTime Date;
    std::string Area;
};
struct TNaviDaySteps {
    std::function<std::unique_ptr<TNaviDayRace>()> CreateRace;
    // The date dialog preset with the day (and the course where asked).
    std::function<TNaviDayAnswer(TDateTime preset, const std::string& jyoCode)> AskDate;
    // Creates, fills and shows the navigation window.
    std::function<void(const std::string& record, TDateTime date)> OpenWindow;
};
// Runs the steps; true when the window was opened. The race object is freed
// before the window opens.
bool RunNaviDay(const TNaviDaySteps& steps);

// Link caches: the folders data and cache under the control's save path are
// emptied. A save path that is empty, the root or the home folder is never
// touched.
enum class TCacheSavePath { Usable, Missing, Unsafe };
TCacheSavePath CheckCacheSavePath(const std::string& savePath);
// The command after its confirmation: boxes as the user sees them.
// beginProgress / endProgress show and close the wait window; savePath asks
// the link window (and may throw).
void DeleteLinkCache(TLinkKind kind, const std::function<void()>& beginProgress,
                     const std::function<void()>& endProgress, const std::function<std::string()>& savePath);
// The confirmation; true on Yes.
bool ConfirmDeleteLinkCache(TLinkKind kind);

// ---- Start-up and shut-down ----

// The window side of start-up and shut-down.
struct TWindowPlacement {
    int Top = 0, Left = 0, Height = 0, Width = 0;
    bool Maximized = false;
};

class TShellHost {
public:
    virtual ~TShellHost() = default;
    // Creates the JV-Link window when missing, asks its creation status and
    // frees it again (also when asking raises).
    virtual int JVLinkCreationStatus() = 0;
    virtual void ShowSplash(const std::string& versionText) = 0;
    virtual void SetActionVisible() = 0;
    virtual void SetupDatabase() = 0;
    virtual void SplashStartupDone() = 0;
    // First showing.
    virtual void CreateProgress() = 0;
    // The JV-Link window created when missing; its maintenance probe and the
    // control's version property.
    virtual int JVCheckOpen() = 0;
    virtual std::string JVVersion() = 0;
    // The NV-Link side: created when missing; the control's version property.
    virtual std::string NVVersion() = 0;
    virtual void SetRakutenAccountChangeVisible(bool visible) = 0;
    virtual void ApplyPlacement(const TWindowPlacement& placement) = 0;
    // Shut-down.
    virtual void CloseChildren() = 0;
    virtual TWindowPlacement CurrentPlacement() = 0;
    virtual void FreeProgress() = 0;
    virtual void FreeJVLink() = 0;
    // Logs out of Rakuten first when asked; then frees the NV-Link window.
    virtual void FreeNVLink(bool rakutenLogout) = 0;
    // The application is to end (the event loop stops or never starts).
    virtual void EndApplication() = 0;
};

// Creation, first showing and closing of the main window, and the global
// objects that live between them (gConfig, gErrorLog, gSisu).
class TShellLife {
public:
    explicit TShellLife(TShellHost& host);
    ~TShellLife();
    TShellLife(const TShellLife&) = delete;
    TShellLife& operator=(const TShellLife&) = delete;

    // The window's creation; false when the program ends before showing. A
    // second start on a program folder in use is refused before the settings
    // are read, naming the folder.
    bool FormCreate(const std::string& startMode);
    // The first showing; false when the program ends.
    bool FormShow();
    // The window's closing; runs once.
    void FormClose();
    // The terminate command: closes (the shut-down steps) and ends.
    void Terminate();
    // The JV-Link start check: true when the program must end.
    bool CheckJVLink();

    // Also shared with the other subsystems (MainStartMode) until the close.
    std::string StartMode;
    int NVMajorVersion = 0;
    bool Terminated() const { return terminated_; }
    bool Closed() const { return closed_; }

    // Decides whether the program folder can be written; tests replace it.
    std::function<bool(const std::string&)> FolderWritable = IsFolderWritable;

private:
    TShellHost& host_;
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<TErrorLog> log_;
    std::unique_ptr<TFileLock> folderLock_;  // one program per program folder
    std::unique_ptr<TSisu> sisu_;
    bool closed_ = false;
    bool terminated_ = false;
    bool startModeShared_ = false;  // this life published StartMode
    void FreeGlobals();
};
