// The WIN5 back-test run without its window: the days of a WIN5 file written
// in the test, legs filled by hand for each day, the rows and totals as the
// view receives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../race/RaceLegsTestSupport.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "race/ClassHaito.h"
#include "race/ClassRaceWin5.h"
#include "strategy/ClassBakenSimulationWin5.h"

namespace {

// Records what one run sends to its view. Steps and Closes keep adding up and Totals stays as last
// shown, so a test that runs the simulation more than once assigns View = {} in between.
class TRecordingView : public TBakenSimulationWin5View {
public:
    void ProgressSetMax(int max) override { Max = max; }
    void ProgressStep() override { ++Steps; }
    // CancelAt 0 means no cancel. Otherwise the answer turns true once the step count reaches
    // CancelAt, and stays true after that.
    bool ProgressCanceled() override { return CancelAt > 0 && Steps >= CancelAt; }
    void ProgressClose() override { ++Closes; }
    void ClearRows() override { Rows.clear(); }
    void AddRow(const TBakenSimulationWin5Row& row) override { Rows.push_back(row); }
    void ShowTotals(const TBakenSimulationWin5Totals& t) override {
        Totals = t;
        // Tells a run that sent its totals from one that ended before them, which the contents of
        // Totals alone would not show.
        TotalsShown = true;
    }
    int Max = 0, Steps = 0, CancelAt = 0, Closes = 0;
    std::vector<TBakenSimulationWin5Row> Rows;
    TBakenSimulationWin5Totals Totals;
    bool TotalsShown = false;
};

// A paid item of a day: combination, payout per 100 yen, winning votes.
struct TPaid {
    // Two digits per leg, so 0101010101 is runner 1 in all five legs.
    std::string Kumiban;
    int Haraimodoshi;
    long long Votes;
};

class BakenSimulationWin5Test : public TRaceFixture {
protected:
    // Sim.Loader is a hook, so a day's legs are filled here by hand. The lambda captures this and
    // reads Runners5 and FailLoad at each load, which lets a test change both after construction
    // and between runs.
    BakenSimulationWin5Test() {
        SetupDatabase();
        LoadCatalogue();
        Log->SetShowDialog(false);
        Joken.SisuComboText = "Valmor";
        Joken.DateFrom = EncodeDate(2024, 1, 1);
        Joken.DateTo = EncodeDate(2024, 12, 31);
        Joken.HaibunKingaku = 300;
        Joken.TanshoRitsuKeisan = 0;
        // One runner in every leg: the day has the one ticket 1-1-1-1-1, hit
        // rate 100 %; a second runner in leg 5 makes two.
        Sim.Loader = [this](TRaceWin5& race, const std::string& code, int32_t kind, TDateTime day,
                            const std::string&, bool, uint8_t) {
            // Noted before the outcome is known, so a day whose load fails is in the list as well.
            Loads.push_back(DateToStr(day));
            EXPECT_EQ(code, "VMRJRA");
            for (int i = 0; i < TRaceWin5::Legs; ++i)
                FillLeg(race.Leg(i), day,
                        i == 4 && Runners5 == 2 ? std::vector<THandRunner>{{50, 50, 50}, {50, 50, 50}}
                                                : std::vector<THandRunner>{{100, 100, 100}},
                        kind);
            race.CalcHeikinTekichuRitsu();
            // count() looks at the key alone: an entry set to false would fail its day too. A
            // failing day returns -900 and gets no combination table.
            return FailLoad.count(DateToStr(day)) ? -900 : race.CalcKumibanTable(kind);
        };
    }

