/*
 * Shows a table of styled cells with Qt, including fixed columns and rows that stay put while the
 * rest scrolls. cells_ holds the content and sizes; it reports changes to the model, which passes
 * them to the view and to three overlays that show the fixed cells. The overlays share the model,
 * delegate and selection and hand their mouse events to one handler of the grid. The delegate
 * paints a cell through LayoutCell, the same layout ShownText reports, and an edit goes through
 * the delegate back into cells_. A width or height of 0 means hidden.
 */
#include "platform/RichGridQt.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>

#include "platform/TextQt.h"

// The lowest byte is red: 0x0000FF gives pure red, 0xFF0000 pure blue. The top byte is ignored.
QColor BgrToQColor(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Four faces are replaced by named substitutes, two of them by the same monospaced one; a face not
// listed goes through under its own name.
QString MapFontFace(const std::string& face) {
    if (face == "ＭＳ ゴシック" || face == "Courier New") return QStringLiteral("Noto Sans Mono CJK JP");
    if (face == "ＭＳ Ｐゴシック") return QStringLiteral("Noto Sans CJK JP");
    if (face == "Verdana") return QStringLiteral("DejaVu Sans");
    return Cp932ToQString(face);
}

namespace {

constexpr int kPad = 2;       // text inset from the cell's edges
constexpr int kCheckSize = 13;
constexpr int kPictureInset = 3;

// Face and size come from the run when it sets them, else from the cell, else from the base font.
// Bold adds up instead: a run cannot switch off the cell's bold. A size of 0 or less counts as not
// set.
QFont CellFont(const QFont& base, const TRichCell& cell, const TRichRun* run) {
    QFont f = base;
    const std::string& face = run && !run->Face.empty() ? run->Face : cell.Face;
    if (!face.empty()) {
        f.setFamily(MapFontFace(face));
        f.setStyleHint(face == "ＭＳ ゴシック" || face == "Courier New" ? QFont::Monospace : QFont::SansSerif);
    }
    const int size = run && run->Size > 0 ? run->Size : cell.Size;
    if (size > 0) f.setPointSize(size);
    f.setBold((run && run->Bold) || cell.Bold);
    return f;
}

struct TLineBox {
    int Width = 0, Height = 0, Ascent = 0;
};

// Walks the runs as LinesOf does, and the two must agree, or the width would not match where the
// runs are drawn. A run's X of 0 or more is a wish for its start: after a run ending at 40, an X
// of 100 starts at 100, but an X of 30 starts at 40, so it does not run into the text before it. A
// negative X follows on directly.
TLineBox MeasureLine(const QFont& base, const TRichCell& cell, const TRichLine& line) {
    TLineBox box;
    if (line.Runs.empty()) {
        const QFontMetrics fm(CellFont(base, cell, nullptr));
        box.Height = fm.height();
        box.Ascent = fm.ascent();
        return box;
    }
    int x = 0;
    for (const TRichRun& run : line.Runs) {
        const QFontMetrics fm(CellFont(base, cell, &run));
        if (run.X >= 0) x = std::max(x, run.X);
        x += fm.horizontalAdvance(Cp932ToQString(run.Text));
        box.Height = std::max(box.Height, fm.height());
        box.Ascent = std::max(box.Ascent, fm.ascent());
    }
    box.Width = x;
    return box;
}

// Painting, text layout and hit testing all take the box from here, so what is clicked is what is
// drawn. In a cell 21 high it starts (21 - 13) / 2 = 4 below the top.
QRect CheckRectIn(const QRect& cellRect) {
    return QRect(cellRect.left() + kPad, cellRect.top() + (cellRect.height() - kCheckSize) / 2, kCheckSize, kCheckSize);
}

// Where a cell's lines go: inside the padding, right of its check box.
QRect ContentRectIn(const TRichCell& cell, const QRect& cellRect) {
    QRect content = cellRect.adjusted(kPad, 1, -kPad, -1);
    // With the cell's left at 0 the box covers 2 to 14, so the text starts at 17 instead of 2.
    if (cell.HasCheck) content.setLeft(CheckRectIn(cellRect).right() + 3);
    return content;
}

const QString& ElisionMark() {
    static const QString mark(QChar(0x2026));
    return mark;
}

// The longest start of the text that fits the width with the mark after it.
QString ElideWithMark(const QFontMetrics& fm, const QString& text, int width) {
    qsizetype lo = 0, hi = text.size();
    // Binary search: lo is a length that fits, or 0, and hi the largest still possible. mid is
    // rounded up, since with lo = 3 and hi = 4 rounding down would give 3 again and never end.
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid) + ElisionMark()) <= width) lo = mid;
        else hi = mid - 1;
    }
    // A cut between the two halves of a surrogate pair would leave a broken character.
    if (lo > 0 && text.at(lo - 1).isHighSurrogate()) --lo;
    return text.left(lo) + ElisionMark();
}

// A run as drawn: its text from the baseline's left end.
struct TPlacedRun {
    QString Text;
    QFont Font;
    QColor Color;
    QPoint At;
};

// What a cell shows at its size. A number cut at the cell's edge would still
// look like a number, so nothing is drawn cut: a line too wide for the cell
// ends in the mark where it is cut, and lines below the cell's bottom are
// left out, the last line drawn ending in the mark.
struct TCellLayout {
    std::vector<TPlacedRun> Runs;
    std::vector<QString> Lines;
    bool Elided = false;
};

