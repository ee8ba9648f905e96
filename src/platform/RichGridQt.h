#pragma once
// The grid widget of every window: a QTableView over a TGridCells
// (GridCells.h) with one painting delegate. Fixed rows and columns are cells
// of the grid (multi-line headers are multi-line cells) and stay in place
// while the view scrolls. Only the cells in view are painted.
//
// Handlers are plain callbacks with the grid's column and row.
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/GridCells.h"

class QMenu;
class TRichGridModel;
class TRichCellDelegate;

// A colour setting (0x00BBGGRR) as a QColor.
QColor BgrToQColor(int32_t bgr);
// The installed face that stands in for a face name of the cells:
// "ＭＳ ゴシック" and "Courier New" the monospaced Japanese face,
// "ＭＳ Ｐゴシック" the proportional one, "Verdana" DejaVu Sans.
QString MapFontFace(const std::string& face);

class TRichGrid : public QTableView {
    Q_OBJECT
public:
    explicit TRichGrid(QWidget* parent = nullptr);
    ~TRichGrid() override;

    TGridCells& Cells() { return cells_; }
    const TGridCells& Cells() const { return cells_; }

    // Pictures of cells by their PictureState (an image list).
    void SetStatePictures(std::vector<QPixmap> pictures);
    const QPixmap* StatePicture(int state) const;
    // A cell picture file, read once (a grid reset reads them again).
    const QPixmap& FilePicture(const std::string& path);

    // Header sort: a click on the last fixed row sorts the rows below by
    // that column, again in the other direction.
    bool SortOnHeaderClick = false;
    int SortColumn() const { return sortCol_; }
    bool SortAscending() const { return sortAscending_; }
    void Sort(int col, bool ascending);

    // Width and height to content (lines, check box, picture). A wrapped
    // cell's height is that of its lines broken at the column's width.
    int ContentWidth(int col, int row) const;
    int ContentHeight(int col, int row) const;
    // The width and height a cell of this grid needs for the cell given
    // (its lines unbroken).
    int ContentWidth(const TRichCell& cell) const;
    int ContentHeight(const TRichCell& cell) const;
    // What a cell shows at its present size, line by line. No text is drawn
    // cut at a cell's edge, where a cut number would still look like a
    // number: a line too wide for the cell ends in the mark "…" where it is
    // cut, and when lines do not fit the cell's height the last one drawn
    // ends in the mark; Elided then tells so.
    struct TShownText {
        std::vector<std::string> Lines;
        bool Elided = false;
    };
    TShownText ShownText(int col, int row) const;
    void AutoSizeColumn(int col);
    void AutoSizeRow(int row);
    void AutoSizeColumns();
    void AutoSizeRows();
    // Stored rows from first on grown to the content of columns 0 to last
    // (-1: every column) where it needs more than their height; no row
    // shrinks (a height a layout gives is the least).
    void GrowRowsToContent(int first = 0, int last = -1);
    // The column widened to the content of its rows from firstRow on where it
    // needs more than its width; never narrowed.
    void GrowColumnToContent(int col, int firstRow = 0);

    // Where the check box of a cell is drawn, in viewport coordinates.
    QRect CheckBoxRect(int col, int row) const;
    // The view that shows the fixed columns (nullptr without any).
    QTableView* FrozenColumnView() const { return frozenCols_; }

    // Shown on right click after OnRightClickCell (not owned).
    QMenu* PopupMenu = nullptr;
    // Items of the drop-down editor, per cell.
    std::function<std::vector<std::string>(int col, int row)> OnGetEditorList;

    std::function<void(int col, int row)> OnClickCell;
    std::function<void(int col, int row)> OnDblClickCell;
    std::function<void(int col, int row)> OnRightClickCell;
    std::function<void(int col, int row)> OnSelectCell;
    std::function<void(int col, int row, bool checked)> OnCheckBoxClick;
    std::function<bool(int col, int row)> OnCanEditCell;             // default: no editing
    std::function<TCellEditor(int col, int row)> OnGetEditorType;   // default: Text
    // May change the value; false refuses it and the cell keeps the old one.
    std::function<bool(int col, int row, std::string& value)> OnValidateCell;
    // Enter that stores an editor's value moves to the next row.
    bool AdvanceOnEnter = true;
    std::function<void(int col, int row)> OnCellsChanged;
    std::function<void(int col)> OnColumnResized;
    std::function<void(int row)> OnRowResized;
    // Dragging the edge of a fixed cell sizes: a column from the fixed rows
    // where OnCanSizeColumn allows it, a row from the fixed columns where
    // OnCanSizeRow does (no handler: no sizing). While dragging the size
    // follows the mouse (OnColumnResized, OnRowResized); on release
    // OnEndColumnSize or OnEndRowSize.
    std::function<bool(int col)> OnCanSizeColumn;
    std::function<bool(int row)> OnCanSizeRow;
    std::function<void(int col)> OnEndColumnSize;
    std::function<void(int row)> OnEndRowSize;

    // The model's reset: sizes, spans and hidden sections from the cells.
    void ApplyLayout();
    // One column's width or row's height from the cells.
    void ApplySection(Qt::Orientation o, int section);
    // An editor still open stores its value (validated as usual) and closes.
    void CommitEdit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void updateGeometries() override;

private:
    friend class TRichGridModel;
    QPointer<QWidget> openEditor_;  // the editor last created
    friend class TRichCellDelegate;
    QTableView* NewOverlay();
    void PlaceOverlays();
    void ApplyLayoutTo(QTableView* view, int maxCol, int maxRow);
    int FixedWidth() const;
    // The rectangle a cell is painted in, at the origin.
    QRect CellRect(int col, int row) const;
    int FixedHeight() const;
    // The sizable edge under a point of a view (Kind 1 a column's right
    // edge, 2 a row's bottom edge, 0 none).
    struct TSizing {
        int Kind = 0;
        int Index = -1;
        int Start = 0;  // the mouse's global coordinate at the press
        int From = 0;   // the size at the press
    };
    TSizing EdgeAt(QTableView* view, const QPoint& pos) const;
    // True when the event was sizing work.
    bool Sizing(QTableView* view, QMouseEvent* event);

    TGridCells cells_;
    TRichGridModel* model_ = nullptr;
    TRichCellDelegate* delegate_ = nullptr;
    QTableView* frozenCols_ = nullptr;
    QTableView* frozenRows_ = nullptr;
    QTableView* corner_ = nullptr;
    std::vector<QPixmap> statePictures_;
    std::unordered_map<std::string, QPixmap> filePictures_;
    int sortCol_ = -1;
    bool sortAscending_ = true;
    bool applying_ = false;
    TSizing sizing_;
    // The mouse work of the grid and of the views over its fixed cells.
    std::function<void(QTableView*, QMouseEvent*)> mouse_;
};
