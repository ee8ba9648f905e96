// Vote logs: the writers' records and files, and their sorting into the
// bet-history day files.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppFixture.h"
#include "platform/Files.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"

namespace {

std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[h - 1] = '1';
    return m;
}
const std::string Empty = Mask({});

class TohyoLog : public TAppFixture {
protected:
    TohyoLog() {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 41, 7);
        Log->SetShowDialog(false);
    }
    std::string Folder() const { return TohyoLogDir(); }
    std::string Read(const std::string& path) const {
        std::string bytes;
        return ReadFileBytes(path, bytes) ? bytes : std::string("<missing>");
    }
    void Write(const std::string& name, const std::string& bytes) const {
        ForceDirectories(Folder());
        WriteFileAtomic(Folder() + "/" + name, bytes);
    }
    bool LoggedError(const std::string& operation) const {
        for (const std::string& line : Log->Lines)
            if (line == "処理 : " + operation) return true;
        return false;
    }
    std::string Day(const std::string& prefix, const std::string& ymd) const {
        return Read(TohyoRirekiDayFile(Folder(), prefix, ymd));
    }
    const TDateTime RaceDate = EncodeDate(2024, 6, 2);
};

TEST_F(TohyoLog, IpatWriterTakesTheAcceptedLinesOfItsBatch) {
    // Two batches of 50 lines; line i stakes i + 1 units.
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i)
        lines.push_back(MakeIpatKaimeLine({6, 2, "05", 11, 4, 0, {Mask({1}), Mask({2}), Empty}, i + 1, false}));
    std::string flags(50, '1');
    flags[0] = flags[2] = '0';
    ASSERT_EQ(WriteIpatLog(Folder(), 1, lines, flags, RaceDate, {1, "ABCDEFGH"}), 0);

    const std::string masks = Mask({1}) + Mask({2}) + Empty;
    EXPECT_EQ(Read(Folder() + "/ipat240602094107.log"),
              "KOBELLOG001,20240602,0000,09:41,00,20240602,05,11,4,0," + masks + ",0,00051,ABC*****,1\r\n"
              "KOBELLOG001,20240602,0000,09:41,00,20240602,05,11,4,0," + masks + ",0,00053,ABC*****,1\r\n");

    // A batch of the same second appends; UMACA shows no INET-ID.
    ASSERT_EQ(WriteIpatLog(Folder(), 0, lines, "10", RaceDate, {6, ""}), 0);
    const std::string all = Read(Folder() + "/ipat240602094107.log");
    EXPECT_TRUE(all.ends_with(",00002,*****,6\r\n")) << all;

    // No accepted line: no file.
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 42, 0);
    ASSERT_EQ(WriteIpatLog(Folder(), 0, lines, "11111", RaceDate, {1, "ABCDEFGH"}), 0);
    EXPECT_FALSE(FileExists(Folder() + "/ipat240602094200.log"));

    // A flag beyond the lines or a line that is no bet line is reported and
    // returned; the batch's other tickets are written all the same.
    std::vector<std::string> broken = {lines[0], "0602", lines[2]};
    EXPECT_EQ(WriteIpatLog(Folder(), 0, broken, "0000", RaceDate, {1, "ABCDEFGH"}), -999);
    EXPECT_TRUE(LoggedError("voreゲーション - 中央投票ログ出力"));
    EXPECT_TRUE(Read(Folder() + "/ipat240602094200.log").ends_with(",00001,ABC*****,1\r\n"
                                                                   "KOBELLOG001,20240602,0000,09:42,00,20240602,05,11,4,0," +
                                                                   Mask({1}) + Mask({2}) + Empty +
                                                                   ",0,00003,ABC*****,1\r\n"));
    // A folder that cannot be made.
    WriteFileAtomic(Home.Dir() + "blocked", "x");
    EXPECT_EQ(WriteRakutenLog(Home.Dir() + "blocked/TohyoLog", 0, lines, "0", RaceDate), -999);
    EXPECT_TRUE(LoggedError("voreゲーション - 地方投票ログ出力"));
}

TEST_F(TohyoLog, RakutenRecordsReadBackInProgramCodes) {
    // Regional 馬単 1着流し: axis 3, partners 4 and 9 (mask 2 of the regional line).
    const std::string line = MakeRakutenKaimeLine({6, 3, "44", 2, 6, 3, {Mask({3}), Empty, Mask({4, 9})}, 2, true});
    ASSERT_EQ(line.substr(9, 2), "61");
    ASSERT_EQ(WriteRakutenLog(Folder(), 0, {line}, "0", EncodeDate(2024, 6, 3)), 0);
    EXPECT_EQ(Read(Folder() + "/nar240602094107.log"),
              "XRAKULOG001,20240602,0000,09:41,00,20240603,44,02,6,3," + Mask({3}) + Empty + Mask({4, 9}) +
                  ",1,00002,********,1\r\n");
}

TEST_F(TohyoLog, Win5RecordLayout) {
    const std::string masks = Mask({1}) + Mask({2}) + Mask({3}) + Mask({4}) + Mask({5, 6});
    EXPECT_EQ(MakeWin5LogRecord({"20240602", "1234", "10:15", "03", "20240602", masks, 12}),
              "KOBELWIN5LOG001,20240602,1234,10:15,03,20240602," + masks + ",12,*****");
}

