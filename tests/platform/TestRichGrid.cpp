// The grid widget on the offscreen platform, checked on its cells and views
// (never on pixels).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/RichGridQt.h"

namespace {

// Gives each test a new, visible grid of 20 columns and 40 rows, of which 2 columns and 1 row are
// fixed. Row 0 is thus the header and data starts at row 1. TGridCells and the handlers take
// (column, row), while the Qt model takes (row, column), so the helpers swap the two.
class RichGridTest : public ::testing::Test {
protected:
    RichGridTest() {
        Grid = std::make_unique<TRichGrid>();
        Grid->resize(300, 200);
        Grid->Cells().SetColCount(20);
        Grid->Cells().SetRowCount(40);
        Grid->Cells().SetFixedCols(2);
        Grid->Cells().SetFixedRows(1);
        Grid->show();
        // Lets the show and layout events run, so that cell rectangles and the frozen view have
        // their geometry before a test asks for them.
        QApplication::processEvents();
    }
    // Opens the cell's editor, types the text and presses Enter.
    void EditAndEnter(int col, int row, const char* text) {
        Grid->setCurrentIndex(Grid->model()->index(row, col));
        Grid->edit(Grid->currentIndex());
        auto* editor = Grid->findChild<QLineEdit*>();
        // A fatal assertion in a helper ends only the helper; the test that called it goes on with
        // its next statement. The tests set OnCanEditCell before they come here.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // Qt removes a closed editor through a deferred delete. Sent explicitly, it is gone before
        // the next call, whose findChild could otherwise return the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
    }
    // The point is in viewport coordinates, so clicks that use it must go to the viewport and not
    // to the grid itself.
    QPoint CellCentre(int col, int row) const { return Grid->visualRect(Grid->model()->index(row, col)).center(); }

    std::unique_ptr<TRichGrid> Grid;
};

TEST_F(RichGridTest, ThreeLineCellKeepsItsLinesAndRunPositions) {
    TGridCells& g = Grid->Cells();
    g.SetRichText(3, 2,
                  "<font face=\"ＭＳ ゴシック, Courier New\" size=\"8\">ディープインパクト<ind x=\"87\">鹿毛</font>"
                  "<br><b>name</b><br><p align=\"right\">right</p>");
    const TRichCell& c = g.Cell(3, 2);
    ASSERT_EQ(c.Lines.size(), 3u);
    // The markup lists two faces separated by a comma; the run keeps the first one.
    EXPECT_EQ(c.Lines[0].Runs[0].Face, "ＭＳ ゴシック");
    EXPECT_EQ(c.Lines[0].Runs[1].X, 87);
    EXPECT_TRUE(c.Lines[2].RightAlign);
    // The run at x 87 starts there even after shorter text.
    EXPECT_GE(Grid->ContentWidth(3, 2), 87);
    // The empty cell below serves as the measure: three lines must stand taller than two such
    // cells.
    EXPECT_GT(Grid->ContentHeight(3, 2), Grid->ContentHeight(3, 3) * 2);
    Grid->viewport()->repaint();  // paints without trouble
}

TEST_F(RichGridTest, CheckBoxClickReportsCellAndState) {
    TGridCells& g = Grid->Cells();
    // The box starts unticked, so two clicks report true and then false, and the cell ends where
    // it began. The handler gets the state after the click, not the one before.
    g.SetChecked(4, 3, false);
    std::vector<std::tuple<int, int, bool>> seen;
    Grid->OnCheckBoxClick = [&](int c, int r, bool s) { seen.emplace_back(c, r, s); };
    const QPoint at = Grid->CheckBoxRect(4, 3).center();
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, bool>>{{4, 3, true}, {4, 3, false}}));
    EXPECT_FALSE(g.Cell(4, 3).Checked);
}

// Rows of a source show what it composes; ticks and edits reach it only
// through the handlers.
class TickedRows : public TGridRowSource {
public:
    // Indexed by source row, which starts at 0 below the fixed header: grid row 5 is Values[4].
    std::vector<bool> Ticked = std::vector<bool>(50, false);
    std::vector<std::string> Values = std::vector<std::string>(50);
    int RowCount() const override { return 50; }
    void GetCell(int col, int row, TRichCell& cell) const override {
        // The at() calls throw on a row outside the 50 entries instead of reading past the end.
        const auto at = static_cast<size_t>(row);
        if (col == 4) {
            cell.HasCheck = true;
            cell.Checked = Ticked.at(at);
        } else {
            cell.SetText(col == 3 ? Values.at(at) : std::to_string(row));
        }
    }
};

