// The race card's check marks, voting bar and hand-over on small hand-made
// races, with the navigation, the IPAT pad and the pack vote recording.
#include <gtest/gtest.h>

#include "../race/RaceTestSupport.h"
#include "DenmaTestSupport.h"
#include "platform/GridCells.h"
#include "screens/ClassDenmaCheck.h"
#include "screens/ClassDenmaGrids.h"

namespace {

// Drops what the grids report to the window; the tests read the grid cells through grids->Main()
// instead.
struct TGridsView : TDenmaGridsView {
    void SetStatusPanel(int, const std::string&) override {}
    void SetDisplayOddsButton(bool, const std::string&) override {}
    void SetSisuDataKubunLabel(const std::string&, int32_t) override {}
};

// Records what the voting bar shows and, in the other direction, supplies the filter rows that
// btnUmabanCheckClick reads. A test fills Filters before the click and reads the remaining fields
// after it.
struct TCheckView : TDenmaCheckView {
    std::string Tensu;
    std::vector<std::string> KakeshikiItems;
    int KakeshikiIndex = -1;
    std::array<TUmabanFilterRow, 3> Filters{};
    // The filter row that was last given the focus, counted from 1; 0 means no row was.
    int Focused = 0;
    bool Tohyo1 = false, Tohyo2 = false;
    void SetTohyo2Visible(bool) override {}
    void SetPackControlsVisible(bool) override {}
    void SetMultiBox(bool, bool) override {}
    void SetUmabanCheckVisible(bool) override {}
    void SetTohyoEnabled(bool t1, bool t2) override { Tohyo1 = t1, Tohyo2 = t2; }
    void SetKakeshikiItems(const std::vector<std::string>& items, int index) override {
        KakeshikiItems = items;
        KakeshikiIndex = index;
    }
    void SetPackTensu(const std::string& text) override { Tensu = text; }
    void SetFilterRows(const std::array<bool, 3>&, const std::array<std::string, 3>&) override {}
    // Rows count from 1 here and from 0 in Filters, so row 2 reads Filters[1]. A row outside 1 to
    // 3 throws from at() and fails the test.
    TUmabanFilterRow FilterRow(int row) const override { return Filters.at(static_cast<size_t>(row - 1)); }
    void FocusKitaichiFrom(int row) override { Focused = row; }
};

// Builds presenter, grids and check on one race, in that order, since each is constructed from the
// ones before it. Tests act through Click, Method or the check's handlers, then look at the race's
// marks, the grid cells, the view fields and the calls collected by the hooks.
class DenmaCheck : public TRaceFixture {
protected:
    DenmaCheck() {
        Log->SetShowDialog(false);
        LoadCatalogue();
        // The combo needs a selected item before SelectSisuCode runs below, because the view's
        // SisuComboText reads its text from here.
        view.Combo.Items = {"Valmor「中央」"};
        view.Combo.ItemIndex = 0;
        // Each hook appends to its own vector, so a test can tell how often a hand-over happened
        // and which of the three targets it went to.
        hooks.CallBakenNavi = [this](const TDenmaNaviCall& c) { navi.push_back(c); };
        hooks.ShowIpatStandard = [this](const _TohyoYoko& y) { ipat.push_back(y); };
        hooks.CallPackTohyo = [this](const TDenmaPackLine& l) { pack.push_back(l); };
        presenter = std::make_unique<TDenmaPresenter>(view, view, hooks);
        TRace& race = Race();
        race.KeibajoCode = "05";
        race.KaisaiDate = EncodeDate(2024, 6, 2);
        race.RaceNo = 11;
        race.Kyori = 1600;
        // Eight runners: brackets 1 and 2 hold two each, 3-6 one each.
        SetRunners(race, {1, 1, 2, 2, 3, 4, 5, 6});
        // Every bet type starts on sale; tests close single types by setting their flag to 0, for
        // example index 3 for 枠連 or 6 for 馬単.
        race.HatsubaiFlag.Fill(1);
        race.CalcWakuAndHeikinTekichuRitsu();
        presenter->SelectSisuCode();
        grids = std::make_unique<TDenmaGrids>(race, gridsView);
        check = std::make_unique<TDenmaCheck>(*presenter, *grids, checkView);
        // The callback uses check, so check has to exist before anything can make the grids call
        // it. For that reason it is set after check is built and before SetupColumns lays out the
        // grid.
        grids->SetPackColumns = [this](uint8_t k, uint8_t h) { check->SetPackColumns(k, h); };
        grids->SetupColumns();
        grids->SetMainHeaders(0, 0);
        check->ResetSelections();
    }
    TRace& Race() { return presenter->Race(); }
    // A click on a check box as the grid makes it: the box flips first.
    void Click(int col, int row) {
        // Taken by reference, so when the handler refuses a click and resets the box, the test
        // sees the reset in the same grid cell.
        TRichCell& cell = grids->Main().Cell(col, row);
        cell.Checked = !cell.Checked;
        check->grdDenmaMainCheckBoxClick(col, row, cell.Checked);
    }
    // Chooses the voting method and then, unless kakeshiki is 0, the bet type. With 0 the type
    // that cboHoshikiChange picked by itself stays, which the ﾌｫｰﾒｰｼｮﾝ cases below depend on.
    void Method(int hoshiki, uint8_t kakeshiki = 0) {
        check->cboHoshikiChange(hoshiki);
        if (kakeshiki == 0) return;
        const std::vector<uint8_t>& list = check->KakeshikiList();
        const auto it = std::find(list.begin(), list.end(), kakeshiki);
        // The combo handler takes a position in the current list, not the bet type's number, and
        // the list depends on the method and on what is on sale. A type missing from it ends this
        // helper with a failure, but the calling test goes on.
        ASSERT_NE(it, list.end());
        check->cboKakeshikiChange(static_cast<int>(it - list.begin()));
    }
    // Texts of the message boxes since Ui.Boxes was last cleared, in order. Comparing the whole
    // list also catches an extra box.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const TScriptedUi::TBox& b : Ui.Boxes) texts.push_back(b.Text);
        return texts;
    }

