/*
 * Holds the check box state of main grid columns 3 to 6, applies the bet method's rules to clicks,
 * counts the tickets and hands the picks to the voting forms. A click goes through ApplyTick,
 * which updates tick_ and the grid cell together. In the normal method (Tsujo) CopyMarks then
 * carries the row into the race's CheckMark, from which the bet lists are built; in the pack
 * methods CheckPackColumnRule and CountPackTensu work on tick_ directly. cboHoshikiChange has to
 * run before pack clicks make sense, because it sets the method, the bet type and the column kinds
 * that the rules read.
 */
#include "screens/ClassDenmaCheck.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "platform/GridCells.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaGrids.h"
#include "screens/ClassDenmaPresenter.h"
#include "screens/ClassDenmaSeisekiCells.h"

namespace {

constexpr int32_t Ok = 0;
constexpr int32_t Failed = -900;
constexpr int MaskRows = 18;  // the largest field; masks and tables stop here

void Warn(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}

void Log(const std::string& text) {
    if (gErrorLog) gErrorLog->AddTagged(TDenmaPresenter::Caption, text);
}

// The whole text as a number; 0 when it is none.
double NumberOrZero(const std::string& text) {
    // from_chars does not take a leading plus, so it is skipped first. The parse must also use up
    // the whole text: "12.5" gives 12.5, while "12a", a leading blank or an empty text gives 0.
    // Callers therefore can't tell a typed 0 from text that is no number.
    double v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && end == last ? v : 0;
}

std::string Fmt1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// rfind with start 0 tests just the beginning of the text instead of searching all of it.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The 19 x 19 x 19 combination table of the ticket count.
class TCombinations {
public:
    // The three numbers are places in order, each from 0 to 18, with 0 in the third place for
    // pairs. 3-5 has index 3*361 + 5*19 + 0 = 1178 and 5-3 has 1862, so the order matters here. A
    // ticket added twice counts once, which lets the callers loop over overlapping picks.
    void Add(int a, int b, int c) {
        const size_t i = static_cast<size_t>(a * 361 + b * 19 + c);
        if (!table_.at(i)) {
            table_[i] = true;
            ++count_;
        }
    }
    // Sorting first makes 3-5 and 5-3 the same ticket, as bets without finishing order need.
    void AddPair(int a, int b) { Add(std::min(a, b), std::max(a, b), 0); }
    void AddTriple(int a, int b, int c) {
        int t[3] = {a, b, c};
        std::sort(t, t + 3);
        Add(t[0], t[1], t[2]);
    }
    // next_permutation stops when it wraps round to the smallest order, so the sort before it is
    // needed to reach all six orders of three different numbers.
    void AddAllOrders(int a, int b, int c) {
        int t[3] = {a, b, c};
        std::sort(t, t + 3);
        do Add(t[0], t[1], t[2]);
        while (std::next_permutation(t, t + 3));
    }
    int32_t Count() const { return count_; }

private:
    std::vector<bool> table_ = std::vector<bool>(19 * 19 * 19);
    int32_t count_ = 0;
};

// One permitted combination of bet types and methods. Cols describes grid columns 3 to 5 from left
// to right, and Filters says which of the three horse-number filter rows are shown; an empty pair
// of braces means none.
struct TLayout {
    std::vector<uint8_t> Kakeshiki;
    std::vector<int> Hoshiki;
    struct TCol {
        const char* Title;
        TPackColKind Kind;
        int Width;
    };
    std::array<TCol, 3> Cols;
    std::array<bool, 3> Filters;
};

constexpr TLayout::TCol Unused{"", TPackColKind::Unused, 0};
constexpr TPackColKind FreeK = TPackColKind::Free, Single = TPackColKind::SingleAxis, Two = TPackColKind::TwoAxes,
                       Partner = TPackColKind::Partner;

const std::vector<TLayout>& Layouts() {
    using D = TDenmaCheck;
    // The bet types are the numbers 4 to 8, explained at KaimeSetPlan. The column kinds steer the
    // click rules and the count, so a new row must keep axis columns among the first two: AxisRow
    // looks at no others. The types given here must also agree with what SetPackKakeshikiList
    // offers for the method.
    static const std::vector<TLayout> table = {
        {{4, 5}, {D::Formation}, {{{"馬1", FreeK, 26}, {"馬2", FreeK, 26}, Unused}}, {true, true, false}},
        {{4, 5, 6, 7, 8}, {D::Box}, {{{"馬", FreeK, 22}, Unused, Unused}}, {true, false, false}},
        {{4, 5}, {D::Nagashi}, {{{"軸", Single, 26}, {"相手", Partner, 32}, Unused}}, {}},
        {{6}, {D::Formation}, {{{"1着", FreeK, 26}, {"2着", FreeK, 26}, Unused}}, {true, true, false}},
        {{6}, {D::Nagashi1}, {{{"1着", Single, 26}, {"2着", Partner, 26}, Unused}}, {}},
        {{6}, {D::Nagashi2}, {{{"2着", Single, 26}, {"1着", Partner, 26}, Unused}}, {}},
        {{7}, {D::Formation}, {{{"馬1", FreeK, 26}, {"馬2", FreeK, 26}, {"馬3", FreeK, 26}}}, {true, true, true}},
        {{7}, {D::Jiku1}, {{{"軸", Single, 26}, {"相手", Partner, 32}, Unused}}, {}},
        {{7}, {D::Jiku2}, {{{"軸", Two, 26}, {"相手", Partner, 32}, Unused}}, {}},
        {{8}, {D::Formation}, {{{"1着", FreeK, 26}, {"2着", FreeK, 26}, {"3着", FreeK, 26}}}, {true, true, true}},
        {{8}, {D::Nagashi1}, {{{"1着", Single, 26}, {"相手", Partner, 32}, Unused}}, {}},
        {{8}, {D::Nagashi2}, {{{"2着", Single, 26}, {"相手", Partner, 32}, Unused}}, {}},
        {{8}, {D::Nagashi3}, {{{"3着", Single, 26}, {"相手", Partner, 32}, Unused}}, {}},
        {{8}, {D::Nagashi12}, {{{"1着", Single, 26}, {"2着", Single, 26}, {"相手", Partner, 32}}}, {}},
        {{8}, {D::Nagashi13}, {{{"1着", Single, 26}, {"3着", Single, 26}, {"相手", Partner, 32}}}, {}},
        {{8}, {D::Nagashi23}, {{{"2着", Single, 26}, {"3着", Single, 26}, {"相手", Partner, 32}}}, {}},
    };
    return table;
}

// Both the bet type and the method must match. The result points into the static table and stays
// valid; nullptr means that the pair can't be bet, for example any method with bet type 0.
const TLayout* FindLayout(uint8_t kakeshiki, int hoshiki) {
    for (const TLayout& l : Layouts()) {
        const bool k = std::find(l.Kakeshiki.begin(), l.Kakeshiki.end(), kakeshiki) != l.Kakeshiki.end();
        const bool h = std::find(l.Hoshiki.begin(), l.Hoshiki.end(), hoshiki) != l.Hoshiki.end();
        if (k && h) return &l;
    }
    return nullptr;
}

// These are the methods that pin a horse to a finishing place. With multi on, CountPackTensu adds
// the other orders of the same horses too.
bool MultiShown(int hoshiki) {
    using D = TDenmaCheck;
    return hoshiki == D::Nagashi1 || hoshiki == D::Nagashi2 || hoshiki == D::Nagashi3 || hoshiki == D::Nagashi12 ||
           hoshiki == D::Nagashi13 || hoshiki == D::Nagashi23;
}

}  // namespace

