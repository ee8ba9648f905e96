// Vote logs: the writers' records and files, and their sorting into the
// bet-history day files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "AppFixture.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Horse h sets character h - 1 of an 18-character string, so Mask({4, 9}) has ones at indexes 3
// and 8. Numbers must lie in 1 to 18, since nothing checks the index. Mask({}) gives 18 zeros.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[h - 1] = '1';
    return m;
}
// An unused mask slot is 18 zeros, not an empty string, so the three masks of a record are 54
// characters long.
const std::string Empty = Mask({});

// Each test works in the vote log folder under the fixture's home. The helpers turn files and log
// lines into plain strings, so that a whole result can be compared in one expectation.
class TohyoLog : public TAppFixture {
protected:
    TohyoLog() {
        // The fixed clock supplies both the file name stamp 240602094107 and the fields 20240602
        // and 09:41 in the records. Tests that need a second file of the same kind have to move
        // it.
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 41, 7);
        Log->SetShowDialog(false);
    }
    std::string Folder() const { return TohyoLogDir(); }
    // A file that cannot be read gives "<missing>", which keeps an absent file apart from an empty
    // one in a comparison.
    std::string Read(const std::string& path) const {
        std::string bytes;
        return ReadFileBytes(path, bytes) ? bytes : std::string("<missing>");
    }
    void Write(const std::string& name, const std::string& bytes) const {
        ForceDirectories(Folder());
        WriteFileAtomic(Folder() + "/" + name, bytes);
    }
    // The whole log line has to match, not a part of it. Lines stay from earlier steps of a test,
    // so loops that check each pass clear Log->Lines first.
    bool LoggedError(const std::string& operation) const {
        for (const std::string& line : Log->Lines)
            if (line == "処理 : " + operation) return true;
        return false;
    }
    std::string Day(const std::string& prefix, const std::string& ymd) const {
        return Read(TohyoRirekiDayFile(Folder(), prefix, ymd));
    }
    // Everything under the folder by its name there; folders read "<folder>".
    std::map<std::string, std::string> Contents() const {
        // Names are relative to the folder and the map is sorted, so two snapshots compare equal
        // whatever order the directory is walked in. Leftover journals or temporary files show up
        // as extra entries.
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(ToPath(Folder()))) {
            const std::string name = PathToString(std::filesystem::relative(e.path(), ToPath(Folder())));
            out[name] = e.is_directory() ? std::string("<folder>") : Read(PathToString(e.path()));
        }
        return out;
    }
    bool LoggedLine(const std::string& text) const {
        for (const std::string& line : Log->Lines)
            if (line == text) return true;
        return false;
    }
    // A KOBELLOG001 record of race r on race date ymd.
    static std::string Jra(const std::string& ymd, int r) {
        // The vote date stays 20240601 and only the race date varies, so a record sorted by the
        // wrong one of its two dates lands in a wrong day file. The whole record has 15 fields,
        // with the race number unpadded.
        return "KOBELLOG001,20240601,0000,09:41,00," + ymd + ",05," + std::to_string(r) + ",4,0," + Mask({1}) +
               Mask({2}) + Empty + ",0,00001,ABC*****,1";
    }
    // A failed ASSERT leaves the test before its own reset, and the hook may hold references to
    // that test's locals. Clearing it here keeps it from running in a later test.
    ~TohyoLog() override { SetDivideLogStepHook(nullptr); }
    const TDateTime RaceDate = EncodeDate(2024, 6, 2);
};

// Stops DivideLog at its step n (0 first) by throwing there.
TDivideLogStepHook StopAt(size_t n) {
    // The counter lives in the closure, so every StopAt call starts again from 0. It throws once,
    // on call n; with n = 2 the first two steps pass and the third throws. An n past the last step
    // never throws.
    return [n, seen = size_t{0}](const char* step) mutable {
        if (seen++ == n) throw EInOutError(std::string("stopped at ") + step);
    };
}