    // A WIN5 day: kind, date, carry-over brought in and passed on, paid items.
    static std::string Day(char kind, const std::string& ymd, const std::vector<TPaid>& paid, long long carriedOut = 0,
                           long long carriedIn = 0) {
        // The five legs as place code and race number. The first one, 05 and 11, is what the day
        // row shows as 東京11R.
        std::string r = DayRecord(kind, ymd, {{"05", 11}, {"08", 10}, {"09", 11}, {"06", 11}, {"05", 12}});
        char buf[48];
        std::snprintf(buf, sizeof buf, "%015lld", carriedIn);
        // The carry-overs are neighbouring 15-digit fields, zero-padded: carried in at offset 136,
        // carried out at 151. The parameters come in the opposite order, carriedOut first. An
        // amount of 12345678 becomes 000000012345678, and since 15 characters replace 15, the
        // later offsets stay valid.
        r.replace(136, 15, buf);
        std::snprintf(buf, sizeof buf, "%015lld", carriedOut);
        r.replace(151, 15, buf);
        for (size_t k = 0; k < paid.size(); ++k) {
            // One item is 10 + 9 + 10 = 29 characters, which fits buf with its terminator. A
            // payout of more than nine digits would widen the item and shift the rest of the line.
            std::snprintf(buf, sizeof buf, "%-10s%09d%010lld", paid[k].Kumiban.c_str(), paid[k].Haraimodoshi,
                          paid[k].Votes);
            r.replace(THaito::ItemStart + k * THaito::ItemLength, THaito::ItemLength, buf);
        }
        return r;
    }
    void WriteDays(const std::vector<std::string>& lines) { WriteDayFile(Config->Win5FilePath, lines); }
    int32_t Run() { return Sim.Run(Joken, View); }
    // Texts of the message boxes shown so far, in order, so that a test can compare them with a
    // list in one step.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    TBakenSimulationWin5 Sim;
    TBakenSimulationWin5RunJoken Joken;
    TRecordingView View;
    std::vector<std::string> Loads;
    std::map<std::string, bool> FailLoad;
    // Runners in leg 5. With 2 the day has the tickets 0101010101 and 0101010102 at 50 % each.
    int Runners5 = 1;
};

// Box expected when the file exists but the period holds no WIN5 day; the run still returns 0
// then. A missing file has its own text and return code.
const char* const NoDay = "シミュレーション可能なレースが1件もありません";

}  // namespace

TEST_F(BakenSimulationWin5Test, AWinningTicketPaysItsUnitsAndAnUnsoldWinPaysTheCap) {
    // 300 yen on 1-1-1-1-1 paying 12,345 per 100 yen, nothing passed on: 37,035.
    // Next day the combination was not sold: the carry-over passed on, whatever the stake.
    WriteDays({Day('7', "20240602", {{"0101010101", 12345, 40}}),
               Day('7', "20240609", {{"0101010101", 0, 0}, {"0202020202", 500, 3}}, 12345678)});
    // 1 asks for a row per day, 2 for a row per month, 0 for totals without rows.
    Joken.ShukeiTanni = 1;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 2u);
    const auto& d1 = View.Rows[0].Cells;
    EXPECT_EQ(d1[0], "2024/06/02");
    EXPECT_EQ(d1[11], "1");
    EXPECT_EQ(d1[13], "300");
    EXPECT_EQ(d1[14], "37,035");
    EXPECT_EQ(d1[12], Win5TekichuMark(5));
    EXPECT_EQ(d1[16], "100.0%");
    EXPECT_EQ(d1[17], "36,735");
    // 12,345 per 100 yen is 123.45, shown rounded to one decimal. The percentages are cut instead.
    EXPECT_EQ(d1[10], "123.5");
    EXPECT_EQ(d1[1], "東京11R");  // no payout row of the race
    EXPECT_EQ(d1[6], "0");
    EXPECT_EQ(d1[15], "100.0%");
    const auto& d2 = View.Rows[1].Cells;
    EXPECT_EQ(d2[14], "12,345,678");
    // Comes from the 500 paid on 0202020202, the item that was sold, not from the 0 of the day's
    // own ticket.
    EXPECT_EQ(d2[10], "5.0");
    // Running balance: 36,735 after the first day plus the second day's 12,345,678 - 300 gives
    // 12,382,113.
    EXPECT_EQ(d2[18], FormatThousands(int64_t{36735} + 12345678 - 300));
    EXPECT_EQ(View.Totals.TotalHaraimodoshiKingaku, "12,382,713");
    EXPECT_EQ(View.Totals.TotalKonyuKingaku, "600");
    EXPECT_EQ(View.Totals.RaceCount, "2");
    EXPECT_EQ(View.Totals.TekichuCount, "2");
    EXPECT_EQ(View.Totals.TotalTekichuRitsu, "100.0%");
    EXPECT_EQ(View.Totals.MaxShushi, "12,345,378");
    // The lowest running balance is the one after day one. The zero before the first day does not
    // count as a low point.
    EXPECT_EQ(View.Totals.MinRuikei, "36,735");
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(BakenSimulationWin5Test, KeiNomiWritesNoRowAndMonthsSumTheirDays) {
    Runners5 = 2;  // two tickets a day, one of them wins
    // At 300 yen a ticket each day costs 600. Day one pays 3 x 1,000 on the first ticket, day two
    // 3 x 2,000 on the second, and day three pays on a combination that is not held. That makes
    // 9,000 back on 1,800, or 500 %. The middle day is of kind 3 and counts like kind 7.
    const std::vector<std::string> days = {Day('7', "20240602", {{"0101010101", 1000, 5}}),
                                           Day('3', "20240609", {{"0101010102", 2000, 5}}),
                                           Day('7', "20240707", {{"0303030303", 9000, 5}})};
    WriteDays(days);
    Joken.ShukeiTanni = 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(View.Rows.empty());
    // The best and worst figures stay empty when no rows are asked for, while the sums below are
    // still filled.
    EXPECT_EQ(View.Totals.MaxShushi, "");
    EXPECT_EQ(View.Totals.MinShushi, "");
    EXPECT_EQ(View.Totals.MaxRuikei, "");
    EXPECT_EQ(View.Totals.MinRuikei, "");
    EXPECT_EQ(View.Totals.TotalKonyuKingaku, "1,800");
    EXPECT_EQ(View.Totals.TotalHaraimodoshiKingaku, "9,000");
    EXPECT_EQ(View.Totals.RaceCount, "3");
    EXPECT_EQ(View.Totals.TotalTekichuRitsu, "66.6%");  // 2 winning tickets over 3 days, cut
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "500.0%");

    View = {};
    Joken.ShukeiTanni = 2;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 2u);
    const auto& june = View.Rows[0].Cells;
    EXPECT_EQ(june[0], "2024/06");
    EXPECT_EQ(june[11], "4");
    EXPECT_EQ(june[13], "1,200");
    EXPECT_EQ(june[14], "9,000");
    EXPECT_EQ(june[16], "100.0%");  // 2 winning tickets / 2 days
    // These cells describe a single day, so a month row leaves them blank.
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15}) EXPECT_EQ(june[static_cast<size_t>(c)], "") << c;
    EXPECT_EQ(View.Rows[1].Cells[0], "2024/07");
    EXPECT_EQ(View.Rows[1].Cells[16], "0.0%");
    // June ends at 9,000 - 1,200 = 7,800 and July loses its 600 stake, which leaves 7,200. With
    // monthly rows the best and worst results below are those of months, not of days.
    EXPECT_EQ(View.Rows[1].Cells[18], "7,200");
    EXPECT_EQ(View.Totals.MaxShushi, "7,800");
    EXPECT_EQ(View.Totals.MinShushi, "-600");
}

