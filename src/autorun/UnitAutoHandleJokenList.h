#pragma once
// The rules of the automatic-operation window's condition list over the
// grid's cells: one condition per row from row 1, its check box in column 1,
// its list texts in columns 2-37 and its comma line in the hidden column 38;
// the working file AutoHandleJoken.dat is the list's copy on disk.
#include <string>
#include <vector>

#include "autorun/UnitAutoHandleServices.h"
#include "platform/GridCells.h"

class TAutoHandleJoken;

class TAutoHandleJokenList {
public:
    static constexpr int ColCount = 39;
    static constexpr int CheckCol = 1;
    static constexpr int LineCol = 38;
    static constexpr int HideableCount = 24;

    // joken: the working condition every line passes through.
    TAutoHandleJokenList(TGridCells& cells, TAutoHandleJoken& joken) : cells_(cells), joken_(joken) {}

    // Header texts, the opening column widths, the header row only.
    void InitGrid();
    int JokenCount() const { return cells_.RowCount() - 1; }
    std::string Line(int row) const { return cells_.Text(LineCol, row); }
    bool Checked(int row) const { return cells_.Cell(CheckCol, row).Checked; }
    std::vector<TAutoHandleJokenRow> Rows() const;

    // Parses the line into the working condition and shows it in the row,
    // appending the row when it is past the last one.
    void SetJokenRow(const std::string& line, int row);
    // The lines in place of every row, the grid grown once.
    void SetJokenRows(const std::vector<std::string>& lines);
    // The ticked rows.
    int CountTaishoJoken() const;
    // Hides every hideable column that shows "*" in every row.
    void SetListColWidths();
    bool ColHidden(int index) const { return colHidden_.at(static_cast<size_t>(index)); }

    // Reads the file into the list (a missing or empty file leaves the list
    // as it is). True when a line's win-rate formula was empty and was
    // taken from the settings. A line that is no whole condition is never a
    // row: one box names the first such line, and the file as read is kept
    // beside it as <file>.bad.
    bool LoadJokenFile(const std::string& path);
    // Every row's line, in list order; no rows: the file is deleted. A file
    // read with bad lines whose .bad copy could not be made yet is copied
    // first; while that fails it throws and the file stays as it is.
    void SaveJokenFile(const std::string& path);
    // Each row's line parsed and built again (the formula taken from the
    // settings written into it).
    void RebuildLines();

    void DeleteRow(int row);
    // The row the editor shows after row `deleted` went; 0 when none is left.
    int RowAfterDelete(int deleted) const;
    // The check box of a row was clicked: field 1 of its line follows.
    void CheckBoxClick(int row, bool checked);

    static bool CanEditCell(int col, int row, int jokenCount);
    static TCellAlign Alignment(int col, int row, int jokenCount);
    // Widths at creation and when a hideable column is shown.
    static int OpeningWidth(int col);
    static int ShownWidth(int col);
    // The 24 hideable columns in order.
    static int HideableCol(int index);

private:
    TGridCells& cells_;
    TAutoHandleJoken& joken_;
    std::vector<bool> colHidden_ = std::vector<bool>(HideableCount, false);
    // A file read with bad lines and its bytes, until their copy is kept.
    std::string damagedPath_, damagedBytes_;
    bool KeepDamagedCopy();
};