    TFakeDenmaView view;
    TGridsView gridsView;
    TCheckView checkView;
    TDenmaHooks hooks;
    std::vector<TDenmaNaviCall> navi;
    std::vector<_TohyoYoko> ipat;
    std::vector<TDenmaPackLine> pack;
    // Destruction runs from the bottom up, so check goes first, then grids, then the presenter
    // they were built from.
    std::unique_ptr<TDenmaPresenter> presenter;
    std::unique_ptr<TDenmaGrids> grids;
    std::unique_ptr<TDenmaCheck> check;
};

// ---- Clicks ----

TEST_F(DenmaCheck, CheckBoxesAndHorseNumberUnderTsujo) {
    // Under this method columns 3 to 6 stand for CheckMark[1] to CheckMark[4], so column 6 sets
    // mark 4.
    Click(6, 1);
    EXPECT_EQ(Race().Members[1].CheckMark[4], 1);
    Click(3, 1);  // 1着 clears 消
    EXPECT_EQ(Race().Members[1].CheckMark[1], 1);
    EXPECT_EQ(Race().Members[1].CheckMark[4], 0);
    EXPECT_FALSE(grids->Main().Cell(6, 1).Checked);

    // Column 2 is the horse number: one click sets marks 1 to 3 together and the next clears them.
    check->grdDenmaMainClickCell(2, 2);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Race().Members[2].CheckMark[i], 1) << i;
    check->grdDenmaMainClickCell(2, 2);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Race().Members[2].CheckMark[i], 0) << i;

    // A scratched runner's box springs back.
    Race().Members[3].ScratchFlag = 1;
    // Refusal has to show in both places: the grid cell that Click had already flipped, and the
    // race's mark, which must stay 0.
    Click(3, 3);
    EXPECT_FALSE(grids->Main().Cell(3, 3).Checked);
    EXPECT_EQ(Race().Members[3].CheckMark[1], 0);
}

TEST_F(DenmaCheck, BracketClicksStepTheirStates) {
    struct TCase {
        // Row is any runner of the bracket, and States are the values expected after successive
        // clicks. Both lists end at 0, so the brackets are clear again for the header checks that
        // follow.
        int Row;
        std::vector<int> States;
    } cases[] = {{1, {1, 2, 0}}, {5, {1, 0}}};  // bracket 1 holds two runners, bracket 3 one
    for (const TCase& c : cases) {
        const uint8_t waku = Race().Members[c.Row].Wakuban;
        for (int expected : c.States) {
            check->grdDenmaMainClickCell(0, c.Row);
            EXPECT_EQ(Race().WakuCheck[waku], expected) << "row " << c.Row;
            // The picture follows the state number while 枠連 is on sale; further down the same
            // click gives picture 3 although the state is 1.
            EXPECT_EQ(grids->Main().Cell(0, c.Row).PictureState, expected);
        }
    }
    // Without 枠連 on sale the header does nothing, a bracket click still steps.
    Race().HatsubaiFlag[3] = 0;
    check->grdDenmaMainClickCell(0, 0);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(Race().WakuCheck[k], 0);
    check->grdDenmaMainClickCell(0, 5);
    EXPECT_EQ(Race().WakuCheck[3], 1);
    EXPECT_EQ(grids->Main().Cell(0, 5).PictureState, 3);  // not selectable
    // On sale: the header checks every bracket, the pair where it has two.
    Race().HatsubaiFlag[3] = 1;
    Config->WakuClickZorome = true;
    // Bracket 3 still has state 1 from the click above, yet the header's first click checks
    // everything instead of clearing. The second click then clears it all.
    check->grdDenmaMainClickCell(0, 0);
    EXPECT_EQ(Race().WakuCheck[1], 2);
    EXPECT_EQ(Race().WakuCheck[3], 1);
    EXPECT_EQ(Race().WakuCheck[7], 0);  // no runners
    check->grdDenmaMainClickCell(0, 0);
    EXPECT_EQ(Race().WakuCheck[1], 0);
}

