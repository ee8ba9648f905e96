// Bet settlement: the expansion of tickets, the settling of day-file lines
// against 払戻, the sums per race and in total, and the chain from the vote
// log to the settled line on the demo race day.
#include <gtest/gtest.h>

#include <filesystem>

#include "../import/TablesTestSupport.h"
#include "platform/Files.h"
#include "voting/ClassShushiKanri.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Number h sits at index h - 1 of 18 characters; a number outside 1 to 18 would write outside the
// string. For 枠連 the same mask holds bracket numbers.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[h - 1] = '1';
    return m;
}
const std::string Empty = Mask({});

class ShushiKanri : public TTablesFixture {
protected:
    // One row of 払戻 for 2024-06-02 at course 05.
    void AddHaito(int race, const std::vector<std::pair<std::string, TDbValue>>& columns) {
        // Column names go into the SQL text, as names cannot be bound, while each value gets its
        // own parameter: the first extra column is :p0, the second :p1. The binding loop below
        // must count the same way.
        std::string names = "\"開催年月日\", \"競馬場コード\", \"レース番号\"", values = ":d, :c, :r";
        for (size_t i = 0; i < columns.size(); ++i) {
            names += ", \"" + columns[i].first + "\"";
            values += ", :p" + std::to_string(i);
        }
        TStatement st(Race, "insert into \"払戻\" (" + names + ") values (" + values + ")");
        st.SetParam("d", EncodeDate(2024, 6, 2));
        st.SetParam("c", "05");
        st.SetParam("r", race);
        for (size_t i = 0; i < columns.size(); ++i) st.SetParam("p" + std::to_string(i), columns[i].second);
        st.ExecSQL();
    }
    // A day-file line of 2024-06-02 at course 05 as the vote log holds it.
    static std::string Line(int race, int kakeshiki, const std::string& hoshiki, const std::array<std::string, 3>& m,
                            int units, int multi = 0) {
        // Fifteen fields, 0 to 14, with the three masks run together as 54 characters in field 10,
        // the multi flag in 11 and the units of 100 yen in 12. Settling adds fields 15 to 23
        // behind them.
        return JoinTohyoRecord({"KOBELLOG001", "20240602", "0000", "09:41", "00", "20240602", "05",
                                std::to_string(race), std::to_string(kakeshiki), hoshiki, m[0] + m[1] + m[2],
                                std::to_string(multi), std::to_string(units), "ABC*****", "1"});
    }
    // Fields 15-21 of a settled or padded line.
    static std::string Result(const std::string& line) {
        std::vector<std::string> f = SplitTohyoRecord(line);
        if (f.size() != 24) return "fields " + std::to_string(f.size());
        // In order: points, stake, settled flag, hit, payout, refunded points, refund.
        // "3,300,1,1,800,2,200" is three points for 300, settled, a hit paying 800, and two points
        // refunded for 200.
        return f[15] + "," + f[16] + "," + f[17] + "," + f[18] + "," + f[19] + "," + f[20] + "," + f[21];
    }
    bool LoggedOperation(const std::string& operation) const {
        for (const std::string& line : Log->Lines)
            if (line == "処理 : " + operation) return true;
        return false;
    }
};

