// Start-up and shut-down without the window: the start checks as a decision
// table over fake link controls and a fake window, the clean-up of old
// files, the command visibility, broadcasts, tiling, the date navigation,
// the cache deletion and the exception report.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ShellTestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "shell/ClassStartup.h"
#include "index/ClassSisu.h"
#include "platform/IniFile.h"

namespace fs = std::filesystem;

namespace {

// Drives start-up, shut-down and their helper functions without a real window, with fakes that
// record what they are asked. This host answers the start checks from plain fields and writes the
// names of most calls into Calls, so a test can compare both which steps ran and their order. The
// usual path is to set the fields, hand the host to a TShellLife, run FormCreate, then FormShow,
// then FormClose, and afterwards look at the host, the message boxes, the log and the ini file.
// The later tests need no host: they call the clean-up, tiling, date, cache and exception
// functions directly and check their results or traces.
class TFakeHost : public TShellHost {
public:
    int Status = 0;
    int CheckOpen = 0;
    std::string JV = "0490";
    std::string NV = "0330";
    // On shut-down the first value comes back from the ini as FormMainTop (11) and the fourth as
    // FormMainWidth (444). The last one is the maximized flag.
    TWindowPlacement Placement{11, 22, 333, 444, false};
    std::vector<std::string> Calls;
    bool RakutenVisible = false;
    bool LogoutAsked = false;
    // Stays false unless settings and error log both still exist at the moment the NV link is
    // freed. This catches a shut-down that destroys them too early.
    bool ConfigAtFreeNV = false;

    // The comma expression records the call first and then returns the field, which keeps the
    // override on one line.
    int JVLinkCreationStatus() override { return Note("Status"), Status; }
    void ShowSplash(const std::string&) override { Note("Splash"); }
    void SetActionVisible() override { Note("SetActionVisible"); }
    void SetupDatabase() override { Note("SetupDatabase"); }
    void SplashStartupDone() override { Note("StartupDone"); }
    void CreateProgress() override { Note("Progress"); }
    int JVCheckOpen() override { return Note("CheckOpen"), CheckOpen; }
    // The two version getters leave no trace in Calls, so the exact call lists below do not depend
    // on how often a version is read.
    std::string JVVersion() override { return JV; }
    std::string NVVersion() override { return NV; }
    void SetRakutenAccountChangeVisible(bool v) override { RakutenVisible = v; }
    void ApplyPlacement(const TWindowPlacement&) override { Note("Placement"); }
    void CloseChildren() override { Note("CloseChildren"); }
    TWindowPlacement CurrentPlacement() override { return Placement; }
    void FreeProgress() override { Note("FreeProgress"); }
    void FreeJVLink() override { Note("FreeJVLink"); }
    void FreeNVLink(bool logout) override {
        Note("FreeNVLink");
        LogoutAsked = logout;
        ConfigAtFreeNV = gConfig != nullptr && gErrorLog != nullptr;
    }
    void EndApplication() override { Note("End"); }

private:
    void Note(const std::string& call) { Calls.push_back(call); }
};

// Compares whole names, so "Progress" does not match a recorded "FreeProgress".
bool Has(const std::vector<std::string>& calls, const std::string& c) {
    return std::find(calls.begin(), calls.end(), c) != calls.end();
}

}  // namespace

class StartChecks : public TShellFixture {};