// One line of runs before placing.
struct TLineRuns {
    struct TRun {
        QString Text;
        QFont Font;
        QColor Color;
        int X = 0;  // from the line's start
    };
    std::vector<TRun> Runs;
    QFont Font;  // of an empty line, and of a mark after the last run
    QColor Color;
    int Width = 0, Height = 0, Ascent = 0;
    bool RightAlign = false;
};

// Places the line at y (its top) in the content's width, with the mark after
// it when mark is set, or elided when it is too wide.
void PlaceLine(const TLineRuns& line, bool mark, TCellAlign align, const QRect& content, int y, TCellLayout& out) {
    // Decides between two cases: the line with its mark fits and is aligned as a whole, or it is
    // cut, and then it starts at the left whatever its alignment, so that its beginning stays
    // readable.
    const int room = content.width();
    QString shown;
    auto place = [&](const QString& text, const QFont& font, const QColor& color, int x) {
        out.Runs.push_back({text, font, color, QPoint(x, y + line.Ascent)});
        shown += text;
    };
    const int markWidth = mark ? QFontMetrics(line.Font).horizontalAdvance(ElisionMark()) : 0;
    if (line.Width + markWidth <= room) {
        const int width = line.Width + markWidth;
        int x0 = content.left();
        // QRect's right() is the last pixel inside, hence the + 1: content from 2 to 97 and a
        // width of 40 give 97 + 1 - 40 = 58, so the line covers 58 to 97.
        if (line.RightAlign || align == TCellAlign::Right) x0 = content.right() + 1 - width;
        else if (align == TCellAlign::Center) x0 = content.left() + (content.width() - width) / 2;
        for (const TLineRuns::TRun& run : line.Runs) place(run.Text, run.Font, run.Color, x0 + run.X);
        if (mark) place(ElisionMark(), line.Font, line.Color, x0 + line.Width);
    } else {
        // Too wide: from the left, up to the last run that still has room
        // for the mark after its start.
        out.Elided = true;
        // cut counts the runs kept. With a room of 100, a mark 10 wide and runs starting at 0, 60
        // and 95, the last goes because 95 + 10 > 100, while 60 + 10 fits: cut is 2, the first run
        // is drawn whole and the second shortened to a width of 40.
        size_t cut = line.Runs.size();
        while (cut > 0) {
            const TLineRuns::TRun& run = line.Runs[cut - 1];
            if (run.X + QFontMetrics(run.Font).horizontalAdvance(ElisionMark()) <= room) break;
            --cut;
        }
        if (cut == 0) {
            place(ElisionMark(), line.Font, line.Color, content.left());
        } else {
            for (size_t i = 0; i + 1 < cut; ++i) {
                const TLineRuns::TRun& run = line.Runs[i];
                place(run.Text, run.Font, run.Color, content.left() + run.X);
            }
            const TLineRuns::TRun& run = line.Runs[cut - 1];
            place(ElideWithMark(QFontMetrics(run.Font), run.Text, room - run.X), run.Font, run.Color,
                  content.left() + run.X);
        }
    }
    out.Lines.push_back(shown);
}

// The lines from the top of the content as long as they fit above the cell's
// bottom; centred or at the bottom when all fit. When not even the first
// fits, it is drawn centred, marked as not whole.
TCellLayout PlaceLines(const std::vector<TLineRuns>& lines, const TRichCell& cell, const QRect& content,
                       int bottom, bool fromTop) {
    TCellLayout out;
    // Runs to the cell's bottom, one pixel beyond the content. This matches ContentHeight: two
    // lines of 15 ask for a row of 32, the grid line leaves a cell of 31, the content starts at 1,
    // and 30 + 1 - 1 = 30 just holds both.
    const int room = bottom + 1 - content.top();
    int total = 0;
    for (const TLineRuns& line : lines) total += line.Height;
    size_t shown = lines.size();
    // Takes whole lines from the top: with 40 of room and three lines of 15, two fit and the
    // second gets the mark.
    if (total > room) {
        int used = 0;
        shown = 0;
        while (shown < lines.size() && used + lines[shown].Height <= room) used += lines[shown++].Height;
    }
    // The first line is taken although it is too high; the painter's clip then trims it, and the
    // mark shows that it is not whole.
    const bool squeezed = shown == 0 && !lines.empty();
    if (squeezed) shown = 1;
    const bool marked = shown < lines.size() || squeezed;
    int y = content.top();
    if (squeezed) {
        y += (content.height() - lines[0].Height) / 2;
    } else if (!marked && !fromTop) {
        // total may be one pixel more than the content's height, as room is, so the offset is kept
        // from going below 0.
        if (cell.VAlign == TCellVAlign::Center) y += std::max(0, (content.height() - total) / 2);
        if (cell.VAlign == TCellVAlign::Bottom) y += std::max(0, content.height() - total);
    }
    for (size_t i = 0; i < shown; ++i) {
        PlaceLine(lines[i], marked && i + 1 == shown, cell.Align, content, y, out);
        y += lines[i].Height;
    }
    out.Elided = out.Elided || marked;
    return out;
}

QColor RunColor(const TRichRun* run, const QColor& cellColor) {
    return run && run->Color != clDefault ? BgrToQColor(run->Color) : cellColor;
}

