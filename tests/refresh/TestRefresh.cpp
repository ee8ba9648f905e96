#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>

#include "RefreshTestSupport.h"
#include "platform/Cp932.h"
#include "platform/DateTime.h"
#include "refresh/InitJVLink.h"
#include "refresh/RefreshMain.h"

namespace {

using Log = std::vector<std::string>;

// Saturday 19 December 2026.
const TDateTime kSaturday = EncodeDateTime(2026, 12, 19, 10, 0, 0);
const std::string kFrom = "20261212100000";

class RefreshTool : public TRefreshFixture {
protected:
    int Run(TDateTime start = kSaturday) {
        FixedClock.Current = start;
        return Refresh::RunRefreshTool();
    }
    // The calls of one kind that opens with files to download and waits
    // through the given statuses.
    static Log KindCalls(const std::string& kind, const Log& statuses) {
        Log l = {"Init", "Open " + kind + " " + kFrom + " 1"};
        for (const auto& s : statuses) l.push_back("Status " + s);
        l.push_back("Close");
        return l;
    }
    static void Append(Log& to, const Log& from) { to.insert(to.end(), from.begin(), from.end()); }
};

TEST_F(RefreshTool, SaturdayRefreshesEveryKindInOrder) {
    for (const char* kind : Refresh::DataKinds) Script.Kinds[kind] = {0, 2, false, {1, 2}};
    EXPECT_EQ(Run(), Refresh::ExitNormal);

    Log expected = {"Init"};
    for (const char* kind : Refresh::DataKinds) Append(expected, KindCalls(kind, {"1", "2"}));
    EXPECT_EQ(Script.Log, expected);
    // The probe, the hosted control and the second probe.
    EXPECT_EQ(Script.Creations, 3);
    // One 500 ms poll per kind.
    EXPECT_EQ(FixedClock.Waits, 5);
    EXPECT_EQ(FixedClock.Ticks, 5u * 500u);
    ASSERT_EQ(Script.SoftwareIds.size(), 6u);
    for (const auto& id : Script.SoftwareIds) EXPECT_EQ(id, "SA905172/SD240586/QVVALMOR/Ver.1.0.0");
    EXPECT_EQ(Script.SoftwareIds.front().size(), 36u);
}

TEST_F(RefreshTool, OtherDaysOnlyProbe) {
    for (int day = 13; day <= 18; ++day) {  // Sunday to Friday
        Script = {};
        EXPECT_EQ(Run(EncodeDateTime(2026, 12, day, 12, 0, 0)), Refresh::ExitNormal) << day;
        EXPECT_EQ(Script.Creations, 1) << day;
        EXPECT_TRUE(Script.Log.empty()) << day;
    }
}

TEST_F(RefreshTool, MissingLinkEndsWith999OnAnyDay) {
    for (int day = 13; day <= 19; ++day) {
        Script = {};
        Script.CreationFails = true;
        EXPECT_EQ(Run(EncodeDateTime(2026, 12, day, 12, 0, 0)), Refresh::ExitFailure) << day;
        EXPECT_EQ(Script.Creations, 1) << day;
        EXPECT_TRUE(Script.Log.empty()) << day;
    }
}

TEST_F(RefreshTool, FailedKindsEndAndTheNextFollows) {
    Script.Kinds["TOKU"] = {0, 0, false, {}};           // opened, nothing to download
    Script.Kinds["BLOD"] = {-1, 0, false, {}};          // nothing newer
    Script.Kinds["MING"] = {0, 3, true, {}};            // the open raises
    Script.Kinds["SLOP"] = {0, 3, false, {1, -502}};    // download failed
    Script.Kinds["YSCH"] = {0, 3, false, {2, 4}};       // more than announced
    EXPECT_EQ(Run(), Refresh::ExitNormal);

    Log expected = {"Init"};
    Append(expected, KindCalls("TOKU", {}));
    Append(expected, KindCalls("BLOD", {}));
    Append(expected, {"Init", "Open MING " + kFrom + " 1", "Init", "Close"});
    Append(expected, KindCalls("SLOP", {"1", "-502"}));
    Append(expected, KindCalls("YSCH", {"2", "4"}));
    EXPECT_EQ(Script.Log, expected);
}

TEST_F(RefreshTool, StalledDownloadEndsAfterTenMinutesWithoutProgress) {
    for (const char* kind : Refresh::DataKinds) Script.Kinds[kind] = {-1, 0, false, {}};
    Script.Kinds["TOKU"] = {0, 5, false, {0}};  // never moves
    // Moves once after 9 minutes, then stalls: the ten minutes run from the move.
    Script.Kinds["BLOD"] = {0, 5, false, std::vector<int>(9 * 120, 1)};
    Script.Kinds["BLOD"].Statuses.push_back(2);
    EXPECT_EQ(Run(), Refresh::ExitNormal);

    EXPECT_EQ(FixedClock.Ticks, (10u + 9u + 10u) * 60u * 1000u);
    Log closes;
    for (const auto& l : Script.Log)
        if (l == "Close" || l.rfind("Open", 0) == 0) closes.push_back(l.substr(0, 9));
    EXPECT_EQ(closes, (Log{"Open TOKU", "Close", "Open BLOD", "Close", "Open MING", "Close", "Open SLOP",
                           "Close", "Open YSCH", "Close"}));
}

TEST_F(RefreshTool, FromTimeIsOneWeekBeforeTheStart) {
    Script.Kinds["TOKU"] = {-1, 0, false, {}};
    EXPECT_EQ(Run(EncodeDateTime(2026, 12, 19, 23, 59, 30)), Refresh::ExitNormal);
    EXPECT_EQ(Script.Log.at(2), "Open TOKU 20261212235930 1");
}

TEST_F(RefreshTool, ExceptionEndsTheRefreshSilently) {
    for (const char* kind : Refresh::DataKinds) Script.Kinds[kind] = {-1, 0, false, {}};
    Script.InitThrowsAt = 3;  // the JVInit before the second kind's open
    EXPECT_EQ(Run(), Refresh::ExitNormal);
    EXPECT_EQ(Script.Log, (Log{"Init", "Init", "Open TOKU " + kFrom + " 1", "Close", "Init"}));
}

TEST_F(RefreshTool, SoftwareIdComesFromTheSettingsAndNothingIsWritten) {
    const std::string ini = "[System]\r\nJVSoftwareIdPart=AB123/CD456\r\n";
    WriteFileBytes(Home.Path() / "qvvalmor.ini", ini);
    EXPECT_EQ(Run(), Refresh::ExitNormal);
    ASSERT_FALSE(Script.SoftwareIds.empty());
    EXPECT_EQ(Script.SoftwareIds.front(), "AB123/CD456/QVVALMOR/Ver.1.0.0");
    EXPECT_EQ(ReadFileBytes(Home.Path() / "qvvalmor.ini"), ini);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Home.Path()), {}), 1);
}

