/*
 * Turns each runner's past races into the race card's rich-text cells: it tests them against the
 * chosen filter, lays them out from column P9 on and in the comment grid, then sets background and
 * border. Show does this in one pass and keeps, for each row, a list of which past race stands in
 * which column. The lookups by column and row, the colours and the borders all go back through
 * that list, so Show has to run before they can answer for a race. Display settings are read from
 * gConfig at the time of use, so a changed setting takes effect at the next Show. The function at
 * the end fills the comment page and makes sure the past races have been read first.
 */
#include "screens/ClassDenmaSeisekiCells.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/JisCode.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "race/ClassRace.h"
#include "screens/ClassDenmaGrids.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

constexpr int32_t clBlack = 0;
constexpr int32_t clWhite = 0xFFFFFF;
// Red sits in the low byte, as in Windows colour values, so 0x0000FF is red and not blue.
constexpr int32_t clRed = 0x0000FF;
constexpr const char* kPGothic = "ＭＳ Ｐゴシック";

// vsnprintf returns the length the whole text would need, so the copy is capped at the 127
// characters that fit. Longer text is cut, and a format error gives an empty string.
std::string Fmt(const char* format, ...) {
    char buf[128];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return n < 0 ? std::string() : std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

bool ToInt(const std::string& s, int32_t& v) { return TryStrToInt32(JTrim(s), v); }

// Text that does not convert counts as 0, which as a finishing place means none of the first
// three.
int IntOf(const std::string& s) {
    int32_t v = 0;
    return ToInt(s, v) ? v : 0;
}

std::string Html(int32_t color) { return ColorToHtml(static_cast<uint32_t>(color)); }

// Data text inside the cells' markup.
std::string Esc(const std::string& s) {
    // Only < and & can start a tag or an entity, so > may stay as it is. Working character by
    // character keeps the & of an inserted entity from being escaped again.
    if (s.find_first_of("<&") == std::string::npos) return s;
    std::string out;
    for (char ch : s) {
        if (ch == '<') out += "&lt;";
        else if (ch == '&') out += "&amp;";
        else out += ch;
    }
    return out;
}

std::string Colored(const std::string& htmlColor, const std::string& html) {
    return "<font color=\"" + htmlColor + "\">" + html + "</font>";
}

bool IsBanei(const TSeisekiCell& c) { return c.Kyori == 200; }

// The finishing text full-width and bold, coloured for the first three.
std::string Chakujun(const TSeisekiCell& c) {
    const TConfig& cf = *gConfig;
    const int place = IntOf(c.ChakujunText);
    const int32_t color = place == 1   ? cf.DenmaCellChakujunColor1
                          : place == 2 ? cf.DenmaCellChakujunColor2
                          : place == 3 ? cf.DenmaCellChakujunColor3
                                       : clBlack;
    return std::string("<font face=\"") + kPGothic + "\" color=\"" + Html(color) + "\"><b>" +
           Esc(ToZenkaku(c.ChakujunText)) + "</b></font>";
}

// Value B full-width and bold, red from the race's border on.
std::string ValueB(const TRace& race, const TSeisekiCell& c) {
    int32_t v = 0;
    // The border value itself already counts as high; a value that is not a number is never red.
    const bool high = ToInt(c.BachuValue, v) && v >= race.BachuRaceValue;
    return std::string("<font face=\"") + kPGothic + "\"" + (high ? " color=\"#FF0000\"" : "") + "><b>" +
           Esc(ToZenkaku(c.BachuValue)) + "</b></font>";
}

// Padding to four characters keeps the text after it aligned in the fixed-width cell font: 200
// takes as much room as 1600.
std::string Kyori(const TSeisekiCell& c) { return Fmt("%4d", c.Kyori); }

// The four comparisons of a past race with the race shown.
struct TCompare {
    bool SameKyori, NearKyori, SameTrack, SameCourse;
};

// Both ends of the tolerance count as near: for a race of 1600 and a tolerance of 200, 1400 and
// 1800 are near and 1300 is not. Tracks are compared by kind, so different track codes of one kind
// are the same track.
TCompare Compare(const TRace& race, const TSeisekiCell& c, int tolerance) {
    return {c.Kyori == race.Kyori, race.Kyori - tolerance <= c.Kyori && c.Kyori <= race.Kyori + tolerance,
            TrackKind(c.TrackCode) == TrackKind(race.TrackCode), c.KeibajoCode == race.KeibajoCode};
}

int32_t KyakushitsuBack(int style) {
    const TConfig& c = *gConfig;
    const int32_t colors[4] = {c.KyakushitsuBackColor1, c.KyakushitsuBackColor2, c.KyakushitsuBackColor3,
                               c.KyakushitsuBackColor4};
    // The range check guards the array index; a style outside 1 to 4 gets white.
    return style >= 1 && style <= 4 ? colors[style - 1] : clWhite;
}

}  // namespace

