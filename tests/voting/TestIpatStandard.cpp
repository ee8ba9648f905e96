// The standard IPAT vote pad: the valid-bet count of the mark grid, checked
// against the settlement's expansion of the line the pad sends, and the
// pad's keypad, entries, list rows and lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/UnitGeneralCodes.h"
#include "platform/Database.h"
#include "voting/ClassIpatStandard.h"
#include "voting/ClassShushiKanri.h"
#include "voting/UnitKaimeLine.h"

namespace {

using Row = std::vector<int>;

// Puts horse h at index h - 1: Mask({3, 5}) is "001010000000000000". The index is not checked, so
// h has to be from 1 to 18.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}

// A race with 12 registered horses, 11 of them running. WakuTosu holds the starters per bracket,
// so its sum, 1+1+2+2+1+2+1+1 = 11, has to follow Shusso when a scratch is changed here.
_TohyoYoko Race(TDateTime day) {
    _TohyoYoko y;
    y.RaceDate = day;
    y.Course = "05";
    y.RaceNo = 11;
    y.Toroku = 12;
    y.Hatsubai = {1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0; i < 12; ++i) y.Shusso[static_cast<size_t>(i)] = 1;
    y.Shusso[8] = 0;  // horse 9 is scratched
    y.WakuTosu = {1, 1, 2, 2, 1, 2, 1, 1};
    return y;
}

class IpatStandard : public TAppFixture {
protected:
    // Noon on the race day the tests use. June 2, 2024 is a Sunday, which the list row shows as
    // （日）.
    IpatStandard() { FixedClock.Current = TDateTime(EncodeDate(2024, 6, 2).Value + 0.5); }
    // A grid with the marks of rows 1-3 set one by one.
    TMarkGrid Marked(int kakeshiki, int hoshiki, const std::array<Row, 3>& rows, bool multi = false,
                     std::array<uint8_t, 8> waku = {1, 1, 2, 2, 1, 2, 1, 1}) {
        TMarkGrid g;
        g.Toroku = 12;
        // Shusso is indexed by horse number minus one. Horse 9 runs here, unlike in Race().
        for (int i = 0; i < 12; ++i) g.Shusso[static_cast<size_t>(i)] = 1;
        g.WakuTosu = waku;
        // Has to come before the marks, because setting a method resets the count.
        g.Layout(kakeshiki, hoshiki);
        for (size_t r = 0; r < 3; ++r)
            for (int n : rows[r]) g.SetMark(static_cast<int>(r), n, true);
        if (multi) g.SetMulti(true);
        return g;
    }
};

// One grid and the count it must give. Rows holds bracket numbers for Kakeshiki 3 and horse
// numbers otherwise; rows a method does not use stay empty.
struct TCountCase {
    const char* Name;
    int Kakeshiki, Hoshiki;
    std::array<Row, 3> Rows;
    bool Multi;
    // 馬連 フォ 1,2 by 2,3 gives 1-2, 1-3 and 2-3, so 3, as 2-2 is no pair. ３連単 1着流し with three
    // partners gives 3 x 2 = 6 orders; マルチ lets the axis take any of the three places, so 18.
    int32_t Count;
};

// One case per row of the method table, the worked examples among them.
const TCountCase kCounts[] = {
    {"単勝", 1, 0, {Row{3}, Row{}, Row{}}, false, 1},
    {"複勝", 2, 0, {Row{3}, Row{}, Row{}}, false, 1},
    {"枠連 通常", 3, 0, {Row{1}, Row{4}, Row{}}, false, 1},
    {"枠連 ゾロ目 二頭", 3, 0, {Row{3}, Row{3}, Row{}}, false, 1},
    {"枠連 フォ", 3, 1, {Row{1, 3}, Row{3, 5}, Row{}}, false, 4},
    {"枠連 ボックス", 3, 2, {Row{1, 2, 3, 4}, Row{}, Row{}}, false, 6},
    {"枠連 流し", 3, 3, {Row{3}, Row{1, 3, 5}, Row{}}, false, 3},
    {"馬連 通常", 4, 0, {Row{1}, Row{2}, Row{}}, false, 1},
    {"馬連 フォ", 4, 1, {Row{1, 2}, Row{2, 3}, Row{}}, false, 3},
    {"ワイド ボックス", 5, 2, {Row{1, 2, 3, 4}, Row{}, Row{}}, false, 6},
    {"ワイド 流し", 5, 3, {Row{1}, Row{3, 5}, Row{}}, false, 2},
    {"馬単 通常", 6, 0, {Row{2}, Row{1}, Row{}}, false, 1},
    {"馬単 フォ", 6, 1, {Row{1, 2}, Row{1, 2, 3}, Row{}}, false, 4},
    {"馬単 ボックス", 6, 2, {Row{1, 2, 3}, Row{}, Row{}}, false, 6},
    {"馬単 1着流し", 6, 3, {Row{1}, Row{2, 3, 4}, Row{}}, false, 3},
    {"馬単 1着流し マルチ", 6, 3, {Row{1}, Row{2, 3, 4}, Row{}}, true, 6},
    {"馬単 2着流し", 6, 4, {Row{1}, Row{2, 3, 4}, Row{}}, false, 3},
    {"馬単 2着流し マルチ", 6, 4, {Row{1}, Row{2, 3, 4}, Row{}}, true, 6},
    {"３連複 通常", 7, 0, {Row{1}, Row{2}, Row{3}}, false, 1},
    {"３連複 フォ", 7, 1, {Row{1, 2}, Row{2, 3}, Row{3, 4}}, false, 4},
    {"３連複 ボックス", 7, 2, {Row{1, 2, 3, 4, 5}, Row{}, Row{}}, false, 10},
    {"３連複 軸1頭流し", 7, 3, {Row{1}, Row{2, 3, 4}, Row{}}, false, 3},
    {"３連複 軸2頭流し", 7, 4, {Row{1}, Row{2}, Row{3, 4, 5}}, false, 3},
    {"３連単 通常", 8, 0, {Row{3}, Row{1}, Row{2}}, false, 1},
    {"３連単 フォ", 8, 1, {Row{1, 2}, Row{1, 2}, Row{3, 4}}, false, 4},
    {"３連単 ボックス", 8, 2, {Row{1, 2, 3, 4, 5}, Row{}, Row{}}, false, 60},
    {"３連単 1着流し", 8, 3, {Row{1}, Row{2, 3, 4}, Row{}}, false, 6},
    {"３連単 1着流し マルチ", 8, 3, {Row{1}, Row{2, 3, 4}, Row{}}, true, 18},
    {"３連単 2着流し", 8, 4, {Row{1}, Row{2, 3, 4}, Row{}}, false, 6},
    {"３連単 2着流し マルチ", 8, 4, {Row{1}, Row{2, 3, 4}, Row{}}, true, 18},
    {"３連単 3着流し", 8, 5, {Row{1}, Row{2, 3, 4}, Row{}}, false, 6},
    {"３連単 3着流し マルチ", 8, 5, {Row{1}, Row{2, 3, 4}, Row{}}, true, 18},
    {"３連単 1-2着流し", 8, 6, {Row{1}, Row{2}, Row{3, 4}}, false, 2},
    {"３連単 1-2着流し マルチ", 8, 6, {Row{1}, Row{2}, Row{3, 4}}, true, 12},
    {"３連単 1-3着流し", 8, 7, {Row{1}, Row{2}, Row{3, 4}}, false, 2},
    {"３連単 2-3着流し マルチ", 8, 8, {Row{1}, Row{2}, Row{3, 4}}, true, 12},
    // Conditions not met count 0.
    {"馬連 通常 同じ馬", 4, 0, {Row{1}, Row{1}, Row{}}, false, 0},
    {"３連単 1着流し 相手一頭", 8, 3, {Row{1}, Row{2}, Row{}}, false, 0},
    {"３連複 ボックス 二頭", 7, 2, {Row{1, 2}, Row{}, Row{}}, false, 0},
};

}  // namespace