TEST_F(DenmaCheck, HeadersKeepTheirOwnTogglesAndPartnersSkipAxisRows) {
    // Column 4's first click must set its marks even though column 3's header was clicked just
    // before. With one toggle shared by both, that click would have cleared column 4, and the
    // third click would have set column 3 again.
    check->grdDenmaMainClickCell(3, 0);
    check->grdDenmaMainClickCell(4, 0);
    check->grdDenmaMainClickCell(3, 0);  // column 3's second click clears it
    for (int r = 1; r <= 8; ++r) {
        EXPECT_EQ(Race().Members[r].CheckMark[1], 0) << r;
        EXPECT_EQ(Race().Members[r].CheckMark[2], 1) << r;
    }
    check->grdDenmaMainClickCell(4, 0);
    EXPECT_EQ(Race().Members[1].CheckMark[2], 0);

    Method(TDenmaCheck::Jiku1, 7);
    Click(3, 2);  // axis
    check->grdDenmaMainClickCell(3, 0);  // an axis column's header does nothing
    EXPECT_FALSE(check->Ticked(3, 1));
    check->grdDenmaMainClickCell(4, 0);
    // Runner 2 is the axis, so the partner header leaves its row out and ticks the other seven.
    EXPECT_FALSE(check->Ticked(4, 2));
    for (int r : {1, 3, 8}) EXPECT_TRUE(check->Ticked(4, r)) << r;
    // Seven partners taken two at a time give 7 x 6 / 2 = 21.
    EXPECT_EQ(checkView.Tensu, "21");  // pairs of the seven partners
}

TEST_F(DenmaCheck, CorrectionBoundsAndReRanking) {
    const int kind = presenter->SisuIndex();
    // The kind is used as an array index below, so a failed selection has to stop the test here.
    ASSERT_GE(kind, 0);
    Config->DenmaHoseiNyuryoku = true;
    grids->SetSelectedSisu(kind, "VMRJRA", "Valmor「中央」", "Valmor");
    const int p1 = grids->Col(P1);
    // Values 50, 60 and 70 for runners 1, 2 and 3. By value runner 1 would be last of the three,
    // which is why its rank of 1 set below is out of step until the re-ranking.
    for (int r = 1; r <= 3; ++r) Race().Members[r].SisuValue[kind] = 40 + 10 * r;
    Race().Members[1].SisuRank[kind] = 1;  // as a win-rate ranking had left it
    Race().Members[3].SisuRank[kind] = 3;
    struct TCase {
        const char* Text;
        bool Accepted;
        const char* Box;
    } cases[] = {{"-50.1", false, "-50.0未満の値は入力できません"},
                 {"999.1", false, "999.0を超える値は入力できません"},
                 {"-50", true, nullptr},
                 {"abc", true, nullptr}};
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        // The validator may rewrite its argument, so each case hands over a fresh string.
        std::string value = c.Text;
        EXPECT_EQ(check->grdDenmaMainCellValidate(p1, 2, value), c.Accepted) << c.Text;
        EXPECT_EQ(Ui.Boxes.size(), c.Box ? 1u : 0u) << c.Text;
        if (c.Box) {
            EXPECT_EQ(Ui.Boxes[0].Text, c.Box);
        }
    }
    // The accepted -50 of the case before has been overwritten, so the 0 comes from reading "abc"
    // and is not merely the starting value.
    EXPECT_EQ(Race().Members[2].HoseiValue[kind], 0);  // "abc" reads 0
    std::string value = "30";
    ASSERT_TRUE(check->grdDenmaMainCellValidate(p1, 1, value));
    // The accepted text is rewritten to one decimal place, and the correction is marked as
    // modified for this kind.
    EXPECT_EQ(value, "30.0");
    EXPECT_TRUE(Race().HoseiModified[kind]);
    // 50 + 30 now leads 70 and 60.
    EXPECT_EQ(Race().Members[1].SisuRank[kind], 1);
    // The corrected order is 80, 70, 60 for runners 1, 3 and 2.
    EXPECT_EQ(Race().Members[3].SisuRank[kind], 2);
    EXPECT_EQ(Race().Members[2].SisuRank[kind], 3);
}

