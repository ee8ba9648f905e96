/*
 * Turns condition lines into grid rows and back. A line is parsed into the shared condition
 * object, whose record supplies the row's check box and column texts, while the line itself goes
 * into the last column; saving, rebuilding and ticking start from that stored line, not from the
 * displayed texts. Parsing overwrites the shared object, so it holds whichever line went through
 * it last. Loading skips lines that cannot be parsed and holds the file's bytes until a copy is
 * written, and saving will not replace that file before then. InitGrid sets up the columns that
 * the row methods write to.
 */
#include "autorun/UnitAutoHandleJokenList.h"

#include <array>
#include <exception>

#include "app/ClassErrorLog.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/UnitAutoHandleCheck.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/UiServices.h"

namespace {

// Indexed by column, 0 to 37. The line column 38 has no entry, so InitGrid gives it an empty
// header.
const std::array<const char*, 38> Headers = {
    "",           "対象",       "投票場所",   "場名",       "R",          "トラック",     "距離",
    "馬場状態",   "競走種別",   "競走条件",   "重量種別",   "頭数",         "充足率",
    "初出走率",   "休明け率",   "初トラック率", "初距離率",   "初コース率",   "初状態率",
    "種類",       "的中率",     "期待値",     "評価値",     "オッズ",       "平均的中率",
    "的中率合計", "的中率合計（単平均的率）", "期待値合計", "配分", "単価", "指数",
    "使用ｵｯｽﾞ", "的中率調整", "単勝率計算式", "補正入力",   "上限金額",     "投票口座",
    "馬券構成区分"};

// One width per column; the closing 0 is what keeps the line column 38 out of sight.
constexpr std::array<int, 39> Opening = {64, 44, 132, 44, 46, 44, 66, 66, 100, 56, 56, 46, 48,
                                         64, 64,  64,  64, 64, 72, 56, 64, 100, 64, 64, 66, 66,
                                         140, 80, 66,  56, 150, 80, 80, 96, 80, 56, 120, 96, 0};

// Runs parallel to Shown: entry i of both arrays belongs to the same column, so they must be
// changed together. Column 3 is entry 0 and is shown 56 wide, although it opens at 44.
constexpr std::array<int, 24> Hideable = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                          15, 16, 17, 18, 20, 22, 23, 24, 25, 26, 27, 35};
constexpr std::array<int, 24> Shown = {56, 66, 56, 88, 66, 120, 72, 66, 66, 66, 66, 66,
                                       80, 66, 80, 72, 64, 64,  100, 80, 80, 140, 80, 66};

using TTextOf = std::string (*)(const _AutoHandleJokenRec&);

// Gives this text the same const signature as the other entries of Texts. Working on a copy keeps
// the filled-in default out of the record that the later columns are read from.
std::string JoListText(const _AutoHandleJokenRec& r) {
    // The list text puts the area's default list into an empty one.
    _AutoHandleJokenRec copy = r;
    return GetJoListText(copy);
}

// Columns 2-37.
const std::array<TTextOf, 36> Texts = {
    GetTohyoAreaText,          JoListText,                  GetRaceNoText,
    GetTrackText,              GetKyoriText,                GetBabaJotaiText,
    GetShubetsuText,           GetJokenText,                GetJuryoText,
    GetTosuText,               GetJusokuRitsuText,          GetHatsuSyussoRitsuText,
    GetYasumiakeRitsuText,     GetHatsuTrackRitsuText,      GetHatsuKyoriRitsuText,
    GetHatsuCourseRitsuText,   GetHatsuBabaJotaiRitsuText,  GetKakeshikiText,
    GetTekichuRitsuText,       GetKitaichiText,             GetHyoukachiText,
    GetOddsText,               GetHeikinTekichuRitsuText,   GetTekichuRitsuGokeiText,
    GetTekichuRitsuGokeiTHTRText, GetKitaichiGokeiText,     GetHaibunText,
    GetHaibunKingakuText,      GetSisuText,                 GetOddsKubunText,
    GetTekichuRitsuChoseiText, GetTanshoRitsuKeisanText,    GetHoseiNyuryokuText,
    GetJogenKingakuText,       GetPatNoText,                GetHoshikiText};

// Changes inside are told as one reset, also when a row fails half-way.
struct TGridUpdate {
    // Updates nest: SetJokenRows, LoadJokenFile and RebuildLines hold one open while SetJokenRow
    // opens its own for each row.
    explicit TGridUpdate(TGridCells& cells) : Cells(cells) { Cells.BeginUpdate(); }
    ~TGridUpdate() { Cells.EndUpdate(); }
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;
    TGridCells& Cells;
};

}  // namespace

