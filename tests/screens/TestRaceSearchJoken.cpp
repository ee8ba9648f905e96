// The race search by conditions: the input checks and the query text with
// its parameters, the query on a race table with payouts, and the page's
// lists from the code tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../race/RaceTestSupport.h"
#include "platform/Database.h"
#include "platform/DatabaseTable.h"
#include "screens/UnitRaceSearch.h"
#include "screens/UnitRaceSearchJoken.h"
#include "screens/UnitRaceSearchQuery.h"

namespace {

// Checks the condition search in three layers: BuildJokenQuery alone, the same input run against
// inserted races, and the page whose lists supply the codes. A TRaceSearchJoken holds the typed
// input; BuildJokenQuery turns it either into a message and a field to focus, or into SQL, ordered
// parameters and filters to apply after the query. For comparison the parameters become
// "name=value" texts, with text values in quotes so that '05' and 5 stay distinct. The run tests
// set the input through In and let the presenter build and execute the query, and the list tests
// end in ToJoken, which feeds the same builder.
std::string ValueText(const TDbValue& v) {
    switch (v.Kind) {
        case TDbValue::TKind::Integer: return std::to_string(v.Int);
        case TDbValue::TKind::Date: return FormatIsoDateTime(TDateTime(v.Float));
        case TDbValue::TKind::Text: return "'" + v.Text + "'";
        default: return "?";
    }
}

std::vector<std::string> ParamTexts(const TQueryParams& params) {
    std::vector<std::string> out;
    // Keeps the order in which the parameters were added, so the expectations fix that order too.
    for (const auto& [name, value] : params) out.push_back(name + "=" + ValueText(value));
    return out;
}

std::string Day(TDateTime d) { return FormatIsoDateTime(d); }

// ---- Input checks ----

struct TCheckCase {
    const char* Name;
    // Changes a fresh, empty input, so a case names only the fields it is about.
    std::function<void(TRaceSearchJoken&)> Set;
    const char* Message;  // "" when the input passes
    // Name of the field that gets the focus. It stays empty when the input passes and when the
    // message concerns the input as a whole.
    const char* Focus;
    // Dates are given only for cases that pass; they are not compared for refused input.
    const char* First = "";
    const char* Last = "";
};

// The date bounds come out of partial input: 2024 with month 2 gives 1 to 29 February, 2023 gives
// 28 as the last day, and 2023 to March 2024 runs from 1 January 2023 to 31 March 2024. Without a
// year the range is 1986 to 2099. The first date does not go below 1986-01-01, so 1985 passes but
// yields a range that ends before it starts.
TEST(RaceSearchJokenQuery, InputChecksInTheirOrderWithMessageAndFocus) {
    // A lone star counts as an empty field. Second fields are checked only while their range box
    // is ticked, so "x" in the second race number passes without it. A fill rate range needs its
    // lower end below its upper end: 50 to 50 is refused, and so is an upper end of 0, because the
    // open lower end is 0 too. A fill rate, the scope or a going alone is not enough to search.
    const std::vector<TCheckCase> cases = {
        {"month only", [](auto& j) { j.MM1 = "2"; }, "月を指定する場合は年の指定も必要です", "edtYY1"},
        {"a star is no year", [](auto& j) { j.YY1 = "*"; j.MM1 = "2"; }, "月を指定する場合は年の指定も必要です", "edtYY1"},
        {"day without a month", [](auto& j) { j.YY1 = "2024"; j.DD1 = "5"; }, "日を指定する場合は月の指定も必要です",
         "edtMM1"},
        {"day without a year", [](auto& j) { j.DD1 = "5"; }, "日を指定する場合は年の指定も必要です", "edtYY1"},
        {"leap February", [](auto& j) { j.YY1 = "2024"; j.MM1 = "2"; }, "", "", "2024-02-01", "2024-02-29"},
        {"plain February", [](auto& j) { j.YY1 = "2023"; j.MM1 = "2"; }, "", "", "2023-02-01", "2023-02-28"},
        {"30 February", [](auto& j) { j.YY1 = "2024"; j.MM1 = "2"; j.DD1 = "30"; }, "日付の値が不正です", "edtYY1"},
        {"impossible end of a range",
         [](auto& j) { j.YY1 = "2024"; j.YMDRange = true; j.YY2 = "2024"; j.MM2 = "4"; j.DD2 = "31"; },
         "日付の値が不正です", "edtYY2"},
        {"second month without a year", [](auto& j) { j.YY1 = "2024"; j.YMDRange = true; j.MM2 = "3"; },
         "月を指定する場合は年の指定も必要です", "edtYY2"},
        {"range of years", [](auto& j) { j.YY1 = "2023"; j.YMDRange = true; j.YY2 = "2024"; j.MM2 = "3"; }, "", "",
         "2023-01-01", "2024-03-31"},
        {"1985", [](auto& j) { j.YY1 = "1985"; }, "", "", "1986-01-01", "1985-12-31"},
        {"no year", [](auto& j) { j.Kaiji = "2"; }, "", "", "1986-01-01", "2099-12-31"},
        {"a day", [](auto& j) { j.YY1 = "2024"; j.MM1 = "6"; j.DD1 = "2"; }, "", "", "2024-06-02", "2024-06-02"},
        {"kaiji 0", [](auto& j) { j.Kaiji = "0"; }, "回次の値が不正です", "edtKaiji"},
        {"nichiji 0", [](auto& j) { j.Nichiji = "0"; }, "日次の値が不正です", "edtNichiji"},
        {"race number 0", [](auto& j) { j.RaceNo1 = "0"; }, "レース番号を正しく指定して下さい", "edtRaceNo1"},
        {"second race number 0", [](auto& j) { j.RaceNoRange = true; j.RaceNo1 = "3"; j.RaceNo2 = "0"; },
         "レース番号を正しく指定して下さい", "edtRaceNo2"},
        {"second race number unchecked without the box", [](auto& j) { j.RaceNo1 = "3"; j.RaceNo2 = "x"; }, "", "",
         "1986-01-01", "2099-12-31"},
        {"year 0", [](auto& j) { j.YY1 = "0"; }, "年を正しく指定して下さい", "edtYY1"},
        {"distance", [](auto& j) { j.YY1 = "2024"; j.Kyori1 = "0"; }, "距離を正しく指定して下さい", "edtKyori1"},
        {"runners", [](auto& j) { j.YY1 = "2024"; j.TosuRange = true; j.Tosu2 = "0"; }, "頭数を正しく指定して下さい",
         "edtTosu2"},
        {"fill rate 0", [](auto& j) { j.YY1 = "2024"; j.JusokuRitsu1 = "0"; }, "充足率を正しく指定して下さい",
         "edtJusokuRitsu1"},
        {"fill rate 50 to 50", [](auto& j) { j.YY1 = "2024"; j.JusokuRitsu1 = "50"; j.JusokuRitsuRange = true; j.JusokuRitsu2 = "50"; },
         "充足率範囲の指定が不正です", "edtJusokuRitsu1"},
        {"fill rate upper not a number", [](auto& j) { j.YY1 = "2024"; j.JusokuRitsuRange = true; j.JusokuRitsu2 = "6x"; },
         "充足率を正しく指定して下さい", "edtJusokuRitsu2"},
        {"fill rate below 0 percent", [](auto& j) { j.YY1 = "2024"; j.JusokuRitsuRange = true; j.JusokuRitsu2 = "0"; },
         "充足率範囲の指定が不正です", "edtJusokuRitsu1"},
        {"amount 0", [](auto& j) { j.Haito1[3] = "0"; }, "金額を正しく指定して下さい", "edtUmaren1"},
        {"second amount", [](auto& j) { j.HaitoRange[7] = true; j.Haito1[7] = "100"; j.Haito2[7] = "*0"; },
         "金額を正しく指定して下さい", "edtSanrentan2"},
        {"nothing", [](auto&) {}, "検索条件を入力して下さい", ""},
        {"only stars", [](auto& j) { j.YY1 = "*"; j.Kyosomei = "*"; j.Haito1[0] = "*"; }, "検索条件を入力して下さい", ""},
        {"only a fill rate", [](auto& j) { j.JusokuRitsu1 = "50"; }, "検索条件を入力して下さい", ""},
        {"only the scope and a going", [](auto& j) { j.ChuoOnly = true; j.Baba = "1"; }, "検索条件を入力して下さい", ""},
    };
    for (const TCheckCase& c : cases) {
        TRaceSearchJoken j;
        c.Set(j);
        const TJokenQuery q = BuildJokenQuery(j);
        // An empty literal has '\0' as its first character, so Message[0] is false exactly for the
        // cases that should pass.
        EXPECT_EQ(q.Result, c.Message[0] ? -900 : 0) << c.Name;
        EXPECT_EQ(q.Message, c.Message) << c.Name;
        EXPECT_EQ(q.Focus, c.Focus) << c.Name;
        if (c.Message[0]) {
            // Refused input must not leave a query that could be run by mistake.
            EXPECT_TRUE(q.Sql.empty()) << c.Name;
            continue;
        }
        EXPECT_EQ(Day(q.FirstDate), c.First) << c.Name;
        EXPECT_EQ(Day(q.LastDate), c.Last) << c.Name;
        // Guards the two index accesses below, which would otherwise read past the end.
        ASSERT_GE(q.Params.size(), 2u) << c.Name;
        EXPECT_EQ(ParamTexts(q.Params)[0], std::string("開催年月日1=") + c.First) << c.Name;
        EXPECT_EQ(ParamTexts(q.Params)[1], std::string("開催年月日2=") + c.Last) << c.Name;
    }
}

// An open end is filled with a limit: race numbers 0 to 99, distance up to 9999, runners from 0,
// payouts 1 to 999999999. The payout range starts at 1, so a slot holding 0 does not match "up to
// 500".
TEST(RaceSearchJokenQuery, RangesFillTheirOpenEnds) {
    struct TCase {
        const char* Name;
        std::function<void(TRaceSearchJoken&)> Set;
        std::vector<std::string> Params;  // after the two dates
        // Fill rate and going add no parameters. They travel in Filters instead, in the order
        // active, lower, upper, going.
        TSearchFilters Filters{};
    };
    // Without its range box a single payout is bound as both ends, 1000 to 1000, and the second
    // field is ignored. A single fill rate works differently: 50 means 50 and upwards, stored as
    // 50 to 101. Each payout condition repeats its limits once per payout slot, which is why 単勝
    // yields six parameters.
    const std::vector<TCase> cases = {
        {"race numbers 5 to empty", [](auto& j) { j.RaceNoRange = true; j.RaceNo1 = "5"; },
         {"レース番号1=5", "レース番号2=99"}},
        {"race numbers empty to 3", [](auto& j) { j.RaceNoRange = true; j.RaceNo2 = "3"; },
         {"レース番号1=0", "レース番号2=3"}},
        {"one race number", [](auto& j) { j.RaceNo1 = "11"; }, {"レース番号=11"}},
        {"distance to empty", [](auto& j) { j.KyoriRange = true; j.Kyori1 = "1800"; }, {"距離1=1800", "距離2=9999"}},
        {"runners", [](auto& j) { j.TosuRange = true; j.Tosu2 = "12"; }, {"登録頭数1=0", "登録頭数2=12"}},
        {"fill rate 50 without the box", [](auto& j) { j.YY1 = "2024"; j.JusokuRitsu1 = "50"; j.JusokuRitsu2 = "60"; },
         {}, {true, 50, 101, 0}},
        {"fill rate to 60", [](auto& j) { j.YY1 = "2024"; j.JusokuRitsuRange = true; j.JusokuRitsu2 = "60"; },
         {}, {true, 0, 60, 0}},
        {"going", [](auto& j) { j.YY1 = "2024"; j.Baba = "3"; }, {}, {false, 0, 101, 3}},
        {"単勝 1000", [](auto& j) { j.Haito1[0] = "1000"; j.Haito2[0] = "2000"; },
         {"単勝下限1=1000", "単勝上限1=1000", "単勝下限2=1000", "単勝上限2=1000", "単勝下限3=1000", "単勝上限3=1000"}},
        {"枠連 from 1000", [](auto& j) { j.HaitoRange[2] = true; j.Haito1[2] = "1000"; },
         {"枠連下限1=1000", "枠連上限1=999999999", "枠連下限2=1000", "枠連上限2=999999999", "枠連下限3=1000",
          "枠連上限3=999999999"}},
        {"馬連 up to 500", [](auto& j) { j.HaitoRange[3] = true; j.Haito2[3] = "500"; },
         {"馬連下限1=1", "馬連上限1=500", "馬連下限2=1", "馬連上限2=500", "馬連下限3=1", "馬連上限3=500"}},
        {"codes", [](auto& j) { j.Jomei = "05"; j.Grade = "A"; j.Juryo = "3"; j.Shubetsu = "11"; j.Joken = "701"; j.Kigo = "A01"; j.Weather = "2"; },
         {"競馬場コード='05'", "グレードコード='A'", "重量種別コード=3", "競走種別コード=11", "競走条件コード最若年条件=701",
          "競走記号コード='A01'", "天候コード=2"}},
        {"名前 完全一致", [](auto& j) { j.Kyosomei = "東京優駿"; j.KyosomeiKanzenIcchi = true; }, {"競走名本題='東京優駿'"}},
    };
    for (const TCase& c : cases) {
        TRaceSearchJoken j;
        c.Set(j);
        const TJokenQuery q = BuildJokenQuery(j);
        ASSERT_EQ(q.Result, 0) << c.Name << " " << q.Message;
        std::vector<std::string> params = ParamTexts(q.Params);
        // The cases differ only after the two date parameters, which come first in the list.
        params.erase(params.begin(), params.begin() + 2);
        EXPECT_EQ(params, c.Params) << c.Name;
        EXPECT_EQ(q.Filters.JusokuActive, c.Filters.JusokuActive) << c.Name;
        // The limits have no meaning while the filter is off, so a case without it does not
        // compare them.
        if (c.Filters.JusokuActive) {
            EXPECT_EQ(q.Filters.JusokuLower, c.Filters.JusokuLower) << c.Name;
            EXPECT_EQ(q.Filters.JusokuUpper, c.Filters.JusokuUpper) << c.Name;
        }
        EXPECT_EQ(q.Filters.Baba, c.Filters.Baba) << c.Name;
    }
}

// Date, venue and race number; the run tests below rely on this order when they compare lists.
constexpr const char* kOrder = " ORDER BY R.開催年月日, R.競馬場コード, R.レース番号";
// The date limits are bound even when no date was typed. Data kinds 0 and 9 are kept out here for
// every search.
constexpr const char* kBase =
    " WHERE R.データ区分 NOT IN ('0', '9') AND R.開催年月日 BETWEEN :開催年月日1 AND :開催年月日2";

// A part of a name is searched with % on both sides, and % and _ inside the typed text are escaped
// with ! so that they match themselves. The double quotes need no escaping because the name is
// bound as a parameter and is not part of the SQL.
TEST(RaceSearchJokenQuery, GoldenNameWithADoubleQuote) {
    TRaceSearchJoken j;
    j.Kyosomei = "日本\"ダービー\"50%_表";
    const TJokenQuery q = BuildJokenQuery(j);
    ASSERT_EQ(q.Result, 0);
    EXPECT_EQ(q.Sql, std::string("SELECT R.* FROM レース詳細 R") + kBase +
                         " AND R.競馬場コード <= '84' AND R.競走名本題 LIKE :競走名本題 ESCAPE '!'" + kOrder);
    // "表" ends in the byte of a backslash: it stays whole.
    EXPECT_EQ(ParamTexts(q.Params),
              (std::vector<std::string>{"開催年月日1=1986-01-01", "開催年月日2=2099-12-31",
                                        "競走名本題='%日本\"ダービー\"50!%!_表%'"}));
}

// A payout condition adds the join. The slots of one bet type are joined by OR, so one matching
// slot is enough, while the two bet types are joined by AND. Column names that start with a digit
// have to be quoted in SQL.
TEST(RaceSearchJokenQuery, GoldenTanshoAndSanrentanPayouts) {
    TRaceSearchJoken j;
    j.YY1 = "2024";
    j.HaitoRange[0] = true;
    j.Haito1[0] = "1000";
    j.Haito1[7] = "123450";
    const TJokenQuery q = BuildJokenQuery(j);
    ASSERT_EQ(q.Result, 0);
    EXPECT_EQ(q.Sql,
              std::string("SELECT R.* FROM レース詳細 R INNER JOIN 払戻 H ON H.開催年月日 = R.開催年月日 AND "
                          "H.競馬場コード = R.競馬場コード AND H.レース番号 = R.レース番号") +
                  kBase +
                  " AND R.競馬場コード <= '84'"
                  " AND (H.単勝払戻払戻金1 BETWEEN :単勝下限1 AND :単勝上限1"
                  " OR H.単勝払戻払戻金2 BETWEEN :単勝下限2 AND :単勝上限2"
                  " OR H.単勝払戻払戻金3 BETWEEN :単勝下限3 AND :単勝上限3)"
                  " AND (H.\"3連単払戻払戻金1\" BETWEEN :3連単下限1 AND :3連単上限1"
                  " OR H.\"3連単払戻払戻金2\" BETWEEN :3連単下限2 AND :3連単上限2"
                  " OR H.\"3連単払戻払戻金3\" BETWEEN :3連単下限3 AND :3連単上限3"
                  " OR H.\"3連単払戻払戻金4\" BETWEEN :3連単下限4 AND :3連単上限4"
                  " OR H.\"3連単払戻払戻金5\" BETWEEN :3連単下限5 AND :3連単上限5"
                  " OR H.\"3連単払戻払戻金6\" BETWEEN :3連単下限6 AND :3連単上限6)" +
                  kOrder);
    std::vector<std::string> expected = {"開催年月日1=2024-01-01", "開催年月日2=2024-12-31"};
    // 単勝 has three slots, and its ticked range box leaves the upper end open, hence 999999999.
    for (int n = 1; n <= 3; ++n) {
        expected.push_back("単勝下限" + std::to_string(n) + "=1000");
        expected.push_back("単勝上限" + std::to_string(n) + "=999999999");
    }
    // ３連単 has six slots. Its range box is not ticked, so both limits are the typed 123450.
    for (int n = 1; n <= 6; ++n) {
        expected.push_back("3連単下限" + std::to_string(n) + "=123450");
        expected.push_back("3連単上限" + std::to_string(n) + "=123450");
    }
    EXPECT_EQ(ParamTexts(q.Params), expected);
}

TEST(RaceSearchJokenQuery, GoldenJraOnlyTrackCodeAndDistanceRange) {
    TRaceSearchJoken j;
    j.ChuoOnly = true;
    // In detail mode Track is one exact code and is compared with =; the plain mode, tested next,
    // uses a range or a list of codes.
    j.TrackDetail = true;
    j.Track = "17";
    j.KyoriRange = true;
    j.Kyori1 = "1600";
    j.Kyori2 = "2000";
    const TJokenQuery q = BuildJokenQuery(j);
    ASSERT_EQ(q.Result, 0);
    EXPECT_EQ(q.Sql, std::string("SELECT R.* FROM レース詳細 R") + kBase +
                         " AND R.競馬場コード <= '10' AND R.トラックコード = :トラックコード"
                         " AND R.距離 BETWEEN :距離1 AND :距離2" +
                         kOrder);
    EXPECT_EQ(ParamTexts(q.Params),
              (std::vector<std::string>{"開催年月日1=1986-01-01", "開催年月日2=2099-12-31", "トラックコード=17",
                                        "距離1=1600", "距離2=2000"}));
}

// Ticking both scope boxes has the same effect as ticking neither: all courses up to 84. Plain
// track 2 is a list, not a range, because 27 and 28 do not belong to it.
TEST(RaceSearchJokenQuery, ScopeAndPlainTracks) {
    struct TCase {
        bool Chuo, Chiho;
        int TrackKind;
        const char* Where;
    };
    for (const TCase& c : {TCase{false, true, 1, " AND R.競馬場コード BETWEEN '11' AND '84' AND R.トラックコード BETWEEN 10 AND 22"},
                           TCase{true, true, 2, " AND R.競馬場コード <= '84' AND R.トラックコード IN (23, 24, 25, 26, 29)"},
                           TCase{false, false, 3, " AND R.競馬場コード <= '84' AND R.トラックコード >= 51"}}) {
        TRaceSearchJoken j;
        j.ChuoOnly = c.Chuo;
        j.ChihoOnly = c.Chiho;
        j.TrackKind = c.TrackKind;
        const TJokenQuery q = BuildJokenQuery(j);
        ASSERT_EQ(q.Result, 0);
        EXPECT_EQ(q.Sql, std::string("SELECT R.* FROM レース詳細 R") + kBase + c.Where + kOrder) << c.TrackKind;
    }
}

// ---- The query on a race table ----

struct TRace2 {
    std::string Course = "05";
    int RaceNo = 1;
    std::string Name = "";
    // Column names of the payout table with their amounts. When empty, no payout row is written at
    // all.
    std::vector<std::pair<std::string, int>> Pay{};
    TDateTime Date = EncodeDate(2024, 6, 2);
    std::string Kind = "7";
};

// Runs the presenter with ByJoken set, so Run takes its conditions from JokenPage and not from the
// ticked venues. The input and the recorded waits last for the whole test, so each search builds
// on what earlier steps left set.
class RaceSearchJokenRun : public TRaceFixture {
protected:
    RaceSearchJokenRun() {
        SetupDatabase();
        FixedClock.Current = EncodeDate(2024, 6, 5);
        P.ByJoken = true;
        // Records the wait callbacks so that tests can see that each begin is matched by an end,
        // also when the search is refused.
        P.BeginWait = [this] { Waits.push_back("begin"); };
        P.EndWait = [this] { Waits.push_back("end"); };
    }

