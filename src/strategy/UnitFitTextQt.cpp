/*
 * Measures text in pixels with the widget's own font and widens edit boxes and grid columns that
 * are too narrow for it. Texts come in as CP932, and column widths change only through one helper
 * that never shrinks them, so calls for several texts can follow in any order and the widest need
 * wins.
 */
#include "strategy/UnitFitTextQt.h"

#include <QLineEdit>
#include <QStyle>
#include <algorithm>
#include <string>

#include "platform/RichGridQt.h"
#include "platform/TextQt.h"

namespace {

// What a line edit keeps beside its text: the frame, two pixels of margin a
// side, the cursor and the glyphs' overhang.
constexpr int kEditMargin = 2 * 2 + 1 + 2;

// The width is set in the cell model first, then ApplySection is called for that column. False
// means it was wide enough and nothing changed.
bool GrowColumn(TRichGrid* grid, int col, int need) {
    TGridCells& c = grid->Cells();
    if (c.ColWidth(col) >= need) return false;
    c.SetColWidth(col, need);
    grid->ApplySection(Qt::Horizontal, col);
    return true;
}

TRichCell CellOf(const std::string& text, int size) {
    TRichCell cell;
    cell.SetText(text);
    cell.Size = size;
    return cell;
}

}  // namespace

// For a text 40 pixels wide, a frame of 2 and no text margins this gives 40 + 7 + 4 = 51.
int BoxWidthFor(const QLineEdit* box, const std::string& text) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    return box->fontMetrics().horizontalAdvance(Cp932ToQString(text)) + kEditMargin + 2 * frame + m.left() + m.right();
}

void WidenBoxFor(QLineEdit* box, const std::string& text) {
    const int need = BoxWidthFor(box, text);
    // setFixedWidth sets both minimum and maximum, so a layout can no longer resize the box
    // afterwards.
    if (box->width() < need) box->setFixedWidth(need);
}

bool WidenColumnForBox(TRichGrid* grid, int col, const QLineEdit* box) {
    return GrowColumn(grid, col, BoxWidthFor(box, QStringToCp932(box->text())));
}

bool WidenColumnToCell(TRichGrid* grid, int col, int row) { return GrowColumn(grid, col, grid->ContentWidth(col, row)); }

int CellWidthForDigits(const TRichGrid* grid, const std::string& text, int size) {
    int width = 0;
    for (char d = '0'; d <= '9'; ++d) {
        // CP932 never uses ASCII digits inside a double-byte character.
        std::string t = text;
        // Each pass turns all digits into the same one: "12.5" is measured as "00.0", "11.1" and
        // so on up to "99.9", and the widest result counts.
        std::replace_if(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; }, d);
        width = std::max(width, grid->ContentWidth(CellOf(t, size)));
    }
    return width;
}

int CellHeightFor(const TRichGrid* grid, const std::string& text, int size) {
    return grid->ContentHeight(CellOf(text, size));
}

bool WidenColumnForDigits(TRichGrid* grid, int col, const std::string& text, int size) {
    return GrowColumn(grid, col, CellWidthForDigits(grid, text, size));
}

int GridWidthForColumns(const TRichGrid* grid) {
    const TGridCells& c = grid->Cells();
    // The scroll bar's width is always included, even while none is showing.
    int width = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    for (int col = 0; col < c.ColCount(); ++col) width += c.ColWidth(col);
    return width;
}
