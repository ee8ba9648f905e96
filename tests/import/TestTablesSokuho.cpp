// The realtime side of the record reflectors: the realtime decisions of race,
// runner and payout rows, the realtime transaction, start-time and course
// changes with the windows told, and the live-data files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>

#include "TablesTestSupport.h"
#include "import/LinkWindowHooks.h"

namespace {

// D2 is both the race day and the newer creation date, D1 the day before. Passing one or the other
// makes a record older than, as old as or newer than a stored row.
const char* const D1 = "20240601";
const char* const D2 = "20240602";

// Live changes as the race windows would receive them.
struct TToldWindows {
    std::vector<std::string> Told;  // "denma|browse|course course race yyyymmdd a b"
    TToldWindows() {
        TLinkWindowHooks& h = LinkWindowHooks();
        // Both start-time hooks get the same text apart from the leading name. Hour and minute go
        // through to_string without padding, so 13:00 is told as "13 0".
        auto time = [this](const char* who) {
            return [this, who](const THassoJikokuChange& c) {
                Told.push_back(std::string(who) + " " + c.JyoCd + " " + std::to_string(c.RaceNum) + " " +
                               FormatDateTime("yyyymmdd", c.RaceDate) + " " + std::to_string(c.Hour) + " " +
                               std::to_string(c.Minute));
            };
        };
        h.DenmaHassoJikokuChange = time("denma");
        h.RaceBrowseHassoJikokuChange = time("browse");
        h.RaceBrowseCourseChange = [this](const TCourseChange& c) {
            Told.push_back("course " + c.JyoCd + " " + std::to_string(c.RaceNum) + " " +
                           FormatDateTime("yyyymmdd", c.RaceDate) + " " + std::to_string(c.TrackCd) + " " +
                           std::to_string(c.Kyori));
        };
    }
    // Assigning an empty set of hooks drops the lambdas, which would otherwise call into a
    // destroyed object.
    ~TToldWindows() { LinkWindowHooks() = TLinkWindowHooks{}; }
};

class TablesSokuho : public TTablesFixture {
protected:
    // Config is used here in the constructor, so the base class constructor must already have set
    // it up; SetUp would be too late.
    TablesSokuho() {
        SokuhoRace.SetFileName(Config->DbDir + "race.mdb");
        SokuhoRace.Open();
        SokuhoRacese.SetFileName(Config->DbDir + "racese.mdb");
        SokuhoRacese.Open();
    }
    // The ordinary connections are kept and the two realtime ones added, so a reflector built on
    // the result can serve both the stored and the realtime dispatch.
    TTablesConnections SokuhoConnections() {
        TTablesConnections c = Connections();
        c.SokuhoRace = &SokuhoRace;
        c.SokuhoRacese = &SokuhoRacese;
        return c;
    }
    // One realtime fetch of the records: open, dispatch, commit or roll back.
    template <class T>
    std::vector<int> Fetch(T& tables, const std::vector<std::string>& records, uint8_t commit = 1) {
        // Results come back in record order, and a failing record does not stop those after it.
        // With commit 0 the fetch is closed as a rollback, yet the results are still returned.
        std::vector<int> out;
        tables.OpenSokuhoTables();
        for (const std::string& r : records) out.push_back(tables.ReflectSokuhoRecord(r));
        tables.CloseSokuhoTables(commit);
        return out;
    }
    // New reflectors are built for each call, so two successive calls share nothing but what is in
    // the databases. That is what lets a test store a row with one call and judge the next record
    // against it.
    int Reflect(bool nar, const std::string& record) {
        TJVTables jv(SokuhoConnections());
        TNVTables nv(SokuhoConnections());
        return nar ? Fetch(nv, {record}).at(0) : Fetch(jv, {record}).at(0);
    }

