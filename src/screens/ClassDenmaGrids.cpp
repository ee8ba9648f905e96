/*
 * Fills four cell grids for one race (main card, supplementary page, comments, training) from
 * race_ and the settings in gConfig. Columns from 11 on are reached through pos_, because
 * reference index columns inserted at 11 push the others right; any change to refCount_ must be
 * matched in pos_. The setup methods size the grids and write headers, SetSelectedSisu picks the
 * index, and the Show methods then write cells and reapply alignment, colours and fonts.
 * ShowBasicInfo measures the name width the pages share, and the rate calculation in
 * ShowHoseiNyuryoku precedes the display in ShowTanshoRitsu. Past-race cells are delegated to
 * seiseki_, and exceptions caught while filling go to the error log.
 */
#include "screens/ClassDenmaGrids.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/DataModuleQV.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/UnitGeneralFiles.h"
#include "app/jString.h"
#include "import/UnitLinkVersion.h"
#include "index/ClassSisu.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/DatabaseTable.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaSeisekiCells.h"

namespace {

constexpr int32_t clBlack = 0;
constexpr int32_t clWhite = 0xFFFFFF;
constexpr int32_t clLightYellow = 13434879;
constexpr const char* kVerdana = "Verdana";
constexpr const char* kGothic = "ＭＳ ゴシック";
// Columns 0-10 keep their numbers; reference columns are inserted from here, so code may use
// literal numbers below this and must use pos_ from here on.
constexpr int kFirstPast = 11;  // P0 without reference columns

// printf-style formatting into a 256-byte buffer: longer results are cut to 255 bytes and a
// formatting error gives an empty string. The arguments are variadic, so a std::string must not be
// passed directly.
std::string Fmt(const char* format, ...) {
    char buf[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

// The first n bytes without splitting a double-byte character, padded with
// blanks to n.
std::string CutPadBytes(const std::string& s, size_t n) {
    // The prefix may be at most n bytes long, or the unsigned subtraction below would wrap. Three
    // double-byte characters cut to 5 bytes keep two of them (4 bytes) and gain one blank.
    std::string out = s.substr(0, Cp932PrefixLength(s, n));
    out.append(n - out.size(), ' ');
    return out;
}

std::string Html(int32_t color) { return ColorToHtml(static_cast<uint32_t>(color)); }

// Brackets 1-8 map to entries 0-7; any other number, such as 0 for a bracket not yet drawn, gives
// white.
int32_t WakuColor(uint8_t waku) {
    const TConfig& c = *gConfig;
    const int32_t colors[8] = {c.WakuColor1, c.WakuColor2, c.WakuColor3, c.WakuColor4,
                               c.WakuColor5, c.WakuColor6, c.WakuColor7, c.WakuColor8};
    return waku >= 1 && waku <= 8 ? colors[waku - 1] : clWhite;
}

// Codes outside 0-4 fall back to the colour of code 0, so the array is never read out of range.
int32_t KyakushitsuColor(int code) {
    const TConfig& c = *gConfig;
    const int32_t colors[5] = {c.KyakushitsuFontColor0, c.KyakushitsuFontColor1, c.KyakushitsuFontColor2,
                               c.KyakushitsuFontColor3, c.KyakushitsuFontColor4};
    return code >= 0 && code <= 4 ? colors[code] : colors[0];
}

// Blank or non-numeric text becomes 0, so callers can't tell it from a real zero and treat both as
// "no value".
int IntOf(const std::string& s) {
    int32_t v = 0;
    return TryStrToInt32(JTrim(s), v) ? v : 0;
}

// Without an error log object the exception is dropped silently, so filling a grid never fails for
// lack of a log.
void Report(const std::string& operation, const std::exception& e) {
    if (gErrorLog != nullptr) gErrorLog->Error(-999, operation, e.what(), "");
}

// rfind with position 0 tests the start of the string alone, without searching the rest.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The latest past race has no number: 1 gives "前走", 2 gives "2前走".
std::string PastHeader(int i) { return i == 1 ? std::string("前走") : std::to_string(i) + "前走"; }

// Text whose lines are joined by CR, as one line per part.
void SetCrText(TRichCell& cell, const std::string& text) {
    // Earlier content is emptied first, then one line with a single run is added per part.
    // "a\r\rb" adds three lines, the middle one empty.
    cell.SetText("");
    size_t from = 0;
    for (;;) {
        const size_t cr = text.find('\r', from);
        TRichLine line;
        line.Runs.emplace_back();
        line.Runs.back().Text = text.substr(from, cr == std::string::npos ? std::string::npos : cr - from);
        cell.Lines.push_back(std::move(line));
        // The test comes after the push, so the part behind the last CR is kept even when empty;
        // ShowHojoPage pads cells with trailing CRs and relies on this.
        if (cr == std::string::npos) break;
        from = cr + 1;
    }
}

// The grid version also reports the cell as changed; the cell version above leaves that to its
// caller.
void SetCrText(TGridCells& grid, int col, int row, const std::string& text) {
    SetCrText(grid.Cell(col, row), text);
    grid.Changed(col, row, col, row);
}

}  // namespace

// Passes on references to the object's own grids. They are not constructed yet at this point, so
// they may be bound but not read while the arguments are handed over.
TDenmaGrids::TDenmaGrids(TRace& race, TDenmaGridsView& view)
    : TDenmaGrids(race, view, ownMain_, ownHojo_, ownComment_, ownChokyo_) {}

// Works on grids supplied by the caller, which must stay alive as long as this object. seiseki_
// receives *this while construction is still running, so its constructor can store the reference
// but must not call back.
TDenmaGrids::TDenmaGrids(TRace& race, TDenmaGridsView& view, TGridCells& main, TGridCells& hojo, TGridCells& comment,
                         TGridCells& chokyo)
    : race_(race), view_(view), main_(main), hojo_(hojo), comment_(comment), chokyo_(chokyo),
      seiseki_(std::make_unique<TDenmaSeisekiCells>(race, *this, main, comment)) {}

// Defined here because destroying the unique_ptr needs the complete TDenmaSeisekiCells type, which
// this file includes.
TDenmaGrids::~TDenmaGrids() = default;

// Stores the choice without redrawing; the Show methods must run afterwards. kind is used as a
// direct index into the per-horse index arrays, so a valid one has to be set before those columns
// are filled.
void TDenmaGrids::SetSelectedSisu(int32_t kind, const std::string& code, const std::string& name,
                                  const std::string& caption) {
    sisuKind_ = kind;
    sisuCode_ = code;
    sisuName_ = name;
    sisuCaption_ = caption;
}

// Corrections count when the setting is on or when the chosen index is itself a "補正入力" one. The
// answer governs the correction column's width, the second figure in the index cell and the flag
// given to the rate calculation.
bool TDenmaGrids::UseHosei() const { return gConfig->DenmaHoseiNyuryoku || StartsWith(sisuName_, "補正入力"); }

// Grid row and horse number are the same, starting at 1, so the row indexes Members directly.
// Callers keep it within 1 to TorokuTosu.
bool TDenmaGrids::IsScratched(int row) const { return race_.Members[row].ScratchFlag != 0; }

// A negative setting counts as no past races, which keeps the column arithmetic of the three grids
// from going below their fixed columns.
int TDenmaGrids::PastHeaderCount() const { return std::max<int>(0, gConfig->DenmaCellDspCount); }

// ---- Layout -----------------------------------------------------------------

void TDenmaGrids::SetupColumns() {
    // The supplementary grid is not covered here; SetupHojoGrid prepares it separately.
    SetMainColumnWidths();
    SetupCommentGrid();
    SetupChokyoGrid();
}

// Applies the visibility settings by setting widths, with 0 meaning hidden. It must run after
// SetMainHeaders, which gives some of the same columns fixed widths regardless of those settings.
void TDenmaGrids::SetMainColumnWidths() {
    const TConfig& c = *gConfig;
    main_.BeginUpdate();
    const int format = c.DenmaCellFormat;
    const bool detailed = format == 1 || format == 2;
    // Formats other than 1 and 2 show no past-race detail, so their past columns get width 0 but
    // still exist.
    pastWidth_ = format == 1 ? 186 : format == 2 ? 90 : 0;
    // One header row plus the runners; the minimum of 2 leaves an empty row under the header when
    // the race has no entries yet.
    main_.SetRowCount(std::max<int>(2, race_.TorokuTosu + 1));
    ApplyMainRowHeights();
    const int n = PastHeaderCount();
    // At least one past column is kept because SetMainHeaders writes "前走" there even when no past
    // races are displayed. Without reference columns the past block starts at 20, so five past
    // races make 25 columns.
    main_.SetColCount(pos_[P9] + std::max(1, n));
    // Hiding by width instead of removing the column keeps the later column numbers stable.
    main_.SetColWidth(8, detailed && c.DenmaFukuImageVisible ? 44 : 0);
    main_.SetColWidth(10, c.DenmaChokyoshiVisible ? 32 : 0);
    const int jyo = IntOf(race_.KeibajoCode);
    // The training column is shown for course codes 1-10 and 42-45; at other courses it stays
    // hidden even if the setting is on.
    const bool chokyoCourse = (jyo >= 1 && jyo <= 10) || (jyo >= 42 && jyo <= 45);
    main_.SetColWidth(pos_[P4], c.DenmaChokyoSisuVisible && chokyoCourse ? 48 : 0);
    main_.SetColWidth(pos_[P3], 42);
    main_.SetColWidth(pos_[P1], UseHosei() ? 44 : 0);
    main_.SetColWidth(pos_[P7], c.DenmaAvgOdds23Visible ? 67 : 0);
    for (int i = 0; i < n; ++i) main_.SetColWidth(pos_[P9] + i, pastWidth_);
    // Starts at 2 because the header of the first past column comes from SetMainHeaders.
    for (int i = 2; i <= n; ++i) main_.SetText(pos_[P9] + i - 1, 0, PastHeader(i));
    main_.EndUpdate();
}

// Writes the main grid's captions and base widths. The bet type and method are remembered so that
// AddReferenceColumns can repeat the call after the columns have moved; pos_ must already hold the
// current positions.
void TDenmaGrids::SetMainHeaders(uint8_t kakeshiki, uint8_t method) {
    packKakeshiki_ = kakeshiki;
    packMethod_ = method;
    main_.BeginUpdate();
    // A new window's grid has no columns yet for the headers to go into.
    if (main_.ColCount() <= pos_[P9]) main_.SetColCount(pos_[P9] + std::max(1, PastHeaderCount()));
    main_.SetFixedCols(gConfig->DenmaFixedCol);
    main_.SetFixedRows(1);
    // When this callback is set it is responsible for the check columns 3-5; their plain captions
    // further down are written only without it.
    if (SetPackColumns) SetPackColumns(kakeshiki, method);
    // The widths from here on ignore the visibility settings; a following SetMainColumnWidths
    // hides the columns that are switched off.
    main_.SetColWidth(8, 54);
    main_.SetColWidth(9, 32);
    // With a "補正入力" index the index column is hidden, leaving the correction column, which
    // UseHosei then keeps visible.
    main_.SetColWidth(pos_[P0], StartsWith(sisuName_, "補正入力") ? 0 : 56);
    main_.SetColWidth(pos_[P2], 30);
    main_.SetColWidth(pos_[P3], 42);
    main_.SetColWidth(pos_[P5], 42);
    main_.SetColWidth(pos_[P6], 67);
    main_.SetColWidth(pos_[P7], 67);
    main_.SetColWidth(pos_[P8], 42);
    const struct {
        int col;
        const char* text;
    } fixed[] = {{0, "枠"}, {2, "馬"}, {6, "消"}, {7, "馬　　　名"}, {8, "服色"}, {9, "騎手\r斤量"}, {10, "調教\r師"}};
    for (const auto& h : fixed) SetCrText(main_, h.col, 0, h.text);
    if (!SetPackColumns) {
        main_.SetText(3, 0, "1着");
        main_.SetText(4, 0, "2着");
        main_.SetText(5, 0, "3着");
    }
    // The bracket caption spans columns 0 and 1, whose runner rows ShowBasicInfo merges per
    // bracket.
    main_.MergeCells(0, 0, 2, 1);
    SetCrText(main_, pos_[P0], 0, sisuCaption_);
    SetCrText(main_, pos_[P1], 0, "補正\r入力");
    main_.SetText(pos_[P2], 0, "順位");
    main_.SetText(pos_[P3], 0, "単勝率");
    SetCrText(main_, pos_[P4], 0, "今回\r調教");
    SetCrText(main_, pos_[P5], 0, "連勝率\r複勝率");
    SetCrText(main_, pos_[P6], 0, "単勝オッズ\r連勝オッズ\r複勝オッズ");
    SetCrText(main_, pos_[P7], 0, "単勝人気\r2着付け\r3着付け");
    SetCrText(main_, pos_[P8], 0, "馬体重\r増減\r適正");
    main_.SetText(pos_[P9], 0, "前走");
    ApplyMainAttributes();
    main_.EndUpdate();
}

// Builds the fixed 14-column layout. The name column uses nameWidth_ as last measured;
// ShowBasicInfo sets it again once the names of the race are known.
void TDenmaGrids::SetupHojoGrid() {
    hojo_.BeginUpdate();
    hojo_.SetColCount(14);
    hojo_.SetRowCount(std::max<int>(2, race_.TorokuTosu + 1));
    hojo_.SetFixedRows(1);
    hojo_.SetFixedCols(0);
    ApplyHojoRowHeights();
    // The order is a contract with ShowHojoPage, which fills these columns by number: moving an
    // entry here means changing the cell numbers there, and also the columns 6, 9 and 13 it hides.
    const struct {
        const char* text;
        int width;
    } cols[14] = {{"枠", 18},
                  {"馬番", 30},
                  {"馬名", nameWidth_},
                  {"調教師\r馬主\r生産者", 200},
                  {"芝着回数", 200},
                  {"ダート着回数", 200},
                  {"障害着回数", 200},
                  {"芝馬場状態別", 200},
                  {"ダート馬場状態別", 200},
                  {"障害馬場状態別", 200},
                  {"芝距離別", 212},
                  {"ダート距離別", 212},
                  {"平地賞金", 120},
                  {"障害賞金", 120}};
    for (int i = 0; i < 14; ++i) {
        SetCrText(hojo_, i, 0, cols[i].text);
        hojo_.SetColWidth(i, cols[i].width);
    }
    ApplyHojoAttributes();
    hojo_.EndUpdate();
}

// Columns 0-2 identify the horse and past race i stands in column 2 + i. Unlike the main grid
// there is no minimum, so zero past races leave just the three.
void TDenmaGrids::SetupCommentGrid() {
    const TConfig& c = *gConfig;
    comment_.BeginUpdate();
    const int n = PastHeaderCount();
    comment_.SetColCount(n + 3);
    comment_.SetRowCount(std::max<int>(2, race_.TorokuTosu + 1));
    comment_.SetFixedRows(1);
    ApplyCommentRowHeights();
    comment_.SetText(0, 0, "枠");
    comment_.SetText(1, 0, "馬番");
    comment_.SetText(2, 0, "馬名");
    comment_.SetColWidth(0, 18);
    comment_.SetColWidth(1, 30);
    comment_.SetColWidth(2, nameWidth_);
    for (int i = 1; i <= n; ++i) {
        comment_.SetColWidth(2 + i, c.DenmaCommentCellWidth);
        comment_.SetText(2 + i, 0, PastHeader(i));
    }
    comment_.EndUpdate();
}

// Column 3 holds the training for the current race and column 3 + i that before past race i.
// ShowChokyoPage depends on this when it turns a past-race index into a column.
void TDenmaGrids::SetupChokyoGrid() {
    chokyo_.BeginUpdate();
    const int n = PastHeaderCount();
    chokyo_.SetColCount(n + 4);
    chokyo_.SetRowCount(std::max<int>(2, race_.TorokuTosu + 1));
    chokyo_.SetFixedRows(1);
    chokyo_.SetText(0, 0, "枠");
    chokyo_.SetText(1, 0, "馬番");
    chokyo_.SetText(2, 0, "馬名");
    chokyo_.SetText(3, 0, "今回");
    chokyo_.SetColWidth(0, 18);
    chokyo_.SetColWidth(1, 30);
    chokyo_.SetColWidth(2, nameWidth_);
    for (int i = 1; i <= n; ++i) chokyo_.SetText(3 + i, 0, PastHeader(i));
    ApplyChokyoRowHeights();
    chokyo_.EndUpdate();
}

// Runner rows are changed only in the two detailed formats; in other formats they keep the height
// they had, while the header is set in any case.
void TDenmaGrids::ApplyMainRowHeights() {
    const int format = gConfig->DenmaCellFormat;
    if (format == 1 || format == 2)
        for (int r = 1; r < main_.RowCount(); ++r) main_.SetRowHeight(r, 41);
    main_.SetRowHeight(0, 42);
}

void TDenmaGrids::ApplyHojoRowHeights() {
    for (int r = 1; r < hojo_.RowCount(); ++r) hojo_.SetRowHeight(r, 53);
}

// Row 0 is left out, so the configured height applies to runner rows and the header keeps its own.
void TDenmaGrids::ApplyCommentRowHeights() {
    for (int r = 1; r < comment_.RowCount(); ++r) comment_.SetRowHeight(r, gConfig->DenmaCommentCellHeight);
}

void TDenmaGrids::ApplyChokyoRowHeights() {
    const TConfig& c = *gConfig;
    // With other settings the heights are not fixed here; for setting 0 ShowChokyoPage fits each
    // runner row to its content after filling it.
    if (c.ChokyoHyojiHoho != 1) return;
    chokyo_.SetRowHeight(0, 44);
    for (int r = 1; r < chokyo_.RowCount(); ++r) chokyo_.SetRowHeight(r, ChokyoRowHeight(12));
}

// Lines times line height plus 5 pixels, never below 41. At 12 pixels per line, three lines give
// exactly 41 and five give 65.
int TDenmaGrids::ChokyoRowHeight(int lineHeight) { return std::max(41, gConfig->ChokyoHyojiGyosu * lineHeight + 5); }

// Reapplies the heights after a settings change. All four grids are held in update mode together,
// so none is refreshed halfway through.
void TDenmaGrids::ApplyRowHeights() {
    for (TGridCells* g : {&main_, &hojo_, &comment_, &chokyo_}) g->BeginUpdate();
    ApplyMainRowHeights();
    ApplyHojoRowHeights();
    ApplyCommentRowHeights();
    ApplyChokyoRowHeights();
    for (TGridCells* g : {&main_, &hojo_, &comment_, &chokyo_}) g->EndUpdate();
}

// Puts the ten movable columns back at 11-20. This changes the map alone, so it belongs after
// RemoveReferenceColumns; with reference columns still in the grid pos_ would point into them.
void TDenmaGrids::ResetColumnPositions() {
    for (int i = 0; i < 10; ++i) pos_[i] = kFirstPast + i;
}

// Deletes the inserted block, for example columns 11-12 when refCount_ is 2. pos_ is not touched,
// so ResetColumnPositions or AddReferenceColumns has to follow before movable columns are written.
void TDenmaGrids::RemoveReferenceColumns() {
    try {
        view_.PumpMessages();
        if (refCount_ > 0) main_.DeleteCols(kFirstPast, kFirstPast + refCount_ - 1);
        // Zeroed after the deletion, so if DeleteCols throws the count still describes the columns
        // in the grid.
        refCount_ = 0;
        view_.PumpMessages();
    } catch (const std::exception& e) {
        Report("出馬表 - 出馬表参考指数列削除", e);
    }
}

// The code's prefix selects the setting that decides. "MIN" codes are split by the next three
// characters: "TIM" uses one switch, anything else, including nothing, the other. Unknown prefixes
// are never reference columns.
bool TDenmaGrids::IsReferenceSisu(const std::string& code) {
    const TConfig& c = *gConfig;
    if (StartsWith(code, "VMR")) return c.DenmaReferenceVMR;
    if (StartsWith(code, "QLL")) return c.DenmaReferenceQLL;
    if (StartsWith(code, "MIN")) return code.compare(3, 3, "TIM") == 0 ? c.DenmaReferenceTIM : c.DenmaReferenceOPP;
    return false;
}

// Inserts one column per enabled reference index in front of the index column, then rebuilds
// positions, headers and widths. Earlier reference columns must have been removed first, because
// the count restarts at 0 and leftovers would no longer be tracked.
void TDenmaGrids::AddReferenceColumns() {
    int at = 0;
    bool moved = false;
    // Names the last stage completed, so that the error report shows how far the insertion got.
    std::string step;
    try {
        refCount_ = 0;
        for (const std::string& item : sisuItems_) {
            const std::string code = gSisu->GetSisuCodeForKeibajo(item, race_.KeibajoCode);
            // The selected index already has its own column, so it is not repeated as a reference.
            // The comparison uses the code after conversion for this race's course.
            if (code == sisuCode_ || !IsReferenceSisu(code)) continue;
            const int32_t k = gSisu->IndexOfSisuCode(code);
            // A code absent from the index list has no slot in SisuValue and is skipped before it
            // could be used as a subscript.
            if (k < 0) continue;
            at = kFirstPast + refCount_;
            moved = false;
            // A grid that doesn't yet reach the target position gets the column at its end; moved
            // records this for the error report.
            if (at > main_.ColCount()) {
                at = main_.ColCount();
                moved = true;
            }
            main_.InsertCols(at, 1);
            step = "列追加後";
            main_.SetColWidth(at, 52);
            step = "幅設定後";
            SetCrText(main_, at, 0, gSisu->GetSisuCaption(k));
            step = "ヘッダ設定後";
            for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
                TRichCell& cell = main_.Cell(at, r);
                cell.Clear();
                // Scratched horses keep an empty cell, as they do in the index column.
                if (!IsScratched(r)) cell.SetText(Fmt("%.1f", race_.Members[r].SisuValue[k]));
            }
            step = "ループ後";
            // Counted only once the column is complete; the next one is then inserted directly to
            // its right.
            ++refCount_;
        }
        // Shifts all ten positions by the number of inserted columns: with two of them the range
        // 11-20 becomes 13-22. This must precede the header and width calls below, which write
        // through pos_.
        for (int i = 0; i < 10; ++i) pos_[i] = kFirstPast + refCount_ + i;
        // Headers first, widths second: the second call overrides the fixed widths of the first
        // with the visibility settings.
        SetMainHeaders(packKakeshiki_, packMethod_);
        SetMainColumnWidths();
        step = "再設定後";
        main_.Changed(0, 0, main_.ColCount() - 1, main_.RowCount() - 1);
        step = "処理終了";
    } catch (const std::exception& e) {
        std::string op = "出馬表 - 出馬表グリッド参考指数列表示\r\n - 列数：" + std::to_string(main_.ColCount()) +
                         " - 追加位置：" + std::to_string(at) + "\r\n" + " - 処理：" + step;
        if (moved) op += " 追加位置修正";
        Report(op, e);
    }
}

// ---- Basic columns ----------------------------------------------------------

bool TDenmaGrids::CanUseJVFukuImage() const {
    // The link functions are optional. A missing availability or version function means no,
    // whereas a missing service check counts as in service. Short-circuiting asks for the version
    // only after availability is confirmed.
    return links_.JVAvailable && links_.JVAvailable() && links_.JVVersion &&
           LinkVersionAtLeast(links_.JVVersion(), "2.3.0") && (!links_.JVInService || links_.JVInService());
}

// Makes sure the picture for an empty colours text exists, as it stands in for jackets that can't
// be drawn. The JV link is tried first, then the NV link, and a result of 0 counts only if the
// file is really there.
bool TDenmaGrids::EnsureFukuPlaceholder() {
    const std::string folder = ProgramFolder() + "/FukuImage/";
    const std::string placeholder = folder + GetFukuImageFileName("");
    if (FileExists(placeholder)) return true;
    if (CanUseJVFukuImage() && links_.JVMakeFukuImage && links_.JVMakeFukuImage("") == 0 && FileExists(placeholder))
        return true;
    if (links_.NVAvailable && links_.NVAvailable() && links_.NVMakeFukuImage && links_.NVMakeFukuImage("") == 0 &&
        FileExists(placeholder))
        return true;
    // A last look at the disk accepts a file that a link left behind although it reported an
    // error.
    return FileExists(placeholder);
}

// Builds the markup of the horse-name cell, which ShowBasicInfo puts into all four grids.
// nameMaxW_ must be measured beforehand, since it fixes where the running style begins.
std::string TDenmaGrids::NameCell(int r) const {
    const TConfig& c = *gConfig;
    const TMemberInfo& m = race_.Members[r];
    // The sire's name is padded to 20 bytes in a fixed-width font, and the indents put coat colour
    // and sex/age at the same place in every row.
    std::string h = std::string("<font face=\"") + kGothic + ", Courier New\" size=\"8\">" + CutPadBytes(m.Chichi, 20) +
                    "<ind x=\"87\">" + m.Keiro + "<ind x=\"110\">" + m.SeibetsuText + m.SeireiText + m.Blinker +
                    "</font><br>";
    h += std::string("<font face=\"") + kGothic + "\" size=\"9\">" + m.UmaKigo + "</font>";
    const int32_t markColor = gConfig->GetMarkRankColor(m.MarkHorseRank);
    h += "<font size=\"9\" color=\"" + Html(markColor) + "\"><b>" + m.Bamei + "</b></font>";
    h += "<font size=\"10\">&nbsp;</font>";
    // The indent is the widest name of the race, so running styles line up below each other
    // whatever the length of the individual name.
    h += "<ind x=\"" + std::to_string(nameMaxW_) + "\">";
    const int style = IntOf(m.BachuText4);
    if (c.KonkaiKyakushitsuDsp) {
        static const char* const names[5] = {"　", "逃", "先", "差", "追"};
        // Styles 1-4 select a character; anything else, including unreadable text, becomes 0, a
        // full-width blank in the default style colour.
        const int code = style >= 1 && style <= 4 ? style : 0;
        h += "<font color=\"" + Html(KyakushitsuColor(code)) + "\">" + names[code] + "</font>";
    }
    // The counts are left out for 200 m races, which ShowBasicInfo treats as banei, and for "新馬"
    // races, whose runners are making their debut. Both condition text and race name are searched.
    const bool noCount = race_.Kyori == 200 || JFind(race_.JokenText + race_.JokenName, "新馬") != std::string::npos;
    if (c.KyakusuDsp && !noCount) h += " " + m.BachuText3;
    h += "<br>";
    std::string line3;
    // Detailed formats have a fixed row height, so dam and dam's sire share one line cut to 25
    // bytes without splitting a character. Other formats give them two lines in full.
    if (c.DenmaCellFormat == 1 || c.DenmaCellFormat == 2) {
        line3 = m.Haha + " " + (m.HahaChichi.empty() ? std::string() : "(" + m.HahaChichi + ")");
        line3 = line3.substr(0, Cp932PrefixLength(line3, 25));
    } else {
        line3 = m.Haha + "<br>" + (m.HahaChichi.empty() ? std::string() : "(" + m.HahaChichi + ")");
    }
    h += std::string("<font face=\"") + kGothic + "\" size=\"8\">" + line3 + "</font>";
    return h;
}

// Chooses the jacket picture for one row, creating it through a link when needed. jvStopped is
// shared by all rows of a load: once the JV link reports a serious result, the JRA branch stops
// asking it.
void TDenmaGrids::ShowFuku(int r, bool placeholderOk, bool& jvStopped) {
    const TMemberInfo& m = race_.Members[r];
    const std::string folder = ProgramFolder() + "/FukuImage/";
    const std::string file = folder + GetFukuImageFileName(m.Fukushoku);
    const std::string placeholder = folder + GetFukuImageFileName("");
    TRichCell& cell = main_.Cell(8, r);
    cell.PictureFile.clear();
    const bool jra = IntOf(race_.KeibajoCode) >= 1 && IntOf(race_.KeibajoCode) <= 10;
    if (!jra) {
        bool exists = FileExists(file);
        // The file is taken at once if there is no placeholder to compare it with or if it is the
        // placeholder itself, as with an empty colours text.
        if (exists && (!placeholderOk || file == placeholder)) {
            cell.PictureFile = file;
            return;
        }
        // A jacket file with the same bytes as the placeholder is treated as not yet drawn, so
        // creation is tried again instead of showing the blank picture for good.
        bool same = false;
        if (exists && placeholderOk) {
            std::string a, b;
            same = ReadFileBytes(file, a) && ReadFileBytes(placeholder, b) && a == b;
        }
        if (exists && !same) {
            cell.PictureFile = file;
            return;
        }
        // Outside JRA courses the NV link comes first and the JV link is the fallback, the reverse
        // of the order used for the placeholder. A result of 0 without a file counts as failure.
        bool ok = false;
        if (links_.NVAvailable && links_.NVAvailable() && links_.NVMakeFukuImage)
            ok = links_.NVMakeFukuImage(m.Fukushoku) == 0 && FileExists(file);
        if (!ok && CanUseJVFukuImage() && links_.JVMakeFukuImage)
            ok = links_.JVMakeFukuImage(m.Fukushoku) == 0 && FileExists(file);
        if (!ok) {
            int y = 0, mo = 0, d = 0;
            DecodeDate(race_.KaisaiDate, y, mo, d);
            // The line identifies race, jockey and colours text. ShowBasicInfo compares the number
            // of collected lines with the number loaded and writes the log if it grew.
            fukuNoImage_.insert(Fmt("%d年%02d月%02d日", y, mo, d) + race_.KeibajoName + Fmt("%2d", race_.RaceNo) + "R" +
                                m.KishuName + "騎手　" + "服色標示：" + m.Fukushoku);
            if (placeholderOk) cell.PictureFile = placeholder;
            return;
        }
        cell.PictureFile = file;
        return;
    }
    if (!FileExists(file) && !jvStopped && CanUseJVFukuImage() && links_.JVMakeFukuImage) {
        const int result = links_.JVMakeFukuImage(m.Fukushoku);
        // Results 0 and -1 let the next rows go on; any other value ends JV requests for the
        // remaining JRA rows of this load.
        if (result != 0 && result != -1) jvStopped = true;
    }
    // The result is judged by what is on disk, not by the link's return value. If even the
    // placeholder is absent the cell has no picture.
    if (FileExists(file))
        cell.PictureFile = file;
    else if (FileExists(placeholder))
        cell.PictureFile = placeholder;
}

// Fills the columns that don't depend on the chosen index: bracket, number, name, jacket, jockey
// and trainer. It also measures the name width, copies the name cell to the other grids and clears
// marks of scratched horses in race_ itself.
void TDenmaGrids::ShowBasicInfo() {
    const TConfig& c = *gConfig;
    try {
        // There is one log per day. Its lines are read in first, so that rewriting the file keeps
        // them and a jacket already noted is not added again.
        const std::string logFile =
            ProgramFolder() + "/Log/FukuNoImageLog" + FormatDateTime("yyyymmdd", Now()) + ".txt";
        fukuNoImage_.clear();
        std::string bytes;
        if (ReadFileBytes(logFile, bytes))
            for (const std::string& line : SplitLines(bytes))
                if (!line.empty()) fukuNoImage_.insert(line);
        // Remembered to tell later whether this load added lines; an unchanged count spares the
        // write.
        const size_t loaded = fukuNoImage_.size();
        const bool placeholderOk = c.DenmaFukuImageVisible && EnsureFukuPlaceholder();

        int maxW = 0;
        for (int r = 1; r <= race_.TorokuTosu; ++r) {
            const TMemberInfo& m = race_.Members[r];
            // Estimates 6 pixels per byte, with an absent mark counted as 4 bytes. An 18-byte name
            // without a mark gives (4 + 18) * 6 = 132, and the column becomes 182 wide.
            const int w = static_cast<int>((m.UmaKigo.empty() ? 4 : m.UmaKigo.size()) + m.Bamei.size()) * 6;
            maxW = std::max(maxW, w);
        }
        // Both widths must be stored before the row loop, because NameCell reads nameMaxW_.
        nameMaxW_ = maxW;
        nameWidth_ = maxW + 50;
        main_.BeginUpdate();
        main_.SetColWidth(7, nameWidth_);
        for (TGridCells* g : {&hojo_, &comment_, &chokyo_}) g->SetColWidth(2, nameWidth_);

        // Bracket number and horse number; a bracket's rows share columns 0 and 1.
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
            main_.Cell(1, r).SetInt(race_.Members[r].Wakuban);
            main_.Cell(2, r).SetInt(r);
        }
        // Each pass takes one run of neighbouring rows with the same bracket and continues behind
        // it. If rows 3 and 4 share a bracket, columns 0 and 1 are each merged over two rows from
        // row 3, and r goes to 5.
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount();) {
            int last = r;
            while (last + 1 <= race_.TorokuTosu && last + 1 < main_.RowCount() &&
                   race_.Members[last + 1].Wakuban == race_.Members[r].Wakuban)
                ++last;
            main_.MergeCells(0, r, 1, last - r + 1);
            main_.MergeCells(1, r, 1, last - r + 1);
            r = last + 1;
        }
        // Declared outside the loop so that a stop reported for one horse holds for the following
        // ones.
        bool jvStopped = false;
        const bool banei = race_.Kyori == 200;
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
            TMemberInfo& m = race_.Members[r];
            // A scratched horse must not stay selected or show figures: its check boxes, index,
            // correction and win rate are cleared, and CheckMark[4] is reset in the race data too.
            if (IsScratched(r)) {
                for (int col = 3; col <= 6; ++col) main_.Cell(col, r).Checked = false;
                for (TDenmaCol p : {P0, P1, P3}) main_.Cell(pos_[p], r).SetText("");
                m.CheckMark[4] = 0;
            }
            const std::string name = NameCell(r);
            main_.Cell(7, r).Lines = ParseRichText(name);
            // The other grids may have fewer rows than the main one at this moment, hence the
            // separate bound for each.
            for (TGridCells* g : {&hojo_, &comment_, &chokyo_})
                if (r < g->RowCount()) g->SetRichText(2, r, name);
            if (c.DenmaFukuImageVisible) ShowFuku(r, placeholderOk, jvStopped);