// The position in this list is the value of hoshiki_, because cboHoshikiChange stores the item
// index as the method. The number beside the caption is what CallPackTohyo hands over. It isn't
// unique: items 3, 4 and 7 all give 3, and the bet type goes along in the same line.
const std::array<TDenmaCheck::THoshikiItem, 12> TDenmaCheck::HoshikiItems = {{
    {"通常", 0},
    {"ﾌｫｰﾒｰｼｮﾝ", 1},
    {"ボックス", 2},
    {"流し", 3},
    {"1着流し", 3},
    {"2着流し", 4},
    {"3着流し", 5},
    {"軸1頭流し", 3},
    {"軸2頭流し", 6},
    {"1-2着流し", 6},
    {"1-3着流し", 7},
    {"2-3着流し", 8},
}};

TDenmaCheck::TDenmaCheck(TDenmaPresenter& presenter, TDenmaGrids& grids, TDenmaCheckView& view)
    : presenter_(presenter), grids_(grids), view_(view) {
    for (auto& c : checkable_) c.fill(true);
}

TRace& TDenmaCheck::Race() const { return presenter_.Race(); }
TGridCells& TDenmaCheck::Cells() const { return grids_.Main(); }

int TDenmaCheck::RowCount() const {
    // Race members and grid rows both count from 1, with row 0 as the header. A race of 16 in a
    // grid of 19 rows gives min(16, min(18, 24)) = 16. The limit of 24 matches the rows that
    // Ticked accepts.
    return std::min<int>(Race().TorokuTosu, std::min(Cells().RowCount() - 1, 24));
}

bool TDenmaCheck::Scratched(int row) const { return Race().Members[row].ScratchFlag != 0; }

bool TDenmaCheck::Ticked(int col, int row) const {
    // Out-of-range cells read as unticked, so loops may ask without checking first. Column 3 is
    // index 0 of tick_ and column 6 is index 3.
    if (col < 3 || col > 6 || row < 1 || row > 24) return false;
    return tick_[static_cast<size_t>(col - 3)][static_cast<size_t>(row)];
}

// The common path for setting a tick: it changes tick_ first and then the cell, if the grid has
// that cell. It neither copies the marks to the race nor recounts the tickets; the caller does
// that once its whole change is made. A column or row outside tick_ throws through at().
void TDenmaCheck::ApplyTick(int col, int row, bool ticked) {
    tick_.at(static_cast<size_t>(col - 3)).at(static_cast<size_t>(row)) = ticked;
    if (row < Cells().RowCount() && col < Cells().ColCount()) {
        TRichCell& cell = Cells().Cell(col, row);
        cell.HasCheck = true;
        if (cell.Checked != ticked) Cells().SetChecked(col, row, ticked);
    }
}

void TDenmaCheck::SetTick(int col, int row, bool ticked) { ApplyTick(col, row, ticked); }

void TDenmaCheck::CopyMarks(int row) {
    TMemberInfo& m = Race().Members[row];
    // Columns 3 to 6 become marks 1 to 4. GetCheckPattern reads these marks and not tick_, so a
    // change in the normal method must end with this copy.
    for (int i = 1; i <= 4; ++i) m.CheckMark[i] = Ticked(i + 2, row) ? 1 : 0;
}

void TDenmaCheck::AllCheckable() {
    for (auto& c : checkable_) c.fill(true);
}

// True when the horse is ticked as an axis. Columns 3 and 4 are enough, since no layout has an
// axis in column 5.
bool TDenmaCheck::AxisRow(int row) const {
    for (int col = 3; col <= 4; ++col) {
        const TPackColKind k = ColKind(col);
        if ((k == TPackColKind::SingleAxis || k == TPackColKind::TwoAxes) && Ticked(col, row)) return true;
    }
    return false;
}

// ---- Main grid ------------------------------------------------------------------

bool TDenmaCheck::grdDenmaMainCanEditCell(int col, int row) const {
    // Scratched horses refuse every edit. In the pack methods checkable_ also blocks the axis
    // horse in the other columns; the normal method ignores checkable_. The P1 column is the one
    // that takes typed values.
    if (row < 1 || row > RowCount() || Scratched(row)) return false;
    if (col >= 3 && col <= 5)
        return hoshiki_ == Tsujo || checkable_[static_cast<size_t>(col - 3)][static_cast<size_t>(row)];
    return col == 6 || col == grids_.Col(P1);
}

bool TDenmaCheck::P1Editor(int col) const { return col == grids_.Col(P1); }

void TDenmaCheck::grdDenmaMainCheckBoxClick(int col, int row, bool checked) {
    if (col < 3 || col > 6 || row < 1 || row > RowCount()) return;
    if (!grdDenmaMainCanEditCell(col, row)) {
        ApplyTick(col, row, Ticked(col, row));  // the grid's toggle is undone
        return;
    }
    ApplyTick(col, row, checked);
    // Column 6 and columns 3 to 5 exclude each other within a row. Ticking column 6 on a row with
    // columns 3 and 4 set leaves just column 6, and a click on column 3 then clears column 6
    // again.
    if (hoshiki_ == Tsujo) {
        if (col <= 5) {
            ApplyTick(6, row, false);
        } else {
            for (int c = 3; c <= 5; ++c) ApplyTick(c, row, false);
        }
        CopyMarks(row);
        return;
    }
    // The tick is already applied when the rule runs, because the rule counts it. On a refusal the
    // rule has taken the tick back, so the last ticket count still holds and needs no recount.
    if (CheckPackColumnRule(col, row, checked) == Ok) CountPackTensu();
}

void TDenmaCheck::grdDenmaMainClickCell(int col, int row) {
    if (row == 0) {
        HeaderClick(col);
        return;
    }
    if (row > RowCount()) return;
    TRace& race = Race();
    // A click on the frame column switches the whole frame of that row, whichever of its horses
    // was hit. Horses without a frame number from 1 to 8 are passed over.
    if (col == 0) {
        const uint8_t waku = race.Members[row].Wakuban;
        if (waku < 1 || waku > 8) return;
        race.ToggleWakuCheck(waku, hoshiki_ == Tsujo ? 1 : 0);
        ShowWakuChecks();
        if (hoshiki_ != Tsujo) CountPackTensu();
    } else if (col == 2) {
        if (hoshiki_ == Formation) {
            if (row > MaskRows || Scratched(row)) return;
            // formation_ remembers the last click on this horse number, not the boxes. If column 3
            // was ticked by hand before, the first click still ticks the whole row and the second
            // clears it. Column 5 is included for bet types 7 and 8, whose formation has a third
            // column.
            bool& on = formation_[static_cast<size_t>(row)];
            on = !on;
            ApplyTick(3, row, on);
            ApplyTick(4, row, on);
            if (kakeshiki_ == 7 || kakeshiki_ == 8) ApplyTick(5, row, on);
            CountPackTensu();
        } else if (hoshiki_ == Tsujo && !Scratched(row)) {
            // The row is filled unless all three boxes are already on. With columns 3 and 4 ticked
            // a click adds column 5, and the next click clears all three.
            const bool all = Ticked(3, row) && Ticked(4, row) && Ticked(5, row);
            for (int c = 3; c <= 5; ++c) ApplyTick(c, row, !all);
            ApplyTick(6, row, false);
            CopyMarks(row);
        }
    }
}

