// The triple-umatan back-test run without its window: the days of a
// triple-umatan file written in the test, races filled by hand for each day,
// the rows and totals as the view receives them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../race/RaceLegsTestSupport.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "platform/Database.h"
#include "race/ClassHaito.h"
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/ClassBakenSimulationTripleUmatan.h"
#include "strategy/UnitBakenSimulationLegs.h"

namespace {

// Stands in for the window: it keeps the rows and totals as the formatted text the run hands over,
// and can ask the run to stop.
class TRecordingView : public TBakenSimulationTripleUmatanView {
public:
    void ProgressSetMax(int max) override { Max = max; }
    void ProgressStep() override { ++Steps; }
    // CancelAt 0 means never. With 3, the answer turns true once three steps have been counted and
    // stays so.
    bool ProgressCanceled() override { return CancelAt > 0 && Steps >= CancelAt; }
    void ProgressClose() override { ++Closes; }
    void ClearRows() override { Rows.clear(); }
    void AddRow(const TBakenSimulationTripleUmatanRow& row) override { Rows.push_back(row); }
    void ShowTotals(const TBakenSimulationTripleUmatanTotals& t) override {
        Totals = t;
        // Tells totals that were shown from the default ones, since a canceled run or a missing
        // file must not show any.
        TotalsShown = true;
    }
    int Max = 0, Steps = 0, CancelAt = 0, Closes = 0;
    std::vector<TBakenSimulationTripleUmatanRow> Rows;
    TBakenSimulationTripleUmatanTotals Totals;
    bool TotalsShown = false;
};

// A paid item: the six horses as twelve digits, payout per 100 yen, votes.
struct TPaid {
    std::string Digits;
    int Haraimodoshi;
    long long Votes;
};

// Runners 1 and 2 in each race: the eight tickets 1>2 or 2>1 per race.
const char* const Winner = "010201020102";

class BakenSimulationTripleUmatanTest : public TRaceFixture {
protected:
    BakenSimulationTripleUmatanTest() {
        SetupDatabase();
        // The catalogue entry links the index name chosen in the condition to the code VMRNAN,
        // which the loader below expects to receive.
        LoadCatalogue("Valmor「南関東」,VMRNAN,102,200101,1,VMR102,Valmor\r\n");
        Log->SetShowDialog(false);
        Joken.SisuComboText = "Valmor";
        Joken.DateFrom = EncodeDate(2024, 1, 1);
        Joken.DateTo = EncodeDate(2024, 12, 31);
        Joken.Keibajo = {"42", "43", "44", "45"};
        Joken.HaibunKingaku = 100;
        // Replaces the loading of races: each call is noted in Loads and the three legs are filled
        // in memory, so the tests decide which days are simulated just by the day file.
        Sim.Loader = [this](TRaceTripleUmatan& race, const std::string& code, int32_t kind, TDateTime day,
                            const std::string& record, bool, uint8_t) {
            // Characters 21 and 22 of the day record are the course code, giving entries such as
            // "2024/06/02 44".
            Loads.push_back(DateToStr(day) + " " + record.substr(21, 2));
            EXPECT_EQ(code, "VMRNAN");
            for (int i = 0; i < TRaceTripleUmatan::Legs; ++i) {
                TRace& r = race.Leg(i);
                FillLeg(r, day, {{50, 50, 50}, {50, 50, 50}}, kind);
                for (int f = 1; f <= 2; ++f)
                    for (int s = 1; s <= 2; ++s)
                        r.ChakujunTable.Umatan[f][s].TekichuRitsu = Currency::FromDouble(f == s ? 0 : 50);
            }
            // Comes after all legs are filled, because averages and combinations are worked out
            // from the rates set above.
            race.CalcHeikinTekichuRitsu();
            return race.CalcKumibanTable(kind);
        };
    }

