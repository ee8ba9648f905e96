// The JV-Link realtime requests on the replay control: the odds of one race,
// the day request with its live-data files, the sweep after a normal import,
// and requests refused while the control is in use.
#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "JVImportTestSupport.h"
#include "import/ClassTablesJV.h"
#include "import/LinkWindowHooks.h"
#include "platform/DatabaseTable.h"

namespace {

// Runs the engine's realtime requests against files listed in the replay folder and checks which
// requests were opened, in which order, and what was stored. AddRealtime puts a file behind a
// request code, the small builders make the records, and RealtimeOpens reads the order of the
// requests back from the log. The requests share one control with the normal import, so they are
// refused while it reads. For a day request the order matters: race information first, then the
// live data, and the 0B51 request last.
class JVImportSokuho : public TJVImportFixture {
protected:
    // The hooks are global and hold lambdas that refer to a test's local variables, so they must
    // be cleared before the next test runs.
    ~JVImportSokuho() override { LinkWindowHooks() = TLinkWindowHooks{}; }

    // A realtime file of the replay folder and its line.
    void AddRealtime(const std::string& spec, const std::string& name, const std::string& data) {
        WriteFileBytes(Replay.Path() / name, data);
        Realtime += spec + "," + name + "\r\n";
        // The list is written anew from everything added so far, so several calls in one test add
        // up.
        WriteFileBytes(Replay.Path() / "realtime.txt", Realtime);
    }
    // The realtime opens asked for, as "spec,key", from the tagged entries.
    std::vector<std::string> RealtimeOpens() const {
        const std::string head = "速報系ダウンロード実行（";
        std::vector<std::string> out;
        for (const std::string& l : Log->Lines) {
            size_t at = l.find(head);
            if (at == std::string::npos) continue;
            std::string rest = l.substr(at + head.size());
            // Cuts at the last closing bracket of the entry, which leaves just the code and the
            // key.
            out.push_back(rest.substr(0, rest.rfind("）")));
        }
        return out;
    }
    int64_t Rows(const std::string& dbFile, const std::string& table) { return CommittedRows(dbFile, table); }
    std::string SokuhoDay() const { return Config->AppDir + "/Sokuho/20240602/"; }