            int32_t kishuColor = c.GetMarkRankColor(m.MarkKishuRank);
            // An explicit mark on the jockey wins; the colour for good results applies only when
            // no mark is set and the figure reaches the border.
            if (m.MarkKishuRank.empty() && IntOf(m.BachuText1) >= c.DenmaSeisekiKyochoBorderKS)
                kishuColor = c.DenmaSeisekiKyochoColorKS;
            const std::string kc = Html(kishuColor);
            std::string weight;
            // A weight of 0 means unknown and leaves the line blank. Banei weights are shown
            // whole, others with one decimal.
            if (m.Futanjuryo != 0) weight = Fmt(banei ? "%.0f" : "%.1f", m.Futanjuryo);
            // The column is narrow, so the name is split into characters 1-2 and 3-4, and anything
            // beyond the fourth is not shown.
            main_.Cell(9, r).Lines = ParseRichText("<font color=\"" + kc + "\">" + JCopy(m.KishuName, 1, 2) + "<br>" +
                                                   JCopy(m.KishuName, 3, 2) + "</font><br>" + weight);
            const int32_t chColor =
                IntOf(m.BachuText2) >= c.DenmaSeisekiKyochoBorderCH ? c.DenmaSeisekiKyochoColorCH : clBlack;
            main_.Cell(10, r).Lines =
                ParseRichText("<font color=\"" + Html(chColor) + "\">" + JCopy(m.ChokyoshiName, 1, 2) + "<br>" +
                              JCopy(m.ChokyoshiName, 3, 2) + "</font>");
        }
        if (!fukuNoImage_.empty() && fukuNoImage_.size() != loaded) {
            ForceDirectories(ProgramFolder() + "/Log");
            WriteFileAtomic(logFile, JoinLinesCrLf({fukuNoImage_.begin(), fukuNoImage_.end()}));
        }
        ApplyMainAttributes();
        main_.EndUpdate();
    } catch (const std::exception& e) {
        // The exception may have come before BeginUpdate, so EndUpdate is called only if an update
        // is really open; leaving one open would keep the grid in update mode.
        if (main_.Updating()) main_.EndUpdate();
        Report("出馬表 - 出馬表グリッド基本情報表示", e);
    }
}