TEST_F(DenmaCheck, RightClicksRememberTheirContext) {
    TMemberInfo& m = Race().Members[3];
    m.Bamei = "テストホース";
    m.KettoTorokuBango = 2021100003;
    m.KishuName = "騎手一";
    m.KishuCode = 1234;
    m.ChokyoshiName = "調教一";
    m.ChokyoshiCode = 567;
    // One array is reused for all the clicks: entries 0 to 4 are the captions for ranks A to E,
    // entry 5 the removal.
    std::array<std::string, 6> captions;
    EXPECT_EQ(check->grdDenmaMainRightClickCell(7, 3, captions), TDenmaPopup::MarkHorse);
    EXPECT_EQ(captions[0], "テストホースをランクAに設定");
    EXPECT_EQ(captions[5], "テストホースをランクから削除");
    EXPECT_EQ(check->Context().KettoTorokuBango, 2021100003);
    EXPECT_EQ(check->Context().HorseRow, 3);
    EXPECT_EQ(check->grdDenmaMainRightClickCell(9, 3, captions), TDenmaPopup::MarkKishu);
    EXPECT_EQ(captions[4], "騎手一をランクEに設定");
    EXPECT_EQ(check->Context().KishuCode, 1234);
    // The auxiliary grid has its own columns: 3 is the trainer there, while column 3 of the main
    // grid is a check box.
    EXPECT_EQ(check->grdDenmaHojoRightClickCell(3, 3, captions), TDenmaPopup::MarkChokyoshi);
    EXPECT_EQ(captions[1], "調教一をランクBに設定");
    EXPECT_EQ(check->Context().ChokyoshiCode, 567);
    EXPECT_EQ(check->grdDenmaHojoRightClickCell(2, 3, captions), TDenmaPopup::None);
    // Row 0 is the header, so the context keeps the column clicked and no runner is needed.
    EXPECT_EQ(check->grdDenmaMainRightClickCell(12, 0, captions), TDenmaPopup::FixedCol);
    EXPECT_EQ(check->Context().HeaderCol, 12);
    // An empty past cell opens nothing.
    EXPECT_EQ(check->grdDenmaMainRightClickCell(grids->Col(P9), 3, captions), TDenmaPopup::None);
    EXPECT_EQ(check->grdDenmaMainRightClickCell(4, 3, captions), TDenmaPopup::None);
}

// ---- Voting bar ----

