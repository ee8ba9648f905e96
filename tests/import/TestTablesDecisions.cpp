// What a record does to a stored row: by the stored row's data kind and
// creation date and the record's, insert, update, delete, leave, -907 or -900.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "TablesTestSupport.h"

namespace {

// Stores a row through a reflector, sends a second record with the same key and checks the return
// code together with what the table then holds: no row, the first content or the second. A TTarget
// describes how to build and find a record for one table, a TCase gives the kinds and dates, and
// RunTable combines the two through Reflect. A marker in an ordinary column, 1 for the stored
// record and 2 for the tested one, tells the contents apart. The last tests cover records that
// cannot be converted and runners without a registration number.
enum class TOutcome { Absent, Old, New };

// Lets a failed comparison print a word in place of an enum value.
const char* OutcomeName(TOutcome o) { return o == TOutcome::Absent ? "absent" : o == TOutcome::Old ? "old" : "new"; }

// The return code alone does not say what happened: 0 is expected with a new row, with an
// untouched old one and with none, so the outcome is checked beside it.
struct TCase {
    // This is the zero character, not '0', which is a data kind of its own. With 0 the stored date
    // is not used.
    char StoredKind;  // 0: no stored row
    const char* StoredDate;
    char Kind;
    const char* Date;
    int Result;
    TOutcome Outcome;
};

// One table as a reflector writes it: a record with a marker (1 stored, 2
// the record under test) and where the marker is read back.
struct TTarget {
    bool Nar;
    const char* Id;
    // Points at a database of the fixture, so a target is built inside the test that uses it.
    TDatabase* Db;
    const char* Table;
    // Has to match the key fields Make writes. If they drift apart, a stored row is looked up in
    // the wrong place and reported as absent.
    std::vector<TDbValue> Key;
    const char* MarkerColumn;
    std::function<std::string(char kind, const std::string& created, int marker)> Make;
    // The text expected back from the marker column, which depends on the column: a name gives
    // "M1", a payout combination "01", a furlong total "501".
    std::function<std::string(int marker)> MarkerText;
};

std::string TextMarker(int m) { return "M" + std::to_string(m); }

class TablesDecisions : public TTablesFixture {
protected:
    // Creates new reflectors for each record, so nothing the first one remembered can influence
    // the second; the decision has to come from the stored row.
    int Reflect(const TTarget& t, const std::string& record) {
        TJVTables jv(Connections());
        TNVTables nv(Connections());
        auto open = [&] { return t.Nar ? nv.OpenTables(t.Id) : jv.OpenTables(t.Id); };
        EXPECT_EQ(open(), 0);
        int r = t.Nar ? nv.ReflectRecord(record) : jv.ReflectRecord(record);
        // A refusal with -907 is committed like a success. An old row seen afterwards was thus
        // left alone by the reflector itself and not restored by a roll-back. Other codes roll
        // back.
        uint8_t commit = r == 0 || r == -907 ? 1 : 0;
        EXPECT_EQ(t.Nar ? nv.CloseTables(t.Id, commit) : jv.CloseTables(t.Id, commit), 0);
        return r;
    }

