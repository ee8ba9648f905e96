// The race card's loading and computation on every race of the recorded demo
// day: race row, live data, runners, index with its win rates, all odds with
// the per-runner values and predicted support rates, expected and evaluation
// values, then the predicted odds.
#include <gtest/gtest.h>

#include "RaceDemoDaySupport.h"
#include "RaceLogSupport.h"

namespace {

class RaceDemoDayTest : public TRaceDemoDayFixture {};

}  // namespace

TEST_F(RaceDemoDayTest, RaceCardSequence) {
    ASSERT_NO_FATAL_FAILURE(SetUpDemoDay());
    const auto races = DemoRaces();
    ASSERT_EQ(races.size(), 24u);
    auto race = NewRace();
    int scratched = 0, jockeyChanges = 0;
    for (const auto& [course, raceNo] : races) {
        SCOPED_TRACE(course + " " + std::to_string(raceNo));
        ASSERT_NO_FATAL_FAILURE(LoadRace(*race, course, raceNo));
        EXPECT_FALSE(race->TenkoText.empty());
        EXPECT_NE(race->Members[1].Bataiju, 0);
        double support = 0;
        for (int i = 1; i <= race->TorokuTosu; ++i) {
            const TMemberInfo& m = race->Members[i];
            EXPECT_FALSE(m.Bamei.empty());
            jockeyChanges += m.KishuHenko;
            if (m.ScratchFlag != 0) {
                ++scratched;
                EXPECT_EQ(m.YosoShijiRitsu, 0);
                EXPECT_EQ(m.UmagotoGoseiOdds[1], 0);
                continue;
            }
            support += m.YosoShijiRitsu;
            EXPECT_GT(m.SisuValue[Kind], 0);
            EXPECT_GT(m.DspOdds[1], 0);
            EXPECT_NE(race->KumibanTable.Tansho[i].Kitaichi.Raw, 0);
        }
        // Every pool's shares estimate the same chances, so the blend adds
        // up to about 100 (the odds are rounded to 0.1).
        EXPECT_NEAR(support, 100, 1);

        // Predicted 単勝 odds pay the payout rate back over the starters.
        ASSERT_EQ(race->ReadOddsJRA(1), 0);
        double implied = 0;
        for (int i = 1; i <= race->TorokuTosu; ++i)
            if (race->Members[i].ScratchFlag == 0)
                implied += race->HaraimodoshiRitsu[0] * 10 / race->KumibanTable.Tansho[i].Odds;
        EXPECT_NEAR(implied, 100, 3);
        EXPECT_EQ(race->Members[1].DspKakeshiki[2], 8);
    }
    EXPECT_EQ(scratched, 2);  // one in race 6 of each meeting
    EXPECT_GT(jockeyChanges, 0);
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}