TDenmaSeisekiCells::TDenmaSeisekiCells(TRace& race, const TDenmaGrids& grids, TGridCells& main, TGridCells& comment)
    : race_(race), grids_(grids), main_(main), comment_(comment) {}

// The order runs in step with the Filter cases in Matches, so an item added or moved here needs
// the same change there. For a race of 1600 with a filter distance of 200, the third item ends in
// 1400～1800.
std::vector<std::string> TDenmaSeisekiCells::FilterItems(const TRace& race) {
    const std::string t = TrackTypeName(race.TrackCode);
    const int d = race.Kyori;
    const int k = gConfig->DenmaCellFilterKyori;
    const std::string course = KeibajoName(race.KeibajoCode);
    return {"全表示",
            t,
            t + std::to_string(d - k) + "～" + std::to_string(d + k),
            t + std::to_string(d),
            course + t,
            course + t + std::to_string(d),
            t + " 重・不良",
            "ペース（S）",
            "ペース（M）",
            "ペース（H）",
            "脚質（逃げ）",
            "脚質（先行）",
            "脚質（差し）",
            "脚質（追込）",
            "脚質（ALL）"};
}

bool TDenmaSeisekiCells::Matches(const TRace& race, const TSeisekiCell& c, int item) {
    const TCompare x = Compare(race, c, gConfig->DenmaCellFilterKyori);
    switch (item) {
        case FilterTrack: return x.SameTrack;
        case FilterNearKyori: return x.SameTrack && x.NearKyori;
        case FilterKyori: return x.SameTrack && x.SameKyori;
        case FilterCourse: return x.SameTrack && x.SameCourse;
        case FilterCourseKyori: return x.SameTrack && x.SameKyori && x.SameCourse;
        // Codes above 2 are 重 and 不良.
        case FilterHeavy: return x.SameTrack && c.BabaCode > 2;
        case FilterPaceS: return c.BachuMark == "S";
        case FilterPaceM: return c.BachuMark == "M";
        case FilterPaceH: return c.BachuMark == "H";
        case FilterNige:
        case FilterSenko:
        case FilterSashi:
        // Relies on the four style filters being consecutive and in the order of the style codes:
        // FilterNige gives 1, FilterOikomi gives 4.
        case FilterOikomi: return c.Kyakushitsu == item - FilterNige + 1;
        default: return true;  // 全表示, 脚質（ALL）
    }
}

int TDenmaSeisekiCells::CellCount() const { return std::max<int>(0, gConfig->DenmaCellDspCount); }