    // Runs the cases independently by emptying the table before each one. It returns void because
    // ASSERT_EQ leaves the function with a plain return; a failed setup therefore ends the
    // remaining cases of that call.
    void RunTable(const TTarget& t, const std::vector<TCase>& cases) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(t.Id) + (t.Nar ? " NAR" : " JRA") + " stored " +
                         (c.StoredKind ? std::string(1, c.StoredKind) + "/" + c.StoredDate : "none") + ", record " +
                         std::string(1, c.Kind) + "/" + c.Date);
            TDatabase& db = *t.Db;
            db.ExecSQL(std::string("DELETE FROM \"") + t.Table + "\"");
            if (c.StoredKind) {
                // The old row is written by the reflector under test and not by SQL, so a stored
                // kind must be one this reflector accepts into an empty table, such as '7' or 'A'
                // for races.
                ASSERT_EQ(Reflect(t, t.Make(c.StoredKind, c.StoredDate, 1)), 0);
            }
            EXPECT_EQ(Reflect(t, t.Make(c.Kind, c.Date, 2)), c.Result);
            auto row = Row(db, t.Table, t.Key);
            // Whatever is not marker 2 counts as old at first. The check further down then
            // requires marker 1, so a damaged row cannot pass as an untouched one.
            TOutcome got = !row->HasRow() ? TOutcome::Absent
                           : row->GetString(t.MarkerColumn) == t.MarkerText(2) ? TOutcome::New
                                                                                : TOutcome::Old;
            EXPECT_STREQ(OutcomeName(got), OutcomeName(c.Outcome));
            if (got == TOutcome::Old) {
                EXPECT_EQ(row->GetString(t.MarkerColumn), t.MarkerText(1));
            }
        }
    }

    TTarget Ra(bool nar) {
        return {nar, "RA", &Race, "レース詳細", {EncodeDate(2024, 6, 2), "05", 11}, "競走名本題",
                [](char k, const std::string& d, int m) { return RaceRecord("RA", k, d).Set(33, TextMarker(m)).Str(); },
                TextMarker};
    }
    // Frame and registration number are filled in as well, because a runner with unreadable values
    // there fails, and the JRA reflector stores none whose registration number is zero.
    TTarget Se(bool nar) {
        return {nar, "SE", &Racese, "馬毎レース情報", {EncodeDate(2024, 6, 2), "05", 11, 3}, "馬名",
                [](char k, const std::string& d, int m) {
                    return RaceRecord("SE", k, d).SetInt(28, 1, 2).SetInt(29, 2, 3).SetInt(31, 10, 2021105123)
                        .Set(41, TextMarker(m)).Str();
                },
                TextMarker};
    }
    // The flags from 32 to 102 are zeroed since blank ones fail the record. The marker is the
    // first winning number, stored as its two raw characters, so 2 comes back as "02"; the "0"
    // prefix holds for one-digit markers.
    TTarget Hr(bool nar) {
        return {nar, "HR", &Race, "払戻", {EncodeDate(2024, 6, 2), "05", 11}, "単勝払戻馬番1",
                [](char k, const std::string& d, int m) {
                    return RaceRecord("HR", k, d).SetInt(28, 2, 16).SetInt(30, 2, 16).Set(32, std::string(71, '0'))
                        .SetInt(103, 2, m).Str();
                },
                [](int m) { return "0" + std::to_string(m); }};
    }
    // UM and NU are different record ids that write the same table under the same key, so both
    // reflectors can run one list of cases.
    TTarget HorseMaster(bool nar) {
        return {nar, nar ? "NU" : "UM", &Horse, "競走馬マスタ", {2021105123}, "馬名",
                [nar](char k, const std::string& d, int m) {
                    return TRecordBuilder(nar ? "NU" : "UM").Head(k, d).SetInt(12, 10, 2021105123)
                        .Set(47, TextMarker(m)).Str();
                },
                TextMarker};
    }
    TTarget Ks(bool nar) {
        return {nar, "KS", &Master, "騎手マスタ", {1001}, "騎手名",
                [](char k, const std::string& d, int m) {
                    return TRecordBuilder("KS").Head(k, d).SetInt(12, 5, 1001).Set(42, TextMarker(m)).Str();
                },
                TextMarker};
    }
    // Has no NAR switch, because the NAR reflector does not take HC records.
    TTarget Hc() {
        return {false, "HC", &Train, "坂路調教", {0, EncodeDate(2024, 5, 29), "0615", 2021105123},
                "ハロンタイム合計4",
                [](char k, const std::string& d, int m) {
                    return TRecordBuilder("HC").Head(k, d).Set(12, "0").Set(13, "20240529").Set(21, "0615")
                        .SetInt(25, 10, 2021105123).SetInt(35, 4, 500 + m).Str();
                },
                [](int m) { return std::to_string(500 + m); }};
    }
};

// An older and a newer creation date. The race day inside the records stays the same, so changing
// these does not change the key.
const char* const D1 = "20240601";
const char* const D2 = "20240602";
constexpr auto Absent = TOutcome::Absent;
constexpr auto Old = TOutcome::Old;
constexpr auto New = TOutcome::New;