    // A day: kind, date, course of the three races, carry-over brought in and
    // passed on, paid items.
    static std::string Day(char kind, const std::string& ymd, const std::string& course,
                           const std::vector<TPaid>& paid, long long carriedOut = 0, long long carriedIn = 0) {
        // Three consecutive races at one course, 9 to 11, which is why the row texts speak of 9R
        // and 10R.
        std::string r = DayRecord(kind, ymd, {{course, 9}, {course, 10}, {course, 11}});
        char buf[48];
        std::snprintf(buf, sizeof buf, "%015lld", carriedIn);
        // Both carry-over fields are 15 digits padded with zeros, so replacing them in place
        // shifts nothing after them. The record holds the amount brought in first, while the
        // parameters take the amount passed on first.
        r.replace(136, 15, buf);
        std::snprintf(buf, sizeof buf, "%015lld", carriedOut);
        r.replace(151, 15, buf);
        for (size_t k = 0; k < paid.size(); ++k) {
            char hex[24];
            // The horses are stored as a hexadecimal number: 010201020102 is read as decimal
            // 10201020102 and written as 2600736C6, right-aligned in ten characters. The leading
            // zero is lost without harm.
            std::snprintf(hex, sizeof hex, "%llX", std::stoll(paid[k].Digits));
            std::snprintf(buf, sizeof buf, "%10s%09d%010lld", hex, paid[k].Haraimodoshi, paid[k].Votes);
            // Ten, nine and ten characters make an item of 29. The text has to fill the item
            // length exactly, or the following items would move.
            r.replace(THaito::ItemStart + k * THaito::ItemLength, THaito::ItemLength, buf);
        }
        return r;
    }
    void WriteDays(const std::vector<std::string>& lines) { WriteDayFile(Config->TripleUmatanFilePath, lines); }
    // The payout row of a race: its starters and one 馬単 winner.
    void AddHaito(TDateTime day, const std::string& course, int raceNo, int tosu, const std::string& umatan,
                  int haraimodoshi) {
        // Fills only the first 馬単 winner of the race. The run takes the texts and odds of a row
        // from here, not the money won.
        TStatement st(Dm->conRace,
                      "INSERT INTO \"払戻\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"出走頭数\", "
                      "\"馬単払戻組番1\", \"馬単払戻払戻金1\") VALUES (:d, :c, :r, :n, :k, :p)");
        st.SetParam("d", TDbValue(day));
        st.SetParam("c", TDbValue(course));
        st.SetParam("r", TDbValue(raceNo));
        st.SetParam("n", TDbValue(tosu));
        st.SetParam("k", TDbValue(umatan));
        st.SetParam("p", TDbValue(haraimodoshi));
        st.ExecSQL();
    }
    int32_t Run() { return Sim.Run(Joken, View); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    TBakenSimulationTripleUmatan Sim;
    TBakenSimulationTripleUmatanRunJoken Joken;
    TRecordingView View;
    std::vector<std::string> Loads;
};

// Shown when no day of the file could be simulated. Days simulated without a purchase do not bring
// it up.
const char* const NoDay = "シミュレーション可能なレースが1件もありません";

}  // namespace

TEST_F(BakenSimulationTripleUmatanTest, PayoutsPer100YenTheCapAndOneRowPerMeeting) {
    // Eight 100-yen tickets a day. Day 1 at two courses: 12,340 per 100 yen
    // earns 12,340; at the second course nobody bought the winner, so it
    // earns the carry-over passed on. Day 2: the cap below the amount.
    WriteDays({Day('7', "20240603", "44", {{Winner, 12340, 7}}),
               Day('7', "20240603", "45", {{Winner, 0, 0}}, 300000000),
               Day('3', "20240604", "44", {{Winner, 12340, 7}}, 5000)});
    // Unit 1 writes one row per meeting day, 2 one per month and 0 no rows, only totals.
    Joken.ShukeiTanni = 1;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 3u);
    const auto& d1 = View.Rows[0].Cells;
    EXPECT_EQ(d1[0], "2024/06/03");
    EXPECT_EQ(d1[1], KeibajoName("44") + "9R");  // no payout row of the race
    EXPECT_EQ(d1[5], "");
    EXPECT_EQ(d1[6], "");
    // The payout per 100 yen read as odds: 12,340 / 100 = 123.4.
    EXPECT_EQ(d1[8], "123.4");
    EXPECT_EQ(d1[9], "8");
    EXPECT_EQ(d1[10], TripleUmatanTekichuMark(3));
    EXPECT_EQ(d1[11], "800");
    EXPECT_EQ(d1[12], "12,340");
    EXPECT_EQ(d1[14], "100.0%");
    // 12,340 paid less 800 staked.
    EXPECT_EQ(d1[15], "11,540");
    EXPECT_EQ(View.Rows[1].Cells[0], "2024/06/03");
    // No votes on the winner, so the ticket earns the 300,000,000 passed on; there are no odds to
    // show, hence the dash.
    EXPECT_EQ(View.Rows[1].Cells[12], "300,000,000");
    EXPECT_EQ(View.Rows[1].Cells[8], "-");
    EXPECT_EQ(View.Rows[2].Cells[12], "5,000");
    // The running balance after the third row: 300,017,340 paid less three stakes of 800 gives
    // 300,014,940.
    EXPECT_EQ(View.Rows[2].Cells[16], FormatThousands(int64_t{12340} + 300000000 + 5000 - 2400));
    EXPECT_EQ(View.Totals.TotalKonyuKingaku, "2,400");
    EXPECT_EQ(View.Totals.RaceCount, "3");
    EXPECT_EQ(View.Totals.TekichuCount, "3");
    // The third day is the lowest: the cap of 5,000 less 800.
    EXPECT_EQ(View.Totals.MinShushi, "4,200");
    EXPECT_TRUE(Ui.Boxes.empty());
}

