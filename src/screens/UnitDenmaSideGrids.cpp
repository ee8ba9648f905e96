/*
 * Decides how the cells of the two side grids look and spreads a dragged size across the comment
 * grid. The rule methods answer for one cell; the two Apply methods walk a whole grid, write those
 * answers into its cells and then report the full range as changed. Row numbers double as indexes
 * into the race's Members, where the frame number behind the colours comes from. Frame colours and
 * the dragged sizes are held in gConfig, which may be null.
 */
#include "screens/UnitDenmaSideGrids.h"

#include <algorithm>

#include "app/ClassConfig.h"
#include "race/ClassRace.h"

namespace {

constexpr const char* kGothic = "ＭＳ ゴシック";
constexpr int kPointSize = 9;

bool IsHeadCell(int col, int row) { return row == 0 || col == 0 || col == 1; }

}  // namespace

// Gives 0 for the head row and for rows past the registered runners, and callers take 0 as no
// frame colour. With TorokuTosu 12, row 12 reads Members[12] and row 13 gives 0.
uint8_t TDenmaSideGrids::Waku(int row) const {
    if (row < 1 || row > race_.TorokuTosu) return 0;
    return race_.Members[row].Wakuban;
}

// ---- Comment grid ----

TCellAlign TDenmaSideGrids::grdDenmaCommentGetAlignment(int col, int row) const {
    return IsHeadCell(col, row) ? TCellAlign::Center : TCellAlign::Left;
}

int32_t TDenmaSideGrids::grdDenmaCommentGetCellColor(int col, int row) const {
    if (col != 0 || row < 1 || !gConfig) return clDefault;
    const uint8_t waku = Waku(row);
    return waku == 0 ? clDefault : gConfig->GetWakuColor(waku);
}

bool TDenmaSideGrids::grdDenmaCommentGetWordWrap(int col, int row) const {
    return row >= 1 && col >= FirstPastCol;
}

bool TDenmaSideGrids::grdDenmaCommentColumnSize(int col) const { return col >= FirstPastCol; }

bool TDenmaSideGrids::grdDenmaCommentRowSize(int row) const { return row >= 1; }

void TDenmaSideGrids::grdDenmaCommentEndColumnSize(int col) {
    if (!gConfig || col < FirstPastCol || col >= comment_.ColCount()) return;
    const int width = std::max(comment_.ColWidth(col), MinCommentWidth);
    gConfig->DenmaCommentCellWidth = width;
    // Bounded by both the grid and the configured count. With 10 columns and DenmaCellDspCount 5
    // it is min(9, 3 + 5 - 1) = 7, so columns 3 to 7 take the width and 8 and 9 keep theirs.
    const int last = std::min(comment_.ColCount() - 1, FirstPastCol + gConfig->DenmaCellDspCount - 1);
    comment_.BeginUpdate();
    for (int c = FirstPastCol; c <= last; ++c) comment_.SetColWidth(c, width);
    comment_.EndUpdate();
}

void TDenmaSideGrids::grdDenmaCommentEndRowSize(int row) {
    if (!gConfig || row < 1 || row >= comment_.RowCount()) return;
    const int height = std::max(comment_.RowHeight(row), MinCommentHeight);
    gConfig->DenmaCommentCellHeight = height;
    comment_.BeginUpdate();
    for (int r = 1; r < comment_.RowCount(); ++r) comment_.SetRowHeight(r, height);
    comment_.EndUpdate();
}

void TDenmaSideGrids::ApplyCommentAttributes() {
    for (int col = 0; col < comment_.ColCount(); ++col)
        for (int row = 0; row < comment_.RowCount(); ++row) {
            TRichCell& cell = comment_.Cell(col, row);
            cell.Align = grdDenmaCommentGetAlignment(col, row);
            cell.Size = kPointSize;
            cell.WordWrap = grdDenmaCommentGetWordWrap(col, row);
            // Rows without a frame number keep the colours already in the cell, as nothing here
            // resets them.
            if (col == 0 && row >= 1 && Waku(row) != 0) {
                cell.Background = grdDenmaCommentGetCellColor(col, row);
                cell.FontColor = gConfig ? gConfig->GetWakuFontColor(Waku(row)) : clDefault;
            }
        }
    // An empty grid has no last cell; the range would end at -1.
    if (comment_.ColCount() > 0 && comment_.RowCount() > 0)
        comment_.Changed(0, 0, comment_.ColCount() - 1, comment_.RowCount() - 1);
}

// ---- Training grid ----

TCellAlign TDenmaSideGrids::grdDenmaChokyoGetAlignment(int col, int row) const {
    return IsHeadCell(col, row) ? TCellAlign::Center : TCellAlign::Left;
}

int32_t TDenmaSideGrids::grdDenmaChokyoGetCellColor(int col, int row) const {
    // The comment grid's rule reads the race and gConfig but not comment_, so it works for this
    // grid's rows too.
    return grdDenmaCommentGetCellColor(col, row);
}

// Wrapping starts at column 2 here, not at FirstPastCol as in the comment grid.
bool TDenmaSideGrids::grdDenmaChokyoGetWordWrap(int col, int row) const { return !IsHeadCell(col, row); }

void TDenmaSideGrids::ApplyChokyoAttributes() {
    for (int col = 0; col < chokyo_.ColCount(); ++col)
        for (int row = 0; row < chokyo_.RowCount(); ++row) {
            TRichCell& cell = chokyo_.Cell(col, row);
            cell.Align = grdDenmaChokyoGetAlignment(col, row);
            cell.Size = kPointSize;
            cell.WordWrap = grdDenmaChokyoGetWordWrap(col, row);
            // MS Gothic is fixed-pitch, so figures line up from row to row; the first three
            // columns keep their face.
            if (col >= 3 && row >= 1) cell.Face = kGothic;
            if (col == 0 && row >= 1 && Waku(row) != 0) {
                cell.Background = grdDenmaChokyoGetCellColor(col, row);
                cell.FontColor = gConfig ? gConfig->GetWakuFontColor(Waku(row)) : clDefault;
            }
        }
    if (chokyo_.ColCount() > 0 && chokyo_.RowCount() > 0)
        chokyo_.Changed(0, 0, chokyo_.ColCount() - 1, chokyo_.RowCount() - 1);
}