TEST_F(RichGridTest, RowsOfASourceChangeThroughTheHandlers) {
    TickedRows rows;
    Grid->Cells().SetText(2, 0, "head");
    Grid->Cells().SetRowSource(&rows);
    QApplication::processEvents();
    const QAbstractItemModel* m = Grid->model();
    // 50 rows of the source plus the fixed row, whose text still comes from the grid's own cells.
    EXPECT_EQ(m->rowCount(), 51);
    EXPECT_EQ(m->data(m->index(0, 2)).toString(), "head");
    // Grid row 6 is source row 5, and columns other than 3 and 4 show the source's row number.
    EXPECT_EQ(m->data(m->index(6, 2)).toString(), "5");

    std::vector<std::tuple<int, int, bool>> seen;
    Grid->OnCheckBoxClick = [&](int c, int r, bool s) {
        seen.emplace_back(c, r, s);
        // With a source the tick is shown from GetCell, so a click changes it only if the handler
        // stores it. Row 4 is reported as true like row 3, but keeps showing false because nothing
        // was stored.
        if (r != 4) rows.Ticked.at(static_cast<size_t>(r - 1)) = s;  // row 4 refuses
    };
    for (int row : {3, 4}) QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CheckBoxRect(4, row).center());
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, bool>>{{4, 3, true}, {4, 4, true}}));
    const TGridCells& shown = Grid->Cells();
    EXPECT_TRUE(shown.Cell(4, 3).Checked);
    EXPECT_FALSE(shown.Cell(4, 4).Checked);

    Grid->OnCanEditCell = [](int c, int) { return c == 3; };
    // The text comes by reference and the handler may change it: "ok" is stored and shown as
    // "ok!". Returning false refuses the edit, and the source stays as it was.
    Grid->OnValidateCell = [&](int, int r, std::string& v) {
        if (v == "bad") return false;
        v += "!";
        rows.Values.at(static_cast<size_t>(r - 1)) = v;
        return true;
    };
    int changed = 0;
    Grid->OnCellsChanged = [&](int, int) { ++changed; };
    for (const char* typed : {"bad", "ok"}) EditAndEnter(3, 5, typed);
    EXPECT_EQ(rows.Values[4], "ok!");
    EXPECT_EQ(Grid->Cells().Text(3, 5), "ok!");
    // Two edits were typed, but the refused one does not count as a change.
    EXPECT_EQ(changed, 1);
    Grid->viewport()->repaint();  // paints the composed cells without trouble
    // The grid belongs to the fixture and outlives rows, a local of this test, so the source has
    // to be detached before it goes.
    Grid->Cells().SetRowSource(nullptr);
}

TEST_F(RichGridTest, FloatEditRefusedKeepsTheOldValue) {
    TGridCells& g = Grid->Cells();
    g.Cell(3, 5).SetFloat(1.5, 1);
    Grid->OnCanEditCell = [](int c, int) { return c == 3; };
    // EditAndEnter looks for a QLineEdit, so the Float editor has to be or contain one.
    Grid->OnGetEditorType = [](int, int) { return TCellEditor::Float; };
    Grid->OnValidateCell = [](int, int, std::string& v) { return v != "99"; };
    int changed = 0;
    Grid->OnCellsChanged = [&](int, int) { ++changed; };
    for (const char* typed : {"99", "2.5"}) EditAndEnter(3, 5, typed);
    EXPECT_EQ(g.Text(3, 5), "2.5");
    // The accepted text is taken in as a number: the cell stays a Float and does not turn into
    // plain text.
    EXPECT_EQ(g.Cell(3, 5).Kind, TCellKind::Float);
    EXPECT_EQ(changed, 1);
}

TEST_F(RichGridTest, EnterMovesToTheNextRowExceptOnTheLast) {
    Grid->OnCanEditCell = [](int, int) { return true; };
    // With 40 rows the last index is 39. Enter on row 5 moves to min(6, 39) = 6, and on row 39 it
    // stays at min(40, 39) = 39.
    const int last = Grid->Cells().RowCount() - 1;
    for (int row : {5, last}) {
        EditAndEnter(3, row, "x");
        EXPECT_EQ(Grid->currentIndex().row(), std::min(row + 1, last));
        EXPECT_EQ(Grid->Cells().Text(3, row), "x");
    }
}

