// The navigation's model on races of the demo day.
#include "BakenNaviTestSupport.h"

namespace {

TEST_F(BakenNavi, CandidatesFromTheMarkedSetWithTheirValues) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    navi.AddKitaichiGridRow(4, 0, 5, 80);
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    ASSERT_EQ(navi.Rows.size(), 5u);
    EXPECT_EQ(Selected(navi), (std::vector<std::string>{"01-02", "01-03", "01-04", "02-03", "02-04"}));
    const TNaviRow& r = navi.Rows[0];
    std::string text;
    double odds = 0, rate = 0, hyouka = 0;
    R().GetKaimeOdds(4, 1, 2, 0, text, odds, rate, hyouka);
    EXPECT_EQ(r[NcNo], "1");
    EXPECT_EQ(r[NcKakeshiki], "馬連");
    EXPECT_EQ(r[NcOdds], Fixed1(odds));
    EXPECT_EQ(r[NcKitaichi], FormatFloatTrunc(1, ExpectedValue(odds, rate)));
    EXPECT_EQ(r[NcKingaku], "");
    EXPECT_EQ(r[NcOrder], "5");  // ワイド is listed before 馬連
    EXPECT_EQ(navi.ShownSet, 1);
    EXPECT_EQ(navi.Totals.KaimeCount, "5");
    EXPECT_EQ(navi.Totals.Kitaichi, "");  // no stakes
    EXPECT_EQ(navi.RaceInfo.ListPosition, 1);
    EXPECT_FALSE(navi.HaibunDone);
}

TEST_F(BakenNavi, StakedListStartsWithItsStakesAndZeroStakesUnselected) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    // Odds are held in tenths: the five bets run from 10.0 to 14.0, each with a 10 percent hit
    // rate. Bets 0, 2 and 4 get a stake of 300, the others none.
    for (int i = 0; i < 5; ++i) {
        R().Kaime[i].Odds = 100 + 10 * i;
        R().Kaime[i].TekichuRitsu = 10;
        R().Kaime[i].Kingaku = i % 2 == 0 ? 300 : 0;
    }
    TBakenNavi navi;
    // With 4 as first argument the run takes over the list's stakes. Row 2 has odds 120, so 300
    // pays 300 x 12.0 = 3600 and its expected value is 12.0 x 10 = 120.0.
    ASSERT_EQ(navi.ExecNavi(4, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_EQ(Selected(navi), (std::vector<std::string>{"01-02", "01-04", "02-04"}));
    EXPECT_EQ(navi.Rows[2][NcOdds], "12.0");
    EXPECT_EQ(navi.Rows[2][NcKingaku], "300");
    EXPECT_EQ(navi.Rows[2][NcHaraimodoshi], "3600");
    EXPECT_EQ(navi.Rows[2][NcKitaichi], "120.0");
    EXPECT_EQ(navi.Totals.KonyuKingaku, "900");
    // Stake-weighted: (300 x 100 + 300 x 120 + 300 x 140) / 900.
    EXPECT_EQ(navi.Totals.Kitaichi, "120.0%");
    EXPECT_EQ(navi.Totals.KitaichiPaint, TNaviPaint::Color2);
    // A second run of another kind after an allocation starts without stakes.
    navi.HaibunDone = true;
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    for (const TNaviRow& r : navi.Rows) EXPECT_EQ(r[NcKingaku], "");
    EXPECT_FALSE(navi.HaibunDone);
}

TEST_F(BakenNavi, PaintsAtTheBorders) {
    Config->KitaichiKyochoBorder1 = 200;
    Config->KitaichiKyochoBorder2 = 100;
    Config->KitaichiTohyoHyoukachiKyochoBorder1 = 300;
    Config->KitaichiTohyoHyoukachiKyochoBorder2 = 1;
    const struct {
        int Col;
        const char* Text;
        TNaviPaint Paint;
    } cases[] = {
        {NcKitaichi, "200.0", TNaviPaint::Color1}, {NcKitaichi, "199.9", TNaviPaint::Color2},
        {NcKitaichi, "100.0", TNaviPaint::Color2}, {NcKitaichi, "99.9", TNaviPaint::Window},
        {NcHyoukachi, "300.0", TNaviPaint::Color1}, {NcHyoukachi, "1.0", TNaviPaint::Color2},
        {NcHyoukachi, "0.9", TNaviPaint::Window},   {NcHyoukachi, "", TNaviPaint::Window},
        {NcOdds, "500.0", TNaviPaint::Window},
    };
    for (const auto& c : cases) EXPECT_EQ(TBakenNavi::CellPaint(c.Col, c.Text), c.Paint) << c.Text;
}

TEST_F(BakenNavi, WithoutHitRatesOrOddsNothingIsExtracted) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    // The second argument 0 runs without hit rates: the columns derived from them stay blank while
    // the odds are still filled in.
    ASSERT_EQ(navi.ExecNavi(1, 0, 1, Kind("VMRJRA")), 0);
    for (int col : {NcTekichuRitsu, NcSoneki, NcHyoukachi, NcKitaichi}) EXPECT_EQ(navi.Rows[0][col], "") << col;
    EXPECT_NE(navi.Rows[0][NcOdds], "");
    TChushutsuJokenValues v;
    v.TekichuRitsu.Lower = "0.1";
    EXPECT_EQ(Extract(navi, v), -900);
    EXPECT_EQ(LastBox(), "条件に一致する買い目はありません");
    EXPECT_TRUE(Selected(navi).empty());

    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    ASSERT_EQ(navi.ExecNavi(1, 1, 0, Kind("VMRJRA")), 0);
    Ui.Boxes.clear();
    // With the third argument 0 the run has no odds, and then even conditions without a limit
    // match nothing.
    EXPECT_EQ(Extract(navi, TChushutsuJokenValues{}), -900);
    EXPECT_EQ(LastBox(), "条件に一致する買い目はありません");
}