// The at() call throws for a column outside 0-38; a negative one becomes a huge index in the cast
// and throws too.
int TAutoHandleJokenList::OpeningWidth(int col) { return Opening.at(static_cast<size_t>(col)); }
int TAutoHandleJokenList::HideableCol(int index) { return Hideable.at(static_cast<size_t>(index)); }
int TAutoHandleJokenList::ShownWidth(int col) {
    for (size_t i = 0; i < Hideable.size(); ++i)
        if (Hideable[i] == col) return Shown[i];
    return OpeningWidth(col);
}

void TAutoHandleJokenList::InitGrid() {
    cells_.BeginUpdate();
    cells_.SetColCount(ColCount);
    cells_.SetRowCount(1);
    cells_.SetFixedRows(1);
    cells_.SetFixedCols(1);
    for (int c = 0; c < ColCount; ++c) {
        cells_.SetColWidth(c, OpeningWidth(c));
        cells_.SetText(c, 0, c < static_cast<int>(Headers.size()) ? Headers[static_cast<size_t>(c)] : "");
        cells_.Cell(c, 0).Align = TCellAlign::Center;
    }
    cells_.EndUpdate();
}

std::vector<TAutoHandleJokenRow> TAutoHandleJokenList::Rows() const {
    std::vector<TAutoHandleJokenRow> rows;
    for (int r = 1; r < cells_.RowCount(); ++r) rows.push_back({Checked(r), Line(r)});
    return rows;
}

void TAutoHandleJokenList::SetJokenRow(const std::string& line, int row) {
    // Parsing comes before any change to the grid, so a line that is refused here leaves the cells
    // and the row count as they were.
    joken_.SetJokenLine(line);
    TGridUpdate update(cells_);
    if (row >= cells_.RowCount()) cells_.SetRowCount(row + 1);
    const _AutoHandleJokenRec& rec = joken_.Rec;
    // The reference is taken after the grid has grown, because a new row has no cell before that.
    TRichCell& check = cells_.Cell(CheckCol, row);
    check.SetText("");
    check.HasCheck = true;
    check.Checked = rec.Enabled;
    // Entry i fills column i + 2: Texts[0] goes to column 2 and Texts[35] to column 37.
    for (size_t i = 0; i < Texts.size(); ++i) cells_.SetText(static_cast<int>(i) + 2, row, Texts[i](rec));
    cells_.SetText(LineCol, row, line);
    for (int c = 1; c < ColCount; ++c) cells_.Cell(c, row).Align = Alignment(c, row, JokenCount());
}

void TAutoHandleJokenList::SetJokenRows(const std::vector<std::string>& lines) {
    TGridUpdate update(cells_);
    cells_.SetRowCount(static_cast<int>(lines.size()) + 1);
    // No exception is caught here, so a line that cannot be parsed ends the call; LoadJokenFile is
    // the one that skips such lines.
    for (size_t i = 0; i < lines.size(); ++i) SetJokenRow(lines[i], static_cast<int>(i) + 1);
}

int TAutoHandleJokenList::CountTaishoJoken() const {
    int n = 0;
    for (int r = 1; r < cells_.RowCount(); ++r) n += Checked(r) ? 1 : 0;
    return n;
}

void TAutoHandleJokenList::SetListColWidths() {
    const bool any = JokenCount() > 0;
    for (size_t i = 0; i < Hideable.size(); ++i) {
        const int col = Hideable[i];
        // Without conditions no column counts as all "*", so every hideable column gets its shown
        // width back. With rows, the scan ends at the first text other than "*".
        bool allOpen = any;
        for (int r = 1; allOpen && r < cells_.RowCount(); ++r) allOpen = cells_.Text(col, r) == "*";
        // Indexed by the position in Hideable, not by the column number: column 3 is entry 0.
        colHidden_[i] = allOpen;
        cells_.SetColWidth(col, allOpen ? 0 : Shown[i]);
    }
}