TEST_F(BakenSimulationWin5Test, DaysThatAreNotSimulated) {
    // Steps counts the lines reached, including the one that ends the loop. In the reversed period
    // the first three lines are already later than 1 June, yet four steps are expected: a line of
    // another kind or a short line is passed over and does not end the loop, and the line of 7
    // July does.
    struct TCase {
        const char* Label;
        TDateTime From, To;
        std::string TekichuRitsuGokei;
        size_t Loads;
        int Steps;
        std::string Stake, Days, Ritsu, Box;  // Ritsu: hit and return ratio
    } cases[] = {
        // Lines of other kinds, a short line and a day after the range, which
        // ends the loop before the last line.
        {"no day of kind 3 or 7", EncodeDate(2024, 6, 1), EncodeDate(2024, 6, 30), "", 0, 4, "0", "0", "", NoDay},
        {"first day after the last", EncodeDate(2024, 7, 1), EncodeDate(2024, 6, 1), "", 0, 4, "0", "0", "", NoDay},
        // A day whose hit-rate sum fails the frame adds no stake and is not counted.
        {"hit-rate sum", EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), "200", 2, 5, "0", "0", "", ""},
        {"every day", EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), "", 2, 5, "600", "2", "50.0%", ""},
        // The period's last day is a WIN5 day of its own.
        {"ending on a WIN5 day", EncodeDate(2024, 1, 1), EncodeDate(2024, 7, 7), "", 1, 5, "300", "1", "100.0%", ""},
    };
    // A valid winning day inside the June period, cut to one character below the minimum, so that
    // its length is the one thing that rules it out.
    std::string shortLine = Day('7', "20240616", {{"0101010101", 100, 1}});
    shortLine.resize(TBakenSimulationWin5::MinLineLength - 1);
    WriteDays({Day('1', "20240602", {}), Day('9', "20240609", {}), shortLine,
               Day('7', "20240707", {{"0101010101", 100, 1}}), Day('3', "20240714", {})});
    for (const TCase& c : cases) {
        View = {};
        Ui.Boxes.clear();
        Loads.clear();
        Joken.DateFrom = c.From;
        Joken.DateTo = c.To;
        // One ticket at 100 % gives the day a sum of 100, which fails a lower bound of 200. An
        // empty bound lets both days through.
        Joken.Chushutsu.TekichuRitsuGokei.Lower = c.TekichuRitsuGokei;
        ASSERT_EQ(Run(), 0) << c.Label;
        EXPECT_EQ(Loads.size(), c.Loads) << c.Label;
        EXPECT_EQ(View.Steps, c.Steps) << c.Label;
        EXPECT_EQ(View.Totals.TotalKonyuKingaku, c.Stake) << c.Label;
        EXPECT_EQ(View.Totals.RaceCount, c.Days) << c.Label;
        // Without any stake the return ratio reads 0% but the hit ratio is empty, so the two need
        // separate expectations.
        EXPECT_EQ(View.Totals.TotalKaishuRitsu, c.Stake == "0" ? "0%" : c.Ritsu) << c.Label;
        EXPECT_EQ(View.Totals.TotalTekichuRitsu, c.Ritsu) << c.Label;
        EXPECT_EQ(Texts(), c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box}) << c.Label;
    }
}

