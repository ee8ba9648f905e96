// The run log: its lines, and a file that always holds the memo's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "autorun/ClassAutoHandleScreenLog.h"
#include "platform/Files.h"

namespace {

class AutoHandleScreenLog : public TAppFixture {
protected:
    // The clock stands still at 10:31:05, so a timed line begins with the nine characters
    // "10:31:05 " and the expected texts can be written out in full.
    AutoHandleScreenLog() { FixedClock.Current = EncodeDateTime(2026, 12, 20, 10, 31, 5); }
    std::string File(const std::string& name) const { return Home.Dir() + name; }
    std::string OnDisk(const std::string& name) const { return ReadFileBytes(Home.Path() / name); }
    // A failed Save leaves one error log line with this heading, so the count equals the number of
    // failed saves reported so far.
    int SaveErrors() const {
        int n = 0;
        for (const std::string& l : Log->Lines) n += l.find("自動運転 - 画面ログファイル出力") != std::string::npos;
        return n;
    }
    TAutoHandleScreenLog log;
};

class RecordingSink : public TScreenLogSink {
public:
    std::vector<std::string> Memo;
    void LineAdded(const std::string& line) override { Memo.push_back(line); }
    // back() needs an existing element, so a LineAdded has to come before the first replacement;
    // the test adds its line before it calls AppendLast.
    void LastLineReplaced(const std::string& line) override { Memo.back() = line; }
};

TEST_F(AutoHandleScreenLog, LineFormat) {
    struct Case {
        const char* text;
        uint8_t blanks;
        bool timed, indented;
        std::vector<std::string> lines;
    };
    const std::string nine(9, ' ');
    // The blanks come first, as empty lines of their own: 2 blanks and "abc" give three lines.
    // Indenting adds nine blanks, the width of "10:31:05 ", behind the time if there is one, so
    // untimed table lines stand under the timed text. An empty text still makes a line.
    const Case cases[] = {
        {"自動運転終了", 0, true, false, {"10:31:05 自動運転終了"}},
        {"abc", 2, true, true, {"", "", "10:31:05 " + nine + "abc"}},
        {"----", 0, false, true, {nine + "----"}},
        {"", 0, false, false, {""}},
        {"", 1, false, false, {"", ""}},
    };
    for (const Case& c : cases) {
        TAutoHandleScreenLog l;
        l.AddScreenLog(c.text, c.blanks, c.timed, c.indented);
        EXPECT_EQ(l.Lines(), c.lines) << c.text;
    }
    // A mark behind a table line.
    RecordingSink sink;
    log.Sink = &sink;
    log.AddScreenLog("単勝 03", 0, false, true);
    // The mark joins the last line behind one blank, and the sink hears of a replacement, not of a
    // new line, so both sides still hold one line.
    log.AppendLast("○");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{nine + "単勝 03 ○"});
    EXPECT_EQ(sink.Memo, log.Lines());
}

TEST_F(AutoHandleScreenLog, FileFollowsTheMemo) {
    for (int i = 0; i < 5; ++i) {
        log.AddScreenLog("line " + std::to_string(i), 0, true, false);
        ASSERT_TRUE(log.Save(File("a.log")));
        EXPECT_EQ(OnDisk("a.log"), log.Text());
    }
    // Of the five saves the first has to write the file whole and the other four add one line
    // each: 1 rewrite and 4 appends.
    EXPECT_EQ(log.Rewrites, 1u);
    EXPECT_EQ(log.Appends, 4u);
    // A saved line replaced: the file is written again.
    log.AppendLast("○");
    ASSERT_TRUE(log.Save(File("a.log")));
    EXPECT_EQ(OnDisk("a.log"), log.Text());
    EXPECT_EQ(log.Rewrites, 2u);
    // A line not yet saved replaced: appending is enough.
    log.AddScreenLog("table", 0, false, true);
    log.AppendLast("○");
    // The table line existed only in memory when the mark changed it, so no byte on disk is out of
    // date and Rewrites stays at 2.
    ASSERT_TRUE(log.Save(File("a.log")));
    EXPECT_EQ(OnDisk("a.log"), log.Text());
    EXPECT_EQ(log.Rewrites, 2u);
    // A new name (a second run) gets the whole memo; the old file stays.
    const std::string old = OnDisk("a.log");
    log.AddScreenLog("second run", 0, true, false);
    ASSERT_TRUE(log.Save(File("b.log")));
    EXPECT_EQ(OnDisk("b.log"), log.Text());
    EXPECT_EQ(OnDisk("a.log"), old);
    // Saving with nothing new writes nothing.
    const uint64_t writes = log.Appends + log.Rewrites;
    ASSERT_TRUE(log.Save(File("b.log")));
    EXPECT_EQ(log.Appends + log.Rewrites, writes);
}

TEST_F(AutoHandleScreenLog, MissingFolderIsReportedAtEachSaveAndNothingIsLost) {
    const std::string dir = Home.Dir() + "Auto/2026/12/20";
    const std::string file = dir + "/AutoLog261220_509.log";
    log.AddScreenLog("one", 0, true, false);
    ASSERT_TRUE(ForceDirectories(dir));
    ASSERT_TRUE(log.Save(file));
    // The folder goes: the append fails, then the rewrite.
    std::filesystem::remove_all(ToPath(Home.Dir() + "Auto"));
    log.AddScreenLog("two", 0, true, false);
    // Two writes fail inside this one call, yet it counts as one error; two failed saves therefore
    // give 2, not 4.
    EXPECT_FALSE(log.Save(file));
    log.AddScreenLog("three", 0, true, false);
    EXPECT_FALSE(log.Save(file));
    EXPECT_EQ(SaveErrors(), 2);
    EXPECT_EQ(log.Lines().size(), 3u);
    ASSERT_TRUE(ForceDirectories(dir));
    // The lines of the failed saves are still pending, so one successful Save brings the file
    // level with the memo. Save does not make the folder itself, which is why it is created first.
    ASSERT_TRUE(log.Save(file));
    std::string text;
    ASSERT_TRUE(ReadFileBytes(file, text));
    EXPECT_EQ(text, "10:31:05 one\r\n10:31:05 two\r\n10:31:05 three\r\n");
}

}  // namespace
