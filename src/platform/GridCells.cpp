/*
 * Turns text or a small HTML-like markup into cells made of lines and styled runs, and keeps those
 * cells in a grid that reports its changes to one observer. Markup goes through ParseRichText,
 * which splits it into tags and text and gives each piece of text the look on top of a font stack.
 * The grid stores its cells row by row in one vector, with widths, heights and merges beside it
 * that must change in step with the column and row counts. Rows past the stored ones may come from
 * a source and are composed on each read into one shared cell. Notices pass through Reset or
 * Changed, or straight from the two size setters, and between BeginUpdate and EndUpdate they
 * shrink to a single reset.
 */
#include "platform/GridCells.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <stdexcept>

std::string TRichLine::Text() const {
    std::string out;
    for (const TRichRun& r : Runs) out += r.Text;
    return out;
}

std::string TRichCell::Text() const {
    std::string out;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i) out += '\n';
        out += Lines[i].Text();
    }
    return out;
}

// Splits at each line break, so Text() gives back exactly what was set: "a\n" becomes a line "a"
// and a second line holding one empty run. Only Lines changes. Kind stays as it was, so a cell set
// by SetInt still counts as a number after its text is replaced.
void TRichCell::SetText(const std::string& text) {
    Lines.clear();
    if (text.empty()) return;
    // Plain text may hold line breaks: one line each.
    size_t at = 0;
    for (;;) {
        const size_t nl = text.find('\n', at);
        TRichLine line;
        TRichRun run;
        run.Text = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        line.Runs.push_back(std::move(run));
        Lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
}

void TRichCell::SetInt(int64_t value) {
    Kind = TCellKind::Integer;
    SetText(std::to_string(value));
}

// Decimals are held to 0..15, so 2.5 with 3 decimals is stored as "2.500". The conversion ignores
// the locale and always writes a point. A value whose digits don't fit the 64 bytes, such as 1e70,
// leaves the cell without lines, and Number() then reads it as 0.
void TRichCell::SetFloat(double value, int decimals) {
    Kind = TCellKind::Float;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::clamp(decimals, 0, 15));
    SetText(res.ec == std::errc() ? std::string(buf, res.ptr) : std::string());
}

// Reads the number back from the displayed text, as no separate value is stored. Leading spaces
// and all commas are dropped first, so " 1,234.5" gives 1234.5. Parsing stops at the first
// character that doesn't fit, so "12 kg" gives 12.
double TRichCell::Number() const {
    std::string t = Text();
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return 0;
    t.erase(0, b);
    t.erase(std::remove(t.begin(), t.end(), ','), t.end());
    // from_chars takes a minus sign but no plus sign, so a leading plus has to go first.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double v = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    return res.ec == std::errc() ? v : 0;
}

// ---- the markup ----

