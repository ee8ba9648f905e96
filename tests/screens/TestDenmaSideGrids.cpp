// The race card's comment and training grids: cell attributes, and the
// comment grid's sizing snapped to one width and one height, also dragged
// with the mouse on the grid widget.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTableView>
#include <QTest>

#include "../race/RaceTestSupport.h"
#include "platform/RichGridQt.h"
#include "race/ClassRace.h"
#include "screens/UnitDenmaSideGrids.h"

namespace {

// Counts what the grid tells its widget.
class TCountingObserver : public TGridCellsObserver {
public:
    int Resets = 0, Widths = 0, Heights = 0;
    void GridReset() override { ++Resets; }
    void CellsChanged(int, int, int, int) override {}
    void ColWidthChanged(int) override { ++Widths; }
    void RowHeightChanged(int) override { ++Heights; }
};

// Three runners on two four-row grids: row 0 is the header and row r is runner r. Race, Comment
// and Chokyo are declared before Grids because members are built in that order and Grids takes all
// three.
class SideGrids : public TAppFixture {
protected:
    SideGrids() {
        Race.TorokuTosu = 3;
        // Wakuban equals the row number, so row 2 is the one that picks up the colour and white
        // font set just below.
        for (uint8_t r = 1; r <= 3; ++r) Race.Members[r].Wakuban = r;
        Config->WakuColor2 = 0x123456;
        Config->WakuFontWhite2 = true;
        Config->DenmaCellDspCount = 5;
        Comment.SetRowCount(4);
        // Columns 3 to 7 start at one width and rows 1 to 3 at one height. Columns 0 to 2 keep the
        // grid's own width, which the resize test reads back as 64.
        for (int c = 3; c < 8; ++c) Comment.SetColWidth(c, 200);
        for (int r = 1; r < 4; ++r) Comment.SetRowHeight(r, 42);
        Comment.SetRowHeight(0, 24);
    }
    TRace Race{0};
    TGridCells Comment{8, 4}, Chokyo{9, 4};
    TDenmaSideGrids Grids{Race, Comment, Chokyo};
};

TEST_F(SideGrids, CellAttributes) {
    // Alignment is expected to be the same in both grids, so one value serves for both. Wrapping
    // differs: column 2 wraps in the training grid only. SizeCol depends on the column alone, so
    // it is true for column 3 even in the header row.
    struct Row {
        int Col, Row;
        TCellAlign Align;
        bool CommentWrap, ChokyoWrap, SizeCol;
    };
    const std::vector<Row> rows = {
        {0, 0, TCellAlign::Center, false, false, false}, {1, 2, TCellAlign::Center, false, false, false},
        {2, 2, TCellAlign::Left, false, true, false},    {3, 0, TCellAlign::Center, false, false, true},
        {3, 1, TCellAlign::Left, true, true, true},      {7, 3, TCellAlign::Left, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.Col) + "," + std::to_string(r.Row));
        EXPECT_EQ(Grids.grdDenmaCommentGetAlignment(r.Col, r.Row), r.Align);
        EXPECT_EQ(Grids.grdDenmaChokyoGetAlignment(r.Col, r.Row), r.Align);
        EXPECT_EQ(Grids.grdDenmaCommentGetWordWrap(r.Col, r.Row), r.CommentWrap);
        EXPECT_EQ(Grids.grdDenmaChokyoGetWordWrap(r.Col, r.Row), r.ChokyoWrap);
        EXPECT_EQ(Grids.grdDenmaCommentColumnSize(r.Col), r.SizeCol);
    }
    EXPECT_FALSE(Grids.grdDenmaCommentRowSize(0));
    EXPECT_TRUE(Grids.grdDenmaCommentRowSize(1));

    Grids.ApplyCommentAttributes();
    Grids.ApplyChokyoAttributes();
    for (TGridCells* g : {&Comment, &Chokyo}) {
        // Column 0 of runner row 2 is coloured, while its neighbour in column 1 and the header
        // above keep the default background.
        const TRichCell& waku = g->Cell(0, 2);
        EXPECT_EQ(waku.Background, 0x123456);
        EXPECT_EQ(waku.FontColor, 0xFFFFFF);
        EXPECT_EQ(waku.Size, 9);
        EXPECT_EQ(g->Cell(1, 2).Background, clDefault);
        EXPECT_EQ(g->Cell(0, 0).Background, clDefault);
    }
    EXPECT_TRUE(Comment.Cell(4, 1).WordWrap);
    // The face is set on runner rows only; the header cell of the same column keeps an empty one.
    EXPECT_EQ(Chokyo.Cell(3, 1).Face, "ＭＳ ゴシック");
    EXPECT_EQ(Chokyo.Cell(3, 0).Face, "");
}