    std::string Realtime;
};

// The day all requests here ask about; the record builders write the same date as 20240602.
const TDateTime Day = EncodeDate(2024, 6, 2);

std::string O1(const std::string& race, char mark) {
    // The mark sets two otherwise equal records apart. It is written at position 40, counted from
    // 1, and is therefore found at index 39 of the saved data.
    return TRecordBuilder("O1").Head('1', "20240602").RaceKey("20240602", "05", 3, 2, std::stoi(race))
        .Set(28, "06021030").Set(40, std::string(1, mark)).Str();
}
std::string Ra(char kind, int race) {
    // The distance of 1600 is what a later check reads back from the race row.
    return TRecordBuilder("RA").Head(kind, "20240601").RaceKey("20240602", "05", 3, 2, race).SetInt(698, 4, 1600)
        .Str();
}
std::string Cc(int race) {
    // Carries a distance of 1800, unlike the 1600 of the race record, so that a change that took
    // effect could be seen.
    return TRecordBuilder("CC").Head('1', "20240602").RaceKey("20240602", "05", 3, 2, race).SetInt(36, 4, 1800)
        .SetInt(40, 2, 24).Str();
}
std::string We() {
    return TRecordBuilder("WE").Head('1', "20240602").Set(12, "20240602").Set(20, "05").Set(26, "06020830").Str();
}
std::string Wh(int race) {
    return TRecordBuilder("WH").Head('1', "20240602").RaceKey("20240602", "05", 3, 2, race).Str();
}

TEST_F(JVImportSokuho, OddsOfOneRace) {
    AddRealtime("0B30", "O1.jvd", O1("03", 'a') + O1("03", 'b'));
    MakeEngine();
    EXPECT_EQ(Engine->RequestSokuhoOdds("05", 3, Day), 0);
    // The key is the date, the course and the race number in two digits.
    EXPECT_EQ(Link->LastKey(), "202406020503");
    const std::string file = Config->DbDir + "JRA/O1/2024/0602.DAT";
    EXPECT_NE(ReadFileBytes(ToPath(file)).find("20240602050302"), std::string::npos);
    EXPECT_TRUE(View.Has("> O1.jvd 2件"));
    EXPECT_TRUE(View.Has("> 読込処理終了"));

    // No odds offered: the control's own code.
    EXPECT_EQ(Engine->RequestSokuhoOdds("05", 4, Day), -1);
}

TEST_F(JVImportSokuho, OddsReadBeforeAnErrorAreSaved) {
    AddRealtime("0B30", "O1.jvd", O1("03", 'a') + O1("03", 'b'));
    Faults.ReadCode = -403;
    // The first read delivers the record marked a, and the second one fails.
    Faults.ReadCodeAt = 2;
    MakeEngine();
    EXPECT_EQ(Engine->RequestSokuhoOdds("05", 3, Day), -900);
    EXPECT_TRUE(View.Has("> O1.jvd エラー-403"));
    EXPECT_TRUE(View.Has("> 読込処理中にエラー"));
    EXPECT_TRUE(LogContains("JVRead()でエラー発生  -403"));
    const std::string held = ReadFileBytes(ToPath(Config->DbDir + "JRA/O1/2024/0602.DAT"));
    // The request fails as a whole, but the record read before the error has been written to the
    // file.
    EXPECT_EQ(held.substr(39, 1), "a");
    EXPECT_EQ(Engine->GetStatus(), -1);
}

TEST_F(JVImportSokuho, DayWithoutRaceInformationGoesOn) {
    AddRealtime("0B11", "WH.jvd", Wh(11));
    AddRealtime("0B14", "WE.jvd", We());
    MakeEngine();
    // No file stands behind 0B12. For both calls this is no failure, and the day request goes on
    // to the live data.
    EXPECT_EQ(Engine->GetSokuhoRace(Day), 0);
    EXPECT_EQ(Engine->RequestSokuhoInfo(Day), 0);
    // The first 0B12 comes from GetSokuhoRace, the second one from the day request.
    EXPECT_EQ(RealtimeOpens(), (std::vector<std::string>{"0B12,20240602", "0B12,20240602", "0B11,20240602",
                                                         "0B14,20240602", "0B51,20240602"}));
    EXPECT_TRUE(FileExists(SokuhoDay() + "WE05.dat"));
    EXPECT_TRUE(FileExists(SokuhoDay() + "WH0511.dat"));
}

TEST_F(JVImportSokuho, DayWithoutLiveLinesFailsBeforeWin5) {
    AddRealtime("0B12", "RA.jvd", Ra('7', 1));
    MakeEngine();
    // Race information arrives, but neither 0B11 nor 0B14 has anything, so the request ends before
    // 0B51 is opened. The race row already stored stays.
    EXPECT_EQ(Engine->RequestSokuhoInfo(Day), -900);
    EXPECT_EQ(RealtimeOpens(), (std::vector<std::string>{"0B12,20240602", "0B11,20240602", "0B14,20240602"}));
    EXPECT_EQ(Rows("race.mdb", "レース詳細"), 1);
    EXPECT_TRUE(DirectoryExists(SokuhoDay()));
}

TEST_F(JVImportSokuho, UnhandledRecordInMeetingInformationRollsBack) {
    std::vector<std::string> screenLog;
    LinkWindowHooks().AutoHandleScreenLog = [&](const std::string& t) { screenLog.push_back(t); };
    std::string unknown = MakeRecord("UM", 1609);
    Put(unknown, 12, "20240602");
    AddRealtime("0B12", "RA.jvd", Ra('2', 1));
    AddRealtime("0B11", "WH.jvd", Wh(1));
    // The course change is applied first and the unhandled record follows it, so there is
    // something to roll back.
    AddRealtime("0B14", "CC.jvd", Cc(1) + unknown);
    MakeEngine();
    EXPECT_EQ(Engine->RequestSokuhoInfo(Day), -900);
    EXPECT_EQ(screenLog, std::vector<std::string>{"速報開催情報(一括)取得エラー：-900"});
    EXPECT_TRUE(LogContains("速報開催情報(一括)取得エラー"));
    // The race row of the committed fetch stays; the course change went with the roll-back.
    TTable ra(Dm->conRace, "レース詳細", "PrimaryKey");
    ra.SetReadOnly(true);
    ra.Open();
    ASSERT_TRUE(ra.Seek({Day, "05", 1}));
    // 1600 is the distance from the race record; a course change that had survived would show
    // 1800.
    EXPECT_EQ(ra.GetInteger("距離"), 1600);
    EXPECT_FALSE(FileExists(SokuhoDay() + "WH0501.dat"));
}

TEST_F(JVImportSokuho, RequestsWaitForTheImport) {
    AddFile("RACE", "20240601120000", "HC1.jvd", HcFile(2021100001, 3));
    AddRealtime("0B30", "O1.jvd", O1("03", 'a'));
    int odds = 0, info = 0;
    View.OnReadingCount = [&](const std::string& count) {
        if (count != "2") return;
        // Both requests are made from inside the import, while the control is still reading its
        // file.
        odds = Engine->RequestSokuhoOdds("05", 3, Day);
        info = Engine->RequestSokuhoInfo(Day);
    };
    MakeEngine();
    // The start time is set before the date of the added file, so that the import has something to
    // read.
    Config->SetFromTime("RACE", "20240101000000");
    EXPECT_EQ(RunNormal(), 0);
    EXPECT_EQ(odds, -900);
    EXPECT_EQ(info, -900);
    EXPECT_EQ(SlopeRows(), 3);
    // Afterwards the control serves them again.
    EXPECT_EQ(Engine->RequestSokuhoOdds("05", 3, Day), 0);
}

TEST_F(JVImportSokuho, SweepAfterANormalImport) {
    MakeEngine();
    EXPECT_EQ(RunNormal(), 0);
    std::vector<std::string> want;
    // Seven days ending with the current test day, oldest first, each asking for race information
    // and then for 0B51: 14 opens in all.
    for (const char* day : {"20240527", "20240528", "20240529", "20240530", "20240531", "20240601", "20240602"})
        for (const char* spec : {"0B12", "0B51"}) want.push_back(std::string(spec) + "," + day);
    EXPECT_EQ(RealtimeOpens(), want);
    EXPECT_TRUE(View.Has("JRA-VAN Data Lab.速報系データ インポート終了"));
}

TEST_F(JVImportSokuho, SweepStopsAtTheFirstFailingDay) {
    Faults.ThrowOp = TLinkOp::RTOpen;
    // Each day makes two opens, so the first two days use up four and the fifth falls on 20240529.
    Faults.ThrowAt = 5;  // the third day's race information
    MakeEngine();
    EXPECT_EQ(Engine->ImportSokuhoData(), -900);
    // The failing open is in the list as well, because the entry is logged before the control is
    // called.
    EXPECT_EQ(RealtimeOpens(), (std::vector<std::string>{"0B12,20240527", "0B51,20240527", "0B12,20240528",
                                                         "0B51,20240528", "0B12,20240529"}));
    EXPECT_TRUE(View.Has("処理を中止します"));
    EXPECT_FALSE(View.Has("JRA-VAN Data Lab.速報系データ インポート終了"));
}

TEST_F(JVImportSokuho, DemoDayRunsWhole) {
    Settings.Folder = TestSchemaDir() + "../demo/JV";
    std::vector<std::string> told;
    LinkWindowHooks().RaceBrowseHassoJikokuChange = [&](const THassoJikokuChange& c) {
        // Hour and minute are joined into one number, so 15:40 would be noted as 1540.
        told.push_back(c.JyoCd + " " + std::to_string(c.RaceNum) + " " + std::to_string(c.Hour * 100 + c.Minute));
    };
    LinkWindowHooks().RaceBrowseCourseChange = [&](const TCourseChange& c) {
        told.push_back(c.JyoCd + " " + std::to_string(c.RaceNum) + " " + std::to_string(c.Kyori));
    };
    MakeEngine();
    EXPECT_EQ(Engine->RequestSokuhoInfo(Day), 0);
    EXPECT_EQ(Rows("race.mdb", "レース詳細"), 24);
    EXPECT_EQ(Rows("race.mdb", "払戻"), 24);
    for (const char* f : {"WE05.dat", "WE08.dat", "WH0501.dat", "WH0812.dat", "AV0506.dat", "JC0504.dat", "JC0804.dat"})
        EXPECT_TRUE(FileExists(SokuhoDay() + f)) << f;
    // The count covers both hooks together, changed start times as well as changed courses.
    EXPECT_EQ(told.size(), 4u);
    EXPECT_TRUE(FileExists(Config->Win5FilePath));
    // An odds request straight after the day request shows that the control was closed properly.
    EXPECT_EQ(Engine->RequestSokuhoOdds("08", 11, Day), 0);
    EXPECT_TRUE(FileExists(Config->DbDir + "JRA/O6/2024/0602.DAT"));
}

}  // namespace
