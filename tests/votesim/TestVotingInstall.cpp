// The services the program installs by the setting VotingSimulator.
#include <gtest/gtest.h>

#include "VoteSimTestSupport.h"
#include "votesim/UnitVotingInstall.h"

class VotingInstall : public TAppFixture {};

TEST_F(VotingInstall, OnIpatAndRakutenAreSimulatedOffThereAreNone) {
    int32_t limit = 0, purchases = 0, payouts = 0, fourth = 0, count = 0;
    {
        TVotingServiceSet services(true, Config->AppDir);
        ASSERT_NE(services.Simulator(), nullptr);
        EXPECT_EQ(IpatLibrary().IPATDLLGetZandaka(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, limit,
                                                  purchases, payouts, fourth, count),
                  0);
        EXPECT_EQ(limit, TVoteSimulator::StartBalance);
        EXPECT_EQ(RakutenService().Login("id", "pw"), 0);
        ASSERT_EQ(services.Simulator()->Journal.size(), 2u);
        EXPECT_EQ(services.Simulator()->Journal[1].Service, TSimService::Rakuten);
    }
    TVotingServiceSet off(false, Config->AppDir);
    EXPECT_EQ(off.Simulator(), nullptr);
    EXPECT_EQ(IpatLibrary().IPATDLLGetZandaka(nullptr, kInetID, kKanyushaNo, kAnshoNo, kParsNo, limit, purchases,
                                              payouts, fourth, count),
              VotingServiceMissing);
    EXPECT_TRUE(Logged("投票サービスがありません"));
    EXPECT_EQ(RakutenService().Login("id", "pw"), VotingServiceMissing);
}