// The second argument selects the batch: flag k of batch b belongs to line b * 50 + k. A '0' flag
// means accepted and a '1' leaves the line out.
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
    // The file must stay absent here also because the next step writes to the same name and
    // expects to find only its own records there.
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
    // The bet line carries its own code, 61, while the record read back from it must show the
    // program's pair 6,3.
    ASSERT_EQ(line.substr(9, 2), "61");
    ASSERT_EQ(WriteRakutenLog(Folder(), 0, {line}, "0", EncodeDate(2024, 6, 3)), 0);
    // The partners sit in mask 2 of the bet line but in the third slot of the record, with the
    // second left at zeros. The vote date comes from the clock and the race date from the
    // argument, hence 20240602 and 20240603.
    EXPECT_EQ(Read(Folder() + "/nar240602094107.log"),
              "XRAKULOG001,20240602,0000,09:41,00,20240603,44,02,6,3," + Mask({3}) + Empty + Mask({4, 9}) +
                  ",1,00002,********,1\r\n");
}

TEST_F(TohyoLog, Win5RecordLayout) {
    // Five masks of 18 characters, one for each leg, form a single field of 90. The stake is
    // written as 12, without the zero padding the other two kinds of record use.
    const std::string masks = Mask({1}) + Mask({2}) + Mask({3}) + Mask({4}) + Mask({5, 6});
    EXPECT_EQ(MakeWin5LogRecord({"20240602", "1234", "10:15", "03", "20240602", masks, 12}),
              "KOBELWIN5LOG001,20240602,1234,10:15,03,20240602," + masks + ",12,*****");
}

TEST_F(TohyoLog, DivideLogSortsByKindAndRaceDate) {
    const std::string m = Mask({1}) + Mask({2}) + Empty;
    const std::string jra = "KOBELLOG001,20240602,0000,09:41,00,20240602,05,11,4,0," + m + ",0,00001,ABC*****,1";
    // The race date lacks the zero of its month. DivideLog has to mend 2013105 to 20130105 both in
    // the record and in the day file's folder and name.
    const std::string mended = "KOBELLOG001,20130105,0000,09:41,00,2013105,05,01,4,0," + m + ",0,00001,ABC*****,1";
    // The tag goes on after KOBELLOG001, yet the record still belongs in the skjra day file.
    const std::string automatic = "KOBELLOG001_094107_001,20240602,0000,09:41,00,20240602,05,12,4,0," + m +
                                  ",0,00002,ABC*****,1";
    const std::string foreign = "OTHERLOG001,20240602,0000,09:41,00,20240602,05,11,4,0," + m + ",0,1,x,1";
    // The race date becomes part of the day file's path, so text that is not a date must end in
    // skerror.txt and must not create anything elsewhere.
    const std::string badDate = "KOBELLOG001,20240602,0000,09:41,00,../../x,05,11,4,0," + m + ",0,1,x,1";
    const std::string nar = "XRAKULOG001,20240603,0000,09:41,00,20240603,44,02,6,3," + m + ",0,00002,********,1";
    const std::string win5 = MakeWin5LogRecord({"20240602", "1234", "10:15", "03", "20240602",
                                                std::string(90, '1'), 1, });
    Write("ipat240602094107.log", jra + "\r\n" + mended + "\r\n" + automatic + "\r\n" + foreign + "\r\n" +
                                      badDate + "\r\n");
    // An empty log has nothing to place and nothing to reject: it is deleted and leaves no
    // .damaged copy.
    Write("ipat240602094500.log", "");
    Write("ipatWin5240602101500.log", win5 + "\r\n");
    Write("nar240603094107.log", nar + "\r\n");
    // The record inside is a good one, but the file name is not that of a vote log. If the file
    // were read, the record would show up twice in the day file.
    Write("other.log", jra + "\r\n");

    // The foreign record and the one with a bad date are not placed.
    ASSERT_EQ(DivideLog(Folder()), 2);

    EXPECT_EQ(Day("skjra", "20240602"), jra + "\r\n" + automatic + "\r\n");
    EXPECT_EQ(Read(Folder() + "/2013/01/skjra20130105.txt"),
              "KOBELLOG001,20130105,0000,09:41,00,20130105,05,01,4,0," + m + ",0,00001,ABC*****,1\r\n");
    EXPECT_EQ(Day("sknar", "20240603"), nar + "\r\n");
    EXPECT_EQ(Day("skwin5", "20240602"), win5 + "\r\n");
    // Rejected records keep the order they had in their log.
    EXPECT_EQ(Read(Folder() + "/skerror.txt"), foreign + "\r\n" + badDate + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(Home.Path() / "x"));
    // A log with even one rejected record is renamed rather than deleted; the logs whose records
    // were all placed are gone.
    EXPECT_TRUE(FileExists(Folder() + "/ipat240602094107.log.damaged"));
    for (const char* gone : {"ipat240602094107.log", "ipat240602094500.log", "ipatWin5240602101500.log",
                             "nar240603094107.log", "DivideLog.jnl"})
        EXPECT_FALSE(FileExists(Folder() + "/" + gone)) << gone;
    EXPECT_TRUE(FileExists(Folder() + "/other.log"));
    EXPECT_TRUE(Logged("DivideLog#開始"));
    // The trace shows the date as it was read, before the mending.
    EXPECT_TRUE(Logged("DivideLog#strRaceYMD：2013105"));
    EXPECT_TRUE(Logged("DivideLog#lstFileName[ix]ファイルを削除" + Folder() + "/ipat240602094500.log"));
    EXPECT_TRUE(Logged("DivideLog#終了"));

    // A second run appends to the day files.
    Write("ipat240602110000.log", jra + "\r\n");
    // The count covers this run's logs alone: the two records rejected earlier are not counted
    // again.
    ASSERT_EQ(DivideLog(Folder()), 0);
    EXPECT_EQ(Day("skjra", "20240602"), jra + "\r\n" + automatic + "\r\n" + jra + "\r\n");

    // No folder: nothing to do.
    EXPECT_EQ(DivideLog(Home.Dir() + "none"), 0);
}

