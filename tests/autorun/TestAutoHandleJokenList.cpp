// The condition list's rules over its cells and the editor's storing,
// without a window: the working file, the hidden columns, the check box,
// the editor's line and the checks in their order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../race/RaceTestSupport.h"
#include "app/ClassConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/UnitAutoHandleEditor.h"
#include "autorun/UnitAutoHandleJokenList.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/GridCells.h"

namespace {

class AutoHandleJokenList : public TRaceFixture {
protected:
    // Account 1 gets a name and an ID, so a condition with PatNo 1 shows メイン and passes the
    // editor's account check; no other slot is set up here. Code that reaches the condition
    // through gAutoHandleJoken works on this fixture's Joken.
    AutoHandleJokenList() {
        SetupDatabase();
        LoadCatalogue();
        Config->TanshoRitsuKeisanDefault = 4;
        Config->IpatCodes[1].Name = "メイン";
        Config->IpatCodes[1].InetID = "ABCD1234";
        gAutoHandleJoken = &Joken;
    }
    // This body runs before the members are destroyed, so the global pointer does not outlive
    // Joken.
    ~AutoHandleJokenList() override { gAutoHandleJoken = nullptr; }

    // A condition line: 単勝, ticked, with the given distance.
    static std::string Line(const std::string& kyori, bool enabled = true, const std::string& joList = "") {
        // The line is built through a record of its own, which leaves the fixture's Joken alone.
        // Formula 2 differs from the configured 4, so a test can see whether field 135 was read or
        // filled in.
        TAutoHandleJoken j;
        j.Clear();
        j.Rec.Enabled = enabled;
        j.Rec.JoList = joList;
        j.Rec.Kyori1 = kyori;
        j.Rec.Kakeshiki = 1;
        j.Rec.SisuCode = "VMR";
        j.Rec.PatNo = 1;
        j.Rec.TanshoRitsuKeisan = 2;
        std::string line;
        j.GetJokenLine(line);
        return line;
    }
    static std::vector<std::string> FieldsOf(const std::string& line) { return SplitCommaText(line); }