void TDenmaCheck::HeaderClick(int col) {
    TRace& race = Race();
    const int rows = RowCount();
    // Axis columns take one or two horses, so a header click that fills the whole column must
    // leave them alone.
    auto fixedByMethod = [&](int c) {
        const TPackColKind k = ColKind(c);
        return k == TPackColKind::SingleAxis || k == TPackColKind::TwoAxes;
    };
    if (col == 0) {
        // Frame checks belong to bet type 3, so the header does nothing while that type isn't on
        // sale.
        if (!race.IsHatsubai(3)) return;
        bool someUnchecked = false;
        for (int k = 1; k <= 8; ++k)
            if (race.WakuInfo[k].ActiveCount > 0 && race.WakuCheck[k] == 0) someUnchecked = true;
        const bool zorome = gConfig && gConfig->WakuClickZorome;
        for (int k = 1; k <= 8; ++k) {
            const uint8_t active = race.WakuInfo[k].ActiveCount;
            // When every frame with runners was checked already, all go back to 0. Otherwise a
            // frame without runners gets 0, one with a single runner gets 1, and one with two or
            // more gets 2 if the setting is on, else 1. A frame with one runner thus never gets 2
            // here.
            race.WakuCheck[k] = !someUnchecked || active == 0 ? 0 : active == 1 ? 1 : zorome ? 2 : 1;
        }
        ShowWakuChecks();
    } else if (col == 2) {
        for (int c = 3; c <= 5; ++c)
            if (fixedByMethod(c)) return;
        // One horse without a tick is enough to make this click fill the field; the click clears
        // it when every runner has at least one tick. Columns the layout doesn't use are left out,
        // since their ticks would be invisible.
        bool someEmpty = false;
        for (int r = 1; r <= rows; ++r)
            if (!Scratched(r) && !Ticked(3, r) && !Ticked(4, r) && !Ticked(5, r)) someEmpty = true;
        for (int r = 1; r <= rows; ++r) {
            if (Scratched(r)) continue;
            for (int c = 3; c <= 5; ++c)
                if (ColKind(c) != TPackColKind::Unused) ApplyTick(c, r, someEmpty);
            ApplyTick(6, r, false);
            CopyMarks(r);
        }
    } else if (col >= 3 && col <= 5) {
        if (fixedByMethod(col)) return;
        // The direction comes from a stored flag per column, not from the boxes, so clicks
        // alternate between filling and clearing even if single boxes were changed in between.
        bool& toggle = headerToggle_[static_cast<size_t>(col - 3)];
        const bool value = !toggle;
        // Filling a partner column passes over the axis horses, because a horse can't be its own
        // partner. Clearing runs over all runners, so no old tick stays on an axis row.
        const bool skipAxis = hoshiki_ != Tsujo && ColKind(col) == TPackColKind::Partner && value;
        for (int r = 1; r <= rows; ++r) {
            if (Scratched(r) || (skipAxis && AxisRow(r))) continue;
            ApplyTick(col, r, value);
            ApplyTick(6, r, false);
            CopyMarks(r);
        }
        toggle = !toggle;
    } else {
        return;
    }
    AfterClick();
}

void TDenmaCheck::AfterClick() {
    view_.FitCheckColumns();
    if (hoshiki_ != Tsujo) CountPackTensu();
}

bool TDenmaCheck::grdDenmaMainCellValidate(int col, int row, std::string& value) {
    // Other columns are accepted unchanged. For P1 the value is checked, stored in the race and
    // written back as shown text, and then everything that depends on it is calculated and drawn
    // again.
    if (col != grids_.Col(P1) || row < 1 || row > RowCount()) return true;
    const double v = NumberOrZero(value);
    // Both limits are themselves allowed: -50 and 999 pass, -50.1 and 999.1 are refused. Text that
    // is no number arrives here as 0 and therefore clears the value.
    if (v < -50) {
        Warn("-50.0未満の値は入力できません");
        return false;
    }
    if (v > 999) {
        Warn("999.0を超える値は入力できません");
        return false;
    }
    // A value its file field cannot hold would fail when the race is left.
    std::string message;
    if (!TRace::CheckHoseiValue(v, message)) {
        Warn(message);
        return false;
    }
    // Without a selected index there is no slot in HoseiValue to write to, so the entry is refused
    // without a message.
    const int32_t kind = presenter_.SisuIndex();
    if (kind < 0) return false;
    TRace& race = Race();
    race.Members[row].HoseiValue[kind] = v;
    // The race keeps the full value while the cell shows one decimal, so 12.34 appears as 12.3. A
    // 0 is shown as an empty cell.
    value = v == 0 ? std::string() : Fmt1(v);
    grids_.ShowHoseiNyuryoku();
    // Each calculation comes before the display that follows it. The expected values are worked
    // out for all horses, not just this row, and have to be ready before ShowOddsInfo draws.
    race.CalcSisuRanking(kind);
    grids_.ShowSisuRank();
    grids_.ShowTanshoRitsu();
    race.CalcUmagotoKitaichiAll();
    if (gConfig && gConfig->DisplayOddsKubun == 1) race.CalcUmagotoKitaichiYoso();
    grids_.ShowOddsInfo();
    race.HoseiModified[kind] = true;
    // Moves to the next horse so that a column can be typed straight down; on the last row the
    // selection stays.
    if (row < RowCount()) view_.SelectCell(col, row + 1);
    return true;
}

namespace {
// The order is that of the menu items: ranks A to E, then removal from the ranks.
std::array<std::string, 6> MarkCaptions(const std::string& name) {
    return {name + "をランクAに設定", name + "をランクBに設定", name + "をランクCに設定",
            name + "をランクDに設定", name + "をランクEに設定", name + "をランクから削除"};
}
}  // namespace

TDenmaPopup TDenmaCheck::grdDenmaMainRightClickCell(int col, int row, std::array<std::string, 6>& captions) {
    // The return value names the menu to open, and context_ keeps what that menu's action needs.
    // Just the fields of the returned menu are filled, the others keep earlier values, so an
    // action should read its own fields alone. captions is set for the horse and jockey menus.
    if (row == 0) {
        context_.HeaderCol = col;
        return TDenmaPopup::FixedCol;
    }
    if (row > RowCount()) return TDenmaPopup::None;
    const TMemberInfo& m = Race().Members[row];
    if (col == 7) {
        captions = MarkCaptions(m.Bamei);
        context_.KettoTorokuBango = m.KettoTorokuBango;
        context_.HorseRow = row;
        return TDenmaPopup::MarkHorse;
    }
    if (col == 9) {
        captions = MarkCaptions(m.KishuName);
        context_.KishuCode = m.KishuCode;
        context_.KishuRow = row;
        return TDenmaPopup::MarkKishu;
    }
    if (!PastCellAt(col, row)) return TDenmaPopup::None;
    // The optional can be read without a test because PastCellAt has just returned a value, which
    // it does when KakoRaceAt finds a race for the same cell.
    const std::optional<TKakoRaceRef> ref = grids_.KakoRaceAt(col, row);
    context_.KakoRaceDate = ref->RaceDate;
    context_.KakoKeibajoCode = ref->KeibajoCode;
    context_.KakoRaceNo = ref->RaceNo;
    const int index = grids_.SeisekiCells().CellIndexAt(col, row);
    const std::vector<TSeisekiCell>& cells = m.Seiseki;
    // An index that is negative or past the horse's list gives an empty grade, and the menu still
    // opens.
    context_.KakoGradeCode =
        index >= 0 && static_cast<size_t>(index) < cells.size() ? cells[static_cast<size_t>(index)].GradeCode : "";
    return TDenmaPopup::MarkRace;
}

TDenmaPopup TDenmaCheck::grdDenmaHojoRightClickCell(int col, int row, std::array<std::string, 6>& captions) {
    // The row limit is the number of entries and not RowCount, which also depends on the size of
    // the main grid.
    if (col != 3 || row < 1 || row > Race().TorokuTosu) return TDenmaPopup::None;
    const TMemberInfo& m = Race().Members[row];
    captions = MarkCaptions(m.ChokyoshiName);
    context_.ChokyoshiCode = m.ChokyoshiCode;
    context_.ChokyoshiRow = row;
    return TDenmaPopup::MarkChokyoshi;
}

std::optional<std::pair<int, int>> TDenmaCheck::PastCellAt(int col, int row) const {
    // Past races start at column P9. A cell counts when it has text and a race behind it; the
    // result is the horse's row and the index of the race within that horse's list.
    if (row < 1 || row > RowCount() || col < grids_.Col(P9) || col >= Cells().ColCount()) return std::nullopt;
    if (Cells().Cell(col, row).Text().empty() || !grids_.KakoRaceAt(col, row)) return std::nullopt;
    return std::make_pair(row, grids_.SeisekiCells().CellIndexAt(col, row));
}