// The date is compared before a deletion too: an older '0' is refused with -907. Kind '1' never
// touches the table here, and '9' updates an existing row but does not create one. The last cases
// bracket the fallback date: against a record without a valid date, a row of 1979-12-31 or
// 1980-01-01 is replaced and one of 1980-01-02 is kept.
TEST_F(TablesDecisions, RaceDetailsJra) {
    RunTable(Ra(false), {
                            {0, "", '7', D2, 0, New},
                            {0, "", '9', D2, 0, Absent},
                            {0, "", '0', D2, 0, Absent},
                            {0, "", '1', D2, 0, Absent},
                            {'7', D2, '7', D2, 0, New},  // an equal date is applied
                            {'7', D2, '7', D1, -907, Old},
                            {'7', D2, '0', D1, -907, Old},
                            {'7', D1, '0', D2, 0, Absent},
                            {'7', D1, '9', D2, 0, New},
                            {'7', D1, '1', D2, 0, Old},
                            {'7', D1, 'A', D2, -907, Old},  // JRA issue of a NAR race
                            {'A', D1, 'A', D2, 0, New},
                            {'A', D2, 'A', D1, -907, Old},
                            {'7', D1, 'B', D2, 0, New},
                            // Creation dates without a valid date count as 1980-01-01.
                            {'7', "19791231", '7', "00000000", 0, New},
                            {'7', "19800102", '7', "00000000", -907, Old},
                            {'7', "19800102", '7', "        ", -907, Old},
                            {'7', "19800102", '7', "20240231", -907, Old},
                            {'7', "19800101", '7', "20240231", 0, New},
                        });
}

// Differs from JRA where kind 'A' is involved: a newer 'A' replaces a stored '7', and a stored 'A'
// yields to an older '7' or is deleted by an older '0', with no date check in the way.
TEST_F(TablesDecisions, RaceDetailsNar) {
    RunTable(Ra(true), {
                           {0, "", '7', D2, 0, New},
                           {0, "", '9', D2, 0, Absent},
                           {0, "", '0', D2, 0, Absent},
                           {0, "", '1', D2, 0, Absent},
                           {'7', D2, '7', D2, 0, New},
                           {'7', D2, '7', D1, -907, Old},
                           {'7', D1, '1', D2, 0, Old},
                           {'7', D1, 'A', D2, 0, New},
                           // A row from the JRA issue gives way to NAR data of any date.
                           {'A', D2, '7', D1, 0, New},
                           {'A', D2, '0', D1, 0, Absent},
                       });
}

// Follows the JRA race rules, including the refusal of a newer 'A' over a stored '7' with -907.
TEST_F(TablesDecisions, RunnersJra) {
    RunTable(Se(false), {
                            {0, "", '7', D2, 0, New},
                            {0, "", '9', D2, 0, Absent},
                            {0, "", '0', D2, 0, Absent},
                            {0, "", '1', D2, 0, Absent},
                            {'7', D1, '1', D2, 0, Old},
                            {'7', D2, '7', D2, 0, New},
                            {'7', D2, '7', D1, -907, Old},
                            {'7', D1, '0', D2, 0, Absent},
                            {'7', D1, '9', D2, 0, New},
                            {'7', D1, 'A', D2, -907, Old},
                            {'A', D1, 'A', D2, 0, New},
                        });
}

// Kind '1' is stored and also replaces a '7' row here, while the JRA reflector passes over it with
// result 0.
TEST_F(TablesDecisions, RunnersNar) {
    RunTable(Se(true), {
                           {0, "", '7', D2, 0, New},
                           {0, "", '1', D2, 0, New},  // no early-issue filter for NAR runners
                           {0, "", '9', D2, 0, Absent},
                           {'7', D1, '1', D2, 0, New},
                           {'7', D2, '7', D1, -907, Old},
                           {'A', D2, '7', D1, 0, New},
                           {'A', D2, '0', D1, 0, Absent},
                       });
}

// Unlike for races and runners, '9' deletes the stored row. An 'A' record enters an empty table
// but fails with -900 over a stored '2', where a race record would get -907 from JRA.
TEST_F(TablesDecisions, Payouts) {
    const std::vector<TCase> cases = {
        {0, "", '2', D2, 0, New},
        {0, "", '9', D2, 0, Absent},
        {0, "", '0', D2, 0, Absent},
        {0, "", 'A', D2, 0, New},
        {'2', D1, '9', D2, 0, Absent},  // a cancelled race has no payouts
        {'2', D1, '0', D2, 0, Absent},
        {'2', D1, 'A', D2, -900, Old},
        {'2', D2, '2', D1, -907, Old},
        {'1', D1, '2', D2, 0, New},
        {'2', D2, '2', D2, 0, New},
    };
    RunTable(Hr(false), cases);
    RunTable(Hr(true), cases);
}