TEST_F(SideGrids, ResizeSnapsEveryPastColumnAndRow) {
    TCountingObserver seen;
    Comment.SetObserver(&seen);
    struct Row {
        int Dragged, Expected;
    };
    // A drag to 120 is raised to 200, and one to 250 is kept. The third case starts with every
    // past column at 250 and ends at 200, so the lower limit is fixed and does not follow the last
    // width.
    for (const Row& r : std::vector<Row>{{120, 200}, {250, 250}, {200, 200}}) {
        Comment.SetColWidth(5, r.Dragged);
        // Cleared after the simulated drag, so that only events raised by the snapping itself are
        // counted.
        seen.Widths = 0;
        Grids.grdDenmaCommentEndColumnSize(5);
        EXPECT_EQ(Config->DenmaCommentCellWidth, r.Expected);
        for (int c = 3; c < 8; ++c) EXPECT_EQ(Comment.ColWidth(c), r.Expected) << c;
        // One update, not a column event per width that would come back here.
        EXPECT_EQ(seen.Widths, 0);
    }
    // Column 2 lies just left of the snapped range and must not move.
    EXPECT_EQ(Comment.ColWidth(2), 64);

    // Row 2 shrunk to 30 goes back to 42 like its neighbours, while the header keeps its own 24.
    Comment.SetRowHeight(2, 30);
    seen.Heights = 0;
    Grids.grdDenmaCommentEndRowSize(2);
    EXPECT_EQ(Config->DenmaCommentCellHeight, 42);
    for (int r = 1; r < 4; ++r) EXPECT_EQ(Comment.RowHeight(r), 42);
    EXPECT_EQ(Comment.RowHeight(0), 24);
    EXPECT_EQ(seen.Heights, 0);
    // The observer is a local that dies before the fixture's grid, so it is detached while both
    // exist.
    Comment.SetObserver(nullptr);
}

// A drag of a column's edge in the header row, on the grid widget.
TEST_F(SideGrids, DraggedColumnEdgeOfTheWidget) {
    TRichGrid grid;
    grid.resize(900, 300);
    TGridCells& cells = grid.Cells();
    cells.SetColCount(6);
    cells.SetRowCount(3);
    cells.SetFixedRows(1);
    cells.SetFixedCols(1);
    // Equal widths of 100 put the right edge of column c at (c + 1) * 100, which gives the mouse
    // positions used below.
    for (int c = 0; c < 6; ++c) cells.SetColWidth(c, 100);
    int resized = 0, ended = -1;
    grid.OnCanSizeColumn = [](int col) { return col >= 3; };
    grid.OnColumnResized = [&](int) { ++resized; };
    // Widens columns 3 to 5 to column 4's width, but at least 200. Column 4 is itself changed
    // midway through the loop; the maximum then gives the same value again, so column 5 gets the
    // same width.
    grid.OnEndColumnSize = [&](int col) {
        ended = col;
        cells.BeginUpdate();
        for (int c = 3; c < 6; ++c) cells.SetColWidth(c, std::max(cells.ColWidth(4), 200));
        cells.EndUpdate();
    };
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The header row is shown by the view over the fixed rows.
    QTableView* header = nullptr;
    // The height picks views over the header row; the width test leaves out one that covers only
    // the fixed column, which is 100 wide.
    for (QTableView* v : grid.findChildren<QTableView*>())
        if (v->isVisible() && v->geometry().height() == cells.RowHeight(0) && v->geometry().width() > 100) header = v;
    ASSERT_NE(header, nullptr);
    QWidget* port = header->viewport();
    // A move names no button of its own and reports the held one in buttons; a release passes
    // NoButton there because nothing is left pressed.
    auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF local(x, 5);
        QMouseEvent e(type, local, port->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    };
    // Column 4's right edge is at 500; column 1's at 200 cannot be dragged.
    send(QEvent::MouseButtonPress, 199, Qt::LeftButton);
    send(QEvent::MouseMove, 150, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 150, Qt::NoButton);
    EXPECT_EQ(cells.ColWidth(1), 100);
    EXPECT_EQ(ended, -1);

    // Pressed one pixel inside the edge and moved 80 to the left: 100 - 80 = 20. The width follows
    // the pointer before the release, and only the release runs the end handler that raises it to
    // 200.
    send(QEvent::MouseButtonPress, 499, Qt::LeftButton);
    send(QEvent::MouseMove, 419, Qt::LeftButton);
    EXPECT_EQ(cells.ColWidth(4), 20);
    send(QEvent::MouseButtonRelease, 419, Qt::NoButton);
    EXPECT_EQ(ended, 4);
    EXPECT_GE(resized, 1);
    for (int c = 3; c < 6; ++c) EXPECT_EQ(cells.ColWidth(c), 200) << c;
    EXPECT_EQ(cells.ColWidth(2), 100);

    // A wrapped comment paints within its cell.
    TRichCell& comment = cells.Cell(3, 1);
    comment.SetText("好位から抜け出して快勝。直線でもまだ余力があった。次走も期待できる内容");
    comment.WordWrap = true;
    cells.SetRowHeight(1, 42);
    // The cell was edited through a reference, so the grid is told which cell to refresh before it
    // is painted by grab.
    cells.Changed(3, 1, 3, 1);
    EXPECT_FALSE(grid.grab().isNull());
}

}  // namespace
