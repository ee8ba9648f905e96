/*
 * Checks the period typed into a search form and collects the voting history records that fall in
 * it. ReadPeriod walks the months, ReadMonthData picks the day files of a month and ReadRirekiFile
 * passes each line through JudgeLine, saves changed lines and appends the records to Work. Errors
 * are caught and logged per month and per day, so one bad file does not end the search. The
 * remaining functions turn totals into display text.
 */
#include "voting/UnitShushiKanriCore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/UiServices.h"
#include "voting/ClassShushiKanri.h"
#include "voting/UnitTohyoLog.h"

namespace {

void Box(const std::string& text, TMsgIcon icon) {
    UiServices().MessageBox(text, "QVVALMOR", icon, TMsgButtons::OK);
}

}  // namespace

// Three kinds of result: 0 for a blank field or "*" (no restriction), -1 for anything invalid,
// otherwise the number. A typed "0" counts as invalid, so 0 always means the field was left open.
int ShushiFieldValue(const std::string& text) {
    const std::string t = JTrim(text);
    if (t.empty() || t == "*") return 0;
    int32_t v = 0;
    if (!TryStrToInt32(t, v) || v <= 0) return -1;
    return v;
}

int CheckShushiDates(const TShushiJoken& j, TDateTime& startDate, TDateTime& endDate, TShushiField& focus) {
    struct TGroup {
        const std::string *Y, *M, *D;
        TShushiField FY, FM, FD;
    };
    // Shows the message, marks the field to return to and supplies the error code in one step;
    // focus stays untouched when all checks pass.
    auto fail = [&focus](const char* text, TShushiField field) {
        Box(text, TMsgIcon::Warning);
        focus = field;
        return -900;
    };
    int values[2][3] = {};
    const TGroup groups[2] = {{&j.YY1, &j.MM1, &j.DD1, TShushiField::YY1, TShushiField::MM1, TShushiField::DD1},
                              {&j.YY2, &j.MM2, &j.DD2, TShushiField::YY2, TShushiField::MM2, TShushiField::DD2}};
    // Without a range only the first group is checked, and what is typed in the second is ignored.
    for (int g = 0; g < (j.DateRange ? 2 : 1); ++g) {
        const TGroup& gr = groups[g];
        int& y = values[g][0];
        int& m = values[g][1];
        int& d = values[g][2];
        y = ShushiFieldValue(*gr.Y);
        if (y < 0) return fail("年を正しく指定して下さい", gr.FY);
        m = ShushiFieldValue(*gr.M);
        if (m < 0) return fail("月を正しく指定して下さい", gr.FM);
        // A smaller unit needs the larger ones: a day without year and month is reported for the
        // year first, because that test runs before the one for the month.
        if (m > 0 && y == 0) return fail("月を指定する場合は年の指定も必要です", gr.FY);
        d = ShushiFieldValue(*gr.D);
        if (d < 0) return fail("日を正しく指定して下さい", gr.FD);
        if (d > 0 && y == 0) return fail("日を指定する場合は年の指定も必要です", gr.FY);
        if (d > 0 && m == 0) return fail("日を指定する場合は月の指定も必要です", gr.FM);
    }
    // Without a range the first group supplies both ends: StartDateOf and EndDateOf get the same
    // three values, with 0 for the open fields. An error in the end date then has to point at the
    // first group.
    const int e = j.DateRange ? 1 : 0;
    if (!StartDateOf(values[0][0], values[0][1], values[0][2], startDate))
        return fail("日付の値が不正です", TShushiField::YY1);
    if (!EndDateOf(values[e][0], values[e][1], values[e][2], endDate))
        return fail("日付の値が不正です", e == 1 ? TShushiField::YY2 : TShushiField::YY1);
    return 0;
}

// The cells follow the fixed column order of the grid row. tekichuBase is the base of the hit rate
// and may differ from count. Mind the argument order: KaishuRitsuText takes henkan before konyu,
// ShushiText the other way round.
TGridRow ShushiGokeiRow(int64_t count, int64_t tekichu, int64_t tekichuBase, int64_t konyu, int64_t henkan,
                        int64_t haraimodoshi) {
    return {FormatThousands(count),
            FormatThousands(konyu),
            FormatThousands(henkan),
            ShomiKonyuText(konyu, henkan),
            FormatThousands(haraimodoshi),
            ShushiText(haraimodoshi, konyu, henkan),
            TekichuRitsuText(tekichu, tekichuBase),
            KaishuRitsuText(haraimodoshi, henkan, konyu)};
}

const char* ShushiHitMark(int kakutei, int64_t haraimodoshi) {
    // Empty unless kakutei is 1, so an undecided record is not shown as a miss.
    return kakutei != 1 ? "" : haraimodoshi >= 1 ? "○" : "×";
}

