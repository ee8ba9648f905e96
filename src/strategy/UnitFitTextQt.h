#pragma once
// Boxes and grid columns of the navigation and back-test windows that grow
// to show their numbers whole: the designed widths were made for another
// font, and a figure cut at its left edge still looks like a valid number.
#include <string>

class QLineEdit;
class TRichGrid;

// The width a box needs to show the text without scrolling it.
int BoxWidthFor(const QLineEdit* box, const std::string& text);
// Gives the box at least the width for the text (it never narrows).
void WidenBoxFor(QLineEdit* box, const std::string& text);
// Gives the column at least the width the box standing under it needs for
// its text; true when it grew.
bool WidenColumnForBox(TRichGrid* grid, int col, const QLineEdit* box);
// Gives the column at least the width of what the cell shows; true when it
// grew.
bool WidenColumnToCell(TRichGrid* grid, int col, int row);

// The width and height a cell of the grid needs for the text in the point
// size given (0: the grid's own), whatever its digits are: each is measured
// as the widest digit of the face, so a figure of that length always fits.
int CellWidthForDigits(const TRichGrid* grid, const std::string& text, int size = 0);
int CellHeightFor(const TRichGrid* grid, const std::string& text, int size = 0);
// Gives the column at least CellWidthForDigits of the text; true when it grew.
bool WidenColumnForDigits(TRichGrid* grid, int col, const std::string& text, int size = 0);
// The width that shows every column whole beside the frame and the
// vertical scroll bar.
int GridWidthForColumns(const TRichGrid* grid);
