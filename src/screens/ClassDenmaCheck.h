#pragma once
// The race card's check marks and voting bar, and the hand-over of what they
// select: the main grid's check columns 3-6 and bracket column 0, the header
// clicks, the correction column, the right-click context; the method and
// bet-type choice with its column layouts, rules and ticket count; the
// "馬番ﾁｪｯｸ" filters; the kaime sets for the navigation, the IPAT pad and
// the pack-vote line. The ticks live here (mirrored into the grid's cells),
// so what is handed over never comes from a widget.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "screens/UnitDenmaHandOver.h"
#include "screens/UnitTohyoYoko.h"

class TDenmaGrids;
class TDenmaPresenter;
class TGridCells;
class TRace;

// One filter row of "馬番ﾁｪｯｸ" as the user entered it.
struct TUmabanFilterRow {
    int TanRenFuku = 0;  // 0 単率, 1 連率, 2 複率
    std::string Keisu;   // factor of the average hit rate
    std::string From;    // 単勝 expected value, percent, from (inclusive)
    std::string To;      // to (exclusive)
};

// What the check logic asks of the window.
class TDenmaCheckView {
public:
    virtual ~TDenmaCheckView() = default;
    // The bar's controls.
    virtual void SetTohyo2Visible(bool visible) = 0;
    virtual void SetPackControlsVisible(bool visible) = 0;  // cboKakeshiki, edtPackTensu, lblPackTensu
    virtual void SetMultiBox(bool visible, bool checked) = 0;
    virtual void SetUmabanCheckVisible(bool visible) = 0;
    virtual void SetTohyoEnabled(bool tohyo1, bool tohyo2) = 0;
    virtual void SetKakeshikiItems(const std::vector<std::string>& items, int itemIndex) = 0;
    virtual void SetPackTensu(const std::string& text) = 0;
    // The three filter rows of the main tab's top panel.
    virtual void SetFilterRows(const std::array<bool, 3>& visible, const std::array<std::string, 3>& labels) = 0;
    virtual TUmabanFilterRow FilterRow(int row) const = 0;  // row 1-3
    virtual void FocusKitaichiFrom(int row) = 0;
    // Columns 3-5 fitted to their content after a click.
    virtual void FitCheckColumns() {}
    // The selection moves to (col, row) of the main grid.
    virtual void SelectCell(int col, int row) { (void)col, (void)row; }
};

// The pop-up a right-click opens.
enum class TDenmaPopup { None, FixedCol, MarkHorse, MarkKishu, MarkRace, MarkChokyoshi };

// What a right-click remembered.
struct TDenmaClickContext {
    int64_t KettoTorokuBango = 0;
    int HorseRow = 0;
    int32_t KishuCode = 0;
    int KishuRow = 0;
    int32_t ChokyoshiCode = 0;
    int ChokyoshiRow = 0;
    TDateTime KakoRaceDate;
    std::string KakoKeibajoCode;
    uint8_t KakoRaceNo = 0;
    std::string KakoGradeCode;
    int HeaderCol = 0;
};

// Kind of a selection column in the voting bar's layout.
enum class TPackColKind : uint8_t { Unused, Free, SingleAxis, TwoAxes, Partner };

class TDenmaCheck {
public:
    TDenmaCheck(TDenmaPresenter& presenter, TDenmaGrids& grids, TDenmaCheckView& view);

    // Method items of cboHoshiki with their IPAT method numbers.
    struct THoshikiItem {
        const char* Text;
        int IpatHoshiki;
    };
    static const std::array<THoshikiItem, 12> HoshikiItems;
    enum : int {
        Tsujo = 0, Formation, Box, Nagashi, Nagashi1, Nagashi2, Nagashi3, Jiku1, Jiku2, Nagashi12, Nagashi13,
        Nagashi23
    };

    // ---- Main grid (columns 0-6 and the correction column) -----------------
    bool grdDenmaMainCanEditCell(int col, int row) const;
    bool P1Editor(int col) const;  // the floating-point editor
    void grdDenmaMainCheckBoxClick(int col, int row, bool checked);
    void grdDenmaMainClickCell(int col, int row);
    // False refuses the value (the cell keeps its old one); accepted values
    // come back in the cell's format.
    bool grdDenmaMainCellValidate(int col, int row, std::string& value);
    TDenmaPopup grdDenmaMainRightClickCell(int col, int row, std::array<std::string, 6>& captions);
    TDenmaPopup grdDenmaHojoRightClickCell(int col, int row, std::array<std::string, 6>& captions);
    // The past race of a double-clicked past cell (none elsewhere).
    std::optional<std::pair<int, int>> PastCellAt(int col, int row) const;
    const TDenmaClickContext& Context() const { return context_; }