    void Add(const TRace2& r) {
        TStatement st(Dm->conRace,
                      "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, 競走名本題, 登録頭数, "
                      "トラックコード, 距離) VALUES (:k, :d, :c, :r, :n, 12, 11, 1600)");
        st.SetParam("k", r.Kind);
        st.SetParam("d", r.Date);
        st.SetParam("c", r.Course);
        st.SetParam("r", r.RaceNo);
        st.SetParam("n", r.Name);
        st.ExecSQL();
        // Without a payout row the inner join finds no partner, so a payout condition cannot match
        // this race.
        if (r.Pay.empty()) return;
        std::string columns, values;
        for (const auto& [column, amount] : r.Pay) {
            // Column names cannot be bound as parameters, so they are written into the statement.
            // The quotes are needed for names such as 3連単払戻払戻金6, which start with a digit.
            columns += ", \"" + column + "\"";
            values += ", " + std::to_string(amount);
        }
        TStatement hr(Dm->conRace, "INSERT INTO 払戻 (開催年月日, 競馬場コード, レース番号" + columns +
                                       ") VALUES (:d, :c, :r" + values + ")");
        hr.SetParam("d", r.Date);
        hr.SetParam("c", r.Course);
        hr.SetParam("r", r.RaceNo);
        hr.ExecSQL();
    }
    std::vector<int> Found() {
        std::vector<int> races;
        // No race has the number -1, so a refused search cannot be mistaken for a list of races.
        // Only race numbers are returned, so each race in a test needs its own.
        if (P.Run(0) != 0) return {-1};
        for (const TKensakuRec& k : P.KensakuRec) races.push_back(k.RaceNo);
        return races;
    }
    // Returns a reference into the page, so assignments take effect in the next search and stay
    // set until they are cleared.
    TRaceSearchJoken& In() { return P.JokenPage.Input; }