// One row per way a start can go.
TEST_F(StartChecks, DecisionTable) {
    // Each row gives the state of the machine first and the expected outcome last. Created is the
    // result of FormCreate and Shown that of FormShow; a row with Created true and Shown false
    // passes creation and is stopped at the first showing, as with the version checks.
    struct TRow {
        const char* Name;
        bool JvAvailable, NvAvailable, Writable, ItemFile;
        int JvStatus;
        const char* StoredMonth;  // UmaConnCheckMonth in the file, "" for the default
        TMsgResult Answer;        // to the UmaConn offer
        const char* JvVersion;
        const char* NvVersion;
        bool Created, Shown;
        const char* Box;  // the box the user sees, "" none
    };
    const char* jvBox = "エラーを特定できません。\r\nJV-Linkの最新バージョンをインストール後に\r\nソフトを起動してください。";
    const char* umaBox =
        "UmaConnをインストールすることにより、地方競馬でもご利用いただけます。\r\nUmaConnをダウンロードしますか？";
    // The month rows are measured against 202406, the month of the test clock: a stored 202405
    // brings the offer, while 202406 and 202407 keep it away. In the row without JV both the
    // status -999 and the version 0489 would stop a start, yet it goes through because neither
    // counts for an absent link.
    const TRow rows[] = {
        {"all present", true, true, true, true, 0, "", TMsgResult::No, "0490", "0330", true, true, ""},
        {"JV -999", true, true, true, true, -999, "", TMsgResult::No, "0490", "0330", false, false, jvBox},
        {"JV other status", true, true, true, true, -1, "", TMsgResult::No, "0490", "0330", true, true, ""},
        {"JV absent: no check", false, true, true, true, -999, "", TMsgResult::No, "0489", "0330", true, true, ""},
        {"folder not writable", true, true, false, true, 0, "", TMsgResult::No, "0490", "0330", false, false,
         "アプリケーションフォルダに書き込めません。\r\n"},
        {"item.dat missing", true, true, true, false, 0, "", TMsgResult::No, "0490", "0330", false, false,
         "商品一覧ファイルが見つかりません。\r\nアプリケーションを終了します。"},
        {"NV absent, later month, No", true, false, true, true, 0, "202405", TMsgResult::No, "0490", "", true, true,
         umaBox},
        {"NV absent, same month", true, false, true, true, 0, "202406", TMsgResult::No, "0490", "", true, true, ""},
        {"NV absent, later stored", true, false, true, true, 0, "202407", TMsgResult::No, "0490", "", true, true, ""},
        {"JV 0489", true, true, true, true, 0, "", TMsgResult::No, "0489", "0330", true, false,
         "JV-Linkのバージョンを4.9.0以上にしてから再度ソフトを起動してください。"},
        {"JV empty version", true, true, true, true, 0, "", TMsgResult::No, "", "0330", true, true, ""},
        {"NV 0329", true, true, true, true, 0, "", TMsgResult::No, "0490", "0329", true, false,
         "UmaConnのバージョンを3.3.0以上にしてから再度ソフトを起動してください。"},
        {"NV empty version", true, true, true, true, 0, "", TMsgResult::No, "0490", "", true, true, ""},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        // The rows share one home folder. Without removing the log and the ini, the lines and the
        // placement saved by an earlier row would satisfy the checks of the next.
        fs::remove_all(Home.Path() / "Log");
        fs::remove(Home.Path() / "qvvalmor.ini");
        if (*r.StoredMonth) WriteIni(std::string("[UmaConn]\r\nUmaConnCheckMonth=") + r.StoredMonth + "\r\n");
        if (r.ItemFile)
            WriteFileBytes(Home.Path() / "Data" / "item.dat", "");
        else
            fs::remove(Home.Path() / "Data" / "item.dat");
        Links[TLinkKind::JV].Available = r.JvAvailable;
        Links[TLinkKind::NV].Available = r.NvAvailable;
        Ui.Boxes.clear();
        // The answer is set for every row, but it matters just where the offer for the NV link
        // appears.
        Ui.Answers = {r.Answer};

        TFakeHost host;
        host.Status = r.JvStatus;
        host.JV = r.JvVersion;
        host.NV = r.NvVersion;
        // Both start as false, so a row stopped in FormCreate also counts as not shown.
        bool created = false, shown = false;
        {
            // The inner block ends the life before the globals are checked for null below.
            TShellLife life(host);
            // Replaces the real folder probe before FormCreate uses it, so the row decides the
            // outcome and no permissions have to change.
            life.FolderWritable = [&](const std::string&) { return r.Writable; };
            created = life.FormCreate("");
            // FormShow is called just after a successful creation; a refused FormCreate has
            // already ended the program.
            if (created) shown = life.FormShow();
            EXPECT_EQ(created, r.Created);
            EXPECT_EQ(shown, r.Shown);
            // A refusal in FormCreate and one in FormShow must both leave the life terminated, and
            // a start that succeeds must not.
            EXPECT_EQ(life.Terminated(), !r.Shown);
            if (shown) {
                ASSERT_NE(gConfig, nullptr);
                EXPECT_EQ(gConfig->JVLinkEnabled, r.JvAvailable);
                EXPECT_EQ(gConfig->NVLinkEnabled, r.NvAvailable);
            }
            // A refused start may already have gone through the shut-down, so FormClose is called
            // just when that has not happened yet.
            if (!life.Closed()) life.FormClose();
        }
        EXPECT_EQ(gConfig, nullptr);
        EXPECT_EQ(gErrorLog, nullptr);
        if (*r.Box) {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            // Tests for a prefix, not equality, because the text for an unwritable folder goes on
            // with the folder's path after the line break.
            EXPECT_EQ(Ui.Boxes[0].Text.rfind(r.Box, 0), 0u) << Ui.Boxes[0].Text;
        } else {
            EXPECT_TRUE(Ui.Boxes.empty()) << Ui.Boxes.front().Text;
        }
        // The JV start check runs only for a control that could be created.
        EXPECT_EQ(Has(host.Calls, "Status"), r.JvAvailable);
        // The splash comes after the JV status and folder checks but before the check for
        // item.dat. The row with the missing item file therefore expects the splash even though
        // its creation fails.
        EXPECT_EQ(Has(host.Calls, "Splash"), r.Writable && (r.JvStatus != -999 || !r.JvAvailable));
        // Every end, early or not, goes through the shut-down: logged and saved.
        const std::string log = LogFileText("20240601");
        EXPECT_TRUE(Contains(log, "アプリケーション終了"));
        // The start line is logged once FormCreate succeeds, so the 0489 and 0329 rows have it
        // although their window is not shown.
        EXPECT_EQ(Contains(log, "アプリケーション起動"), r.Created);
        TIniFile ini(PathToString(Home.Path() / "qvvalmor.ini"));
        // The ini was removed before the row, and the default here is 0, so 11 can come just from
        // the placement saved during this run.
        EXPECT_EQ(ini.ReadInteger("CurrentInformation", "FormMainTop", 0), 11);
        EXPECT_EQ(ini.ReadInteger("CurrentInformation", "FormMainWidth", 0), 444);
        if (!r.NvAvailable) {
            // The offer is not repeated in the month it was made.
            EXPECT_EQ(ini.ReadString("UmaConn", "UmaConnCheckMonth", ""),
                      std::string(r.StoredMonth) > "202406" ? r.StoredMonth : "202406");
        }
        // With the answer No, no download page may be opened, even in the row where the offer was
        // made.
        EXPECT_TRUE(Ui.Opened.empty());
    }
}

