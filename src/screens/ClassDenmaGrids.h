#pragma once
// The race card's four grids as cells: the main grid (tab "メイン"), the sub
// grid ("補助"), the comment grid ("コメント") and the slope-training grid
// ("坂路調教"). Columns, widths, headers and the text, fonts, colours and
// pictures of every cell come from the race object and the settings; the
// window shows the TGridCells in TRichGrid widgets and implements
// TDenmaGridsView for what lives outside the grids.
//
// Main grid: columns 0-10 fixed, R reference-index columns from 11, then the
// movable columns P0-P9 at 11 + R .. 20 + R (the past-race cells start at P9).
// Row 0 is the header, runner r is row r.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/GridCells.h"

class TRace;
class TDenmaSeisekiCells;

// What the grids tell the window.
class TDenmaGridsView {
public:
    virtual ~TDenmaGridsView() = default;
    // Status-bar panel (1 odds kind, 3 vote totals).
    virtual void SetStatusPanel(int panel, const std::string& text) = 0;
    // The predicted-odds button: enabled state and caption.
    virtual void SetDisplayOddsButton(bool enabled, const std::string& caption) = 0;
    // The index data-kind label; color 0x00BBGGRR.
    virtual void SetSisuDataKubunLabel(const std::string& text, int32_t color) = 0;
    // The expected-value page must be filled again.
    virtual void MarkKitaichiUnfilled() {}
    // Lets the window repaint between long steps.
    virtual void PumpMessages() {}
};

// The link controls' silks-picture requests (result 0 success, -1 nothing to
// fetch, anything else a failure). Left empty where a control is missing.
struct TFukuImageLinks {
    std::function<bool()> JVAvailable;       // installed and usable
    std::function<std::string()> JVVersion;  // version text, "2.3.0" style
    std::function<bool()> JVInService;       // service not marked unavailable
    std::function<int(const std::string&)> JVMakeFukuImage;
    std::function<bool()> NVAvailable;
    std::function<int(const std::string&)> NVMakeFukuImage;
};

// The past race shown in one past-performance cell of the main grid.
struct TKakoRaceRef {
    TDateTime RaceDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    std::string DataKubun;
};

// Column positions of the movable columns.
enum TDenmaCol : int { P0 = 0, P1, P2, P3, P4, P5, P6, P7, P8, P9 };

class TDenmaGrids {
public:
    // Grids of its own.
    TDenmaGrids(TRace& race, TDenmaGridsView& view);
    // The widgets' cells (TRichGrid::Cells()) of the main, sub, comment and
    // training grids; they must outlive this object.
    TDenmaGrids(TRace& race, TDenmaGridsView& view, TGridCells& main, TGridCells& hojo, TGridCells& comment,
                TGridCells& chokyo);
    ~TDenmaGrids();
    TDenmaGrids(const TDenmaGrids&) = delete;
    TDenmaGrids& operator=(const TDenmaGrids&) = delete;

    TGridCells& Main() { return main_; }
    TGridCells& Hojo() { return hojo_; }
    TGridCells& Comment() { return comment_; }
    TGridCells& Chokyo() { return chokyo_; }

    // Chosen index product: its position in the catalogue, its code for the
    // race's course, its name and caption.
    void SetSelectedSisu(int32_t kind, const std::string& code, const std::string& name, const std::string& caption);
    // The texts of the product choice's items in order.
    void SetSisuItems(const std::vector<std::string>& texts) { sisuItems_ = texts; }
    // The win-rate formula item of the window's choice box.
    void SetTanshoRitsuKeisan(uint8_t formula) { tanshoRitsuKeisan_ = formula; }
    // The voting bar's bet type and method, used when headers are written;
    // SetPackColumns relabels columns 3-5 for them (window hook).
    void SetPackType(uint8_t kakeshiki, uint8_t method) { packKakeshiki_ = kakeshiki, packMethod_ = method; }
    std::function<void(uint8_t kakeshiki, uint8_t method)> SetPackColumns;
    void SetFukuImageLinks(const TFukuImageLinks& links) { links_ = links; }

    // Column index of a movable column.
    int Col(TDenmaCol c) const { return pos_[c]; }
    int ReferenceCount() const { return refCount_; }
    int NameWidth() const { return nameWidth_; }
    int8_t DisplayOddsFlag() const { return displayOdds_; }
    // Failed silks lines of the window's life (sorted).
    const std::set<std::string>& FukuNoImageLines() const { return fukuNoImage_; }