TEST_F(ShushiKanri, ExpansionCoversEachMethodsCombinations) {
    // Masks are laid out as on the vote line: a one-axis wheel has its axis in the first mask and
    // its partners in the third, with the second empty; a two-axis wheel fills all three.
    struct Case {
        int kakeshiki;
        const char* hoshiki;
        std::array<std::string, 3> masks;
        int multi;
        int points;
        const char* what;
    };
    // Equal numbers count only for 枠連, and there not in a box: {1,2} against {1,2} gives 1-1, 1-2
    // and 2-2, as 1-2 and 2-1 are the same pair, while a box of 1,2,3 gives three pairs. 馬連 {1,2}
    // against {2,3} loses 2-2 and keeps 1-2, 1-3 and 2-3. The 枠連 wheel uses only the lowest of its
    // axes: 2 and 5 with 2,3 give 2-2 and 2-3.
    const Case cases[] = {
        {1, "0", {Mask({4}), Empty, Empty}, 0, 1, "単勝"},
        {2, "0", {Mask({4, 5}), Empty, Empty}, 0, 0, "複勝 with two horses covers nothing"},
        {3, "0", {Mask({3}), Mask({2}), Empty}, 0, 1, "枠連 3-2"},
        {3, "0", {Mask({4}), Mask({4}), Empty}, 0, 1, "枠連 4-4"},
        {3, "1", {Mask({1, 2}), Mask({1, 2}), Empty}, 0, 3, "枠連 formation"},
        {3, "2", {Mask({1, 2, 3}), Empty, Empty}, 0, 3, "枠連 BOX"},
        {3, "3", {Mask({2, 5}), Empty, Mask({2, 3})}, 0, 2, "枠連 流し from the lowest axis"},
        {4, "1", {Mask({1, 2}), Mask({2, 3}), Empty}, 0, 3, "馬連 formation"},
        {5, "2", {Mask({1, 2, 3, 4}), Empty, Empty}, 0, 6, "ワイド BOX"},
        {4, "3", {Mask({1}), Empty, Mask({1, 2, 3})}, 0, 2, "馬連 流し without the axis"},
        {6, "0", {Mask({1}), Mask({2}), Empty}, 1, 2, "馬単 multi"},
        {6, "2", {Mask({1, 2, 3}), Empty, Empty}, 0, 6, "馬単 BOX"},
        {6, "4", {Mask({5}), Empty, Mask({1, 3})}, 0, 2, "馬単 2着流し"},
        {6, "9", {Mask({5}), Empty, Mask({1, 3})}, 0, 4, "馬単 code 9"},
        {7, "2", {Mask({1, 2, 3, 4}), Empty, Empty}, 0, 4, "３連複 BOX 4"},
        {7, "1", {Mask({1, 2}), Mask({2, 3}), Mask({3, 4})}, 0, 4, "３連複 formation"},
        {7, "3", {Mask({1}), Empty, Mask({2, 3, 4})}, 0, 3, "３連複 軸1頭流し"},
        {7, "6", {Mask({1}), Mask({2}), Mask({2, 3, 4})}, 0, 2, "３連複 軸2頭流し"},
        {8, "2", {Mask({1, 2, 3}), Empty, Empty}, 0, 6, "３連単 BOX 3"},
        {8, "2", {Mask({1, 2, 3, 4}), Empty, Empty}, 0, 24, "３連単 BOX 4"},
        {8, "0", {Mask({1}), Mask({2}), Mask({3})}, 1, 6, "３連単 multi"},
        {8, "3", {Mask({1}), Empty, Mask({2, 3})}, 0, 2, "３連単 1着流し"},
        {8, "3", {Mask({1}), Empty, Mask({2, 3})}, 1, 6, "３連単 1着流しマルチ"},
        {8, "3", {Mask({1}), Empty, Mask({2, 3, 4})}, 1, 18, "３連単 1着流しマルチ, 3 partners"},
        {8, "9", {Mask({1}), Empty, Mask({2, 3, 4})}, 0, 18, "３連単 code 9"},
        {8, "8", {Mask({1}), Mask({2}), Mask({3, 4})}, 0, 2, "３連単 2-3着流し"},
        {8, "A", {Mask({1}), Mask({2}), Mask({3, 4})}, 0, 12, "３連単 code A"},
        {8, "Z", {Mask({1}), Mask({2}), Mask({3})}, 0, 0, "unknown method"},
        {9, "0", {Mask({1}), Mask({2}), Mask({3})}, 0, 0, "unknown bet type"},
    };
    TShushiKanri s(Race);
    // For ３連単 a multi or code 9 wheel takes each pair of partners with the axis in all six orders:
    // two partners make one pair and 6 points, three make three pairs and 18. With two axes, code
    // A counts six orders for each partner, 12 for two. Without multi, 1着流し on two partners leaves
    // 2. An unknown method or bet type gives 0 points, not an error.
    for (const Case& c : cases) {
        s.ExpandKaime(c.kakeshiki, c.hoshiki, c.masks, c.multi);
        EXPECT_EQ(s.KaimeCount(), c.points) << c.what;
    }
    s.ExpandKaime(4, "1", {Mask({1, 2}), Mask({2, 3}), Empty}, 0);
    EXPECT_TRUE(s.Covers(1, 2, 0) && s.Covers(1, 3, 0) && s.Covers(2, 3, 0));
    // Method 4 puts the axis second, so 1>5 and 3>5 are covered and 5>1 is not.
    s.ExpandKaime(6, "4", {Mask({5}), Empty, Mask({1, 3})}, 0);
    EXPECT_TRUE(s.Covers(1, 5, 0) && s.Covers(3, 5, 0));
    EXPECT_FALSE(s.Covers(5, 1, 0));
}

