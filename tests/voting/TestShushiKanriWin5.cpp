// The WIN5 bet history: tickets expanded and settled against the day's WIN5
// record and the legs' 払戻 rows, the month search with days not yet paid,
// the sums and the grid texts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "../race/RaceTestSupport.h"
#include "platform/Database.h"
#include "voting/UnitShushiKanriWin5.h"
#include "voting/UnitTohyoLog.h"

namespace {

std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}

// Legs 1-5 are races 7-11 at course 05.
constexpr int FirstLeg = 7;

class Win5History : public TRaceFixture {
protected:
    Win5History() {
        Log->SetShowDialog(false);
        SetupDatabase();
        S = std::make_unique<TShushiKanriWin5>(Dm->conRace, TohyoLogDir());
    }
    // A ticket line as DivideLog writes it: five masks, stake in 100 yen.
    static std::string Line(const std::string& ymd, const std::string& receipt,
                            const std::array<std::string, 5>& masks, int units) {
        return MakeWin5LogRecord({ymd, receipt, "09:41", "00", ymd, masks[0] + masks[1] + masks[2] + masks[3] + masks[4],
                                  units});
    }
    static std::string Field(const std::string& line, size_t n) { return SplitTohyoRecord(line).at(n); }
    // The day's WIN5 record: legs 7-11 at 05, then the paid combinations.
    struct TItem {
        std::string Kumiban;
        int Haraimodoshi;
        long long Votes;
    };
    static std::string Record(const std::string& ymd, const std::vector<TItem>& items) {
        std::string r(7215, ' ');
        r.replace(0, 3, "WF2");
        r.replace(11, 8, ymd);
        for (size_t leg = 0; leg < 5; ++leg) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "05%s%.2d", "0101", FirstLeg + static_cast<int>(leg));
            r.replace(21 + 8 * leg, 8, buf);
        }
        r.replace(151, 15, std::string(15, '0'));
        for (size_t k = 0; k < items.size(); ++k) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%-10s%09d%010lld", items[k].Kumiban.c_str(), items[k].Haraimodoshi,
                          items[k].Votes);
            r.replace(THaito::ItemStart + k * THaito::ItemLength, THaito::ItemLength, buf);
        }
        return r;
    }
    void WriteRecords(const std::vector<std::string>& records) {
        ForceDirectories(ExtractFilePath(Config->Win5FilePath));
        WriteFileAtomic(Config->Win5FilePath, JoinLinesCrLf(records));
    }
    // The 払戻 rows of the five legs; refunds: leg (1-5) -> refunded horses.
    void AddLegs(TDateTime date, const std::map<int, std::vector<int>>& refunds = {}, int legs = 5) {
        for (int leg = 1; leg <= legs; ++leg) {
            std::string names = "\"開催年月日\", \"競馬場コード\", \"レース番号\", \"登録頭数\"";
            std::string values = ":d, '05', :r, 16";
            const auto it = refunds.find(leg);
            if (it != refunds.end()) {
                names += ", \"返還フラグ　単勝\"";
                values += ", 1";
                for (int h : it->second) {
                    names += ", \"返還馬番情報" + std::to_string(h) + "\"";
                    values += ", 1";
                }
            }
            TStatement st(Dm->conRace, "insert into \"払戻\" (" + names + ") values (" + values + ")");
            st.SetParam("d", date);
            st.SetParam("r", FirstLeg + leg - 1);
            st.ExecSQL();
        }
    }
    std::string WriteDay(const std::string& ymd, const std::vector<std::string>& lines) {
        const std::string path = TohyoRirekiDayFile(TohyoLogDir(), "skwin5", ymd);
        ForceDirectories(ExtractFilePath(path));
        WriteFileAtomic(path, JoinLinesCrLf(lines));
        return path;
    }
    static TShushiJoken June2014(const std::string& day = "") {
        TShushiJoken j;
        j.YY1 = "2014";
        j.MM1 = "6";
        j.DD1 = day;
        return j;
    }
    std::unique_ptr<TShushiKanriWin5> S;
};

const std::string A = Mask({1}), B = Mask({2}), AB = Mask({1, 2});

TEST_F(Win5History, SettlementOfOneTicket) {
    const std::string ymd = "20140601";
    S->Record = Record(ymd, {{"0101010101", 123450, 10}});
    AddLegs(EncodeDate(2014, 6, 1), {{3, {2}}, {4, {2}}});
    ASSERT_EQ(S->LoadLegHaito(), 0);
    struct Case {
        std::array<std::string, 5> Masks;
        int Units;
        const char* Tensu;
        const char* Konyu;
        const char* Hits;
        const char* Payout;
        const char* Refunded;
        const char* Refund;
    };
    const Case cases[] = {
        // Two horses in each leg: 32 combinations; leg 3 or leg 4 on horse 2 is refunded (24).
        {{AB, AB, AB, AB, AB}, 3, "32", "9600", "1", "370350", "24", "7200"},
        // Refunded in legs 3 and 4: counted once.
        {{A, A, B, B, A}, 1, "1", "100", "0", "0", "1", "100"},
        {{B, A, A, A, A}, 2, "1", "200", "0", "0", "0", "0"},
    };
    for (const Case& c : cases) {
        const std::string settled = S->JudgeTekichu(Line(ymd, "0001", c.Masks, c.Units));
        ASSERT_EQ(SplitTohyoRecord(settled).size(), 19u) << settled;
        EXPECT_EQ(Field(settled, 10), c.Tensu);
        EXPECT_EQ(Field(settled, 11), c.Konyu);
        EXPECT_EQ(Field(settled, 12), "1");
        EXPECT_EQ(Field(settled, 13), c.Hits);
        EXPECT_EQ(Field(settled, 14), c.Payout);
        EXPECT_EQ(Field(settled, 15), c.Refunded);
        EXPECT_EQ(Field(settled, 16), c.Refund);
        // A settled line is never settled again, whatever the payouts are now.
        S->Record = Record(ymd, {{"0201010101", 99990, 1}});
        EXPECT_EQ(S->JudgeTekichu(settled), settled);
        S->Record = Record(ymd, {{"0101010101", 123450, 10}});
    }
    // Without a leg's 払戻 row the legs do not load.
    S->Record = Record("20140608", {});
    EXPECT_EQ(S->LoadLegHaito(), -902);
}

