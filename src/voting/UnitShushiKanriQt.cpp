/*
 * Builds the text grids of a bet-history window, fills and sizes them, and restores and stores the
 * window's size. A grid starts with its header row, takes rows of text below it, and is widened
 * from sample rows that need not be in it. The grid changes run between BeginUpdate and EndUpdate.
 * The stored height and width live in gConfig; without it the design size applies and nothing is
 * saved.
 */
#include "voting/UnitShushiKanriQt.h"

#include <QScrollBar>
#include <algorithm>

#include "app/ClassConfig.h"
#include "app/UnitChildPlacementQt.h"
#include "platform/RichGridQt.h"

TRichGrid* NewShushiKanriGrid(const char* name, const std::vector<const char*>& headers, QWidget* parent) {
    auto* g = new TRichGrid(parent);
    g->setObjectName(name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->OnCanSizeColumn = [](int) { return true; };
    TGridCells& c = g->Cells();
    c.BeginUpdate();
    c.SetColCount(static_cast<int>(headers.size()));
    c.SetRowCount(1);
    c.SetFixedRows(1);
    c.SetFixedCols(0);
    for (int i = 0; i < c.ColCount(); ++i) {
        TRichCell& cell = c.Cell(i, 0);
        cell.SetText(headers[static_cast<size_t>(i)]);
        cell.Align = TCellAlign::Center;
        c.SetColWidth(i, std::max(c.DefaultColWidth(), g->ContentWidth(i, 0)));
    }
    c.EndUpdate();
    return g;
}

void SetShushiKanriRows(TRichGrid* grid, const std::vector<TGridRow>& rows, const std::function<TCellAlign(int)>& align) {
    TGridCells& c = grid->Cells();
    c.BeginUpdate();
    c.SetRowCount(1 + static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TGridRow& row = rows[static_cast<size_t>(r)];
        for (int col = 0; col < c.ColCount(); ++col) {
            TRichCell& cell = c.Cell(col, r + 1);
            cell.Clear();
            // A row shorter than the grid leaves its remaining columns empty, and texts beyond the
            // last column are not shown.
            cell.SetText(static_cast<size_t>(col) < row.size() ? row[static_cast<size_t>(col)] : std::string());
            cell.Align = align(col);
        }
    }
    c.EndUpdate();
}

void FitShushiKanriColumns(TRichGrid* grid, const std::vector<TGridRow>& rows) {
    TGridCells& c = grid->Cells();
    c.BeginUpdate();
    for (int col = 0; col < c.ColCount(); ++col) {
        // Width 0 marks a hidden column, which must stay hidden whatever its texts measure.
        if (c.ColWidth(col) == 0) continue;
        int width = c.ColWidth(col);
        for (const TGridRow& row : rows) {
            if (static_cast<size_t>(col) >= row.size()) continue;
            // The text is measured in a loose cell, so the grid's own contents stay as they are.
            TRichCell cell;
            cell.SetText(row[static_cast<size_t>(col)]);
            width = std::max(width, grid->ContentWidth(cell));
        }
        c.SetColWidth(col, width);
    }
    c.EndUpdate();
}

void FitShushiKanriGokeiHeight(TRichGrid* grid) {
    const TGridCells& c = grid->Cells();
    int rows = 0;
    // A row that does not exist yet counts with the default height, so the grid keeps room for the
    // totals before a search.
    for (int r = 0; r < 2; ++r) rows += r < c.RowCount() ? c.RowHeight(r) : c.DefaultRowHeight();
    grid->setFixedHeight(rows + 2 * grid->frameWidth() + grid->horizontalScrollBar()->sizeHint().height());
}

void ApplyShushiKanriPlacement(QWidget* form) {
    FitFrameTo(form, ShushiKanriDesignSize);
    if (!gConfig) return;
    // Once the flag is set, the stored numbers are taken as the frame's size; converting them
    // again would change the size at each start.
    if (!gConfig->FormShushiKanriFrameSize) {
        ConvertFormSizeToFrame(form, gConfig->FormShushiKanriHeight, gConfig->FormShushiKanriWidth);
        gConfig->FormShushiKanriFrameSize = true;
    }
    ApplyChildPlacement(form, gConfig->FormShushiKanriHeight, gConfig->FormShushiKanriWidth);
}

void SaveShushiKanriPlacement(QWidget* form) {
    if (gConfig) SaveChildPlacement(form, gConfig->FormShushiKanriHeight, gConfig->FormShushiKanriWidth);
}