TEST_F(StartChecks, FolderNotWritableEndsBeforeTheSplashThroughTheShutDown) {
    TFakeHost host;
    TShellLife life(host);
    life.FolderWritable = [](const std::string&) { return false; };
    EXPECT_FALSE(life.FormCreate(""));
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // The user must be told which folder is meant, so the box has to contain its path.
    EXPECT_TRUE(Contains(Ui.Boxes[0].Text, PathToString(Home.Path())));
    EXPECT_FALSE(Has(host.Calls, "Splash"));
    EXPECT_FALSE(Has(host.Calls, "SetupDatabase"));
    // Shut-down ran once, in its order, with the log and settings alive to the end.
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"Status", "CloseChildren", "FreeProgress", "FreeJVLink",
                                                    "FreeNVLink", "End"}));
    EXPECT_TRUE(host.ConfigAtFreeNV);
}

TEST_F(StartChecks, ASecondStartOnTheSameFolderIsRefusedAndTheFirstGoesOn) {
    // Gives the first start a recognisable setting, so the checks after the second start can tell
    // whether its settings were replaced.
    WriteIni("[System]\r\nLogHozonKikan=3\r\n");
    TFakeHost firstHost, secondHost;
    TShellLife first(firstHost);
    ASSERT_TRUE(first.FormCreate(""));
    {
        // The second life is destroyed before the first is examined. Its destructor must leave the
        // shared settings and log alone, since they belong to the running first start.
        TShellLife second(secondHost);
        EXPECT_FALSE(second.FormCreate(""));
        EXPECT_TRUE(second.Terminated());
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_TRUE(Contains(Ui.Boxes[0].Text, "既にこのフォルダで起動しています"));
        EXPECT_TRUE(Contains(Ui.Boxes[0].Text, PathToString(Home.Path())));
        // Nothing of the second start reached the folder.
        EXPECT_EQ(secondHost.Calls, (std::vector<std::string>{"End"}));
    }
    EXPECT_EQ(gConfig->LogHozonKikan, 3);
    // Changes the value in memory from 3 to 5. Finding 5 in the ini after FormClose proves that
    // the first start still owns and saves these settings.
    gConfig->LogHozonKikan = 5;
    gErrorLog->Add("first still logs");
    EXPECT_TRUE(Contains(LogFileText("20240601"), "first still logs"));
    first.FormClose();
    EXPECT_TRUE(Contains(IniText(), "LogHozonKikan=5"));
    // Once the first has ended, the folder is free again.
    TFakeHost thirdHost;
    // Succeeds while the first life object still exists, so it is FormClose that gives the folder
    // back and not the destructor.
    TShellLife third(thirdHost);
    EXPECT_TRUE(third.FormCreate(""));
    third.FormClose();
}