// ---- Index-dependent columns ------------------------------------------------

void TDenmaGrids::ShowHoseiNyuryoku() {
    // Writes the index, correction and training columns, then has race_ recalculate the win rates.
    // ShowTanshoRitsu only prints those rates, so it has to run after this when the index or a
    // correction changes.
    const TConfig& c = *gConfig;
    try {
        SetCrText(main_, pos_[P0], 0, sisuCaption_);
        const bool hoseiShown = UseHosei();
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
            const TMemberInfo& m = race_.Members[r];
            TRichCell& p0 = main_.Cell(pos_[P0], r);
            TRichCell& p1 = main_.Cell(pos_[P1], r);
            p0.SetText("");
            p1.SetText("");
            if (!IsScratched(r)) {
                const double v = m.SisuValue[sisuKind_];
                const double h = m.HoseiValue[sisuKind_];
                // Without a usable correction the index stands alone. Otherwise an index of 52.3
                // with a correction of 1.5 shows 52.3 above (53.8), and 1.5 goes into the
                // correction column.
                if (h == 0 || !hoseiShown) {
                    p0.SetText(Fmt("%.1f", v));
                } else {
                    p0.Lines = ParseRichText("<p align=\"right\">" + Fmt("%.1f", v) +
                                             "</p><p align=\"right\"><font size=\"8\">(" + Fmt("%.1f", v + h) +
                                             ")</font></p>");
                    p1.SetText(Fmt("%.1f", h));
                }
            }
            // Outside the scratched test, so the training figure is shown for scratched horses as
            // well.
            main_.Cell(pos_[P4], r).SetText(JTrim(m.BachuText5));
        }
        // The coefficient is handed to race_ before the calculation starts. The optional irregular
        // adjustment follows the regular rates, using the same index and correction flag.
        race_.TanshoRitsuGensanKeisu = c.TanshoRitsuGensanKeisu;
        race_.SetGassanSisuTanshoRitsu(sisuKind_, hoseiShown ? 1 : 0, 0, tanshoRitsuKeisan_);
        if (c.TanshoRitsuHensoku) race_.SetGassanSisuHensokuTanshoRitsu(sisuKind_, hoseiShown ? 1 : 0);
        ApplyMainAttributes();
    } catch (const std::exception& e) {
        Report("出馬表 - 出馬表グリッド指数・補正入力列表示", e);
    }
}