    TRaceSearchPresenter P;
    std::vector<std::string> Waits;
};

TEST_F(RaceSearchJokenRun, PayoutConditionsFindAnySlotAndMustAllHold) {
    Add({.RaceNo = 1, .Pay = {{"単勝払戻払戻金1", 990}, {"単勝払戻払戻金2", 1000}, {"馬連払戻払戻金1", 5000}}});
    Add({.RaceNo = 2, .Pay = {{"単勝払戻払戻金1", 1000}, {"馬連払戻払戻金1", 700}}});
    Add({.RaceNo = 3, .Pay = {{"単勝払戻払戻金1", 1010}, {"3連単払戻払戻金6", 1000}}});
    Add({.RaceNo = 4});  // no payouts yet
    Add({.RaceNo = 5, .Pay = {{"単勝払戻払戻金3", 1000}}, .Kind = "9"});

    In().Haito1[0] = "1000";
    // Exactly 1000 is found in slot 2 of race 1 and slot 1 of race 2. Race 5 has it in slot 3 but
    // is left out for its data kind 9.
    EXPECT_EQ(Found(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Waits, (std::vector<std::string>{"begin", "end"}));

    // The amount now means 1000 and more, which brings in race 3 with 1010.
    In().HaitoRange[0] = true;
    EXPECT_EQ(Found(), (std::vector<int>{1, 2, 3}));

    In().Haito1[3] = "5000";  // 馬連 exactly 5,000 as well
    EXPECT_EQ(Found(), std::vector<int>{1});

    // Cleared first, because the conditions must all hold and race 3 has no 馬連 payout.
    In().Haito1[3] = "";
    In().Haito1[7] = "1000";  // ３連単 slot 6
    // 単勝 from 1000 is still set: race 3 passes it with 1010 and meets the new condition in the
    // sixth slot.
    EXPECT_EQ(Found(), std::vector<int>{3});
}

TEST_F(RaceSearchJokenRun, TheNameMatchesAsTypedAndTheDatesBound) {
    Add({.RaceNo = 1, .Name = "50%記念"});
    Add({.RaceNo = 2, .Name = "5000記念"});
    Add({.RaceNo = 3, .Name = "ソ_表ステークス", .Date = EncodeDate(2024, 5, 26)});
    Add({.RaceNo = 4, .Name = "ソA表ステークス", .Date = EncodeDate(2024, 7, 1)});
    Add({.RaceNo = 5, .Name = "50%", .Date = EncodeDate(2024, 6, 30)});

    In().Kyosomei = "50%";
    // As a plain wildcard the typed % would also let "5000記念" match. Escaped, it finds only names
    // that contain "50%" itself.
    EXPECT_EQ(Found(), (std::vector<int>{1, 5}));
    In().KyosomeiKanzenIcchi = true;
    EXPECT_EQ(Found(), std::vector<int>{5});
    In().KyosomeiKanzenIcchi = false;
    In().Kyosomei = "_表";
    // An unescaped _ would stand for any one character and let "ソA表ステークス" match too.
    EXPECT_EQ(Found(), std::vector<int>{3});

    In().Kyosomei = "";
    In().YY1 = "2024";
    In().MM1 = "6";
    // Year and month without the range cover the whole of June: the 30th is in, 26 May and 1 July
    // are not.
    EXPECT_EQ(Found(), (std::vector<int>{1, 2, 5}));
    In().YMDRange = true;
    In().YY2 = "2024";
    In().MM2 = "7";
    In().DD2 = "1";
    // The last day is included. Race 4 follows race 5 because the date sorts before the race
    // number, and it is found although 1 July lies beyond the three days that limit the schedule
    // by day.
    EXPECT_EQ(Found(), (std::vector<int>{1, 2, 5, 4}));
}

TEST_F(RaceSearchJokenRun, RefusedInputAndEmptyResultCloseTheWaitBeforeTheBox) {
    Add({.RaceNo = 1});
    In().MM1 = "6";
    EXPECT_EQ(P.Run(0), -900);
    EXPECT_EQ(P.JokenFocus, "edtYY1");
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "月を指定する場合は年の指定も必要です");
    // The refusal comes after the wait has begun, so it has to end it as well.
    EXPECT_EQ(Waits, (std::vector<std::string>{"begin", "end"}));

    // The month 6 is still set, so this completes the input to June 2023: valid, but without any
    // race. That also gives -900, yet with no field to focus, so the focus of the earlier refusal
    // must be gone.
    In().YY1 = "2023";
    EXPECT_EQ(P.Run(0), -900);
    EXPECT_EQ(P.JokenFocus, "");
    EXPECT_EQ(Ui.Boxes.back().Text, "条件に一致するレースデータが存在しません");
    EXPECT_EQ(Waits.size(), 4u);
    EXPECT_EQ(P.KensakuCount, 0);
}

// ---- Lists ----

class RaceSearchJokenLists : public TRaceFixture {
protected:
    RaceSearchJokenLists() { SetupDatabase(); }
    TRaceSearchJokenPage Page;
};

// The lists are filled in a fixed order and the first empty table ends the filling. 競走種別 keeps
// just its empty entry, the lists before it are complete and the five checked after it have no
// entries at all.
TEST_F(RaceSearchJokenLists, AnEmptyCodeTableStopsTheLaterLists) {
    Dm->conCode.ExecSQL("DELETE FROM 競走種別コード");
    Page.FillLists();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "競走種別マスタがありません");
    // The list shows the full-width letter while the code used in the query is the plain one.
    EXPECT_EQ(Page.Grade.List.Items.back(), "Ｌ");
    EXPECT_EQ(Page.Grade.Codes.back(), "L");
    EXPECT_EQ(Page.Juryo.Count(), 5);
    EXPECT_EQ(Page.Shubetsu.Count(), 1);
    for (const TJokenList* l : {&Page.Joken, &Page.Kigo, &Page.Track, &Page.Baba, &Page.Weather})
        EXPECT_EQ(l->Count(), 0);

