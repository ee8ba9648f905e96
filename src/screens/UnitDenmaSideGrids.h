#pragma once
// The race card's comment grid (grdDenmaComment, tab "コメント") and
// slope-training grid (grdDenmaChokyo, tab "坂路調教") as the window's grid
// events see them: alignment, colours and word wrap of their cells, and the
// comment grid's sizing. The comment grid's past-race columns start at
// column 3 and share one width (DenmaCommentCellWidth, at least 200); its
// runner rows share one height (DenmaCommentCellHeight, at least 42).
#include <cstdint>

#include "platform/GridCells.h"

class TRace;

class TDenmaSideGrids {
public:
    static constexpr int FirstPastCol = 3;
    static constexpr int MinCommentWidth = 200;
    static constexpr int MinCommentHeight = 42;

    TDenmaSideGrids(const TRace& race, TGridCells& comment, TGridCells& chokyo)
        : race_(race), comment_(comment), chokyo_(chokyo) {}

    TCellAlign grdDenmaCommentGetAlignment(int col, int row) const;
    int32_t grdDenmaCommentGetCellColor(int col, int row) const;
    bool grdDenmaCommentGetWordWrap(int col, int row) const;
    // Whether the user may drag the column's or row's edge.
    bool grdDenmaCommentColumnSize(int col) const;
    bool grdDenmaCommentRowSize(int row) const;
    // After a drag: the width (at least 200) stored and given to every past
    // column; the height (at least 42) stored and given to every runner row.
    // The widths are set as one update, so the grid's resize event does not
    // come back here.
    void grdDenmaCommentEndColumnSize(int col);
    void grdDenmaCommentEndRowSize(int row);

    TCellAlign grdDenmaChokyoGetAlignment(int col, int row) const;
    int32_t grdDenmaChokyoGetCellColor(int col, int row) const;
    bool grdDenmaChokyoGetWordWrap(int col, int row) const;

    // The attributes above written into the cells (after a page is filled).
    void ApplyCommentAttributes();
    void ApplyChokyoAttributes();

private:
    uint8_t Waku(int row) const;

    const TRace& race_;
    TGridCells& comment_;
    TGridCells& chokyo_;
};
