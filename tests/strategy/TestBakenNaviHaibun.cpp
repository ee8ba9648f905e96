// Stake allocation of the navigation: the three methods and their refusals.
#include "BakenNaviTestSupport.h"

// Each test starts from the race prepared in SetUp with five ticked rows. Run calls Haibun with
// one method, a unit price and a total, and the outcome is read back as text from Navi.Rows and
// Navi.Totals.
class BakenNaviHaibun : public BakenNavi {
protected:
    void SetUp() override {
        MarkUmaren();
        ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
        ASSERT_EQ(Navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
        // A fatal failure in SetUp keeps the test body from running, so the tests can index rows 0
        // to 4 directly.
        ASSERT_EQ(Navi.SelectedCount, 5);
    }
    std::vector<std::string> Stakes() const {
        std::vector<std::string> out;
        for (const TNaviRow& r : Navi.Rows) out.push_back(r[NcKingaku]);
        return out;
    }
    // Focus is a member so that a test can see, after a refusal, which input field Haibun points
    // at.
    int32_t Run(uint8_t type, const std::string& tanka, const std::string& total) {
        return Navi.Haibun(type, tanka, total, Focus);
    }
    TBakenNavi Navi;
    THaibunFocus Focus = THaibunFocus::None;
};

TEST_F(BakenNaviHaibun, EqualStakeRoundsTheUnitTo100Yen) {
    Navi.SetSelected(4, false);
    // 250 lies halfway: rounding 2 goes to the nearest 100 with the half going up, 1 cuts down and
    // 0 goes up. The unticked fifth row gets 0, so the totals are 1200, 800 and 1200.
    for (auto [rounding, stake] : {std::pair{2, "300"}, {1, "200"}, {0, "300"}}) {
        Config->NaviHaibunTekichuRitsuKubun = static_cast<uint8_t>(rounding);
        ASSERT_EQ(Run(HaibunKinto, "250", ""), 0);
        EXPECT_EQ(Stakes(), (std::vector<std::string>{stake, stake, stake, stake, "0"})) << rounding;
        EXPECT_EQ(Navi.Rows[4][NcHaraimodoshi], "0");
        EXPECT_EQ(Navi.Rows[0][NcHaraimodoshi], std::to_string(PayoutFromOdds(Navi.RowOdds[0], std::stoi(stake))));
        EXPECT_EQ(Navi.Totals.KonyuKingaku, std::to_string(4 * std::stoi(stake)));
        EXPECT_TRUE(Navi.HaibunDone);
    }
}

TEST_F(BakenNaviHaibun, HitRateStakeIsAtLeast100) {
    // The stake is the price times the percentage: 1000 at 0.4 % is 4 yen, which is lifted to 100
    // although the nearest 100 would be 0.
    Navi.Rows[0][NcTekichuRitsuValue] = "0.4";
    Navi.Rows[1][NcTekichuRitsuValue] = "25";
    Config->NaviHaibunTekichuRitsuKubun = 2;
    ASSERT_EQ(Run(HaibunTekichuRitsu, "1000", ""), 0);
    EXPECT_EQ(Navi.Rows[0][NcKingaku], "100");
    EXPECT_EQ(Navi.Rows[1][NcKingaku], "300");  // 250 to the nearest
    ASSERT_EQ(Run(HaibunTekichuRitsu, "100", ""), 0);
    EXPECT_EQ(Navi.Rows[0][NcKingaku], "100");  // 0.4 yen is raised to 100
}

TEST_F(BakenNaviHaibun, EqualPayoutSpreadsTheTotal) {
    ASSERT_EQ(Run(HaibunHaraimodoshi, "", "2000"), 0);
    int64_t sum = 0;
    for (size_t i = 0; i < Navi.Rows.size(); ++i) {
        const int32_t stake = std::stoi(Navi.Rows[i][NcKingaku]);
        EXPECT_GE(stake, 100);
        EXPECT_EQ(stake % 100, 0);
        EXPECT_EQ(Navi.Rows[i][NcHaraimodoshi], std::to_string(PayoutFromOdds(Navi.RowOdds[i], stake)));
        sum += stake;
    }
    // Rounding to 100 yen must neither lose nor add money: the five stakes use up all 20 units.
    EXPECT_EQ(sum, 2000);
}

TEST_F(BakenNaviHaibun, RefusalsLeaveTheStakesAlone) {
    ASSERT_EQ(Run(HaibunKinto, "200", ""), 0);
    const auto before = Stakes();
    struct {
        uint8_t Type;
        const char *Tanka, *Total, *Box;
        THaibunFocus Focus;
    } cases[] = {
        {HaibunKinto, "", "", "投票単価は10円以上を入力して下さい", THaibunFocus::Tanka},
        {HaibunTekichuRitsu, "9", "", "投票単価は10円以上を入力して下さい", THaibunFocus::Tanka},
        {HaibunHaraimodoshi, "", "90", "トータル金額は100円以上を入力して下さい", THaibunFocus::Total},
        {HaibunHaraimodoshi, "", "1005", "トータル金額は10円単位で入力して下さい", THaibunFocus::Total},
        {HaibunHaraimodoshi, "", "400", "配分金額不足です", THaibunFocus::Total},
    };
    // The 400 yen case fails because five ticked rows at 100 yen need 500.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Type, c.Tanka, c.Total), -900) << c.Box;
        EXPECT_EQ(LastBox(), c.Box);
        EXPECT_EQ(Focus, c.Focus) << c.Box;
        EXPECT_EQ(Stakes(), before);
    }
    // 1000 yen would cover five rows, so this refusal comes from the cleared flag and not from the
    // amount.
    R().HatsubaiFlag[1] = 0;
    EXPECT_EQ(Run(HaibunHaraimodoshi, "", "1000"), -900);
    EXPECT_EQ(LastBox(), "オッズデータがない時に均等払い戻し配分は指定できません");
    for (int i = 0; i < 5; ++i) Navi.SetSelected(i, false);
    EXPECT_EQ(Run(HaibunKinto, "200", ""), -900);
    EXPECT_EQ(LastBox(), "配分すべき買い目がありません");
}