// DivideLog must resume from what it has already written, not by comparing records, because the
// same record may rightly occur in two logs.
TEST_F(TohyoLog, InterruptedSortIsFinishedWithoutDoubling) {
    const std::string m = Mask({1}) + Mask({2}) + Empty;
    auto record = [&](const std::string& ymd, int race) {
        return "KOBELLOG001,20240601,0000,09:41,00," + ymd + ",05," + std::to_string(race) + ",4,0," + m +
               ",0,00001,ABC*****,1";
    };
    // The days alternate in the log, so its records have to be grouped by day with their order
    // kept: a1 and a2 for the first day, b1 for the second.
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
    // Only the first log's records for this day are here. The second log, which also holds a1, is
    // not started while the first move is unfinished.
    EXPECT_EQ(Day("skjra", "20240601"), a1 + "\r\n" + a2 + "\r\n");

    std::filesystem::remove(ToPath(blocked));
    ASSERT_EQ(DivideLog(Folder()), 0);
    // The first log's a1 and a2 are not appended again, while the a1 from the second log is.
    // Dropping equal records would lose a bet.
    EXPECT_EQ(Day("skjra", "20240601"), a1 + "\r\n" + a2 + "\r\n" + a1 + "\r\n");
    EXPECT_EQ(Day("skjra", "20240602"), b1 + "\r\n");
    EXPECT_FALSE(FileExists(Folder() + "/DivideLog.jnl"));
}