// Prints the ranks already held in race_ for the chosen index; nothing is ranked here, and
// scratched horses stay blank.
void TDenmaGrids::ShowSisuRank() {
    try {
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
            TRichCell& cell = main_.Cell(pos_[P2], r);
            cell.SetText("");
            if (!IsScratched(r)) cell.SetInt(race_.Members[r].SisuRank[sisuKind_]);
        }
        ApplyMainAttributes();
    } catch (const std::exception& e) {
        Report("出馬表 - 出馬表グリッド指数表示", e);
    }
}

// Prints the win rates and then refreshes the place rates derived for the same index.
void TDenmaGrids::ShowTanshoRitsu() {
    try {
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
            TRichCell& cell = main_.Cell(pos_[P3], r);
            cell.SetText("");
            if (!IsScratched(r)) cell.SetText(Fmt("%.1f", race_.Members[r].TanshoRitsu[sisuKind_].ToDouble()));
        }
        ApplyMainAttributes();
    } catch (const std::exception& e) {
        Report("出馬表 - 出馬表グリッド単勝率表示", e);
    }
    // Placed after the try block, so the place rates are recalculated even if drawing the win
    // rates failed.
    ShowRentaiRitsu();
}

// Recalculates first and draws afterwards: the three calculations run in this order before the
// cells read their results. The view is notified last, and not at all if a step throws.
void TDenmaGrids::ShowRentaiRitsu() {
    try {
        race_.CalcTekichuRitsuDenma(sisuKind_);
        race_.CalcChakujunKakuritsu(sisuKind_);
        race_.CalcRentaiRitsuChakujun();
        ShowRentaiRitsuCells();
        view_.MarkKitaichiUnfilled();
    } catch (const std::exception& e) {
        Report("出馬表 - 出馬表グリッド単勝率変更", e);
    }
}

