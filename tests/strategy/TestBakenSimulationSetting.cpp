/*
 * Exercises the target-horse rules of a bet: validating them, storing them into conditions,
 * checking only their presence, clearing them and choosing the layout of their input fields. The
 * validation and layout tests call free functions on settings built in place and read the returned
 * error or layout. The store tests send a setting through StoreTaishoBa, then compare the record
 * of a back-test condition with what a recording target was told. Validation has to come before
 * any write, so a refused setting must leave both destinations untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/UnitAutoJokenTarget.h"
#include "strategy/UnitBakenSimulationSetting.h"

namespace {

using G = TTaishoBaGroupId;
using F = TTaishoBaField;


// Records what the automatic condition is told.
struct TFakeTarget : TAutoJokenTarget {
    // A count, not a flag, so that a store clearing twice would fail the test as surely as one
    // that never clears.
    int Clears = 0;
    // Keeps the method number with a copy of the whole setting, in call order, so a test can
    // compare the copy after the store has returned.
    std::vector<std::pair<uint8_t, TTaishoBaSetting>> Stored;
    std::string List;
    int32_t Area = 0;
    void ClearTaishoBa() override { ++Clears; }
    void StoreTaishoBa(uint8_t h, const TTaishoBaSetting& s) override { Stored.emplace_back(h, s); }
    std::string JoList() const override { return List; }
    void SetJoList(const std::string& l) override { List = l; }
    int32_t JoArea() const override { return Area; }
};

// Sets the two rank bounds only; the other rules keep their defaults. An empty string is an open
// bound: "" to "30" passes below, as does "10" to "" for a rate.
TTaishoBaGroup Rank(const char* from, const char* to) {
    TTaishoBaGroup g;
    g.RankFrom = from;
    g.RankTo = to;
    return g;
}

// Each row's group goes into the group its method looks at first, while the others hold valid
// ranks 1 to 5. An error can therefore come only from the row's own group.
TEST(BakenSimulationSetting, GroupChecksInOrderWithTheirMessagesAndFocus) {
    struct TCase {
        const char* Name;
        uint8_t Hoshiki;
        TTaishoBaGroup Group;  // placed in the method's first group; the others valid
        std::optional<std::pair<F, std::string>> Expected;
    };
    // An expected-value range alone does not count as a rule: both bounds are filled, yet 流し is
    // refused as if nothing had been entered.
    TTaishoBaGroup evOnly;
    evOnly.KitaichiFrom = "80";
    evOnly.KitaichiTo = "120";
    TTaishoBaGroup heikinOnly;
    heikinOnly.Heikin = true;
    // Equal bounds are refused for a rate, while equal ranks such as 1 to 1 are accepted in the
    // store tests.
    TTaishoBaGroup rate10to10;
    rate10to10.RitsuFrom = "10";
    rate10to10.RitsuTo = "10";
    TTaishoBaGroup rate10;
    rate10.RitsuFrom = "10";
    // Two reversed ranges at once, 2 to 1.5 and 50 to 10. With the box ticked the error must name
    // the factor, which shows which of the two pairs is read.
    TTaishoBaGroup heikinBad = heikinOnly;
    heikinBad.KeisuFrom = "2";
    heikinBad.KeisuTo = "1.5";
    heikinBad.RitsuFrom = "50";  // ignored while the average box is ticked
    heikinBad.RitsuTo = "10";
    TTaishoBaGroup heikinFromOnly = heikinOnly;
    heikinFromOnly.KeisuFrom = "1.5";
    // Carries a valid rank as well, so the required-rule check passes and the reversed 120 to 80
    // range is what gets reported.
    TTaishoBaGroup evBad = Rank("1", "3");
    evBad.KitaichiFrom = "120";
    evBad.KitaichiTo = "80";
    // Same bounds as the win-rate case; only the kind differs, and it changes the message from 単勝率
    // to 複勝率.
    TTaishoBaGroup placeRate = rate10to10;
    placeRate.RitsuKubun = 2;
    // Every refusal names its field; the 流し and ﾌｫｰﾒｰｼｮﾝ groups name their group too.
    const auto named = [](F f, const char* m) { return std::make_pair(f, std::string(m)); };
    const std::vector<TCase> cases = {
        {"流し with only 単勝期待値", 1, evOnly,
         std::make_pair(F::None, std::string("流しを選択した場合、対象馬設定画面の「単勝期待値」以外のいずれかは入力必須です"))},
        {"axis average box alone", 1, heikinOnly,
         std::make_pair(F::KeisuFrom, std::string("「単勝平均的中率」のチェック時は値の入力必須です"))},
        {"rank from 25", 2, Rank("25", ""), named(F::RankFrom, "指数順位の値が不正です（1～24の整数を入力して下さい）")},
        {"rank from 0", 2, Rank("0", ""), named(F::RankFrom, "指数順位の値が不正です（1～24の整数を入力して下さい）")},
        {"rank to 100", 2, Rank("", "100"), named(F::RankTo, "指数順位の値が不正です（1～99の整数を入力して下さい）")},
        {"empty to 30", 2, Rank("", "30"), std::nullopt},
        {"5 to 3", 2, Rank("5", "3"), named(F::RankFrom, "指数順位の範囲指定が不正です")},
        {"axis 3 to 1", 1, Rank("3", "1"), named(F::RankFrom, "軸馬の指数順位の範囲指定が不正です")},
        {"leg 1 3 to 1", 3, Rank("3", "1"), named(F::RankFrom, "構成馬 (1)の指数順位の範囲指定が不正です")},
        {"rate 10 to 10", 2, rate10to10, named(F::RitsuFrom, "単勝率の範囲指定が不正です")},
        {"複勝率 10 to 10", 2, placeRate, named(F::RitsuFrom, "複勝率の範囲指定が不正です")},
        {"rate 10 to empty", 2, rate10, std::nullopt},
        {"factors reversed", 2, heikinBad, named(F::KeisuFrom, "単勝平均的中率の範囲指定が不正です")},
        {"factor from only", 2, heikinFromOnly, std::nullopt},
        {"EV reversed", 2, evBad, named(F::KitaichiFrom, "単勝期待値の範囲指定が不正です")},
        {"axis EV reversed", 1, evBad, named(F::KitaichiFrom, "軸馬の単勝期待値の範囲指定が不正です")},
        {"BOX blank", 2, TTaishoBaGroup{},
         std::make_pair(F::None, std::string("ボックスを選択した場合、対象馬設定画面の「単勝期待値」以外のいずれかは入力必須です"))},
        {"formation leg 1 blank", 3, TTaishoBaGroup{},
         std::make_pair(F::None, std::string("フォーメーションを選択した場合、対象馬設定画面の「単勝期待値」以外のいずれかは入力必須です"))},
        {"通常 all empty", 0, TTaishoBaGroup{}, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTaishoBaSetting s;
        s.Jiku = s.Aite = s.Box = Rank("1", "5");
        s.Frm = {Rank("1", "5"), Rank("1", "5"), Rank("1", "5")};
        // Must follow the order in which the groups are checked: for 流し the axis comes before the
        // partner, for ﾌｫｰﾒｰｼｮﾝ leg 1 comes before the later legs.
        const G first = c.Hoshiki == 0 ? G::TsuJo : c.Hoshiki == 1 ? G::Jiku : c.Hoshiki == 2 ? G::Box : G::Frm1;
        s.Group(first) = c.Group;
        // The bet type stays 1 for all rows, so leg 1 is named 構成馬 (1); the names by finishing
        // place need 馬単 or ３連単 and have their own test.
        auto e = ValidateTaishoBa(s, 1, c.Hoshiki);
        if (!c.Expected) {
            EXPECT_FALSE(e.has_value()) << (e ? e->Message : "");
            continue;
        }
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Group, first);
        EXPECT_EQ(e->Focus, c.Expected->first);
        EXPECT_EQ(e->Message, c.Expected->second);
    }
}

TEST(BakenSimulationSetting, PartnerAndLaterLegsHaveTheirOwnMessage) {
    TTaishoBaSetting s;
    s.Jiku = Rank("1", "1");
    // The axis is valid here, so the check moves on to the blank partner group, whose message is
    // shorter and does not name the method.
    auto e = ValidateTaishoBa(s, 6, 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Group, G::Aite);
    EXPECT_EQ(e->Message, "「単勝期待値」以外のいずれかは入力必須です");
    // Leg 3 is judged only for ３連複 and ３連単.
    s.Frm[0] = s.Frm[1] = Rank("1", "2");
    // Legs 1 and 2 are filled and leg 3 is blank: accepted for bet type 6, refused for 8 just
    // below.
    EXPECT_FALSE(ValidateTaishoBa(s, 6, 3));
    e = ValidateTaishoBa(s, 8, 3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Group, G::Frm3);
    // The legs of 馬単 and ３連単 are named by their place.
    s.Frm[1] = Rank("4", "2");
    // Leg 3 is still blank here, but the reversed range of leg 2 is reported first, so the legs
    // are judged in order.
    e = ValidateTaishoBa(s, 8, 3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message, "2着馬の指数順位の範囲指定が不正です");
}

class BakenSimulationStore : public TUiClockFixture {};

// The record starts with rules of two methods and is compared as a whole, so a clear or a write
// made before the validation ended would show.
TEST_F(BakenSimulationStore, AFailureLeavesBothConditionsAsTheyWere) {
    TSimulationJoken sim;
    sim.Rec.Hoshiki = 2;
    sim.Rec.BoxRuleNumOrder1 = "3";
    sim.Rec.FrmRuleNumOrder1_1 = "7";
    const auto before = sim.Rec;
    TFakeTarget target;
    TTaishoBaSetting s;
    // Leg 1 is valid on purpose: a store that wrote leg by leg would already have copied it when
    // leg 2 failed.
    s.Frm[0] = Rank("1", "2");
    s.Frm[1] = Rank("9", "2");  // invalid leg 2
    TTaishoBaError err{};
    EXPECT_EQ(StoreTaishoBa(s, 6, 3, &sim, &target, &err), -900);
    EXPECT_EQ(err.Group, G::Frm2);
    EXPECT_EQ(err.Focus, F::RankFrom);
    EXPECT_TRUE(sim.Rec == before);
    EXPECT_EQ(target.Clears, 0);
    EXPECT_TRUE(target.Stored.empty());
}

TEST_F(BakenSimulationStore, StoresTheMethodsGroupsIntoBothConditions) {
    TSimulationJoken sim;
    sim.Rec.BoxRuleNumOrder1 = "3";  // another method's rule is cleared
    TFakeTarget target;
    TTaishoBaSetting s;
    s.Jiku = Rank("1", "1");
    // The rate kind is stored even though no rate bounds are given with it.
    s.Jiku.RitsuKubun = 2;
    s.Jiku.KitaichiFrom = "90";
    s.Aite = Rank("2", "6");
    s.Aite.Heikin = true;
    s.Aite.KeisuFrom = "1.0";
    s.NagashiMulti = true;
    // Filled although the method is 流し. The box fields must come out empty, so neither the old "3"
    // nor this "1" may survive.
    s.Box = Rank("1", "9");
    // The error pointer may be null, as here, when the caller does not want the details.
    ASSERT_EQ(StoreTaishoBa(s, 8, 1, &sim, &target, nullptr), 0);
    EXPECT_EQ(sim.Rec.Hoshiki, 1);
    EXPECT_EQ(sim.Rec.NagashiJikuRuleNumOrder, "1");
    EXPECT_EQ(sim.Rec.NagashiJikuRuleNumOrder2, "1");
    EXPECT_EQ(sim.Rec.NagashiJikuRitsuKubun, 2);
    EXPECT_EQ(sim.Rec.NagashiJikuTanshoKitaichi1, "90");
    EXPECT_EQ(sim.Rec.NagashiAiteRuleNum1, "2");
    EXPECT_EQ(sim.Rec.NagashiAiteRuleNum2, "6");
    EXPECT_TRUE(sim.Rec.NagashiAiteHeikinTekichuRitsu);
    EXPECT_EQ(sim.Rec.NagashiAiteHeikinTekichuRitsuKeisu1, "1.0");
    EXPECT_TRUE(sim.Rec.NagashiMulti);
    EXPECT_EQ(sim.Rec.BoxRuleNumOrder1, "");
    EXPECT_EQ(target.Clears, 1);
    ASSERT_EQ(target.Stored.size(), 1u);
    EXPECT_EQ(target.Stored[0].first, 1);
    // The target gets the complete setting, the unused box group included, and not just the groups
    // of the chosen method.
    EXPECT_TRUE(target.Stored[0].second == s);

    // No automatic condition: the back-test condition alone.
    TSimulationJoken only;
    // The same setting stored with method 2: now the box ranks 1 to 9 are the ones written.
    EXPECT_EQ(StoreTaishoBa(s, 2, 2, &only, nullptr, nullptr), 0);
    EXPECT_EQ(only.Rec.Hoshiki, 2);
    EXPECT_EQ(only.Rec.BoxRuleNumOrder2, "9");
}

TEST_F(BakenSimulationStore, FormationStoresLeg3OnlyForTrioBetsAndNormalOnlyForWinAndPlace) {
    TTaishoBaSetting s;
    s.Frm = {Rank("1", "2"), Rank("1", "3"), Rank("4", "5")};
    s.TsuJo = Rank("2", "4");
    TSimulationJoken sim;
    TFakeTarget target;
    // Leg 3 is filled, but bet type 4 has only two legs, so its field stays empty. The next store
    // with bet type 7 writes it.
    ASSERT_EQ(StoreTaishoBa(s, 4, 3, &sim, &target, nullptr), 0);
    EXPECT_EQ(sim.Rec.FrmRuleNumOrder2_2, "3");
    EXPECT_EQ(sim.Rec.FrmRuleNumOrder3_1, "");
    ASSERT_EQ(StoreTaishoBa(s, 7, 3, &sim, &target, nullptr), 0);
    EXPECT_EQ(sim.Rec.FrmRuleNumOrder3_1, "4");

    // A known value to watch: the store below returns 0 and clears the rules, but must leave the
    // method at 3 instead of setting it to 0.
    sim.Rec.Hoshiki = 3;
    ASSERT_EQ(StoreTaishoBa(s, 4, 0, &sim, &target, nullptr), 0);  // 通常 with 馬連: cleared only
    EXPECT_EQ(sim.Rec.Hoshiki, 3);
    EXPECT_EQ(sim.Rec.TsuJoRuleNumOrder1, "");
    EXPECT_EQ(sim.Rec.FrmRuleNumOrder1_1, "");
    ASSERT_EQ(StoreTaishoBa(s, 1, 0, &sim, &target, nullptr), 0);
    EXPECT_EQ(sim.Rec.Hoshiki, 0);
    EXPECT_EQ(sim.Rec.TsuJoRuleNumOrder2, "4");
}

TEST(BakenSimulationSetting, AutomaticModeChecksLookAtTheRequiredRuleOnly) {
    const std::string msg = "対象馬設定の「単勝期待値」以外のいずれかは入力必須です。";
    TTaishoBaSetting s;
    s.Frm[0] = Rank("1", "2");
    s.Frm[1] = Rank("5", "1");  // invalid, but only presence counts here
    // A ticked average box without a factor counts as present here, whereas ValidateTaishoBa
    // refuses it for lack of a value.
    s.Frm[2].Heikin = true;
    EXPECT_FALSE(CheckFormationInput(s, 8));
    // Leg 3 is now blank, which matters for bet type 8 but not for 6, where two legs are enough.
    s.Frm[2].Heikin = false;
    auto e = CheckFormationInput(s, 8);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message, msg);
    EXPECT_FALSE(CheckFormationInput(s, 6));
    e = CheckBoxInput(s);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message, msg);
    e = CheckNagashiInput(s);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Group, G::Jiku);
    // The 流し check words its message differently from the formation and box checks and points at
    // the axis group first.
    EXPECT_EQ(e->Message, "「単勝期待値」以外のいずれかは入力必須です");
}

TEST(BakenSimulationSetting, ClearKeepsTheNagashiAverageBoxesAndMulti) {
    TTaishoBaGroup full = Rank("1", "2");
    full.RitsuKubun = 2;
    full.RitsuFrom = "1";
    full.Heikin = true;
    full.KeisuFrom = "1";
    full.KitaichiTo = "9";
    TTaishoBaSetting s;
    s.TsuJo = s.Jiku = s.Aite = s.Box = full;
    s.Frm = {full, full, full};
    s.NagashiMulti = true;
    ClearNBF(s);
    // What may survive in the axis and partner groups: the tick and its factor. Ranks, rate
    // bounds, rate kind and expected value return to their defaults.
    TTaishoBaGroup keptAverage;
    keptAverage.Heikin = true;
    keptAverage.KeisuFrom = "1";
    EXPECT_TRUE(s.Jiku == keptAverage);
    EXPECT_TRUE(s.Aite == keptAverage);
    EXPECT_TRUE(s.NagashiMulti);
    for (G g : {G::TsuJo, G::Box, G::Frm1, G::Frm2, G::Frm3}) EXPECT_TRUE(s.Group(g) == TTaishoBaGroup{});
}

TEST(BakenSimulationSetting, LayoutByBetTypeAndMethod) {
    auto l = TaishoBaLayout(8, 3);
    EXPECT_EQ(l.Tab, 3);
    // Compared with an explicit optional, so that a leg hidden on purpose (false) is told apart
    // from a layout that says nothing about it.
    EXPECT_EQ(l.Frm3Visible, std::optional<bool>(true));
    EXPECT_EQ(l.FrmCaptions, (std::array<std::string, 3>{"1着馬", "2着馬", "3着馬"}));
    EXPECT_TRUE(l.MultiEnabled);
    l = TaishoBaLayout(4, 3);
    EXPECT_EQ(l.Frm3Visible, std::optional<bool>(false));
    EXPECT_FALSE(l.MultiEnabled);
    EXPECT_EQ(TaishoBaLayout(6, 1).Tab, 1);
    EXPECT_TRUE(TaishoBaLayout(6, 1).MultiEnabled);
    EXPECT_FALSE(TaishoBaLayout(3, 3).FrmCaptions.has_value());
}

}  // namespace
