// The held race of the demo day loads from what the program set up: the
// demo record streams imported into fresh databases, and the demo indexes
// fetched by the download engine from the shipped data server.
#include <gtest/gtest.h>

#include "RaceDemoDaySupport.h"

namespace {

class RaceDemoTest : public TRaceDemoDayFixture {};

}  // namespace

TEST_F(RaceDemoTest, HeldRaceLoadsWithIndexValuesAndFillRate) {
    ASSERT_NO_FATAL_FAILURE(SetUpDemoDay());
    const int32_t kind = Kind;

    // The race card's order of loading, 東京 1R.
    auto race = NewRace();
    race->SetRace("05", 1, EncodeDate(2024, 6, 2), 1);
    ASSERT_EQ(race->ReadRaceInfo(), 0);
    EXPECT_EQ(race->KeibajoName, "東京");
    ASSERT_GT(race->TorokuTosu, 0);
    ASSERT_EQ(race->ReadDenma(), 0);
    ASSERT_EQ(race->ReadKettoInfo(), 0);
    ASSERT_EQ(race->ReadSisuFile(kind, 0), 0);
    EXPECT_EQ(race->ReadHoseiFiles(), -902);
    race->TanshoRitsuGensanKeisu = Config->TanshoRitsuGensanKeisu;
    ASSERT_EQ(race->SetGassanSisuTanshoRitsu(kind, 1, 0, 0), 0);
    for (int i = 1; i <= race->TorokuTosu; ++i) {
        SCOPED_TRACE(i);
        const TMemberInfo& m = race->Members[i];
        EXPECT_FALSE(m.Bamei.empty());
        EXPECT_FALSE(m.Chichi.empty());
        EXPECT_GT(m.SisuValue[kind], 0);
        EXPECT_EQ(m.GassanSisu[kind], m.SisuValue[kind]);
        EXPECT_GT(m.RawTanshoRitsu[kind], Currency{});  // the line's own rates
    }
    // The first runners of the served line.
    EXPECT_EQ(race->Members[1].SisuValue[kind], 73.3);
    EXPECT_EQ(race->Members[2].SisuValue[kind], 37.6);
    EXPECT_EQ(race->Members[1].RawTanshoRitsu[kind], Currency::FromDouble(20.6));
    EXPECT_EQ(race->JusokuRitsuText, "097");
    // The race list's fill rate comes from the fill-rate file the engine fetches.
    std::string line;
    ASSERT_EQ(TDownload().GetJusokuRitsuRec("newdata", "101.TXT", line, false, "202406020501"), 0);
    ASSERT_EQ(race->ReadJusokuRitsu(), 0);
    EXPECT_EQ(race->JusokuRitsuText, " 97");
    EXPECT_EQ(race->ShosoRitsu[1], 43);
}
