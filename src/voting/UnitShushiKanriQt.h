#pragma once
// What the two bet-history windows share: their grids (one centred header
// row over rows of text, columns sized from the header row) and their
// placement, kept under the same keys.
#include <QSize>
#include <functional>
#include <string>
#include <vector>

#include "platform/GridCells.h"
#include "voting/UnitShushiKanriSearch.h"

class QWidget;
class TRichGrid;

// A grid of the header row only; each column at least as wide as its header.
TRichGrid* NewShushiKanriGrid(const char* name, const std::vector<const char*>& headers, QWidget* parent);
// Rows of text below the header row; align(column) gives each cell's alignment.
void SetShushiKanriRows(TRichGrid* grid, const std::vector<TGridRow>& rows, const std::function<TCellAlign(int)>& align);
// Widens every shown column that is narrower than its text in any of the rows.
void FitShushiKanriColumns(TRichGrid* grid, const std::vector<TGridRow>& rows);
// The totals grid's height: its two rows and a horizontal scroll bar, so that
// the totals stay in view when the columns are wider than the window.
void FitShushiKanriGokeiHeight(TRichGrid* grid);

// The size of either window when no size is stored.
inline constexpr QSize ShushiKanriDesignSize{900, 640};
// At the first showing: the stored size (converted once from the window's
// own to its frame's) or the design size, at the area's top left.
void ApplyShushiKanriPlacement(QWidget* form);
void SaveShushiKanriPlacement(QWidget* form);
