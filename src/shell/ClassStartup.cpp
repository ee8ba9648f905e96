/*
 * Runs the main window's life from creation to closing and holds the logic behind its commands,
 * reaching widgets only through the host interface and callbacks. Creation takes the folder lock,
 * loads the settings, opens the log, probes the link controls and loads the item list; the first
 * showing then checks the control versions and restores the placement. Closing runs once, saves
 * the settings, and frees the link windows before the log and settings they report through. A
 * refused start frees those objects on the way out, so callers must stop as soon as a step returns
 * false. The remaining functions are independent helpers that read the shared settings and log
 * through their global pointers.
 */
#include "shell/ClassStartup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "race/ClassRaceTripleUmatan.h"
#include "race/ClassRaceWin5.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralFiles.h"
#include "index/ClassSisu.h"
#include "index/UnitInetUtility.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/UiServices.h"

namespace fs = std::filesystem;

const std::array<const char*, 9> WorkingFolders{"Log",
                                                "Sokuho",
                                                "Temp",
                                                "FukuImage",
                                                "CourseImage",
                                                "SimulationJoken",
                                                "SimulationJokenWin5",
                                                "SimulationJokenTripleUmatan",
                                                "AutoHandle"};

void CreateWorkingFolders(const std::string& appDir) {
    for (const char* name : WorkingFolders) {
        const std::string folder = appDir + "/" + name;
        if (!DirectoryExists(folder)) ForceDirectories(folder);
    }
}

// An exception during creation gives the same answer as a null result, so start-up carries on
// without that link. The temporary control is destroyed at the end of the return expression.
bool LinkControlCreatable(TLinkKind kind) {
    try {
        return CreateLinkControl(kind) != nullptr;
    } catch (...) {
        return false;
    }
}

// Creates a real file instead of reading permission bits, which would miss a read-only mount.
// mkstemp writes the unique name over the X's in probe, so unlink removes exactly the file just
// created.
bool IsFolderWritable(const std::string& folder) {
    if (folder.empty() || !DirectoryExists(folder)) return false;
    std::string probe = (ToPath(folder) / ".qvvalmor-write-XXXXXX").string();
    int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

// The comparison is by text, which follows numeric order because both sides are zero-padded to the
// same width: "0489" is below "0490", while "0490" itself passes.
bool VersionTooOld(const std::string& version, const std::string& minimum) {
    return !version.empty() && version < minimum;
}

int LinkMajorVersion(const std::string& versionProperty) {
    if (versionProperty.size() < 2) return 0;
    const char c = versionProperty[1];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

namespace {

// The date that the name carries at the 0-based offset, when it is one.
bool DateInName(const std::string& name, size_t at, TDateTime& date) {
    // The length and digit tests come first so that substr and stoi cannot throw; stoi alone would
    // also accept blanks and signs. "Log20240131.txt" with at = 3 gives 2024, 1 and 31, while
    // 20240230 has the right form but is left to TryEncodeDate to refuse.
    if (name.size() < at + 8) return false;
    for (size_t i = at; i < at + 8; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    const int y = std::stoi(name.substr(at, 4));
    const int m = std::stoi(name.substr(at + 4, 2));
    const int d = std::stoi(name.substr(at + 6, 2));
    return TryEncodeDate(y, m, d, date);
}

// Counts whole days, with the time of day dropped from today. With days = 30 on 31 January, a file
// of 1 January has age 30 and stays, and one of 31 December has age 31 and goes. A future date
// gives a negative age and stays.
bool OlderThan(TDateTime date, TDateTime today, int days) {
    if (days < 1) return false;  // a period below one day keeps everything
    const int64_t age = static_cast<int64_t>(DateOf(today).Value) - static_cast<int64_t>(date.Value);
    return age > days;
}

bool HasTxtExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // The unsigned char parameter matters: tolower is undefined for the negative char values that
    // bytes of Japanese file names can have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".txt";
}

// Dated text files directly in the folder, named prefix + yyyymmdd...
void DeleteOldLogs(const std::string& folder, const std::string& prefix, int days, TDateTime today) {
    std::error_code ec;
    fs::directory_iterator it(ToPath(folder), ec), end;
    // Paths are gathered first and removed after the loop, so the directory does not change under
    // its own iterator. A folder that cannot be opened sets ec, and the loop then never starts.
    std::vector<fs::path> doomed;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !HasTxtExtension(name)) continue;
        TDateTime date;
        if (DateInName(name, prefix.size(), date) && OlderThan(date, today, days)) doomed.push_back(it->path());
    }
    for (const fs::path& p : doomed) fs::remove(p, ec);
}

void DeleteOldSokuhoFolders(const std::string& folder, int days, TDateTime today) {
    std::error_code ec;
    fs::directory_iterator it(ToPath(folder), ec), end;
    std::vector<fs::path> doomed;
    for (; !ec && it != end; it.increment(ec)) {
        // The link test is needed because is_directory follows links: a dated link to a folder
        // elsewhere would otherwise have that folder's files deleted.
        if (it->is_symlink(ec) || !it->is_directory(ec)) continue;
        const std::string name = it->path().filename().string();
        TDateTime date;
        // The name must be the date and nothing more, so "20240131" qualifies and "20240131_bak"
        // is kept whatever its age.
        if (name.size() == 8 && DateInName(name, 0, date) && OlderThan(date, today, days)) doomed.push_back(it->path());
    }
    for (const fs::path& p : doomed) {
        DeleteFolderFiles(PathToString(p));
        fs::remove(p, ec);  // only when nothing else is left inside
    }
}

}  // namespace