TEST_F(RichGridTest, FrozenColumnsStayWhileScrolling) {
    Grid->Cells().SetText(0, 10, "fixed");
    QTableView* frozen = Grid->FrozenColumnView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    Grid->horizontalScrollBar()->setValue(200);
    // Scrolled down as well, so that the comparison of row tops at the end also covers a shifted
    // position.
    Grid->verticalScrollBar()->setValue(120);
    QApplication::processEvents();
    EXPECT_LT(Grid->visualRect(Grid->model()->index(10, 0)).left(), 0);  // scrolled away below
    EXPECT_EQ(frozen->visualRect(frozen->model()->index(10, 0)).left(), 0);  // still at the left
    // The frozen view is exactly as wide as the two fixed columns, which still have the default
    // width here.
    EXPECT_EQ(frozen->width(), 2 * Grid->Cells().DefaultColWidth());
    // Rows of the frozen view follow the grid's rows.
    EXPECT_EQ(frozen->visualRect(frozen->model()->index(10, 0)).top(),
              Grid->visualRect(Grid->model()->index(10, 0)).top());
}

TEST_F(RichGridTest, InsertedColumnShiftsCellsRight) {
    TGridCells& g = Grid->Cells();
    g.SetText(11, 4, "eleven");
    g.SetText(10, 4, "ten");
    // The new column takes index 11 itself: column 10 stays, 11 is empty and the old 11 becomes
    // 12. The Qt model must report the added column too.
    g.InsertCols(11, 1);
    EXPECT_EQ(g.ColCount(), 21);
    EXPECT_EQ(g.Text(10, 4), "ten");
    EXPECT_EQ(g.Text(11, 4), "");
    EXPECT_EQ(g.Text(12, 4), "eleven");
    EXPECT_EQ(Grid->model()->columnCount(), 21);
}

TEST_F(RichGridTest, HeaderSortKeepsHiddenColumnsWithTheirRows) {
    TGridCells& g = Grid->Cells();
    g.SetRowCount(4);
    // Width 0 is what hides a column. Its cells still have to move with their rows when the grid
    // is sorted.
    g.SetColWidth(9, 0);  // hidden
    const int values[] = {30, 10, 20};
    // Each hidden text repeats the number of its row, so h10 in row 1 after sorting shows that the
    // whole row moved and not just the sorted column.
    for (int r = 1; r <= 3; ++r) {
        g.Cell(3, r).SetInt(values[r - 1]);
        g.SetText(9, r, "h" + std::to_string(values[r - 1]));
    }
    Grid->SortOnHeaderClick = true;
    // Settles the layout after the changed row count and width, before the header's position is
    // worked out for the click.
    QApplication::processEvents();
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(3, 0));
    EXPECT_EQ(Grid->SortColumn(), 3);
    EXPECT_TRUE(Grid->SortAscending());
    EXPECT_EQ(g.Text(9, 1), "h10");
    EXPECT_EQ(g.Text(9, 3), "h30");
    EXPECT_TRUE(Grid->isColumnHidden(9));
    // Descending order puts 30 first again, so its companion h30 returns to row 1.
    Grid->Sort(3, false);
    EXPECT_EQ(g.Text(9, 1), "h30");
}

TEST_F(RichGridTest, FittingWidensToTheLongerLine) {
    TGridCells& g = Grid->Cells();
    g.SetColWidth(5, 10);
    g.SetText(5, 3, "short\na much longer second line");
    int resized = -1;
    Grid->OnColumnResized = [&](int c) { resized = c; };
    Grid->AutoSizeColumn(5);
    EXPECT_EQ(resized, 5);
    EXPECT_GE(g.ColWidth(5), QFontMetrics(Grid->font()).horizontalAdvance("a much longer second line"));
    // The width is held by the cells and by the Qt view; both must agree after fitting.
    EXPECT_EQ(Grid->columnWidth(5), g.ColWidth(5));
    Grid->AutoSizeRow(3);
    EXPECT_GE(g.RowHeight(3), 2 * QFontMetrics(Grid->font()).height());
}