TEST_F(TohyoLog, StoppedAtAnyStepTheNextRunsGiveTheDayFilesOfOneRun) {
    // Two days from one log, an empty log, and last a regional log with a
    // record no reader can take; a day file from before lost its last line break.
    const std::string nar = "XRAKULOG001,20240601,0000,09:41,00,20240601,44,02,6,3," + Mask({1}) + Mask({2}) + Empty +
                            ",0,00002,********,1";
    const std::string cut = "XRAKULOG001,20240601,0000,09:41,00,20240601,44";
    // Every pass needs the same starting state, so the folder is rebuilt from nothing. An ASSERT
    // inside this lambda leaves only the lambda, not the test.
    auto setUp = [&] {
        std::filesystem::remove_all(ToPath(Folder()));
        ASSERT_TRUE(ForceDirectories(Folder() + "/2024/06"));
        WriteFileAtomic(TohyoRirekiDayFile(Folder(), "skjra", "20240601"), Jra("20240601", 9));
        Write("ipat240601094107.log",
              Jra("20240601", 1) + "\r\n" + Jra("20240602", 1) + "\r\n" + Jra("20240601", 2) + "\r\n");
        Write("ipat240601100000.log", "");
        Write("nar240601110000.log", nar + "\r\n" + cut + "\r\n");
        Log->Lines.clear();
    };
    setUp();
    std::vector<std::string> steps;
    // An undisturbed run first records the name of each step. Their number sets the range of the
    // loop below, so a step added to DivideLog is covered without a change here.
    SetDivideLogStepHook([&](const char* step) { steps.emplace_back(step); });
    ASSERT_EQ(DivideLog(Folder()), 1);
    SetDivideLogStepHook(nullptr);
    // This snapshot is what every interrupted sequence has to reach, including the folders and the
    // absence of a journal.
    const std::map<std::string, std::string> once = Contents();
    EXPECT_EQ(once, (std::map<std::string, std::string>{
                        {"2024", "<folder>"},
                        {"2024/06", "<folder>"},
                        {"2024/06/skjra20240601.txt",
                         Jra("20240601", 9) + "\r\n" + Jra("20240601", 1) + "\r\n" + Jra("20240601", 2) + "\r\n"},
                        {"2024/06/skjra20240602.txt", Jra("20240602", 1) + "\r\n"},
                        {"2024/06/sknar20240601.txt", nar + "\r\n"},
                        {"skerror.txt", cut + "\r\n"},
                        {"nar240601110000.log.damaged", nar + "\r\n" + cut + "\r\n"},
                    }));
    // Guards the loop below against passing with few or no steps if the hook were no longer
    // called.
    ASSERT_GE(steps.size(), 15u);

    // Stopped at step n and run again: the files of the one run, and the
    // record not placed counted by the run that ends the move.
    for (size_t n = 0; n < steps.size(); ++n) {
        SCOPED_TRACE("stopped at " + std::to_string(n) + " (" + steps[n] + ")");
        setUp();
        SetDivideLogStepHook(StopAt(n));
        ASSERT_EQ(DivideLog(Folder()), -999);
        SetDivideLogStepHook(nullptr);
        // Whatever step the first run stopped at, the return value must still be 1: the rejected
        // record is neither forgotten nor counted twice.
        EXPECT_EQ(DivideLog(Folder()), 1);
        EXPECT_EQ(Contents(), once);
    }
    // Stopped twice: before the first of the last log's two replaces, then
    // after the next run's first step, which finishes that move.
    const size_t lastReplace = steps.size() - 1 - static_cast<size_t>(std::distance(
                                   steps.rbegin(), std::find(steps.rbegin(), steps.rend(), "replace")));
    // The last log writes both a day file and skerror.txt, so its two replaces must be neighbours.
    // The stop below relies on that.
    ASSERT_EQ(steps.at(lastReplace - 1), "replace");
    setUp();
    SetDivideLogStepHook(StopAt(lastReplace - 1));
    ASSERT_EQ(DivideLog(Folder()), -999);
    // Step 0 of the recovery run passes and step 1 throws, so the third run starts after the old
    // move was finished but before this run ended normally.
    SetDivideLogStepHook(StopAt(1));
    ASSERT_EQ(DivideLog(Folder()), -999);
    SetDivideLogStepHook(nullptr);
    EXPECT_EQ(DivideLog(Folder()), 1);
    EXPECT_EQ(Contents(), once);
}