TEST_F(BakenNavi, NumberRange) {
    for (int u : {1, 2}) R().Members[u].CheckMark[1] = 1;
    for (int u : {1, 2, 3, 4, 5}) R().Members[u].CheckMark[2] = 1;
    // Runner 1 pairs with 2 to 5 and runner 2 with 3 to 5: 4 + 3 = 7 rows, the second group being
    // rows 5 to 7.
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 7);
    TBakenNavi navi;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    // With the flag false the second number is a count: 3 rows from row 5 are rows 5, 6 and 7.
    // With it true the number is the last row, and 5 to 3 runs backwards, which is refused.
    EXPECT_EQ(Extract(navi, TChushutsuJokenValues{}, "5", "3", false), 0);
    EXPECT_EQ(Selected(navi), (std::vector<std::string>{"02-03", "02-04", "02-05"}));
    EXPECT_EQ(Extract(navi, TChushutsuJokenValues{}, "5", "3", true), -900);
    EXPECT_EQ(LastBox(), "№の範囲指定が不正です");
    std::string n1 = "0", n2;
    TJokenField focus{};
    int numberFocus = 0;
    // Called directly to see the out parameters: rows start at 1, so 0 is refused, its text is
    // blanked and numberFocus names the first box.
    EXPECT_EQ(navi.Extract(TChushutsuJoken(), n1, n2, false, focus, numberFocus), -900);
    EXPECT_EQ(LastBox(), "№の値が不正です");
    EXPECT_EQ(n1, "");
    EXPECT_EQ(numberFocus, 1);
}

TEST_F(BakenNavi, SameBracketPairNeedsTwoAvailableRunners) {
    std::vector<int> waku6;
    for (int u = 1; u <= R().TorokuTosu; ++u)
        if (R().Members[u].Wakuban == 6) waku6.push_back(u);
    ASSERT_EQ(waku6.size(), 2u);
    R().ClearKaime(0);
    R().KaimeCount = 0;
    ASSERT_EQ(R().AddKaime(3, 6, 6, 0), 1);
    ASSERT_EQ(R().AddKaime(3, 5, 6, 0), 1);
    TBakenNavi navi;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_EQ(Selected(navi).size(), 2u);
    // Erasing one of bracket 6's two runners leaves WakuUma[6] at 1. The pair 6-6 needs two and is
    // unselected; 5-6 needs one from each bracket and stays.
    ASSERT_EQ(navi.SetKeshi(static_cast<uint8_t>(waku6[0]), true), 0);
    EXPECT_EQ(navi.WakuUma[6], 1);
    EXPECT_EQ(Selected(navi), (std::vector<std::string>{navi.Rows[1][NcKaime]}));
    ASSERT_EQ(navi.SetKeshi(static_cast<uint8_t>(waku6[0]), false), 0);
    EXPECT_EQ(Selected(navi).size(), 2u);
}

