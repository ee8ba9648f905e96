// Every stored record of the demo race days through the reflectors into fresh
// databases, checked against what the demo generator put into its days.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "TablesTestSupport.h"

namespace {

// Each test gets a new object of this class, so the tallies in Counts start empty. A test calls
// ImportDemo once and then compares the row counts in the databases with those tallies.
class TablesDemo : public TTablesFixture {
protected:
    template <class T>
    void ImportDemo(T& tables, const std::string& sub) {
        // The ASSERT macros in this loop leave only ImportDemo, not the test that called it. After
        // a bad file the test goes on to its own checks with the remaining files unread.
        for (const auto& [name, records] : DemoFiles(sub)) {
            SCOPED_TRACE(name);
            ASSERT_FALSE(records.empty());
            // The whole file is credited to the id in the first two characters of its first
            // record, so the tally is right only while a file holds records of one id. It is taken
            // before the result is known, so a rejected file is counted too.
            Counts[records.front().substr(0, 2)] += records.size();
            std::vector<int> results = ImportFile(tables, records);
            // Such a file is expected to give a single -903 in place of one result for each
            // record, hence the comparison with a vector of one element.
            if (!IsStoredRaceDataFile(name)) {
                EXPECT_EQ(results, std::vector<int>{-903});
                continue;
            }
            ASSERT_EQ(results.size(), records.size());
            for (size_t i = 0; i < results.size(); ++i) ASSERT_EQ(results[i], 0) << "record " << i + 1;
        }
    }
    // The first column is read by whatever name the query gives it, so the callers need no alias
    // for count(*). The query must return a row, which a count without GROUP BY does even on an
    // empty table.
    int64_t Scalar(TDatabase& db, const std::string& sql) {
        TQuery q(db, sql);
        q.Open();
        return q.GetInt64(q.FieldDef(0).Name);
    }
    std::map<std::string, size_t> Counts;  // records read per id
};

TEST_F(TablesDemo, JraRaceDayIsStoredWhole) {
    TJVTables jv(Connections());
    ImportDemo(jv, "JV");
    const TDateTime day = EncodeDate(2024, 6, 2);

    // Two meetings of twelve races, every runner a horse of its own, and the
    // twelve Tokyo races of the week before, run by horses of the demo day.
    EXPECT_EQ(Counts["RA"], 36u);
    EXPECT_EQ(Count(Race, "レース詳細"), 36);
    EXPECT_EQ(Count(Race, "払戻"), 36);
    EXPECT_EQ(Count(Racese, "馬毎レース情報"), static_cast<int64_t>(Counts["SE"]));
    // Only the demo day is counted here. The SE tally also holds the runs of the week before, so
    // runners must come out strictly smaller.
    const int64_t runners = Scalar(Racese, "SELECT count(*) FROM 馬毎レース情報 WHERE 開催年月日 = '2024-06-02'");
    EXPECT_LT(runners, static_cast<int64_t>(Counts["SE"]));
    // The distinct horses of both days equal the runs of the demo day alone. That holds only if no
    // horse runs twice that day and the earlier races bring in no further horse.
    EXPECT_EQ(Scalar(Racese, "SELECT count(DISTINCT 血統登録番号) FROM 馬毎レース情報"), runners);
    EXPECT_EQ(Count(Horse, "競走馬マスタ"), runners);
    // One gallop for each horse on each of two days gives the factor two; the dates themselves are
    // checked at the end of the test.
    EXPECT_EQ(Count(Train, "坂路調教"), 2 * runners);
    EXPECT_EQ(Count(Master, "騎手マスタ"), static_cast<int64_t>(Counts["KS"]));
    EXPECT_LE(Counts["KS"], 40u);
    // Course 05 has twelve races on the demo day and twelve in the week before, which makes 24.
    // Course 08 accounts for the other twelve of the 36.
    EXPECT_EQ(Scalar(Race, "SELECT count(*) FROM レース詳細 WHERE 競馬場コード = '05'"), 24);

    // The Tokyo open race and a Kyoto special.
    auto r = Row(Race, "レース詳細", {day, "05", 11});
    ASSERT_TRUE(r->HasRow());
    EXPECT_EQ(r->GetString("競走名本題"), "水無月ステークス");
    EXPECT_EQ(r->GetString("グレードコード"), "L");
    EXPECT_EQ(r->GetString("競走記号コード"), "A00");
    EXPECT_EQ(r->GetInteger("競走種別コード"), 13);
    EXPECT_EQ(r->GetInteger("競走条件コード最若年条件"), 999);
    EXPECT_EQ(r->GetString("競走条件名称"), "オープン");
    EXPECT_EQ(r->GetInteger("重量種別コード"), 2);
    EXPECT_EQ(r->GetCurrency("本賞金1"), Currency::FromInt(240000));
    EXPECT_EQ(r->GetCurrency("本賞金2"), Currency::FromInt(96000));
    EXPECT_EQ(r->GetString("発走時刻"), "1545");
    EXPECT_EQ(r->GetInteger("トラックコード"), 11);
    EXPECT_EQ(r->GetInteger("開催回"), 3);
    EXPECT_EQ(r->GetInteger("開催日目"), 2);
    EXPECT_EQ(r->GetDateTime("データ作成年月日").Value, EncodeDate(2024, 6, 3).Value);
    r = Row(Race, "レース詳細", {day, "08", 9});
    EXPECT_EQ(r->GetString("競走名本題"), "紫陽花特別");
    EXPECT_EQ(r->GetString("発走時刻"), "1415");

    // Race 6 of each meeting has one scratched runner, number 7, refunded.
    for (const char* course : {"05", "08"}) {
        SCOPED_TRACE(course);
        r = Row(Race, "レース詳細", {day, course, 6});
        EXPECT_EQ(r->GetInteger("登録頭数") - r->GetInteger("出走頭数"), 1);
        // The runner key is the race key plus the horse number, so the last 7 is the scratched
        // horse and the 6 before it is the race.
        auto s = Row(Racese, "馬毎レース情報", {day, course, 6, 7});
        ASSERT_TRUE(s->HasRow());
        EXPECT_EQ(s->GetInteger("異常区分コード"), 1);
        EXPECT_EQ(s->GetInteger("確定着順"), 0);
        auto h = Row(Race, "払戻", {day, course, 6});
        EXPECT_EQ(h->GetInteger("返還フラグ　単勝"), 1);
        // Flag 7 must be set and its neighbour 6 clear, so a refund flag read one place off would
        // show up.
        EXPECT_EQ(h->GetInteger("返還馬番情報7"), 1);
        EXPECT_EQ(h->GetInteger("返還馬番情報6"), 0);
    }

    // Every payout names the runners that finished first, second and third.
    TQuery hr(Race, "SELECT 開催年月日, 競馬場コード, レース番号, 単勝払戻馬番1, \"3連単払戻組番1\" FROM 払戻");
    // Payouts and runners are in different databases, so they can't be joined in SQL. The loop
    // looks up the placed runners race by race instead.
    hr.Open();
    int races = 0;
    for (; !hr.Eof(); hr.Next(), ++races) {
        // Two digits are appended for each place. Horses 7, 12 and 3 in that order give "071203",
        // whose first two characters "07" are the winner's number.
        std::string placed;
        for (int place = 1; place <= 3; ++place) {
            TQuery se(Racese, "SELECT 馬番 FROM 馬毎レース情報 WHERE 開催年月日 = :d AND 競馬場コード = :c AND "
                              "レース番号 = :r AND 確定着順 = :p");
            se.SetParam("d", hr.GetDateTime("開催年月日"));
            se.SetParam("c", hr.GetString("競馬場コード"));
            se.SetParam("r", hr.GetInteger("レース番号"));
            se.SetParam("p", place);
            se.Open();
            // Exactly one runner must hold the place. A dead heat or a missing placing stops the
            // test here, before a number is read from the row.
            ASSERT_EQ(se.RecordCount(), 1);
            int umaban = se.GetInteger("馬番");
            placed += (umaban < 10 ? "0" : "") + std::to_string(umaban);
        }
        EXPECT_EQ(hr.GetString("単勝払戻馬番1"), placed.substr(0, 2));
        EXPECT_EQ(hr.GetString("3連単払戻組番1"), placed);
    }
    // Without this count an empty payout table would skip the loop and pass.
    EXPECT_EQ(races, 36);

    // Each runner's horse is in the master with the same name; weights are
    // those of the race's conditions; gallops on the two training days.
    TQuery se(Racese, "SELECT 血統登録番号, 馬名, 負担重量 FROM 馬毎レース情報");
    se.Open();
    TTable um(Horse, "競走馬マスタ", "PrimaryKey");
    um.SetReadOnly(true);
    um.Open();
    std::set<double> weights;
    for (; !se.Eof(); se.Next()) {
        // This has to be fatal, because the next line reads the name from the row that Seek found.
        ASSERT_TRUE(um.Seek({se.GetInt64("血統登録番号")}));
        EXPECT_EQ(um.GetString("馬名"), se.GetString("馬名"));
        weights.insert(se.GetFloat("負担重量"));
    }
    // The set is ordered, so its first and last elements are the lightest and heaviest weights
    // carried.
    EXPECT_GE(*weights.begin(), 53.0);
    EXPECT_LE(*weights.rbegin(), 60.0);
    EXPECT_EQ(Scalar(Train, "SELECT count(*) FROM 坂路調教 WHERE 調教年月日 NOT IN ('2024-05-26', '2024-05-29')"), 0);

    // Odds and WIN5 files.
    EXPECT_EQ(SplitLines(FileText(Config->DbDir + "JRA/O1/2024/0602.DAT")).size(), 24u);
    EXPECT_EQ(SplitLines(FileText(Config->DbDir + "JRA/O6/2024/0602.DAT")).size(), 24u);
    EXPECT_EQ(SplitLines(FileText(Config->Win5FilePath)).size(), 1u);
}

TEST_F(TablesDemo, NarRaceDayIsStoredWhole) {
    TNVTables nv(Connections());
    ImportDemo(nv, "NV");
    const TDateTime day = EncodeDate(2024, 6, 3);
    EXPECT_EQ(Count(Race, "レース詳細"), 12);
    EXPECT_EQ(Count(Race, "払戻"), 12);
    EXPECT_EQ(Count(Racese, "馬毎レース情報"), static_cast<int64_t>(Counts["SE"]));
    EXPECT_EQ(Count(Horse, "競走馬マスタ"), static_cast<int64_t>(Counts["NU"]));
    // One horse record for each runner record, so in this data the two tallies have to agree.
    EXPECT_EQ(Counts["NU"], Counts["SE"]);
    EXPECT_EQ(Count(Master, "騎手マスタ"), static_cast<int64_t>(Counts["KS"]));

    auto r = Row(Race, "レース詳細", {day, "44", 11});
    ASSERT_TRUE(r->HasRow());
    EXPECT_EQ(r->GetString("競走名本題"), "夕凪賞");
    EXPECT_EQ(r->GetString("競走条件名称"), "Ａ２");
    EXPECT_EQ(r->GetString("発走時刻"), "2040");
    EXPECT_EQ(r->GetCurrency("本賞金1"), Currency::FromInt(30000));
    EXPECT_EQ(r->GetString("芝馬場状態コード"), "0");
    EXPECT_EQ(r->GetString("ダート馬場状態コード"), "1");
    r = Row(Race, "レース詳細", {day, "44", 3});
    EXPECT_EQ(r->GetString("競走条件名称"), "Ｃ３（一）");

    // NAR horses: no steeplechase sums and only the overall placing counts.
    EXPECT_EQ(Scalar(Horse, "SELECT count(*) FROM 競走馬マスタ WHERE 障害本賞金累計 = 0 AND 障害収得賞金累計 = 0 "
                            "AND 中央合計着回数 = '' AND \"ダ22超・着回数\" = '' AND length(総合着回数) = 18"),
              static_cast<int64_t>(Counts["NU"]));
    // Weights outside the range are counted and none may be found; 52 and 57 themselves are
    // allowed.
    EXPECT_EQ(Scalar(Racese, "SELECT count(*) FROM 馬毎レース情報 WHERE 負担重量 < 52 OR 負担重量 > 57"), 0);
    EXPECT_EQ(SplitLines(FileText(Config->DbDir + "NAR/O1/2024/0603.DAT")).size(), 12u);
    EXPECT_EQ(SplitLines(FileText(Config->TripleUmatanFilePath)).size(), 1u);
}

}  // namespace