// A journal left by an earlier build (the log's name, then the full paths of
// the day files already written) finishes that move without doubling.
TEST_F(TohyoLog, JournalOfTheEarlierFormFinishesItsMove) {
    // The journal names this file as written, so its record must stay single even though the log,
    // where it is left, still holds that record.
    const std::string done = TohyoRirekiDayFile(Folder(), "skjra", "20240601");
    struct TRow {
        const char* Name;
        bool LogLeft;
    };
    for (const TRow& r : {TRow{"log still there", true}, TRow{"log already deleted", false}}) {
        SCOPED_TRACE(r.Name);
        std::filesystem::remove_all(ToPath(Folder()));
        ASSERT_TRUE(ForceDirectories(Folder() + "/2024/06"));
        WriteFileAtomic(done, Jra("20240601", 1) + "\r\n");
        // Without the log there is no source for the second day. The run then only removes the
        // journal, returns 0 and makes no day file for 20240602.
        if (r.LogLeft) Write("ipat240601094107.log", Jra("20240601", 1) + "\r\n" + Jra("20240602", 1) + "\r\n");
        Write("DivideLog.jnl", "ipat240601094107.log\r\n" + done + "\r\n");
        EXPECT_EQ(DivideLog(Folder()), 0);
        EXPECT_EQ(Day("skjra", "20240601"), Jra("20240601", 1) + "\r\n");
        EXPECT_EQ(Day("skjra", "20240602"), r.LogLeft ? Jra("20240602", 1) + "\r\n" : std::string("<missing>"));
        EXPECT_FALSE(FileExists(Folder() + "/DivideLog.jnl"));
        EXPECT_FALSE(FileExists(Folder() + "/ipat240601094107.log"));
    }
}

TEST_F(TohyoLog, DamagedLogsKeepEveryReadableRecordAndAreReported) {
    const std::string whole =
        Jra("20240602", 1) + "\r\n" + Jra("20240602", 2) + "\r\n" + Jra("20240602", 3) + "\r\n";
    std::string retagged = whole;
    // The search starts at 1 to skip the tag at position 0 and find the second record. Eight bytes
    // replace eight, so the rest of the log stays where it was.
    retagged.replace(whole.find("KOBELLOG", 1), 8, "KOBE\x82\xa0OG");
    std::string binary;
    uint32_t state = 7;
    // The bytes come from a fixed seed, so every run tests the same data. Unsigned arithmetic
    // wraps at 32 bits and the top 8 bits are taken: the first state is 3429651764, which gives
    // byte 204.
    for (int i = 0; i < 400; ++i) binary += static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    // The cut of 60 bytes includes the final CR LF, so the record itself loses 58; likewise 16
    // means 14.
    const std::string cut60 = Jra("20240602", 3).substr(0, Jra("20240602", 3).size() - 58);
    const std::string cut16 = Jra("20240602", 3).substr(0, Jra("20240602", 3).size() - 14);
    ASSERT_EQ(SplitTohyoRecord(cut60).size(), 11u);
    // This is the harder cut: the stake is still made of digits, so the record has to be refused
    // for its missing fields, not for an unreadable number.
    ASSERT_EQ(SplitTohyoRecord(cut16).size(), 13u);  // its stake cut to "00"
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string Day;    // the records placed
        std::string Error;  // skerror.txt; empty: checked byte by byte below
        int BadLine;        // the first line reported
    };
    const TCase cases[] = {
        {"cut by 60 bytes", whole.substr(0, whole.size() - 60),
         Jra("20240602", 1) + "\r\n" + Jra("20240602", 2) + "\r\n", cut60 + "\r\n", 3},
        {"cut by 16 bytes", whole.substr(0, whole.size() - 16),
         Jra("20240602", 1) + "\r\n" + Jra("20240602", 2) + "\r\n", cut16 + "\r\n", 3},
        {"tag changed", retagged, Jra("20240602", 1) + "\r\n" + Jra("20240602", 3) + "\r\n",
         SplitLines(retagged)[1] + "\r\n", 2},
        {"binary bytes", binary, "<missing>", "", 1},
    };
    const std::string log = Folder() + "/ipat240602094107.log";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(ToPath(Folder()));
        Log->Lines.clear();
        Write("ipat240602094107.log", c.Bytes);

        const int r = DivideLog(Folder());
        // In the case with the changed tag, record 3 follows the bad line and must still be
        // placed: one bad record does not end the reading of its log.
        EXPECT_EQ(Day("skjra", "20240602"), c.Day);
        const std::string error = Read(Folder() + "/skerror.txt");
        if (!c.Error.empty()) {
            EXPECT_EQ(error, c.Error);
            EXPECT_EQ(r, 1);
        } else {
            // Every byte of the log is there, only its line ends made CR LF.
            auto text = [](std::string s) {
                // The random bytes may contain lone CR or LF characters, which the error file
                // writes as CR LF. Removing both kinds from both sides leaves the bytes that must
                // be kept.
                std::erase_if(s, [](char ch) { return ch == '\r' || ch == '\n'; });
                return s;
            };
            EXPECT_EQ(text(error), text(c.Bytes));
            EXPECT_EQ(static_cast<size_t>(r), SplitLines(error).size());
        }
        EXPECT_FALSE(FileExists(log));
        // The log set aside holds the original bytes, including line ends that skerror.txt has
        // changed.
        EXPECT_EQ(Read(log + ".damaged"), c.Bytes);
        EXPECT_TRUE(LoggedError("投票関連処理 - 投票履歴データ振分"));
        EXPECT_TRUE(LoggedLine("内容 : " + log + " の " + std::to_string(c.BadLine) + " 行目"));
        // DivideLog only writes to the log; the message box comes from DivideLogAndNotify.
        EXPECT_TRUE(Ui.Boxes.empty());

        // Set aside for good: the next run finds nothing more to do.
        const auto after = Contents();
        EXPECT_EQ(DivideLog(Folder()), 0);
        EXPECT_EQ(Contents(), after);
    }
}