// The cell's lines as they are: runs at their positions.
std::vector<TLineRuns> LinesOf(const QFont& base, const TRichCell& cell, const QColor& cellColor) {
    std::vector<TLineRuns> lines;
    lines.reserve(cell.Lines.size());
    for (const TRichLine& line : cell.Lines) {
        TLineRuns l;
        l.RightAlign = line.RightAlign;
        l.Font = CellFont(base, cell, nullptr);
        l.Color = cellColor;
        const TLineBox box = MeasureLine(base, cell, line);
        l.Width = box.Width;
        l.Height = box.Height;
        l.Ascent = box.Ascent;
        int x = 0;
        for (const TRichRun& run : line.Runs) {
            const QFont f = CellFont(base, cell, &run);
            if (run.X >= 0) x = std::max(x, run.X);
            const QString text = Cp932ToQString(run.Text);
            l.Runs.push_back({text, f, RunColor(&run, cellColor), x});
            x += QFontMetrics(f).horizontalAdvance(text);
            // Left at the last run's font and colour, so a mark placed after the line matches the
            // text before it.
            l.Font = f;
            l.Color = l.Runs.back().Color;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// A wrapped cell's lines: each line broken at the content's width (between
// words where it can, else anywhere), in its first run's font and colour.
std::vector<TLineRuns> WrappedLinesOf(const QFont& base, const TRichCell& cell, const QColor& cellColor, int width) {
    // Runs are joined before breaking, so their X, and the styles of runs after the first, have no
    // effect here.
    std::vector<TLineRuns> lines;
    for (const TRichLine& line : cell.Lines) {
        QString text;
        for (const TRichRun& run : line.Runs) text += Cp932ToQString(run.Text);
        const TRichRun* first = line.Runs.empty() ? nullptr : &line.Runs.front();
        const QFont font = CellFont(base, cell, first);
        const QFontMetrics fm(font);
        const QColor color = RunColor(first, cellColor);
        auto add = [&](const QString& piece) {
            TLineRuns l;
            l.RightAlign = line.RightAlign;
            l.Font = font;
            l.Color = color;
            l.Height = fm.height();
            l.Ascent = fm.ascent();
            if (!piece.isEmpty()) l.Runs.push_back({piece, font, color, 0});
            // Blanks where the line broke take no room.
            QString trimmed = piece;
            while (!trimmed.isEmpty() && trimmed.back().isSpace()) trimmed.chop(1);
            // Only the measure leaves the blanks out: "abc " is drawn with its blank but aligned
            // by the width of "abc".
            l.Width = fm.horizontalAdvance(trimmed);
            lines.push_back(std::move(l));
        };
        if (text.isEmpty()) {
            add(text);
            continue;
        }
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine tl = layout.createLine(); tl.isValid(); tl = layout.createLine()) {
            // At least 1, so that a column narrower than its padding still gets a usable width;
            // the loop ends when createLine has no text left.
            tl.setLineWidth(std::max(1, width));
            add(text.mid(tl.textStart(), tl.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}

TCellLayout LayoutCell(const QFont& base, const TRichCell& cell, const QRect& cellRect, const QColor& defaultColor) {
    if (cell.Lines.empty()) return {};
    const QRect content = ContentRectIn(cell, cellRect);
    const QColor cellColor = cell.FontColor != clDefault ? BgrToQColor(cell.FontColor) : defaultColor;
    // Wrapped cells stay at the top (the last argument), so VAlign has no effect on them.
    if (cell.WordWrap)
        return PlaceLines(WrappedLinesOf(base, cell, cellColor, content.width()), cell, content, cellRect.bottom(), true);
    return PlaceLines(LinesOf(base, cell, cellColor), cell, content, cellRect.bottom(), false);
}

}  // namespace

// ---- the model ----

class TRichGridModel : public QAbstractTableModel, public TGridCellsObserver {
public:
    explicit TRichGridModel(TRichGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : grid_->cells_.RowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : grid_->cells_.ColCount();
    }
    // Hands out only plain text; fonts, colours, check boxes and pictures are read by the delegate
    // straight from cells_.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return Cp932ToQString(grid_->cells_.Text(index.column(), index.row()));
        return {};
    }
    // Without OnCanEditCell no cell is editable, and fixed cells are not, whatever the handler
    // says.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const TGridCells& g = grid_->cells_;
        if (index.isValid() && index.column() >= g.FixedCols() && index.row() >= g.FixedRows() &&
            grid_->OnCanEditCell && grid_->OnCanEditCell(index.column(), index.row()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    void GridReset() override {
        // Qt is told first that everything changed. Dropping the picture cache makes files load
        // anew, and ApplyLayout then sets sizes, hidden sections and spans for the new row and
        // column counts.
        beginResetModel();
        endResetModel();
        grid_->filePictures_.clear();
        grid_->ApplyLayout();
    }
    void CellsChanged(int col1, int row1, int col2, int row2) override {
        Q_EMIT dataChanged(index(row1, col1), index(row2, col2));
    }
    void ColWidthChanged(int col) override {
        grid_->ApplySection(Qt::Horizontal, col);
        if (grid_->OnColumnResized) grid_->OnColumnResized(col);
    }
    void RowHeightChanged(int row) override {
        grid_->ApplySection(Qt::Vertical, row);
        if (grid_->OnRowResized) grid_->OnRowResized(row);
    }

private:
    TRichGrid* grid_;
};

// ---- the painting delegate ----

class TRichCellDelegate : public QStyledItemDelegate {
public:
    explicit TRichCellDelegate(TRichGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // Paints in layers, where a later one covers an earlier: background, selection, check box,
    // picture, text, sort indicator, right border.
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const TGridCells& g = grid_->cells_;
        const int col = index.column(), row = index.row();
        const TRichCell& cell = g.Cell(col, row);
        const bool fixed = col < g.FixedCols() || row < g.FixedRows();
        const QRect rc = opt.rect;
        p->save();
        p->setClipRect(rc);
        QColor bg = cell.Background != clDefault ? BgrToQColor(cell.Background)
                    : fixed                      ? opt.palette.button().color()
                                                 : opt.palette.base().color();
        p->fillRect(rc, bg);
        if (!fixed && (opt.state & QStyle::State_Selected)) {
            QColor sel = opt.palette.highlight().color();
            sel.setAlpha(90);
            p->fillRect(rc, sel);
        }
        if (cell.HasCheck) {
            QStyleOptionButton box;
            box.rect = CheckRectIn(rc);
            box.state = QStyle::State_Enabled | (cell.Checked ? QStyle::State_On : QStyle::State_Off);
            grid_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, grid_);
        }
        // A state picture comes first; the file is asked only when the state has none. A file that
        // could not be loaded gives a null pixmap, and nothing is drawn.
        const QPixmap* pic = cell.PictureState >= 0 ? grid_->StatePicture(cell.PictureState) : nullptr;
        if (!pic && !cell.PictureFile.empty()) pic = &grid_->FilePicture(cell.PictureFile);
        if (pic && !pic->isNull()) {
            const QRect room = rc.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
            QSize size = pic->size();
            if (size.width() > room.width() || size.height() > room.height())
                size.scale(room.size(), Qt::KeepAspectRatio);
            p->drawPixmap(QRect(room.topLeft(), size), *pic);
        }
        PaintLines(p, opt, cell, rc);
        // Only the lowest fixed row carries the indicator, the row whose click sorts. Without
        // fixed rows this is -1 and matches nothing.
        if (row == g.FixedRows() - 1 && col == grid_->sortCol_) {
            // The sort indicator: a small triangle at the right.
            const int x = rc.right() - 10, y = rc.center().y();
            QPolygon tri;
            if (grid_->sortAscending_)
                tri << QPoint(x, y + 3) << QPoint(x + 7, y + 3) << QPoint(x + 3, y - 3);
            else
                tri << QPoint(x, y - 3) << QPoint(x + 7, y - 3) << QPoint(x + 3, y + 3);
            p->setBrush(opt.palette.text());
            p->setPen(Qt::NoPen);
            p->drawPolygon(tri);
        }
        // Two pixels wide, up to the cell's last: with right() at 99 it fills 98 and 99.
        if (cell.RightBorder != clDefault) p->fillRect(QRect(rc.right() - 1, rc.top(), 2, rc.height()), BgrToQColor(cell.RightBorder));
        p->restore();
    }

    void PaintLines(QPainter* p, const QStyleOptionViewItem& opt, const TRichCell& cell, const QRect& rc) const {
        for (const TPlacedRun& run : LayoutCell(grid_->font(), cell, rc, opt.palette.text().color()).Runs) {
            p->setFont(run.Font);
            p->setPen(run.Color);
            p->drawText(run.At, run.Text);
        }
    }

    // The handler picks the kind of editor; without a handler it is plain text. A null editor
    // tells Qt not to edit. The widget is kept in openEditor_ for CommitEdit.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const TCellEditor kind =
            grid_->OnGetEditorType ? grid_->OnGetEditorType(index.column(), index.row()) : TCellEditor::Text;
        if (kind == TCellEditor::None) return nullptr;
        if (kind == TCellEditor::List) {
            auto* box = new QComboBox(parent);
            if (grid_->OnGetEditorList)
                for (const std::string& item : grid_->OnGetEditorList(index.column(), index.row()))
                    box->addItem(Cp932ToQString(item));
            grid_->openEditor_ = box;
            return box;
        }
        auto* edit = new QLineEdit(parent);
        if (kind == TCellEditor::Float) {
            auto* v = new QDoubleValidator(edit);
            // The C locale takes a point as decimal sign whatever the user's settings, and
            // standard notation rules out exponents such as 1e5.
            v->setLocale(QLocale::c());
            v->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(v);
        }
        grid_->openEditor_ = edit;
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = Cp932ToQString(grid_->cells_.Text(index.column(), index.row()));
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentIndex(box->findText(text));
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
            edit->selectAll();
        }
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        std::string value;
        if (auto* box = qobject_cast<QComboBox*>(editor))
            value = QStringToCp932(box->currentText());
        else if (auto* edit = qobject_cast<QLineEdit*>(editor))
            value = QStringToCp932(edit->text());
        const int col = index.column(), row = index.row();
        // An edit that changed nothing ends here, without validation or OnCellsChanged.
        if (value == grid_->cells_.Text(col, row)) return;
        if (grid_->OnValidateCell && !grid_->OnValidateCell(col, row, value)) return;  // refused: old value stays
        if (!grid_->cells_.IsSourceRow(row)) {
            TRichCell& cell = grid_->cells_.Cell(col, row);
            // The kind is put back after SetText, so an edit replaces the text but not what sort
            // of cell it is.
            const TCellKind kind = cell.Kind;
            cell.SetText(value);
            cell.Kind = kind;
        }
        // A row of a source holds what the validation stored there.
        grid_->cells_.Changed(col, row, col, row);
        if (grid_->OnCellsChanged) grid_->OnCellsChanged(col, row);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {grid_->ContentWidth(index.column(), index.row()), grid_->ContentHeight(index.column(), index.row())};
    }

private:
    TRichGrid* grid_;
};

// ---- the views over the fixed cells ----

namespace {

// Shows part of the grid above it; mouse work goes to the grid's handlers.
class TFrozenView : public QTableView {
public:
    // The mouse handlers below replace those of QTableView, so an overlay selects nothing by
    // itself: the grid's handler sets the current cell.
    TFrozenView(TRichGrid* grid, std::function<void(QTableView*, QMouseEvent*)> mouse)
        : QTableView(grid), mouse_(std::move(mouse)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override { mouse_(this, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { mouse_(this, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mouse_(this, e); }
    void mouseMoveEvent(QMouseEvent* e) override { mouse_(this, e); }
    // An ignored wheel event goes on to the parent, so scrolling works with the mouse over the
    // fixed cells.
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
    // The grid scrolls; this view only follows it along its free direction.
    void scrollTo(const QModelIndex&, ScrollHint) override {}

private:
    std::function<void(QTableView*, QMouseEvent*)> mouse_;
};

}  // namespace

// ---- the grid ----

TRichGrid::TRichGrid(QWidget* parent) : QTableView(parent) {
    model_ = new TRichGridModel(this);
    delegate_ = new TRichCellDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    setWordWrap(false);

    // The one handler for the grid and its overlays. view is the one under the mouse, and
    // positions are in its coordinates; the cell's index means the same in all of them, as they
    // share the model.
    auto forward = [this](QTableView* view, QMouseEvent* e) {
        // Sizing goes first: a press on an edge starts a drag and must not also select or sort.
        // Moves matter only for sizing.
        if (Sizing(view, e) || e->type() == QEvent::MouseMove) return;
        const QModelIndex index = view->indexAt(e->position().toPoint());
        if (!index.isValid()) return;
        setCurrentIndex(index);
        const int col = index.column(), row = index.row();
        const TGridCells& shown = cells_;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
                if (e->button() == Qt::RightButton) {
                    if (OnRightClickCell) OnRightClickCell(col, row);
                    if (PopupMenu) PopupMenu->popup(e->globalPosition().toPoint());
                }
                break;
            case QEvent::MouseButtonRelease:
                if (e->button() != Qt::LeftButton) break;
                if (shown.Cell(col, row).HasCheck && CheckRectIn(view->visualRect(index)).contains(e->position().toPoint())) {
                    // The state after the click. For a normal row it is stored before the handler
                    // runs; for a row of a source the handler alone keeps it.
                    const bool state = !shown.Cell(col, row).Checked;
                    const bool sourced = cells_.IsSourceRow(row);
                    if (!sourced) cells_.SetChecked(col, row, state);
                    if (OnCheckBoxClick) OnCheckBoxClick(col, row, state);
                    // A row of a source shows the state its handler kept.
                    if (sourced && row < cells_.RowCount()) cells_.Changed(col, row, col, row);
                } else if (SortOnHeaderClick && row == cells_.FixedRows() - 1) {
                    // A click on the sorted column turns the order round; another column starts
                    // ascending.
                    Sort(col, sortCol_ == col ? !sortAscending_ : true);
                }
                if (OnClickCell) OnClickCell(col, row);
                break;
            case QEvent::MouseButtonDblClick:
                if (OnDblClickCell) OnDblClickCell(col, row);
                // mouseDoubleClickEvent leaves out the base class, whose trigger would have
                // started the edit, so it is started here.
                if (view == this && (model_->flags(index) & Qt::ItemIsEditable)) edit(index);
                break;
            default:
                break;
        }
    };
    mouse_ = forward;
    frozenCols_ = NewOverlay();
    frozenRows_ = NewOverlay();
    corner_ = NewOverlay();
    // Only now, because ApplySection walks through the grid and all three overlays, and a change
    // reported earlier would find them missing.
    cells_.SetObserver(model_);
    // One way only: the overlays follow the grid's scroll bars, frozenCols_ down the rows and
    // frozenRows_ along the columns. corner_ needs neither.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozenCols_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, frozenRows_->horizontalScrollBar(), &QAbstractSlider::setValue);
    ApplyLayout();
}

TRichGrid::~TRichGrid() { cells_.SetObserver(nullptr); }

QTableView* TRichGrid::NewOverlay() {
    auto* view = new TFrozenView(this, [this](QTableView* v, QMouseEvent* e) { mouse_(v, e); });
    view->setModel(model_);
    view->setItemDelegate(delegate_);
    // The grid alone edits: an overlay told of the grid's editor would take
    // it for one of its own and warn on every edit.
    disconnect(delegate_, &QAbstractItemDelegate::commitData, view, nullptr);
    disconnect(delegate_, &QAbstractItemDelegate::closeEditor, view, nullptr);
    // Shared, so current cell and selection look the same in the grid and overlays. It must come
    // after setModel, which installs a selection model of its own.
    view->setSelectionModel(selectionModel());
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setMinimumSectionSize(0);
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollMode(ScrollPerPixel);
    view->setVerticalScrollMode(ScrollPerPixel);
    view->setFrameShape(QFrame::NoFrame);
    view->setEditTriggers(NoEditTriggers);
    view->setWordWrap(false);
    view->setMouseTracking(true);  // the sizing cursor over an edge
    return view;
}

// Finds the edge under the mouse: Kind 1 is a column, 2 a row, 0 none. Columns are sized only from
// the fixed rows and rows only from the fixed columns; in the corner the column edge is tried
// first. Sizing fills in Start and From.
TRichGrid::TSizing TRichGrid::EdgeAt(QTableView* view, const QPoint& pos) const {
    constexpr int kGrip = 3;
    const int col = view->columnAt(pos.x()), row = view->rowAt(pos.y());
    if (col < 0 || row < 0) return {};
    // The edge between two cells belongs to the one on its left or above.
    auto before = [](int i, auto hidden) {
        // Hidden sections are passed over: with column 2 hidden, the left edge of column 3 belongs
        // to column 1. A result of -1 means there is none.
        for (--i; i >= 0 && hidden(i);) --i;
        return i;
    };
    if (OnCanSizeColumn && row < cells_.FixedRows()) {
        const int left = view->columnViewportPosition(col), right = left + view->columnWidth(col);
        int c = -1;
        // For a column from 100 to 150, positions 147 to 149 take hold of it and 100 to 103 of the
        // one before.
        if (right - pos.x() <= kGrip) c = col;
        else if (pos.x() - left <= kGrip) c = before(col, [view](int i) { return view->isColumnHidden(i); });
        if (c >= 0 && OnCanSizeColumn(c)) return {1, c, 0, 0};
    }
    if (OnCanSizeRow && col < cells_.FixedCols()) {
        const int top = view->rowViewportPosition(row), bottom = top + view->rowHeight(row);
        int r = -1;
        if (bottom - pos.y() <= kGrip) r = row;
        else if (pos.y() - top <= kGrip) r = before(row, [view](int i) { return view->isRowHidden(i); });
        if (r >= 0 && OnCanSizeRow(r)) return {2, r, 0, 0};
    }
    return {};
}

// A drag in three steps: press notes the edge, the mouse position and the old size in sizing_,
// moves set the new size in cells_, release ends it. True means the event is used up. Without a
// drag, a move only sets the cursor.
bool TRichGrid::Sizing(QTableView* view, QMouseEvent* e) {
    // Global, since the views and edges shift under the mouse while the size changes.
    const QPoint global = e->globalPosition().toPoint();
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            if (e->button() != Qt::LeftButton) return false;
            TSizing edge = EdgeAt(view, e->position().toPoint());
            if (edge.Kind == 0) return false;
            edge.Start = edge.Kind == 1 ? global.x() : global.y();
            edge.From = edge.Kind == 1 ? cells_.ColWidth(edge.Index) : cells_.RowHeight(edge.Index);
            sizing_ = edge;
            return true;
        }
        case QEvent::MouseMove: {
            if (sizing_.Kind == 0) {
                const int kind = EdgeAt(view, e->position().toPoint()).Kind;
                if (kind == 0) view->viewport()->unsetCursor();
                else view->viewport()->setCursor(kind == 1 ? Qt::SplitHCursor : Qt::SplitVCursor);
                return false;
            }
            // Old size plus the way gone: from 80, started at 500, a mouse at 520 gives 100. At
            // 400 it would be -20 and is held at 1, because 0 would hide the section.
            const int size = std::max(1, sizing_.From + (sizing_.Kind == 1 ? global.x() : global.y()) - sizing_.Start);
            if (sizing_.Kind == 1) cells_.SetColWidth(sizing_.Index, size);
            else cells_.SetRowHeight(sizing_.Index, size);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (sizing_.Kind == 0 || e->button() != Qt::LeftButton) return false;
            const TSizing done = sizing_;
            sizing_ = {};
            if (done.Kind == 1 && OnEndColumnSize) OnEndColumnSize(done.Index);
            if (done.Kind == 2 && OnEndRowSize) OnEndRowSize(done.Index);
            return true;
        }
        default:
            return false;
    }
}

// Brings one view's sizes, hidden sections and spans in line with cells_. maxCol and maxRow limit
// the work to the sections the view shows; those beyond are not set one by one.
void TRichGrid::ApplyLayoutTo(QTableView* view, int maxCol, int maxRow) {
    QHeaderView* h = view->horizontalHeader();
    QHeaderView* v = view->verticalHeader();
    h->setDefaultSectionSize(cells_.DefaultColWidth());
    v->setDefaultSectionSize(cells_.DefaultRowHeight());
    const int cols = std::min(maxCol, cells_.ColCount()), rows = std::min(maxRow, cells_.RowCount());
    for (int c = 0; c < cols; ++c) {
        const int w = cells_.ColWidth(c);
        view->setColumnHidden(c, w == 0);
        if (w > 0 && h->sectionSize(c) != w) h->resizeSection(c, w);
    }
    for (int r = 0; r < rows; ++r) {
        const int ht = cells_.RowHeight(r);
        if (ht == 0 || view->isRowHidden(r)) view->setRowHidden(r, ht == 0);
        if (ht > 0 && v->sectionSize(r) != ht) v->resizeSection(r, ht);
    }
    // Spans are dropped and set anew, as merges that are gone would otherwise remain. Qt takes the
    // row before the column.
    view->clearSpans();
    for (const TCellSpan& s : cells_.Spans()) view->setSpan(s.Row, s.Col, s.Rows, s.Cols);
}

void TRichGrid::ApplyLayout() {
    // A call made while sizes are being applied returns at once instead of nesting.
    if (applying_) return;
    applying_ = true;
    const int fc = cells_.FixedCols(), fr = cells_.FixedRows();
    ApplyLayoutTo(this, cells_.ColCount(), cells_.RowCount());
    // The overlays only need the sections they show.
    ApplyLayoutTo(frozenCols_, fc, cells_.RowCount());
    ApplyLayoutTo(frozenRows_, cells_.ColCount(), fr);
    ApplyLayoutTo(corner_, fc, fr);
    applying_ = false;
    PlaceOverlays();
}

void TRichGrid::ApplySection(Qt::Orientation o, int section) {
    const bool cols = o == Qt::Horizontal;
    const int size = cols ? cells_.ColWidth(section) : cells_.RowHeight(section);
    for (QTableView* view : {static_cast<QTableView*>(this), frozenCols_, frozenRows_, corner_}) {
        if (cols) {
            view->setColumnHidden(section, size == 0);
            if (size > 0) view->horizontalHeader()->resizeSection(section, size);
        } else {
            view->setRowHidden(section, size == 0);
            if (size > 0) view->verticalHeader()->resizeSection(section, size);
        }
    }
    PlaceOverlays();
}

int TRichGrid::FixedWidth() const {
    int w = 0;
    for (int c = 0; c < std::min(cells_.FixedCols(), cells_.ColCount()); ++c) w += cells_.ColWidth(c);
    return w;
}

int TRichGrid::FixedHeight() const {
    int h = 0;
    for (int r = 0; r < std::min(cells_.FixedRows(), cells_.RowCount()); ++r) h += cells_.RowHeight(r);
    return h;
}

void TRichGrid::PlaceOverlays() {
    // Qt can call updateGeometries while the constructor still sets up the view, before the
    // overlays exist.
    if (!frozenCols_) return;
    // The overlays are children of the grid, not of its viewport, so they are placed by the
    // viewport's position in the grid.
    const QRect vp = viewport()->geometry();
    const int fw = std::min(FixedWidth(), vp.width()), fh = std::min(FixedHeight(), vp.height());
    frozenCols_->setVisible(fw > 0);
    frozenRows_->setVisible(fh > 0);
    corner_->setVisible(fw > 0 && fh > 0);
    frozenCols_->setGeometry(vp.left(), vp.top(), fw, vp.height());
    frozenRows_->setGeometry(vp.left(), vp.top(), vp.width(), fh);
    corner_->setGeometry(vp.left(), vp.top(), fw, fh);
    frozenCols_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    frozenRows_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    frozenCols_->raise();
    frozenRows_->raise();
    corner_->raise();
}

void TRichGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    PlaceOverlays();
}

void TRichGrid::updateGeometries() {
    QTableView::updateGeometries();
    PlaceOverlays();
}

QModelIndex TRichGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Keep the cell that became current out from under the fixed cells.
    if (current.isValid() && current.column() >= cells_.FixedCols()) {
        // visualRect counts from the viewport's left, of which the fixed columns cover the first
        // FixedWidth() pixels. With 100 fixed and x at 40, the scroll bar goes back by 60.
        const int x = visualRect(current).left();
        if (action == MoveLeft && x < FixedWidth())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - FixedWidth());
    }
    if (current.isValid() && current.row() >= cells_.FixedRows()) {
        const int y = visualRect(current).top();
        if (action == MoveUp && y < FixedHeight())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + y - FixedHeight());
    }
    return current;
}

void TRichGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    if (index.column() >= cells_.FixedCols() && index.row() >= cells_.FixedRows()) {
        QTableView::scrollTo(index, hint);
        const QRect r = visualRect(index);
        // The base class takes a cell at the viewport's edge as visible though an overlay covers
        // it; the rest of the way is made up here.
        if (r.left() < FixedWidth()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + r.left() - FixedWidth());
        if (r.top() < FixedHeight()) verticalScrollBar()->setValue(verticalScrollBar()->value() + r.top() - FixedHeight());
    }
}

void TRichGrid::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    mouse_(this, event);
}

void TRichGrid::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    mouse_(this, event);
}

void TRichGrid::mouseDoubleClickEvent(QMouseEvent* event) { mouse_(this, event); }

void TRichGrid::mouseMoveEvent(QMouseEvent* event) {
    // During a drag the base class is left out, as it would move the selection along with the
    // mouse.
    if (sizing_.Kind != 0) {
        mouse_(this, event);
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void TRichGrid::keyPressEvent(QKeyEvent* event) {
    // Outside an edit, Enter goes down one row. In the last row it does nothing, but the key is
    // still used up.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        const QModelIndex cur = currentIndex();
        if (cur.isValid() && cur.row() + 1 < cells_.RowCount()) setCurrentIndex(model_->index(cur.row() + 1, cur.column()));
        return;
    }
    QTableView::keyPressEvent(event);
}

// commitData reaches setModelData, so validation and OnCellsChanged run as for an edit the user
// ends. NoHint keeps the current cell where it is.
void TRichGrid::CommitEdit() {
    if (state() != EditingState || !openEditor_) return;
    QWidget* editor = openEditor_;
    openEditor_ = nullptr;
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TRichGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The hint Enter gives is passed on as NoHint, since the step to the next row is made below.
    // Other hints, such as editing the next cell, go to Qt unchanged.
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint : hint);
    // Enter stores the value and goes on to the next row (not past the last).
    if (hint == QAbstractItemDelegate::SubmitModelCache && AdvanceOnEnter) {
        const QModelIndex cur = currentIndex();
        if (cur.isValid() && cur.row() + 1 < cells_.RowCount()) setCurrentIndex(model_->index(cur.row() + 1, cur.column()));
    }
}

void TRichGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid() && OnSelectCell) OnSelectCell(current.column(), current.row());
}

void TRichGrid::SetStatePictures(std::vector<QPixmap> pictures) {
    statePictures_ = std::move(pictures);
    viewport()->update();
}

// Null for a state without a picture; the delegate then tries the cell's file. The pointer is void
// after SetStatePictures.
const QPixmap* TRichGrid::StatePicture(int state) const {
    if (state < 0 || static_cast<size_t>(state) >= statePictures_.size()) return nullptr;
    return &statePictures_[static_cast<size_t>(state)];
}

const QPixmap& TRichGrid::FilePicture(const std::string& path) {
    auto it = filePictures_.find(path);
    if (it == filePictures_.end()) {
        QPixmap pic;
        // A failed load leaves a null pixmap, which is cached as well, so the file is not tried
        // again before the next GridReset.
        pic.load(Cp932ToQString(path));  // by the file's type
        it = filePictures_.emplace(path, std::move(pic)).first;
    }
    return it->second;
}

void TRichGrid::Sort(int col, bool ascending) {
    sortCol_ = col;
    sortAscending_ = ascending;
    cells_.SortRows(col, ascending);
}

int TRichGrid::ContentWidth(int col, int row) const { return ContentWidth(cells_.Cell(col, row)); }

