/*
 * Checks how odds and WF records are kept as sorted text files with fixed-length lines, one line
 * per race or per day. OpenTables starts a batch for one record kind, the Reflect calls place
 * records among the lines held in memory, and CloseTables writes those lines out, even when it is
 * told to roll back. For odds, a record of another day first saves the held file and then loads
 * its own; WF keeps one file for all days and loads it in OpenTables. A result of 0 means stored,
 * -907 that the stored line stays, -900 a failure and -903 a kind the source does not know.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ImportTestSupport.h"
#include "import/ClassOddsFiles.h"
#include "platform/Files.h"

namespace {

// One odds record: creation date, race day, course, race, announcement time
// (mmddhhnn) and a mark at byte 40 that tells the lines apart.
struct TOdds {
    // The fields are plain text, so a test can also pass blanks or broken dates such as
    // "2024/601".
    const char* Created;
    const char* Day;
    const char* Course;
    const char* Race;
    const char* Announced;
    char Mark;
};

// The length includes the two bytes of the line end, so an O1 record of 962 bytes becomes a line
// of 960. Put counts positions from 1, whereas the substr calls that read the lines back count
// from 0: the mark at 40 is found at index 39.
std::string OddsRecord(const std::string& id, size_t length, const TOdds& o, const std::string& kind = "1") {
    std::string r = MakeRecord(id, length);
    PutHead(r, kind, o.Created, o.Day, o.Course, o.Race);
    Put(r, 28, o.Announced);
    Put(r, 40, std::string(1, o.Mark));
    return r;
}

std::string O1(const TOdds& o) { return OddsRecord("O1", 962, o); }

class OddsFiles : public TImportFixture {
protected:
    // What a reflector does for a stored record: the creation date as its dispatcher reads it.
    int Reflect(const std::string& record) { return Odds.ReflectO1Text(record, TOddsFiles::RecordCreatedDate(record)); }
    // The year becomes a folder and month with day the file name: JRA, O1 and "20240601" give
    // JRA/O1/2024/0601.DAT below DbDir.
    std::string DayFile(const std::string& source, const std::string& kind, const std::string& ymd) const {
        return Config->DbDir + source + "/" + kind + "/" + ymd.substr(0, 4) + "/" + ymd.substr(4) + ".DAT";
    }
    // Each line of a file as its race key and mark; lines must be 960 bytes.
    std::vector<std::string> Summary(const std::string& path) const {
        // Joins day, course, race and mark. Course 05, race 11 and mark a on 1 June 2024 read
        // "202406010511a".
        std::vector<std::string> out;
        for (const std::string& l : SplitLines(FileText(path))) {
            EXPECT_EQ(l.size(), 960u);
            out.push_back(l.substr(11, 8) + l.substr(19, 2) + l.substr(25, 2) + l.substr(39, 1));
        }
        return out;
    }
    TOddsFiles Odds{TOddsSource::JRA};
};

struct TOddsCase {
    const char* Name;
    // The steps run in order within one batch, so each expected result depends on the lines the
    // earlier steps left behind.
    std::vector<std::pair<TOdds, int>> Steps;  // record and expected result
    std::vector<std::string> Lines;            // race key + mark, in file order
};

// The creation date is compared first. If it is later the record replaces the line, if it is
// earlier the record stays out, whatever the announcement times say. With equal creation dates the
// announcement decides, and it must be strictly later, so a repeated record gives -907.
TEST_F(OddsFiles, LinesStaySortedWithOneLinePerRaceAndNewerRecordsWin) {
    // In the last case 00000000 counts as 1 January 1980, so a record created on 19800101 with the
    // same announcement is no newer. One created on 19800102 wins despite its earlier
    // announcement, and the blank date then loses despite its later one.
    const std::vector<TOddsCase> cases = {
        {"first record of a day creates the file",
         {{{"20240601", "20240601", "05", "11", "06011000", 'a'}, 0}},
         {"202406010511a"}},
        {"insert at the top, in the middle and at the end",
         {{{"20240601", "20240601", "05", "05", "06011000", 'a'}, 0},
          {{"20240601", "20240601", "05", "11", "06011000", 'b'}, 0},
          {{"20240601", "20240601", "05", "01", "06011000", 'c'}, 0},
          {{"20240601", "20240601", "05", "08", "06011000", 'd'}, 0},
          {{"20240601", "20240601", "09", "01", "06011000", 'e'}, 0}},
         {"202406010501c", "202406010505a", "202406010508d", "202406010511b", "202406010901e"}},
        {"the same record twice",
         {{{"20240601", "20240601", "05", "11", "06011000", 'a'}, 0},
          {{"20240601", "20240601", "05", "11", "06011000", 'a'}, -907}},
         {"202406010511a"}},
        {"same creation date: only a later announcement replaces",
         {{{"20240601", "20240601", "05", "11", "06011000", 'a'}, 0},
          {{"20240601", "20240601", "05", "11", "06011030", 'b'}, 0},
          {{"20240601", "20240601", "05", "11", "06011030", 'c'}, -907},
          {{"20240601", "20240601", "05", "11", "06010900", 'd'}, -907}},
         {"202406010511b"}},
        {"a later stored creation date wins over a later announcement",
         {{{"20240602", "20240601", "05", "11", "06011000", 'a'}, 0},
          {{"20240601", "20240601", "05", "11", "06011200", 'b'}, -907}},
         {"202406010511a"}},
        {"a later creation date replaces an earlier announcement",
         {{{"20240601", "20240601", "05", "11", "06011000", 'a'}, 0},
          {{"20240602", "20240601", "05", "11", "06010900", 'b'}, 0}},
         {"202406010511b"}},
        {"an empty or zero creation date counts as 1980",
         {{{"00000000", "20240601", "05", "11", "06011000", 'a'}, 0},
          {{"19800101", "20240601", "05", "11", "06011000", 'b'}, -907},
          {{"19800102", "20240601", "05", "11", "06010000", 'c'}, 0},
          {{"        ", "20240601", "05", "11", "06012359", 'd'}, -907}},
         {"202406010511c"}},
    };
    for (const TOddsCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts without any day file. Otherwise the lines saved by the previous case
        // would be loaded again and change the results.
        std::filesystem::remove_all(Home.Path() / "db");
        ASSERT_EQ(Odds.OpenTables("O1"), 0);
        for (const auto& [odds, expected] : c.Steps) EXPECT_EQ(Reflect(O1(odds)), expected);
        ASSERT_EQ(Odds.CloseTables("O1", 1), 0);
        EXPECT_EQ(Summary(DayFile("JRA", "O1", "20240601")), c.Lines);
        EXPECT_TRUE(FileText(DayFile("JRA", "O1", "20240601")).ends_with("\r\n"));
    }
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(OddsFiles, AlternatingDaysSaveOneFileAndLoadTheOther) {
    ASSERT_EQ(Odds.OpenTables("O1"), 0);
    EXPECT_EQ(Reflect(O1({"20240601", "20240601", "05", "01", "06011000", 'a'})), 0);
    // OddsFileName is the file the latest record belongs to. LoadedOddsFileName, checked below,
    // names the file whose lines are held in memory.
    EXPECT_EQ(Odds.OddsFileName, DayFile("JRA", "O1", "20240601"));
    EXPECT_EQ(Reflect(O1({"20240602", "20240602", "05", "01", "06021000", 'b'})), 0);
    // The change of day has already written the first day's line.
    EXPECT_EQ(Summary(DayFile("JRA", "O1", "20240601")), std::vector<std::string>{"202406010501a"});
    EXPECT_EQ(Odds.LoadedOddsFileName, DayFile("JRA", "O1", "20240602"));
    // Going back to day 1 saves day 2 and loads day 1 again, so race 02 joins the saved race 01
    // instead of replacing the file.
    EXPECT_EQ(Reflect(O1({"20240601", "20240601", "05", "02", "06011000", 'c'})), 0);
    EXPECT_EQ(Reflect(O1({"20240602", "20240602", "05", "02", "06021000", 'd'})), 0);
    // The same record again after the round trip is found in the reloaded file.
    EXPECT_EQ(Reflect(O1({"20240602", "20240602", "05", "01", "06021000", 'b'})), -907);
    ASSERT_EQ(Odds.CloseTables("O1", 1), 0);
    EXPECT_EQ(Summary(DayFile("JRA", "O1", "20240601")), (std::vector<std::string>{"202406010501a", "202406010502c"}));
    EXPECT_EQ(Summary(DayFile("JRA", "O1", "20240602")), (std::vector<std::string>{"202406020501b", "202406020502d"}));
}

TEST_F(OddsFiles, RolledBackBatchStillSavesItsLinesAndAnEmptyOneWritesNothing) {
    ASSERT_EQ(Odds.OpenTables("O1"), 0);
    EXPECT_EQ(Reflect(O1({"20240601", "20240601", "05", "01", "06011000", 'a'})), 0);
    // A broken record ends the batch with a roll-back.
    EXPECT_EQ(Reflect(O1({"20240601", "2024/601", "05", "02", "06011000", 'b'})), -900);
    // The roll-back flag 0 does not discard odds lines. The record taken before the broken one is
    // in the file afterwards.
    EXPECT_EQ(Odds.CloseTables("O1", 0), 0);
    EXPECT_EQ(Summary(DayFile("JRA", "O1", "20240601")), std::vector<std::string>{"202406010501a"});

    ASSERT_EQ(Odds.OpenTables("O2"), 0);
    // With no record reflected there is no file to save, and not even the folder of the kind is
    // created.
    EXPECT_EQ(Odds.CloseTables("O2", 0), 0);
    EXPECT_FALSE(DirectoryExists(Config->DbDir + "JRA/O2"));

    // The realtime frame behaves the same way.
    Odds.BeginSokuhoOdds();
    Odds.EndSokuhoOdds();
    Odds.BeginSokuhoOdds();
    EXPECT_EQ(Odds.ReflectO2Text(OddsRecord("O2", 2042, {"20240601", "20240601", "05", "03", "06011000", 'c'}),
                                 EncodeDate(2024, 6, 1)),
              0);
    Odds.EndSokuhoOdds();
    EXPECT_EQ(SplitLines(FileText(DayFile("JRA", "O2", "20240601"))).size(), 1u);
}

TEST_F(OddsFiles, EachKindWritesWholeLinesIntoItsOwnFolder) {
    using Writer = int (TOddsFiles::*)(const std::string&, TDateTime);
    struct TKind {
        const char* Id;
        // Record length including the line end, which is cut off again below for the bare form.
        size_t Length;
        Writer Write;
    };
    const TKind kinds[] = {{"O1", 962, &TOddsFiles::ReflectO1Text},   {"O2", 2042, &TOddsFiles::ReflectO2Text},
                           {"O3", 2654, &TOddsFiles::ReflectO3Text},  {"O4", 4031, &TOddsFiles::ReflectO4Text},
                           {"O5", 12293, &TOddsFiles::ReflectO5Text}, {"O6", 83285, &TOddsFiles::ReflectO6Text},
                           {"OA", 693, &TOddsFiles::ReflectOAText}};
    // A NAR object is needed because the table includes OA, which the JRA source refuses.
    TOddsFiles nar(TOddsSource::NAR);
    for (const TKind& k : kinds) {
        SCOPED_TRACE(k.Id);
        std::string record = OddsRecord(k.Id, k.Length, {"20240601", "20240601", "44", "01", "06011000", 'a'}, "0");
        // Realtime records may come with or without their line end.
        std::string bare = record.substr(0, k.Length - 2);
        ASSERT_EQ(nar.OpenTables(k.Id), 0);
        // The bare form is stored first. The same record with its line end must then count as a
        // repetition and give -907, so the line end plays no part in the comparison. The
        // parentheses are needed because a call binds tighter than the .* operator.
        EXPECT_EQ((nar.*k.Write)(bare, EncodeDate(2024, 6, 1)), 0);
        EXPECT_EQ((nar.*k.Write)(record, EncodeDate(2024, 6, 1)), -907);
        ASSERT_EQ(nar.CloseTables(k.Id, 1), 0);
        // Compares the whole file: one line with exactly one line end, whichever form the record
        // arrived in.
        EXPECT_EQ(FileText(DayFile("NAR", k.Id, "20240601")), bare + "\r\n");
    }
}

TEST_F(OddsFiles, JraKnowsNoOaAndUnknownIdsAreRefused) {
    // An unsuitable kind gives -903 when opening or reflecting but -900 when closing. None of
    // these calls writes a log entry or creates a folder.
    EXPECT_EQ(Odds.OpenTables("OA"), -903);
    EXPECT_EQ(Odds.OpenTables("RA"), -903);
    EXPECT_EQ(Odds.CloseTables("OA", 1), -900);
    EXPECT_EQ(Odds.CloseTables("XX", 1), -900);
    EXPECT_EQ(Odds.ReflectOAText(OddsRecord("OA", 693, {"20240601", "20240601", "05", "01", "06011000", 'a'}),
                                 EncodeDate(2024, 6, 1)),
              -903);
    EXPECT_TRUE(Log->Lines.empty());
    EXPECT_FALSE(DirectoryExists(Config->DbDir + "JRA"));
}

TEST_F(OddsFiles, RecordWithoutDigitsInDateOrCourseIsRefusedAndWritesNothing) {
    // Day and course must consist of digits. The day also forms part of the file path, so a value
    // like "../../.." has to be refused before a path is built from it.
    const std::pair<const char*, const char*> broken[] = {{"../../..", "05"}, {"2024060 ", "05"}, {"20240601", "/."},
                                                          {"        ", "  "}};
    ASSERT_EQ(Odds.OpenTables("O1"), 0);
    for (const auto& [day, course] : broken) {
        SCOPED_TRACE(day);
        std::string r = O1({"20240601", day, course, "01", "06011000", 'a'});
        Log->Lines.clear();
        EXPECT_EQ(Reflect(r), -900);
        EXPECT_TRUE(Logged("処理 : ClassTablesJV - ReflectO1Text"));
        // The first 19 bytes are the record id (2), the kind (1), the creation date (8) and the
        // race day (8), so the log shows the day that was refused.
        EXPECT_TRUE(Logged("詳細 : " + r.substr(0, 19)));
    }
    EXPECT_EQ(Odds.CloseTables("O1", 0), 0);
    EXPECT_FALSE(DirectoryExists(Config->DbDir + "JRA"));
    // The boxes are not cleared in the loop, so their number equals the number of refused records.
    EXPECT_EQ(Ui.Boxes.size(), std::size(broken));
}

TEST_F(OddsFiles, FailedSaveKeepsTheLinesWithTheirOwnFileAndFailedLoadHoldsNothing) {
    const std::string day1 = DayFile("JRA", "O1", "20240601");
    const std::string day2 = DayFile("JRA", "O1", "20240602");
    ASSERT_EQ(Odds.OpenTables("O1"), 0);
    ASSERT_EQ(Reflect(O1({"20240601", "20240601", "05", "01", "06011000", 'a'})), 0);
    // Day 1 cannot be replaced while a folder stands in its place.
    std::filesystem::remove(ToPath(day1));
    std::filesystem::create_directory(ToPath(day1));
    // The change of day has to save day 1 first, and that fails. The new record is refused, day 1
    // stays loaded with its one line, and day 2 is not started. Loading day 2 anyway would lose
    // the unsaved line or write it into the wrong file.
    EXPECT_EQ(Reflect(O1({"20240602", "20240602", "05", "01", "06021000", 'b'})), -900);
    EXPECT_EQ(Odds.LoadedOddsFileName, day1);
    EXPECT_EQ(Odds.OddsLines.size(), 1u);
    EXPECT_FALSE(FileExists(day2));
    // With the folder out of the way, CloseTables can write the line that was kept since the
    // failed save.
    std::filesystem::remove(ToPath(day1));
    ASSERT_EQ(Odds.CloseTables("O1", 0), 0);
    EXPECT_EQ(Summary(day1), std::vector<std::string>{"202406010501a"});

    // Day 2 cannot be loaded: nothing is held, so nothing is saved anywhere.
    ASSERT_EQ(Odds.OpenTables("O1"), 0);
    std::filesystem::create_directories(ToPath(day2));
    EXPECT_EQ(Reflect(O1({"20240602", "20240602", "05", "01", "06021000", 'b'})), -900);
    // An empty name together with empty lines tells CloseTables that there is nothing to save. It
    // returns 0 and day 1 keeps its content.
    EXPECT_TRUE(Odds.LoadedOddsFileName.empty());
    EXPECT_TRUE(Odds.OddsLines.empty());
    EXPECT_EQ(Odds.CloseTables("O1", 0), 0);
    EXPECT_EQ(Summary(day1), std::vector<std::string>{"202406010501a"});
}

// WIN5 (JRA, key = day) and triple-umatan (NAR, key = day + course at 22-23).
class WinFiles : public OddsFiles {
protected:
    // Sets its own positions, since the course stands at 22 here and not at 20 as in the odds
    // records. WIN5 tests pass two blanks for it.
    static std::string WF(const char* created, const char* day, const char* course, char mark,
                          const std::string& kind = "2") {
        std::string r = MakeRecord("WF", 7215);
        Put(r, 3, kind);
        Put(r, 4, created);
        Put(r, 12, day);
        Put(r, 22, course);
        Put(r, 200, std::string(1, mark));
        return r;
    }
    // Hides the one-argument Reflect of the base fixture and takes the object as a parameter, so
    // the same helper serves both the JRA and the NAR source.
    static int Reflect(TOddsFiles& files, const std::string& record) {
        return files.ReflectWFText(record, TOddsFiles::RecordCreatedDate(record));
    }
    // Joins kind, day, the course if asked for, and the mark: "020240526c" is kind 0 on 26 May
    // 2024 with mark c. The line is 7213 bytes, the record length of 7215 less its line end.
    std::vector<std::string> Keys(const std::string& path, bool withCourse) const {
        std::vector<std::string> out;
        for (const std::string& l : SplitLines(FileText(path))) {
            EXPECT_EQ(l.size(), 7213u);
            out.push_back(l.substr(2, 1) + l.substr(11, 8) + (withCourse ? l.substr(21, 2) : "") + l.substr(199, 1));
        }
        return out;
    }
};

// Unlike the odds, a record with an equal creation date replaces the stored line here, and just an
// earlier one is turned away with -907. The lines are ordered by day, not by arrival.
TEST_F(WinFiles, Win5LinesByDayWithNewerOrEqualRecordsReplacing) {
    ASSERT_FALSE(FileExists(Config->Win5FilePath));
    ASSERT_EQ(Odds.OpenTables("WF"), 0);
    // Opening the batch creates a missing file at once, empty, before any record has come in.
    EXPECT_TRUE(FileExists(Config->Win5FilePath));
    EXPECT_EQ(FileText(Config->Win5FilePath), "");
    EXPECT_EQ(Reflect(Odds, WF("20240601", "20240602", "  ", 'a')), 0);
    EXPECT_EQ(Reflect(Odds, WF("20240601", "20240609", "  ", 'b')), 0);  // a later day: appended
    EXPECT_EQ(Reflect(Odds, WF("20240601", "20240526", "  ", 'c', "0")), 0);  // an earlier day; kind 0 is stored too
    ASSERT_EQ(Odds.CloseTables("WF", 0), 0);
    EXPECT_EQ(Keys(Config->Win5FilePath, false),
              (std::vector<std::string>{"020240526c", "220240602a", "220240609b"}));

    // Each batch starts from the saved file.
    ASSERT_EQ(Odds.OpenTables("WF"), 0);
    // The three saved lines are in memory straight after opening, so the following records are
    // compared with the earlier batch.
    EXPECT_EQ(Odds.OddsLines.size(), 3u);
    EXPECT_EQ(Reflect(Odds, WF("20240601", "20240602", "  ", 'd', "9")), 0);   // same creation date replaces
    EXPECT_EQ(Reflect(Odds, WF("20240531", "20240609", "  ", 'e')), -907);     // earlier creation date stays out
    ASSERT_EQ(Odds.CloseTables("WF", 1), 0);
    EXPECT_EQ(Keys(Config->Win5FilePath, false),
              (std::vector<std::string>{"020240526c", "920240602d", "220240609b"}));
}

TEST_F(WinFiles, TripleUmatanKeepsOneLinePerDayAndCourse) {
    TOddsFiles nar(TOddsSource::NAR);
    ASSERT_EQ(nar.OpenTables("WF"), 0);
    EXPECT_EQ(Reflect(nar, WF("20240601", "20240601", "44", 'a')), 0);
    EXPECT_EQ(Reflect(nar, WF("20240601", "20240601", "30", 'b')), 0);
    // Same day, course and creation date as the first record, so mark c takes the place of a. The
    // next record was created a day earlier than the stored one for course 30 and stays out.
    EXPECT_EQ(Reflect(nar, WF("20240601", "20240601", "44", 'c')), 0);
    EXPECT_EQ(Reflect(nar, WF("20240531", "20240601", "30", 'd')), -907);
    ASSERT_EQ(nar.CloseTables("WF", 1), 0);
    // Within a day the lines are ordered by course, so 30 stands before 44 although it arrived
    // later.
    EXPECT_EQ(Keys(Config->TripleUmatanFilePath, true),
              (std::vector<std::string>{"22024060130b", "22024060144c"}));
    EXPECT_FALSE(FileExists(Config->Win5FilePath));
}

TEST_F(WinFiles, UnreadableFileFailsTheBatchOpen) {
    // A folder in place of the file makes it unreadable. This differs from a missing file, which
    // OpenTables would simply create.
    std::filesystem::create_directories(ToPath(Config->Win5FilePath));
    EXPECT_EQ(Odds.OpenTables("WF"), -900);
    EXPECT_TRUE(Logged("処理 : ClassTablesJV - OpenTables"));
    EXPECT_TRUE(Logged("詳細 : レコード種別 = WF"));
    EXPECT_TRUE(Odds.OddsLines.empty());
}

}  // namespace