TEST_F(BakenNavi, ErasingARunnerUnselectsItsCombinationsAndLowersTheSets) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    navi.AddKitaichiGridRow(4, 0, 5, 80);
    for (int i = 0; i < 3; ++i) navi.AddKitaichiGridRow(4, 29, 0, 0);
    // One set plus three makes 4, the most the model takes; a fifth throws and leaves SetCount as
    // it was.
    EXPECT_THROW(navi.AddKitaichiGridRow(4, 0, 1, 1), ERangeError);
    EXPECT_EQ(navi.SetCount, 4);
    navi.ClearKitaichiGridRows();
    navi.AddKitaichiGridRow(4, 0, 5, 80);
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    ASSERT_EQ(navi.SetKeshi(3, true), 0);
    EXPECT_EQ(Selected(navi), (std::vector<std::string>{"01-02", "01-04", "02-04"}));
    EXPECT_EQ(navi.Sets[1].Tensu, 3);
    EXPECT_EQ(navi.Totals.KaimeCount, "3");
    // The title click ticks every runner, then unticks them all.
    ASSERT_EQ(navi.ToggleAllKeshi(), 0);
    EXPECT_TRUE(Selected(navi).empty());
    EXPECT_EQ(navi.Sets[1].Tensu, 0);
    // Runner 3 was already ticked before the first click, which ticked the rest rather than
    // inverting; this one clears them all, 3 included, and the 5 bets return.
    ASSERT_EQ(navi.ToggleAllKeshi(), 0);
    EXPECT_EQ(Selected(navi).size(), 5u);
    // A runner erased on the race card cannot be changed here.
    R().Members[4].CheckMark[4] = 1;
    // CheckMark[4] carries the card's erasure; the model takes it over into KeshiFlag when it
    // runs, so ExecNavi must follow the mark.
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_FALSE(navi.CanToggleKeshi(4));
    EXPECT_EQ(navi.KeshiFlag[4], 1);
}

TEST_F(BakenNavi, StakeEntry) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    navi.HaibunDone = true;
    // Each entry fails for its own reason: 150 is no multiple of 100, abc no number, 2.5 not
    // whole, -200 negative. A refused entry changes neither the row nor HaibunDone.
    for (const char* bad : {"150", "abc", "2.5", "-200"}) {
        EXPECT_EQ(navi.SetStake(0, bad), -900) << bad;
        EXPECT_EQ(LastBox(), "購入金額は100円単位でなければなりません");
    }
    EXPECT_EQ(navi.Rows[0][NcKingaku], "");
    EXPECT_TRUE(navi.HaibunDone);
    ASSERT_EQ(navi.SetStake(0, "200"), 0);
    EXPECT_EQ(navi.Rows[0][NcHaraimodoshi], std::to_string(PayoutFromOdds(navi.RowOdds[0], 200)));
    EXPECT_FALSE(navi.HaibunDone);
    EXPECT_EQ(navi.Totals.KonyuKingaku, "200");
    // With one stake the weighted mean is that row's own value; the row's text carries two more
    // characters, which are cut before the percent sign is added.
    EXPECT_EQ(navi.Totals.Kitaichi, navi.Rows[0][NcKitaichiValue].substr(0, navi.Rows[0][NcKitaichiValue].size() - 2) + "%");
    // An empty text takes the stake back. The stake total then reads 0, but the expected value is
    // blank since there is nothing to weight by.
    ASSERT_EQ(navi.SetStake(0, ""), 0);
    EXPECT_EQ(navi.Totals.KonyuKingaku, "0");
    EXPECT_EQ(navi.Totals.Kitaichi, "");
}

TEST_F(BakenNavi, EmptyBetListLeavesEmptyTotals) {
    // An empty list is not an error: the run returns 0 and the totals are blank, unlike the 0
    // shown once a list's only stake is removed.
    R().KaimeCount = 0;
    TBakenNavi navi;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_TRUE(navi.Rows.empty());
    EXPECT_EQ(navi.Totals.KaimeCount, "");
    EXPECT_EQ(navi.Totals.KonyuKingaku, "");
    EXPECT_EQ(navi.SelectedCount, 0);
}

TEST_F(BakenNavi, MethodTexts) {
    // A method number is read together with the bet type: 0 is a formation for type 3 but nameless
    // for type 5, and 239 differs between types 7 and 8. Nameless pairs give an empty text.
    const struct {
        uint8_t Type, Method;
        const char* Text;
    } cases[] = {
        {3, 0, "フォーメーション"}, {4, 29, "総流し"},     {5, 13, "フォーメーション"}, {5, 0, ""},
        {6, 3, "裏表"},             {6, 39, "裏表総流し"}, {7, 239, "2頭軸総流し"},     {8, 9, "ボックス"},
        {8, 138, "2頭軸マルチ"},    {8, 239, "2･3着総流し"}, {1, 0, ""},                {8, 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TBakenNavi::GetHoshikiName(c.Type, c.Method), c.Text);
}

TEST_F(BakenNavi, SetSwitchRebuildsTheListOfTheSet) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    navi.AddKitaichiGridRow(4, 0, 5, 80);
    navi.AddKitaichiGridRow(5, 13, 0, 0);
    R().Members[1].CheckMark[3] = 1;
    R().Members[2].CheckMark[3] = 1;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    navi.HaibunDone = true;
    // Set 2 is of type 5, so ワイド in the first row shows that the list was rebuilt rather than kept
    // from set 1.
    ASSERT_EQ(navi.SelectKitaichiSet(2), 0);
    EXPECT_EQ(navi.ShownSet, 2);
    EXPECT_FALSE(navi.HaibunDone);
    ASSERT_FALSE(navi.Rows.empty());
    EXPECT_EQ(navi.Rows[0][NcKakeshiki], "ワイド");
}

