/*
 * Checks the log entries, the file they go to and the error box, with a fixed clock and a
 * temporary home folder. Each test creates a TErrorLog, adds entries and compares the file byte
 * for byte. Many logs live in an inner block, so that the file is read after their destructor has
 * run. The log takes its folder and its output switch from the global configuration, which must be
 * set first.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "platform/Files.h"

namespace {

class ErrorLog : public TUiClockFixture {
protected:
    ErrorLog() {
        // Must precede Load, so that the configuration and the log folder end up in the temporary
        // home.
        setenv("QVVALMOR_HOME", Home.Path().c_str(), 1);
        Config = std::make_unique<TConfig>();
        Config->Load();
        gConfig = Config.get();
        // Decides both the file name and the time stamps. The hour has no leading zero: 9:07:02.
        FixedClock.Current = EncodeDateTime(2024, 3, 5, 9, 7, 2);
    }
    ~ErrorLog() override {
        gConfig = nullptr;
        unsetenv("QVVALMOR_HOME");
    }
    // Stays with the file of 5 March even when a test moves the clock past midnight.
    std::string FileText() {
        std::string bytes;
        ReadFileBytes(Config->AppDir + "/Log/Log20240305.txt", bytes);
        return bytes;
    }
    TTempDir Home;
    std::unique_ptr<TConfig> Config;
};

}  // namespace

TEST_F(ErrorLog, ErrorEntryIsFourLinesAndShowsTheBox) {
    {
        TErrorLog log;
        EXPECT_EQ(log.FileName, Config->AppDir + "/Log/Log20240305.txt");
        log.Error(-999, "メインフォーム - データベース設定", "失敗", "");
    }
    EXPECT_EQ(FileText(),
              "2024/03/05 9:07:02 エラー : -999\r\n"
              "処理 : メインフォーム - データベース設定\r\n"
              "内容 : 失敗\r\n"
              "詳細 : \r\n");
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Ui.Boxes[0].Text, "エラー : -999\r\n処理 : メインフォーム - データベース設定\r\n内容 : 失敗\r\n詳細 : ");
}

TEST_F(ErrorLog, SecondStartOnTheSameDayKeepsTheFirstLines) {
    { TErrorLog log; log.AddTagged("メインフォーム", "「レース検索」起動"); }
    // 3,600,000 milliseconds, one hour on the same day, so the second log continues the same file.
    FixedClock.Advance(60 * 60 * 1000);
    { TErrorLog log; log.Add("アプリケーション起動"); }
    EXPECT_EQ(FileText(),
              "2024/03/05 9:07:02 [メインフォーム] 「レース検索」起動\r\n"
              "2024/03/05 10:07:02 アプリケーション起動\r\n");
}

TEST_F(ErrorLog, WithoutLogOutputOnlyAnErrorOrAnExplicitSaveWrites) {
    Config->LogOutput = false;
    ForceDirectories(Config->AppDir + "/Log");  // made at start-up
    // Earlier content shows whether a log leaves the file alone or appends to it.
    WriteFileAtomic(Config->AppDir + "/Log/Log20240305.txt", "old\r\n");
    { TErrorLog log; log.Add("a"); }
    EXPECT_EQ(FileText(), "old\r\n");
    {
        TErrorLog log;
        log.SetShowDialog(false);
        log.Add("b");
        // The error switches saving on, and the line "b" added before it is written along with it.
        log.Error(-900, "op", "c", "d");
        EXPECT_TRUE(log.SaveAtExit);
    }
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_EQ(FileText(),
              "old\r\n2024/03/05 9:07:02 b\r\n2024/03/05 9:07:02 エラー : -900\r\n処理 : op\r\n内容 : c\r\n詳細 : d\r\n");
    { TErrorLog log; log.AddAndSave("e"); log.ErrorNoDialog(-1, "x", "y", "z"); }
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_NE(FileText().find("詳細 : z\r\n"), std::string::npos);
}

TEST_F(ErrorLog, AnUnwritableFileDoesNotStopTheProgram) {
    // A plain file takes the place of the folder, so the log file cannot be created below it.
    WriteFileAtomic(Config->AppDir + "/Log", "a file where the folder should be");
    TErrorLog log;
    log.Add("x");
    EXPECT_FALSE(log.Save());
    EXPECT_FALSE(log.Save());  // told once, tried again
    EXPECT_EQ(log.Lines.size(), 1u);
}

TEST_F(ErrorLog, EachEntryIsInTheFileAtOnceAndMidnightStartsTheNextDay) {
    FixedClock.Current = EncodeDateTime(2024, 3, 5, 23, 59, 58);
    TErrorLog log;
    log.Add("a");
    log.Error(-900, "op", "c", "d");
    // Read while the log is still open: nothing waits for the end of the program.
    EXPECT_EQ(FileText(),
              "2024/03/05 23:59:58 a\r\n2024/03/05 23:59:58 エラー : -900\r\n処理 : op\r\n内容 : c\r\n詳細 : d\r\n");
    // Three seconds after 23:59:58 it is 0:00:01 on 6 March, and the next entry goes to a new
    // file.
    FixedClock.Advance(3000);
    log.Add("b");
    EXPECT_EQ(log.FileName, Config->AppDir + "/Log/Log20240306.txt");
    std::string next;
    ASSERT_TRUE(ReadFileBytes(Config->AppDir + "/Log/Log20240306.txt", next));
    EXPECT_EQ(next, "2024/03/06 0:00:01 b\r\n");
    EXPECT_EQ(FileText().find(" b\r\n"), std::string::npos);
}