// ---- Voting bar ---------------------------------------------------------------------

void TDenmaCheck::ClearTicks(bool withWaku) {
    TRace& race = Race();
    // With frames, the race's check marks are cleared and WakuCheck is set to 0 and drawn again.
    // Without frames, just the horses' marks go. A change of method takes the first way, a change
    // of bet type the second.
    if (withWaku) {
        race.ClearCheckMarks();
    } else {
        for (int r = 1; r <= race.TorokuTosu; ++r) race.Members[r].CheckMark.Fill(0);
    }
    for (auto& col : tick_) col.fill(false);
    // Runs over all grid rows rather than RowCount, so rows beyond the current field lose their
    // ticks too.
    for (int r = 1; r < Cells().RowCount(); ++r)
        for (int c = 3; c <= 6 && c < Cells().ColCount(); ++c) Cells().SetChecked(c, r, false);
    if (withWaku) ResetWakuChecks();
    tensu_ = 0;
    view_.SetPackTensu("");
    formation_.fill(false);
}

void TDenmaCheck::cboHoshikiChange(int itemIndex) {
    hoshiki_ = std::clamp(itemIndex, 0, static_cast<int>(HoshikiItems.size()) - 1);
    if (gConfig) gConfig->BachuHeikinTekichuRitsuHoshiki = static_cast<uint16_t>(hoshiki_);
    // Old ticks go before the columns get their new meaning; otherwise a tick set as a free pick
    // could turn into an axis that no rule has checked.
    ClearTicks(true);
    AllCheckable();
    if (hoshiki_ == Tsujo) {
        view_.SetTohyo2Visible(true);
        view_.SetPackControlsVisible(false);
        view_.SetUmabanCheckVisible(true);
        kakeshiki_ = 0;
        SetPackColumns(0, Tsujo);
        UpdateTohyoEnabled();
        return;
    }
    // The list depends on hoshiki_ and on what is on sale, so it is built before the bet type is
    // picked. With nothing on offer the item is -1 and kakeshiki_ becomes 0; SetPackColumns then
    // finds no layout and tells the user.
    const int item = SetPackKakeshikiList();
    kakeshiki_ = item >= 0 ? kakeshikiList_[static_cast<size_t>(item)] : 0;
    view_.SetTohyo2Visible(false);
    view_.SetPackControlsVisible(true);
    // The stored multi setting is taken over just for methods that show the box. For the others
    // multi_ is false, so CountPackTensu can't add orders the user has no means to switch off.
    multi_ = MultiShown(hoshiki_) && gConfig && gConfig->BachuHeikinTekichuRitsuMulti;
    view_.SetMultiBox(MultiShown(hoshiki_), multi_);
    view_.SetUmabanCheckVisible(hoshiki_ == Formation || hoshiki_ == Box);
    SetPackColumns(kakeshiki_, static_cast<uint8_t>(hoshiki_));
    StoreKakeshiki();
    UpdateTohyoEnabled();
}

void TDenmaCheck::cboKakeshikiChange(int itemIndex) {
    // An index outside the list, such as -1 for no selection, changes nothing. The frame checks
    // survive a valid change, unlike with a change of method.
    if (itemIndex < 0 || static_cast<size_t>(itemIndex) >= kakeshikiList_.size()) return;
    kakeshiki_ = kakeshikiList_[static_cast<size_t>(itemIndex)];
    ClearTicks(false);
    AllCheckable();
    SetPackColumns(kakeshiki_, static_cast<uint8_t>(hoshiki_));
    StoreKakeshiki();
}

int TDenmaCheck::KakeshikiItem() const {
    // The position has to be searched because the list holds just the types on sale: with {5, 7,
    // 8} type 7 is item 1. The result is -1 when the current type isn't in it.
    const auto it = std::find(kakeshikiList_.begin(), kakeshikiList_.end(), kakeshiki_);
    return it == kakeshikiList_.end() ? -1 : static_cast<int>(it - kakeshikiList_.begin());
}

void TDenmaCheck::RefuseCheckBoxClick(int col, int row) {
    // Writes the held tick back over the box the grid has just toggled, so cell and tick_ agree
    // again.
    if (col >= 3 && col <= 6 && row >= 1 && row <= RowCount()) ApplyTick(col, row, Ticked(col, row));
}

void TDenmaCheck::StoreKakeshiki() {
    // A 0 means that no type was available. It isn't stored, so the last real choice is still
    // there for the next race.
    if (gConfig && kakeshiki_ != 0) gConfig->DenmaPackTohyoKakeshiki = kakeshiki_;
}

void TDenmaCheck::chkMultiClick(bool checked) {
    if (!MultiShown(hoshiki_)) return;
    multi_ = checked;
    CountPackTensu();
    if (gConfig) gConfig->BachuHeikinTekichuRitsuMulti = checked;
}

int TDenmaCheck::SetPackKakeshikiList() {
    std::vector<uint8_t> offered;
    switch (hoshiki_) {
        case Formation:
        case Box: offered = {4, 5, 6, 7, 8}; break;
        case Nagashi: offered = {4, 5}; break;
        case Nagashi1:
        case Nagashi2: offered = {6, 8}; break;
        case Nagashi3:
        case Nagashi12:
        case Nagashi13:
        case Nagashi23: offered = {8}; break;
        case Jiku1:
        case Jiku2: offered = {7}; break;
        default: break;
    }
    kakeshikiList_.clear();
    std::vector<std::string> names;
    // The combo box shows just the types on sale, and names and kakeshikiList_ grow in step so
    // that a combo index fits both.
    for (uint8_t k : offered)
        if (Race().IsHatsubai(k)) {
            kakeshikiList_.push_back(k);
            names.push_back(BetTypeName(k));
        }
    const uint8_t stored = gConfig ? gConfig->DenmaPackTohyoKakeshiki : 4;
    auto at = [&](uint8_t k) {
        auto it = std::find(kakeshikiList_.begin(), kakeshikiList_.end(), k);
        return it == kakeshikiList_.end() ? -1 : static_cast<int>(it - kakeshikiList_.begin());
    };
    // The last used type is preferred, then type 4, then the first one offered. With 8 stored and
    // only 6 on offer, both searches give -1 and item 0 selects type 6. An empty list leaves -1.
    int item = at(stored);
    if (item < 0) item = at(4);
    if (item < 0 && !kakeshikiList_.empty()) item = 0;
    view_.SetKakeshikiItems(names, item);
    return item;
}