// An older '0' does not delete, just as an older '1' does not replace. Kind 'A' is stored when the
// horse is new and fails with -900 when a '1' row exists.
TEST_F(TablesDecisions, HorseMasterUmAndNu) {
    const std::vector<TCase> cases = {
        {0, "", '1', D2, 0, New},
        {0, "", '0', D2, 0, Absent},
        {0, "", 'A', D2, 0, New},
        {'1', D1, '0', D2, 0, Absent},
        {'1', D1, '2', D2, 0, New},
        {'1', D2, '1', D2, 0, New},
        {'1', D2, '1', D1, -907, Old},
        {'1', D2, '0', D1, -907, Old},
        {'1', D1, 'A', D2, -900, Old},
    };
    RunTable(HorseMaster(false), cases);
    RunTable(HorseMaster(true), cases);
}

// Here a newer 'A' simply replaces the stored '1', unlike in the horse master, where it fails.
TEST_F(TablesDecisions, JockeyMaster) {
    const std::vector<TCase> cases = {
        {0, "", '1', D2, 0, New},     {0, "", '0', D2, 0, Absent},        {'1', D1, '0', D2, 0, Absent},
        {'1', D1, 'A', D2, 0, New},   {'1', D2, '0', D1, -907, Old},      {'1', D2, '1', D2, 0, New},
    };
    RunTable(Ks(false), cases);
    RunTable(Ks(true), cases);
}

// Kind '2' creates a row but leaves an existing one as it is, still with result 0.
TEST_F(TablesDecisions, SlopeTraining) {
    RunTable(Hc(), {
                       {0, "", '1', D2, 0, New},
                       {0, "", '2', D2, 0, New},
                       {0, "", '0', D2, 0, Absent},
                       {'1', D1, '2', D2, 0, Old},  // only kind 1 replaces a stored gallop
                       {'1', D1, '1', D2, 0, New},
                       {'1', D1, '0', D2, 0, Absent},
                       {'1', D2, '1', D1, -907, Old},
                   });
}

