#pragma once
// The cells of every grid of the program: what the windows' routines compose
// and tests inspect, without a widget. A cell holds lines of runs of text
// (face, point size, colour, bold, an absolute x), plus its alignment,
// background, check box, picture and right border. TRichGrid (RichGridQt.h)
// shows a TGridCells and paints only the cells in view. A grid of very many
// rows takes its rows below the fixed ones from a TGridRowSource, which
// composes a cell only when it is shown.
//
// Colours are 0x00BBGGRR values (red in the low byte), as the colour settings
// hold them; -1 means "the grid's default". Text is CP932.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int32_t clDefault = -1;

struct TRichRun {
    std::string Text;
    std::string Face;       // "" the cell's face
    int Size = 0;           // points; 0 the cell's size
    int32_t Color = clDefault;
    bool Bold = false;
    int X = -1;             // absolute x in the cell (pixels); -1 flows on

    bool operator==(const TRichRun&) const = default;
};

struct TRichLine {
    std::vector<TRichRun> Runs;
    bool RightAlign = false;

    std::string Text() const;  // the runs' text run together
    bool operator==(const TRichLine&) const = default;
};

enum class TCellAlign : uint8_t { Left, Center, Right };
enum class TCellVAlign : uint8_t { Top, Center, Bottom };
enum class TCellKind : uint8_t { Text, Integer, Float };
enum class TCellEditor : uint8_t { None, Text, Float, List };

struct TRichCell {
    std::vector<TRichLine> Lines;
    TCellKind Kind = TCellKind::Text;
    TCellAlign Align = TCellAlign::Left;
    TCellVAlign VAlign = TCellVAlign::Center;
    int32_t Background = clDefault;
    // The cell's font; runs without their own values take these.
    std::string Face;
    int Size = 0;
    int32_t FontColor = clDefault;
    bool Bold = false;
    bool HasCheck = false;
    bool Checked = false;
    int PictureState = -1;       // index into the grid's state pictures; -1 none
    std::string PictureFile;     // drawn inset 3 px, shrunk keeping its aspect
    int32_t RightBorder = clDefault;  // a 2-px right border of that colour
    // Lines longer than the cell break onto further lines (each wrapped line
    // in its first run's font and colour).
    bool WordWrap = false;

    // The plain text: the lines' text joined by "\n".
    std::string Text() const;
    // One line of one run with the cell's font; "" empties the lines.
    void SetText(const std::string& text);
    void SetInt(int64_t value);
    void SetFloat(double value, int decimals);
    // The value of an Integer or Float cell (0 when the text is no number).
    double Number() const;
    // Everything back to an empty default cell.
    void Clear() { *this = TRichCell(); }
};

// The markup the shared helpers return: body, font (face, size, color), b,
// span style "color: #rrggbb", br, p align="right", ind x="n". Colours are
// "#RRGGBB". Unknown tags are dropped and their text stays. The cell's other
// fields keep their defaults.
std::vector<TRichLine> ParseRichText(const std::string& html);
// The same into a cell: replaces its lines.
void SetRichText(TRichCell& cell, const std::string& html);

struct TCellSpan {
    int Col = 0, Row = 0, Cols = 1, Rows = 1;
};

// The rows below a grid's fixed rows, composed when asked instead of stored:
// a grid of 100,000 rows then holds no cell of its own per row. The source
// keeps the rows' state: a box ticked or a value typed in such a row reaches
// only the grid's handlers (OnCheckBoxClick, OnValidateCell), which change the
// source; the grid then shows the cell as the source composes it.
class TGridRowSource {
public:
    virtual ~TGridRowSource() = default;
    // Rows below the fixed ones.
    virtual int RowCount() const = 0;
    // Fills the cell (empty on entry) of the column in the row, counted from 0
    // for the first row below the fixed ones.
    virtual void GetCell(int col, int row, TRichCell& cell) const = 0;
};