TEST_F(DenmaCheck, TicketCounts) {
    // Count is without multi and MultiCount with it; -1 skips the multi step. Type 8 with axis 5
    // and partners 1, 2, 3 gives 3 x 2 = 6 orders, and multi lets the axis take any of three
    // places, so 18. A formation of type 6 with {1, 2} and {2, 3} gives 4 pairs less 2-2, so 3.
    // For Nagashi12, multi counts all 6 orders of each of its 2 combinations, so 12.
    struct TCase {
        int Hoshiki;
        uint8_t Kakeshiki;
        std::vector<std::pair<int, int>> Ticks;  // column, row
        int Count, MultiCount;
    } cases[] = {
        {TDenmaCheck::Nagashi1, 8, {{3, 5}, {4, 1}, {4, 2}, {4, 3}}, 6, 18},
        {TDenmaCheck::Nagashi2, 6, {{3, 3}, {4, 1}, {4, 4}}, 2, 4},
        {TDenmaCheck::Box, 8, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}, 24, -1},
        {TDenmaCheck::Box, 7, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}, 4, -1},
        {TDenmaCheck::Box, 4, {{3, 1}, {3, 2}, {3, 3}}, 3, -1},
        {TDenmaCheck::Formation, 6, {{3, 1}, {3, 2}, {4, 2}, {4, 3}}, 3, -1},
        {TDenmaCheck::Formation, 7, {{3, 1}, {4, 2}, {4, 3}, {5, 3}, {5, 4}}, 3, -1},
        {TDenmaCheck::Nagashi, 5, {{3, 2}, {4, 1}, {4, 2}, {4, 5}}, 2, -1},
        {TDenmaCheck::Jiku2, 7, {{3, 1}, {3, 2}, {4, 3}, {4, 4}}, 2, -1},
        {TDenmaCheck::Nagashi3, 8, {{3, 1}, {4, 2}, {4, 3}}, 2, 6},
        {TDenmaCheck::Nagashi12, 8, {{3, 3}, {4, 5}, {5, 1}, {5, 7}}, 2, 12},
        {TDenmaCheck::Nagashi23, 8, {{3, 3}, {4, 5}, {5, 1}}, 1, 6},
    };
    for (const TCase& c : cases) {
        // Choosing the method has to drop the ticks of the case before. Two Box cases click the
        // same four runners, and a tick left over would be switched off by the second click.
        Method(c.Hoshiki, c.Kakeshiki);
        for (const auto& [col, row] : c.Ticks) Click(col, row);
        EXPECT_EQ(check->PackTensu(), c.Count) << c.Hoshiki << "/" << int(c.Kakeshiki);
        EXPECT_EQ(checkView.Tensu, std::to_string(c.Count));
        if (c.MultiCount >= 0) {
            check->chkMultiClick(true);
            EXPECT_EQ(check->PackTensu(), c.MultiCount) << c.Hoshiki << "/" << int(c.Kakeshiki);
            // Multi is switched off again so that the next case's first count is the plain one.
            check->chkMultiClick(false);
        }
    }
    // The Nagashi case also clicks partner 2 on the axis's own row; it adds no ticket, and it must
    // not open a message either.
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(DenmaCheck, ColumnRulesAndLayouts) {
    // A third axis of 軸2頭流し is undone without a recount.
    Method(TDenmaCheck::Jiku2, 7);
    Click(3, 1);
    Click(3, 2);
    Click(4, 5);
    ASSERT_EQ(check->PackTensu(), 1);
    // Emptied so that a recount would show: the count would still be 1, and an unchanged "1" could
    // not be told from a rewritten one.
    checkView.Tensu.clear();
    Click(3, 3);
    EXPECT_FALSE(check->Ticked(3, 3));
    EXPECT_FALSE(grids->Main().Cell(3, 3).Checked);
    EXPECT_EQ(checkView.Tensu, "");  // no recount
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"この列に2頭以上は指定できません"});
    // Sets the third axis without a click, so the rule itself is tested: it returns -900 and takes
    // the tick back, leaving axes 1 and 2 with partner 5 as the one ticket.
    check->SetTick(3, 3, true);
    EXPECT_EQ(check->CheckPackColumnRule(3, 3, true), -900);
    EXPECT_FALSE(check->Ticked(3, 3));
    EXPECT_EQ(check->PackTensu(), 1);

    // A pair without a layout keeps the one shown.
    Ui.Boxes.clear();
    // Arguments are bet type, then method. Type 4 has no layout with Nagashi1, so the two-axis
    // layout from the start of the test must survive, header text included.
    check->SetPackColumns(4, TDenmaCheck::Nagashi1);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"この賭式－方式の組み合わせは使用できません"});
    EXPECT_EQ(grids->Main().Text(3, 0), "軸");
    EXPECT_EQ(check->ColKind(3), TPackColKind::TwoAxes);

    // A single axis bars its row from the other columns until it is unticked.
    Method(TDenmaCheck::Nagashi1, 6);
    Click(3, 2);
    // The axis is on row 2, so row 2 is closed in the partner column while row 1 stays open.
    EXPECT_FALSE(check->grdDenmaMainCanEditCell(4, 2));
    EXPECT_TRUE(check->grdDenmaMainCanEditCell(4, 1));
    Click(3, 4);  // moves the axis
    EXPECT_FALSE(check->Ticked(3, 2));
    EXPECT_TRUE(check->grdDenmaMainCanEditCell(4, 2));
    EXPECT_FALSE(check->grdDenmaMainCanEditCell(4, 4));
    // A second click on the axis removes it, and with no axis left no row is barred in columns 3
    // to 5.
    Click(3, 4);
    for (int r = 1; r <= 8; ++r)
        for (int col = 3; col <= 5; ++col) EXPECT_TRUE(check->grdDenmaMainCanEditCell(col, r)) << col << "/" << r;

    // A stored 馬連 not on sale: ﾌｫｰﾒｰｼｮﾝ takes ワイド.
    Config->DenmaPackTohyoKakeshiki = 4;
    Race().HatsubaiFlag[4] = 0;
    Method(TDenmaCheck::Formation);
    EXPECT_EQ(checkView.KakeshikiItems, (std::vector<std::string>{"ワイド", "馬単", "３連複", "３連単"}));
    EXPECT_EQ(check->Kakeshiki(), 5);
    // The replacement is also written back to the settings, so the stored type changes from 4 to
    // 5. Type 8 below is on sale and is kept.
    EXPECT_EQ(Config->DenmaPackTohyoKakeshiki, 5);
    Config->DenmaPackTohyoKakeshiki = 8;
    Method(TDenmaCheck::Formation);
    EXPECT_EQ(check->Kakeshiki(), 8);

    // ﾌｫｰﾒｰｼｮﾝ: a horse-number click ticks its row in the three columns of ３連単.
    check->grdDenmaMainClickCell(2, 3);
    for (int col = 3; col <= 5; ++col) EXPECT_TRUE(check->Ticked(col, 3));
}