namespace {

// The look in force at one level of font and span tags. An empty face, size 0 and clDefault leave
// the choice to the cell. Bold is a depth and not a flag, so in nested b tags the text stays bold
// until the outer one closes.
struct TFontState {
    std::string Face;
    int Size = 0;
    int32_t Color = clDefault;
    int BoldDepth = 0;
};

// Changes only the ASCII letters and keeps the length, so a position found in the lowered copy is
// also valid in the original string.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// "#RRGGBB" (or "RRGGBB") as 0x00BBGGRR; clDefault when it is no colour.
int32_t ParseHtmlColor(std::string v) {
    if (!v.empty() && v[0] == '#') v.erase(0, 1);
    if (v.size() != 6) return clDefault;
    uint32_t rgb = 0;
    const auto res = std::from_chars(v.data(), v.data() + 6, rgb, 16);
    // The end pointer is checked too, because from_chars would accept the valid start of something
    // like "12345g".
    if (res.ec != std::errc() || res.ptr != v.data() + 6) return clDefault;
    // Swaps the red and blue bytes and leaves green in place: "#FF8000" is read as 0xFF8000 and
    // returned as 0x0080FF.
    return static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// Takes the leading digits and ignores what follows, so "12pt" is 12. Text that starts with no
// number, or one too big for an int, gives the fallback.
int ParseInt(const std::string& v, int fallback) {
    int n = 0;
    const auto res = std::from_chars(v.data(), v.data() + v.size(), n);
    return res.ec == std::errc() ? n : fallback;
}

// Attributes of a tag body such as `font face="x" size=8`: names lower-case.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& body, size_t at) {
    std::vector<std::pair<std::string, std::string>> out;
    const size_t n = body.size();
    while (at < n) {
        while (at < n && (body[at] == ' ' || body[at] == '\t' || body[at] == '/')) ++at;
        const size_t nameStart = at;
        while (at < n && body[at] != '=' && body[at] != ' ' && body[at] != '/') ++at;
        std::string name = Lower(body.substr(nameStart, at - nameStart));
        std::string value;
        if (at < n && body[at] == '=') {
            ++at;
            if (at < n && (body[at] == '"' || body[at] == '\'')) {
                const char q = body[at++];
                // A quoted value may hold spaces and slashes. Without its closing quote it takes
                // the rest of the body.
                const size_t end = body.find(q, at);
                value = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end == std::string::npos ? n : end + 1;
            } else {
                const size_t s = at;
                while (at < n && body[at] != ' ') ++at;
                value = body.substr(s, at - s);
            }
        }
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// "&nbsp;" and the few named entities the helpers write.
std::string Unescape(const std::string& s) {
    if (s.find('&') == std::string::npos) return s;
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool hit = false;
        if (s[i] == '&')
            for (const auto& [name, ch] : kEntities)
                if (s.compare(i, std::char_traits<char>::length(name), name) == 0) {
                    out += ch;
                    i += std::char_traits<char>::length(name);
                    hit = true;
                    break;
                }
        if (!hit) out += s[i++];
    }
    return out;
}

}  // namespace

// Walks the markup from tag to tag, adding the text before each one and then applying the tag.
// There is always a current line and a bottom font state, which is why lines.back() and
// stack.back() need no check for empty.
std::vector<TRichLine> ParseRichText(const std::string& html) {
    std::vector<TRichLine> lines(1);
    std::vector<TFontState> stack{TFontState{}};
    // The x from an ind tag waits here for the next text, which may come after other tags or even
    // on a later line. -1 means none is waiting.
    int pendingX = -1;
    bool lineUsed = false;  // the current line has had content or a <p>

    auto newLine = [&] {
        lines.emplace_back();
        lineUsed = false;
    };
    auto addText = [&](const std::string& raw) {
        // Must return before pendingX is used up. Between two adjacent tags the text is empty, and
        // in `<ind x="40"><b>Sum` the 40 has to survive until "Sum".
        if (raw.empty()) return;
        const TFontState& f = stack.back();
        TRichRun run{Unescape(raw), f.Face, f.Size, f.Color, f.BoldDepth > 0, pendingX};
        pendingX = -1;
        std::vector<TRichRun>& runs = lines.back().Runs;
        // Text that continues a run of the same look joins it.
        if (!runs.empty() && run.X < 0) {
            TRichRun& last = runs.back();
            if (last.Face == run.Face && last.Size == run.Size && last.Color == run.Color && last.Bold == run.Bold) {
                last.Text += run.Text;
                return;
            }
        }
        runs.push_back(std::move(run));
        lineUsed = true;
    };

    size_t at = 0;
    const size_t n = html.size();
    while (at < n) {
        const size_t lt = html.find('<', at);
        // When no further "<" is found this adds the rest of the input, and the loop ends on the
        // next line.
        addText(html.substr(at, lt == std::string::npos ? std::string::npos : lt - at));
        if (lt == std::string::npos) break;
        const size_t gt = html.find('>', lt);
        if (gt == std::string::npos) {  // a cut tag is text
            addText(html.substr(lt));
            break;
        }
        at = gt + 1;
        std::string body = html.substr(lt + 1, gt - lt - 1);
        const bool closing = !body.empty() && body[0] == '/';
        if (closing) body.erase(0, 1);
        size_t nameEnd = body.find_first_of(" \t/");
        if (nameEnd == std::string::npos) nameEnd = body.size();
        const std::string tag = Lower(body.substr(0, nameEnd));

        if (tag == "br") {
            newLine();
        } else if (tag == "font" || tag == "span") {
            if (closing) {
                // The bottom state is never popped, so surplus closing tags do no harm to the
                // stack.
                if (stack.size() > 1) stack.pop_back();
            } else {
                // Starts from a copy of the enclosing state, so attributes not given are
                // inherited, bold depth included. Popping brings back the depth from before the
                // tag, so a b opened inside a font ends with it.
                TFontState f = stack.back();
                for (const auto& [name, value] : Attributes(body, nameEnd)) {
                    if (name == "face") {
                        const size_t comma = value.find(',');  // the first face of a list
                        f.Face = value.substr(0, comma);
                        while (!f.Face.empty() && f.Face.back() == ' ') f.Face.pop_back();
                    } else if (name == "size") {
                        // A size that can't be read keeps the inherited one, while a colour that
                        // can't be read goes back to clDefault.
                        f.Size = ParseInt(value, f.Size);
                    } else if (name == "color") {
                        f.Color = ParseHtmlColor(value);
                    } else if (name == "style") {
                        const size_t c = Lower(value).find("color:");
                        if (c != std::string::npos) {
                            std::string v = value.substr(c + 6);
                            // If only spaces follow the colon, the search finds nothing and erase
                            // empties the string, which ParseHtmlColor turns into clDefault.
                            v.erase(0, v.find_first_not_of(' '));
                            // Cuts the value at the first semicolon or space, so "#FF0000; x" is
                            // read as "#FF0000".
                            f.Color = ParseHtmlColor(v.substr(0, v.find_first_of("; ")));
                        }
                    }
                }
                stack.push_back(f);
            }
        } else if (tag == "b") {
            stack.back().BoldDepth += closing ? -1 : 1;
            // A closing b with none open at this level is ignored. A negative depth would
            // otherwise swallow the next opening one.
            if (stack.back().BoldDepth < 0) stack.back().BoldDepth = 0;
        } else if (tag == "p") {
            if (closing) {
                newLine();
            } else {
                // A paragraph reuses the current line if nothing has claimed it yet, so the line
                // begun by a preceding br or closing p is not left blank: "a<br><p>b" gives two
                // lines, not three.
                if (lineUsed || !lines.back().Runs.empty()) newLine();
                bool right = false;
                for (const auto& [name, value] : Attributes(body, nameEnd))
                    if (name == "align" && Lower(value) == "right") right = true;
                lines.back().RightAlign = right;
                // Claims the line even while it is empty, so two opening p tags in a row give two
                // lines.
                lineUsed = true;
            }
        } else if (tag == "ind") {
            for (const auto& [name, value] : Attributes(body, nameEnd))
                if (name == "x") pendingX = ParseInt(value, -1);
        }
        // body, div and anything else: the tag goes, its text stays.
    }
    // A closing </p> at the very end leaves an empty line behind.
    while (lines.size() > 1 && lines.back().Runs.empty() && !lines.back().RightAlign) lines.pop_back();
    // Markup without any text yields no lines at all, the same as SetText with an empty string.
    if (lines.size() == 1 && lines[0].Runs.empty()) lines.clear();
    return lines;
}

// Replaces only the lines and tells no observer. For a cell inside a grid the member of the same
// name does both.
void SetRichText(TRichCell& cell, const std::string& html) { cell.Lines = ParseRichText(html); }

// ---- the grid ----

TGridCells::TGridCells(int colCount, int rowCount) { Resize(std::max(colCount, 0), std::max(rowCount, 0)); }

// Covers the stored rows only, so a row that comes from the source is out of range here. With 5
// columns, column 2 of row 3 is at 3 * 5 + 2 = 17.
size_t TGridCells::Index(int col, int row) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_)
        throw std::out_of_range("grid cell " + std::to_string(col) + "," + std::to_string(row));
    return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
}