TEST_F(TohyoLog, DamagedLogIsToldOnceInOneBox) {
    Write("ipat240602094107.log", Jra("20240602", 1) + "\r\nbroken\r\nbroken too\r\n");
    Write("nar240602094107.log", "broken\r\n");
    // Two bad lines in the first log and one in the second add up to 3, told in a single box for
    // the whole run.
    EXPECT_EQ(DivideLogAndNotify(Folder()), 3);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "投票ログに振り分けられない記録が 3 件ありました\r\n記録は " + Folder() +
                                    "/skerror.txt に移し、元の投票ログは名前の末尾に .damaged を付けて残しています");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
    Write("ipat240602100000.log", Jra("20240602", 2) + "\r\n");
    EXPECT_EQ(DivideLogAndNotify(Folder()), 0);
    // A run without rejected records opens no box, although skerror.txt and the .damaged logs of
    // the earlier run are still there.
    EXPECT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Day("skjra", "20240602"), Jra("20240602", 1) + "\r\n" + Jra("20240602", 2) + "\r\n");
}

TEST_F(TohyoLog, DayFileWithoutFinalLineBreakKeepsItsLastRecord) {
    const std::string day = TohyoRirekiDayFile(Folder(), "skjra", "20240602");
    ASSERT_TRUE(ForceDirectories(ExtractFilePath(day)));
    // The file ends right after its record. Appending without a line break first would join
    // records 1 and 2 into one unreadable line.
    WriteFileAtomic(day, Jra("20240602", 1));
    Write("ipat240602094107.log", Jra("20240602", 2) + "\r\n");
    ASSERT_EQ(DivideLog(Folder()), 0);
    Write("ipat240602100000.log", Jra("20240602", 3) + "\r\n");
    ASSERT_EQ(DivideLog(Folder()), 0);
    // The first run has to add the missing break and the second must not add another, since the
    // file then ends in CR LF; a blank line here would fail the comparison.
    EXPECT_EQ(Read(day), Jra("20240602", 1) + "\r\n" + Jra("20240602", 2) + "\r\n" + Jra("20240602", 3) + "\r\n");
}

}  // namespace