void TDenmaCheck::SetPackColumns(uint8_t kakeshiki, uint8_t hoshiki) {
    TGridCells& c = Cells();
    // The widths of columns 0 to 6 are set below, so a grid with fewer than seven columns is left
    // alone.
    if (c.ColCount() < 7) return;
    if (hoshiki == Tsujo) {
        c.SetColWidth(0, 22);
        c.SetColWidth(1, 18);
        c.SetColWidth(2, 22);
        for (int col = 3; col <= 6; ++col) c.SetColWidth(col, 24);
        c.SetText(3, 0, "1着");
        c.SetText(4, 0, "2着");
        c.SetText(5, 0, "3着");
        // With all columns free no axis exists, so AxisRow is false for every horse and the header
        // clicks work on all three columns.
        colKind_.fill(TPackColKind::Free);
        multi_ = false;
        view_.SetMultiBox(false, false);
        filterShown_ = {true, true, true};
        view_.SetFilterRows(filterShown_, {"1着", "2着", "3着"});
        grids_.SetPackType(kakeshiki, hoshiki);
        return;
    }
    // When there is no layout the function returns before touching widths, titles or column kinds,
    // so the previous ones stay in force.
    const TLayout* layout = FindLayout(kakeshiki, hoshiki);
    if (layout == nullptr) {
        UiServices().MessageBox("この賭式－方式の組み合わせは使用できません", "QVVALMOR", TMsgIcon::Information,
                                TMsgButtons::OK);
        return;
    }
    // Width 0 hides the frame column and column 6, which the pack methods don't use.
    c.SetColWidth(0, 0);
    c.SetColWidth(6, 0);
    c.SetColWidth(1, 18);
    c.SetColWidth(2, 22);
    std::array<std::string, 3> labels;
    for (int i = 0; i < 3; ++i) {
        const TLayout::TCol& col = layout->Cols[static_cast<size_t>(i)];
        c.SetText(3 + i, 0, col.Title);
        c.SetColWidth(3 + i, col.Width);
        // From here on the kind decides how clicks in this column behave. The title serves both as
        // the grid header and as the label of the filter row.
        colKind_[static_cast<size_t>(i)] = col.Kind;
        labels[static_cast<size_t>(i)] = col.Title;
    }
    filterShown_ = layout->Filters;
    view_.SetFilterRows(filterShown_, labels);
    grids_.SetPackType(kakeshiki, hoshiki);
}

void TDenmaCheck::SetUmabanFilterVisible(bool row1, bool row2, bool row3) {
    std::array<std::string, 3> labels;
    // The labels are read back from the header row, which needs columns 3 to 5 to exist; a smaller
    // grid gives empty labels.
    for (int i = 0; i < 3; ++i) labels[static_cast<size_t>(i)] = Cells().ColCount() > 5 ? Cells().Text(3 + i, 0) : "";
    filterShown_ = {row1, row2, row3};
    view_.SetFilterRows(filterShown_, labels);
}

int32_t TDenmaCheck::CheckPackColumnRule(int col, int row, bool checked) {
    const int rows = RowCount();
    const size_t i = static_cast<size_t>(col - 3);
    switch (ColKind(col)) {
        case TPackColKind::SingleAxis:
            // One axis per column: the new tick removes the others. The same horse is then
            // unticked and blocked in the other two columns. A tick on row 5 of column 3 clears
            // row 5 in columns 4 and 5 and sets their checkable_ entries for row 5 to false.
            // Taking the axis away opens those columns again.
            if (checked) {
                for (int r = 1; r <= rows; ++r)
                    if (r != row) ApplyTick(col, r, false);
                for (int other = 3; other <= 5; ++other) {
                    if (other == col) continue;
                    const size_t o = static_cast<size_t>(other - 3);
                    for (int r = 1; r <= rows; ++r) checkable_[o][static_cast<size_t>(r)] = r != row;
                    ApplyTick(other, row, false);
                }
            } else {
                for (int other = 3; other <= 5; ++other)
                    if (other != col) checkable_[static_cast<size_t>(other - 3)].fill(true);
            }
            break;
        case TPackColKind::TwoAxes:
            if (checked) {
                int ticked = 0;
                for (int r = 1; r <= rows; ++r)
                    if (tick_[i][static_cast<size_t>(r)]) ++ticked;
                // The new tick is already in tick_, so two axes count as 2 and pass, while a third
                // makes 3 and is undone. Failed tells the click handler that the ticket count
                // hasn't changed.
                if (ticked >= 3) {
                    ApplyTick(col, row, false);
                    Warn("この列に2頭以上は指定できません");
                    return Failed;
                }
            }
            break;
        case TPackColKind::Partner:
            // On an axis horse a single axis gives way to the partner click, and the blocks it had
            // set are lifted. A tick in a two-axis column stays; CountPackTensu then leaves that
            // horse out of the partners.
            if (AxisRow(row)) {
                for (int axis = 3; axis <= 4; ++axis)
                    if (ColKind(axis) == TPackColKind::SingleAxis && Ticked(axis, row)) ApplyTick(axis, row, false);
                AllCheckable();
            }
            break;
        default:
            break;
    }
    return Ok;
}

// Builds the set of distinct tickets from the ticks and takes its size. It has to run after each
// change of ticks, bet type or multi, because CallPackTohyo relies on the stored tensu_. Rows stop
// at 18, the highest number TCombinations can hold.
int32_t TDenmaCheck::CountPackTensu() {
    const int rows = std::min(RowCount(), MaskRows);
    std::array<std::vector<int>, 3> sel;
    for (int c = 0; c < 3; ++c)
        for (int r = 1; r <= rows; ++r)
            if (tick_[static_cast<size_t>(c)][static_cast<size_t>(r)]) sel[static_cast<size_t>(c)].push_back(r);
    // A partner tick on an axis row does not count.
    for (int c = 0; c < 3; ++c) {
        if (colKind_[static_cast<size_t>(c)] != TPackColKind::Partner) continue;
        std::vector<int>& p = sel[static_cast<size_t>(c)];
        p.erase(std::remove_if(p.begin(), p.end(), [&](int r) { return AxisRow(r); }), p.end());
    }
    const std::vector<int>&A = sel[0], &B = sel[1], &C = sel[2];
    TCombinations t;
    const bool m = multi_;
    // Rows start at 1, so 0 safely stands for no axis, and the branches that need one then add
    // nothing. axis2 is the first tick of column 4 and means an axis just in the methods with two
    // pinned places.
    const int axis = A.empty() ? 0 : A.front();
    const int axis2 = B.empty() ? 0 : B.front();
    auto pairsWithin = [](const std::vector<int>& v, auto&& f) {
        for (size_t x = 0; x < v.size(); ++x)
            for (size_t y = x + 1; y < v.size(); ++y) f(v[x], v[y]);
    };
    auto triplesWithin = [](const std::vector<int>& v, auto&& f) {
        for (size_t x = 0; x < v.size(); ++x)
            for (size_t y = x + 1; y < v.size(); ++y)
                for (size_t z = y + 1; z < v.size(); ++z) f(v[x], v[y], v[z]);
    };
    auto diff = [](int a, int b, int c) { return a != b && b != c && a != c; };
    switch (kakeshiki_) {
        case 4:
        case 5:
            // Pairs without order. Picks {1, 2} and {1, 2, 3} give 1-2, 1-3, 2-1 and 2-3; since
            // 2-1 repeats 1-2, the count is 3.
            if (hoshiki_ == Formation) {
                for (int a : A)
                    for (int b : B)
                        if (a != b) t.AddPair(a, b);
            } else if (hoshiki_ == Box) {
                pairsWithin(A, [&](int a, int b) { t.AddPair(a, b); });
            } else if (hoshiki_ == Nagashi && axis) {
                for (int b : B)
                    if (b != axis) t.AddPair(axis, b);
            }
            break;
        case 6:
            // Here the order counts, so the same picks {1, 2} and {1, 2, 3} give 4 tickets. A box
            // of four horses has 6 pairs in both orders, which makes 12.
            if (hoshiki_ == Formation) {
                for (int a : A)
                    for (int b : B)
                        if (a != b) t.Add(a, b, 0);
            } else if (hoshiki_ == Box) {
                pairsWithin(A, [&](int a, int b) {
                    t.Add(a, b, 0);
                    t.Add(b, a, 0);
                });
            } else if ((hoshiki_ == Nagashi1 || hoshiki_ == Nagashi2) && axis) {
                // Each partner adds one ticket with the axis in its pinned place, or both orders
                // with multi. Three partners make 3 tickets, or 6 with multi.
                for (int b : B) {
                    if (b == axis) continue;
                    if (hoshiki_ == Nagashi1 || m) t.Add(axis, b, 0);
                    if (hoshiki_ == Nagashi2 || m) t.Add(b, axis, 0);
                }
            }
            break;
        case 7:
            // Triples without order. Picks {1, 2}, {1, 2} and {3} run through 1-2-3 and 2-1-3,
            // which sort to one ticket. A box of five horses gives 10, and one axis with four
            // partners gives 6, one for each pair of partners.
            if (hoshiki_ == Formation) {
                for (int a : A)
                    for (int b : B)
                        for (int c : C)
                            if (diff(a, b, c)) t.AddTriple(a, b, c);
            } else if (hoshiki_ == Box) {
                triplesWithin(A, [&](int a, int b, int c) { t.AddTriple(a, b, c); });
            } else if (hoshiki_ == Jiku1 && axis) {
                pairsWithin(B, [&](int b, int b2) {
                    if (diff(axis, b, b2)) t.AddTriple(axis, b, b2);
                });
            } else if (hoshiki_ == Jiku2 && axis) {
                // The first axis is fixed and the loop starts at the second, so with just one axis
                // ticked nothing is added. Two axes give one ticket for each partner.
                for (size_t x = 1; x < A.size(); ++x)
                    for (int b : B)
                        if (diff(axis, A[x], b)) t.AddTriple(axis, A[x], b);
            }
            break;
        case 8:
            if (hoshiki_ == Formation) {
                for (int a : A)
                    for (int b : B)
                        for (int c : C)
                            if (diff(a, b, c)) t.Add(a, b, c);
            } else if (hoshiki_ == Box) {
                // All six orders of each triple count, so a box of four horses has 4 triples and
                // 24 tickets.
                triplesWithin(A, [&](int a, int b, int c) { t.AddAllOrders(a, b, c); });
            } else if ((hoshiki_ == Nagashi1 || hoshiki_ == Nagashi2 || hoshiki_ == Nagashi3) && axis) {
                // The axis keeps its place and the two partners take the others in both orders.
                // Four partners form 6 pairs, which makes 12 tickets, or 36 with multi, where the
                // axis may finish in any of the three places.
                pairsWithin(B, [&](int b, int b2) {
                    if (!diff(axis, b, b2)) return;
                    if (m) {
                        t.AddAllOrders(axis, b, b2);
                    } else if (hoshiki_ == Nagashi1) {
                        t.Add(axis, b, b2);
                        t.Add(axis, b2, b);
                    } else if (hoshiki_ == Nagashi2) {
                        t.Add(b, axis, b2);
                        t.Add(b2, axis, b);
                    } else {
                        t.Add(b, b2, axis);
                        t.Add(b2, b, axis);
                    }
                });
            } else if ((hoshiki_ == Nagashi12 || hoshiki_ == Nagashi13 || hoshiki_ == Nagashi23) && axis && axis2) {
                // Two places are pinned and each partner fills the third. Five partners make 5
                // tickets, or 30 with multi.
                for (int c : C) {
                    if (!diff(axis, axis2, c)) continue;
                    if (m)
                        t.AddAllOrders(axis, axis2, c);
                    else if (hoshiki_ == Nagashi12)
                        t.Add(axis, axis2, c);
                    else if (hoshiki_ == Nagashi13)
                        t.Add(axis, c, axis2);
                    else
                        t.Add(c, axis, axis2);
                }
            }
            break;
        default:
            break;
    }
    // A count of 0 is shown as "0"; the label is blank only after the ticks have been cleared.
    tensu_ = t.Count();
    view_.SetPackTensu(std::to_string(tensu_));
    return tensu_;
}