    // ---- Voting bar --------------------------------------------------------
    int Hoshiki() const { return hoshiki_; }
    uint8_t Kakeshiki() const { return kakeshiki_; }
    // The item of kakeshiki_ in the bet-type list (-1 when not listed).
    int KakeshikiItem() const;
    // A check-box click that may not act now: the grid's toggle is undone.
    void RefuseCheckBoxClick(int col, int row);
    bool Multi() const { return multi_; }
    int32_t PackTensu() const { return tensu_; }
    const std::vector<uint8_t>& KakeshikiList() const { return kakeshikiList_; }
    TPackColKind ColKind(int col) const { return colKind_.at(static_cast<size_t>(col - 3)); }
    bool Ticked(int col, int row) const;
    // Ticks a box as a click would (for the header, filters and tests).
    void SetTick(int col, int row, bool ticked);

    void cboHoshikiChange(int itemIndex);
    void cboKakeshikiChange(int itemIndex);
    void chkMultiClick(bool checked);
    void btnUmabanCheckClick();
    int SetPackKakeshikiList();
    void SetPackColumns(uint8_t kakeshiki, uint8_t hoshiki);
    void SetUmabanFilterVisible(bool row1, bool row2, bool row3);
    int32_t CheckPackColumnRule(int col, int row, bool checked);
    int32_t CountPackTensu();
    void ResetWakuChecks();
    void ShowWakuCheck(int row, uint8_t waku);
    // Every bracket's first row.
    void ShowWakuChecks();
    bool CheckKitaichiFilterInput();
    bool IsOverRateFilter(int filterRow, int umaban) const;
    bool IsTanshoKitaichiInFilter(int filterRow, int umaban) const;
    // A load's start: every row checkable, no count.
    void ResetSelections();
    // The end of a load: the bar refreshed on the main tab.
    void RaceLoaded(bool mainPage, int hoshikiItem);

    // ---- Hand-over ----------------------------------------------------------
    void btnTohyo1Click();
    void btnTohyo2Click();
    void CallBakenNavi(uint8_t naviKubun);
    int32_t GetCheckPattern() const;
    int32_t MakeCheckKaimeSets(int32_t pattern, uint8_t naviKubun);
    void SetCheckKaimeSet(int row, uint8_t kakeshiki, uint8_t hoshiki);
    void CallIpatStandard();
    void CallPackTohyo();
    const TDenmaKaimeSet& CheckKaimeSet(int row) const { return sets_.at(static_cast<size_t>(row)); }
    // The row table of the check patterns (bet type, method code) per
    // button: kaime-set rows 1-4, empty rows bet type 0.
    using TKaimeRowPlan = std::array<std::pair<uint8_t, uint8_t>, 4>;
    static bool KaimeSetPlan(int32_t pattern, uint8_t naviKubun, TKaimeRowPlan& plan);

private:
    TRace& Race() const;
    TGridCells& Cells() const;
    int RowCount() const;  // runner rows present in the grid
    bool Scratched(int row) const;
    void CopyMarks(int row);
    void ApplyTick(int col, int row, bool ticked);
    void ClearTicks(bool withWaku);
    void AllCheckable();
    void AfterClick();
    void HeaderClick(int col);
    void StoreKakeshiki();
    void UpdateTohyoEnabled();
    uint8_t SisuReadFlag() const;
    bool AxisRow(int row) const;

    TDenmaPresenter& presenter_;
    TDenmaGrids& grids_;
    TDenmaCheckView& view_;
    // Ticks of columns 3-6 by runner row; rows 1-24.
    std::array<std::array<bool, 25>, 4> tick_{};
    std::array<std::array<bool, 25>, 3> checkable_{};
    std::array<bool, 3> headerToggle_{};
    std::array<bool, 3> filterShown_{true, true, true};
    std::array<bool, 19> formation_{};
    std::array<TPackColKind, 3> colKind_{TPackColKind::Free, TPackColKind::Free, TPackColKind::Free};
    std::vector<uint8_t> kakeshikiList_;
    int hoshiki_ = 0;
    uint8_t kakeshiki_ = 0;
    bool multi_ = false;
    int32_t tensu_ = 0;
    std::array<TDenmaKaimeSet, 5> sets_{};  // rows 1-4
    TDenmaClickContext context_;
};