// Receives the changes of a TGridCells (the widget's model).
class TGridCellsObserver {
public:
    virtual ~TGridCellsObserver() = default;
    // Everything may have changed (sizes, spans, widths).
    virtual void GridReset() = 0;
    // Cells in the rectangle changed their content.
    virtual void CellsChanged(int col1, int row1, int col2, int row2) = 0;
    virtual void ColWidthChanged(int col) = 0;
    virtual void RowHeightChanged(int row) = 0;
};

class TGridCells {
public:
    TGridCells(int colCount = 5, int rowCount = 5);

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_ + sourceRows_; }
    // Content is kept where it still fits. With a row source the rows are the
    // source's: SetRowCount throws std::logic_error.
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int count);
    void SetFixedRows(int count);

    // Checked access: out-of-range indexes throw std::out_of_range. A row of
    // the source reads as the source composes it (the reference holds until
    // the next read) and cannot be written (std::logic_error).
    TRichCell& Cell(int col, int row);
    const TRichCell& Cell(int col, int row) const;
    // Writes through these tell the observer.
    void SetCell(int col, int row, const TRichCell& cell);
    void SetText(int col, int row, const std::string& text);
    void SetRichText(int col, int row, const std::string& html);
    void SetChecked(int col, int row, bool checked);
    std::string Text(int col, int row) const { return Cell(col, row).Text(); }
    // Tells the observer that cells changed through Cell().
    void Changed(int col1, int row1, int col2, int row2);
    void ClearRow(int row);
    void ClearCells();

    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    // 0 hides the column or row.
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);

    // Merges the rectangle into its top-left cell (1 x 1 undoes a merge).
    // Merges that overlap the new one are undone first.
    void MergeCells(int col, int row, int cols, int rows);
    void SplitAll();
    // The merge holding the cell, or the cell itself as 1 x 1.
    TCellSpan SpanOf(int col, int row) const;
    const std::vector<TCellSpan>& Spans() const { return spans_; }

    // Grows by count empty columns at index (at the end when past it): the
    // columns from there move right with their cells and widths. Nothing when
    // count <= 0 or index < 0.
    void InsertCols(int index, int count);
    // Removes columns first..last (either order) but never a fixed one; the
    // grid keeps one column past its fixed ones, emptied when all would go.
    void DeleteCols(int first, int last);

    // Sorts the rows below the fixed ones by the column: numbers by value in
    // Integer and Float cells, else by the bytes; equal rows keep their order.
    // Whole rows move, hidden columns and row heights with them.
    void SortRows(int col, bool ascending);

    // Between BeginUpdate and EndUpdate changes are collected and told as one
    // reset at the end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updating_ > 0; }

    void SetObserver(TGridCellsObserver* observer) { observer_ = observer; }

    // The rows below the fixed ones come from the source (not owned; it must
    // outlive its use here); the stored rows past the fixed ones go. nullptr
    // returns to stored rows, with none below the fixed ones. Rows of a
    // source have the default height and are not sorted here (SetRowHeight
    // and SortRows throw std::logic_error).
    void SetRowSource(TGridRowSource* source);
    TGridRowSource* RowSource() const { return source_; }
    // The source's rows changed (their number or content): read again.
    void RowSourceChanged();
    bool IsSourceRow(int row) const { return source_ && row >= rows_ && row < rows_ + sourceRows_; }

private:
    size_t Index(int col, int row) const;
    void Reset();
    void Resize(int cols, int rows);

    int cols_ = 0, rows_ = 0, fixedCols_ = 1, fixedRows_ = 1;  // rows_: the stored rows
    std::vector<TRichCell> cells_;  // row-major
    TGridRowSource* source_ = nullptr;
    int sourceRows_ = 0;
    mutable TRichCell shown_;  // the last cell read from the source
    std::vector<int> colWidths_, rowHeights_;
    int defaultColWidth_ = 64, defaultRowHeight_ = 24;
    std::vector<TCellSpan> spans_;
    int updating_ = 0;
    bool dirty_ = false;
    TGridCellsObserver* observer_ = nullptr;
};