int TRichGrid::ContentWidth(const TRichCell& cell) const {
    int w = 0;
    for (const TRichLine& line : cell.Lines) w = std::max(w, MeasureLine(font(), cell, line).Width);
    if (cell.HasCheck) w += kCheckSize + 3;
    return w + 2 * kPad + 1;
}

int TRichGrid::ContentHeight(int col, int row) const {
    const TRichCell& cell = cells_.Cell(col, row);
    if (!cell.WordWrap) return ContentHeight(cell);
    int h = 0;
    // Wrapping depends on the width the cell has now, so column widths must be set before heights
    // are asked for. The colour does not matter for measuring.
    const QRect content = ContentRectIn(cell, CellRect(col, row));
    for (const TLineRuns& line : WrappedLinesOf(font(), cell, QColor(), content.width())) h += line.Height;
    if (cell.HasCheck) h = std::max(h, kCheckSize);
    return h + 2;
}

int TRichGrid::ContentHeight(const TRichCell& cell) const {
    int h = 0;
    for (const TRichLine& line : cell.Lines) h += MeasureLine(font(), cell, line).Height;
    if (cell.HasCheck) h = std::max(h, kCheckSize);
    return h + 2;
}

QRect TRichGrid::CellRect(int col, int row) const {
    // As the view paints it: the merge's columns and rows, less the grid line.
    const TCellSpan span = cells_.SpanOf(col, row);
    int w = 0, h = 0;
    for (int c = span.Col; c < span.Col + span.Cols; ++c) w += cells_.ColWidth(c);
    for (int r = span.Row; r < span.Row + span.Rows; ++r) h += cells_.RowHeight(r);
    const int grid = showGrid() ? 1 : 0;
    return QRect(0, 0, std::max(0, w - grid), std::max(0, h - grid));
}