// Two counts have to agree: the grid's own and the one the settlement gets by expanding the line.
// A change to just one of the masks, the line or the expansion can show up here.
TEST_F(IpatStandard, ValidBetCountAgreesWithTheSettlement) {
    TDatabase db;
    // One object serves the whole table, so ExpandKaime has to start afresh at each call for
    // KaimeCount to match.
    TShushiKanri settle(db);
    for (const TCountCase& c : kCounts) {
        TMarkGrid g = Marked(c.Kakeshiki, c.Hoshiki, c.Rows, c.Multi);
        EXPECT_EQ(g.Count, c.Count) << c.Name;
        // Without a valid bet there is no line to compare.
        if (c.Count == 0) continue;
        // The line the pad sends covers exactly the counted combinations.
        _KaimePara e;
        e.RaceDate = EncodeDate(2024, 6, 2);
        e.Course = "05";
        e.RaceNo = 11;
        e.Kakeshiki = static_cast<uint8_t>(c.Kakeshiki);
        e.Hoshiki = static_cast<uint8_t>(c.Hoshiki);
        // Taken from the grid and not from c.Rows, because marks can move: the partners of a 馬連
        // wheel are marked in the second row but sent in the third mask.
        e.Masks = g.EntryMasks();
        e.Units = 1;
        e.Multi = c.Multi;
        // From here on the values come from the line read back, not from c, so a code or mask lost
        // in the text changes the settlement's count.
        const TKaimeLine line = ReadIpatKaimeLine(TIpatStandard::EntryLine(e));
        settle.ExpandKaime(line.Kakeshiki, std::to_string(line.Hoshiki), line.Masks, line.Multi ? 1 : 0);
        EXPECT_EQ(settle.KaimeCount(), c.Count) << c.Name;
    }
}