// The demo race days of the replay control: a Saturday start a week after
// the two slope-training files downloads them (one poll) and ends normally.
class RefreshDemo : public TUiClockFixture {
protected:
    RefreshDemo() {
        const char* src = std::getenv("QV_SOURCE_DIR");
        setenv("QVVALMOR_HOME", Home.Path().c_str(), 1);
        setenv("QVVALMOR_JV_REPLAY", (std::string(src ? src : ".") + "/data/demo/JV").c_str(), 1);
    }
    ~RefreshDemo() override {
        unsetenv("QVVALMOR_JV_REPLAY");
        unsetenv("QVVALMOR_HOME");
    }
    TTempDir Home;
};

TEST_F(RefreshDemo, SaturdayDownloadsTheDemoFiles) {
    FixedClock.Current = EncodeDateTime(2024, 6, 1, 10, 0, 0);
    EXPECT_EQ(Refresh::RunRefreshTool(), Refresh::ExitNormal);
    EXPECT_EQ(FixedClock.Waits, 1);
    EXPECT_TRUE(std::filesystem::is_empty(Home.Path()));
}

// The built program on the file-replay control. A replay folder without
// files answers every open with "nothing newer", so the run needs no wait on
// any day of the week.
TEST(RefreshProgram, ExitCodeOnTheReplayControl) {
    TTempDir home, replay;
    WriteFileBytes(replay.Path() / "index.txt", "");
    struct TCase {
        const char* Name;
        std::string ReplayFolder;  // empty: the control is made absent
        int Expected;
    } cases[] = {
        {"installed", Cp932ToUtf8(replay.Dir()), Refresh::ExitNormal},
        // Linux hands a parent only the low 8 bits of an exit code.
        {"absent", "", Refresh::ExitFailure & 0xFF},
    };
    for (const TCase& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QVVALMOR_HOME", QString::fromStdString(home.Path().string()));
        env.insert("QVVALMOR_JV_REPLAY", QString::fromStdString(c.ReplayFolder));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QV_REFRESH_PROGRAM), {});
        ASSERT_TRUE(p.waitForFinished(-1)) << c.Name;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.Name;
        EXPECT_EQ(p.exitCode(), c.Expected) << c.Name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
}

}  // namespace