// Draws the stored rates without calculating, so it can be used alone when the values are already
// up to date.
void TDenmaGrids::ShowRentaiRitsuCells() {
    for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
        TRichCell& cell = main_.Cell(pos_[P5], r);
        cell.SetText("");
        if (IsScratched(r)) continue;
        const TMemberInfo& m = race_.Members[r];
        cell.Lines =
            ParseRichText(FormatFloatTrunc(1, m.RenshoRitsu) + "%<br>" + FormatFloatTrunc(1, m.FukushoRitsu) + "%");
    }
    ApplyMainAttributes();
}

void TDenmaGrids::ShowSisuDataKubun() {
    try {
        // Cleared first, so an index that is not selected or not loaded doesn't keep the label of
        // the previous one.
        view_.SetSisuDataKubunLabel("", clBlack);
        if (sisuKind_ < 0 || !race_.SisuLoaded[sisuKind_]) return;
        switch (race_.SisuLineKubun[sisuKind_]) {
            case 0:
                // For kind 0 only codes beginning with "QTP" get a label; other indexes leave it
                // empty.
                if (StartsWith(sisuCode_, "QTP")) view_.SetSisuDataKubunLabel("未確", clBlack);
                break;
            case 1: view_.SetSisuDataKubunLabel("前日", clBlack); break;
            case 2: view_.SetSisuDataKubunLabel("当日", 0xFF0000); break;
            case 3:
            case 7: view_.SetSisuDataKubunLabel("直前", 0x0000FF); break;
            case 4: view_.SetSisuDataKubunLabel("確定", 0x008000); break;
            default: break;
        }
    } catch (const std::exception& e) {
        Report("出馬表 - 指数データ区分の表示", e);
    }
}

// ---- Odds, votes and body weight ----------------------------------------------