TEST_F(ShushiKanri, LinesAreSettledAgainstThePayoutRow) {
    // Race 11: a dead heat for first (3 and 7), 枠連 2-3, a big ３連単.
    AddHaito(11, {{"登録頭数", 16},
                  {"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", 500}, {"単勝払戻馬番2", "07"}, {"単勝払戻払戻金2", 650},
                  {"枠連払戻組番1", "23"}, {"枠連払戻払戻金1", 1200},
                  {"3連単払戻組番1", "030712"}, {"3連単払戻払戻金1", 2500000}});
    // Race 6: horse 7 scratched, 単勝, 馬連 and 馬単 refunded on it.
    AddHaito(6, {{"登録頭数", 16}, {"返還フラグ　単勝", 1}, {"返還フラグ　馬連", 1}, {"返還フラグ　馬単", 1},
                 {"返還馬番情報7", 1}, {"馬連払戻組番1", "0102"}, {"馬連払戻払戻金1", 800}});

    // Race 7: horse 7 scratched, ３連単 refunded on it. Races 8 and 9: 枠連
    // refunds on bracket 4, for one of its runners, then for its same-bracket pair.
    AddHaito(7, {{"登録頭数", 16}, {"返還フラグ　3連単", 1}, {"返還馬番情報7", 1}});
    AddHaito(8, {{"登録頭数", 16}, {"返還フラグ　枠連", 1}, {"返還枠番情報4", 1}});
    AddHaito(9, {{"登録頭数", 16}, {"返還フラグ　枠連", 1}, {"返還同枠情報4", 1}});

    struct Case {
        std::string line;
        std::string result;  // fields 15-21
        const char* what;
    };
    // Payouts are per 100 yen: two units on 650 give 1300. In race 6 the box 1,2,7 has three
    // pairs; 1-2 pays 800 while 1-7 and 2-7 are refunded, 2 points and 200, so a line can be hit
    // and refunded at once. Race 12 has no payout row: three points at 300 give a stake of 900 and
    // the settled flag stays 0. The checks further down use cases[0] and cases[6] by index, so new
    // rows belong at the end.
    const Case cases[] = {
        {Line(11, 1, "0", {Mask({7}), Empty, Empty}, 2), "1,200,1,1,1300,0,0", "dead heat: the second winner"},
        {Line(11, 1, "0", {Mask({3}), Empty, Empty}, 1), "1,100,1,1,500,0,0", "dead heat: the first winner"},
        {Line(11, 1, "0", {Mask({5}), Empty, Empty}, 1), "1,100,1,0,0,0,0", "a loser"},
        {Line(11, 3, "0", {Mask({3}), Mask({2}), Empty}, 1), "1,100,1,1,1200,0,0", "枠連 3-2 on 23"},
        {Line(11, 1, "0", {Empty, Empty, Empty}, 1), "1,100,1,0,0,0,0", "method 0 covering nothing"},
        {Line(6, 4, "2", {Mask({1, 2, 7}), Empty, Empty}, 1), "3,300,1,1,800,2,200", "馬連 refunds per pair"},
        {Line(12, 4, "2", {Mask({1, 2, 7}), Empty, Empty}, 3), "3,900,0,0,0,0,0", "unpaid race"},
        {Line(6, 1, "0", {Mask({3}), Empty, Empty}, 1), "1,100,1,0,0,0,0", "単勝 beside the scratched runner"},
        {Line(6, 1, "0", {Mask({7}), Empty, Empty}, 2), "1,200,1,0,0,1,200", "単勝 on the scratched runner"},
        {Line(6, 6, "2", {Mask({2, 7}), Empty, Empty}, 1), "2,200,1,0,0,2,200", "馬単 BOX: both orders refunded"},
        {Line(7, 8, "2", {Mask({2, 5, 7}), Empty, Empty}, 1), "6,600,1,0,0,6,600",
         "３連単 BOX 2,5,7: every order holds the scratched runner"},
        {Line(7, 8, "2", {Mask({2, 5, 6}), Empty, Empty}, 1), "6,600,1,0,0,0,0", "３連単 BOX without it"},
        {Line(8, 3, "0", {Mask({4}), Mask({4}), Empty}, 1), "1,100,1,0,0,0,0",
         "枠連 4-4 is not refunded for a runner of bracket 4"},
        {Line(8, 3, "0", {Mask({3}), Mask({4}), Empty}, 1), "1,100,1,0,0,1,100", "枠連 3-4 is"},
        {Line(9, 3, "0", {Mask({4}), Mask({4}), Empty}, 1), "1,100,1,0,0,1,100", "枠連 4-4 by its same-bracket field"},
        {Line(9, 3, "0", {Mask({3}), Mask({4}), Empty}, 1), "1,100,1,0,0,0,0", "枠連 3-4 is not by it"},
    };
    TShushiKanri s(Race);
    for (const Case& c : cases) EXPECT_EQ(Result(s.JudgeTekichu(c.line)), c.result) << c.what;

    // A settled line stays as it is; a line without masks is not even padded.
    const std::string settled = s.JudgeTekichu(cases[0].line);
    EXPECT_EQ(s.JudgeTekichu(settled), settled);
    const std::string noMasks = Line(11, 1, "0", {"", "", ""}, 1);
    EXPECT_EQ(s.JudgeTekichu(noMasks), noMasks);

    // Points fixed earlier are kept.
    std::vector<std::string> f = SplitTohyoRecord(s.JudgeTekichu(cases[6].line));
    // The box in cases[6] has three points and a stake of 900, so 5 and 1500 show that values
    // already present are not counted afresh.
    f[15] = "5";
    f[16] = "1500";
    EXPECT_EQ(Result(s.JudgeTekichu(JoinTohyoRecord(f))), "5,1500,0,0,0,0,0");

    // Failures leave the line as it was: a race number that is no number, a
    // payout that overflows 32 bits.
    Log->Lines.clear();
    const std::string bad = JoinTohyoRecord({"KOBELLOG001", "20240602", "0000", "09:41", "00", "20240602", "05",
                                             "x", "1", "0", Mask({3}) + Empty + Empty, "0", "1", "A", "1"});
    EXPECT_EQ(s.JudgeTekichu(bad), bad);
    // 1000 units at 2,500,000 make 2,500,000,000, above the 2,147,483,647 that a signed 32-bit
    // value can hold.
    const std::string huge = Line(11, 8, "0", {Mask({3}), Mask({7}), Mask({12})}, 1000);
    EXPECT_EQ(s.JudgeTekichu(huge), huge);
    EXPECT_TRUE(LoggedOperation("投票履歴 - 的中判定"));

    // A race paid after its first look-up is seen after the cache is emptied.
    AddHaito(12, {{"登録頭数", 16}, {"馬連払戻組番1", "0207"}, {"馬連払戻払戻金1", 1500}});
    // Race 12 was looked up before its row existed, and that answer is still in the cache, so the
    // line stays unsettled until ClearCache.
    const std::string unpaid = s.JudgeTekichu(cases[6].line);
    EXPECT_EQ(Result(unpaid), "3,900,0,0,0,0,0");
    s.ClearCache();
    // 2-7 is one of the three pairs in the box: 3 units at 1500 make 4500. The input is the padded
    // line, which stays open for settling while its flag is 0.
    EXPECT_EQ(Result(s.JudgeTekichu(unpaid)), "3,900,1,1,4500,0,0");

    // A database failure fails the line; it is never taken for "not paid".
    Race.Close();
    // Emptied again, as a cached row could answer without touching the closed connection. The line
    // must come back without padding, unlike that of a race with no payout row.
    s.ClearCache();
    EXPECT_EQ(s.JudgeTekichu(cases[6].line), cases[6].line);
}