    Dm->conCode.ExecSQL("DELETE FROM コンボ用競馬場コード");
    Page.SetJomeiList();
    EXPECT_EQ(Ui.Boxes.back().Text, "競馬場マスタがありません");
    // Only the empty entry remains, which stands for no choice of venue.
    EXPECT_EQ(Page.Jomei.Count(), 1);
}

TEST_F(RaceSearchJokenLists, ScopeBoxesExcludeEachOtherAndFilterTheVenues) {
    Page.FillLists();
    EXPECT_TRUE(Ui.Boxes.empty());
    // The first code is empty in this list as well, so entry 0 adds no condition.
    EXPECT_EQ(Page.Joken.Codes, (std::vector<std::string>{"", "5", "10", "16", "701", "703", "999"}));
    // The box state is set before its click handler is called, since the handler works from the
    // state in Input.
    Page.Input.ChihoOnly = true;
    Page.ChihoOnlyClick();
    Page.Jomei.Select(3);
    EXPECT_GT(Page.Jomei.Codes[1], "10");
    Page.Input.ChuoOnly = true;
    Page.ChuoOnlyClick();
    EXPECT_FALSE(Page.Input.ChihoOnly);
    // The venue picked under the other scope may not be in the new list, so the choice goes back
    // to the empty entry.
    EXPECT_EQ(Page.Jomei.List.ItemIndex, 0);
    // The empty entry and ten venues, which puts course 05, 東京, at index 5.
    EXPECT_EQ(Page.Jomei.Count(), 11);
    EXPECT_EQ(Page.Jomei.Codes.back(), "10");
    EXPECT_EQ(Page.Jomei.List.Items[5], "東京");
    Page.Input.ChuoOnly = false;
    Page.ChuoOnlyClick();
    EXPECT_EQ(Page.Jomei.Codes.back(), "83");
}