TEST_F(TohyoLog, DivideLogSortsByKindAndRaceDate) {
    const std::string m = Mask({1}) + Mask({2}) + Empty;
    const std::string jra = "KOBELLOG001,20240602,0000,09:41,00,20240602,05,11,4,0," + m + ",0,00001,ABC*****,1";
    const std::string mended = "KOBELLOG001,20130105,0000,09:41,00,2013105,05,01,4,0," + m + ",0,00001,ABC*****,1";
    const std::string automatic = "KOBELLOG001_094107_001,20240602,0000,09:41,00,20240602,05,12,4,0," + m +
                                  ",0,00002,ABC*****,1";
    const std::string foreign = "OTHERLOG001,20240602,0000,09:41,00,20240602,05,11,4,0," + m + ",0,1,x,1";
    const std::string badDate = "KOBELLOG001,20240602,0000,09:41,00,../../x,05,11,4,0," + m + ",0,1,x,1";
    const std::string nar = "XRAKULOG001,20240603,0000,09:41,00,20240603,44,02,6,3," + m + ",0,00002,********,1";
    const std::string win5 = MakeWin5LogRecord({"20240602", "1234", "10:15", "03", "20240602",
                                                std::string(90, '1'), 1, });
    Write("ipat240602094107.log", jra + "\r\n" + mended + "\r\n" + automatic + "\r\n" + foreign + "\r\n" +
                                      badDate + "\r\n");
    Write("ipat240602094500.log", "");
    Write("ipatWin5240602101500.log", win5 + "\r\n");
    Write("nar240603094107.log", nar + "\r\n");
    Write("other.log", jra + "\r\n");

    ASSERT_EQ(DivideLog(Folder()), 0);

    EXPECT_EQ(Day("skjra", "20240602"), jra + "\r\n" + automatic + "\r\n");
    EXPECT_EQ(Read(Folder() + "/2013/01/skjra20130105.txt"),
              "KOBELLOG001,20130105,0000,09:41,00,20130105,05,01,4,0," + m + ",0,00001,ABC*****,1\r\n");
    EXPECT_EQ(Day("sknar", "20240603"), nar + "\r\n");
    EXPECT_EQ(Day("skwin5", "20240602"), win5 + "\r\n");
    EXPECT_EQ(Read(Folder() + "/skerror.txt"), badDate + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(Home.Path() / "x"));
    for (const char* gone : {"ipat240602094107.log", "ipat240602094500.log", "ipatWin5240602101500.log",
                             "nar240603094107.log", "DivideLog.jnl"})
        EXPECT_FALSE(FileExists(Folder() + "/" + gone)) << gone;
    EXPECT_TRUE(FileExists(Folder() + "/other.log"));
    EXPECT_TRUE(Logged("DivideLog#開始"));
    EXPECT_TRUE(Logged("DivideLog#strRaceYMD：2013105"));
    EXPECT_TRUE(Logged("DivideLog#lstFileName[ix]ファイルを削除" + Folder() + "/ipat240602094500.log"));
    EXPECT_TRUE(Logged("DivideLog#終了"));

    // A second run appends to the day files.
    Write("ipat240602110000.log", jra + "\r\n");
    ASSERT_EQ(DivideLog(Folder()), 0);
    EXPECT_EQ(Day("skjra", "20240602"), jra + "\r\n" + automatic + "\r\n" + jra + "\r\n");

    // No folder: nothing to do.
    EXPECT_EQ(DivideLog(Home.Dir() + "none"), 0);
}

TEST_F(TohyoLog, InterruptedSortIsFinishedWithoutDoubling) {
    const std::string m = Mask({1}) + Mask({2}) + Empty;
    auto record = [&](const std::string& ymd, int race) {
        return "KOBELLOG001,20240601,0000,09:41,00," + ymd + ",05," + std::to_string(race) + ",4,0," + m +
               ",0,00001,ABC*****,1";
    };
    const std::string a1 = record("20240601", 1), b1 = record("20240602", 1), a2 = record("20240601", 2);
    Write("ipat240601094107.log", a1 + "\r\n" + b1 + "\r\n" + a2 + "\r\n");
    Write("ipat240601100000.log", a1 + "\r\n");
    // The second day file cannot be written: a folder stands in its place.
    const std::string blocked = TohyoRirekiDayFile(Folder(), "skjra", "20240602");
    ASSERT_TRUE(ForceDirectories(blocked));

    EXPECT_EQ(DivideLog(Folder()), -999);
    EXPECT_TRUE(LoggedError("投票関連処理 - 投票履歴データ振分"));
    EXPECT_TRUE(FileExists(Folder() + "/ipat240601094107.log"));
    EXPECT_TRUE(FileExists(Folder() + "/ipat240601100000.log"));
    EXPECT_EQ(Day("skjra", "20240601"), a1 + "\r\n" + a2 + "\r\n");

    std::filesystem::remove(ToPath(blocked));
    ASSERT_EQ(DivideLog(Folder()), 0);
    EXPECT_EQ(Day("skjra", "20240601"), a1 + "\r\n" + a2 + "\r\n" + a1 + "\r\n");
    EXPECT_EQ(Day("skjra", "20240602"), b1 + "\r\n");
    EXPECT_FALSE(FileExists(Folder() + "/DivideLog.jnl"));
}

}  // namespace
