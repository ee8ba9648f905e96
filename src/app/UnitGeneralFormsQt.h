#pragma once
// The helpers that look at windows: the set of open forms and the column
// operations of string grids (QTableWidget; the first fixedCols columns are
// the grid's fixed ones).
#include <string>

class QTableWidget;

// True when a form of that objectName (case counts) exists: any top-level
// window or MDI child, shown or hidden.
bool IsFormOpen(const std::string& formName);

// Grows the grid by count columns at index (at the end when index is past
// it); the new columns are empty. Nothing when count <= 0 or index < 0.
void GridInsertCols(QTableWidget& grid, int index, int count);

// Removes the columns first..last (either order), never a fixed one and never
// the last non-fixed one, which is emptied instead.
void GridDeleteCols(QTableWidget& grid, int first, int last, int fixedCols);