TEST_F(DenmaCheck, UmabanCheckFilters) {
    const int kind = presenter->SisuIndex();
    Ui.Boxes.clear();
    // Lower and upper limits are both 50, and since the upper one is exclusive no value could
    // match. The entry is index 1, so the focus goes to row 2.
    checkView.Filters[1] = {0, "", "50", "50"};
    check->btnUmabanCheckClick();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"単勝期待値の値が不正です"});
    EXPECT_EQ(checkView.Focused, 2);

    // Win rates 5 %, 20 %, 40 % against the average 12.5 % x 1.0; 単勝
    // expected values 100 % and up, below 300 %.
    const double rates[] = {5, 20, 40};
    // Odds are in tenths: 300 means 30.0. Runner 1 thus has 5 % x 30.0 = 150 %, inside the value
    // range, and is rejected by its win rate alone.
    const int odds[] = {300, 60, 80};
    for (int r = 1; r <= 3; ++r) {
        Race().Members[r].TanshoRitsu[kind] = Currency::FromDouble(rates[r - 1]);
        Race().KumibanTable.Tansho[r].Odds = odds[r - 1];
    }
    checkView.Filters = {TUmabanFilterRow{0, "1.0", "100", "300"}, TUmabanFilterRow{}, TUmabanFilterRow{}};
    Ui.Boxes.clear();
    check->btnUmabanCheckClick();
    EXPECT_TRUE(Ui.Boxes.empty());
    EXPECT_FALSE(check->Ticked(3, 1));  // rate too low
    EXPECT_TRUE(check->Ticked(3, 2));   // 20 % x 6.0 = 120 %
    EXPECT_FALSE(check->Ticked(3, 3));  // 40 % x 8.0 = 320 %
    // A match has to reach the race's own mark as well as the tick in the grid.
    EXPECT_EQ(Race().Members[2].CheckMark[1], 1);
}

// ---- Hand-over ----

TEST_F(DenmaCheck, KaimeSetTable) {
    using P = TDenmaCheck::TKaimeRowPlan;
    // Each plan lists up to four sets as {bet type, method}, and {0, 0} marks an unused slot.
    // Tohyo is the plan for button 1, TohyoNext the one for button 2. Two 1着 checks alone use
    // pattern 1000, whose first plan {1, 0}, {6, 19}, {8, 19} appears again in
    // HandOverMessagesAndGaps.
    struct TCase {
        int Pattern;
        P Tohyo, TohyoNext;
    } table[] = {
        {10, {{{2, 0}, {5, 39}, {7, 39}, {8, 38}}}, {{{8, 39}, {2, 0}, {5, 39}, {7, 39}}}},
        {11, {{{5, 39}, {2, 0}, {7, 39}, {0, 0}}}, {{{8, 39}, {2, 0}, {5, 39}, {7, 39}}}},
        {100, {{{4, 29}, {6, 39}, {8, 29}, {3, 29}}}, {{{6, 29}, {8, 29}, {0, 0}, {0, 0}}}},
        {101, {{{4, 29}, {6, 39}, {8, 29}, {3, 29}}}, {{{6, 29}, {8, 29}, {0, 0}, {0, 0}}}},
        {110, {{{5, 23}, {7, 239}, {8, 238}, {0, 0}}}, {{{8, 239}, {0, 0}, {0, 0}, {0, 0}}}},
        {111, {{{7, 239}, {5, 23}, {8, 238}, {0, 0}}}, {{{8, 239}, {0, 0}, {0, 0}, {0, 0}}}},
        {1000, {{{1, 0}, {6, 19}, {8, 19}, {0, 0}}}, {{{6, 19}, {1, 0}, {8, 19}, {0, 0}}}},
        {1001, {{{6, 19}, {1, 0}, {8, 19}, {0, 0}}}, {{{6, 19}, {1, 0}, {8, 19}, {0, 0}}}},
        {1010, {{{5, 13}, {7, 139}, {8, 138}, {0, 0}}}, {{{8, 139}, {0, 0}, {0, 0}, {0, 0}}}},
        {1011, {{{7, 139}, {5, 13}, {8, 138}, {0, 0}}}, {{{8, 139}, {0, 0}, {0, 0}, {0, 0}}}},
        {1100, {{{4, 0}, {6, 3}, {8, 12}, {3, 0}}}, {{{6, 0}, {8, 129}, {0, 0}, {0, 0}}}},
        {1101, {{{7, 129}, {5, 12}, {4, 0}, {8, 128}}}, {{{8, 129}, {6, 0}, {0, 0}, {0, 0}}}},
        {1110, {{{7, 0}, {8, 9}, {0, 0}, {0, 0}}}, {{{8, 0}, {7, 0}, {0, 0}, {0, 0}}}},
        {1111, {{{7, 0}, {8, 9}, {0, 0}, {0, 0}}}, {{{8, 0}, {7, 0}, {0, 0}, {0, 0}}}},
    };
    for (const TCase& c : table) {
        P plan{};
        ASSERT_TRUE(TDenmaCheck::KaimeSetPlan(c.Pattern, 1, plan));
        EXPECT_EQ(plan, c.Tohyo) << c.Pattern;
        ASSERT_TRUE(TDenmaCheck::KaimeSetPlan(c.Pattern, 2, plan));
        EXPECT_EQ(plan, c.TohyoNext) << c.Pattern;
    }
    P plan{};
    // Patterns without a plan are refused: 1, 0 and 1112, one past the last pattern of the table.
    for (int pattern : {1, 0, 1111 + 1}) EXPECT_FALSE(TDenmaCheck::KaimeSetPlan(pattern, 1, plan));
}