TEST_F(StartChecks, UmaConnDownloadAcceptedOpensTheInstallerAndEndsWithoutShutDown) {
    Links[TLinkKind::NV].Available = false;
    // No check month is stored, so the offer is due. The host value ends in a slash, and the
    // expected address below shows that the path is appended without adding another.
    WriteIni("[UmaConn]\r\nUmaConnInstallerHost=https://store.test/\r\n");
    Ui.Answers = {TMsgResult::Yes};
    TFakeHost host;
    {
        TShellLife life(host);
        EXPECT_FALSE(life.FormCreate(""));
        EXPECT_TRUE(life.Terminated());
    }
    ASSERT_EQ(Ui.Opened.size(), 1u);
    EXPECT_EQ(Ui.Opened[0], "https://store.test/NAR-VAN/UmaConn/UmaConn.msi");
    // The block above has already destroyed the life, so this also shows that its destructor does
    // not catch up on the skipped shut-down.
    EXPECT_FALSE(Has(host.Calls, "CloseChildren"));
    EXPECT_TRUE(Has(host.Calls, "End"));
    TIniFile ini(PathToString(Home.Path() / "qvvalmor.ini"));
    // The month is stored although the shut-down that normally saves the settings did not run, so
    // it must be written when the offer is made.
    EXPECT_EQ(ini.ReadString("UmaConn", "UmaConnCheckMonth", ""), "202406");
    EXPECT_FALSE(Contains(LogFileText("20240601"), "アプリケーション終了"));
}

TEST_F(StartChecks, FirstShowingSetsMaintenanceFlagRakutenItemAndPlacement) {
    struct TRow {
        int CheckOpen;
        const char* NvVersion;
        bool NvAvailable;
        bool Unavailable, RakutenVisible;
    };
    // Of the three codes, -504 alone marks the JV link as unavailable; -1 does not. The Rakuten
    // item needs both an available NV link and a version that is not empty: the third row lacks
    // the version, the fourth the link.
    const TRow rows[] = {{-504, "0330", true, true, true},
                         {0, "0330", true, false, true},
                         {-1, "", true, false, false},
                         {0, "0330", false, false, false}};
    for (const TRow& r : rows) {
        Links[TLinkKind::NV].Available = r.NvAvailable;
        // A month far in the future suppresses the NV offer, which would otherwise come up in the
        // row without that link.
        WriteIni("[UmaConn]\r\nUmaConnCheckMonth=209912\r\n");
        TFakeHost host;
        host.CheckOpen = r.CheckOpen;
        host.NV = r.NvVersion;
        TShellLife life(host);
        ASSERT_TRUE(life.FormCreate("583"));
        EXPECT_EQ(life.StartMode, "583");
        ASSERT_TRUE(life.FormShow());
        EXPECT_EQ(gConfig->JVLinkUnavailable, r.Unavailable);
        EXPECT_EQ(host.RakutenVisible, r.RakutenVisible);
        EXPECT_TRUE(Has(host.Calls, "Placement"));
        EXPECT_FALSE(gConfig->RakutenInUse);
        // Set by hand after the showing, so that FormClose has a reason to ask for the logout when
        // it frees the NV link.
        gConfig->RakutenInUse = true;
        life.FormClose();
        EXPECT_TRUE(host.LogoutAsked);
    }
}

// The other subsystems read the start mode without the main window: set at
// creation, unchanged while the program runs, gone after the close.
TEST_F(StartChecks, StartModeIsSharedForTheRun) {
    // The empty argument follows "583" to show that nothing is carried over from the previous run,
    // and "584" shows that a mode that is not empty is not hidden by that alone.
    for (const char* arg : {"583", "", "584"}) {
        SCOPED_TRACE(arg);
        TFakeHost host;
        {
            TShellLife life(host);
            ASSERT_TRUE(life.FormCreate(arg));
            EXPECT_EQ(MainStartMode(), arg);
            EXPECT_EQ(IsHiddenMode(), std::string(arg) == "583");
            ASSERT_TRUE(life.FormShow());
            life.FormClose();
            // Read while the life object still exists, so the close itself has to clear the mode.
            EXPECT_EQ(MainStartMode(), "");
            EXPECT_FALSE(IsHiddenMode());
        }
    }
}

TEST_F(StartChecks, ClosingMaximizedKeepsTheStoredPlacement) {
    WriteIni("[CurrentInformation]\r\nFormMainTop=5\r\nFormMainLeft=6\r\nFormMainMaximize=0\r\n");
    TFakeHost host;
    // These coordinates differ from the stored 5 and 6. If the maximized window's own position
    // were saved, the top would read 100 and the left 200.
    host.Placement = {100, 200, 300, 400, true};
    {
        TShellLife life(host);
        ASSERT_TRUE(life.FormCreate(""));
        life.FormClose();
    }
    TIniFile ini(PathToString(Home.Path() / "qvvalmor.ini"));
    EXPECT_EQ(ini.ReadInteger("CurrentInformation", "FormMainTop", 0), 5);
    EXPECT_EQ(ini.ReadInteger("CurrentInformation", "FormMainLeft", 0), 6);
    // The flag is still saved while the position is kept: it was 0 in the ini and has to be true
    // now.
    EXPECT_TRUE(ini.ReadBool("CurrentInformation", "FormMainMaximize", false));
}

