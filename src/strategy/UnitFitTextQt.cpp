#include "strategy/UnitFitTextQt.h"

#include <QLineEdit>
#include <QStyle>

#include "platform/RichGridQt.h"
#include "platform/TextQt.h"

namespace {

// What a line edit keeps beside its text: the frame, two pixels of margin a
// side, the cursor and the glyphs' overhang.
constexpr int kEditMargin = 2 * 2 + 1 + 2;

bool GrowColumn(TRichGrid* grid, int col, int need) {
    TGridCells& c = grid->Cells();
    if (c.ColWidth(col) >= need) return false;
    c.SetColWidth(col, need);
    grid->ApplySection(Qt::Horizontal, col);
    return true;
}

}  // namespace

int BoxWidthFor(const QLineEdit* box, const std::string& text) {
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins m = box->textMargins();
    return box->fontMetrics().horizontalAdvance(Cp932ToQString(text)) + kEditMargin + 2 * frame + m.left() + m.right();
}

void WidenBoxFor(QLineEdit* box, const std::string& text) {
    const int need = BoxWidthFor(box, text);
    if (box->width() < need) box->setFixedWidth(need);
}

bool WidenColumnForBox(TRichGrid* grid, int col, const QLineEdit* box) {
    return GrowColumn(grid, col, BoxWidthFor(box, QStringToCp932(box->text())));
}

bool WidenColumnToCell(TRichGrid* grid, int col, int row) { return GrowColumn(grid, col, grid->ContentWidth(col, row)); }