TEST_F(ShushiKanri, RacesAndTotals) {
    auto detail = [](const char* race, int points, int stake, int settled, int payout, int refund) {
        _DetailBetInfo d;
        d.RaceDate = "20240602";
        d.Course = "05";
        d.RaceNo = static_cast<uint8_t>(std::stoi(race));
        d.Tensu = points;
        d.Konyu = stake;
        d.Kakutei = settled;
        d.Haraimodoshi = payout;
        d.Henkan = refund;
        return d;
    };
    // The entries of a race stand next to each other, and a default-built entry ends the list, so
    // race 5 behind it must not appear in the sums.
    std::vector<_DetailBetInfo> details = {
        detail("1", 1, 1000, 1, 0, 0),   detail("1", 3, 300, 1, 1500, 0),  // race 1: hit
        detail("2", 2, 200, 1, 0, 200),                                    // race 2: all refunded
        detail("3", 1, 500, 0, 0, 0),                                      // race 3: not yet paid
        detail("4", 1, 100, 1, 0, 0),                                      // race 4: lost
        _DetailBetInfo{}, detail("5", 1, 100, 1, 100, 0),                  // after the end mark
    };
    TShushiKanri s(Race);
    std::vector<_RaceBetInfo> races;
    TShushiTotals t;
    s.Aggregate(details, races, t);
    ASSERT_EQ(races.size(), 4u);
    EXPECT_EQ(races[0].Kensu, 2);
    EXPECT_EQ(races[0].Tensu, 4);
    EXPECT_EQ(races[0].Konyu, 1300);
    EXPECT_EQ(races[0].Haraimodoshi, 1500);
    EXPECT_EQ(races[0].Tekichu, 1);
    EXPECT_EQ(races[2].Kakutei, 0);
    EXPECT_EQ(t.Races, 4);
    EXPECT_EQ(t.TekichuRitsuRaces, 3);  // the refunded race is out, the unpaid one in
    EXPECT_EQ(t.TekichuRaces, 1);
    EXPECT_EQ(t.Konyu, 1600);           // the unpaid race adds nothing
    EXPECT_EQ(t.Henkan, 200);
    EXPECT_EQ(t.Haraimodoshi, 1500);

    // One hit in three races is 33.3%. The return rate counts refunds as money back: (1500 + 200)
    // / 1600 = 106.25%, shown as 106.3%. The balance is 1500 + 200 - 1600 = 100.
    EXPECT_EQ(TekichuRitsuText(t.TekichuRaces, t.TekichuRitsuRaces), "33.3%");
    EXPECT_EQ(KaishuRitsuText(t.Haraimodoshi, t.Henkan, t.Konyu), "106.3%");
    EXPECT_EQ(ShomiKonyuText(t.Konyu, t.Henkan), "1,400");
    EXPECT_EQ(ShushiText(t.Haraimodoshi, t.Konyu, t.Henkan), "100");
    EXPECT_EQ(ShushiText(0, 2000, 500), "-1,500");
    // A zero divisor gives "0.0%" instead of a division by zero.
    EXPECT_EQ(TekichuRitsuText(0, 0), "0.0%");
    EXPECT_EQ(KaishuRitsuText(0, 0, 0), "0.0%");
    EXPECT_EQ(TekichuRitsuText(1, 8), "12.5%");

    // With no settled race the amounts stay 0 and the return rate shows 0.0%.
    s.Aggregate({detail("3", 1, 500, 0, 0, 0)}, races, t);
    // The same races and t were passed in again, so Aggregate must reset what the earlier call
    // left in them.
    EXPECT_EQ(KaishuRitsuText(t.Haraimodoshi, t.Henkan, t.Konyu), "0.0%");
    EXPECT_EQ(TekichuRitsuText(t.TekichuRaces, t.TekichuRitsuRaces), "0.0%");

    // Detail entries read from a settled line.
    const std::string line = s.JudgeTekichu(Line(12, 4, "3", {Mask({1}), Empty, Mask({2, 7})}, 3));
    _DetailBetInfo d = DetailBetInfoFromLine(line);
    EXPECT_EQ(d.RaceNo, 12);
    EXPECT_EQ(d.Kakeshiki, 4);
    EXPECT_EQ(d.Hoshiki, "3");
    EXPECT_EQ(d.Masks[2], Mask({2, 7}));
    // Three units of 100 yen make a unit price of 300; axis 1 with 2 and 7 makes two points, hence
    // a stake of 600. Race 12 has no payout row in this test, so Kakutei is 0.
    EXPECT_EQ(d.Tanka, 300);
    EXPECT_EQ(d.Tensu, 2);
    EXPECT_EQ(d.Konyu, 600);
    EXPECT_EQ(d.Kakutei, 0);
}