    TGridCells Cells;
    TAutoHandleJoken Joken;
    TAutoHandleJokenList List{Cells, Joken};
    std::string File = Config->AppDir + "/AutoHandleJoken.dat";
};

TEST_F(AutoHandleJokenList, RowsShowTheirTextsAndTheDistanceColumnFollowsTheConditions) {
    List.InitGrid();
    ASSERT_EQ(Cells.ColCount(), 39);
    EXPECT_EQ(Cells.Text(1, 0), "対象");
    EXPECT_EQ(Cells.Text(37, 0), "馬券構成区分");
    EXPECT_EQ(Cells.ColWidth(38), 0);
    EXPECT_EQ(Cells.ColWidth(26), 140);
    EXPECT_EQ(List.JokenCount(), 0);

    List.SetJokenRow(Line(""), 1);
    List.SetJokenRow(Line("", false), 2);
    EXPECT_EQ(List.JokenCount(), 2);
    EXPECT_TRUE(Cells.Cell(1, 1).HasCheck);
    EXPECT_TRUE(List.Checked(1));
    EXPECT_FALSE(List.Checked(2));
    EXPECT_EQ(Cells.Text(2, 1), "中央");
    EXPECT_EQ(Cells.Text(6, 1), "*");
    EXPECT_EQ(Cells.Text(19, 1), "単勝");
    EXPECT_EQ(Cells.Text(36, 1), "メイン");
    EXPECT_EQ(List.Line(2), Line("", false));
    EXPECT_EQ(List.CountTaishoJoken(), 1);

    // Every condition leaves the distance open: the column goes.
    List.SetListColWidths();
    // Widths are worked out over all the rows: the column is hidden while no condition narrows it,
    // and a single row with 1600 is enough to bring it back. SetListColWidths has to be called
    // again after the rows change.
    EXPECT_EQ(Cells.ColWidth(6), 0);
    EXPECT_TRUE(List.ColHidden(3));
    // One with a distance brings it back at its shown width.
    List.SetJokenRow(Line("1600"), 3);
    List.SetListColWidths();
    EXPECT_EQ(Cells.ColWidth(6), 88);
    EXPECT_EQ(Cells.Text(6, 3), "1600");
    // Columns that are not hideable keep their widths.
    EXPECT_EQ(Cells.ColWidth(19), 56);
    // No rows: every hideable column shown.
    Cells.SetRowCount(1);
    List.SetListColWidths();
    EXPECT_EQ(Cells.ColWidth(6), 88);
    EXPECT_EQ(Cells.ColWidth(35), 66);
}

TEST_F(AutoHandleJokenList, TheCheckBoxRewritesFieldOneOnly) {
    // An open course list ("" or "0": every course of the area) stays open.
    for (const char* joList : {"0105", "", "0"}) {
        SCOPED_TRACE(joList);
        List.InitGrid();
        List.SetJokenRow(Line("1200", true, joList), 1);
        const std::vector<std::string> before = FieldsOf(List.Line(1));
        // This is checked before the click, so a list already changed by SetJokenRow is not blamed
        // on the check box. Reading turns an open list into the area's courses, and those must not
        // slip into the rewritten line.
        EXPECT_EQ(before.at(3), joList);
        List.CheckBoxClick(1, false);
        const std::vector<std::string> after = FieldsOf(List.Line(1));
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            if (i != 1) {
                EXPECT_EQ(after[i], before[i]) << i;
            }
        EXPECT_EQ(after[1], "0");
        EXPECT_FALSE(List.Checked(1));
        EXPECT_EQ(List.CountTaishoJoken(), 0);
    }
}

// The file's bad lines are not in the rows, so it is never replaced before
// it is kept as .bad: a copy that cannot be made holds every save back.
TEST_F(AutoHandleJokenList, ASaveWaitsUntilTheDamagedFileIsKept) {
    List.InitGrid();
    const std::string bytes = Line("1600") + "\r\n \r\n";
    WriteFileAtomic(File, bytes);
    // A directory under the .bad name makes the copy fail, since a file cannot be written over it.
    // It is empty, so a plain remove clears the way further down.
    ASSERT_TRUE(ForceDirectories(File + ".bad"));
    List.LoadJokenFile(File);
    EXPECT_EQ(List.JokenCount(), 1);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_NE(Ui.Boxes[0].Text.find("2行目"), std::string::npos) << Ui.Boxes[0].Text;
    EXPECT_NE(Ui.Boxes[0].Text.find("このファイルは書き換えません"), std::string::npos) << Ui.Boxes[0].Text;
    EXPECT_THROW(List.SaveJokenFile(File), EInOutError);
    std::string now;
    ASSERT_TRUE(ReadFileBytes(File, now));
    EXPECT_EQ(now, bytes);
    // Once the copy can be made, the save makes it first.
    ASSERT_TRUE(std::filesystem::remove(ToPath(File + ".bad")));
    // The copy gets the old bytes with the blank line, and the new file just the readable row. The
    // box count stays at 1, so neither the refused save nor this one shows a message of its own.
    List.SaveJokenFile(File);
    ASSERT_TRUE(ReadFileBytes(File + ".bad", now));
    EXPECT_EQ(now, bytes);
    ASSERT_TRUE(ReadFileBytes(File, now));
    EXPECT_EQ(now, Line("1600") + "\r\n");
    EXPECT_EQ(Ui.Boxes.size(), 1u);
}

TEST_F(AutoHandleJokenList, TheWorkingFileIsReadWrittenAndDeletedWhenEmpty) {
    List.InitGrid();
    // A missing file leaves the list alone.
    EXPECT_FALSE(List.LoadJokenFile(File));
    EXPECT_EQ(List.JokenCount(), 0);
    // An empty list deletes the file.
    WriteFileAtomic(File, "x\r\n");
    List.SaveJokenFile(File);
    EXPECT_FALSE(FileExists(File));

    // Field 135 empty: filled from the settings, reported for a rewrite.
    std::vector<std::string> f = FieldsOf(Line("1000"));
    f[135] = "";
    const std::string empty135 = JoinCommaText(f);
    // A line that ends before field 135 gets formula 0 and is not a reason to rewrite.
    f.resize(130);
    // 130 fields end at number 129, one field more than the shortest line accepted. Field 135 is
    // therefore absent rather than empty, and the load below returns false.
    const std::string short135 = JoinCommaText(f);

    WriteFileAtomic(File, short135 + "\r\n" + Line("1400") + "\r\n");
    EXPECT_FALSE(List.LoadJokenFile(File));
    ASSERT_EQ(List.JokenCount(), 2);
    EXPECT_EQ(List.Line(1), short135);

    WriteFileAtomic(File, Line("1400") + "\r\n" + empty135 + "\r\n");
    // Loading replaces the rows of the load before, so the count is 2 again. True tells the caller
    // that a formula was filled in; RebuildLines then puts the 4 into row 2, while row 1 keeps its
    // own 2. The save ends the last line with CR LF as well.
    EXPECT_TRUE(List.LoadJokenFile(File));
    ASSERT_EQ(List.JokenCount(), 2);
    List.RebuildLines();
    EXPECT_EQ(FieldsOf(List.Line(2)).at(135), "4");
    EXPECT_EQ(FieldsOf(List.Line(1)).at(135), "2");
    List.SaveJokenFile(File);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(File, bytes));
    EXPECT_EQ(bytes, List.Line(1) + "\r\n" + List.Line(2) + "\r\n");
}