// A non-const grid picks this overload even for a plain read, so code that reads source rows must
// go through a const reference or Text().
TRichCell& TGridCells::Cell(int col, int row) {
    if (IsSourceRow(row)) throw std::logic_error("grid row " + std::to_string(row) + " comes from its source");
    return cells_[Index(col, row)];
}

const TRichCell& TGridCells::Cell(int col, int row) const {
    if (!IsSourceRow(row)) return cells_[Index(col, row)];
    if (col < 0 || col >= cols_) throw std::out_of_range("grid cell " + std::to_string(col) + "," + std::to_string(row));
    // Starts from a default cell, so nothing from the row read before shows through where the
    // source sets no value. All source reads share this one cell: a caller that needs two of them
    // at once must copy the first.
    shown_ = TRichCell();
    source_->GetCell(col, row - rows_, shown_);
    return shown_;
}

// While an update is open the notice is only remembered, and EndUpdate sends it.
void TGridCells::Reset() {
    if (updating_ > 0) {
        dirty_ = true;
        return;
    }
    if (observer_) observer_->GridReset();
}

void TGridCells::Changed(int col1, int row1, int col2, int row2) {
    if (updating_ > 0) {
        dirty_ = true;
        return;
    }
    if (observer_) observer_->CellsChanged(col1, row1, col2, row2);
}