void TDenmaCheck::ShowWakuCheck(int row, uint8_t waku) {
    if (row < 1 || row >= Cells().RowCount() || waku < 1 || waku > 8) return;
    TRace& race = Race();
    // Picture state 3 marks a frame that can't be chosen, either because bet type 3 isn't on sale
    // or because the frame has no members. Otherwise the state is the frame's check value.
    const bool selectable = race.IsHatsubai(3) && race.WakuInfo[waku].MemberCount > 0;
    TRichCell& cell = Cells().Cell(0, row);
    cell.PictureState = selectable ? race.WakuCheck[waku] : 3;
    Cells().Changed(0, row, 0, row);
}

void TDenmaCheck::ShowWakuChecks() {
    TRace& race = Race();
    uint8_t previous = 0;
    for (int r = 1; r <= RowCount(); ++r) {
        const uint8_t waku = race.Members[r].Wakuban;
        // The picture is drawn on the first row of a frame, which assumes that horses of one frame
        // stand together. Frames 1, 1, 2 draw on rows 1 and 3.
        if (waku != previous) ShowWakuCheck(r, waku);
        previous = waku;
    }
}

void TDenmaCheck::ResetWakuChecks() {
    Race().WakuCheck.Fill(0);
    ShowWakuChecks();
}

bool TDenmaCheck::CheckKitaichiFilterInput() {
    for (int k = 1; k <= 3; ++k) {
        const TUmabanFilterRow f = view_.FilterRow(k);
        // An empty lower bound means 0 and an empty upper bound 999999, the same defaults as in
        // IsTanshoKitaichiInFilter. The range must not be empty: from 100 to 100 is refused. All
        // three rows are checked, hidden ones too.
        const double from = f.From.empty() ? 0 : NumberOrZero(f.From);
        const double to = f.To.empty() ? 999999 : NumberOrZero(f.To);
        if (!(from < to)) {
            Warn("単勝期待値の値が不正です");
            view_.FocusKitaichiFrom(k);
            return false;
        }
    }
    return true;
}

bool TDenmaCheck::IsOverRateFilter(int filterRow, int umaban) const {
    const TUmabanFilterRow f = view_.FilterRow(filterRow);
    const TMemberInfo& m = Race().Members[umaban];
    const int32_t kind = presenter_.SisuIndex();
    double rate = 0;
    switch (f.TanRenFuku) {
        case 0: rate = kind >= 0 ? m.TanshoRitsu[kind].ToDouble() : 0; break;
        case 1: rate = m.RenshoRitsu; break;
        default: rate = m.FukushoRitsu; break;
    }
    const double keisu = f.Keisu.empty() ? 0 : NumberOrZero(f.Keisu);
    // The threshold is the coefficient times the race's average hit rate, rounded to two decimals.
    // A coefficient of 1.5 and an average of 7.14 give 10.71, and a rate of exactly 10.71 passes.
    // An empty coefficient makes the threshold 0.
    return rate >= RoundHalfAway(keisu * Race().HeikinTekichuRitsu[1], 2);
}

bool TDenmaCheck::IsTanshoKitaichiInFilter(int filterRow, int umaban) const {
    const TUmabanFilterRow f = view_.FilterRow(filterRow);
    const double from = f.From.empty() ? 0 : NumberOrZero(f.From);
    const double to = f.To.empty() ? 999999 : NumberOrZero(f.To);
    const int32_t kind = presenter_.SisuIndex();
    const TRace& race = Race();
    const double rate = kind >= 0 ? race.Members[umaban].TanshoRitsu[kind].ToDouble() : 0;
    // Rate times odds divided by ten: a rate of 20 with an Odds value of 45 gives 90. The lower
    // bound belongs to the range and the upper one doesn't, so 90 passes for 80 to 100 but not for
    // 80 to 90. Without a selected index the rate counts as 0.
    const double kitaichi = rate * race.KumibanTable.Tansho[umaban].Odds / 10.0;
    return kitaichi >= from && kitaichi < to;
}

void TDenmaCheck::btnUmabanCheckClick() {
    Log("「馬番ﾁｪｯｸ」ボタン");
    if (!CheckKitaichiFilterInput()) return;
    for (int k = 1; k <= 3; ++k) {
        // Filter row k fills column 2 + k. Columns whose filter is hidden keep their ticks, which
        // protects axis and partner columns.
        if (!filterShown_[static_cast<size_t>(k - 1)]) continue;
        for (int r = 1; r <= RowCount(); ++r) {
            if (Scratched(r)) continue;
            // Both filters must agree, and the result replaces what was ticked by hand. Column 6
            // is cleared because it can't stand beside columns 3 to 5.
            ApplyTick(2 + k, r, IsOverRateFilter(k, r) && IsTanshoKitaichiInFilter(k, r));
            ApplyTick(6, r, false);
            CopyMarks(r);
        }
    }
    view_.FitCheckColumns();
    if (hoshiki_ != Tsujo) CountPackTensu();
}