TEST_F(AutoHandleJokenList, DeletionsPickTheRowTheEditorShowsNext) {
    struct TCase {
        int Deleted;
        int Next;
        std::string NextLine;
    };
    for (const TCase& c : {TCase{3, 2, Line("1200")}, TCase{1, 1, Line("1200")}, TCase{2, 2, Line("1800")}}) {
        List.InitGrid();
        List.SetJokenRow(Line("1000"), 1);
        List.SetJokenRow(Line("1200"), 2);
        List.SetJokenRow(Line("1800"), 3);
        List.DeleteRow(c.Deleted);
        EXPECT_EQ(List.JokenCount(), 2);
        // RowAfterDelete is asked after the deletion, with the number of the deleted row. The
        // results equal the smaller of that number and the rows left: 3 with two rows left gives
        // 2, while 1 gives 1, which is now the former row 2. With no row left it is 0.
        const int next = List.RowAfterDelete(c.Deleted);
        EXPECT_EQ(next, c.Next) << c.Deleted;
        EXPECT_EQ(List.Line(next), c.NextLine) << c.Deleted;
    }
    List.InitGrid();
    List.SetJokenRow(Line("1000"), 1);
    List.DeleteRow(1);
    EXPECT_EQ(List.RowAfterDelete(1), 0);
}

TEST_F(AutoHandleJokenList, OnlyTheCheckColumnIsEditableAndAlignmentFollowsTheRows) {
    // Column 1 is editable from row 1 on. The header row 0 and an empty list, marked by the last
    // argument 0, are refused.
    EXPECT_TRUE(TAutoHandleJokenList::CanEditCell(1, 1, 1));
    EXPECT_FALSE(TAutoHandleJokenList::CanEditCell(2, 1, 1));
    EXPECT_FALSE(TAutoHandleJokenList::CanEditCell(1, 0, 1));
    EXPECT_FALSE(TAutoHandleJokenList::CanEditCell(1, 1, 0));
    EXPECT_EQ(TAutoHandleJokenList::Alignment(35, 1, 1), TCellAlign::Center);
    EXPECT_EQ(TAutoHandleJokenList::Alignment(36, 1, 1), TCellAlign::Left);
    EXPECT_EQ(TAutoHandleJokenList::Alignment(37, 0, 1), TCellAlign::Center);
    EXPECT_EQ(TAutoHandleJokenList::Alignment(5, 1, 0), TCellAlign::Left);
}

// ---- The editor ----