// A catalogue that does not load is reported and the start goes on with an
// empty one, so the window still opens and can be used.
TEST_F(StartChecks, DamagedCatalogueIsReportedAndTheStartGoesOn) {
    // The second line stops after three fields where the first has seven. The Count of 0 below
    // shows that the first line is not kept either, so a damaged file does not leave half a
    // catalogue.
    WriteFileBytes(Home.Path() / "Data" / "item.dat", "A「中央」,AAAJRA,1,200101,1,S1,A\r\nB,BBBJRA,2\r\n");
    TFakeHost host;
    TShellLife life(host);
    ASSERT_TRUE(life.FormCreate(""));
    ASSERT_NE(gSisu, nullptr);
    EXPECT_EQ(gSisu->Count, 0);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_TRUE(Contains(Ui.Boxes[0].Text, "メインフォーム - 商品一覧読込")) << Ui.Boxes[0].Text;
    // The steps that follow the catalogue must still run; stopping at the box would leave the
    // start unfinished.
    EXPECT_TRUE(Has(host.Calls, "SetupDatabase"));
    EXPECT_TRUE(Has(host.Calls, "StartupDone"));
    life.FormClose();
    EXPECT_EQ(gSisu, nullptr);
}

TEST_F(StartChecks, WorkingFoldersAreCreated) {
    TFakeHost host;
    TShellLife life(host);
    ASSERT_TRUE(life.FormCreate(""));
    for (const char* f : WorkingFolders) EXPECT_TRUE(fs::is_directory(Home.Path() / f)) << f;
    // Pins the end of the list, which the loop cannot do because it checks whatever the list
    // contains.
    EXPECT_EQ(std::string(WorkingFolders.back()), "AutoHandle");
    life.FormClose();
}

TEST(StartHelpers, FolderWritableVersionsAndMajor) {
    TTempDir dir;
    EXPECT_TRUE(IsFolderWritable(PathToString(dir.Path())));
    EXPECT_FALSE(IsFolderWritable(PathToString(dir.Path() / "missing")));
    EXPECT_FALSE(IsFolderWritable(""));
    EXPECT_TRUE(fs::is_empty(dir.Path()));  // the probe leaves nothing
    // The superuser can write in spite of the permission bits, so this part would fail when the
    // tests run as root.
    if (geteuid() != 0) {
        chmod(dir.Path().c_str(), 0555);
        EXPECT_FALSE(IsFolderWritable(PathToString(dir.Path())));
        chmod(dir.Path().c_str(), 0755);
    }
    EXPECT_TRUE(VersionTooOld("0489", "0490"));
    EXPECT_FALSE(VersionTooOld("0490", "0490"));
    // An unknown version does not count as too old, which is why the rows with an empty version in
    // the decision table still start.
    EXPECT_FALSE(VersionTooOld("", "0490"));
    EXPECT_FALSE(VersionTooOld("1000", "0490"));
    // The hundreds of the four digits: 0330 gives 3 and 0230 gives 2. A letter in the string or an
    // empty string gives 0.
    EXPECT_EQ(LinkMajorVersion("0330"), 3);
    EXPECT_EQ(LinkMajorVersion("0230"), 2);
    EXPECT_EQ(LinkMajorVersion("0x30"), 0);
    EXPECT_EQ(LinkMajorVersion(""), 0);
}

// ---- clean-up of old files ----

class OldFiles : public TShellFixture {
protected:
    // Ages are counted from 10 March 2024: 3 March is 7 days back, and 25 February is 14 because
    // that February has 29 days. The hour of 9 shows that whole days count, since a file dated
    // exactly 7 days back is kept in spite of the extra hours.
    OldFiles() { FixedClock.Current = EncodeDateTime(2024, 3, 10, 9, 0, 0); }
    void File(const fs::path& p) {
        fs::create_directories(p.parent_path());
        WriteFileBytes(p, "x");
    }
    // Takes a path relative to the home folder and answers for files and folders alike.
    bool Exists(const fs::path& rel) const { return fs::exists(Home.Path() / rel); }
    // Puts back the complete set of files, so it can be called again after a clean-up has removed
    // some of them. The names lie on both sides of each limit or break the naming pattern in one
    // place.
    void Lay() {
        for (const char* f : {"Log/Log20240303.txt", "Log/Log20240302.txt", "Log/Log20240101.TXT", "Log/LogABCD0301.txt",
                              "Log/log20240101.txt", "Log/Log20240101.dat", "Log/Log20240230.txt",
                              "IpatLog/Ipat20240302.txt", "IpatLog/Ipat20240303.txt", "IpatLog/20240101/Ipat20240101.txt",
                              "Sokuho/20240225/a.dat", "Sokuho/20240224/a.dat", "Sokuho/20240224/b.dat",
                              "Sokuho/20240223/sub/c.dat", "Sokuho/2024022X/a.dat", "Sokuho/20240101.txt"})
            File(Home.Path() / f);
    }
};

