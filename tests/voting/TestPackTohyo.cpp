// The box, formation and wheel vote list: its lines, stakes and total, the
// bet lines it builds, the checks before a vote and its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/UnitGeneralCodes.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "voting/ClassPackTohyo.h"
#include "voting/FormPackTohyo.h"
#include "voting/UnitIpatUtility.h"

namespace {

// Horse h sits at index h - 1 of 18 characters, so Mask({5, 6}) is "000011000000000000" and
// Mask({}) is all zeros. Horses must lie in 1 to 18; another number would index outside the
// string.
std::string Mask(std::initializer_list<int> horses) {
    std::string m(18, '0');
    for (int h : horses) m[static_cast<size_t>(h - 1)] = '1';
    return m;
}
std::string Horses(const std::string& mask) {
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i)
        if (mask[i] == '1') out += (out.empty() ? "" : ",") + std::to_string(i + 1);
    return out;
}

// Carries the AddKaime arguments that differ between cases; Add supplies the date and race number
// itself. Cases fill it by position, so a change in member order must be followed in each table.
struct TAdd {
    std::string Course;
    int Kakeshiki, Hoshiki;
    std::array<std::string, 3> Masks;
    int32_t Tensu, Tanka;
    bool Multi;
};

class PackTohyo : public TAppFixture {
protected:
    PackTohyo() {
        // Set before each test body runs, so a TPackTohyo created there already finds an account
        // and a slot in Config.
        Config->SelectedIpat = {"QA7K2M9Z", "48215937", "6093", "7718"};
        Config->IpatSelectedSlot = 1;
    }
    // Puts the hooks back to their default value after each test, so that nothing set by one test
    // reaches the next.
    ~PackTohyo() override { IpatUtilityHooks() = {}; }
    int32_t Add(TPackTohyo& p, const TAdd& a, bool selected = true) {
        return p.AddKaime(selected, "20240602", a.Course, a.Masks, 11, a.Kakeshiki, a.Hoshiki, a.Tensu, a.Tanka,
                          a.Multi);
    }
    // Window texts are compared as CP932 bytes, the encoding in which the expected literals are
    // held.
    static std::string Q2S(const QString& s) { return QStringToCp932(s); }
};

// Qt's warnings while it lives, but for the offscreen platform's notes on
// what only a window manager does.
class TQtWarnings {
public:
    // Record can be called as soon as the handler is installed, before active_ is set, which is
    // why it tests active_ first.
    TQtWarnings() : previous_(qInstallMessageHandler(Record)) { active_ = this; }
    ~TQtWarnings() {
        qInstallMessageHandler(previous_);
        active_ = nullptr;
    }
    std::vector<std::string> Texts;

private:
    // Qt takes a plain function pointer, so Record is static and finds its object through active_.
    // Only one instance can collect at a time.
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (active_ && type != QtDebugMsg && type != QtInfoMsg &&
            !text.startsWith(QLatin1String("This plugin does not support")))
            active_->Texts.push_back(text.toStdString());
    }
    static inline TQtWarnings* active_ = nullptr;
    QtMessageHandler previous_;
};

const TAdd kUmatan1 = {"05", 6, 3, {Mask({2}), Mask({5, 6}), Mask({})}, 2, 0, false};
// Grid lines hold both axes, 3 and 7, in the first mask and the partners 1 and 2 in the second;
// the bet lines spread them over three masks.
const TAdd kSanrenpuku2Axis = {"05", 7, 6, {Mask({3, 7}), Mask({1, 2}), Mask({})}, 2, 0, false};

}  // namespace