// Strict fields fail the record (-900; -999 for slope training) and leave the table as it was.
TEST_F(TablesDecisions, UnconvertibleRecordsFail) {
    // Operation names the routine expected in the log. For runners, an unreadable horse or
    // registration number is reported by ReflectSE, while a bad frame number or race day is
    // reported by UpdateSE.
    struct TBad {
        bool Nar;
        const char* Id;
        std::string Record;
        const char* Operation;
        int Code = -900;
        std::string Detail = "";
    };
    auto hc = [](const std::string& day, const std::string& ketto) {
        return TRecordBuilder("HC").Head('1', D2).Set(12, "0").Set(13, day).Set(21, "0615").Set(25, ketto).Str();
    };
    // Kept in a variable because its start is also the expected log detail: the first 34 bytes,
    // which end with the registration number at 25 to 34.
    const std::string hcBadKetto = hc("20240529", "20211x5123");
    // The UM number 3000000000 consists of digits but exceeds 2147483647, and it has to fail as
    // well. A bad NU record is logged under ReflectUM, not under a name of its own.
    const std::vector<TBad> bad = {
        {false, "RA", RaceRecord("RA", '7', D2).Set(22, "x3").Str(), "ClassTablesJV - UpdateRA"},
        {false, "RA", RaceRecord("RA", '7', D2, "20240231").Str(), "ClassTablesJV - UpdateRA"},
        {false, "RA", RaceRecord("RA", '7', D2, "        ").Str(), "ClassTablesJV - UpdateRA"},
        {true, "RA", RaceRecord("RA", '7', D2, "00000000").Str(), "ClassTablesNV - UpdateRA"},
        {false, "SE", RaceRecord("SE", '7', D2).Set(29, "ab").SetInt(31, 10, 2021105123).Str(),
         "ClassTablesJV - ReflectSE"},
        {true, "SE", RaceRecord("SE", '7', D2).SetInt(29, 2, 1).Set(31, "12345x7890").Str(), "ClassTablesNV - ReflectSE"},
        {false, "SE", RaceRecord("SE", '7', D2).SetInt(29, 2, 1).SetInt(31, 10, 2021105123).Set(28, "x").Str(),
         "ClassTablesJV - UpdateSE"},
        {false, "SE", RaceRecord("SE", '7', D2, "20240231").SetInt(28, 1, 2).SetInt(29, 2, 1).SetInt(31, 10, 2021105123)
             .Str(), "ClassTablesJV - UpdateSE"},
        {false, "HR", RaceRecord("HR", '2', D2).SetInt(28, 2, 16).SetInt(30, 2, 16).Str(), "ClassTablesJV - UpdateHR"},
        {false, "HR", RaceRecord("HR", '2', D2, "        ").SetInt(28, 2, 16).SetInt(30, 2, 16)
             .Set(32, std::string(71, '0')).Str(), "ClassTablesJV - UpdateHR"},
        {false, "HC", hc("20240231", "2021105123"), "ClassTablesJV - UpdateHC", -999},
        {false, "HC", hcBadKetto, "ClassTablesJV - UpdateHC", -999, hcBadKetto.substr(0, 34)},
        {false, "UM", TRecordBuilder("UM").Head('1', D2).Set(12, "3000000000").Str(), "ClassTablesJV - ReflectUM"},
        {true, "NU", TRecordBuilder("NU").Head('1', D2).Set(12, "20211051x3").Str(), "ClassTablesNV - ReflectUM"},
        {false, "KS", TRecordBuilder("KS").Head('1', D2).Set(12, "01 01").Str(), "ClassTablesJV - ReflectKS"},
    };
    TJVTables jv(Connections());
    TNVTables nv(Connections());
    for (const TBad& b : bad) {
        SCOPED_TRACE(b.Record.substr(0, 40));
        // Cleared per record, so that an entry from an earlier one cannot satisfy the checks.
        Log->Lines.clear();
        ASSERT_EQ(b.Nar ? nv.OpenTables(b.Id) : jv.OpenTables(b.Id), 0);
        EXPECT_EQ(b.Nar ? nv.ReflectRecord(b.Record) : jv.ReflectRecord(b.Record), b.Code);
        EXPECT_EQ(b.Nar ? nv.CloseTables(b.Id, 0) : jv.CloseTables(b.Id, 0), 0);
        EXPECT_TRUE(LoggedError(b.Code, b.Operation, b.Detail)) << (Log->Lines.empty() ? "" : Log->Lines[0]);
        const std::string head = "エラー : " + std::to_string(b.Code);
        // The number of lines ending in the error code must be exactly one, even where the failure
        // arises in an Update routine called on behalf of a Reflect one.
        EXPECT_EQ(std::count_if(Log->Lines.begin(), Log->Lines.end(), [&](const auto& l) { return l.ends_with(head); }), 1)
            << "logged once";
        EXPECT_TRUE(LoggedRecord(b.Record)) << "the whole record follows the error entry";
    }
    // Each batch was opened and rolled back separately, so a single surviving row in any of the
    // six tables shows up here.
    EXPECT_EQ(Count(Race, "レース詳細"), 0);
    EXPECT_EQ(Count(Racese, "馬毎レース情報"), 0);
    EXPECT_EQ(Count(Race, "払戻"), 0);
    EXPECT_EQ(Count(Horse, "競走馬マスタ"), 0);
    EXPECT_EQ(Count(Master, "騎手マスタ"), 0);
    EXPECT_EQ(Count(Train, "坂路調教"), 0);
}

// The runner filters of the JRA reflector that the NAR one does not have.
TEST_F(TablesDecisions, UnregisteredRunnerJraSkipsNarStores) {
    // Ten zeros convert without error to registration number 0, so this tests a filter and not a
    // conversion failure: JRA returns 0 and writes nothing, and NAR stores the runner with 0 in
    // that column.
    std::string r = RaceRecord("SE", '7', D2).SetInt(28, 1, 1).SetInt(29, 2, 1).Set(31, "0000000000").Str();
    TJVTables jv(Connections());
    ASSERT_EQ(jv.OpenTables("SE"), 0);
    EXPECT_EQ(jv.ReflectRecord(r), 0);
    ASSERT_EQ(jv.CloseTables("SE", 1), 0);
    EXPECT_EQ(Count(Racese, "馬毎レース情報"), 0);
    TNVTables nv(Connections());
    ASSERT_EQ(nv.OpenTables("SE"), 0);
    EXPECT_EQ(nv.ReflectRecord(r), 0);
    ASSERT_EQ(nv.CloseTables("SE", 1), 0);
    auto row = Row(Racese, "馬毎レース情報", {EncodeDate(2024, 6, 2), "05", 11, 1});
    ASSERT_TRUE(row->HasRow());
    EXPECT_EQ(row->GetInt64("血統登録番号"), 0);
}

}  // namespace