// Each of the three clean-ups has its own try block, so a failure in one does not keep the others
// from running, and none can interrupt the closing of the program.
void DeleteOldFiles(const std::string& appDir, int logDays, int sokuhoDays, TDateTime today) {
    try {
        DeleteOldLogs(appDir + "/Log", "Log", logDays, today);
    } catch (...) {
    }
    try {
        DeleteOldLogs(appDir + "/IpatLog", "Ipat", logDays, today);
    } catch (...) {
    }
    try {
        DeleteOldSokuhoFolders(appDir + "/Sokuho", sokuhoDays, today);
    } catch (...) {
    }
}

void ReportMainException(const std::string& message) {
    UiServices().Beep();
    // The log exists only between start-up and shut-down; outside that span the beep is all that
    // remains.
    if (gErrorLog) gErrorLog->Add(message);
}

bool RunGuarded(const std::function<bool()>& deliver) {
    try {
        return deliver();
    } catch (const std::exception& e) {
        ReportMainException(e.what());
    } catch (...) {
        ReportMainException("Unknown exception");
    }
    return false;
}

// Trailing slashes are stripped from the configured host because the path brings its own: "host",
// "host/" and "host//" all give the same address.
std::string UmaConnInstallerUrl() {
    std::string host = gConfig ? gConfig->UmaConnInstallerHost : std::string();
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/NAR-VAN/UmaConn/UmaConn.msi";
}
std::string ManualUrl() { return gConfig ? gConfig->ManualUrl : std::string(); }
std::string MemberSiteUrl() { return gConfig ? gConfig->MemberSiteUrl : std::string(); }
std::string NarDataUrl() { return gConfig ? gConfig->NarDataSiteUrl : std::string(); }
std::string IpatWebUrl() { return gConfig ? gConfig->IpatWebUrl : std::string(); }

// ---- Commands ----

TActionVisibility ActionVisibility(bool toolBarSetting, const std::string& startMode, bool jvLinkEnabled,
                                   bool nvLinkEnabled) {
    // The tool bar and the start menu are alternatives, so exactly one of them is shown. The
    // triple-umatan commands depend on the start mode alone, not on a setting or a link control.
    TActionVisibility v;
    v.ToolBar = toolBarSetting;
    v.StartMenu = !toolBarSetting;
    v.Win5 = true;
    v.TripleUmatan = startMode == HiddenModeCode;
    v.JVCommands = jvLinkEnabled;
    v.NVCommands = nvLinkEnabled;
    return v;
}

