// The grid cells without a widget: the markup converter, merges, sorting
// and batched updates.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/GridCells.h"

namespace {

// Blocks as well as br end a line: the p tag starts the third line and its end tag starts the
// fourth, which gives the four lines expected below.
TEST(RichText, ConvertsTheMarkupSubset) {
    const std::vector<TRichLine> lines = ParseRichText(
        "<body><font face=\"ＭＳ ゴシック\" size=\"8\" color=\"#FF0000\">sire</font><ind x=\"87\">栗"
        "<br><b>name</b> tail<p align=\"right\">right</p><blink>kept</blink></body>");
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(lines[0].Runs.size(), 2u);
    // The last field is the x of the ind tag just before the run, or -1 without one.
    EXPECT_EQ(lines[0].Runs[0], (TRichRun{"sire", "ＭＳ ゴシック", 8, 0x0000FF, false, -1}));  // red is the low byte
    // The closing font tag takes its settings back, so this run has an empty face, size 0 and the
    // default colour.
    EXPECT_EQ(lines[0].Runs[1], (TRichRun{"栗", "", 0, clDefault, false, 87}));
    ASSERT_EQ(lines[1].Runs.size(), 2u);
    EXPECT_TRUE(lines[1].Runs[0].Bold);
    EXPECT_EQ(lines[1].Runs[0].Text, "name");
    EXPECT_FALSE(lines[1].Runs[1].Bold);
    EXPECT_FALSE(lines[1].RightAlign);
    EXPECT_TRUE(lines[2].RightAlign);
    EXPECT_EQ(lines[2].Text(), "right");
    EXPECT_FALSE(lines[3].RightAlign);
    EXPECT_EQ(lines[3].Text(), "kept");  // an unknown tag goes, its text stays
}

TEST(RichText, ColoursAndEdges) {
    struct Row {
        std::string Html;
        std::string Text;
        int32_t Color;
        bool Bold;
    };
    // Colours come out with red and blue swapped: #ff9900 has red ff, green 99 and blue 00, which
    // gives 0x0099FF. A colour that cannot be read falls back to the default, and a tag cut off
    // before its ">" stays as text.
    const std::vector<Row> rows = {
        {"<b><span style=\"color: #ff9900;\">4,500円</span></b>", "4,500円", 0x0099FF, true},
        {"<font color=\"#00ff00\">g</font>", "g", 0x00FF00, false},
        {"<font color=\"bad\">x</font>", "x", clDefault, false},
        {"a&nbsp;&amp;b", "a &b", clDefault, false},
        {"cut <b", "cut <b", clDefault, false},
        {"<FONT SIZE=9><B>up</B></FONT>", "up", clDefault, true},
    };
    for (const Row& r : rows) {
        const std::vector<TRichLine> lines = ParseRichText(r.Html);
        // ASSERT leaves the whole test here, because back() on a missing line or run would be
        // undefined.
        ASSERT_EQ(lines.size(), 1u) << r.Html;
        EXPECT_EQ(lines[0].Text(), r.Text) << r.Html;
        EXPECT_EQ(lines[0].Runs.back().Color, r.Color) << r.Html;
        EXPECT_EQ(lines[0].Runs.back().Bold, r.Bold) << r.Html;
    }
    // Empty input gives no line at all, not one empty line, so a caller may not index the result
    // unchecked.
    EXPECT_TRUE(ParseRichText("").empty());
    EXPECT_EQ(ParseRichText("<FONT SIZE=9>x</FONT>")[0].Runs[0].Size, 9);
}

TEST(GridCells, MergeSizesAndCheckedAccess) {
    // Columns come before rows in the constructor and in the cell calls, so the valid indexes are
    // columns 0-5 and rows 0-3.
    TGridCells g(6, 4);
    g.MergeCells(0, 1, 2, 2);  // columns 0-1 over two rows
    // The lower right cell of the merge answers with the whole span, starting from its top left
    // cell (0, 1).
    const TCellSpan s = g.SpanOf(1, 2);
    EXPECT_EQ(s.Col, 0);
    EXPECT_EQ(s.Row, 1);
    EXPECT_EQ(s.Cols, 2);
    EXPECT_EQ(s.Rows, 2);
    // A cell outside a merge reports itself as a span of one column.
    EXPECT_EQ(g.SpanOf(2, 2).Cols, 1);
    // This covers columns 1-3 of row 2 and shares cell (1, 2) with the first merge. The older one
    // is dropped whole, so (0, 1) stands alone again.
    g.MergeCells(1, 2, 3, 1);  // overlaps: the first merge goes
    EXPECT_EQ(g.Spans().size(), 1u);
    EXPECT_EQ(g.SpanOf(0, 1).Cols, 1);
    g.SetRowCount(2);  // the merge no longer fits below row 2
    EXPECT_TRUE(g.Spans().empty());
    EXPECT_THROW(g.Cell(6, 0), std::out_of_range);
    EXPECT_THROW(g.Cell(0, -1), std::out_of_range);
    // The line break in the text becomes two lines of the cell, which are counted after the grid
    // has grown to nine columns.
    g.SetText(3, 1, "a\nb");
    g.SetColCount(9);
    EXPECT_EQ(g.Cell(3, 1).Lines.size(), 2u);  // kept where it still fits
}

// Text and height have to travel with the sorted value, hidden columns included, while the fixed
// row stays on top.
TEST(GridCells, SortMovesWholeRows) {
    TGridCells g(3, 5);
    g.SetFixedRows(1);
    // The two equal keys show whether sorting is stable, and 10 against 2 shows whether numbers
    // are compared by value: as text, "10" would come first.
    const std::vector<std::pair<int, std::string>> rows = {{10, "ten"}, {2, "two"}, {33, "33"}, {2, "two'"}};
    for (int r = 0; r < 4; ++r) {
        g.Cell(0, r + 1).SetInt(rows[r].first);
        g.SetText(2, r + 1, rows[r].second);  // a hidden column
        g.SetRowHeight(r + 1, 20 + r);
    }
    g.SetColWidth(2, 0);
    g.SetText(0, 0, "header");
    g.SortRows(0, true);
    std::vector<std::string> order;
    for (int r = 1; r < 5; ++r) order.push_back(g.Text(2, r));
    EXPECT_EQ(order, (std::vector<std::string>{"two", "two'", "ten", "33"}));  // by value, stable
    // The heights were 20 to 23 from row 1 down. "two" came from row 2, so it brings 21 with it.
    EXPECT_EQ(g.RowHeight(1), 21);
    EXPECT_EQ(g.Text(0, 0), "header");
    // Descending order is stable as well: 33, ten, two, two'. Merely reversing the ascending
    // result would put "two'" in row 3.
    g.SortRows(0, false);
    EXPECT_EQ(g.Text(2, 1), "33");
    EXPECT_EQ(g.Text(2, 3), "two");
}

// Counts what the grid reports, by kind. Row heights are not counted, as no test here looks at
// them.
class CountingObserver : public TGridCellsObserver {
public:
    void GridReset() override { ++Resets; }
    void CellsChanged(int, int, int, int) override { ++Changes; }
    void ColWidthChanged(int) override { ++Widths; }
    void RowHeightChanged(int) override {}
    int Resets = 0, Changes = 0, Widths = 0;
};

TEST(GridCells, BatchedUpdatesTellOnce) {
    TGridCells g(4, 4);
    CountingObserver seen;
    g.SetObserver(&seen);
    g.SetText(1, 1, "x");
    EXPECT_EQ(seen.Changes, 1);
    // Until EndUpdate the four texts, the width and the inserted column are held back. They then
    // arrive as a single reset, so Changes keeps the 1 counted before the batch.
    g.BeginUpdate();
    for (int r = 0; r < 4; ++r) g.SetText(2, r, "y");
    g.SetColWidth(1, 5);
    g.InsertCols(1, 1);
    g.EndUpdate();
    EXPECT_EQ(seen.Changes, 1);
    EXPECT_EQ(seen.Widths, 0);
    EXPECT_EQ(seen.Resets, 1);
}

// Rows below the fixed ones composed by a source: each cell names its column
// and the source's row.
class NumberedRows : public TGridRowSource {
public:
    int Count = 0;
    int RowCount() const override { return Count; }
    void GetCell(int col, int row, TRichCell& cell) const override {
        // The row passed in is the source's own, counted from 0 below the fixed rows: with one
        // fixed row, grid row 3 asks for source row 2 and shows "1:2".
        cell.SetText(std::to_string(col) + ":" + std::to_string(row));
        cell.Align = TCellAlign::Right;
    }
};

TEST(GridCells, RowsFromASource) {
    TGridCells g(3, 5);
    g.SetFixedRows(1);
    g.SetText(1, 0, "title");
    g.SetText(1, 3, "stored");
    CountingObserver seen;
    g.SetObserver(&seen);
    NumberedRows source;
    source.Count = 100000;
    g.SetRowSource(&source);
    EXPECT_EQ(seen.Resets, 1);
    // One fixed row plus the source's 100000, so the last valid grid row is 100000.
    EXPECT_EQ(g.RowCount(), 100001);
    EXPECT_EQ(g.Text(1, 0), "title");
    EXPECT_EQ(g.Text(2, 1), "2:0");
    EXPECT_EQ(g.Text(1, 3), "1:2");  // the stored rows below the header went
    EXPECT_EQ(g.Text(1, 100000), "1:99999");
    // as_const picks the read-only Cell. The writable one throws for a source row, even if the
    // caller only wants to read.
    EXPECT_EQ(std::as_const(g).Cell(0, 5).Align, TCellAlign::Right);
    EXPECT_FALSE(g.IsSourceRow(0));
    EXPECT_TRUE(g.IsSourceRow(1));
    EXPECT_FALSE(g.IsSourceRow(100001));
    EXPECT_EQ(g.RowHeight(50000), g.DefaultRowHeight());

    // The source's rows are its own: no writes, no sort, no heights.
    EXPECT_THROW(g.SetText(1, 1, "x"), std::logic_error);
    EXPECT_THROW(g.Cell(1, 1), std::logic_error);
    EXPECT_THROW(g.SetRowCount(3), std::logic_error);
    EXPECT_THROW(g.SortRows(1, true), std::logic_error);
    EXPECT_THROW(g.SetRowHeight(2, 30), std::logic_error);
    EXPECT_THROW(std::as_const(g).Cell(3, 1), std::out_of_range);
    EXPECT_THROW(std::as_const(g).Cell(1, 100001), std::out_of_range);
    // Reporting a change by hand is still allowed for source rows. It is the first one counted, so
    // the refused writes above told the observer nothing.
    g.Changed(0, 7, 2, 7);
    EXPECT_EQ(seen.Changes, 1);

    // The source has no way to tell the grid of a new count, so its owner must call
    // RowSourceChanged, which costs one more reset.
    source.Count = 2;
    g.RowSourceChanged();
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(seen.Resets, 2);

    // Back to stored rows: the fixed ones alone, writable again.
    g.SetRowSource(nullptr);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.Text(1, 0), "title");
    // Rows have to be added again before writing, since only the fixed row is left.
    g.SetRowCount(3);
    g.SetText(1, 2, "y");
    EXPECT_EQ(g.Text(1, 2), "y");
}

TEST(GridCells, NumbersOfCells) {
    TRichCell c;
    // Number() follows the rounded text, not the value passed in.
    c.SetFloat(12.345, 2);
    EXPECT_EQ(c.Text(), "12.35");
    EXPECT_EQ(c.Kind, TCellKind::Float);
    EXPECT_DOUBLE_EQ(c.Number(), 12.35);
    // A leading blank and the thousands comma do not stop the number from being read; text without
    // a number, as below, counts as 0.
    c.SetText(" 1,234");
    EXPECT_DOUBLE_EQ(c.Number(), 1234);
    c.SetText("--");
    EXPECT_EQ(c.Number(), 0);
}

}  // namespace