    TDatabase SokuhoRace, SokuhoRacese;
};

std::string Marker(int m) { return "M" + std::to_string(m); }

// The marker goes into the race name, which the tests read back to tell which of two records for
// the same race was stored last.
std::string Ra(char kind, const std::string& created, int marker, int race = 11) {
    return RaceRecord("RA", kind, created, D2, "05", race).Set(33, Marker(marker)).Str();
}
std::string Se(char kind, const std::string& created, int marker, int umaban = 3) {
    return RaceRecord("SE", kind, created)
        .SetInt(28, 1, 2)
        .SetInt(29, 2, umaban)
        .SetInt(31, 10, 2021105123)
        .Set(41, Marker(marker))
        .Str();
}
// The 71 zeros fill positions 32 to 102, right up to the marker at 103. The marker is written as
// two digits, so marker 2 is read back as "02".
std::string Hr(char kind, const std::string& created, int marker) {
    return RaceRecord("HR", kind, created).SetInt(28, 2, 16).SetInt(30, 2, 16).Set(32, std::string(71, '0'))
        .SetInt(103, 2, marker).Str();
}

// In each case an optional first record carries marker 1 and the record under test marker 2. The
// marker found afterwards gives the decision: 2 means the new record was written, 1 that the old
// row stayed, 0 that there is no row.
TEST_F(TablesSokuho, RealtimeDecisionsOfRaceRunnerAndPayoutRows) {
    struct TCase {
        const char* What;
        bool Nar;
        const char* Id;
        // This is the number 0, not the character '0'. Kind '0' is a real data kind and would
        // count as a stored row in the test below.
        char StoredKind;  // 0: no stored row
        const char* StoredDate;
        char Kind;
        const char* Date;
        int Result;
        int Marker;  // marker found afterwards, 0: no row
    };
    // The result and the table are separate facts: an ignored early runner or a delete without a
    // row still returns 0, while a record older than the stored row returns -907. Kind 9 updates a
    // race row but deletes a payout row.
    const TCase cases[] = {
        {"early JRA race issue appended", false, "RA", 0, "", '1', D2, 0, 2},
        {"equal date overwrites", false, "RA", '7', D2, '7', D2, 0, 2},
        {"stored one day newer", false, "RA", '7', D2, '7', D1, -907, 1},
        {"no valid creation date is older than any row", false, "RA", '7', "19800101", '7', "00000000", -907, 1},
        {"kind 9 updates a race row", false, "RA", '7', D1, '9', D2, 0, 2},
        {"kind 0 deletes a race row", false, "RA", '7', D1, '0', D2, 0, 0},
        {"kind 9 for a missing race", false, "RA", 0, "", '9', D2, 0, 0},
        {"any non-digit kind overwrites", false, "RA", '7', D1, 'A', D2, 0, 2},
        {"NAR: date test even on JRA-issued rows", true, "RA", 'A', D2, '7', D1, -907, 1},
        {"early JRA runner issue ignored", false, "SE", 0, "", '1', D2, 0, 0},
        {"JRA runner overwritten by A", false, "SE", '7', D1, 'A', D2, 0, 2},
        {"NAR early runner stored", true, "SE", 0, "", '1', D2, 0, 2},
        {"kind 9 deletes payouts", false, "HR", '2', D1, '9', D2, 0, 0},
        {"kind 0 for missing payouts", false, "HR", 0, "", '0', D2, 0, 0},
        {"payouts updated", false, "HR", '1', D1, '2', D2, 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string id = c.Id;
        auto make = [&](char kind, const std::string& date, int marker) {
            return id == "RA" ? Ra(kind, date, marker) : id == "SE" ? Se(kind, date, marker) : Hr(kind, date, marker);
        };
        // Runner rows are in a database of their own; race and payout rows share the other.
        TDatabase& db = id == "SE" ? Racese : Race;
        const char* table = id == "RA" ? "レース詳細" : id == "SE" ? "馬毎レース情報" : "払戻";
        // The cases use the same race key, so a row left by the case before would pass for the
        // stored row of this one.
        db.ExecSQL(std::string("DELETE FROM \"") + table + "\"");
        if (c.StoredKind) {
            ASSERT_EQ(Reflect(c.Nar, make(c.StoredKind, c.StoredDate, 1)), 0);
        }
        EXPECT_EQ(Reflect(c.Nar, make(c.Kind, c.Date, 2)), c.Result);
        std::vector<TDbValue> key = {EncodeDate(2024, 6, 2), "05", 11};
        // 3 is the horse number Se uses by default, and the key needs it to find the runner.
        if (id == "SE") key.push_back(3);
        auto row = Row(db, table, key);
        const std::string column = id == "HR" ? "単勝払戻馬番1" : id == "SE" ? "馬名" : "競走名本題";
        const std::string want = c.Marker == 0 ? "" : id == "HR" ? "0" + std::to_string(c.Marker) : Marker(c.Marker);
        // A missing row is turned into an empty string, which is what marker 0 expects.
        EXPECT_EQ(row->HasRow() ? row->GetString(column) : std::string(), want);
    }
}

TEST_F(TablesSokuho, NarRunnerWithoutHorseNumberWritesNothing) {
    // The last argument sets the horse number to 0. The record still counts as processed, with
    // result 0, although no row is written.
    EXPECT_EQ(Reflect(true, Se('7', D2, 1, 0)), 0);
    EXPECT_EQ(Count(Racese, "馬毎レース情報"), 0);
}

TEST_F(TablesSokuho, RollbackUndoesRacesAndPayoutsButKeepsRunners) {
    TJVTables jv(SokuhoConnections());
    // The results are given before the fetch is closed, so they are 0 even for the rows that the
    // rollback then removes. The runner row survives it, so runner writes must not be assumed to
    // be undone with the rest.
    EXPECT_EQ(Fetch(jv, {Ra('7', D2, 1), Se('7', D2, 1), Hr('2', D2, 1)}, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Count(Race, "レース詳細"), 0);
    EXPECT_EQ(Count(Race, "払戻"), 0);
    EXPECT_EQ(Count(Racese, "馬毎レース情報"), 1);
}

TEST_F(TablesSokuho, IdsOutsideTheRealtimeDispatch) {
    TJVTables jv(SokuhoConnections());
    TNVTables nv(SokuhoConnections());
    for (const char* id : {"UM", "KS", "HC", "OA", "NU", "ZZ"}) {
        // The realtime tables are open during this call, so -903 comes from the id alone. The log
        // stays empty, unlike for the -900 below.
        EXPECT_EQ(Fetch(jv, {MakeRecord(id, 60)}), std::vector<int>{-903}) << id;
        EXPECT_EQ(Fetch(nv, {MakeRecord(id, 60)}), std::vector<int>{-903}) << id;
    }
    EXPECT_TRUE(Log->Lines.empty());

    // Without the realtime tables open a race record fails and is logged.
    EXPECT_EQ(jv.ReflectSokuhoRecord(Ra('7', D2, 1)), -900);
    EXPECT_TRUE(LoggedError(-900, "ClassTablesJV - ReflectRA", Ra('7', D2, 1).substr(0, 19)));
}

TEST_F(TablesSokuho, OddsFrameWithoutOddsWritesNoFile) {
    TJVTables jv(SokuhoConnections());
    // A frame is opened and closed with no odds record in between; not even the folder may appear.
    jv.BeginSokuhoOdds();
    jv.EndSokuhoOdds();
    EXPECT_FALSE(DirectoryExists(Config->DbDir + "JRA/O1"));
}

// ---- Start-time and course changes ----

std::string Tc(const std::string& course, int race, const std::string& hhmm) {
    // The time at 36 is the one that must reach the row and the windows. The 1500 at 40 differs
    // from the times the tests pass, so reading the wrong field would show.
    return RaceRecord("TC", '1', D2, D2, course, race).Set(28, "06020930").Set(36, hhmm).Set(40, "1500").Str();
}
std::string Cc(int race, int distance, int track) {
    // The new distance and track are at 36 and 40. The 1600 and 11 further on equal what the card
    // row of race 1 already holds, so a reader that took those fields would leave that row
    // unchanged and fail the test.
    return RaceRecord("CC", '1', D2, D2, "05", race)
        .Set(28, "06020930")
        .SetInt(36, 4, distance)
        .SetInt(40, 2, track)
        .Set(42, "1600")
        .Set(46, "11")
        .Set(48, "1")
        .Str();
}

TEST_F(TablesSokuho, StartTimeAndCourseChanges) {
    TJVTables jv(SokuhoConnections());
    // Race 1 is stored with kind 2 as a card and race 2 with kind 7 as a result, and this
    // difference decides whether a start-time change is written. Race 2 has no track set, which
    // reads back as 0 later.
    auto card = RaceRecord("RA", '2', D1, D2, "05", 1).Set(874, "1000").SetInt(698, 4, 1600).SetInt(706, 2, 11).Str();
    auto result = RaceRecord("RA", '7', D1, D2, "05", 2).Set(874, "1030").Str();
    ASSERT_EQ(Fetch(jv, {card, result}), (std::vector<int>{0, 0}));
    auto race = [&](int no) { return Row(Race, "レース詳細", {EncodeDate(2024, 6, 2), "05", no}); };

    struct TCase {
        const char* What;
        std::string Record;
        bool Windows;
        std::vector<std::string> Told;
    };
    // The cases run in order on the same two rows without a reset, so the checks after the loop
    // see the sum of them.
    const TCase cases[] = {
        {"a race card row takes the new time", Tc("05", 1, "1545"), true,
         {"denma 05 1 20240602 15 45", "browse 05 1 20240602 15 45"}},
        {"a results row keeps its time, the windows still hear", Tc("05", 2, "1115"), true,
         {"denma 05 2 20240602 11 15", "browse 05 2 20240602 11 15"}},
        {"a race not stored", Tc("08", 5, "1300"), true,
         {"denma 08 5 20240602 13 0", "browse 08 5 20240602 13 0"}},
        {"the race list alone hears of a course change", Cc(1, 1800, 24), true, {"course 05 1 20240602 24 1800"}},
        {"no window open", Cc(2, 2000, 23), false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The windows live for one case only, so their hooks are gone before the next begins. The
        // last case has none, and its record must still succeed with empty hooks.
        std::unique_ptr<TToldWindows> windows;
        if (c.Windows) windows = std::make_unique<TToldWindows>();
        EXPECT_EQ(Fetch(jv, {c.Record}), std::vector<int>{0});
        if (windows) {
            EXPECT_EQ(windows->Told, c.Told);
        }
    }
    EXPECT_EQ(race(1)->GetString("発走時刻"), "1545");
    EXPECT_EQ(race(1)->GetInteger("距離"), 1800);
    EXPECT_EQ(race(1)->GetInteger("トラックコード"), 24);
    // Race 2 was sent the time 1115 and track 23 but keeps 1030 and 0, since a results row takes
    // neither change.
    EXPECT_EQ(race(2)->GetString("発走時刻"), "1030");
    EXPECT_EQ(race(2)->GetInteger("トラックコード"), 0);
    // The change for race 5 at course 08 must not have created a row.
    EXPECT_EQ(Count(Race, "レース詳細"), 2);

    // A change undone with its fetch; the windows were told all the same.
    TToldWindows windows;
    // The commit value 0 undoes the new time in the row. The two start-time hooks have been called
    // by then, and a rollback can't take that back.
    EXPECT_EQ(Fetch(jv, {Tc("05", 1, "1600")}, 0), std::vector<int>{0});
    EXPECT_EQ(race(1)->GetString("発走時刻"), "1545");
    EXPECT_EQ(windows.Told.size(), 2u);
}

// The windows are installed throughout, and the last check finds nothing told. A change that fails
// must fail before it calls a hook, or the windows would show what no row holds.
TEST_F(TablesSokuho, ChangesWithoutTheRealtimeTablesFail) {
    TToldWindows windows;
    TJVTables jv(SokuhoConnections());
    TNVTables nv(SokuhoConnections());
    const std::string tc = Tc("05", 1, "1545");
    EXPECT_EQ(jv.ReflectSokuhoRecord(tc), -900);
    EXPECT_TRUE(LoggedError(-900, "ClassTablesJV - ReflectSokuhoTC", tc.substr(0, 19)));
    EXPECT_TRUE(LoggedRecord(tc));
    // The stored dispatch routes them the same way.
    EXPECT_EQ(nv.ReflectRecord(Cc(1, 1800, 24)), -900);
    EXPECT_TRUE(LoggedError(-900, "ClassTablesNV - ReflectSokuhoCC", Cc(1, 1800, 24).substr(0, 19)));
    // An hour beyond a byte fails the record too.
    jv.OpenSokuhoTables();
    // The realtime tables are open this time, so the failure comes from the value: the hour part
    // of "-145" is "-1".
    EXPECT_EQ(jv.ReflectSokuhoRecord(Tc("05", 1, "-145")), -900);
    jv.CloseSokuhoTables(0);
    EXPECT_TRUE(windows.Told.empty());
}

// ---- Live-data files ----

class SokuhoFiles : public TablesSokuho {
protected:
    std::string Day() { return TTablesBase::SokuhoFolder(EncodeDate(2024, 6, 2)) + "/"; }
    // The directory iterator gives no fixed order, so the names are sorted before they are
    // compared. The folder must exist, or the iterator throws.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(ToPath(Day())))
            names.push_back(PathToString(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }
    // Collects the records as a realtime information fetch does and writes the day.
    template <class T>
    int Collect(T& tables, const std::vector<std::string>& records) {
        // Preparing drops the lines of an earlier collection, so each call writes its own records
        // only. The realtime tables are left closed, because the kinds collected here go to files
        // and not to rows.
        tables.PrepareSokuhoFolder(EncodeDate(2024, 6, 2));
        for (const std::string& r : records) EXPECT_EQ(tables.ReflectSokuhoRecord(r), 0) << r.substr(0, 27);
        return tables.WriteSokuhoFiles(EncodeDate(2024, 6, 2));
    }
};

std::string We(char kind, const std::string& created, const std::string& course, const std::string& at2627) {
    return TRecordBuilder("WE").Head(kind, created).Set(12, D2).Set(20, course).Set(22, "0302").Set(26, at2627)
        .Set(34, "1").Str();
}
std::string Live(const char* id, const std::string& course, int race, const std::string& day = D2) {
    return RaceRecord(id, '1', D2, day, course, race).Str();
}

TEST_F(SokuhoFiles, WeatherLinesLandSortedInTheCourseFile) {
    TJVTables jv(SokuhoConnections());
    // The file order is that of the lines compared from the left: kind 1 comes before kind 3, then
    // the earlier creation date first. So c leads, and b with its 11 still precedes a with its 06.
    const std::string a = We('3', D2, "05", "06"), b = We('1', "20240602", "05", "11"), c = We('1', D1, "05", "01");
    EXPECT_EQ(Collect(jv, {a, b, c}), 0);
    // A weather file is named by course alone, while the files of the other ids add the race
    // number.
    EXPECT_EQ(Files(), std::vector<std::string>{"WE05.dat"});
    auto strip = [](const std::string& r) { return r.substr(0, r.size() - 2); };
    EXPECT_EQ(FileText(Day() + "WE05.dat"), strip(c) + "\r\n" + strip(b) + "\r\n" + strip(a) + "\r\n");
}

TEST_F(SokuhoFiles, RaceFilesOfEveryKindInTheFetchDaysFolder) {
    TJVTables jv(SokuhoConnections());
    const std::string wh = Live("WH", "05", 11);
    // The same record is given twice and must appear twice, so lines are not reduced to distinct
    // ones. The AV record is dated the day before, yet its file goes to the folder of the day
    // passed to the write.
    EXPECT_EQ(Collect(jv, {wh, wh, Live("AV", "05", 3, "20240601"), Live("JC", "08", 12)}), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"AV0503.dat", "JC0812.dat", "WH0511.dat"}));
    const std::string line = wh.substr(0, wh.size() - 2) + "\r\n";
    EXPECT_EQ(FileText(Day() + "WH0511.dat"), line + line);
    // A second write without a new collection writes the same files again.
    EXPECT_EQ(jv.WriteSokuhoFiles(EncodeDate(2024, 6, 2)), 0);
    EXPECT_EQ(FileText(Day() + "WH0511.dat"), line + line);
}

TEST_F(SokuhoFiles, NothingCollectedLeavesTheFolderAlone) {
    TJVTables jv(SokuhoConnections());
    EXPECT_EQ(Collect(jv, {Live("WH", "05", 1)}), 0);
    // The wait counter of the test clock must not move, so an empty collection has to return -902
    // before it reaches a wait.
    const int waits = FixedClock.Waits;
    EXPECT_EQ(Collect(jv, {}), -902);
    EXPECT_EQ(Files(), std::vector<std::string>{"WH0501.dat"});
    EXPECT_EQ(FixedClock.Waits, waits);
}

TEST_F(SokuhoFiles, EachServiceReplacesOnlyItsOwnCourses) {
    TJVTables jv(SokuhoConnections());
    TNVTables nv(SokuhoConnections());
    EXPECT_EQ(Collect(jv, {We('1', D2, "05", "00"), Live("WH", "05", 1)}), 0);
    EXPECT_EQ(Collect(nv, {We('1', D2, "44", "00"), Live("WH", "44", 1)}), 0);
    // The second NAR collection holds only race 2, so the weather file and race 1 of course 44
    // disappear, while the JRA files stay.
    EXPECT_EQ(Collect(nv, {Live("WH", "44", 2)}), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"WE05.dat", "WH0501.dat", "WH4402.dat"}));
    // Replacement goes by service, not by single course: a JRA collection with course 08 alone
    // also removes the files of course 05.
    EXPECT_EQ(Collect(jv, {Live("AV", "08", 1)}), 0);
    EXPECT_EQ(Files(), (std::vector<std::string>{"AV0801.dat", "WH4402.dat"}));
}

TEST_F(SokuhoFiles, FileNamesComeOnlyFromDigits) {
    TJVTables jv(SokuhoConnections());
    jv.PrepareSokuhoFolder(EncodeDate(2024, 6, 2));
    // The three records have dots as the course, a slash and dot as the race, and a line too short
    // to hold either. Course and race become part of a file name, so each is refused before it
    // joins the collected lines, and without a log entry.
    for (const std::string& bad : {We('1', D2, "..", "00"), RaceRecord("WH", '1', D2, D2, "05", 1).Set(26, "/.").Str(),
                                   std::string("AV1\r\n")})
        EXPECT_EQ(jv.ReflectSokuhoRecord(bad), -900);
    EXPECT_TRUE(jv.SokuhoLines.empty());
    EXPECT_TRUE(Log->Lines.empty());
    // A line put in by other means stops the write before anything is touched.
    EXPECT_EQ(Collect(jv, {Live("WH", "05", 1)}), 0);
    // Two letters and 17 spaces put "0/" at positions 20 and 21, where the course is. The write
    // must check the lines itself and not rely on the check made when a record is collected.
    jv.SokuhoLines.push_back("WH" + std::string(17, ' ') + "0/" + std::string(20, ' '));
    EXPECT_EQ(jv.WriteSokuhoFiles(EncodeDate(2024, 6, 2)), -900);
    EXPECT_EQ(Files(), std::vector<std::string>{"WH0501.dat"});
}

TEST_F(SokuhoFiles, AThousandLinesAreAllWritten) {
    TJVTables jv(SokuhoConnections());
    std::vector<std::string> records;
    // The expression 1 + i % 12 spreads the lines over races 1 to 12, and the total is taken over
    // the twelve files.
    for (int i = 0; i < 1000; ++i) records.push_back(Live("WH", "05", 1 + i % 12));
    EXPECT_EQ(Collect(jv, records), 0);
    size_t lines = 0;
    for (const std::string& f : Files()) lines += SplitLines(FileText(Day() + f)).size();
    EXPECT_EQ(lines, 1000u);
}

}  // namespace