TRichGrid::TShownText TRichGrid::ShownText(int col, int row) const {
    const TCellSpan span = cells_.SpanOf(col, row);
    // Uses the merge's top left cell and the painter's own layout, so the text matches what is
    // drawn.
    const TCellLayout layout =
        LayoutCell(font(), cells_.Cell(span.Col, span.Row), CellRect(col, row), palette().text().color());
    TShownText shown;
    for (const QString& line : layout.Lines) shown.Lines.push_back(QStringToCp932(line));
    shown.Elided = layout.Elided;
    return shown;
}

void TRichGrid::AutoSizeColumn(int col) {
    int w = 0;
    // A cell merged over several columns says nothing about a single one and is passed over.
    for (int r = 0; r < cells_.RowCount(); ++r)
        if (cells_.SpanOf(col, r).Cols == 1) w = std::max(w, ContentWidth(col, r));
    cells_.SetColWidth(col, w);
}

void TRichGrid::AutoSizeRow(int row) {
    int h = 0;
    for (int c = 0; c < cells_.ColCount(); ++c)
        if (cells_.ColWidth(c) > 0 && cells_.SpanOf(c, row).Rows == 1) h = std::max(h, ContentHeight(c, row));
    cells_.SetRowHeight(row, h);
}

// first is a row, last a column: rows from first down are looked at, in columns 0 to last, or in
// all when last is negative. Rows are only made taller, never lower, while hidden rows and rows of
// a source are left alone.
void TRichGrid::GrowRowsToContent(int first, int last) {
    const int cols = last < 0 ? cells_.ColCount() : std::min(last + 1, cells_.ColCount());
    for (int r = std::max(0, first); r < cells_.RowCount(); ++r) {
        if (cells_.IsSourceRow(r) || cells_.RowHeight(r) == 0) continue;
        int h = 0;
        for (int c = 0; c < cols; ++c)
            if (cells_.ColWidth(c) > 0 && cells_.SpanOf(c, r).Rows == 1) h = std::max(h, ContentHeight(c, r));
        if (h > cells_.RowHeight(r)) cells_.SetRowHeight(r, h);
    }
}

void TRichGrid::GrowColumnToContent(int col, int firstRow) {
    // A hidden column stays hidden; growing it would bring it back.
    if (cells_.ColWidth(col) == 0) return;
    int w = 0;
    for (int r = std::max(0, firstRow); r < cells_.RowCount(); ++r)
        if (cells_.SpanOf(col, r).Cols == 1) w = std::max(w, ContentWidth(col, r));
    if (w > cells_.ColWidth(col)) cells_.SetColWidth(col, w);
}

void TRichGrid::AutoSizeColumns() {
    cells_.BeginUpdate();
    for (int c = 0; c < cells_.ColCount(); ++c) AutoSizeColumn(c);
    cells_.EndUpdate();
}

// Run after AutoSizeColumns when cells wrap, as their heights follow from the widths.
void TRichGrid::AutoSizeRows() {
    cells_.BeginUpdate();
    for (int r = 0; r < cells_.RowCount(); ++r) AutoSizeRow(r);
    cells_.EndUpdate();
}

QRect TRichGrid::CheckBoxRect(int col, int row) const { return CheckRectIn(visualRect(model_->index(row, col))); }