void ShowShushiNothingFound() { Box("該当する投票履歴データがありません", TMsgIcon::Information); }

TShushiKanriCore::TShushiKanriCore(const TShushiFamily& family, std::string tohyoDir)
    : family_(family), dir_(std::move(tohyoDir)) {}

void TShushiKanriCore::Report(const char* what, const std::string& message) const {
    if (gErrorLog) gErrorLog->Error(-999, std::string(family_.LogName) + " - " + what, "", message);
}

// ReadRirekiFile only appends to Work, so without this a second search would add to the records of
// the first.
void TShushiKanriCore::ClearWork() {
    Work.clear();
    Focus = TShushiField::None;
}

// Answers whether changed lines of the day may be written back to its file; here they may.
bool TShushiKanriCore::BeginDay(const std::string&, const std::string&) { return true; }

void TShushiKanriCore::ReadPeriod(std::initializer_list<const char*> prefixes) {
    const std::string start = FormatDateTime("yyyymmdd", StartDate);
    const std::string end = FormatDateTime("yyyymmdd", EndDate);
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    DecodeDate(StartDate, y1, m1, d1);
    DecodeDate(EndDate, y2, m2, d2);
    // Months are counted as year * 12 + month - 1, so the loop crosses a year end by itself:
    // December 2023 is 24287 and January 2024 is 24288, and / 12 and % 12 give year and month
    // back. A start after the end reads nothing.
    for (int ym = y1 * 12 + (m1 - 1); ym <= y2 * 12 + (m2 - 1); ++ym)
        for (const char* prefix : prefixes) ReadMonthData(ym / 12, ym % 12 + 1, prefix, start, end);
}

void TShushiKanriCore::ReadMonthData(int year, int month, const std::string& prefix, const std::string& start,
                                     const std::string& end) {
    try {
        char sub[16];
        std::snprintf(sub, sizeof sub, "/%.4d/%.2d", year, month);
        const std::string folder = dir_ + sub;
        // A month without a folder is normal and is not logged.
        if (!DirectoryExists(folder)) return;
        std::vector<std::string> dates;
        for (const auto& entry : std::filesystem::directory_iterator(ToPath(folder))) {
            const std::string name = PathToString(entry.path().filename());
            // The length test comes first: it guarantees the eight date characters and the ".txt"
            // that the following cuts rely on.
            if (name.size() < prefix.size() + 8 + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
                name.compare(name.size() - 4, 4, ".txt") != 0)
                continue;
            const std::string ymd = name.substr(prefix.size(), 8);
            // Comparing as text gives date order, because year, month and day stand in that order
            // with fixed widths.
            if (ymd >= start && ymd <= end) dates.push_back(ymd);
        }
        // A directory is listed in no guaranteed order; sorting puts the records into Work by date
        // within the month and prefix.
        std::sort(dates.begin(), dates.end());
        for (const std::string& ymd : dates) ReadRirekiFile(ymd, prefix);
    } catch (const std::exception& e) {
        Report("月データ読込", e.what());
    }
}

void TShushiKanriCore::ReadRirekiFile(const std::string& ymd, const std::string& prefix) {
    try {
        const std::string path = TohyoRirekiDayFile(dir_, prefix, ymd);
        if (!FileExists(path)) return;
        std::string bytes;
        if (!ReadFileBytes(path, bytes)) throw EInOutError("読み込めません : " + path);
        std::vector<std::string> lines = SplitLines(bytes);
        if (lines.empty()) return;
        // Asked once per day before any line is judged. With false the judged lines still reach
        // Work, but the file stays as it was.
        const bool writeBack = BeginDay(ymd, path);
        bool changed = false;
        for (std::string& line : lines) {
            if (line.empty()) continue;
            std::string judged = JudgeLine(line);
            if (judged != line) {
                line = std::move(judged);
                changed = changed || writeBack;
            }
        }
        // Through a temporary file and a rename, and only when a line changed.
        if (changed) WriteFileAtomic(path, JoinLinesCrLf(lines));
        for (const std::string& line : lines) {
            if (line.empty()) continue;
            std::vector<std::string> f = SplitTohyoRecord(line);
            // Eight fields cover the key below as long as KeyFields is at most 3, since the key
            // starts at index 5.
            if (f.size() < 8) throw EConvertError("投票履歴の項目が足りません : " + line);
            std::string key;
            for (size_t i = 5; i < 5 + family_.KeyFields; ++i) key += f[i];
            // The key replaces field 0 only in the copy for Work; the file was written above with
            // its own field 0. With KeyFields 2 the key is f[5] and f[6] joined without a
            // separator.
            f[0] = std::move(key);
            Work.push_back(JoinTohyoRecord(f));
        }
    } catch (const std::exception& e) {
        Report("投票履歴データ読込", e.what());
    }
}