namespace {

// The realtime records of a demo folder (data/demo/JV or NV) of the ids.
std::vector<std::string> DemoRealtimeRecords(const std::string& sub, const std::set<std::string>& ids) {
    const std::string folder = SourceDir() + "data/demo/" + sub + "/";
    std::string list;
    EXPECT_TRUE(ReadFileBytes(folder + "realtime.txt", list));
    std::vector<std::string> out;
    for (const std::string& line : SplitLines(list)) {
        if (line.empty() || line[0] == '#') continue;
        // The file name is what follows the first comma. In a line without one, find returns npos,
        // and adding 1 wraps to 0, so the whole line is the name.
        const std::string name = line.substr(line.find(',') + 1);
        if (!ids.count(name.substr(0, 2))) continue;
        std::string data;
        EXPECT_EQ(ReadLinkReplayFile(folder + name, data), 0) << name;
        for (std::string& r : SplitRecordsCrLf(data)) out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

// Corrupted copies of the demo's realtime records: every record ends with a
// result code, and the live-data files never leave the day folder nor take a
// name that is not the id, course and race in digits.
TEST_F(SokuhoFiles, CorruptRealtimeRecordsFailCleanly) {
    const std::set<std::string> ids = {"RA", "SE", "HR", "WH", "WE", "AV", "JC", "TC", "CC"};
    std::vector<std::pair<bool, std::string>> sources;
    for (bool nar : {false, true})
        for (std::string& r : DemoRealtimeRecords(nar ? "NV" : "JV", ids)) sources.emplace_back(nar, std::move(r));
    ASSERT_FALSE(sources.empty());
    TJVTables jv(SokuhoConnections());
    TNVTables nv(SokuhoConnections());
    // The fixed seed repeats the same draws, so a failure can be reproduced with the same library
    // and demo data.
    std::mt19937 rng(20240602);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Besides digits and stray bytes the set has slash, backslash and dot, which would change the
    // path if they got into a file name. The array has no terminator, so sizeof is the number of
    // bytes to choose from.
    static const char kBytes[] = {'0', '9', '1', ' ', '-', '/', '.', '\\', '\0', '\r', '\x82', 'A'};
    for (int round = 0; round < 4; ++round) {
        // JRA and NAR by turns: their realtime tables share the connections.
        const bool nar = round % 2 == 1;
        TTablesBase& tables = nar ? static_cast<TTablesBase&>(nv) : jv;
        tables.PrepareSokuhoFolder(EncodeDate(2024, 6, 2));
        tables.OpenSokuhoTables();
        for (int n = 0; n < 500; ++n) {
            // The pair is copied, so the damage below stays out of the sources and a record can be
            // drawn again intact. Draws of the other service are skipped but still counted, so a
            // round may reflect fewer than 500 records.
            auto [fromNar, r] = sources[static_cast<size_t>(pick(0, static_cast<int>(sources.size()) - 1))];
            if (fromNar != nar) continue;
            for (int k = pick(1, 3); k > 0 && !r.empty(); --k) {
                // About one change in five cuts the record, possibly to nothing, which ends the
                // loop. The others overwrite one of the first 51 bytes, where id, kind, dates,
                // course and race are.
                if (pick(0, 4) == 0) r.resize(static_cast<size_t>(pick(0, static_cast<int>(r.size()))));
                else r[static_cast<size_t>(pick(0, std::min(50, static_cast<int>(r.size()) - 1)))] =
                    kBytes[pick(0, sizeof kBytes - 1)];
            }
            const int result = tables.ReflectSokuhoRecord(r);
            EXPECT_TRUE(result == 0 || result == -900 || result == -903 || result == -907) << result;
        }
        // Rounds 0 and 1 commit, rounds 2 and 3 roll back, so each service goes through both
        // endings. The files are written either way.
        tables.CloseSokuhoTables(round / 2 == 0 ? 1 : 0);
        const int w = tables.WriteSokuhoFiles(EncodeDate(2024, 6, 2));
        // Here -902 is acceptable, since a round may end with no line collected.
        EXPECT_TRUE(w == 0 || w == -902) << w;
    }
    // Without this the loop below could find no file and prove nothing.
    EXPECT_FALSE(std::filesystem::is_empty(ToPath(Day())));
    const std::regex name("(WE[0-9]{2}|(WH|AV|JC)[0-9]{4})\\.dat");
    // The walk starts one level above the day folder, so a file or folder that landed beside it is
    // found too.
    for (const auto& e : std::filesystem::recursive_directory_iterator(ToPath(Config->AppDir + "/Sokuho"))) {
        const std::string f = PathToString(e.path().filename());
        if (e.is_directory()) {
            EXPECT_EQ(f, "20240602");
            continue;
        }
        EXPECT_TRUE(std::regex_match(f, name)) << f;
        EXPECT_EQ(PathToString(e.path().parent_path().filename()), "20240602") << f;
    }
}
