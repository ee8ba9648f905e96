// The triple-umatan day of the NAR demo: the navigation's figures of the
// first combinations in loop order, and the back-test's payout of the
// winning ticket.
#include <gtest/gtest.h>

#include <array>

#include "../screens/ScreensTestSupport.h"
#include "app/UnitGeneralCodes.h"
#include "race/ClassHaito.h"
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/ClassBakenNaviTripleUmatan.h"
#include "strategy/ClassBakenSimulationTripleUmatan.h"
#include "strategy/ClassChushutsuJoken.h"

namespace {

class TRecordingView : public TBakenSimulationTripleUmatanView {
public:
    void ProgressSetMax(int) override {}
    void ProgressStep() override {}
    bool ProgressCanceled() override { return false; }
    void ProgressClose() override {}
    void ClearRows() override { Rows.clear(); }
    void AddRow(const TBakenSimulationTripleUmatanRow& row) override { Rows.push_back(row); }
    void ShowTotals(const TBakenSimulationTripleUmatanTotals& t) override { Totals = t; }
    std::vector<TBakenSimulationTripleUmatanRow> Rows;
    TBakenSimulationTripleUmatanTotals Totals;
};

class TripleUmatanDemoDay : public TScreensFixture {
protected:
    TripleUmatanDemoDay() { EXPECT_EQ(TRaceTripleUmatan::ReadTripleUmatanRecord("44", Record, Day), 0); }
    const TDateTime Day = EncodeDate(2024, 6, 3);
    std::string Record;
};

}  // namespace

// The loop starts with runners 1 and 2 of every race, outsiders of 0.6 and
// 0.7 % to win: 1>2 has 0.0036 % in race 1 and 0.0049 % in races 2 and 3,
// so 1>2 - 1>2 - 1>2 has 8.6436e-12 %, far below six decimals; its
// predicted odds stand at the cap of 6,000,000.0 and its expected value
// rounds to 0.0001 %.
TEST_F(TripleUmatanDemoDay, TheFirstCombinationsInLoopOrderAreTheOutsiders) {
    TBakenNaviTripleUmatan navi;
    navi.SetDay(Record, Day);
    navi.Inputs.SisuCode = "VMRNAN";
    navi.Inputs.SisuKind = Kind("VMRNAN");
    ASSERT_EQ(navi.BuildCheckGrids(), 0);
    const double oneTwo[] = {0.0036, 0.0049, 0.0049};
    for (int r = 0; r < TBakenNaviTripleUmatan::Races; ++r) {
        const TRace& race = navi.Race().Leg(r);
        EXPECT_DOUBLE_EQ(race.ChakujunTable.Umatan[1][2].TekichuRitsu.ToDouble(), oneTwo[r]) << r;
        for (int place = 0; place < 2; ++place)
            for (int h = 1; h <= race.TorokuTosu; ++h) navi.SetTarget(r, place, h, h <= 2);
    }
    TJokenField focus = TJokenField::None;
    ASSERT_EQ(navi.ExtractKaime(TChushutsuJoken(TChushutsuJokenValues{}), "", focus), 0);
    ASSERT_EQ(navi.Navi.Rows.size(), 8u);
    const TNaviLegsRow& first = navi.Navi.Rows[0];
    EXPECT_EQ(TBakenNaviTripleUmatan::KaimeText(first.Horse), " 1> 2 -  1> 2 -  1> 2");
    EXPECT_NEAR(first.TekichuRitsu, 8.6436e-12, 1e-20);
    EXPECT_EQ(TBakenNaviLegs::TekichuRitsuText(first.TekichuRitsu), "8.64e-12");
    EXPECT_EQ(TBakenNaviLegs::OddsText(first.Odds), "6000000.0");
    EXPECT_DOUBLE_EQ(first.Kitaichi, 0.0001);
    EXPECT_EQ(TBakenNaviLegs::KitaichiText(first.Kitaichi), "0.0");
}

// Narrowed to the winning pair of each race, the day holds the eight
// tickets of those pairs; the winning one of 100 yen pays the record's
// 999,999,999 yen per 100 yen.
TEST_F(TripleUmatanDemoDay, TheWinning100YenTicketPaysWhatTheRecordPays) {
    const TDateTime day = Day;
    const std::string& record = Record;
    const auto paid = TBakenSimulationTripleUmatan::PaidItems(record);
    ASSERT_FALSE(paid.empty());
    const std::array<int, 6> winner = paid[0].Horses;
    ASSERT_EQ(paid[0].Haraimodoshi, 999999999);
    ASSERT_EQ(THaito::GetWin5HaraimodoshiJogen(record), 0);  // nothing passed on: no cap

    TBakenSimulationTripleUmatan sim;
    sim.Loader = [&](TRaceTripleUmatan& race, const std::string& code, int32_t kind, TDateTime d,
                     const std::string& line, bool useHosei, uint8_t formula) {
        const int32_t rc = race.LoadTripleUmatanRacesSim(code, kind, d, line, useHosei ? 1 : 0, formula);
        if (rc != 0) return rc;
        for (int r = 0; r < TRaceTripleUmatan::Legs; ++r) {
            TRace& leg = race.Leg(r);
            for (int h = 1; h <= leg.TorokuTosu; ++h)
                if (h != winner[static_cast<size_t>(2 * r)] && h != winner[static_cast<size_t>(2 * r + 1)])
                    leg.Members[h].ScratchFlag = 1;
        }
        return race.CalcKumibanTable(kind);
    };
    TBakenSimulationTripleUmatanRunJoken joken;
    joken.DateFrom = joken.DateTo = day;
    joken.Keibajo = {"44"};
    joken.SisuComboText = "QV☆Valmor!";
    joken.HaibunKingaku = 100;
    joken.ShukeiTanni = 1;
    TRecordingView view;
    ASSERT_EQ(sim.Run(joken, view), 0);
    ASSERT_EQ(view.Rows.size(), 1u);
    const auto& c = view.Rows[0].Cells;
    EXPECT_EQ(c[9], "8");
    EXPECT_EQ(c[11], "800");
    EXPECT_EQ(c[12], "999,999,999");
    EXPECT_EQ(c[8], "10000000.0");  // 999,999,999 per 100 yen
    EXPECT_EQ(c[10], TripleUmatanTekichuMark(3));
    EXPECT_EQ(view.Totals.TotalHaraimodoshiKingaku, "999,999,999");
    EXPECT_EQ(view.Totals.TekichuCount, "1");
    EXPECT_TRUE(Ui.Boxes.empty());
}