// The going can be chosen only with a track that has one. When TrackChange finds none, it disables
// the list and also drops a choice made earlier, so that a hidden going cannot reach the query.
TEST_F(RaceSearchJokenLists, GoingFollowsTheTrack) {
    Page.FillLists();
    Page.Baba.Select(2);
    Page.TrackChange();
    EXPECT_FALSE(Page.BabaEnabled);
    EXPECT_EQ(Page.Baba.List.ItemIndex, 0);
    for (int kind = 1; kind <= 3; ++kind) {
        Page.Track.Select(kind);
        Page.TrackChange();
        EXPECT_TRUE(Page.BabaEnabled) << kind;
    }

    Page.Input.TrackDetail = true;
    // Switching to detail mode refills the list with single tracks and returns to the empty entry,
    // since an index from the short list would now mean another track.
    Page.TrackDetailClick();
    EXPECT_EQ(Page.Track.List.ItemIndex, 0);
    EXPECT_EQ(Page.Track.List.Items[1], "芝・直線");
    for (int code : {10, 17, 26, 27, 28, 29, 51, 59}) {
        int index = -1;
        // Starts at 1 to skip the empty entry. A code that is not in the list leaves index at -1,
        // and the assertion below stops the test.
        for (int i = 1; i < Page.Track.Count(); ++i)
            if (Page.Track.Codes[static_cast<size_t>(i)] == std::to_string(code)) index = i;
        ASSERT_GT(index, 0) << code;
        Page.Track.Select(index);
        // Chosen again in every pass, because a pass with 27 or 28 clears it.
        Page.Baba.Select(1);
        Page.TrackChange();
        // 27 and 28 are also the codes missing from the plain track 2 list in the query.
        const bool expected = code != 27 && code != 28;
        EXPECT_EQ(Page.BabaEnabled, expected) << code;
        EXPECT_EQ(Page.ToJoken().Baba, expected ? "1" : "") << code;
        EXPECT_EQ(Page.ToJoken().Track, std::to_string(code));
    }
    Page.Track.Select(-1);  // nothing chosen: the empty entry
    Page.TrackChange();
    EXPECT_EQ(Page.Track.List.ItemIndex, 0);
    EXPECT_FALSE(Page.BabaEnabled);
}