// Text that does not fit its cell is never drawn cut at the edge, where
// ",893,271,040" would pass for a number: it ends in the mark where it is cut
// (keeping its start, whatever the alignment), lines below the bottom are
// left out with the mark on the last one drawn (on the only one when not even
// it fits), and a cell that fits shows its text whole.
TEST_F(RichGridTest, TextThatDoesNotFitEndsInTheMark) {
    TGridCells& g = Grid->Cells();
    // Heights are built from the font's line height, so the cases hold for whatever font the
    // platform provides. For example, 2 * line + 2 has room for two lines of three, and line / 2
    // for not even one.
    const int line = QFontMetrics(Grid->font()).height();
    struct TCase {
        const char* Text;
        TCellAlign Align;
        bool Wrap;
        int Width;   // 0: the content's width
        int Height;  // 0: the content's height
        std::vector<std::string> Shown;  // how each line starts
        bool Elided;
    };
    const std::string mark = "…";
    const TCase cases[] = {
        {"1,893,271,040", TCellAlign::Right, false, 0, 0, {"1,893,271,040"}, false},
        {"1,893,271,040", TCellAlign::Right, false, 50, 0, {"1,8"}, true},
        {"1090346.7%", TCellAlign::Center, false, 40, 0, {"10"}, true},
        {"a\nb\nc", TCellAlign::Left, false, 80, 2 * line + 2, {"a", "b" + mark}, true},
        {"a\nb\nc", TCellAlign::Left, false, 0, 0, {"a", "b", "c"}, false},
        {"12,345", TCellAlign::Right, false, 80, line / 2, {"12"}, true},
        {"123456789 123456789", TCellAlign::Left, true, 60, 0, {"1234", ""}, false},
        {"123456789 123456789", TCellAlign::Left, true, 60, line + 2, {"1234"}, true},
    };
    // Each case gets a row of its own, while all share column 5, whose width is set anew before
    // each check.
    int row = 1;
    for (const TCase& t : cases) {
        SCOPED_TRACE(std::string(t.Text) + " in " + std::to_string(t.Width) + "x" + std::to_string(t.Height));
        TRichCell& cell = g.Cell(5, row);
        cell.SetText(t.Text);
        cell.Align = t.Align;
        cell.WordWrap = t.Wrap;
        g.SetColWidth(5, t.Width > 0 ? t.Width : Grid->ContentWidth(5, row));
        // Set after the width, because the height a wrapped cell needs depends on how wide it is.
        g.SetRowHeight(row, t.Height > 0 ? t.Height : Grid->ContentHeight(5, row));
        const TRichGrid::TShownText shown = Grid->ShownText(5, row);
        EXPECT_EQ(shown.Elided, t.Elided);
        // A wrapped cell's lines are as many as the font needs (when all fit).
        if (t.Wrap && !t.Elided) ASSERT_GE(shown.Lines.size(), t.Shown.size());
        else ASSERT_EQ(shown.Lines.size(), t.Shown.size());
        // rfind from position 0 tests whether the line starts with the text. An empty expectation
        // matches any start, so in the wrapped case it only asks that a second line exists.
        for (size_t i = 0; i < t.Shown.size(); ++i)
            EXPECT_EQ(shown.Lines[i].rfind(t.Shown[i], 0), 0u) << shown.Lines[i];
        if (t.Elided) {
            const std::string& last = shown.Lines.back();
            EXPECT_EQ(last.substr(last.size() - mark.size()), mark);
        } else {
            // Wrapping may drop the blank at a break, and line ends are not part of the shown
            // lines. Both are taken out on each side, so that only lost or added characters make a
            // difference.
            std::string joined;
            for (const std::string& l : shown.Lines) joined += l;
            std::string text = t.Text;
            std::erase(text, '\n');
            std::erase(text, ' ');
            std::erase(joined, ' ');
            EXPECT_EQ(joined, text);
        }
        ++row;
    }
    Grid->viewport()->repaint();  // paints what it shows

    // Rows grow to what the cells of the columns asked for need, and never shrink.
    g.SetText(3, 20, "one\ntwo\nthree");
    g.SetText(7, 20, "1\n2\n3\n4\n5\n6");
    g.SetRowHeight(20, 10);
    g.SetRowHeight(21, 200);
    // Column 7 lies outside the columns asked for, so its six lines do not count and row 20 gets
    // the height that the three lines in column 3 need.
    Grid->GrowRowsToContent(20, 6);
    EXPECT_EQ(g.RowHeight(20), Grid->ContentHeight(3, 20));
    EXPECT_FALSE(Grid->ShownText(3, 20).Elided);
    EXPECT_EQ(g.RowHeight(21), 200);
}

TEST_F(RichGridTest, ClicksReachTheHandlers) {
    std::vector<std::string> seen;
    Grid->OnClickCell = [&](int c, int r) { seen.push_back("click " + std::to_string(c) + "," + std::to_string(r)); };
    Grid->OnRightClickCell = [&](int c, int r) { seen.push_back("right " + std::to_string(c) + "," + std::to_string(r)); };
    Grid->OnDblClickCell = [&](int c, int r) { seen.push_back("dbl " + std::to_string(c) + "," + std::to_string(r)); };
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(3, 2));
    QTest::mouseClick(Grid->viewport(), Qt::RightButton, {}, CellCentre(4, 2));
    // A double click also sends an ordinary press first, so its entry is searched for below and
    // not expected at a fixed place.
    QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, CellCentre(3, 3));
    // A click on a fixed column lands on the frozen view and still reaches them.
    QTableView* frozen = Grid->FrozenColumnView();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {},
                      frozen->visualRect(frozen->model()->index(4, 1)).center());
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], "click 3,2");
    EXPECT_EQ(seen[1], "right 4,2");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "dbl 3,3"), seen.end());
    EXPECT_EQ(seen.back(), "click 1,4");
}

}  // namespace