void TDenmaSeisekiCells::Show() {
    const TConfig& cf = *gConfig;
    const int n = CellCount();
    const int p8 = grids_.Col(P8), p9 = grids_.Col(P9);
    // Row 0 is the header, so a grid of 13 rows takes 12 runners at most. Row numbers serve
    // directly as indexes into Members and lists_, which is why lists_ gets one entry more than
    // there are rows.
    const int rows = std::min<int>(race_.TorokuTosu, main_.RowCount() - 1);
    lists_.assign(static_cast<size_t>(std::max(0, rows)) + 1, {});
    main_.BeginUpdate();
    comment_.BeginUpdate();
    // The content goes; the grid's layout of the cell (font, wrapping,
    // alignment) stays, as the pages set it once per load.
    auto empty = [](TRichCell& c) {
        TRichCell fresh;
        fresh.Face = c.Face;
        fresh.Size = c.Size;
        fresh.WordWrap = c.WordWrap;
        fresh.Align = c.Align;
        fresh.VAlign = c.VAlign;
        c = std::move(fresh);
    };
    // All past columns are emptied before filling, because a stricter filter fills fewer of them
    // and the earlier races would stay visible in the rest.
    for (int r = 1; r <= rows; ++r) {
        for (int col = p9; col < std::min(p9 + n, main_.ColCount()); ++col) empty(main_.Cell(col, r));
        for (int col = 3; col < std::min(n + 3, comment_.ColCount()); ++col)
            if (r < comment_.RowCount()) empty(comment_.Cell(col, r));
    }
    for (int r = 1; r <= rows; ++r) {
        TMemberInfo& m = race_.Members[r];
        const int cells = std::min<int>(n, static_cast<int>(m.Seiseki.size()));
        for (int k = 0; k < cells; ++k) {
            TSeisekiCell& c = m.Seiseki[static_cast<size_t>(k)];
            if (c.KeibajoCode.empty()) continue;
            // The flag is stored with the past race since CellColor reads it later, when matches
            // are marked by colour instead of hiding the others.
            c.DspFlag = Matches(race_, c, item_) ? 1 : 0;
        }
        m.SeisekiDspCount = 0;
        std::vector<int>& list = lists_[static_cast<size_t>(r)];
        for (int k = 0; k < cells; ++k) {
            const TSeisekiCell& c = m.Seiseki[static_cast<size_t>(k)];
            if (c.KeibajoCode.empty()) break;
            // With setting 0 the races that fail the filter are dropped and the rest close up: if
            // entries 0, 2 and 3 match, they stand in P9, P9+1 and P9+2 and the list holds 0, 2,
            // 3. With other settings each race keeps its place.
            if (cf.DenmaCellFilterKubun == 0 && c.DspFlag == 0) continue;
            const int col = p9 + m.SeisekiDspCount;
            if (col < main_.ColCount()) SetRichText(main_.Cell(col, r), CellText(race_, c));
            const int ccol = 3 + m.SeisekiDspCount;
            if (ccol < comment_.ColCount() && r < comment_.RowCount()) comment_.Cell(ccol, r).SetText(c.Comment);
            // Recorded even when the grid has no such column, so that a position in the list
            // always equals the offset from P9.
            list.push_back(k);
            ++m.SeisekiDspCount;
        }
    }
    // Past cells' look, and the borders from column P8 on.
    for (int r = 1; r <= rows; ++r)
        for (int col = p8; col < main_.ColCount(); ++col) {
            // This has to come after the filling: colour and border look the cell up through the
            // lists and treat a cell without text as showing nothing.
            TRichCell& cell = main_.Cell(col, r);
            if (col >= p9) {
                cell.Background = CellColor(col, r);
                cell.Face = "ＭＳ ゴシック";
            }
            cell.RightBorder = CellBorder(col, r);
        }
    comment_.EndUpdate();
    main_.EndUpdate();
}

const std::vector<int>& TDenmaSeisekiCells::ColumnList(int row) const {
    // Rows out of range share one empty list, so callers need no check of their own. The returned
    // reference refers to lists_, which the next Show rebuilds.
    static const std::vector<int> none;
    return row >= 0 && static_cast<size_t>(row) < lists_.size() ? lists_[static_cast<size_t>(row)] : none;
}

// Translates a grid column into an index in the runner's history, or -1 when no past race is shown
// there. With a list of 0, 2, 3, column P9+1 gives 2, so the result must not be taken for a column
// offset.
int TDenmaSeisekiCells::CellIndexAt(int col, int row) const {
    const int k = col - grids_.Col(P9);
    const std::vector<int>& list = ColumnList(row);
    if (k < 0 || static_cast<size_t>(k) >= list.size() || row > race_.TorokuTosu) return -1;
    const int index = list[static_cast<size_t>(k)];
    const TMemberInfo& m = race_.Members[row];
    // The list dates from the last Show, so the index is checked against the history as it stands
    // now.
    if (static_cast<size_t>(index) >= m.Seiseki.size() || m.Seiseki[static_cast<size_t>(index)].KeibajoCode.empty())
        return -1;
    // The grid may have been cleared since (a new load).
    if (col >= main_.ColCount() || row >= main_.RowCount() || main_.Cell(col, row).Lines.empty()) return -1;
    return index;
}

// The pointer leads into the runner's history and must not be kept across a reload of the race.
const TSeisekiCell* TDenmaSeisekiCells::ShownCell(int col, int row) const {
    const int k = CellIndexAt(col, row);
    return k < 0 ? nullptr : &race_.Members[row].Seiseki[static_cast<size_t>(k)];
}