// Reduces a call to its {bet type, method} pairs, so the rows compare directly with the plans
// above; ticket counts are checked separately.
std::vector<std::pair<int, int>> Kinds(const TDenmaNaviCall& call) {
    std::vector<std::pair<int, int>> rows;
    for (const TDenmaKaimeSet& s : call.Rows) rows.emplace_back(s.Kakeshiki, s.Hoshiki);
    return rows;
}

TEST_F(DenmaCheck, HandOverToTheNavigation) {
    // 1110 with 投票→: one winner pick, one place pick.
    Click(3, 1);
    Click(4, 2);
    Click(5, 2);
    Click(5, 3);  // runner 3: 3着 only, a mixed pick
    check->btnTohyo2Click();
    ASSERT_EQ(navi.size(), 1u);
    // With the mixed pick on runner 3 the sets are those of pattern 1110 in the table. Once it is
    // removed, one winner pick and one place pick are left, and the same button gives the more
    // specific sets 159, 12 and 129.
    EXPECT_EQ(Kinds(navi[0]), (std::vector<std::pair<int, int>>{{8, 0}, {7, 0}}));
    Click(5, 3);
    check->btnTohyo2Click();
    ASSERT_EQ(navi.size(), 2u);
    EXPECT_EQ(navi[1].NaviKubun, 2);
    EXPECT_EQ(Kinds(navi[1]), (std::vector<std::pair<int, int>>{{8, 159}, {5, 12}, {7, 129}}));
    for (const TDenmaKaimeSet& s : navi[1].Rows) EXPECT_GT(s.Tensu, 0);
    // Row 1 is the race's bet list.
    EXPECT_EQ(Race().KaimeCount, navi[1].Rows[0].Tensu);
    // The hand-over must leave the presenter idle and the windows enabled, or the card would stay
    // locked afterwards.
    EXPECT_TRUE(presenter->Busy() == false && view.WindowsEnabled);

    // Checked brackets win over runner checks.
    check->grdDenmaMainClickCell(0, 5);  // bracket 3, one runner: state 1
    // Runners 1 and 2 are still checked, so the message shows that the bracket takes precedence:
    // one bracket with a single runner makes no pair by itself.
    check->btnTohyo1Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"有効な買い目がありません"});
    EXPECT_EQ(navi.size(), 2u);
    check->btnTohyo2Click();
    ASSERT_EQ(navi.size(), 3u);
    EXPECT_EQ(navi[2].NaviKubun, 3);
    // Bracket bets are not passed as sets. They are left in the race's bet list, which the count
    // below reads.
    EXPECT_TRUE(navi[2].Rows.empty());
    EXPECT_EQ(Race().KaimeCount, 5);  // bracket 3 with each of the five other brackets holding runners
}