void TDenmaCheck::ResetSelections() {
    // The grid's rows come back unticked: no mark may stay behind them.
    Race().ClearCheckMarks();
    // Unlike ClearTicks this writes no grid cells, so it fits the moment when the rows are built
    // anew. Method, bet type and column kinds stay as they are.
    for (auto& col : tick_) col.fill(false);
    formation_.fill(false);
    AllCheckable();
    tensu_ = 0;
    view_.SetPackTensu("");
}

void TDenmaCheck::RaceLoaded(bool mainPage, int hoshikiItem) {
    // Running the method change again rebuilds the bet type list from what the new race has on
    // sale and clears the old ticks. The call below it is needed when the main page isn't shown.
    if (mainPage) cboHoshikiChange(hoshikiItem);
    UpdateTohyoEnabled();
}

void TDenmaCheck::UpdateTohyoEnabled() {
    const TDenmaHooks& h = presenter_.Hooks();
    // The navigation needs both hooks because CallBakenNavi falls back to the standard form when
    // no horse is marked. The first button follows the method, while the second always depends on
    // the navigation.
    const bool navi = bool(h.CallBakenNavi) && bool(h.ShowIpatStandard);
    view_.SetTohyoEnabled(hoshiki_ == Tsujo ? navi : bool(h.CallPackTohyo), navi);
}

// ---- Hand-over ---------------------------------------------------------------------

namespace {
// DisableWindows and the hourglass around one hand-over.
template <class F>
void HandOver(TDenmaPresenter& p, F&& f) {
    // A second click during a hand-over is dropped. The three guards undo themselves in reverse
    // order when f returns or throws, so the windows come back before the busy state ends.
    if (p.Busy()) return;
    TBusyCursor cursor;
    TDenmaPresenter::TBusyScope busy(p);
    TDenmaPresenter::TWindowsDisabled disabled(p);
    f();
}
}  // namespace

void TDenmaCheck::btnTohyo1Click() {
    Log("「投票」ボタン");
    HandOver(presenter_, [&] {
        if (hoshiki_ == Tsujo)
            CallBakenNavi(1);
        else
            CallPackTohyo();
    });
}

void TDenmaCheck::btnTohyo2Click() {
    Log("「投票→」ボタン");
    HandOver(presenter_, [&] { CallBakenNavi(2); });
}

uint8_t TDenmaCheck::SisuReadFlag() const {
    const int32_t kind = presenter_.SisuIndex();
    // The flag tells whether the values of the selected index are loaded. The combo text decides
    // which list is asked, the typed corrections or the normal index values; an index beyond the
    // list counts as not loaded.
    if (kind < 0) return 0;
    const TRace& race = Race();
    const bool hosei = StartsWith(presenter_.SisuComboText(), "補正入力");
    const TDynArray<bool>& flags = hosei ? race.HoseiLoaded : race.SisuLoaded;
    return kind < flags.Count() && flags[kind] ? 1 : 0;
}

void TDenmaCheck::CallBakenNavi(uint8_t naviKubun) {
    TRace& race = Race();
    const TDenmaHooks& hooks = presenter_.Hooks();
    try {
        const uint8_t oddsFlag = race.HasOddsData();
        bool waku = false;
        for (int k = 1; k <= 8; ++k)
            if (race.WakuCheck[k] != 0) waku = true;
        TDenmaNaviCall call;
        call.SisuReadFlag = SisuReadFlag();
        call.SisuPos = presenter_.SisuIndex();
        // Frame checks take precedence: if one is set, the horse marks are ignored. The bet list
        // is built in the race first, and the call then goes out with NaviKubun 3 and without
        // rows.
        if (waku) {
            race.MakeWakuCheckKaime(naviKubun);
            if (race.KaimeCount == 0) {
                Warn("有効な買い目がありません");
                return;
            }
            call.NaviKubun = 3;
            call.OddsFlag = race.HatsubaiFlag[3];
            if (hooks.CallBakenNavi) hooks.CallBakenNavi(call);
            return;
        }
        const int32_t pattern = GetCheckPattern();
        // With neither frames nor marks the standard form opens for a race that isn't NAR, while a
        // NAR race gets a warning instead.
        if (pattern == 0) {
            if (!presenter_.IsNar())
                CallIpatStandard();
            else
                Warn("馬番にチェックを入れてください");
            return;
        }
        // MakeCheckKaimeSets has already warned or logged when it fails, so nothing more is shown
        // here.
        if (MakeCheckKaimeSets(pattern, naviKubun) != Ok) return;
        for (int row = 1; row <= 4; ++row) {
            const TDenmaKaimeSet& s = sets_[static_cast<size_t>(row)];
            // Rows without a bet type or without tickets are dropped, so the receiver may get
            // fewer than four.
            if (s.Kakeshiki != 0 && s.Tensu > 0) call.Rows.push_back(s);
        }
        call.NaviKubun = naviKubun;
        call.OddsFlag = oddsFlag;
        if (hooks.CallBakenNavi) hooks.CallBakenNavi(call);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - vore買い目構成", e.what(), race.RaceDetailText());
    }
}

int32_t TDenmaCheck::GetCheckPattern() const {
    const TRace& race = Race();
    bool has[5] = {};
    for (int r = 1; r <= race.TorokuTosu; ++r)
        for (int i = 1; i <= 4; ++i)
            if (race.Members[r].CheckMark[i] != 0) has[i] = true;
    // Each decimal digit says whether a mark occurs on at least one horse, not on which one. Horse
    // 3 with mark 1 and horse 7 with marks 2 and 3 give 1000 + 100 + 10 = 1110.
    return (has[1] ? 1000 : 0) + (has[2] ? 100 : 0) + (has[3] ? 10 : 0) + (has[4] ? 1 : 0);
}

bool TDenmaCheck::KaimeSetPlan(int32_t pattern, uint8_t naviKubun, TKaimeRowPlan& plan) {
    struct TRowPlan {
        std::vector<int32_t> Patterns;
        TKaimeRowPlan Tohyo, TohyoNext;
    };
    // Bet types: 1 単勝, 2 複勝, 3 枠連, 4 馬連, 5 ワイド, 6 馬単, 7 ３連複, 8 ３連単.
    static const std::vector<TRowPlan> table = {
        {{10}, {{{2, 0}, {5, 39}, {7, 39}, {8, 38}}}, {{{8, 39}, {2, 0}, {5, 39}, {7, 39}}}},
        {{11}, {{{5, 39}, {2, 0}, {7, 39}, {0, 0}}}, {{{8, 39}, {2, 0}, {5, 39}, {7, 39}}}},
        {{100, 101}, {{{4, 29}, {6, 39}, {8, 29}, {3, 29}}}, {{{6, 29}, {8, 29}, {0, 0}, {0, 0}}}},
        {{110}, {{{5, 23}, {7, 239}, {8, 238}, {0, 0}}}, {{{8, 239}, {0, 0}, {0, 0}, {0, 0}}}},
        {{111}, {{{7, 239}, {5, 23}, {8, 238}, {0, 0}}}, {{{8, 239}, {0, 0}, {0, 0}, {0, 0}}}},
        {{1000}, {{{1, 0}, {6, 19}, {8, 19}, {0, 0}}}, {{{6, 19}, {1, 0}, {8, 19}, {0, 0}}}},
        {{1001}, {{{6, 19}, {1, 0}, {8, 19}, {0, 0}}}, {{{6, 19}, {1, 0}, {8, 19}, {0, 0}}}},
        {{1010}, {{{5, 13}, {7, 139}, {8, 138}, {0, 0}}}, {{{8, 139}, {0, 0}, {0, 0}, {0, 0}}}},
        {{1011}, {{{7, 139}, {5, 13}, {8, 138}, {0, 0}}}, {{{8, 139}, {0, 0}, {0, 0}, {0, 0}}}},
        {{1100}, {{{4, 0}, {6, 3}, {8, 12}, {3, 0}}}, {{{6, 0}, {8, 129}, {0, 0}, {0, 0}}}},
        {{1101}, {{{7, 129}, {5, 12}, {4, 0}, {8, 128}}}, {{{8, 129}, {6, 0}, {0, 0}, {0, 0}}}},
        // The 投票→ rows of these two depend on the picks (MakeCheckKaimeSets).
        {{1110, 1111}, {{{7, 0}, {8, 9}, {0, 0}, {0, 0}}}, {{{8, 0}, {7, 0}, {0, 0}, {0, 0}}}},
    };
    // Each plan has four pairs of bet type and method, and type 0 leaves a row empty. Pattern 1000
    // starts with type 1 for the first button and with type 6 for the second. A pattern that isn't
    // listed, such as 1, returns false and leaves plan untouched.
    for (const TRowPlan& p : table)
        if (std::find(p.Patterns.begin(), p.Patterns.end(), pattern) != p.Patterns.end()) {
            plan = naviKubun == 2 ? p.TohyoNext : p.Tohyo;
            return true;
        }
    return false;
}