// The races of a meeting-day row from their payout rows: 10, 12 and 8
// starters give 90 x 132 x 56 combinations; the rolled-over odds multiply
// the three 馬単 odds. A 1,000-yen ticket holds ten 100-yen units.
TEST_F(BakenSimulationTripleUmatanTest, RaceTextsCombinationsAndStakesAbove100Yen) {
    const TDateTime day = EncodeDate(2024, 6, 3);
    AddHaito(day, "44", 9, 10, "0102", 350);
    // The winner here is 2>1, while the day file pays 1>2 in all three races. The row shows this
    // order, yet the payout still follows the day file.
    AddHaito(day, "44", 10, 12, "0201", 1200);
    AddHaito(day, "44", 11, 8, "0102", 200);
    WriteDays({Day('7', "20240603", "44", {{Winner, 12340, 7}})});
    Joken.ShukeiTanni = 1;
    Joken.HaibunKingaku = 1000;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    const auto& c = View.Rows[0].Cells;
    EXPECT_EQ(c[1], KeibajoName("44") + "9R 組番1>2 3.5倍 0人 10頭");
    EXPECT_EQ(c[2], KeibajoName("44") + "10R 組番2>1 12.0倍 0人 12頭");
    EXPECT_EQ(c[5], "665,280");
    // 3.5 x 12.0 x 2.0 = 84.0, from the payouts 350, 1,200 and 200 per 100 yen.
    EXPECT_EQ(c[6], "84.0");
    EXPECT_EQ(c[11], "8,000");
    // Ten units of 12,340. Only one of the eight tickets wins, so the 8,000 staked bring this
    // amount once.
    EXPECT_EQ(c[12], "123,400");
}