TEST_F(PackTohyo, LineCellsAsTheGridShowsThem) {
    TPackTohyo p;
    ASSERT_EQ(Add(p, kUmatan1), 0);
    // The first nine entries are the cells a user sees; the other nine repeat the AddKaime
    // arguments as text, for columns the window hides.
    const std::vector<std::string> want = {
        "1", "1", "06/02", KeibajoName("05"), "11", "馬単 1着流し 2-5,6", "2", "0", "0",
        "20240602", "05", "11", "6", "3", Mask({2}), Mask({5, 6}), Mask({}), "0"};
    for (int c = 0; c < PackColCount; ++c) EXPECT_EQ(p.Cell(0, c), want[static_cast<size_t>(c)]) << c;

    struct Case {
        TAdd Add;
        std::string Kaime;
    } cases[] = {
        {{"05", 4, 0, {Mask({1}), Mask({2}), Mask({})}, 1, 0, false}, "馬連  1-2"},
        {{"05", 5, 2, {Mask({1, 2, 3}), Mask({}), Mask({})}, 3, 0, false}, "ワイド ボックス 1,2,3"},
        {kSanrenpuku2Axis, "３連複 軸2頭流し 3,7-1,2"},
        {{"05", 8, 3, {Mask({1}), Mask({2, 3}), Mask({})}, 6, 0, true}, "３連単 1着流し 1-2,3 マルチ"},
    };
    // Method 0 has no name, so two spaces stay between bet type and horses, as in "馬連  1-2". A box
    // lists its horses with commas, axis and partners are joined by "-", and the multi flag adds
    // マルチ at the end.
    for (const Case& c : cases) {
        ASSERT_EQ(Add(p, c.Add), 0);
        EXPECT_EQ(p.Lines.back().Kaime, c.Kaime);
    }
    EXPECT_EQ(p.Cell(4, PackColNo), "5");
    EXPECT_EQ(p.LineCount, 5);
}

TEST_F(PackTohyo, AddKaimeReportsALineThatDoesNotRead) {
    TPackTohyo p;
    // The date has four digits where the other tests pass eight; the failure comes back as -999
    // and no half-built line stays in the list.
    EXPECT_EQ(p.AddKaime(true, "2024", "05", {Mask({1}), Mask({}), Mask({})}, 11, 1, 0, 1, 0, false), -999);
    EXPECT_TRUE(p.Lines.empty());
    EXPECT_NE(std::find(Log->Lines.begin(), Log->Lines.end(), "処理 : パック投票 - 買い目追加"), Log->Lines.end());
}

TEST_F(PackTohyo, UnitPriceRulesAndTheTotalOfTheTickedLines) {
    TPackTohyo p;
    // Points are taken as passed, not counted from the masks: four horses boxed make six pairs,
    // yet the total must follow the given 12.
    Add(p, {"05", 4, 2, {Mask({1, 2, 3, 4}), Mask({}), Mask({})}, 12, 0, false});
    Add(p, kUmatan1);
    struct Case {
        const char* Text;
        bool Accepted;
        int32_t Tanka;
        int64_t Gokei;
    } cases[] = {
        {"1000", true, 1000, 12000},
        {"150", false, 1000, 12000},  // refused: the price in force stays
        {"abc", true, 0, 0},
        {"", true, 0, 0},
        {"300", true, 300, 3600},
    };
    // The cases share one line and build on each other: "150" must leave the 1000 of the case
    // before it, and 12 points at 1000 make 12000. Text that is no number, or is empty, is
    // accepted as price 0.
    for (const Case& c : cases) {
        Ui.Boxes.clear();
        EXPECT_EQ(p.SetTanka(0, c.Text), c.Accepted) << c.Text;
        EXPECT_EQ(p.Lines[0].Tanka, c.Tanka) << c.Text;
        EXPECT_EQ(p.Lines[0].Gokei, c.Gokei) << c.Text;
        if (!c.Accepted) {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, "購入金額は100円単位でなければなりません");
        }
    }
    p.SetTanka(1, "500");
    EXPECT_EQ(p.Total(), 3600 + 1000);
    p.SetSelected(0, false);
    EXPECT_EQ(p.Total(), 1000);
    p.SetSelected(1, false);
    EXPECT_EQ(p.Total(), 0);
}