TEST_F(ShushiKanri, DetailFieldsReadDecimalDigitsOnly) {
    // The suffix adds the nine fields 15 to 23, so the line has its full 24 and a damaged copy can
    // fail only on the field replaced. The check that follows shows that the undamaged line reads.
    const std::string line = Line(12, 1, "0", {Mask({1}), Empty, Empty}, 3) + ",1,300,0,0,0,0,0,0,0";
    EXPECT_EQ(DetailBetInfoFromLine(line).RaceNo, 12);
    // A damaged field in a hexadecimal form is refused, never read as its value.
    for (size_t field : {7u, 8u, 12u, 16u})
        for (const char* damaged : {"x1", "$1F", "0x1F"}) {
            SCOPED_TRACE(std::to_string(field) + " " + damaged);
            std::vector<std::string> f = SplitTohyoRecord(line);
            f.at(field) = damaged;
            EXPECT_THROW(DetailBetInfoFromLine(JoinTohyoRecord(f)), EConvertError);
        }
}

TEST_F(ShushiKanri, DemoDayFromVoteLogToSettledLine) {
    TJVTables jv(Connections());
    for (const auto& [name, records] : DemoFiles("JV")) ImportFile(jv, records);

    auto haito = [&](int race) {
        auto q = std::make_unique<TQuery>(Race, "select * from \"払戻\" where \"競馬場コード\" = '05' and "
                                                "\"レース番号\" = " + std::to_string(race) +
                                                " and \"開催年月日\" = :d");
        q->SetParam("d", TDbValue(EncodeDate(2024, 6, 2)));
        q->Open();
        return q;
    };
    auto winner = haito(11);
    ASSERT_TRUE(winner->HasRow());
    const int tansho = std::stoi(winner->GetString("単勝払戻馬番1"));
    const int tanshoPay = winner->GetInteger("単勝払戻払戻金1");
    const std::string umaren = winner->GetString("馬連払戻組番1");
    // A 馬連 number such as "0207" holds two horses of two digits each: a = 2 and b = 7.
    const int a = std::stoi(umaren.substr(0, 2)), b = std::stoi(umaren.substr(2, 2));
    const int umarenPay = winner->GetInteger("馬連払戻払戻金1");
    auto scratched = haito(6);
    ASSERT_EQ(scratched->GetInteger("返還馬番情報7"), 1);

    // Three tickets sent in one batch: 単勝 on the winner x3, a 馬連 BOX of
    // the winning pair and the scratched 7 x2, 単勝 on the scratched 7 x4.
    auto ipat = [](int race, int kakeshiki, int hoshiki, std::array<std::string, 3> masks, int units) {
        return MakeIpatKaimeLine({6, 2, "05", race, kakeshiki, hoshiki, masks, units, false});
    };
    const std::vector<std::string> lines = {
        ipat(11, 1, 0, {MakeUmabanFlag(tansho), Empty, Empty}, 3),
        ipat(11, 4, 2, {Mask({a, b, 7 == a || 7 == b ? 8 : 7}), Empty, Empty}, 2),
        ipat(6, 1, 0, {Mask({7}), Empty, Empty}, 4),
    };
    // The log must be written before DivideLog sorts it into day files; only a day file is read
    // afterwards. The tickets start as IPAT lines here, not from the Line helper, so masks and
    // units must survive the conversion.
    ASSERT_EQ(WriteIpatLog(TohyoLogDir(), 0, lines, "000", EncodeDate(2024, 6, 2), {1, "ABCDEFGH"}), 0);
    ASSERT_EQ(DivideLog(TohyoLogDir()), 0);
    std::string day;
    ASSERT_TRUE(ReadFileBytes(TohyoRirekiDayFile(TohyoLogDir(), "skjra", "20240602"), day));
    std::vector<std::string> settled;
    TShushiKanri s(Race);
    for (const std::string& line : SplitLines(day)) settled.push_back(Result(s.JudgeTekichu(line)));
    ASSERT_EQ(settled.size(), 3u);
    // Payouts in the table are per 100 yen, so three units give three times the amount. The box
    // costs 3 points x 200 = 600, and the refund of the last ticket equals its stake of 400.
    EXPECT_EQ(settled[0], "1,300,1,1," + std::to_string(tanshoPay * 3) + ",0,0");
    EXPECT_EQ(settled[1], "3,600,1,1," + std::to_string(umarenPay * 2) + ",0,0");
    EXPECT_EQ(settled[2], "1,400,1,0,0,1,400");
}

}  // namespace