TEST_F(OldFiles, LogsAndDayFoldersPastTheirDays) {
    Lay();
    // Logs are kept for 7 days and the day folders under Sokuho for 14.
    DeleteOldFiles(PathToString(Home.Path()), 7, 14, Now());
    EXPECT_TRUE(Exists("Log/Log20240303.txt"));   // exactly 7 days
    EXPECT_FALSE(Exists("Log/Log20240302.txt"));  // 8 days
    // The extension matches in any case, unlike the prefix, where "log" is not accepted for "Log".
    EXPECT_FALSE(Exists("Log/Log20240101.TXT"));
    EXPECT_TRUE(Exists("Log/LogABCD0301.txt"));   // letters for the date
    EXPECT_TRUE(Exists("Log/log20240101.txt"));   // not "Log"
    EXPECT_TRUE(Exists("Log/Log20240101.dat"));   // not a text log
    EXPECT_TRUE(Exists("Log/Log20240230.txt"));   // no such day
    EXPECT_FALSE(Exists("IpatLog/Ipat20240302.txt"));
    EXPECT_TRUE(Exists("IpatLog/Ipat20240303.txt"));
    EXPECT_TRUE(Exists("IpatLog/20240101/Ipat20240101.txt"));  // subfolders not visited
    EXPECT_TRUE(Exists("Sokuho/20240225/a.dat"));               // exactly 14 days
    EXPECT_FALSE(Exists("Sokuho/20240224"));                    // emptied and removed
    EXPECT_TRUE(Exists("Sokuho/20240223/sub/c.dat"));           // a subfolder keeps it
    EXPECT_TRUE(Exists("Sokuho/2024022X/a.dat"));
    EXPECT_TRUE(Exists("Sokuho/20240101.txt"));
    // A period below one day keeps everything, today's files included.
    for (int days : {0, -1}) {
        // The files checked here survived the first pass at exactly their limit. With 0 taken as a
        // real period they would be too old and disappear.
        DeleteOldFiles(PathToString(Home.Path()), days, days, Now());
        EXPECT_TRUE(Exists("IpatLog/Ipat20240303.txt"));
        EXPECT_TRUE(Exists("Log/Log20240303.txt"));
        EXPECT_TRUE(Exists("Sokuho/20240225/a.dat"));
    }
    // Missing folders end nothing.
    TTempDir empty;
    // There is nothing to check afterwards; the test passes if the call returns without an
    // exception.
    DeleteOldFiles(PathToString(empty.Path()), 7, 14, Now());
}

TEST_F(OldFiles, ShutDownCleansOnlyWhenAutoDeleteIsOn) {
    for (bool autoDelete : {false, true}) {
        Lay();
        // No periods are given, so the defaults apply; the 8-day-old logs and the 15-day-old
        // folder are past them when the clean-up runs.
        WriteIni(std::string("[System]\r\nAutoDelete=") + (autoDelete ? "1" : "0") + "\r\n");
        TFakeHost host;
        TShellLife life(host);
        ASSERT_TRUE(life.FormCreate(""));
        // Closing without a showing is enough to start the clean-up.
        life.FormClose();
        EXPECT_EQ(Exists("Log/Log20240302.txt"), !autoDelete);
        EXPECT_EQ(Exists("IpatLog/Ipat20240302.txt"), !autoDelete);
        EXPECT_EQ(Exists("Sokuho/20240224"), !autoDelete);
    }
}

// ---- commands ----

TEST(Commands, VisibilityTable) {
    // Runs through every combination of the listed values, 32 in all. The mode "5830" is there to
    // catch a comparison that looks at the first three characters alone.
    for (bool toolBar : {false, true})
        for (const char* mode : {"", "583", "2", "5830"})
            for (bool jv : {false, true})
                for (bool nv : {false, true}) {
                    const TActionVisibility v = ActionVisibility(toolBar, mode, jv, nv);
                    EXPECT_EQ(v.ToolBar, toolBar);
                    EXPECT_EQ(v.StartMenu, !toolBar);
                    EXPECT_TRUE(v.Win5);
                    EXPECT_EQ(v.TripleUmatan, std::string(mode) == "583") << mode;
                    EXPECT_EQ(v.JVCommands, jv);
                    EXPECT_EQ(v.NVCommands, nv);
                }
}

TEST(Commands, BroadcastTargetsByExactFormName) {
    // Turns each target into "form.method" and keeps the order, so the comparisons below also fix
    // the sequence in which the windows are told.
    auto names = [](TBroadcast b) {
        std::vector<std::string> out;
        for (const auto& t : BroadcastTargets(b)) out.push_back(std::string(t.FormName) + "." + t.Method);
        return out;
    };
    EXPECT_EQ(names(TBroadcast::DataImport),
              (std::vector<std::string>{"frmRaceSearch.ReloadSchedule", "frmRaceBrowse.RefreshPage",
                                        "frmDenma.ReloadRace", "frmSeiseki.Redisplay"}));
    EXPECT_EQ(names(TBroadcast::KubunChange), (std::vector<std::string>{"frmDenma.ReflectSisuKubunChange"}));
    EXPECT_EQ(names(TBroadcast::ConfigChange).size(), 9u);
    EXPECT_EQ(names(TBroadcast::ConfigChange)[3], "frmAutoHandle.RefreshJokenList");
}