TEST_F(PackTohyo, BetLinesOfTheGridLines) {
    TPackTohyo p;
    // Regional ３連複 軸2頭流し: the two axes split over masks 1 and 2.
    Add(p, {"42", 7, 6, {Mask({3, 7}), Mask({1, 2}), Mask({})}, 2, 100, false});
    const std::string nar = TPackTohyo::RakutenLine(p.Lines[0]);
    // Of the 90 characters, bet type and method stand at 9, three masks of 24 start at 11, and
    // five digits from 83 give the unit price in hundreds, so 100 becomes "00001".
    ASSERT_EQ(nar.size(), 90u);
    // Bet type 7 is written as 8 on this line, followed by method 6.
    EXPECT_EQ(nar.substr(9, 2), "86");
    const std::string pad = "000000";
    EXPECT_EQ(nar.substr(11, 24), Mask({3}) + pad);
    EXPECT_EQ(nar.substr(35, 24), Mask({7}) + pad);
    EXPECT_EQ(nar.substr(59, 24), Mask({1, 2}) + pad);
    EXPECT_EQ(nar.substr(83, 5), "00001");

    // Regional one-axis wheel: the grid's order stays.
    Add(p, {"42", 6, 3, {Mask({2}), Mask({5, 6}), Mask({})}, 2, 200, false});
    const std::string narWheel = TPackTohyo::RakutenLine(p.Lines[1]);
    EXPECT_EQ(narWheel.substr(9, 2), "61");  // 馬単 keeps its code, 1着流し is "1"
    // Partners stay in the second mask here, whereas IpatLine moves those of a one-axis wheel to
    // the third.
    EXPECT_EQ(narWheel.substr(35, 18), Mask({5, 6}));

    // On an IPAT line the method comes before the bet type, so "36" is method 3 of type 6. The
    // two-axis wheel may arrive with 3 and 7 in one mask (method 6) or in two (method 4); both
    // must give "67" with 3, 7 and 1,2.
    struct Case {
        TAdd Add;
        std::string Codes;  // method and bet type at positions 10-11
        std::array<std::string, 3> Masks;
    } cases[] = {
        {kUmatan1, "36", {"2", "", "5,6"}},
        {{"05", 4, 3, {Mask({1}), Mask({2, 3}), Mask({})}, 2, 0, false}, "34", {"1", "", "2,3"}},
        {kSanrenpuku2Axis, "67", {"3", "7", "1,2"}},
        {{"05", 7, 4, {Mask({3}), Mask({7}), Mask({1, 2})}, 2, 0, false}, "67", {"3", "7", "1,2"}},
        {{"05", 8, 6, {Mask({1}), Mask({2}), Mask({3, 4})}, 2, 0, false}, "68", {"1", "2", "3,4"}},
        {{"05", 5, 1, {Mask({1, 2}), Mask({3, 4}), Mask({})}, 4, 0, false}, "15", {"1,2", "3,4", ""}},
    };
    for (const Case& c : cases) {
        TPackTohyo q;
        Add(q, c.Add);
        q.SetTanka(0, "1200");
        const std::string line = TPackTohyo::IpatLine(q.Lines[0]);
        // Nine characters of head, two of codes, three masks of 18 and seven of unit price make
        // 72. The price is in yen here, 1200 as "0001200", not in hundreds as on the regional
        // line.
        ASSERT_EQ(line.size(), 72u);
        // After the first 0 come month and day 0602, course 05 and race 11; the year is not on the
        // line.
        EXPECT_EQ(line.substr(0, 9), "006020511");
        EXPECT_EQ(line.substr(9, 2), c.Codes);
        for (size_t m = 0; m < 3; ++m) EXPECT_EQ(Horses(line.substr(11 + 18 * m, 18)), c.Masks[m]) << c.Codes << m;
        EXPECT_EQ(line.substr(65, 7), "0001200");
    }
}