namespace {

// Corrupted day-file lines and vote logs: settled, read and sorted without a
// crash; a line that settles has at least its 24 fields.
TEST_F(ShushiKanri, CorruptedLinesNeverCrash) {
    AddHaito(11, {{"登録頭数", 18}, {"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", 500},
                  {"3連単払戻組番1", "030712"}, {"3連単払戻払戻金1", 25000}, {"返還フラグ　3連単", 1},
                  {"返還馬番情報12", 1}});
    // Two seeds have 15 fields, so settling has to pad them, and one already has 24 with its
    // settled flag at 0. They cover a two-axis ３連単 wheel, a 枠連 formation and a plain 単勝.
    const std::string seeds[] = {
        Line(11, 8, "A", {Mask({3}), Mask({7}), Mask({12, 1, 18})}, 3),
        Line(11, 3, "1", {Mask({1, 2}), Mask({2, 8}), Mask({9})}, 1),
        Line(11, 1, "0", {Mask({3}), Empty, Empty}, 1) + ",0,0,0,0,0,0,0,0,0",
    };
    // Besides digits it holds the comma and the quote that shape a record, and two bytes above the
    // ASCII range. It holds no line break, so a damaged record is still one line, which the count
    // of 60 at the end needs.
    const char alphabet[] = "0123456789A,\" x-\x82\xa0";
    // A fixed start produces the same damage in each run, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xffffff; };
    TShushiKanri s(Race);
    Log->Lines.reserve(1 << 14);
    for (int i = 0; i < 3000; ++i) {
        std::string line = seeds[i % 3];
        for (int k = 0, n = 1 + static_cast<int>(next() % 4); k < n; ++k) {
            // at may equal line.size(): an insertion there appends, an erase removes nothing, and
            // only the overwrite needs its own check.
            const size_t at = next() % (line.size() + 1);
            switch (next() % 3) {
                case 0: if (at < line.size()) line[at] = alphabet[next() % (sizeof alphabet - 1)]; break;
                case 1: line.insert(at, 1, alphabet[next() % (sizeof alphabet - 1)]); break;
                default: line.erase(at, std::min<size_t>(next() % 8, line.size() - at)); break;
            }
        }
        const std::string out = s.JudgeTekichu(line);
        if (out != line) {
            EXPECT_GE(SplitTohyoRecord(out).size(), 24u) << line;
        }
        try {
            DetailBetInfoFromLine(out);
        } catch (const Exception&) {
        }
        // i runs from 0 to 2999, so 30 passes write two records each, the 60 expected at the end.
        // Emptying the log here also keeps it from growing over the whole run.
        if (i % 100 == 0) {
            Log->Lines.clear();
            AppendVoteLog(TohyoLogDir() + "/ipat" + std::to_string(i) + ".log", {line, out});
        }
    }
    // Nothing is lost: each record is in a day file or, whole, in skerror.txt.
    const int notPlaced = DivideLog(TohyoLogDir());
    size_t placed = 0, errors = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(ToPath(TohyoLogDir()))) {
        const std::string name = PathToString(e.path().filename());
        if (!name.ends_with(".txt")) continue;
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(PathToString(e.path()), bytes));
        (name == "skerror.txt" ? errors : placed) += SplitLines(bytes).size();
    }
    EXPECT_EQ(placed + errors, 60u);
    EXPECT_EQ(notPlaced, static_cast<int>(errors));
}

}  // namespace