std::optional<TKakoRaceRef> TDenmaSeisekiCells::KakoRaceAt(int col, int row) const {
    const TSeisekiCell* c = ShownCell(col, row);
    if (c == nullptr) return std::nullopt;
    return TKakoRaceRef{c->KaisaiDate, c->KeibajoCode, c->RaceNo, c->DataKubun};
}

int32_t TDenmaSeisekiCells::CellColor(int col, int row) const {
    const TSeisekiCell* c = ShownCell(col, row);
    if (c == nullptr) return clWhite;
    const TConfig& cf = *gConfig;
    // Marking by filter takes precedence over the general background setting, but only while a
    // filter is chosen.
    if (cf.DenmaCellFilterKubun == 1 && item_ != FilterAll) {
        // The comparisons depend on the order of the Filter values: track, distance, course and
        // pace filters first, then the four styles. What remains is 脚質（ALL）, which colours each
        // race by its own style.
        if (item_ <= FilterPaceH) return c->DspFlag != 0 ? cf.DenmaCellFilterColor : clWhite;
        if (item_ <= FilterOikomi)
            return c->Kyakushitsu == item_ - FilterNige + 1 ? KyakushitsuBack(c->Kyakushitsu) : clWhite;
        return KyakushitsuBack(c->Kyakushitsu);
    }
    switch (cf.DenmaCellBackColorKubun) {
        case 1:
            switch (c->KakuteiChakujun) {
                case 1: return cf.DenmaCellBackColorChakujun1;
                case 2: return cf.DenmaCellBackColorChakujun2;
                case 3: return cf.DenmaCellBackColorChakujun3;
                default: return clWhite;
            }
        case 2: {
            // Nearness here is a fixed 200, independent of the filter's distance setting.
            const TCompare x = Compare(race_, *c, 200);
            bool holds = false;
            switch (cf.DenmaCellBackColorJokenOption) {
                case 0: holds = x.SameKyori; break;
                case 1: holds = x.SameTrack; break;
                case 2: holds = x.SameTrack && x.NearKyori; break;
                case 3: holds = x.SameKyori && x.SameTrack; break;
                case 4: holds = x.NearKyori && x.SameTrack && x.SameCourse; break;
                case 5: holds = x.SameKyori && x.SameTrack && x.SameCourse; break;
                default: break;
            }
            return holds ? cf.DenmaCellBackColorJoken : clWhite;
        }
        default: return clWhite;
    }
}

int32_t TDenmaSeisekiCells::CellBorder(int col, int row) const {
    const int p8 = grids_.Col(P8), p9 = grids_.Col(P9);
    // The header, rows beyond the runners and the grid's last column keep the default border.
    if (row < 1 || row > race_.TorokuTosu || col < p8 || col > main_.ColCount() - 2) return clDefault;
    const TMemberInfo& m = race_.Members[row];
    const int span = gConfig->DenmaCellShussoSpan2;
    if (col < p9) {
        // Before the first past column: the rest up to the race shown. No red
        // line here: the race shown has no interval of its own to warn about.
        if (col != p8 || ColumnList(row).empty() || m.Seiseki.empty()) return clDefault;
        return m.Seiseki[0].KankakuNext >= span ? clBlack : clDefault;
    }
    const int k = CellIndexAt(col, row);
    // The last past race that can be shown has no line to its right.
    if (k < 0 || k == CellCount() - 1) return clDefault;
    const int32_t d = m.Seiseki[static_cast<size_t>(k)].KankakuPrev;
    // The long gap is tested first and so wins over red. With a span of 10, a gap of 12 gives
    // black, 5 gives red and 9 gives none; a negative gap gives none, and entry 0 is never red.
    if (d >= span) return clBlack;
    if (d >= 0 && d < 9 && k != 0) return clRed;
    return clDefault;
}

std::string TDenmaSeisekiCells::CellText(const TRace& race, const TSeisekiCell& cell) {
    return gConfig->DenmaCellFormat == 2 ? CompactText(race, cell) : DetailedText(race, cell);
}