void TDenmaGrids::ShowOddsInfo() {
    const TConfig& c = *gConfig;
    try {
        // Odds kind "8" forces display mode 0 whatever the setting says, and the button is passed
        // false for it. In the other cases the setting chooses, and the button offers the mode not
        // currently shown.
        if (race_.OddsKubun == "8") {
            displayOdds_ = 0;
        } else {
            displayOdds_ = static_cast<int8_t>(c.DisplayOddsKubun != 0 ? 1 : 0);
        }
        view_.SetDisplayOddsButton(race_.OddsKubun != "8", displayOdds_ ? "ﾘｱﾙｵｯｽﾞ表示" : "予測ｵｯｽﾞ表示");
        std::string caption;
        race_.GetOddsKubunText(static_cast<uint8_t>(displayOdds_), caption);
        view_.SetStatusPanel(1, caption);
        ShowHyosu();
        // Formats one prepared odds slot of a horse. A slot with bet type 0 is unused and gives an
        // empty string, which still takes up its line so the slots below keep their place.
        auto slot = [&](const TMemberInfo& m, int s) -> std::string {
            const uint8_t kakeshiki = m.DspKakeshiki[s];
            if (kakeshiki == 0) return {};
            const double ev = m.DspKitaichi[s];
            // The higher border is tested first. With borders of 120 and 100, for example, a value
            // of 105 takes the second colour and 130 the first.
            const int32_t color = ev >= c.DenmaKitaichiKyochoBorder1   ? c.DenmaKitaichiKyochoColor1
                                  : ev >= c.DenmaKitaichiKyochoBorder2 ? c.DenmaKitaichiKyochoColor2
                                                                       : clBlack;
            // The bet type's short name is prefixed only in display mode 0.
            std::string text = displayOdds_ ? std::string() : BetTypeShortName(kakeshiki);
            return text + "<font color=\"" + Html(color) + "\">" + Fmt("%6.1f", m.DspOdds[s]) + "</font>";
        };
        auto right = [](const std::string& s) { return "<p align=\"right\">" + s + "</p>"; };
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
            const TMemberInfo& m = race_.Members[r];
            TRichCell& p6 = main_.Cell(pos_[P6], r);
            TRichCell& p7 = main_.Cell(pos_[P7], r);
            p6.SetText("");
            p7.SetText("");
            // Scratched horses show the reason in place of odds: kind 1 is a withdrawal, any other
            // kind is shown as an exclusion.
            if (IsScratched(r)) {
                p6.SetText(m.IjoKubun == 1 ? " 出走取消" : " 競走除外");
                continue;
            }
            // Slots 1-3 fill the odds column from top to bottom; slots 4 and 5 go below the
            // popularity in the next column. Popularity 0 means not known and stays blank.
            p6.Lines = ParseRichText(right(slot(m, 1)) + right(slot(m, 2)) + right(slot(m, 3)));
            const std::string ninki = m.TanshoNinki == 0 ? std::string() : std::to_string(m.TanshoNinki) + "人";
            p7.Lines = ParseRichText(right(ninki) + right(slot(m, 4)) + right(slot(m, 5)));
        }
        ApplyMainAttributes();
    } catch (const std::exception& e) {
        Report("出馬表 - 出馬表グリッドオッズ情報表示", e);
    }
}

// Shows vote totals for bet types 1-8 in the status bar. If none has votes the panel is emptied;
// otherwise each type on sale is listed, even with a count of 0.
void TDenmaGrids::ShowHyosu() {
    bool any = false;
    for (int k = 1; k <= 8; ++k) any = any || race_.Hyosu[k] > 0;
    if (!any) {
        view_.SetStatusPanel(3, "");
        return;
    }
    std::string text = "票数";
    for (int k = 1; k <= 8; ++k)
        if (race_.HatsubaiFlag[k] != 0) text += "  " + BetTypeShortName(k) + ":" + std::to_string(race_.Hyosu[k]);
    view_.SetStatusPanel(3, text);
}

// Shows weight, change and suitable weight on three lines, and colours the cell by how far the
// weight is from the suitable one.
void TDenmaGrids::ShowBataiju() {
    const TConfig& c = *gConfig;
    try {
        for (int r = 1; r <= race_.TorokuTosu && r < main_.RowCount(); ++r) {
            const TMemberInfo& m = race_.Members[r];
            // 999 means the weight could not be measured; at course code "83" 4095 means the same.
            // Both print "計量不能" over two lines, replacing the change.
            const bool unknown = m.Bataiju == 999 || (m.Bataiju == 4095 && race_.KeibajoCode == "83");
            std::string l1, l2 = m.BataijuZogen;
            if (unknown) {
                l1 = "計量";
                l2 = "不能";
            } else if (m.Bataiju != 0) {
                l1 = std::to_string(m.Bataiju);
            }
            const std::string l3 = m.TekiseiBataiju != 0 ? Fmt("%3.0f", m.TekiseiBataiju) : std::string();
            double rate = 0;
            // Both weights must be known, which also avoids dividing by zero. 520 against a
            // suitable 500 gives 4 percent, and 480 gives 4 as well, since the sign is dropped.
            if (m.TekiseiBataiju != 0 && m.Bataiju != 0 && !unknown)
                rate = std::fabs(m.Bataiju / m.TekiseiBataiju * 100 - 100);
            TRichCell& cell = main_.Cell(pos_[P8], r);
            SetCrText(cell, l1 + "\r" + l2 + "\r" + l3);
            // The cell itself stores this colour: grdDenmaMainGetCellColor returns the cell's own
            // background for this column, so ApplyMainAttributes below keeps it. The larger border
            // is tested first.
            cell.Background = rate >= c.DenmaBataijuAlarmBorder1   ? c.DenmaBataijuAlarmColor1
                              : rate >= c.DenmaBataijuAlarmBorder2 ? c.DenmaBataijuAlarmColor2
                                                                   : clWhite;
        }
        ApplyMainAttributes();
    } catch (const std::exception& e) {
        Report("出馬表 - 出馬表グリッド馬体重表示", e);
    }
}

std::optional<TKakoRaceRef> TDenmaGrids::KakoRaceAt(int col, int row) const {
    return seiseki_->KakoRaceAt(col, row);
}

void TDenmaGrids::ShowSeisekiCells() { seiseki_->Show(); }

// ---- Cell attributes ----------------------------------------------------------

TCellAlign TDenmaGrids::grdDenmaMainGetAlignment(int col, int row) const {
    if (row == 0) {
        if (col == pos_[P6] || col == pos_[P7] || col == pos_[P8]) return TCellAlign::Right;
        return TCellAlign::Center;
    }
    if (col <= 6 || col == pos_[P2] || col == pos_[P4]) return TCellAlign::Center;
    if ((col >= kFirstPast && col < kFirstPast + refCount_) || col == pos_[P0] || col == pos_[P1] || col == pos_[P3] ||
        col == pos_[P5] || col == pos_[P8])
        return TCellAlign::Right;
    return TCellAlign::Left;
}

// Header and rows beyond the last runner, such as the padding row of an empty race, get the
// default colour; this also keeps Members from being read for a row without a horse.
int32_t TDenmaGrids::grdDenmaMainGetCellColor(int col, int row) const {
    if (row == 0 || row > race_.TorokuTosu) return clDefault;
    if (col == 0 || col == 1) return WakuColor(race_.Members[row].Wakuban);
    if (col == pos_[P1]) return clLightYellow;
    // This column's colour was decided by ShowBataiju; handing back the stored value stops the
    // attribute pass from overwriting it.
    if (col == pos_[P8]) return main_.Cell(col, row).Background;
    if (col >= pos_[P9]) return seiseki_->CellColor(col, row);
    return clWhite;
}

int32_t TDenmaGrids::grdDenmaMainGetCellBorder(int col, int row) const { return seiseki_->CellBorder(col, row); }

// Just the index and win-rate cells of running horses get a number format; headers, scratched
// horses and other columns return an empty one.
std::string TDenmaGrids::grdDenmaMainGetFloatFormat(int col, int row) const {
    if (row >= 1 && row <= race_.TorokuTosu && !IsScratched(row) && (col == pos_[P0] || col == pos_[P3])) return "%.1f";
    return {};
}

TCellAlign TDenmaGrids::grdDenmaHojoGetAlignment(int col, int row) const {
    if (row == 0) return col == 3 ? TCellAlign::Left : TCellAlign::Center;
    return col <= 1 ? TCellAlign::Center : TCellAlign::Left;
}

int32_t TDenmaGrids::grdDenmaHojoGetCellColor(int col, int row) const {
    if (row >= 1 && row <= race_.TorokuTosu && (col == 0 || col == 1)) return WakuColor(race_.Members[row].Wakuban);
    return row == 0 ? clDefault : clWhite;
}