class AutoHandleEditor : public AutoHandleJokenList {
protected:
    AutoHandleEditor() {
        // A combo item is an index into these lists: item 2 of Shubetsu stores code 12, item 4 of
        // Joken stores 701, and item 3 of Juryo stores 3. Code 0 at the front sets no filter.
        Codes.Shubetsu = {0, 11, 12, 13};
        Codes.Joken = {0, 5, 10, 16, 701, 703, 999};
        Codes.Juryo = {0, 1, 2, 3};
        TSisuCombo combo;
        Sisu.FillSisuCombo(combo);
        SisuItems = combo.Items;
    }
    // Every input filled; valid as it stands.
    TAutoHandleEditorValues Filled() const {
        TAutoHandleEditorValues v;
        v.TohyoArea = 0;
        v.TohyoAreaText = "中央";
        v.Track = 1;
        // The store has to trim the blanks around these numbers, and the one before 0.9 further
        // down; the expected line holds 1600, 2000 and 0.9.
        v.Kyori = {" 1600", "2000 ", true};
        v.BabaJotai = {true, false, true, false};
        v.Shubetsu = 2;
        v.ShubetsuText = "サラ系３歳以上";
        v.Joken = 4;
        v.JokenText = "新馬";
        v.Juryo = 3;
        v.JuryoText = "定量";
        v.Tosu = {"12", "", false};
        v.Ritsu[0] = {"50", "", true};  // a range with an empty upper box
        v.RaceNo1 = "1";
        v.RaceNo2 = "12";
        // Bet type items count from 0 and the record from 1, so item 3 is stored as 4 in field
        // 104. In the same way account item 0 becomes PatNo 1.
        v.Kakeshiki = 3;
        v.Frame.Row(TJokenRow::TekichuRitsu) = {"5", "", false};
        v.Frame.Row(TJokenRow::Kitaichi) = {"100", "200", true};
        v.Frame.Row(TJokenRow::Odds) = {"1.5", "", false};
        v.Haibun = 1;
        v.HaibunKingaku = "100";
        v.SisuText = SisuItems.at(0);
        v.OddsKubun = 1;
        v.ChoseiOption = 2;
        v.ChoseiKeisu = " 0.9";
        v.TanshoRitsuKeisan = 3;
        v.HoseiNyuryoku = true;
        v.JogenKingaku = "5000";
        v.JogenKingakuKubun = 1;
        v.PatNo = 0;
        return v;
    }
    // Returns 0 with the condition in Joken, or -900 after showing a message, with Failure naming
    // the input to focus.
    int Store(const TAutoHandleEditorValues& v) { return StoreEditorJoken(v, Codes, Sisu, Joken, Failure); }

    TAutoHandleEditorCodes Codes;
    std::vector<std::string> SisuItems;
    TEditorFailure Failure;
};

TEST_F(AutoHandleEditor, FilledInputsStoreTheExpectedLine) {
    ASSERT_EQ(Store(Filled()), 0);
    EXPECT_TRUE(Ui.Boxes.empty());
    std::string line;
    Joken.GetJokenLine(line);
    // The start is the line of a cleared record, so a field not named in the list below must come
    // out as Clear leaves it, and a stray write fails the test. The range with the empty upper box
    // appears as flag 1 in field 23 and 50 in field 24, with 25 left empty.
    std::vector<std::string> expected = FieldsOf([] {
        TAutoHandleJoken zero;
        zero.Clear();
        std::string l;
        zero.GetJokenLine(l);
        return l;
    }());
    const std::pair<int, const char*> set[] = {
        {4, "1"},    {5, "1"},     {6, "1600"},  {7, "2000"}, {8, "1"},   {10, "1"},  {12, "12"},
        {13, "サラ系３歳以上"}, {14, "701"}, {15, "新馬"}, {16, "3"}, {17, "定量"}, {19, "12"},
        {21, "1"},   {22, "12"},   {23, "1"},    {24, "50"},  {104, "4"}, {106, "5"}, {108, "1"},
        {109, "100"}, {110, "200"}, {112, "1.5"}, {121, "1"}, {122, "100"}, {123, "VMR"}, {124, "1"},
        {125, "2"},  {126, ""},    {127, "0.9"}, {128, "1"},   {129, "5000"}, {130, "1"}, {131, "1"}, {135, "3"}};
    for (const auto& [i, v] : set) expected.at(static_cast<size_t>(i)) = v;
    EXPECT_EQ(FieldsOf(line), expected);
    EXPECT_EQ(FieldsOf(line).size(), 153u);
}

