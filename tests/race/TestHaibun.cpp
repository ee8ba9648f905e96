#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RaceLogSupport.h"
#include "AppFixture.h"
#include "platform/Exceptions.h"
#include "race/ClassHaibun.h"

namespace {

class HaibunTest : public TAppFixture {
protected:
    // Every entry selected with the given odds; the result and the stakes.
    int32_t Allocate(const std::vector<double>& odds, int32_t total, std::vector<int32_t>& stakes) {
        THaibun h;
        h.Prepare(static_cast<int32_t>(odds.size()));
        for (size_t i = 0; i < odds.size(); ++i) h.SetKaime(static_cast<int32_t>(i), 1, odds[i]);
        const int32_t rc = h.KintoHaraimodoshiHaibun(total);
        stakes.clear();
        for (size_t i = 0; i < odds.size(); ++i) stakes.push_back(h.GetKingaku(static_cast<int32_t>(i)));
        return rc;
    }
};

}  // namespace

TEST_F(HaibunTest, EqualPayoutCases) {
    struct Case {
        std::vector<double> Odds;
        int32_t Total;
        std::vector<int32_t> Stakes;
    };
    const Case cases[] = {
        {{3.0, 5.0, 8.0}, 300, {100, 100, 100}},
        // 1,000 shared 2:1, the last 100 to the bet that pays less with it.
        {{2.0, 4.0}, 1200, {800, 400}},
        // The long shot's share is below one stake: it keeps the minimum.
        {{1.5, 1.5, 50.0}, 500, {200, 200, 100}},
        // Equal payouts: the first entry takes the leftover.
        {{2.0, 2.0, 2.0}, 1000, {400, 300, 300}},
        // Odds x10 work the same.
        {{20.0, 40.0}, 1200, {800, 400}},
        // A total that is not a multiple of 100: the last step still hands out
        // a whole 100 yen, so the stakes add up to the total rounded up.
        {{2.0, 4.0}, 1250, {900, 400}},
        {{1.0}, 66823, {66900}},
        {{1.0, 1.0, 1.0}, 66823, {22300, 22300, 22300}},
        // No bet can take another 100 yen below the payout limit: the rest stays.
        {{200000000.0, 200000000.0}, 10100, {5000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Total);
        std::vector<int32_t> stakes;
        EXPECT_EQ(Allocate(c.Odds, c.Total, stakes), 0);
        EXPECT_EQ(stakes, c.Stakes);
    }
    EXPECT_TRUE(ErrorEntries(*Log).empty());
}

TEST_F(HaibunTest, RefusalsAreLoggedAndLeaveTheStakes) {
    struct Case {
        std::vector<double> Odds;
        int32_t Total;
        int32_t Result;
        std::string Content;
    };
    const Case cases[] = {
        {{2.0, 3.0, 4.0}, 200, -900, "配分資金不足です"},
        {{0.0, -1.0}, 1000, -900, "配分すべき買い目がありません"},
        {{}, 1000, -900, "配分すべき買い目がありません"},
        // Odds beyond what a payout can be computed from.
        {{1e9, 1e9, 1e9}, 1000, -999, "資金配分例外エラー"},
        // Only the step for the 50 yen below 100 meets the payout it cannot compute.
        {{3e8}, 250, -999, "資金配分例外エラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Content);
        Log->Lines.clear();
        std::vector<int32_t> stakes;
        EXPECT_EQ(Allocate(c.Odds, c.Total, stakes), c.Result);
        if (c.Result == -900) {
            EXPECT_EQ(stakes, std::vector<int32_t>(c.Odds.size(), 0));
        }
        ASSERT_EQ(ErrorEntries(*Log).size(), 1u);
        EXPECT_NE(ErrorEntries(*Log)[0].find("処理 : 資金配分クラス - 均等払戻配分\r\n内容 : " + c.Content + "\r\n詳細 : "),
                  std::string::npos);
    }
}

TEST_F(HaibunTest, UnselectedAndOddslessEntriesGetNothing) {
    THaibun h;
    h.Prepare(4);
    h.SetKaime(0, 1, 2.0);
    h.SetKaime(1, 0, 3.0);
    h.SetKaime(2, 1, 0.0);  // no odds: dropped
    h.SetKaime(3, 1, 2.0);
    EXPECT_EQ(h.KintoHaraimodoshiHaibun(600), 0);
    EXPECT_EQ(h.GetKingaku(0), 300);
    EXPECT_EQ(h.GetKingaku(1), 0);
    EXPECT_EQ(h.GetKingaku(2), 0);
    EXPECT_EQ(h.GetKingaku(3), 300);
    EXPECT_THROW(h.GetKingaku(4), ERangeError);
    EXPECT_THROW(h.SetKaime(-1, 1, 2.0), ERangeError);
}