// Reapplies looks to the whole main grid without touching text. The filling methods end with it,
// since cell attributes depend on column positions and on race data that may just have changed.
void TDenmaGrids::ApplyMainAttributes() {
    const TConfig& c = *gConfig;
    // Limited to rows that exist both in the grid and in the race, as the grid has a spare row
    // when there are no entries.
    const int rows = std::min<int>(main_.RowCount() - 1, race_.TorokuTosu);
    for (int col = 0; col < main_.ColCount(); ++col) {
        main_.Cell(col, 0).Align = grdDenmaMainGetAlignment(col, 0);
        for (int r = 1; r <= rows; ++r) {
            TRichCell& cell = main_.Cell(col, r);
            cell.Align = grdDenmaMainGetAlignment(col, r);
            cell.Background = grdDenmaMainGetCellColor(col, r);
            cell.RightBorder = grdDenmaMainGetCellBorder(col, r);
            // A base size that the branches below override for the columns that need another.
            cell.Size = 9;
            if (col == 0 || col == 1) {
                cell.FontColor = c.GetWakuFontColor(race_.Members[r].Wakuban);
            } else if (col >= kFirstPast && col < kFirstPast + refCount_) {
                cell.Face = kVerdana, cell.Size = 10, cell.Bold = true;
            } else if (col == pos_[P0]) {
                cell.Face = kVerdana, cell.Size = 11, cell.Bold = true;
                // Reset before the test, so a cell highlighted earlier loses its colour when the
                // index or border changes. The test uses the plain index value, without the
                // correction.
                cell.FontColor = clDefault;
                if (c.DenmaRuleNumKyocho && !IsScratched(r) &&
                    race_.Members[r].SisuValue[sisuKind_] >= race_.SisuBorder[sisuKind_].ToDouble())
                    cell.FontColor = c.DenmaRuleNumKyochoColor;
            } else if (col == pos_[P1]) {
                cell.Face = kVerdana, cell.Size = 9, cell.Bold = true;
            } else if (col == pos_[P2]) {
                cell.Face = kVerdana, cell.Size = 10;
            } else if (col == pos_[P3]) {
                cell.Face = kVerdana, cell.Size = 10, cell.Bold = true;
            } else if (col == pos_[P6] || col == pos_[P7] || col >= pos_[P9]) {
                // The fixed-width font keeps the padded odds and past-race figures aligned.
                cell.Face = kGothic;
            }
            if (col == 7) cell.VAlign = TCellVAlign::Top;
            if (col == 8) cell.VAlign = TCellVAlign::Top;
        }
    }
}

// Covers every row in the grid, but colours and fonts start at row 1 and race data is read only up
// to the last runner.
void TDenmaGrids::ApplyHojoAttributes() {
    for (int col = 0; col < hojo_.ColCount(); ++col)
        for (int r = 0; r < hojo_.RowCount(); ++r) {
            TRichCell& cell = hojo_.Cell(col, r);
            cell.Align = grdDenmaHojoGetAlignment(col, r);
            if (r > 0) cell.Background = grdDenmaHojoGetCellColor(col, r);
            if (r > 0 && r <= race_.TorokuTosu && col <= 1)
                cell.FontColor = gConfig->GetWakuFontColor(race_.Members[r].Wakuban);
            // The result counts are padded with blanks, so they line up only in a fixed-width
            // font.
            if (r > 0 && col >= 4) cell.Face = kGothic;
        }
}

// ---- Sub page -------------------------------------------------------------------

void TDenmaGrids::ShowHojoPage() {
    try {
        TTable t(dmdQV->conHorse, "競走馬マスタ", "PrimaryKey");
        t.SetReadOnly(true);
        t.Open();
        // The update starts only after the table has opened, so a failed open leaves the grid
        // untouched.
        hojo_.BeginUpdate();
        hojo_.SetRowCount(std::max<int>(2, race_.TorokuTosu + 1));
        // Turns an 18-character field into six counts of three digits each; any other length gives
        // nothing, leaving the caption alone.
        auto counts = [&t](const std::string& field) -> std::string {
            const std::string s = t.GetString(field);
            if (s.size() != 18) return {};
            std::string out;
            for (int i = 0; i < 6; ++i) {
                if (i > 0) out += " -";
                // The empty precision in %3.d prints a zero as three blanks. A group "012" shows
                // as " 12" and "000" as blank, which makes the non-zero counts stand out.
                out += Fmt("%3.d", IntOf(s.substr(static_cast<size_t>(i) * 3, 3)));
            }
            return out;
        };
        // Joins caption and counts with CR between entries. blanks appends empty lines: the single
        // obstacle entry with 3 of them fills four lines.
        auto lines = [&](std::initializer_list<std::pair<const char*, const char*>> items, int blanks = 0) {
            std::string out;
            bool first = true;
            for (const auto& [caption, field] : items) {
                if (!first) out += "\r";
                first = false;
                out += std::string(caption) + counts(field);
            }
            for (int i = 0; i < blanks; ++i) out += "\r";
            return out;
        };
        // Dividing by 100 gives units of 万円, so a stored 50000 appears as 500万円.
        auto prize = [&t](const char* field) { return Fmt("%7.0f", t.GetCurrency(field).ToDouble() / 100) + "万円"; };
        for (int r = 1; r <= race_.TorokuTosu; ++r) {
            const TMemberInfo& m = race_.Members[r];
            // Column 2 keeps the horse-name cell the basic columns wrote.
            for (int col = 0; col < hojo_.ColCount(); ++col)
                if (col != 2) hojo_.Cell(col, r).Clear();
            hojo_.Cell(0, r).SetInt(m.Wakuban);
            hojo_.Cell(1, r).SetInt(r);
            // A horse without a registration number or without a master record keeps its bracket,
            // number and name; the remaining cells were cleared above and stay empty.
            if (m.KettoTorokuBango == 0 || !t.Seek({m.KettoTorokuBango}, TSeekOption::FirstEq)) continue;
            const int32_t trainerColor = gConfig->GetMarkRankColor(m.MarkChokyoshiRank);
            std::string breeder = JTrim(t.GetString("生産者名(法人格無)"));
            const std::string sanchi = JTrim(t.GetString("産地名"));
            // The place of origin is added in brackets only if known, which avoids an empty pair.
            if (!sanchi.empty()) breeder += "（" + sanchi + "）";
            hojo_.Cell(3, r).Lines =
                ParseRichText(dmdQV->CalcChokyoshiShozoku(t) + "<font color=\"" + Html(trainerColor) + "\">" +
                              JTrim(t.GetString("調教師名略称")) + "</font><br>" +
                              JTrim(t.GetString("馬主名(法人格無)")) + "<br>" + breeder);
            SetCrText(hojo_.Cell(4, r),
                      lines({{"芝直", "芝直・着回数"}, {"芝右", "芝右・着回数"}, {"芝左", "芝左・着回数"}}));
            SetCrText(hojo_.Cell(5, r),
                      lines({{"ダ直", "ダ直・着回数"}, {"ダ右", "ダ右・着回数"}, {"ダ左", "ダ左・着回数"}}));
            SetCrText(hojo_.Cell(6, r), lines({{"障害", "障害・着回数"}}, 3));
            SetCrText(hojo_.Cell(7, r), lines({{"芝良", "芝良・着回数"},
                                               {"芝稍", "芝稍・着回数"},
                                               {"芝重", "芝重・着回数"},
                                               {"芝不", "芝不・着回数"}}));
            SetCrText(hojo_.Cell(8, r), lines({{"ダ良", "ダ良・着回数"},
                                               {"ダ稍", "ダ稍・着回数"},
                                               {"ダ重", "ダ重・着回数"},
                                               {"ダ不", "ダ不・着回数"}}));
            SetCrText(hojo_.Cell(9, r), lines({{"障良", "障良・着回数"},
                                               {"障稍", "障稍・着回数"},
                                               {"障重", "障重・着回数"},
                                               {"障不", "障不・着回数"}}));
            SetCrText(
                hojo_.Cell(10, r),
                lines({{"芝16下", "芝16下・着回数"}, {"芝22下", "芝22下・着回数"}, {"芝22超", "芝22超・着回数"}}));
            SetCrText(
                hojo_.Cell(11, r),
                lines({{"ダ16下", "ダ16下・着回数"}, {"ダ22下", "ダ22下・着回数"}, {"ダ22超", "ダ22超・着回数"}}));
            SetCrText(hojo_.Cell(12, r), "本賞金　" + prize("平地本賞金累計") + "\r付加賞金" +
                                             prize("平地付加賞金累計") + "\r収得賞金" + prize("平地収得賞金累計"));
            SetCrText(hojo_.Cell(13, r), "本賞金　" + prize("障害本賞金累計") + "\r付加賞金" +
                                             prize("障害付加賞金累計") + "\r収得賞金" + prize("障害収得賞金累計"));
        }
        // Obstacle results and prize money are shown for JRA courses 1-10 alone. Elsewhere their
        // three columns are hidden by width, and restored here when a JRA race is loaded next.
        const int jyo = IntOf(race_.KeibajoCode);
        const bool jra = jyo >= 1 && jyo <= 10;
        hojo_.SetColWidth(6, jra ? 200 : 0);
        hojo_.SetColWidth(9, jra ? 200 : 0);
        hojo_.SetColWidth(13, jra ? 120 : 0);
        ApplyHojoAttributes();
        hojo_.EndUpdate();
        view_.PumpMessages();
    } catch (const std::exception& e) {
        if (hojo_.Updating()) hojo_.EndUpdate();
        Report("出馬表 - 補助ページ表示", e);
    }
}