// Brings cells, widths, heights and merges to the new size together, but tells nobody: the callers
// follow it with Reset. Sizes must not be negative, so callers clamp them first.
void TGridCells::Resize(int cols, int rows) {
    if (cols == cols_ && rows == rows_) return;
    if (cols == cols_) {
        // Rows come and go at the end of the row-major cells: a grid grown
        // row by row moves its cells only when the vector's capacity grows.
        cells_.resize(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    } else {
        // A new column count changes where each row starts in the vector, so the cells that still
        // fit are moved one by one into a new one.
        std::vector<TRichCell> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
        const int keepC = std::min(cols, cols_), keepR = std::min(rows, rows_);
        for (int r = 0; r < keepR; ++r)
            for (int c = 0; c < keepC; ++c)
                cells[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
        cells_ = std::move(cells);
    }
    colWidths_.resize(static_cast<size_t>(cols), defaultColWidth_);
    rowHeights_.resize(static_cast<size_t>(rows), defaultRowHeight_);
    // The counts must be set before the merges are trimmed, as the trimming below compares against
    // the new ones.
    cols_ = cols;
    rows_ = rows;
    // Merges that no longer fit are cut back.
    std::erase_if(spans_, [&](TCellSpan& s) {
        if (s.Col >= cols_ || s.Row >= rows_) return true;
        // A merge of 3 columns at column 3 is cut to 2 when the grid shrinks to 5 columns. The
        // test above makes sure that at least one is left.
        s.Cols = std::min(s.Cols, cols_ - s.Col);
        s.Rows = std::min(s.Rows, rows_ - s.Row);
        return s.Cols * s.Rows <= 1;
    });
}

void TGridCells::SetColCount(int count) {
    Resize(std::max(count, 0), rows_);
    Reset();
}
void TGridCells::SetRowCount(int count) {
    if (source_) throw std::logic_error("the grid's rows come from its source");
    Resize(cols_, std::max(count, 0));
    Reset();
}
void TGridCells::SetFixedCols(int count) {
    fixedCols_ = std::max(count, 0);
    Reset();
}
void TGridCells::SetFixedRows(int count) {
    fixedRows_ = std::max(count, 0);
    // With a source, the stored rows are just the fixed ones, so their number follows the fixed
    // count and the source's rows start right after them.
    if (source_) Resize(cols_, fixedRows_);
    Reset();
}

// Drops the stored rows below the fixed ones before the new source takes their place. The source's
// row count is cached here, so a source that grows or shrinks later must be announced through
// RowSourceChanged.
void TGridCells::SetRowSource(TGridRowSource* source) {
    Resize(cols_, std::min(rows_, fixedRows_));
    source_ = source;
    sourceRows_ = source_ ? std::max(source_->RowCount(), 0) : 0;
    shown_ = TRichCell();
    Reset();
}

void TGridCells::RowSourceChanged() {
    if (!source_) return;
    sourceRows_ = std::max(source_->RowCount(), 0);
    Reset();
}

// Cell() throws for a bad index or a source row before anything is written, so a failed write
// sends no notice. The other setters of cell content rely on the same order.
void TGridCells::SetCell(int col, int row, const TRichCell& cell) {
    Cell(col, row) = cell;
    Changed(col, row, col, row);
}
void TGridCells::SetText(int col, int row, const std::string& text) {
    Cell(col, row).SetText(text);
    Changed(col, row, col, row);
}
void TGridCells::SetRichText(int col, int row, const std::string& html) {
    Cell(col, row).Lines = ParseRichText(html);
    Changed(col, row, col, row);
}
void TGridCells::SetChecked(int col, int row, bool checked) {
    TRichCell& c = Cell(col, row);
    // Setting the state also gives the cell a check box, even if it had none.
    c.HasCheck = true;
    c.Checked = checked;
    Changed(col, row, col, row);
}

void TGridCells::ClearRow(int row) {
    for (int c = 0; c < cols_; ++c) Cell(c, row).Clear();
    if (cols_ > 0) Changed(0, row, cols_ - 1, row);
}

// Empties the stored cells but keeps merges, widths and heights.
void TGridCells::ClearCells() {
    for (TRichCell& c : cells_) c.Clear();
    Reset();
}

void TGridCells::SetDefaultColWidth(int width) {
    defaultColWidth_ = std::max(width, 0);
    // Overwrites the widths of all present columns, including those set one by one.
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    Reset();
}
void TGridCells::SetDefaultRowHeight(int height) {
    defaultRowHeight_ = std::max(height, 0);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    Reset();
}

// A negative index becomes a huge value in the cast, so at() throws for it as it does for one past
// the end.
int TGridCells::ColWidth(int col) const { return colWidths_.at(static_cast<size_t>(col)); }
int TGridCells::RowHeight(int row) const {
    return IsSourceRow(row) ? defaultRowHeight_ : rowHeights_.at(static_cast<size_t>(row));
}

void TGridCells::SetColWidth(int col, int width) {
    int& w = colWidths_.at(static_cast<size_t>(col));
    // An unchanged width sends no notice, which also ends the echo if an observer sets the same
    // width again.
    if (w == std::max(width, 0)) return;
    w = std::max(width, 0);
    if (updating_ > 0)
        dirty_ = true;
    else if (observer_)
        observer_->ColWidthChanged(col);
}

void TGridCells::SetRowHeight(int row, int height) {
    if (IsSourceRow(row)) throw std::logic_error("rows of a grid's source keep the default height");
    int& h = rowHeights_.at(static_cast<size_t>(row));
    if (h == std::max(height, 0)) return;
    h = std::max(height, 0);
    if (updating_ > 0)
        dirty_ = true;
    else if (observer_)
        observer_->RowHeightChanged(row);
}

// Keeps two rules the other methods build on: merges never overlap, and each covers more than one
// cell. The contents of the covered cells are left in place.
void TGridCells::MergeCells(int col, int row, int cols, int rows) {
    // Called only for its range check. It also makes sure the upper bounds given to clamp below
    // are at least 1.
    Index(col, row);
    cols = std::clamp(cols, 1, cols_ - col);
    rows = std::clamp(rows, 1, rows_ - row);
    std::erase_if(spans_, [&](const TCellSpan& s) {
        // Two rectangles overlap when each starts before the other ends, on both axes. A merge
        // over columns 1 and 2 ends at 3, so a new one starting at column 3 leaves it alone.
        return s.Col < col + cols && col < s.Col + s.Cols && s.Row < row + rows && row < s.Row + s.Rows;
    });
    if (cols * rows > 1) spans_.push_back({col, row, cols, rows});
    Reset();
}

void TGridCells::SplitAll() {
    spans_.clear();
    Reset();
}

// The first match is the only one, as merges don't overlap. The position isn't checked: one
// outside the grid comes back as a 1 x 1 span.
TCellSpan TGridCells::SpanOf(int col, int row) const {
    for (const TCellSpan& s : spans_)
        if (col >= s.Col && col < s.Col + s.Cols && row >= s.Row && row < s.Row + s.Rows) return s;
    return {col, row, 1, 1};
}

// Rebuilds the cells with a wider row, leaving a gap of default cells at the insertion point. The
// fixed column count does not change, even when the new columns land among the fixed ones.
void TGridCells::InsertCols(int index, int count) {
    if (count <= 0 || index < 0) return;
    const int at = std::min(index, cols_);
    const int newCols = cols_ + count;
    std::vector<TRichCell> cells(static_cast<size_t>(newCols) * static_cast<size_t>(rows_));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            cells[static_cast<size_t>(r) * newCols + (c < at ? c : c + count)] =
                std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_ = std::move(cells);
    colWidths_.insert(colWidths_.begin() + at, static_cast<size_t>(count), defaultColWidth_);
    // For 2 columns inserted at 2, a merge over columns 1..3 grows from 3 to 5 columns, one
    // starting at 2 moves to 4, and one ending at column 1 stays as it is.
    for (TCellSpan& s : spans_) {
        if (s.Col >= at)
            s.Col += count;
        else if (s.Col + s.Cols > at)
            s.Cols += count;  // a merge across the new columns covers them
    }
    // Set only now, because the copying above needs the old row length to find the old cells.
    cols_ = newCols;
    Reset();
}

// First narrows the range to existing columns that aren't fixed, and returns without a notice if
// none is left. Then cells, widths and merges are cut by the same range.
void TGridCells::DeleteCols(int first, int last) {
    if (last < first) std::swap(first, last);
    if (first > cols_ - 1) return;
    last = std::min(last, cols_ - 1);
    first = std::max(first, fixedCols_);
    if (last < first) return;
    int removeFirst = first, removeCount = last - first + 1, clearCol = -1;
    // With 5 columns, 1 of them fixed, deleting 1..4 would leave 5 - 1 - 4 = 0. So columns 2..4 go
    // and column 1 is emptied, keeping its width.
    if (cols_ - fixedCols_ - removeCount < 1) {
        // The grid keeps one column past its fixed ones: that one is emptied.
        removeFirst = first + 1;
        removeCount -= 1;
        clearCol = first;
    }
    // Nothing is removed when the range was the single column past the fixed ones. It is then only
    // emptied below.
    if (removeCount > 0) {
        const int newCols = cols_ - removeCount;
        std::vector<TRichCell> cells(static_cast<size_t>(newCols) * static_cast<size_t>(rows_));
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) {
                if (c >= removeFirst && c < removeFirst + removeCount) continue;
                cells[static_cast<size_t>(r) * newCols + (c < removeFirst ? c : c - removeCount)] =
                    std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
            }
        cells_ = std::move(cells);
        colWidths_.erase(colWidths_.begin() + removeFirst, colWidths_.begin() + removeFirst + removeCount);
        std::erase_if(spans_, [&](TCellSpan& s) {
            const int end = s.Col + s.Cols, cutEnd = removeFirst + removeCount;
            // Counts how many columns of the merge are cut. With columns 1..3 removed, a merge
            // over 2..5 loses 2, and since it began inside the cut it now starts at 1, covering
            // what were columns 4 and 5.
            const int overlap = std::max(0, std::min(end, cutEnd) - std::max(s.Col, removeFirst));
            if (s.Col >= cutEnd) {
                s.Col -= removeCount;
            } else if (overlap > 0) {
                s.Cols -= overlap;
                if (s.Col > removeFirst) s.Col = removeFirst;
            }
            return s.Cols <= 0 || s.Cols * s.Rows <= 1;
        });
        cols_ = newCols;
    }
    if (clearCol >= 0)
        for (int r = 0; r < rows_; ++r) Cell(clearCol, r).Clear();
    // The emptied column lies before the removed ones, so its index was still right after the cut.
    Reset();
}

// Sorts a list of row numbers by keys read beforehand, then moves whole rows into that order. The
// column is checked first, so a bad one throws even when there are too few rows to sort.
void TGridCells::SortRows(int col, bool ascending) {
    if (source_) throw std::logic_error("the rows of a grid's source are in the source's order");
    Index(col, 0);
    if (rows_ - fixedRows_ < 2) return;
    // After the sort, entry k is the old row that goes to row fixedRows_ + k. The key vectors are
    // indexed by the full row number, so their entries for fixed rows stay unused.
    std::vector<int> order(static_cast<size_t>(rows_ - fixedRows_));
    std::iota(order.begin(), order.end(), fixedRows_);
    // Keys once per row, not per comparison.
    std::vector<double> numbers(static_cast<size_t>(rows_));
    std::vector<std::string> texts(static_cast<size_t>(rows_));
    std::vector<char> numeric(static_cast<size_t>(rows_));
    for (int r = fixedRows_; r < rows_; ++r) {
        const TRichCell& c = Cell(col, r);
        numeric[r] = c.Kind != TCellKind::Text;
        if (numeric[r])
            numbers[r] = c.Number();
        else
            texts[r] = c.Text();
    }
    auto less = [&](int a, int b) {
        // Numbers before texts; numbers by value, texts by their bytes.
        if (numeric[a] != numeric[b]) return numeric[a] > numeric[b];
        if (numeric[a]) return numbers[a] < numbers[b];
        return texts[a] < texts[b];
    };
    // Descending order swaps the arguments instead of reversing the result, so equal rows keep
    // their order both ways. It also puts texts before numbers.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ascending ? less(a, b) : less(b, a); });
    std::vector<TRichCell> cells(cells_.size());
    std::vector<int> heights(rowHeights_);
    for (int r = 0; r < rows_; ++r) {
        const int from = r < fixedRows_ ? r : order[static_cast<size_t>(r - fixedRows_)];
        for (int c = 0; c < cols_; ++c)
            cells[static_cast<size_t>(r) * cols_ + c] = std::move(cells_[static_cast<size_t>(from) * cols_ + c]);
        heights[static_cast<size_t>(r)] = rowHeights_[static_cast<size_t>(from)];
    }
    cells_ = std::move(cells);
    rowHeights_ = std::move(heights);
    Reset();
}

// Calls may be nested. Only the EndUpdate that matches the outermost one sends the notice.
void TGridCells::BeginUpdate() { ++updating_; }

void TGridCells::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the counter can't go negative.
    if (updating_ == 0) return;
    if (--updating_ == 0 && dirty_) {
        // Cleared before the notice goes out, so changes an observer makes in an update of its own
        // are counted afresh. If nothing changed since BeginUpdate, no reset is sent.
        dirty_ = false;
        Reset();
    }
}