// The lists are function-local statics, so the returned reference stays valid while the program
// runs. Form and method names are plain strings the compiler cannot check: renaming a window or
// its operation means changing it here too.
const std::vector<TBroadcastTarget>& BroadcastTargets(TBroadcast kind) {
    static const std::vector<TBroadcastTarget> dataImport{{"frmRaceSearch", "ReloadSchedule"},
                                                          {"frmRaceBrowse", "RefreshPage"},
                                                          {"frmDenma", "ReloadRace"},
                                                          {"frmSeiseki", "Redisplay"}};
    static const std::vector<TBroadcastTarget> kubunChange{{"frmDenma", "ReflectSisuKubunChange"}};
    static const std::vector<TBroadcastTarget> configChange{
        {"frmRaceBrowse", "RefreshPage"},
        {"frmDenma", "ReflectConfigChange"},
        {"frmBakenNavi", "ReflectConfigChange"},
        {"frmAutoHandle", "RefreshJokenList"},
        {"frmBakenSimulation", "ReflectConfigChange"},
        {"frmBakenSimulationWin5", "ReflectConfigChange"},
        {"frmBakenNaviWin5", "ReflectConfigChange"},
        {"frmBakenSimulationTripleUmatan", "ReflectConfigChange"},
        {"frmBakenNaviTripleUmatan", "ReflectConfigChange"}};
    switch (kind) {
        case TBroadcast::DataImport: return dataImport;
        case TBroadcast::KubunChange: return kubunChange;
        case TBroadcast::ConfigChange: return configChange;
    }
    // Reached only by a value outside the enumeration; the switch handles the three named ones.
    return dataImport;
}

// These names are strings as well and must match the windows' own form and query names. Each
// refusal text names the activity that keeps the program open.
const std::vector<TRunningChild>& RunningChildren() {
    static const std::vector<TRunningChild> children{
        {"frmBakenSimulation", "IsRunning", "馬券シミュレーション実行中は終了できません。"},
        {"frmAutoHandle", "IsRunning", "自動運転中は終了できません。"},
        {"frmBakenSimulationWin5", "IsRunning", "馬券シミュレーションWIN5実行中は終了できません。"},
        {"frmBakenSimulationTripleUmatan", "IsRunning", "馬券シミュレーショントリプル馬単実行中は終了できません。"}};
    return children;
}

std::vector<TTileRect> TileRects(int count, const TTileRect& area, bool horizontal) {
    std::vector<TTileRect> out;
    if (count <= 0) return out;
    const int total = horizontal ? area.Height : area.Width;
    const int step = total / count;
    for (int i = 0; i < count; ++i) {
        // Starts are multiples of the truncated step, and the last size is measured from its start
        // to the edge. A height of 100 for 3 windows gives step 33, starts 0, 33 and 66, and sizes
        // 33, 33 and 34, so no strip stays uncovered.
        const int start = i * step;
        const int size = i == count - 1 ? total - start : step;
        if (horizontal)
            out.push_back({area.Left, area.Top + start, area.Width, size});
        else
            out.push_back({area.Left + start, area.Top, size, area.Height});
    }
    return out;
}

int TNaviDayRaceWin5::GetLatestDate(TDateTime& date, std::string& jyoCode) {
    // The WIN5 model supplies no course, so the code is cleared to keep a caller's earlier value
    // from reaching the date dialog.
    jyoCode.clear();
    return TRaceWin5::GetLatestWin5Date(date);
}

int TNaviDayRaceWin5::ReadRecord(const std::string&, std::string& record, TDateTime date) {
    return TRaceWin5::ReadWin5Record(record, date);
}

int TNaviDayRaceTripleUmatan::GetLatestDate(TDateTime& date, std::string& jyoCode) {
    return TRaceTripleUmatan::GetLatestTripleUmatanDate(date, jyoCode);
}

int TNaviDayRaceTripleUmatan::ReadRecord(const std::string& area, std::string& record, TDateTime date) {
    return TRaceTripleUmatan::ReadTripleUmatanRecord(area, record, date);
}

// Record and date are declared outside the inner block because they must outlive the race object,
// which is destroyed at the closing brace. Any non-zero code or a cancelled dialog ends the run
// before a window is opened.
bool RunNaviDay(const TNaviDaySteps& steps) {
    std::string record;
    TDateTime date;
    {
        std::unique_ptr<TNaviDayRace> race = steps.CreateRace();
        std::string jyoCode;
        if (race->GetLatestDate(date, jyoCode) != 0) return false;
        TNaviDayAnswer answer = steps.AskDate(date, jyoCode);
        if (!answer.Ok) return false;
        // From here the user's choice replaces the latest day, both for reading the record and for
        // the window.
        date = answer.Date;
        UiServices().ProcessMessages();
        if (race->ReadRecord(answer.Area, record, date) != 0) return false;
    }
    steps.OpenWindow(record, date);
    return true;
}