// ---- Training page ----------------------------------------------------------------

std::string TDenmaGrids::FormatHanroLap(int centre, int furlongs, int32_t lap, int32_t time) const {
    const TConfig& c = *gConfig;
    const bool miho = centre == 0;
    const int method = miho ? c.HanroMihoKyochoHoho : c.HanroRittoKyochoHoho;
    const int32_t value = method != 0 ? lap : time;
    // Zero means not recorded. Four blanks match the width of a formatted time, so the rest of the
    // line stays in position.
    if (value == 0) return "    ";
    const double seconds = value / 10.0;
    double border = 0;
    int32_t color = 0;
    if (method != 0) {
        // Laps share one border per centre, while cumulative times have a border and colour for
        // each number of furlongs.
        border = (miho ? c.HanroMihoLapBorder : c.HanroRittoLapBorder).ToDouble();
        color = miho ? c.HanroMihoLapColor : c.HanroRittoLapColor;
    } else {
        const Currency mb[4] = {c.HanroMihoTimeBorder1, c.HanroMihoTimeBorder2, c.HanroMihoTimeBorder3,
                                c.HanroMihoTimeBorder4};
        const Currency rb[4] = {c.HanroRittoTimeBorder1, c.HanroRittoTimeBorder2, c.HanroRittoTimeBorder3,
                                c.HanroRittoTimeBorder4};
        const int32_t mc[4] = {c.HanroMihoTimeColor1, c.HanroMihoTimeColor2, c.HanroMihoTimeColor3,
                               c.HanroMihoTimeColor4};
        const int32_t rc[4] = {c.HanroRittoTimeColor1, c.HanroRittoTimeColor2, c.HanroRittoTimeColor3,
                               c.HanroRittoTimeColor4};
        // Clamping keeps the subscript within 0-3 even if a furlong number outside 1-4 is passed.
        const int i = std::clamp(furlongs, 1, 4) - 1;
        border = (miho ? mb[i] : rb[i]).ToDouble();
        color = miho ? mc[i] : rc[i];
    }
    const std::string text = Fmt("%4.1f", seconds);
    // Tenths against the border's tenths: no floating-point near-misses.
    if (value <= std::lround(border * 10)) return "<font color=\"" + Html(color) + "\">" + text + "</font>";
    return text;
}

// Builds one training run as a line: date and centre, then the figures from four furlongs down to
// one. laps and times are indexed from 0 for one furlong.
std::string TDenmaGrids::MakeHanroLine(int centre, const int32_t laps[4], const int32_t times[4], double prevDate,
                                       double date) const {
    std::string line;
    // Further runs on the same day get ten blanks in place of date and centre, which keeps their
    // figures below those of the first run. The caller passes -1 for a horse's first run, so that
    // one is always dated.
    if (prevDate != date)
        line = FormatDateTime("mm/dd", TDateTime(date)) + " " + TrecenName(centre);
    else
        line = std::string(10, ' ');
    for (int f = 4; f >= 1; --f) line += "  " + FormatHanroLap(centre, f, laps[f - 1], times[f - 1]);
    return line;
}

// Sorts each horse's training runs into the race they led up to and prints them in that race's
// column: column 3 for the current race, 4 onwards for past races from the newest back.
void TDenmaGrids::ShowChokyoPage() {
    try {
        chokyo_.BeginUpdate();
        chokyo_.SetRowCount(std::max<int>(2, race_.TorokuTosu + 1));
        // All rows are cleared first, so a horse without a registration number or without training
        // doesn't keep text from the race shown before.
        for (int r = 1; r <= race_.TorokuTosu; ++r) {
            for (int col = 3; col < chokyo_.ColCount(); ++col) chokyo_.Cell(col, r).Clear();
            chokyo_.Cell(0, r).SetInt(race_.Members[r].Wakuban);
            chokyo_.Cell(1, r).SetInt(r);
            chokyo_.Cell(0, r).Background = WakuColor(race_.Members[r].Wakuban);
            chokyo_.Cell(1, r).Background = WakuColor(race_.Members[r].Wakuban);
            chokyo_.Cell(0, r).FontColor = gConfig->GetWakuFontColor(race_.Members[r].Wakuban);
            chokyo_.Cell(1, r).FontColor = gConfig->GetWakuFontColor(race_.Members[r].Wakuban);
        }
        TTable t(dmdQV->conTrain, "坂路調教", "UmaKey");
        t.SetReadOnly(true);
        t.Open();
        const int n = PastHeaderCount();
        // One text per grid column, indexed by column number; entries 0-2 stay unused.
        std::vector<std::string> html(static_cast<size_t>(chokyo_.ColCount()));
        for (int r = 1; r <= race_.TorokuTosu; ++r) {
            const TMemberInfo& m = race_.Members[r];
            if (m.KettoTorokuBango == 0) continue;
            std::fill(html.begin(), html.end(), std::string());
            double prev = -1;
            // Starts at the horse's first run on or after NextOlderDate and walks forward while
            // the registration number stays the same. The order by date within a horse is what the
            // break below and the date grouping rely on.
            bool more = t.Seek({m.KettoTorokuBango, m.NextOlderDate, std::string(), 0}, TSeekOption::AfterEq);
            for (; more && !t.Eof() && t.GetInt64("血統登録番号") == m.KettoTorokuBango; t.Next()) {
                const double date = t.GetDateTime("調教年月日").Value;
                // Runs on or after race day don't belong to the preparation, and in date order
                // nothing usable can follow.
                if (date >= race_.KaisaiDate.Value) break;
                // Begins at the oldest race displayed, limited by both the setting and the horse's
                // history. With races on day 100 (index 0) and day 70 (index 1), training on day
                // 80 moves to index 0 and column 4; training on day 110 ends at -1 and column 3. A
                // run on the race day itself stays with that race, and entries without a date are
                // passed over.
                int idx = std::min<int>(n, static_cast<int>(m.Seiseki.size())) - 1;
                // Move from the oldest past race to newer ones while training came after them.
                while (idx >= 0 && (m.Seiseki[static_cast<size_t>(idx)].KaisaiDate.Value == 0 ||
                                    date > m.Seiseki[static_cast<size_t>(idx)].KaisaiDate.Value))
                    --idx;
                const int col = idx + 4;
                // A grid with fewer columns than the settings call for skips the run instead of
                // writing past its end.
                if (col >= chokyo_.ColCount()) continue;
                const int centre = t.GetInteger("トレセン区分");
                int32_t laps[4], times[4];
                for (int f = 1; f <= 4; ++f) {
                    laps[f - 1] = t.GetInteger("ラップタイム" + std::to_string(f));
                    times[f - 1] = t.GetInteger("ハロンタイム合計" + std::to_string(f));
                }
                html[static_cast<size_t>(col)] += MakeHanroLine(centre, laps, times, prev, date) + "<BR>";
                // The column depends on the date alone, so a run in a new column has a new date
                // too and each column begins with a dated line.
                prev = date;
            }
            for (int col = 3; col < chokyo_.ColCount(); ++col) {
                TRichCell& cell = chokyo_.Cell(col, r);
                cell.Lines = ParseRichText("<body>" + html[static_cast<size_t>(col)] + "</body>");
                cell.Face = kGothic;
            }
        }
        // In this mode the row height follows the fullest training cell, at 12 pixels per line
        // plus 5: six lines give 77. It has to run after the cells are filled, as it counts their
        // lines.
        if (gConfig->ChokyoHyojiHoho == 0)
            for (int r = 1; r <= race_.TorokuTosu; ++r) {
                size_t lines = 1;
                for (int col = 3; col < chokyo_.ColCount(); ++col)
                    lines = std::max(lines, chokyo_.Cell(col, r).Lines.size());
                chokyo_.SetRowHeight(r, static_cast<int>(lines) * 12 + 5);
            }
        chokyo_.EndUpdate();
        view_.PumpMessages();
    } catch (const std::exception& e) {
        // Opening the table happens inside the update here, so a failure there must also close it
        // before being reported.
        if (chokyo_.Updating()) chokyo_.EndUpdate();
        Report("出馬表 - 坂路調教ページ表示", e);
    }
}