TEST_F(BakenSimulationTripleUmatanTest, KeiNomiAndMonthRows) {
    // Two days in June and one in July, with a payout on the first only, so the month rows differ
    // in both stake and result.
    const std::vector<std::string> days = {Day('7', "20240603", "44", {{Winner, 10000, 5}}),
                                           Day('7', "20240610", "42", {}), Day('7', "20240701", "43", {})};
    WriteDays(days);
    Joken.ShukeiTanni = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(View.Rows.empty());
    for (const std::string* s : {&View.Totals.MaxShushi, &View.Totals.MinShushi, &View.Totals.MaxRuikei,
                                 &View.Totals.MinRuikei})
        EXPECT_EQ(*s, "");
    EXPECT_EQ(View.Totals.TotalKonyuKingaku, "2,400");
    EXPECT_EQ(View.Totals.TotalHaraimodoshiKingaku, "10,000");
    EXPECT_EQ(View.Totals.TotalTekichuRitsu, "33.3%");
    // 10,000 / 2,400 is 416.66..., and the text cuts the digits off instead of rounding to 416.7.
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "416.6%");

    // A fresh recorder, so rows and totals of the previous run cannot satisfy the checks that
    // follow.
    View = {};
    Joken.ShukeiTanni = 2;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 2u);
    EXPECT_EQ(View.Rows[0].Cells[0], "2024/06");
    EXPECT_EQ(View.Rows[0].Cells[11], "1,600");
    EXPECT_EQ(View.Rows[0].Cells[14], "50.0%");
    // Columns that describe a single meeting have no meaning for a month and stay blank.
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 10, 13}) EXPECT_EQ(View.Rows[0].Cells[static_cast<size_t>(c)], "") << c;
    // June ends at 10,000 - 1,600 = 8,400; July loses its 800, so the running balance drops to
    // 7,600, which is also its minimum.
    EXPECT_EQ(View.Rows[1].Cells[16], "7,600");
    EXPECT_EQ(View.Totals.MaxShushi, "8,400");
    EXPECT_EQ(View.Totals.MinRuikei, "7,600");
}

// The extremes under the grid are the written rows' own: with no row none,
// and a balance beyond the seeds of ±999,999,999 (a carry-over paid out)
// is its own maximum and minimum.
TEST(BakenSimulationLegsRuikei, ExtremesAreTheRowsOwn) {
    struct TCase {
        const char* Label;
        uint8_t Unit;
        std::vector<std::pair<int64_t, int64_t>> Rows;  // stake, payout
        std::array<const char*, 4> Extremes;            // max, min balance; max, min cumulative
    } cases[] = {
        {"no row", 1, {}, {"", "", "", ""}},
        {"totals only", 0, {{100, 1000}}, {"", "", "", ""}},
        {"a carry-over paid", 1, {{100, 1058400100}}, {"1,058,400,000", "1,058,400,000", "1,058,400,000", "1,058,400,000"}},
        {"a loss beyond the seed", 2, {{1200000000, 0}}, {"-1,200,000,000", "-1,200,000,000", "-1,200,000,000", "-1,200,000,000"}},
        {"two rows", 1, {{800, 300}, {200, 500}}, {"300", "-500", "-200", "-500"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TBakenSimulationLegsRuikei ruikei;
        TBakenSimulationLegsTally total;
        // Rows go to the running extremes and to the total alike, even for unit 0; it is the unit
        // given to Totals that blanks the extremes there. For the two rows the balances are -500
        // and 300 and the running ones -500 and -200, so the highest running balance stays
        // negative.
        for (const auto& [stake, payout] : c.Rows) {
            TBakenSimulationLegsTally row;
            row.Konyu = stake;
            row.Haraimodoshi = payout;
            row.RaceCount = 1;
            ruikei.AddRow(row);
            total.Add(row);
        }
        const TBakenSimulationLegsTotals t = ruikei.Totals(c.Unit, total);
        EXPECT_EQ(t.MaxShushi, c.Extremes[0]);
        EXPECT_EQ(t.MinShushi, c.Extremes[1]);
        EXPECT_EQ(t.MaxRuikei, c.Extremes[2]);
        EXPECT_EQ(t.MinRuikei, c.Extremes[3]);
    }
}

TEST_F(BakenSimulationTripleUmatanTest, DaysThatAreNotSimulated) {
    std::string shortLine = Day('7', "20240605", "44", {});
    // One character below the shortest line accepted, the closest case that must be skipped.
    shortLine.resize(TBakenSimulationTripleUmatan::MinLineLength - 1);
    WriteDays({Day('1', "20240601", "44", {}), Day('7', "20240602", "44", {}), Day('7', "20240603", "30", {}),
               shortLine, Day('7', "20240606", "44", {}, 0, 12345), Day('7', "20240607", "44", {}),
               Day('7', "20240801", "44", {}), Day('7', "20240802", "44", {})});
    const TDateTime july = EncodeDate(2024, 7, 31);
    struct TCase {
        const char* Label;
        TDateTime To;
        bool CarryOverOnly;
        std::string TekichuRitsuGokei;
        std::vector<std::string> Loads;
        int Steps;
        std::string Days;
    } cases[] = {
        {"range, kind and course", july, false, "", {"2024/06/02 44", "2024/06/06 44", "2024/06/07 44"}, 7, "3"},
        {"carry-over only", july, true, "", {"2024/06/06 44"}, 7, "1"},
        // Simulated but not bought: no day counted, and no box either.
        {"hit-rate sum", july, false, "1000", {"2024/06/02 44", "2024/06/06 44", "2024/06/07 44"}, 7, "0"},
        // The period's last day is a day of the file: it is taken.
        {"ending on a day", EncodeDate(2024, 6, 6), false, "", {"2024/06/02 44", "2024/06/06 44"}, 6, "2"},
    };
    // Together with the end date this sets the period. The steps show where reading stops: 7 of
    // the 8 lines for an end in July, 6 for June 6, the first day past the end being counted in
    // both.
    Joken.DateFrom = EncodeDate(2024, 6, 2);
    for (const TCase& c : cases) {
        View = {};
        Ui.Boxes.clear();
        // Loads belongs to the fixture and not to the view, so resetting the view does not empty
        // it.
        Loads.clear();
        Joken.DateTo = c.To;
        Joken.CarryOverOnly = c.CarryOverOnly;
        // Set in every case, so the bound of 1000 does not carry over to the next one. The days
        // are still loaded under it, but no ticket is bought.
        Joken.Chushutsu.TekichuRitsuGokei.Lower = c.TekichuRitsuGokei;
        ASSERT_EQ(Run(), 0) << c.Label;
        EXPECT_EQ(Loads, c.Loads) << c.Label;
        EXPECT_EQ(View.Steps, c.Steps) << c.Label;
        EXPECT_EQ(View.Totals.RaceCount, c.Days) << c.Label;
        EXPECT_TRUE(Ui.Boxes.empty()) << c.Label;
    }
    // No day at all: the box.
    View = {};
    // A course on none of the lines: the run still returns 0, but brings up the box. The recovery
    // rate reads "0%" while the hit rate is blank.
    Joken.Keibajo = {"46"};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{NoDay});
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "0%");
    EXPECT_EQ(View.Totals.TotalTekichuRitsu, "");
}