// Builds three lines: race and finishing place, then conditions and times, then jockey, weights
// and value B. Data text passes through Esc before it meets the markup.
std::string TDenmaSeisekiCells::DetailedText(const TRace& race, const TSeisekiCell& c) {
    const bool banei = IsBanei(c);
    const std::string going = banei ? std::string("　") : JCopy(BabaName(c.BabaCode), 1, 1);
    std::string h = Colored(Html(gConfig->GetMarkRankColor(c.RaceMarkRank)),
                            Esc(c.JomeiRyakusho + going + c.DateText + c.RaceRyakusho + Fmt("%.2d", c.Umaban) + " " +
                                c.TosuText + "頭 ")) +
                    Chakujun(c) + "<br>";
    // A missing pace mark still takes one character, so the times after it do not shift.
    const std::string pace = c.BachuMark.empty() || c.BachuMark == " " ? std::string(" ") : c.BachuMark;
    h += Esc(c.ClassText + TrackTypeName(c.TrackCode) + Kyori(c) + pace + c.TimeSaText + c.NinkiText + c.Agari3FText +
             " " + JTrim(c.BlinkerText) + JTrim(c.BachuText)) +
         "<br>";
    std::string weight = c.BataijuText;
    std::string corner = c.CornerText;
    if (banei) {
        int32_t w = 0;
        // The body weight text is read as hexadecimal here: 3E8 becomes 1000. Text that does not
        // convert shows as 0000.
        weight = Fmt("%04d", TryHexToInt32(JTrim(c.BataijuText), w) ? w : 0);
        corner = "  " + Fmt("%.1f", c.Suibun) + "%";
    }
    h += Esc(c.KishuName + Fmt(banei ? "%4.0f" : "%4.1f", c.Futanjuryo) + " " + weight + corner + " ") +
         ValueB(race, c);
    return h;
}

// Going and pace are not written out but carried by colour: going on the racecourse name, pace on
// the whole second line. Grey stands for an unknown value of either.
std::string TDenmaSeisekiCells::CompactText(const TRace& race, const TSeisekiCell& c) {
    static const char* const goingColors[4] = {"#000000", "#0000FF", "#009900", "#FF0000"};  // 良 稍重 重 不良
    const std::string going = c.BabaCode >= 1 && c.BabaCode <= 4 ? goingColors[c.BabaCode - 1] : "#666666";
    const std::string mark = JTrim(c.BachuMark);
    const std::string pace = mark == "H" ? "#FF0000" : mark == "M" ? "#000000" : mark == "S" ? "#0000FF" : "#666666";
    std::string h = Colored(going, Esc(c.JomeiRyakusho)) + Esc(c.DateText + " ") + Chakujun(c) + "<br>";
    h += Colored(pace, Esc(c.ClassText + TrackTypeName(c.TrackCode) + Kyori(c))) + "<br>";
    h += Esc(c.KishuName + " ") + ValueB(race, c);
    return h;
}

void ShowDenmaCommentPage(TDenmaPresenter& presenter, TDenmaGrids& grids, TDenmaGridsView& view) {
    try {
        TRace& race = presenter.Race();
        // A failed read returns with the flag still unset, so the next visit to the page tries
        // again.
        if (!presenter.KakoSeisekiRead) {
            // An unknown product has no past performances to read, as on the main page.
            if (presenter.SisuIndex() >= 0 && race.ReadKakoSeiseki(presenter.SisuIndex()) != 0) return;
            presenter.KakoSeisekiRead = true;
            grids.ShowSeisekiCells();
        }
        if (!presenter.BasicInfoShown) {
            grids.ShowBasicInfo();
            presenter.BasicInfoShown = true;
        }
        TGridCells& comment = grids.Comment();
        const int rows = std::min<int>(race.TorokuTosu, comment.RowCount() - 1);
        for (int r = 1; r <= rows; ++r) {
            comment.Cell(0, r).SetInt(race.Members[r].Wakuban);
            // The row number is itself the runner's number, as Members is indexed from 1.
            comment.Cell(1, r).SetInt(r);
        }
        if (rows >= 1) comment.Changed(0, 1, 1, rows);
        view.PumpMessages();
    } catch (const std::exception& e) {
        // An exception ends here and is only logged, so the page may stay partly filled while the
        // card goes on.
        if (gErrorLog != nullptr) gErrorLog->Error(-999, "出馬表 - コメントページ表示", e.what(), "");
    }
}