TEST_F(PackTohyo, VoteChecksStopBeforeAnySend) {
    struct Case {
        const char* Name;
        std::vector<std::pair<int32_t, int32_t>> Lines;  // points, unit price
        std::vector<bool> Ticked;
        std::string Message;
        int Line, Col;
    } cases[] = {
        {"nothing ticked", {{2, 0}}, {false}, "投票する買い目がありません", -1, -1},
        {"no unit price", {{2, 100}, {2, 0}}, {true, true}, "単価が入力されていません", 1, PackColTanka},
        {"no points", {{0, 100}, {2, 100}}, {true, true}, "合計金額が不正です。単価から入力し直して下さい", 0,
         PackColGokei},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Ui.Boxes.clear();
        TPackTohyo p;
        for (size_t i = 0; i < c.Lines.size(); ++i) {
            TAdd a = kUmatan1;
            a.Tensu = c.Lines[i].first;
            Add(p, a, c.Ticked[i]);
            p.SetTanka(static_cast<int>(i), std::to_string(c.Lines[i].second));
        }
        EXPECT_EQ(p.Vote(), TPackTohyo::Stopped);
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, c.Message);
        EXPECT_EQ(p.SelectLine, c.Line);
        EXPECT_EQ(p.SelectCol, c.Col);
        EXPECT_TRUE(p.TohyoKaime.Kekka.empty());  // nothing was sent
    }
}

TEST_F(PackTohyo, AccountFiguresOfTheRacesService) {
    Config->IpatLatestKaishiKingaku = 1234500;
    Config->IpatLatestKonyuKingaku = 3000;
    Config->IpatLatestHaraimodoshiKingaku = 0;
    Config->IpatLatestGendogaku = 1231500;
    Config->IpatLatestUpdateTime = "06/02 09:30";
    Config->NARLatestKaishiKingaku = 5000;
    TPackTohyo p;
    TPackBalances b = p.Balances();
    EXPECT_EQ(b.Kaishi, "1,234,500");
    EXPECT_EQ(b.Konyu, "3,000");
    EXPECT_EQ(b.Haraimodoshi, "0");
    EXPECT_EQ(b.Gendogaku, "1,231,500");
    EXPECT_EQ(b.Caption, "投票口座情報 (06/02 09:30)");
    // The service follows the course of the list: without a line the IPAT figures are shown, and a
    // line of course 42 switches to the NAR ones.
    Add(p, {"42", 4, 0, {Mask({1}), Mask({2}), Mask({})}, 1, 0, false});
    EXPECT_TRUE(p.IsRegional());
    b = p.Balances();
    EXPECT_EQ(b.Kaishi, "5,000");
    EXPECT_EQ(b.Caption, "投票口座情報");
}