TEST_F(IpatStandard, MarkingRules) {
    // A bracket with one starter cannot pair with itself.
    TMarkGrid zoro = Marked(3, 0, {Row{1}, Row{1}, Row{}});
    // Bracket 1 has one starter in the default WakuTosu. Bracket 3 has two, which is why 3-3
    // counts in the table.
    EXPECT_EQ(zoro.Count, 0);
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.back().Text, "このゾロ目は存在しません");

    // The axis marked again among the partners is unchecked and not counted.
    TMarkGrid wheel = Marked(4, 3, {Row{1}, Row{1, 3, 5}, Row{}});
    // Partner 1 falls away as the axis, which leaves 1-3 and 1-5.
    EXPECT_EQ(wheel.Count, 2);
    // Marks takes the row from 0 but the number as it is, so [1][1] is horse 1 in the second row.
    EXPECT_FALSE(wheel.Marks[1][1]);
    TMarkGrid two = Marked(8, 6, {Row{1}, Row{2}, Row{1, 2, 3}});
    // Both axes drop out of the partners 1, 2 and 3, which leaves 1>2>3.
    EXPECT_EQ(two.Count, 1);
    EXPECT_EQ(two.EntryMasks()[2], Mask({3}));

    // A second mark in a single-choice row leaves only the new one.
    TMarkGrid single = Marked(6, 0, {Row{1, 4}, Row{2}, Row{}});
    EXPECT_EQ(single.EntryMasks()[0], Mask({4}));
    EXPECT_EQ(single.Count, 1);

    // A method change clears マルチ and the count.
    TMarkGrid multi = Marked(8, 3, {Row{1}, Row{2, 3, 4}, Row{}}, true);
    // The grid counted 18 bets with マルチ on until now, so the zero below is the work of Layout.
    multi.Layout(8, 4);
    EXPECT_FALSE(multi.Multi);
    EXPECT_EQ(multi.Count, 0);

    // "全通り" takes the runners only; "クリア" empties the row.
    TMarkGrid box = Marked(7, 2, {Row{}, Row{}, Row{}});
    // Scratches horse 9 after Layout, so CheckAll has to look at Shusso when it is called.
    box.Shusso[8] = 0;
    box.CheckAll(0);
    // 11 x 10 x 9 / 6 = 165; with horse 9 it would be 220.
    EXPECT_EQ(box.Count, 165);  // 11 starters of 12
    EXPECT_FALSE(box.Marks[0][9]);
    box.ClearRow(0);
    EXPECT_EQ(box.Count, 0);

    // 枠連 フォーメーション: a bracket in both rows also stands in mask 3.
    EXPECT_EQ(Marked(3, 1, {Row{1, 3}, Row{3, 5}, Row{}}).EntryMasks()[2], Mask({3}));
}

TEST_F(IpatStandard, MarkRowsAndMethodLists) {
    // Nine entries match the method codes 0 to 8 that the table uses with Kakeshiki 8.
    EXPECT_EQ(IpatHoshikiList(8).size(), 9u);
    EXPECT_EQ(IpatHoshikiList(1), std::vector<std::string>{"通常"});
    const std::vector<TMarkRow> rows = MarkRows(8, 7);
    ASSERT_EQ(rows.size(), 3u);
    // In a 1-3着流し the second row holds the horse for third place: the axes come first and the
    // partners last, whatever the finishing order.
    EXPECT_EQ(rows[1].Label, "３着馬番");
    EXPECT_TRUE(rows[1].Single);
    EXPECT_FALSE(rows[2].Single);
    EXPECT_EQ(MarkRows(3, 3)[0].Label, "軸枠番");
    // マルチ swaps finishing positions, so it is offered for a 馬単 wheel but not for ３連複, where order
    // does not matter.
    EXPECT_TRUE(MarkMultiShown(6, 4));
    EXPECT_FALSE(MarkMultiShown(7, 3));
}