// Ratios are cut after one decimal: two winning days of three show 66.6 %.
TEST_F(BakenSimulationWin5Test, TwoHitsOfThreeDaysShow666) {
    // Three stakes of 300 yen and two payouts of 300 give 600 / 900 = 66.66 %. Rounding would show
    // 66.7%.
    WriteDays({Day('7', "20240602", {{"0101010101", 100, 1}}), Day('7', "20240609", {{"0202020202", 100, 1}}),
               Day('7', "20240616", {{"0101010101", 100, 1}})});
    Joken.ShukeiTanni = 2;
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(View.Rows.size(), 1u);
    EXPECT_EQ(View.Rows[0].Cells[16], "66.6%");
    EXPECT_EQ(View.Totals.TotalTekichuRitsu, "66.6%");
    EXPECT_EQ(View.Totals.TotalKaishuRitsu, "66.6%");
}

TEST_F(BakenSimulationWin5Test, CancelKeepsTheRowsAndWritesNoTotals) {
    WriteDays({Day('7', "20240602", {{"0101010101", 100, 1}}), Day('7', "20240609", {}),
               Day('7', "20240616", {})});
    Joken.ShukeiTanni = 1;
    // The third step reports the cancel. By then the first day's row is out, and no row for the
    // second day may appear.
    View.CancelAt = 3;
    EXPECT_EQ(Run(), TBakenSimulationWin5::Canceled);
    ASSERT_EQ(View.Rows.size(), 1u);
    EXPECT_EQ(View.Rows[0].Cells[0], "2024/06/02");
    EXPECT_FALSE(View.TotalsShown);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(BakenSimulationWin5Test, MissingFileAFailedLoadAndTheEndSound) {
    // No file: the box and nothing shown.
    ASSERT_EQ(Run(), TBakenSimulationWin5::NoData);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Win5のデータがありません"});
    EXPECT_FALSE(View.TotalsShown);

    // A day the model cannot load is skipped without a message.
    WriteDays({Day('7', "20240602", {{"0101010101", 100, 1}}), Day('7', "20240609", {{"0101010101", 100, 1}})});
    // The first day wins just like the second, so a count of 1 shows that the failed day was left
    // out altogether.
    FailLoad["2024/06/02"] = true;
    const std::string wav = Config->AppDir + "/end.wav";
    WriteFileAtomic(wav, "RIFF");
    Config->SimulationEndSound = true;
    Config->SimulationEndSoundFileName = wav;
    Ui.Boxes.clear();
    View = {};
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(View.Totals.RaceCount, "1");
    EXPECT_TRUE(Ui.Boxes.empty());
    // Ui.Sounds is not cleared between the two runs, so the single entry also shows that the run
    // without a file played nothing.
    EXPECT_EQ(Ui.Sounds, std::vector<std::string>{wav});
}

TEST_F(BakenSimulationWin5Test, StakesByHitRateAndZeroStakesAreNotBought) {
    Runners5 = 2;  // hit rate 50 % each
    WriteDays({Day('7', "20240602", {{"0101010101", 1000, 5}})});
    // Method 0 stakes the same amount on each ticket: 2 x 300 = 600. Method 1 multiplies the unit
    // by the hit rate: 10 x 50 = 500 a ticket, 1,000 for both. A flat 10 yen comes out as a stake
    // of 0, and such tickets are not counted as bought.
    struct TCase {
        uint8_t Method;
        int32_t Unit;
        std::string Stake, Tickets;
    } cases[] = {{0, 300, "600", "2"}, {1, 10, "1,000", "2"}, {0, 10, "0", "0"}};
    Joken.ShukeiTanni = 1;
    for (const TCase& c : cases) {
        View = {};
        Joken.KingakuHaibun = c.Method;
        Joken.HaibunKingaku = c.Unit;
        ASSERT_EQ(Run(), 0);
        // The day keeps its row even when nothing was bought.
        ASSERT_EQ(View.Rows.size(), 1u);
        EXPECT_EQ(View.Rows[0].Cells[13], c.Stake) << int(c.Method) << " " << c.Unit;
        EXPECT_EQ(View.Rows[0].Cells[11], c.Tickets) << int(c.Method) << " " << c.Unit;
    }
}