TEST_F(AutoHandleEditor, EachCheckStopsTheStoreWithItsFocus) {
    // Each case spoils one input of a valid set, so the check it is named for is the one that
    // stops the store. The lambdas capture nothing, which lets them be held as plain function
    // pointers.
    struct TCase {
        const char* Name;
        void (*Change)(TAutoHandleEditorValues&);
        TEditorFocus Focus;
        std::string Box;
    };
    // Several values lie just past a limit: rate 101, amount 99 against 100, race 13 above the
    // upper number 12. A wrong fourth rate still puts the focus on the first rate box. Account
    // item 1 means slot 2, which the fixture leaves unset.
    const TCase cases[] = {
        {"distance", [](TAutoHandleEditorValues& v) { v.Kyori = {"1800", "1600", true}; }, TEditorFocus::Kyori1,
         "距離の指定が不正です"},
        {"goings", [](TAutoHandleEditorValues& v) { v.BabaJotai = {}; }, TEditorFocus::None,
         "対象となる馬場状態が一つも指定されていません"},
        {"rate", [](TAutoHandleEditorValues& v) { v.Ritsu[3] = {"101", "", false}; }, TEditorFocus::Ritsu1,
         "初トラック頭数率の指定が不正です"},
        {"race", [](TAutoHandleEditorValues& v) { v.RaceNo1 = "13"; }, TEditorFocus::RaceNo1,
         "レース番号の指定が不正です"},
        {"expected", [](TAutoHandleEditorValues& v) { v.Frame.Row(TJokenRow::Kitaichi) = {}; }, TEditorFocus::Frame,
         "期待値の指定は必須です"},
        {"amount", [](TAutoHandleEditorValues& v) { v.HaibunKingaku = ""; }, TEditorFocus::HaibunKingaku,
         "配分金額の値が不正です"},
        {"upper", [](TAutoHandleEditorValues& v) { v.JogenKingaku = "99"; }, TEditorFocus::JogenKingaku,
         "上限金額は100円以上か、もしくは空白でなければなりません"},
        {"account", [](TAutoHandleEditorValues& v) { v.PatNo = 1; }, TEditorFocus::PatNo,
         "無効な投票口座が選択されています"},
    };
    for (const TCase& c : cases) {
        Ui.Boxes.clear();
        TAutoHandleEditorValues v = Filled();
        c.Change(v);
        EXPECT_EQ(Store(v), -900) << c.Name;
        EXPECT_EQ(Failure.Focus, c.Focus) << c.Name;
        ASSERT_EQ(Ui.Boxes.size(), 1u) << c.Name;
        EXPECT_EQ(Ui.Boxes[0].Text, c.Box) << c.Name;
    }
    EXPECT_EQ(Failure.FrameField, TJokenField::None);
}

TEST_F(AutoHandleEditor, IndexAreaAndAccountRules) {
    // A data-mining index for a regional area is refused.
    TAutoHandleEditorValues v = Filled();
    v.TohyoArea = 3;
    v.TohyoAreaText = "地方";
    v.SisuText = "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ(ﾀｲﾑ型)";
    EXPECT_EQ(Store(v), -900);
    EXPECT_EQ(Failure.Focus, TEditorFocus::SisuCode);
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "選択されている指数が不正です");
    // 南関東 votes through its bank account: 1 whatever the combo shows.
    v = Filled();
    v.TohyoArea = 1;
    v.TohyoAreaText = "南関東";
    // Item 4 would mean account slot 5, which is not set up here. For this area the account check
    // must not refuse it, and 1 is stored.
    v.PatNo = 4;
    ASSERT_EQ(Store(v), 0);
    EXPECT_EQ(Joken.Rec.PatNo, 1);
}