namespace {

const char* LinkName(TLinkKind kind) { return kind == TLinkKind::JV ? "JV-Link" : "UmaConn"; }

// Brings different spellings of a folder to one text. Links and ".." are resolved as far as the
// path exists; if that fails, only the text is tidied. Trailing slashes go, but the size test
// keeps the root as "/" instead of an empty string.
std::string NormalPlace(const fs::path& p) {
    std::error_code ec;
    fs::path n = fs::weakly_canonical(p, ec);
    if (ec) n = p.lexically_normal();
    std::string s = n.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool SamePlace(const fs::path& a, const fs::path& b) { return NormalPlace(a) == NormalPlace(b); }

// Empties one cache folder without following a link that stands in its place.
bool ClearCacheFolder(const fs::path& folder) {
    std::error_code ec;
    // symlink_status describes the entry itself, where status would describe a link's target. An
    // absent folder counts as emptied, but a link or a plain file standing there is left alone and
    // reported as a failure.
    const fs::file_status st = fs::symlink_status(folder, ec);
    if (ec || st.type() == fs::file_type::not_found) return true;
    if (st.type() != fs::file_type::directory) return false;
    return ClearFolder(PathToString(folder));
}

}  // namespace

// A relative path is refused because it would depend on the current directory. The root and home
// tests compare normalised places, so "/tmp/.." is recognised as the root. Without a HOME value
// the home test is skipped.
TCacheSavePath CheckCacheSavePath(const std::string& savePath) {
    if (savePath.empty()) return TCacheSavePath::Missing;
    const fs::path p = ToPath(savePath);
    if (!p.is_absolute()) return TCacheSavePath::Unsafe;
    if (SamePlace(p, "/")) return TCacheSavePath::Unsafe;
    if (const char* home = std::getenv("HOME"); home && *home && SamePlace(p, home)) return TCacheSavePath::Unsafe;
    return TCacheSavePath::Usable;
}

bool ConfirmDeleteLinkCache(TLinkKind kind) {
    const std::string text = std::string(LinkName(kind)) + "のキャッシュファイルを全て削除します。\r\nよろしいですか？";
    return UiServices().MessageBox(text, ApplicationTitle, TMsgIcon::Question, TMsgButtons::YesNo) == TMsgResult::Yes;
}

void DeleteLinkCache(TLinkKind kind, const std::function<void()>& beginProgress,
                     const std::function<void()>& endProgress, const std::function<std::string()>& savePath) {
    const std::string name = LinkName(kind);
    bool failed = false;
    try {
        beginProgress();
        const std::string folder = savePath();
        switch (CheckCacheSavePath(folder)) {
            case TCacheSavePath::Missing:
                // This branch closes the wait window itself because it returns before the common
                // endProgress call below.
                endProgress();
                UiServices().MessageBox(name + "キャッシュファイル保存場所が見つかりません", ApplicationTitle,
                                        TMsgIcon::Warning, TMsgButtons::OK);
                return;
            case TCacheSavePath::Unsafe:
                // Nothing is deleted in this case; the log gets the refused folder, while the user
                // sees the general failure message.
                if (gErrorLog) gErrorLog->AddTagged(MainFormTag, name + "キャッシュ削除 対象外の保存場所 : " + folder);
                failed = true;
                break;
            case TCacheSavePath::Usable: {
                const fs::path base = ToPath(folder);
                // Both folders are cleared before the results are combined. Joining the two calls
                // directly with && would skip cache whenever data failed.
                const bool data = ClearCacheFolder(base / "data");
                const bool cache = ClearCacheFolder(base / "cache");
                failed = !(data && cache);
                break;
            }
        }
    } catch (...) {
        // A savePath call that throws ends here, so the wait window is still closed and the user
        // still gets an answer.
        failed = true;
    }
    endProgress();
    if (failed)
        UiServices().MessageBox(name + "キャッシュファイルの削除に失敗しました", ApplicationTitle, TMsgIcon::Warning,
                                TMsgButtons::OK);
    else
        UiServices().MessageBox(name + "キャッシュファイルの削除完了", ApplicationTitle, TMsgIcon::Information,
                                TMsgButtons::OK);
}

// ---- Start-up and shut-down ----

TShellLife::TShellLife(TShellHost& host) : host_(host) {}

TShellLife::~TShellLife() { FreeGlobals(); }

// Can run more than once: the destructor repeats it after a normal close and then finds nothing
// left. Each global pointer is cleared only while it still points at this object's instance, so
// one installed by someone else survives. The folder lock goes last, so another start cannot enter
// while the log or settings are in use.
void TShellLife::FreeGlobals() {
    if (startModeShared_) SetMainStartMode("");
    startModeShared_ = false;
    if (gSisu == sisu_.get()) gSisu = nullptr;
    sisu_.reset();
    // The log and the settings go last: the link windows and the Rakuten
    // logout still report through them.
    if (gErrorLog == log_.get()) gErrorLog = nullptr;
    log_.reset();
    if (gConfig == config_.get()) gConfig = nullptr;
    config_.reset();
    folderLock_.reset();
}

bool TShellLife::CheckJVLink() {
    const int status = host_.JVLinkCreationStatus();
    // Only the status -999 stops the program; any other value, including other errors, lets the
    // start continue.
    if (status != -999) return false;
    UiServices().MessageBox(
        "エラーを特定できません。\r\nJV-Linkの最新バージョンをインストール後に\r\nソフトを起動してください。",
        ApplicationTitle, TMsgIcon::Information, TMsgButtons::OK);
    return true;
}

bool TShellLife::FormCreate(const std::string& startMode) {
    SetFormatSettings();
    StartMode = startMode;
    SetMainStartMode(startMode);
    startModeShared_ = true;
    // At this point the object only supplies the program folder for the lock; it is loaded and
    // published as gConfig once the lock has been tried.
    config_ = std::make_unique<TConfig>();
    // Two programs on one folder would overwrite each other's settings, log
    // and import stamps: the second ends before it reads or writes anything.
    folderLock_ = std::make_unique<TFileLock>();
    // Only Busy refuses the start. Any other outcome of Acquire, even one that did not obtain the
    // lock, goes on.
    if (folderLock_->Acquire(config_->AppDir + "/" + FolderLockFileName) == TFileLock::TResult::Busy) {
        UiServices().MessageBox("QVVALMORは既にこのフォルダで起動しています。\r\n" + config_->AppDir,
                                ApplicationTitle, TMsgIcon::Error, TMsgButtons::OK);
        closed_ = true;  // the window's close steps do not run: they would save this run's settings
        terminated_ = true;
        FreeGlobals();
        host_.EndApplication();
        return false;
    }
    gConfig = config_.get();
    config_->Load();
    log_ = std::make_unique<TErrorLog>();
    gErrorLog = log_.get();

    config_->JVLinkEnabled = LinkControlCreatable(TLinkKind::JV);
    if (config_->JVLinkEnabled && CheckJVLink()) {
        // Terminate has already freed the settings and the log when it returns, so nothing after
        // it may use config_ or log_; the same holds at each later Terminate call.
        Terminate();
        return false;
    }
    // The program keeps its settings, logs and data beside itself.
    if (!FolderWritable(config_->AppDir)) {
        ShowMessage("アプリケーションフォルダに書き込めません。\r\n" + config_->AppDir);
        Terminate();
        return false;
    }

    host_.ShowSplash(config_->GetVersionText());
    UiServices().ProcessMessages();

    config_->NVLinkEnabled = LinkControlCreatable(TLinkKind::NV);
    if (!config_->NVLinkEnabled) {
        const std::string month = FormatDateTime("yyyymm", Now());
        // Text in yyyymm form sorts by time, so the question comes at most once a month: "202501"
        // is above "202412", and an empty setting is below any month.
        if (month > config_->UmaConnCheckMonth) {
            const TMsgResult answer = UiServices().MessageBox(
                "UmaConnをインストールすることにより、地方競馬でもご利用いただけます。\r\nUmaConnをダウンロードしますか？",
                ApplicationTitle, TMsgIcon::Information, TMsgButtons::YesNo);
            // Stamped before the answer is looked at, so a No also counts for this month. It
            // reaches the file with the save at closing, while the Yes branch has to save at once
            // because it skips the close steps.
            config_->UmaConnCheckMonth = month;
            if (answer == TMsgResult::Yes) {
                OpenWebPage(UmaConnInstallerUrl());
                config_->Save();
                closed_ = true;  // the window's close steps do not run
                terminated_ = true;
                FreeGlobals();
                host_.EndApplication();
                return false;
            }
        }
    }

    sisu_ = std::make_unique<TSisu>();
    if (!sisu_->ItemFileExists()) {
        sisu_.reset();
        UiServices().MessageBox("商品一覧ファイルが見つかりません。\r\nアプリケーションを終了します。",
                                ApplicationTitle, TMsgIcon::Error, TMsgButtons::OK);
        Terminate();
        return false;
    }
    // Published only after the item file was found, so gSisu never points at the object discarded
    // above.
    gSisu = sisu_.get();
    try {
        sisu_->LoadItemList();
    } catch (const std::exception& e) {
        // A damaged catalogue leaves it empty; the windows that need it say so.
        log_->Error(-999, "メインフォーム - 商品一覧読込", e.what(), "");
    }
    // A setting below 1 falls back to 256 MB. The int64_t makes the whole product 64-bit: 4096 MB
    // is 4,294,967,296 bytes, which a 32-bit int cannot hold.
    SetHttpBodyLimit((config_->HttpMaxBodyMB >= 1 ? int64_t{config_->HttpMaxBodyMB} : 256) * 1024 * 1024);
    GetDataServerUrl();
    host_.SetActionVisible();
    host_.SetupDatabase();
    CreateWorkingFolders(config_->AppDir);
    host_.SplashStartupDone();
    // FormClose passes this flag on as the request to log out of Rakuten, so each run starts with
    // it off.
    config_->RakutenInUse = false;
    log_->Add("アプリケーション起動");
    return true;
}

bool TShellLife::FormShow() {
    // After a refused creation config_ is already null, and this return keeps the lines below from
    // dereferencing it.
    if (terminated_) return false;
    host_.CreateProgress();
    config_->JVLinkUnavailable = false;
    if (config_->JVLinkEnabled) {
        // Maintenance only marks the link as unavailable and start-up continues; a version that is
        // too old ends the program.
        if (host_.JVCheckOpen() == LinkResult::Maintenance) config_->JVLinkUnavailable = true;
        if (VersionTooOld(host_.JVVersion(), "0490")) {
            ShowMessage("JV-Linkのバージョンを4.9.0以上にしてから再度ソフトを起動してください。");
            Terminate();
            return false;
        }
    }
    // Stays 0 without an NV link, which hides the Rakuten account command below. "0330" gives 3
    // and shows it; an empty version passes the minimum test but gives 0, so the command stays
    // hidden.
    NVMajorVersion = 0;
    if (config_->NVLinkEnabled) {
        const std::string version = host_.NVVersion();
        NVMajorVersion = LinkMajorVersion(version);
        if (VersionTooOld(version, "0330")) {
            ShowMessage("UmaConnのバージョンを3.3.0以上にしてから再度ソフトを起動してください。");
            Terminate();
            return false;
        }
    }
    host_.SetRakutenAccountChangeVisible(NVMajorVersion > 2);
    host_.ApplyPlacement({config_->FormMainTop, config_->FormMainLeft, config_->FormMainHeight,
                          config_->FormMainWidth, config_->FormMainMaximize});
    return true;
}

void TShellLife::FormClose() {
    // Terminate and the window's own closing can both arrive here; the flag is set before any
    // work, so a second call does nothing.
    if (closed_) return;
    closed_ = true;
    if (log_) log_->Add("アプリケーション終了");
    if (config_ && config_->AutoDelete)
        DeleteOldFiles(config_->AppDir, config_->LogHozonKikan, config_->SokuhoDataHozonKikan, Date());
    // The children close while the settings, the log and the item list still exist, and before the
    // settings are saved, so what they change in them on closing is kept.
    host_.CloseChildren();
    bool rakutenInUse = false;
    if (config_) {
        const TWindowPlacement p = host_.CurrentPlacement();
        if (p.Maximized) {
            // Only the flag changes when maximised: the stored position and size remain those of
            // the normal window, ready for when it is restored.
            config_->FormMainMaximize = true;
        } else {
            config_->FormMainTop = p.Top;
            config_->FormMainLeft = p.Left;
            config_->FormMainHeight = p.Height;
            config_->FormMainWidth = p.Width;
            config_->FormMainMaximize = false;
        }
        config_->Save();
        // Copied to a local before the shut-down goes on, so the logout decision does not depend
        // on the settings object any more.
        rakutenInUse = config_->RakutenInUse;
    }
    host_.FreeProgress();
    if (gSisu == sisu_.get()) gSisu = nullptr;
    sisu_.reset();
    host_.FreeJVLink();
    host_.FreeNVLink(rakutenInUse);
    // Must follow the release of both link windows, since it destroys the log and settings that
    // their closing still uses.
    FreeGlobals();
}

// Closing comes before EndApplication so that the settings are saved and the windows freed whether
// or not the event loop has started. If FormClose already ran, only the flag and the end request
// remain.
void TShellLife::Terminate() {
    FormClose();
    terminated_ = true;
    host_.EndApplication();
}