    // ---- Layout ----
    void SetupColumns();
    void SetMainColumnWidths();
    void SetMainHeaders(uint8_t kakeshiki, uint8_t method);
    void SetupHojoGrid();
    void SetupCommentGrid();
    void SetupChokyoGrid();
    // The four grids' rows at the heights of their layout, every runner row
    // there is now (a load changes their number).
    void ApplyRowHeights();
    // A training row's height for lines of the given height: as many lines
    // as ChokyoHyojiGyosu asks for (the layout's 12 pixels a line are the
    // original font's).
    static int ChokyoRowHeight(int lineHeight);
    void ResetColumnPositions();
    void RemoveReferenceColumns();
    void AddReferenceColumns();
    static bool IsReferenceSisu(const std::string& code);

    // ---- Main grid cells ----
    void ShowBasicInfo();
    void ShowHoseiNyuryoku();
    void ShowSisuRank();
    void ShowTanshoRitsu();
    void ShowRentaiRitsu();
    // P5 from the runners' 連勝率 and 複勝率 as they stand.
    void ShowRentaiRitsuCells();
    void ShowSisuDataKubun();
    void ShowOddsInfo();
    void ShowHyosu();
    void ShowBataiju();
    // The past race of the cell at (col, row), none for an empty or
    // non-past cell.
    std::optional<TKakoRaceRef> KakoRaceAt(int col, int row) const;
    // The past-performance and comment cells (filter and fill passes).
    void ShowSeisekiCells();
    // Filter item, column lists and cell logic of the past columns.
    TDenmaSeisekiCells& SeisekiCells() { return *seiseki_; }

    // ---- Sub and training pages ----
    void ShowHojoPage();
    void ShowChokyoPage();
    // One training line (dates as yyyymmdd numbers of TDateTime values).
    std::string MakeHanroLine(int centre, const int32_t laps[4], const int32_t times[4], double prevDate,
                              double date) const;
    std::string FormatHanroLap(int centre, int furlongs, int32_t lap, int32_t time) const;

    // ---- Silks placeholder checks ----
    bool CanUseJVFukuImage() const;
    // True when "f.bmp" exists or could be made.
    bool EnsureFukuPlaceholder();

    // ---- Cell attributes (what the window's grid events hand out) ----
    TCellAlign grdDenmaMainGetAlignment(int col, int row) const;
    int32_t grdDenmaMainGetCellColor(int col, int row) const;
    // Colour of a cell's 2-px right border, clDefault for none.
    int32_t grdDenmaMainGetCellBorder(int col, int row) const;
    // The float format of a cell ("%.1f"), "" for none.
    std::string grdDenmaMainGetFloatFormat(int col, int row) const;
    TCellAlign grdDenmaHojoGetAlignment(int col, int row) const;
    int32_t grdDenmaHojoGetCellColor(int col, int row) const;

private:
    void ApplyMainAttributes();
    void ApplyHojoAttributes();
    void ApplyMainRowHeights();
    void ApplyHojoRowHeights();
    void ApplyCommentRowHeights();
    void ApplyChokyoRowHeights();
    bool IsScratched(int row) const;
    std::string NameCell(int r) const;
    void ShowFuku(int r, bool placeholderOk, bool& jvStopped);
    std::string HoseiSelected() const;
    bool UseHosei() const;
    int PastHeaderCount() const;

    TRace& race_;
    TDenmaGridsView& view_;
    TGridCells ownMain_{21, 2}, ownHojo_{14, 2}, ownComment_{4, 2}, ownChokyo_{5, 2};
    TGridCells &main_, &hojo_, &comment_, &chokyo_;
    int pos_[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    int refCount_ = 0;
    int nameWidth_ = 0;
    int nameMaxW_ = 0;
    int pastWidth_ = 186;
    int8_t displayOdds_ = 0;
    int32_t sisuKind_ = 0;
    std::string sisuCode_, sisuName_, sisuCaption_;
    std::vector<std::string> sisuItems_;
    uint8_t tanshoRitsuKeisan_ = 4;
    uint8_t packKakeshiki_ = 4, packMethod_ = 0;
    TFukuImageLinks links_;
    std::set<std::string> fukuNoImage_;
    std::unique_ptr<TDenmaSeisekiCells> seiseki_;
};
