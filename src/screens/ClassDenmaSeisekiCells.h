#pragma once
// The race card's past-performance cells (馬柱): each runner's recent races
// at the right end of the main grid, newest first from column P9, and their
// comments in the comment grid from column 3, in the same order. The filter
// item of cboDenmaCellFilter either hides the races that do not match
// (DenmaCellFilterKubun 0: the matching ones packed to the left) or keeps them
// all and colours the matching ones (1). Borders mark long rests and short
// intervals between races.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/GridCells.h"

class TRace;
struct TSeisekiCell;
class TDenmaGrids;
class TDenmaGridsView;
class TDenmaPresenter;
struct TKakoRaceRef;

// Items of cboDenmaCellFilter.
enum TDenmaCellFilter : int {
    FilterAll = 0,
    FilterTrack = 1,        // same track kind
    FilterNearKyori = 2,    // and distance within DenmaCellFilterKyori
    FilterKyori = 3,        // and the same distance
    FilterCourse = 4,       // and the same racecourse
    FilterCourseKyori = 5,  // and the same distance and racecourse
    FilterHeavy = 6,        // and going 重 or 不良
    FilterPaceS = 7,
    FilterPaceM = 8,
    FilterPaceH = 9,
    FilterNige = 10,
    FilterSenko = 11,
    FilterSashi = 12,
    FilterOikomi = 13,
    FilterKyakushitsuAll = 14,
};

class TDenmaSeisekiCells {
public:
    static constexpr int FilterItemCount = 15;

    // main and comment are the grids' cells; grids gives the column places.
    TDenmaSeisekiCells(TRace& race, const TDenmaGrids& grids, TGridCells& main, TGridCells& comment);

    // The 15 texts of the filter combo for the race (items 1-6 from its
    // track, distance and racecourse).
    static std::vector<std::string> FilterItems(const TRace& race);
    // Selected item; 0 again at every load.
    void SetFilterItem(int item) { item_ = item >= 0 && item < FilterItemCount ? item : FilterAll; }
    int FilterItem() const { return item_; }

    // Whether the past race passes the filter item for the race shown.
    static bool Matches(const TRace& race, const TSeisekiCell& cell, int item);

    // Filter pass and fill pass: the past and comment cells of every runner,
    // their backgrounds and borders, and the runners' column lists.
    void Show();

    // Cell indexes shown in the runner's past columns (P9 + k shows list[k]).
    const std::vector<int>& ColumnList(int row) const;
    // The cell index shown at (col, row); -1 for anything but a filled past cell.
    int CellIndexAt(int col, int row) const;
    std::optional<TKakoRaceRef> KakoRaceAt(int col, int row) const;

    // grdDenmaMainGetCellColor for the past columns.
    int32_t CellColor(int col, int row) const;
    // grdDenmaMainGetCellBorder: the colour of the 2-px right border of a data
    // cell from column P8 to the second-to-last column; clDefault for none.
    int32_t CellBorder(int col, int row) const;

    // The cell texts (rich text), detailed (DenmaCellFormat other than 2) and
    // compact.
    static std::string CellText(const TRace& race, const TSeisekiCell& cell);
    static std::string DetailedText(const TRace& race, const TSeisekiCell& cell);
    static std::string CompactText(const TRace& race, const TSeisekiCell& cell);

private:
    int CellCount() const;
    const TSeisekiCell* ShownCell(int col, int row) const;

    TRace& race_;
    const TDenmaGrids& grids_;
    TGridCells& main_;
    TGridCells& comment_;
    int item_ = FilterAll;
    std::vector<std::vector<int>> lists_;  // by runner row
};

// The comment page (tab "コメント"): past performances read unless read for
// this load (a failure stops), the past and comment cells, the basic columns
// unless shown, then bracket and horse number of every runner.
void ShowDenmaCommentPage(TDenmaPresenter& presenter, TDenmaGrids& grids, TDenmaGridsView& view);