TEST_F(IpatStandard, KeypadAndSet) {
    TIpatStandard p;
    ASSERT_EQ(p.SetTohyoYoko(Race(EncodeDate(2024, 6, 2))), 0);
    // 12 registered less the scratched horse 9.
    EXPECT_EQ(p.Starters, 11);
    for (int d : {1, 2, 0}) p.KeyDigit(d);
    EXPECT_EQ(p.Kingaku, "120");
    p.KeyClear();
    // A leading zero is not taken, whereas the 0 at the end of 120 is.
    p.KeyDigit(0);
    EXPECT_EQ(p.Kingaku, "");
    // The line carries five digits: a sixth key is not taken.
    for (int d : {1, 2, 3, 4, 5, 6}) p.KeyDigit(d);
    EXPECT_EQ(p.Kingaku, "12345");
    p.KeyClear();

    // Bet and amount are both missing here; the bet is checked first, so the message is about the
    // bet.
    EXPECT_EQ(p.Set(), TIpatStandard::Stopped);
    EXPECT_EQ(Ui.Boxes.back().Text, "有効なベットがありません");
    // One mark makes a valid bet, so the next call gets as far as the amount.
    p.Grid.SetMark(0, 3, true);
    EXPECT_EQ(p.Set(), TIpatStandard::NoAmount);
    EXPECT_EQ(Ui.Boxes.back().Text, "金額を設定して下さい");
    EXPECT_TRUE(p.Entries.empty());
    EXPECT_TRUE(Logged("[IPAT連携投票] 「セット」ボタン"));
}

TEST_F(IpatStandard, EntriesRowsTotalsAndTheLine) {
    TIpatStandard p;
    ASSERT_EQ(p.SetTohyoYoko(Race(EncodeDate(2024, 6, 2))), 0);
    // 馬連 流し: axis 1, partners 3 and 5, 2 units.
    p.SelectKakeshiki(3);
    // SelectKakeshiki takes a position counted from 0, so 3 gives code 4.
    ASSERT_EQ(p.Grid.Kakeshiki, 4);
    p.SelectHoshiki(3);
    p.Grid.SetMark(0, 1, true);
    p.Grid.SetMark(1, 3, true);
    p.Grid.SetMark(1, 5, true);
    p.KeyDigit(2);
    ASSERT_EQ(p.Set(), 0);
    const std::string line = TIpatStandard::EntryLine(p.Entries[0]);
    // Index 9 holds the method and index 10 the bet type. Three masks of 18 follow from 11, 29 and
    // 47, and the units take five digits from 11 + 3 x 18 = 65.
    EXPECT_EQ(line.substr(9, 2), "34");
    EXPECT_EQ(line.substr(11, 18), Mask({1}));
    EXPECT_EQ(line.substr(29, 18), Mask({}));
    EXPECT_EQ(line.substr(47, 18), Mask({3, 5}));
    EXPECT_EQ(line.substr(65, 5), "00002");
    const auto row = p.RowTexts(0);
    EXPECT_EQ(row[1], KeibajoName("05") + "（日）");
    EXPECT_EQ(row[3], "馬連流し 1-3,5");
    EXPECT_EQ(row[4], "2");
    // 2 units are 200 yen a bet, and two bets make the 400 in the last column.
    EXPECT_EQ(row[5], "200");
    EXPECT_EQ(row[6], "400");

    // Three entries; deleting the second leaves the first and the third.
    p.KeyDigit(1);  // a new entry after "セット": the amount becomes 1
    // The marks stay after "セット", so this entry has the same two bets, now at 100 yen.
    ASSERT_EQ(p.Set(), 0);
    p.Grid.SetMark(1, 7, true);
    for (int d : {1, 0}) p.KeyDigit(d);
    ASSERT_EQ(p.Set(), 0);
    // 2 + 2 + 3 bets. The third entry has partners 3, 5 and 7 at 10 units, so 3 x 1,000 = 3,000
    // yen.
    EXPECT_EQ(p.TotalBets(), 7);
    EXPECT_EQ(p.TotalYen(), 400 + 200 + 3000);
    p.DeleteEntry(1);
    ASSERT_EQ(p.Entries.size(), 2u);
    // The third entry has moved up, and its row number follows its position.
    EXPECT_EQ(p.Entries[1].Units, 10);
    EXPECT_EQ(p.RowTexts(1)[0], "2");
    EXPECT_EQ(p.TotalYen(), 3400);

    // The list holds 2,700 entries.
    p.Entries.resize(TIpatStandard::MaxEntries, p.Entries[0]);
    // A full list makes Set fail with a log line and without adding the entry, as the size check
    // below confirms.
    EXPECT_EQ(p.Set(), -999);
    EXPECT_TRUE(std::any_of(Log->Lines.begin(), Log->Lines.end(),
                            [](const std::string& l) { return l.find("標準IPAT - 買い目セット") != std::string::npos; }));
    EXPECT_EQ(p.Entries.size(), static_cast<size_t>(TIpatStandard::MaxEntries));
}