int32_t TDenmaCheck::MakeCheckKaimeSets(int32_t pattern, uint8_t naviKubun) {
    try {
        // Old sets are cleared first, because a row that isn't calculated this time must read as 0
        // tickets.
        for (TDenmaKaimeSet& s : sets_) s = {};
        TKaimeRowPlan plan{};
        if (KaimeSetPlan(pattern, naviKubun, plan)) {
            if (naviKubun == 2 && (pattern == 1110 || pattern == 1111)) {
                int winners = 0, places = 0, mixed = 0;
                const TRace& race = Race();
                for (int r = 1; r <= race.TorokuTosu; ++r) {
                    const auto& c = race.Members[r].CheckMark;
                    // Horses with just mark 4, or none, don't matter for this choice. Horse 3 with
                    // mark 1, horse 7 with marks 2 and 3 and horse 9 with mark 4 give winners 1,
                    // places 1 and mixed 0, so the special plan applies. One more horse with mark
                    // 1 keeps the plan of the table.
                    if (c[1] == 0 && c[2] == 0 && c[3] == 0) continue;
                    if (c[1] && !c[2] && !c[3] && !c[4])
                        ++winners;
                    else if (!c[1] && c[2] && c[3] && !c[4])
                        ++places;
                    else
                        ++mixed;
                }
                if (winners == 1 && places == 1 && mixed == 0) plan = {{{8, 159}, {5, 12}, {7, 129}, {0, 0}}};
            }
            // Row 1 last: the race's bet list then holds it for the navigation.
            for (int row : {2, 3, 4, 1}) {
                const auto [kakeshiki, hoshiki] = plan[static_cast<size_t>(row - 1)];
                if (kakeshiki != 0) SetCheckKaimeSet(row, kakeshiki, hoshiki);
            }
        }
        // Row 1 decides for the whole hand-over: without tickets there it is refused, even if
        // another row has some. A pattern without a plan ends here as well, since all sets are
        // still cleared.
        if (sets_[1].Tensu == 0) {
            Warn("有効な買い目がありません");
            return Failed;
        }
        return Ok;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - vore買い目構成", e.what(), Race().RaceDetailText());
        return Failed;
    }
}

void TDenmaCheck::SetCheckKaimeSet(int row, uint8_t kakeshiki, uint8_t hoshiki) {
    int32_t count = 0;
    double kitaichi = 0;
    // On a failed calculation the set stays cleared with 0 tickets, and CallBakenNavi then leaves
    // the row out.
    if (Race().CalcCheckKitaichi(kakeshiki, hoshiki, count, kitaichi) != 0) return;
    sets_.at(static_cast<size_t>(row)) = {kakeshiki, hoshiki, count, kitaichi};
}

void TDenmaCheck::CallIpatStandard() {
    Log("標準IPAT呼出");
    TRace& race = Race();
    try {
        _TohyoYoko y;
        y.RaceDate = race.KaisaiDate;
        y.Course = race.KeibajoCode;
        y.RaceNo = race.RaceNo;
        y.Toroku = race.TorokuTosu;
        int onSale = 0;
        for (int k = 1; k <= 8; ++k) {
            // Bet types count from 1 and the array from 0, so Hatsubai[2] below is bet type 3.
            y.Hatsubai[static_cast<size_t>(k - 1)] = race.IsHatsubai(static_cast<uint8_t>(k)) ? 1 : 0;
            onSale += y.Hatsubai[static_cast<size_t>(k - 1)];
        }
        if (onSale == 0) {
            Warn("投票可能な賭式がありません\r\n（オッズデータ取得済の賭式が投票可能となります）");
            return;
        }
        const int rows = std::min<int>(race.TorokuTosu, MaskRows);
        // Runners are told by IjoKubun here, with horse number r at index r - 1, and the rows stop
        // at 18.
        for (int r = 1; r <= rows; ++r) y.Shusso[static_cast<size_t>(r - 1)] = race.Members[r].IjoKubun == 0 ? 1 : 0;
        // The runners per frame are counted just when bet type 3 is on sale, the one that bets on
        // frames.
        if (y.Hatsubai[2] != 0) {
            y.WakuTosu.fill(0);
            for (int r = 1; r <= rows; ++r) {
                const uint8_t waku = race.Members[r].Wakuban;
                if (race.Members[r].IjoKubun == 0 && waku >= 1 && waku <= 8) ++y.WakuTosu[waku - 1];
            }
        }
        if (presenter_.Hooks().ShowIpatStandard) presenter_.Hooks().ShowIpatStandard(y);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "出馬表 - 標準IPAT呼出", e.what(), race.RaceDetailText());
    }
}

void TDenmaCheck::CallPackTohyo() {
    Log("「投票フォーム」の呼出ボタン");
    // tensu_ is the result of the last CountPackTensu. ClearTicks and ResetSelections set it to 0,
    // so an emptied card can't be handed over.
    if (tensu_ <= 0) {
        Warn("有効なベットがありません");
        return;
    }
    TRace& race = Race();
    try {
        TDenmaPackLine line;
        // One text of 18 zeros for each column, where horse r sets character r - 1. Ticks on
        // horses 2 and 5 give "010010000000000000". Columns without ticks stay all zeros, so the
        // receiver finds the same length every time.
        line.Masks.fill(std::string(MaskRows, '0'));
        const int rows = std::min(RowCount(), MaskRows);
        for (int c = 0; c < 3; ++c)
            for (int r = 1; r <= rows; ++r)
                if (tick_[static_cast<size_t>(c)][static_cast<size_t>(r)])
                    line.Masks[static_cast<size_t>(c)][static_cast<size_t>(r - 1)] = '1';
        line.RaceDate = FormatDateTime("yyyymmdd", race.KaisaiDate);
        line.Course = race.KeibajoCode;
        line.RaceNo = race.RaceNo;
        line.Kakeshiki = kakeshiki_;
        // The method goes out as the number from HoshikiItems and not as the item index: item 8 is
        // sent as 6.
        line.Hoshiki = HoshikiItems[static_cast<size_t>(hoshiki_)].IpatHoshiki;
        line.Tensu = tensu_;
        line.Multi = multi_;
        if (presenter_.Hooks().CallPackTohyo) presenter_.Hooks().CallPackTohyo(line);
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "「パック投票」フォームの呼び出し", e.what(), race.RaceDetailText());
    }
}