TEST_F(AutoHandleEditor, LoadingShowsWhatWasStoredAndClearingResets) {
    ASSERT_EQ(Store(Filled()), 0);
    // The way back turns codes into item numbers again: 12 shows item 2, 701 shows item 4, and
    // PatNo 1 shows item 0. With 4 as the last argument, area 9 below counts as outside the combo.
    const TAutoHandleEditorValues shown = EditorValuesOf(Joken.Rec, Codes, &Sisu, 4);
    EXPECT_EQ(shown.Kyori, (TEditorRange{"1600", "2000", true}));
    EXPECT_EQ(shown.Shubetsu, 2);
    EXPECT_EQ(shown.Joken, 4);
    EXPECT_EQ(shown.Juryo, 3);
    EXPECT_EQ(shown.Kakeshiki, 3);
    EXPECT_EQ(shown.ChoseiKeisu, "0.9");
    EXPECT_EQ(shown.GensanKeisu, "");
    EXPECT_EQ(shown.PatNo, 0);
    EXPECT_EQ(shown.Frame.Row(TJokenRow::Kitaichi), (TJokenBounds{"100", "200", true}));
    // A code not among the items shows item 0; an area outside the combo shows area 0.
    Joken.Rec.JokenCode = 77;
    Joken.Rec.TohyoArea = 9;
    const TAutoHandleEditorValues odd = EditorValuesOf(Joken.Rec, Codes, &Sisu, 4);
    EXPECT_EQ(odd.Joken, 0);
    EXPECT_EQ(odd.TohyoArea, 0);

    // All four goings start ticked, since a store with none ticked is refused, and the formula is
    // the 4 from Config.
    const TAutoHandleEditorValues cleared = ClearedEditorValues(Config.get());
    EXPECT_EQ(cleared.TanshoRitsuKeisan, 4);
    EXPECT_EQ(cleared.BabaJotai, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(cleared.HoseiNyuryoku);
    EXPECT_EQ(cleared.Kakeshiki, 0);
}

TEST(AutoHandleEditorRules, BetTypeAgainstComposition) {
    // Items: 0 単勝 … 6 ３連複, 7 ３連単.
    const char* nagashi = "馬連・ワイド・馬単・３連単のいずれかで使用可能です。";
    const char* box = "馬連・ワイド・馬単・３連複・３連単のいずれかで使用可能です。";
    struct TCase {
        int Item, Hoshiki, Flag;
        const char* Refusal;
    };
    // A null result means that the combination is allowed. Item 6 is refused with method 1 but
    // allowed with method 3. The flag narrows the choice to the first two items, so item 3 passes
    // with 0 and is refused with 1.
    for (const TCase& c : {TCase{6, 1, 0, nagashi}, TCase{7, 1, 0, nullptr}, TCase{2, 2, 0, box},
                           TCase{6, 3, 0, nullptr}, TCase{3, 0, 0, nullptr},
                           TCase{3, 0, 1, "単勝・複勝のいずれかで使用可能です"}, TCase{1, 0, 1, nullptr}}) {
        const char* r = KakeshikiHoshikiRefusal(c.Item, c.Hoshiki, c.Flag);
        // Null becomes an empty text on both sides, because a std::string cannot be built from a
        // null pointer and comparing the pointers would compare addresses instead of words.
        EXPECT_EQ(r ? std::string(r) : "", c.Refusal ? std::string(c.Refusal) : "") << c.Item << "/" << c.Hoshiki;
    }
}

TEST(AutoHandleEditorRules, EndConditionBoxesTakeDigitsUpToThe32BitLimit) {
    for (const auto& [text, ok, value] : std::vector<std::tuple<std::string, bool, int64_t>>{
             {"10000", true, 10000},
             {"10,000", false, 0},
             {"2147483647", true, 2147483647},
             {"2147483648", false, 0},
             {"99999999999", false, 0},
             {"-5", false, 0},
             {"", false, 0}}) {
        // The thousands comma, the minus sign and an empty box are refused, as is a number above
        // 2147483647. A refused text has the value 0 and raises no error, so the value alone does
        // not tell a caller that the text was wrong.
        EXPECT_EQ(IsShuryoJokenText(text), ok) << text;
        EXPECT_EQ(ShuryoJokenValue(text), value) << text;
    }
}

}  // namespace