TEST_F(PackTohyo, WindowGridEditsAndTheVoteFormCommandTwice) {
    const std::array<std::string, 3> masks = {Mask({1, 2, 3, 4}), Mask({}), Mask({})};
    ASSERT_EQ(OpenPackTohyo(true, "20240602", "05", masks, 11, 4, 2, 6, 0, false), 0);
    ASSERT_NE(frmPackTohyo, nullptr);
    // Called while the window is open, it replaces the list: one line remains, now with 12 points.
    // The total of 12000 at a price of 1000 further down depends on that 12, not on the first 6.
    ASSERT_EQ(OpenPackTohyo(true, "20240602", "05", masks, 11, 4, 2, 12, 0, false), 0);
    TfrmPackTohyo& f = *frmPackTohyo;
    EXPECT_EQ(f.objectName(), QStringLiteral("frmPackTohyo"));
    EXPECT_EQ(Q2S(f.windowTitle()), "ボックス・フォーメーション・流し 投票");
    TRichGrid& grid = *f.grdList;
    const TGridCells& g = grid.Cells();
    ASSERT_EQ(g.RowCount(), 2);  // the header and one line
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(f.Pack.LineCount, 1);
    const int widths[] = {28, 46, 44, 46, 40, 324, 46, 64, 78};
    for (int c = 0; c < PackColCount; ++c) {
        EXPECT_EQ(g.ColWidth(c), c < 9 ? widths[c] : 0) << c;
        EXPECT_EQ(grid.isColumnHidden(c), c >= 9) << c;
    }
    EXPECT_EQ(g.Text(PackColKaime, 0), "買い目");
    EXPECT_EQ(g.Cell(PackColKaime, 0).Align, TCellAlign::Center);
    EXPECT_TRUE(g.Cell(PackColSelect, 1).HasCheck);
    EXPECT_TRUE(g.Cell(PackColSelect, 1).Checked);
    EXPECT_EQ(g.Text(PackColMask1, 1), Mask({1, 2, 3, 4}));
    const auto editable = [&](int col) {
        return bool(grid.model()->flags(grid.model()->index(1, col)) & Qt::ItemIsEditable);
    };
    EXPECT_TRUE(editable(PackColTanka));
    EXPECT_FALSE(editable(PackColTensu));
    const TCellAlign aligns[] = {TCellAlign::Right,  TCellAlign::Center, TCellAlign::Center,
                                 TCellAlign::Center, TCellAlign::Center, TCellAlign::Left,
                                 TCellAlign::Right,  TCellAlign::Right,  TCellAlign::Right};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(g.Cell(c, 1).Align, aligns[c]) << c;
    EXPECT_EQ(g.Cell(PackColKaime, 1).Background, clDefault);

    // Opens the unit price editor of a line, types and presses Enter; the
    // edit ends once, without a word from Qt.
    TQtWarnings warnings;
    f.show();
    const auto enterTanka = [&](int row, const char* text) {
        grid.setCurrentIndex(grid.model()->index(row, PackColTanka));
        grid.edit(grid.currentIndex());
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromLatin1(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // processEvents need not deliver deferred deletions, so they are sent here; otherwise
        // findChild in the next call could return the finished editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    enterTanka(1, "1000");
    EXPECT_EQ(g.Text(PackColTanka, 1), "1000");
    EXPECT_EQ(g.Text(PackColGokei, 1), "12000");
    EXPECT_EQ(Q2S(f.lblTotal->text()), "12000");
    enterTanka(1, "150");
    EXPECT_EQ(g.Text(PackColTanka, 1), "1000");
    EXPECT_EQ(Ui.Boxes.back().Text, "購入金額は100円単位でなければなりません");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CheckBoxRect(PackColSelect, 1).center());
    EXPECT_FALSE(f.Pack.Lines[0].Selected);
    EXPECT_EQ(Q2S(f.lblTotal->text()), "0");
    EXPECT_EQ(Q2S(f.grpZandaka->title()), "投票口座情報");

    // Enter in the unit price editor moves down, except on the last line.
    ASSERT_EQ(f.AddKaime(true, "20240602", "05", masks, 11, 4, 2, 6, 0, false), 0);
    // From row 1 Enter moves to row 2; on row 2, the last, it stays, so both passes expect row 2.
    for (int row : {1, 2}) {
        enterTanka(row, "200");
        EXPECT_EQ(grid.currentIndex().row(), 2) << row;
        EXPECT_EQ(g.Text(PackColTanka, row), "200");
    }
    // gtest evaluates the streamed part only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(warnings.Texts.empty()) << warnings.Texts.front();

    // A vote check selects the cell at fault.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CheckBoxRect(PackColSelect, 1).center());
    EXPECT_TRUE(f.Pack.Lines[0].Selected);
    // Enter moves the cursor on to row 2, so finding it on row 1 after the click proves that the
    // vote check put it there.
    enterTanka(1, "0");
    f.btnTohyo->click();
    EXPECT_EQ(Ui.Boxes.back().Text, "単価が入力されていません");
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.currentIndex().column(), PackColTanka);
    EXPECT_TRUE(f.btnTohyo->isEnabled());

    f.btnClose->click();
    // Closing clears the global pointer; from here on only the log is read, not f or grid.
    EXPECT_EQ(frmPackTohyo, nullptr);
    EXPECT_TRUE(Logged("[ボックス・フォーメーション・流し 投票] 起動"));
    EXPECT_TRUE(Logged("[ボックス・フォーメーション・流し 投票] 「投票」ボタン"));
    EXPECT_TRUE(Logged("[ボックス・フォーメーション・流し 投票] 終了"));
}