TEST_F(DenmaCheck, HandOverMessagesAndGaps) {
    // Only 消: no navigation.
    Click(6, 4);
    check->btnTohyo1Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"有効な買い目がありません"});
    EXPECT_TRUE(navi.empty());
    // A second click removes the mark again, so each part of this test starts with nothing
    // checked.
    Click(6, 4);

    // 馬単 not on sale empties row 2: ３連単 becomes the second set.
    Race().HatsubaiFlag[6] = 0;
    Click(3, 1);
    Click(3, 2);
    check->btnTohyo1Click();
    ASSERT_EQ(navi.size(), 1u);
    EXPECT_EQ(navi[0].NaviKubun, 1);
    EXPECT_EQ(navi[0].OddsFlag, 1);
    // Pattern 1000 plans types 1, 6 and 8. Type 6 is dropped and type 8 moves up, so the list has
    // no gap.
    EXPECT_EQ(Kinds(navi[0]), (std::vector<std::pair<int, int>>{{1, 0}, {8, 19}}));
    EXPECT_EQ(navi[0].SisuPos, presenter->SisuIndex());
    Click(3, 1);
    Click(3, 2);

    // Odds not read yet: the navigation still opens, with odds flag 0.
    Race().HatsubaiFlag.Fill(0);
    Click(3, 1);
    check->btnTohyo1Click();
    ASSERT_EQ(navi.size(), 2u);
    EXPECT_EQ(navi[1].OddsFlag, 0);
    // With all flags at 0 the sale check must not empty the plan, otherwise nothing could be
    // handed over before the odds are read.
    EXPECT_FALSE(navi[1].Rows.empty());
    Click(3, 1);
    Race().HatsubaiFlag.Fill(1);
    Race().HatsubaiFlag[6] = 0;

    // Nothing checked: the IPAT pad on a JRA race.
    Race().Members[8].IjoKubun = 1;
    check->btnTohyo1Click();
    ASSERT_EQ(ipat.size(), 1u);
    EXPECT_EQ(ipat[0].Course, "05");
    // The number registered still includes runner 8, while Shusso[7] and the sixth bracket count
    // are 0. These arrays start at 0, so Hatsubai[5] is type 6, closed above.
    EXPECT_EQ(ipat[0].Toroku, 8);
    EXPECT_EQ(ipat[0].Hatsubai[5], 0);
    EXPECT_EQ(ipat[0].Shusso[6], 1);
    EXPECT_EQ(ipat[0].Shusso[7], 0);
    EXPECT_EQ(ipat[0].WakuTosu, (std::array<uint8_t, 8>{2, 2, 1, 1, 1, 0, 0, 0}));
    Race().HatsubaiFlag[3] = 0;
    check->btnTohyo1Click();
    ASSERT_EQ(ipat.size(), 2u);
    // With 枠連 off sale the bracket counts are all sent as 0, although the runners are unchanged.
    EXPECT_EQ(ipat[1].WakuTosu, (std::array<uint8_t, 8>{}));
    // A NAR race asks for checks.
    Ui.Boxes.clear();
    Race().KeibajoCode = "44";
    check->btnTohyo1Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"馬番にチェックを入れてください"});
    EXPECT_EQ(ipat.size(), 2u);
}

TEST_F(DenmaCheck, HandOverToThePackVote) {
    Method(TDenmaCheck::Nagashi12, 8);
    check->btnTohyo1Click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"有効なベットがありません"});
    EXPECT_TRUE(pack.empty());
    // Runner 3 first, runner 5 second, and runners 1 and 7 for third place.
    for (const auto& [col, row] : std::vector<std::pair<int, int>>{{3, 3}, {4, 5}, {5, 1}, {5, 7}}) Click(col, row);
    check->btnTohyo1Click();
    ASSERT_EQ(pack.size(), 1u);
    const TDenmaPackLine& l = pack[0];
    // One mask per column with 18 characters, where character n stands for runner n: runner 3 puts
    // its 1 in third position, and the last mask has two for runners 1 and 7.
    EXPECT_EQ(l.Masks, (std::array<std::string, 3>{"001000000000000000", "000010000000000000",
                                                     "100000100000000000"}));
    EXPECT_EQ(l.Hoshiki, 6);
    EXPECT_EQ(l.Kakeshiki, 8);
    // The two tickets are 3-5-1 and 3-5-7.
    EXPECT_EQ(l.Tensu, 2);
    EXPECT_EQ(l.RaceDate, "20240602");
    EXPECT_EQ(l.Course, "05");
    EXPECT_EQ(l.RaceNo, 11);
    EXPECT_FALSE(l.Multi);
    // The view's flag starts as false, so this also shows that the button was enabled through
    // SetTohyoEnabled.
    EXPECT_TRUE(checkView.Tohyo1);
}

}  // namespace
