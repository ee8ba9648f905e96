#pragma once
// How a grid of the kit shows its cells, read back for table tests: the
// texts and alignments of a row, the hidden columns, and the colours it paints.
#include <QImage>
#include <string>
#include <vector>

#include "platform/RichGridQt.h"

inline std::vector<std::string> RowTexts(const TGridCells& c, int row) {
    std::vector<std::string> out;
    for (int col = 0; col < c.ColCount(); ++col) out.push_back(c.Text(col, row));
    return out;
}

// One letter a column: L, C or R.
inline std::string AlignLetters(const TGridCells& c, int row) {
    std::string out;
    for (int col = 0; col < c.ColCount(); ++col) {
        const TCellAlign a = c.Cell(col, row).Align;
        out += a == TCellAlign::Left ? 'L' : a == TCellAlign::Center ? 'C' : 'R';
    }
    return out;
}

inline std::vector<int> HiddenColumns(const TGridCells& c) {
    std::vector<int> out;
    for (int col = 0; col < c.ColCount(); ++col)
        if (c.ColWidth(col) == 0) out.push_back(col);
    return out;
}

// "" when every cell keeps the grid's own colours and font and, painted, the
// header row shows the fixed cells' colour and data row 1 the cells' colour;
// otherwise what differs. The grid is shown with at least one data row.
inline std::string ColourFaults(TRichGrid& g) {
    const TGridCells& c = g.Cells();
    for (int row = 0; row < c.RowCount(); ++row)
        for (int col = 0; col < c.ColCount(); ++col) {
            const TRichCell& cell = c.Cell(col, row);
            if (cell.Background != clDefault || cell.FontColor != clDefault || cell.Bold || !cell.Face.empty())
                return "cell " + std::to_string(col) + "," + std::to_string(row) + " has its own colour or font";
        }
    if (g.palette().button().color() == g.palette().base().color()) return "the palette paints fixed and data cells alike";
    int col = 0;
    while (col < c.ColCount() && c.ColWidth(col) == 0) ++col;
    g.clearSelection();
    const QImage shot = g.grab().toImage();
    auto painted = [&](int row) {
        const QPoint at(g.columnViewportPosition(col) + 1, g.rowViewportPosition(row) + 2);
        return shot.pixelColor(g.viewport()->mapTo(&g, at));
    };
    if (painted(0) != g.palette().button().color()) return "header row not in the fixed cells' colour";
    if (painted(1) != g.palette().base().color()) return "data row not in the cells' colour";
    return "";
}