TEST_F(RaceSearchJokenLists, ClearingAsksAndKeepsTheBoxes) {
    Page.FillLists();
    Page.SetJomeiList();
    Page.Input.ChuoOnly = true;
    Page.ChuoOnlyClick();
    Page.Input.YY1 = "2024";
    Page.Input.Kyosomei = "ダービー";
    Page.Input.KyosomeiKanzenIcchi = true;
    Page.Input.Haito1[2] = "500";
    Page.Input.HaitoRange[2] = true;
    Page.Input.KyoriRange = true;
    Page.Input.TrackDetail = true;
    Page.TrackDetailClick();
    Page.Grade.Select(2);
    Page.Track.Select(3);
    Page.TrackChange();
    Page.Baba.Select(2);

    // Each call of AllClear uses one queued answer. After No the input must be unchanged.
    Ui.Answers.push_back(TMsgResult::No);
    EXPECT_FALSE(Page.AllClear());
    EXPECT_EQ(Page.Input.YY1, "2024");

    Ui.Answers.push_back(TMsgResult::Yes);
    EXPECT_TRUE(Page.AllClear());
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[1].Text, "設定済みの全条件をクリアしますか？");
    EXPECT_EQ(Ui.Boxes[1].Buttons, TMsgButtons::YesNo);
    const TRaceSearchJoken& in = Page.Input;
    EXPECT_EQ(in.YY1, "");
    EXPECT_EQ(in.Kyosomei, "");
    EXPECT_EQ(in.Haito1[2], "");
    EXPECT_FALSE(in.KyosomeiKanzenIcchi);
    EXPECT_FALSE(in.ChuoOnly);
    // The range boxes and the detail mode survive, while the typed texts, the exact name match and
    // the scope are cleared.
    EXPECT_TRUE(in.HaitoRange[2]);
    EXPECT_TRUE(in.KyoriRange);
    EXPECT_TRUE(in.TrackDetail);
    // Clearing the scope also refills the venues: the last code is 83 again, not the 10 of the
    // narrowed list.
    EXPECT_EQ(Page.Jomei.Codes.back(), "83");
    for (const TJokenList* l : {&Page.Grade, &Page.Track, &Page.Baba}) EXPECT_EQ(l->List.ItemIndex, 0);
    EXPECT_FALSE(Page.BabaEnabled);
    // The boxes that stay ticked are no conditions of their own, so the cleared page is refused
    // like an untouched one.
    EXPECT_EQ(BuildJokenQuery(Page.ToJoken()).Message, "検索条件を入力して下さい");
}

}  // namespace