TEST(Commands, TilingFillsTheArea) {
    const TTileRect area{0, 0, 1000, 701};
    // Rectangles are left, top, width, height. The height 701 divided by 3 is 233 with 2 left
    // over, and the last tile takes the rest: 701 - 466 = 235. With true the tiles are stacked,
    // with false they stand side by side.
    EXPECT_EQ(TileRects(3, area, true),
              (std::vector<TTileRect>{{0, 0, 1000, 233}, {0, 233, 1000, 233}, {0, 466, 1000, 235}}));
    EXPECT_EQ(TileRects(2, area, false), (std::vector<TTileRect>{{0, 0, 500, 701}, {500, 0, 500, 701}}));
    // A single tile is the whole area, including an origin that is not zero.
    EXPECT_EQ(TileRects(1, {5, 6, 7, 8}, true), (std::vector<TTileRect>{{5, 6, 7, 8}}));
    EXPECT_TRUE(TileRects(0, area, true).empty());
}

namespace {

struct TFakeDayRace : TNaviDayRace {
    int LatestResult = 0, ReadResult = 0;
    // Borrowed from the test, which has to keep the vector alive longer than the race, because the
    // destructor still writes to it.
    std::vector<std::string>* Trace;
    explicit TFakeDayRace(std::vector<std::string>* trace) : Trace(trace) {}
    ~TFakeDayRace() override { Trace->push_back("freed"); }
    // Fills the date and the place even when LatestResult is an error, so the trace would show an
    // "ask" if the caller ignored the result.
    int GetLatestDate(TDateTime& date, std::string& jyo) override {
        date = EncodeDate(2024, 5, 26);
        jyo = "30";
        Trace->push_back("latest");
        return LatestResult;
    }
    int ReadRecord(const std::string& area, std::string& record, TDateTime date) override {
        Trace->push_back("read " + area + " " + FormatDateTime("yyyymmdd", date));
        record = "REC";
        return ReadResult;
    }
};

}  // namespace

class NaviDay : public TUiClockFixture {};

TEST_F(NaviDay, StepsAndStops) {
    struct TRow {
        int Latest;
        bool Ok;
        int Read;
        std::vector<std::string> Trace;
    };
    // The first row is the complete run, with the race freed before the window opens. The others
    // stop at a failed latest date, a cancelled question and a failed read; the race is freed in
    // each, and no window follows.
    const std::vector<TRow> rows = {
        {0, true, 0, {"latest", "ask 20240526 30", "read 4 20240601", "freed", "open REC 20240601"}},
        {-902, true, 0, {"latest", "freed"}},
        {0, false, 0, {"latest", "ask 20240526 30", "freed"}},
        {0, true, -902, {"latest", "ask 20240526 30", "read 4 20240601", "freed"}},
    };
    for (const TRow& r : rows) {
        std::vector<std::string> trace;
        TNaviDaySteps steps;
        steps.CreateRace = [&] {
            auto race = std::make_unique<TFakeDayRace>(&trace);
            race->LatestResult = r.Latest;
            race->ReadResult = r.Read;
            return race;
        };
        steps.AskDate = [&](TDateTime preset, const std::string& jyo) {
            trace.push_back("ask " + FormatDateTime("yyyymmdd", preset) + " " + jyo);
            // The answer differs from the preset of 26 May and place 30, so "read 4 20240601"
            // proves that the read uses what the user chose.
            return TNaviDayAnswer{r.Ok, EncodeDate(2024, 6, 1), "4"};
        };
        steps.OpenWindow = [&](const std::string& record, TDateTime date) {
            trace.push_back("open " + record + " " + FormatDateTime("yyyymmdd", date));
        };
        // The run must return true exactly when the last expected step is the opening of the
        // window.
        EXPECT_EQ(RunNaviDay(steps), r.Trace.back().rfind("open", 0) == 0);
        EXPECT_EQ(trace, r.Trace);
    }
}

// ---- link caches ----

class LinkCache : public TShellFixture {};