TEST_F(Win5History, MonthSearchWithAnUnpaidDay) {
    WriteRecords({Record("20140601", {{"0303030303", 50000, 3}}), Record("20140615", {{"0202020202", 80000, 2}})});
    AddLegs(EncodeDate(2014, 6, 1), {{1, {1}}});
    AddLegs(EncodeDate(2014, 6, 8), {}, 4);  // the last leg not yet paid
    AddLegs(EncodeDate(2014, 6, 15));
    WriteDay("20140601", {Line("20140601", "0001", {A, A, A, A, A}, 1)});  // refunded in full
    const std::string unpaid = WriteDay("20140608", {Line("20140608", "0002", {AB, A, A, A, A}, 2)});
    // A line that does not read is reported and left out; its day's other lines are listed.
    const std::string paid = WriteDay("20140615", {Line("20140615", "0003", {B, B, B, B, AB}, 1),
                                                   Line("20140615", "0004", {A, A, A, A, A}, 5),
                                                   JoinTohyoRecord({"KOBELWIN5LOG001", "20140615", "0009", "09:41",
                                                                    "00", "20140615", "short", "1"})});
    WriteDay("20140706", {Line("20140706", "0005", {A, A, A, A, A}, 1)});

    ASSERT_EQ(S->Search(June2014()), 0);
    EXPECT_TRUE(LogContains("投票履歴WIN5 - 的中判定"));
    const std::vector<TGridRow> days = S->RaceRows();
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0], (TGridRow{"", "2014/06/01", "1", "1", "100", "", "", "0", "100", "0"}));
    EXPECT_EQ(days[1], (TGridRow{"", "2014/06/08", "1", "2", "400", "", "", "0", "0", "-400"}));
    EXPECT_EQ(days[2], (TGridRow{"", "2014/06/15", "2", "3", "700", "", "有", "80,000", "0", "79,300"}));
    // The unpaid day's stake stays out of the totals; the refunded day is out of the hit-rate base.
    EXPECT_EQ(S->GokeiRow(), (TGridRow{"3", "800", "100", "700", "80,000", "79,300", "50.0%", "10012.5%"}));
    const std::vector<TGridRow> unpaidRows = S->DetailRows("20140608");
    ASSERT_EQ(unpaidRows.size(), 1u);
    EXPECT_EQ(unpaidRows[0][8], "");
    EXPECT_EQ(unpaidRows[0][3], "1,2>1>1>1>1");
    const std::vector<TGridRow> paidRows = S->DetailRows("20140615");
    ASSERT_EQ(paidRows.size(), 2u);
    EXPECT_EQ(paidRows[0][1], "0003");
    EXPECT_EQ(paidRows[0][8], "○");
    EXPECT_EQ(paidRows[1][8], "×");
    // The unpaid file keeps its text; the settled one is not written again.
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(unpaid, bytes));
    EXPECT_EQ(SplitLines(bytes), (std::vector<std::string>{Line("20140608", "0002", {AB, A, A, A, A}, 2)}));
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(ToPath(paid), old);
    ASSERT_EQ(S->Search(June2014()), 0);
    EXPECT_EQ(std::filesystem::last_write_time(ToPath(paid)), old);

    // Only the refunded day: no day counts for the hit rate.
    ASSERT_EQ(S->Search(June2014("1")), 0);
    EXPECT_EQ(S->GokeiRow().at(6), "0.0%");
    Ui.Boxes.clear();
    EXPECT_EQ(S->Search(June2014("2")), -1);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "該当する投票履歴データがありません");
}

TEST_F(Win5History, DetailSortByTheFiveMasks) {
    auto row = [](const std::array<std::string, 5>& m) {
        TGridRow r(12, "");
        r.insert(r.end(), m.begin(), m.end());
        return r;
    };
    std::vector<TGridRow> rows{row({B, A, A, A, A}), row({A, B, A, A, A}), row({A, A, A, A, B}), row({AB, A, A, A, A})};
    SortWin5DetailRows(rows);
    EXPECT_EQ(rows, (std::vector<TGridRow>{row({AB, A, A, A, A}), row({A, A, A, A, B}), row({A, B, A, A, A}),
                                           row({B, A, A, A, A})}));
}

}  // namespace