bool TAutoHandleJokenList::LoadJokenFile(const std::string& path) {
    std::string bytes;
    if (!FileExists(path) || !ReadFileBytes(path, bytes)) return false;
    // Lines numbered as an editor shows the file.
    std::vector<std::pair<int, std::string>> lines;
    int number = 0;
    for (std::string& l : SplitLines(bytes)) {
        // Empty lines are counted but not kept, so a bad line after two empty ones is still
        // reported under its number in the file.
        ++number;
        if (!l.empty()) lines.emplace_back(number, std::move(l));
    }
    if (lines.empty()) return false;
    // Cleared before the first line is parsed, so that the value returned at the end speaks for
    // this file's lines.
    joken_.TanshoRitsuKeisanFilled = false;
    int row = 0, badCount = 0, firstBad = 0;
    std::string reason;
    {
        // The block ends before the message box is shown, so the grid update is already closed
        // while the box waits.
        TGridUpdate update(cells_);
        cells_.SetRowCount(static_cast<int>(lines.size()) + 1);
        for (const auto& [at, line] : lines) {
            try {
                SetJokenRow(line, row + 1);
                ++row;
            } catch (const std::exception& e) {
                if (badCount++ == 0) {
                    firstBad = at;
                    reason = e.what();
                }
            }
        }
        // Cuts off the rows reserved for bad lines, along with anything a failed last line had
        // written. If every line was bad, only the header stays.
        cells_.SetRowCount(row + 1);
    }
    if (badCount > 0) {
        damagedPath_ = path;
        // Path and bytes are set before KeepDamagedCopy, which writes from them. They stay set if
        // it fails, and SaveJokenFile then tries again.
        damagedBytes_ = std::move(bytes);
        const bool kept = KeepDamagedCopy();
        const std::string where = std::to_string(firstBad) + "行目" +
                                  (badCount > 1 ? "ほか計" + std::to_string(badCount) + "行" : std::string());
        const std::string copy = ExtractFileName(path) + ".bad";
        UiServices().MessageBox("自動運転\r\n条件として読み込めない行があります（" + where +
                                    "）。\r\nこれらの行は条件にしていません。\r\n" +
                                    (kept ? "元のファイルを" + copy + "に保存しました。"
                                          : copy + "に保存できないため、このファイルは書き換えません。") +
                                    "\r\n" + path,
                                "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
        if (gErrorLog)
            gErrorLog->ErrorNoDialog(-900, "自動運転 - 条件ファイル読込", path + " " + where, reason);
    }
    return joken_.TanshoRitsuKeisanFilled;
}

bool TAutoHandleJokenList::KeepDamagedCopy() {
    try {
        WriteFileAtomic(damagedPath_ + ".bad", damagedBytes_);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->ErrorNoDialog(-999, "自動運転 - 条件ファイル退避", damagedPath_ + ".bad", e.what());
        return false;
    }
    // An empty path is the sign that no copy is outstanding, so it is cleared only after the write
    // has succeeded.
    damagedPath_.clear();
    damagedBytes_.clear();
    return true;
}

void TAutoHandleJokenList::SaveJokenFile(const std::string& path) {
    // Bad lines are not in the rows: the file is not replaced before they are kept.
    if (!damagedPath_.empty() && damagedPath_ == path && !KeepDamagedCopy())
        throw EInOutError("the damaged file could not be kept as " + ExtractFileName(path) + ".bad");
    // Stands after the check for a damaged file, because deleting would lose the bad lines just as
    // overwriting would.
    if (JokenCount() <= 0) {
        if (FileExists(path)) DeleteFile(path);
        return;
    }
    std::vector<std::string> lines;
    for (int r = 1; r < cells_.RowCount(); ++r) lines.push_back(Line(r));
    WriteFileAtomic(path, JoinLinesCrLf(lines));
}

void TAutoHandleJokenList::RebuildLines() {
    TGridUpdate update(cells_);
    for (int r = 1; r < cells_.RowCount(); ++r) {
        joken_.SetJokenLine(Line(r));
        std::string line;
        joken_.GetJokenLine(line);
        // Parses the rebuilt line once more, so that the displayed texts match the line now stored
        // in the row.
        SetJokenRow(line, r);
    }
}

void TAutoHandleJokenList::DeleteRow(int row) {
    if (row < 1 || row >= cells_.RowCount()) return;
    cells_.BeginUpdate();
    // Whole cells move up, so the check box and the hidden line travel with their row. Deleting
    // row 2 of 4 copies row 3 to 2 and row 4 to 3, then drops the last row.
    for (int r = row; r + 1 < cells_.RowCount(); ++r)
        for (int c = 0; c < ColCount; ++c) cells_.SetCell(c, r, cells_.Cell(c, r + 1));
    cells_.SetRowCount(cells_.RowCount() - 1);
    cells_.EndUpdate();
}

// Expects the row to be gone already. After deleting row 4 of 4 the count is 3 and row 3 is
// returned; after deleting row 2 it is row 2, the former row 3.
int TAutoHandleJokenList::RowAfterDelete(int deleted) const {
    if (JokenCount() <= 0) return 0;
    return deleted <= JokenCount() ? deleted : JokenCount();
}

void TAutoHandleJokenList::CheckBoxClick(int row, bool checked) {
    if (row < 1 || row >= cells_.RowCount()) return;
    joken_.SetJokenLine(Line(row));
    joken_.Rec.Enabled = checked;
    std::string line;
    joken_.GetJokenLine(line);
    // The cell's tick feeds Checked and the count, the line feeds the saved file, so both are set.
    // Columns 2-37 are left as they are.
    cells_.SetChecked(CheckCol, row, checked);
    cells_.SetText(LineCol, row, line);
}

bool TAutoHandleJokenList::CanEditCell(int col, int row, int jokenCount) {
    return col == CheckCol && row >= 1 && jokenCount > 0;
}

TCellAlign TAutoHandleJokenList::Alignment(int col, int row, int jokenCount) {
    // In condition rows, columns 36 and above stay left-aligned, and so does column 0.
    if (jokenCount > 0 && (row == 0 || (col >= 1 && col <= 35))) return TCellAlign::Center;
    return TCellAlign::Left;
}