TEST_F(LinkCache, EmptiesDataAndCacheOnly) {
    const fs::path save = Home.Path() / "jvsave";
    for (const char* f : {"data/a.jvd", "data/sub/b.jvd", "cache/c.tmp", "keep.txt"}) {
        fs::create_directories((save / f).parent_path());
        WriteFileBytes(save / f, "x");
    }
    int begun = 0, ended = 0;
    // The callbacks open and close the wait window, and the last one supplies the save folder.
    // Each of the first two must run once.
    DeleteLinkCache(TLinkKind::JV, [&] { ++begun; }, [&] { ++ended; }, [&] { return PathToString(save); });
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    // is_empty throws for a path that does not exist, so this also requires the folder itself to
    // remain, with the nested "sub" gone from it.
    EXPECT_TRUE(fs::is_empty(save / "data"));
    EXPECT_TRUE(fs::is_empty(save / "cache"));
    EXPECT_TRUE(fs::exists(save / "keep.txt"));
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "JV-Linkキャッシュファイルの削除完了");
}

TEST_F(LinkCache, RefusesEmptyRootHomeAndLinkedFolders) {
    const fs::path outside = Home.Path() / "outside";
    fs::create_directories(outside);
    WriteFileBytes(outside / "precious", "x");
    const fs::path save = Home.Path() / "nvsave";
    fs::create_directories(save / "cache");
    // The data folder is a link to a folder elsewhere. Following it while deleting would remove
    // "precious".
    fs::create_directory_symlink(outside, save / "data");
    const char* oldHome = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string savedHome = oldHome ? oldHome : "";
    // Points HOME into the test folder, so the refusal is tried on a folder made for it and not on
    // the real home of whoever runs the tests.
    setenv("HOME", PathToString(Home.Path() / "home").c_str(), 1);
    fs::create_directories(Home.Path() / "home" / "data");
    WriteFileBytes(Home.Path() / "home" / "data" / "mine", "x");

    struct TRow {
        std::string Path;
        const char* Box;
    };
    // An empty path has its own message, while the refused paths share the failure message. The
    // home row ends in a slash, so the comparison with HOME has to see past it.
    const TRow rows[] = {
        {"", "UmaConnキャッシュファイル保存場所が見つかりません"},
        {"/", "UmaConnキャッシュファイルの削除に失敗しました"},
        {PathToString(Home.Path() / "home") + "/", "UmaConnキャッシュファイルの削除に失敗しました"},
        {"relative/path", "UmaConnキャッシュファイルの削除に失敗しました"},
        {PathToString(save), "UmaConnキャッシュファイルの削除に失敗しました"},  // data is a link
    };
    for (const TRow& r : rows) {
        Ui.Boxes.clear();
        int ended = 0;
        DeleteLinkCache(TLinkKind::NV, [] {}, [&] { ++ended; }, [&] { return r.Path; });
        // A refusal must also close the wait window, or it would stay in front of the user.
        EXPECT_EQ(ended, 1) << r.Path;
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, r.Box) << r.Path;
    }
    // The messages alone do not prove that nothing was deleted, so the files behind the link and
    // in the home folder are checked as well.
    EXPECT_TRUE(fs::exists(outside / "precious"));
    EXPECT_TRUE(fs::exists(Home.Path() / "home" / "data" / "mine"));
    // The environment belongs to the whole test process, so later tests need the old value back;
    // if HOME was not set before, it is removed instead of being left empty.
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");

    // A failing link window: the failure box, and the wait window closed.
    Ui.Boxes.clear();
    int ended = 0;
    // The return type is written out because a lambda that does nothing but throw would be taken
    // as returning void and could not supply a path.
    DeleteLinkCache(TLinkKind::JV, [] {}, [&] { ++ended; }, []() -> std::string { throw ELinkError("x"); });
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "JV-Linkキャッシュファイルの削除に失敗しました");

    // The confirmation answers.
    Ui.Answers = {TMsgResult::No, TMsgResult::Yes};
    // The answers are used up in order: No for the first question and Yes for the second.
    EXPECT_FALSE(ConfirmDeleteLinkCache(TLinkKind::JV));
    EXPECT_TRUE(ConfirmDeleteLinkCache(TLinkKind::NV));
    EXPECT_EQ(Ui.Boxes.back().Text, "UmaConnのキャッシュファイルを全て削除します。\r\nよろしいですか？");
}

// ---- exceptions reaching the event loop ----

class MainException : public TShellFixture {};

TEST_F(MainException, BeepAndLogLineWithoutBox) {
    EXPECT_FALSE(RunGuarded([]() -> bool { throw ERangeError("範囲外です"); }));
    // An int carries no message, so the log gets "Unknown exception" for it, while the exception
    // above is logged with its own text.
    EXPECT_FALSE(RunGuarded([]() -> bool { throw 42; }));
    EXPECT_TRUE(RunGuarded([] { return true; }));
    // One beep for each of the two failures; the call that succeeds adds none and passes its true
    // through.
    EXPECT_EQ(Ui.Beeps, 2);
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_TRUE(Logged("範囲外です"));
    EXPECT_TRUE(Logged("Unknown exception"));
}