// The fetch happens on the navigation's race; the card returns to its own.
TEST_F(BakenNavi, RefetchShowsTheNavigationsRaceMeanwhile) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    navi.RaceInfo.OddsDataKubun = "1";
    Card->Load(0);
    for (int result : {0, -1}) {
        SCOPED_TRACE(result);
        Card->Shown.clear();
        std::vector<uint8_t> fetched;
        // Runs inside RefetchOdds, where the half-way state can be seen: model busy, stake entry
        // refused, card on race 11.
        JVSokuhoOddsRequest().RequestSokuhoOdds = [&](const std::string&, uint8_t no, TDateTime) {
            fetched.push_back(no);
            // Meanwhile the other steps refuse.
            EXPECT_TRUE(navi.Busy());
            EXPECT_EQ(navi.SetStake(0, "100"), -900);
            EXPECT_EQ(Card->Race->RaceNo, 11);
            return result;
        };
        Ui.Boxes.clear();
        EXPECT_EQ(navi.RefetchOdds(), result == 0 ? 0 : -900);
        EXPECT_EQ(fetched, (std::vector<uint8_t>{11}));
        // Position 1 for the fetch, then back to 0; this holds when the fetch fails as well.
        EXPECT_EQ(Card->Shown, (std::vector<int32_t>{1, 0}));
        EXPECT_EQ(Card->Race->RaceNo, 10);
        if (result != 0) {
            EXPECT_EQ(LastBox(), "オッズデータを取得できませんでした");
        }
        EXPECT_EQ(Ui.BusyDepth, 0);
        EXPECT_FALSE(navi.Busy());
    }
    JVSokuhoOddsRequest() = {};
    EXPECT_EQ(navi.RefetchOdds(), -900);
    EXPECT_EQ(LastBox(), "JV-Linkがインストールされていません");
    // The request hook is still empty here, so getting the message about final odds shows that
    // they are checked before the hook.
    navi.RaceInfo.OddsDataKubun = "4";
    EXPECT_EQ(navi.RefetchOdds(), -900);
    EXPECT_EQ(LastBox(), "すでに確定オッズを表示中です");
}

TEST_F(BakenNavi, ClosedRaceCardWarns) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    NaviRaceCard() = nullptr;
    // The plus turns each lambda into a plain function pointer; without it the three have
    // different types and the list cannot be deduced.
    for (auto step : {+[](TBakenNavi& n) { return n.SwitchOddsKind(); },
                      +[](TBakenNavi& n) { return n.SetKeshi(3, true); },
                      +[](TBakenNavi& n) { return n.CalcTotal(); }}) {
        Ui.Boxes.clear();
        EXPECT_EQ(step(navi), -900);
        EXPECT_EQ(LastBox(), "出馬表が開かれていません");
    }
}

TEST_F(BakenNavi, OddsKindSwitchRecaptions) {
    MarkUmaren();
    ASSERT_EQ(R().MakeCheckKaime(4, 0), 5);
    TBakenNavi navi;
    ASSERT_EQ(navi.ExecNavi(1, 1, 1, Kind("VMRJRA")), 0);
    EXPECT_STREQ(TBakenNavi::OddsButtonCaption(), "予測ｵｯｽﾞ表示");
    ASSERT_EQ(navi.SwitchOddsKind(), 0);
    EXPECT_EQ(Config->DisplayOddsKubun, 1);
    // The button names the kind a click would switch to, the column the kind now shown.
    EXPECT_STREQ(TBakenNavi::OddsButtonCaption(), "ﾘｱﾙｵｯｽﾞ表示");
    EXPECT_STREQ(TBakenNavi::OddsColumnCaption(), "予測ｵｯｽﾞ");
    std::string text;
    double odds = 0, rate = 0, hyouka = 0;
    R().GetKaimeOdds(4, 1, 2, 0, text, odds, rate, hyouka);
    EXPECT_EQ(navi.Rows[0][NcOdds], Fixed1(odds));
}

}  // namespace