TEST_F(BakenSimulationTripleUmatanTest, CancelKeepsRowsAndZeroStakesBuyNothing) {
    WriteDays({Day('7', "20240603", "44", {{Winner, 100, 1}}), Day('7', "20240604", "44", {}),
               Day('7', "20240605", "44", {})});
    Joken.ShukeiTanni = 1;
    // By the time the third step is counted one row has been written; it stays in the view, and no
    // totals follow.
    View.CancelAt = 3;
    EXPECT_EQ(Run(), TBakenSimulationTripleUmatan::Canceled);
    ASSERT_EQ(View.Rows.size(), 1u);
    EXPECT_FALSE(View.TotalsShown);

    // 50 yen rounded down to 0: nothing bought, nothing paid.
    Config->HaibunTekichuRitsuKubun = 1;
    Joken.HaibunKingaku = 50;
    // Also puts CancelAt back to 0, without which this run would be canceled as well.
    View = {};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(View.Totals.TotalKonyuKingaku, "0");
    EXPECT_EQ(View.Totals.TotalHaraimodoshiKingaku, "0");
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "0%");
    EXPECT_EQ(View.Totals.RaceCount, "0");
}

// No day file is written here. That is reported by its own return value and box, unlike a file
// without a matching day, which returns 0.
TEST_F(BakenSimulationTripleUmatanTest, MissingFile) {
    ASSERT_EQ(Run(), TBakenSimulationTripleUmatan::NoData);
    EXPECT_EQ(Texts(), std::vector<std::string>{"トリプル馬単のデータがありません"});
    EXPECT_FALSE(View.TotalsShown);
}
