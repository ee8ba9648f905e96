#pragma once
// The core of the two bet-history searches (normal bets and WIN5) and of
// their windows. A family derives from TShushiKanriCore and gives:
//  - TShushiFamily: its log name and how a day-file line is keyed;
//  - BeginDay and JudgeLine: how the lines of one day file are settled;
//  - Search, RaceRows, GokeiRow, RaceCount, DetailRowsAt and SortDetail:
//    its conditions, records and grid texts.
// The core reads the day files of a period into Work (ReadMonthData,
// ReadRirekiFile), and the window core (TfrmShushiKanriCore) shows any
// family through the calls above.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Numeric.h"

// Entry fields a failed check gives the focus to.
enum class TShushiField { None, YY1, MM1, DD1, YY2, MM2, DD2, Kyori1, Kyori2, Tosu1, Tosu2 };

// The window's conditions. Optional codes are empty while the blank item is
// chosen. The WIN5 window has the dates only.
struct TShushiJoken {
    std::string YY1, MM1, DD1, YY2, MM2, DD2;
    bool DateRange = false;
    int Hoho = 0;           // 0 日付, 1 詳細
    std::string Area;       // "", "中央", "地方"
    std::string JomeiCode;  // empty: no course
    std::optional<std::string> GradeCode, KigoCode;
    std::optional<int> JuryoCode, ShubetsuCode, JokenCode, WeatherCode;
    bool TrackDetail = false;
    int TrackIndex = 0;              // coarse: 1 芝, 2 ダート, 3 障害
    std::optional<int> TrackCode;    // detailed
    std::optional<int> BabaCode;
    std::string Kyori1, Kyori2, Tosu1, Tosu2;
    bool KyoriRange = false, TosuRange = false;
    int Kakeshiki = 0;  // 0 すべて, else the bet type
};

// An entry field: -1 input error, 0 absent (empty or "*"), else its number.
int ShushiFieldValue(const std::string& text);
// The date check of the bet-history windows: the start and end dates of the
// search, or -900 after the warning box with the field at fault in focus.
int CheckShushiDates(const TShushiJoken& joken, TDateTime& startDate, TDateTime& endDate, TShushiField& focus);

// Grid texts.
using TGridRow = std::vector<std::string>;
// For each grid of a bet-history window, rows that hold the widest text each
// column can take: the windows make their columns wide enough for them.
struct TShushiLargestRows {
    std::vector<TGridRow> Race, Detail, Gokei;
};
// The totals row: count (races or days), stake, refund, net stake, payout,
// balance, hit rate (hits of the counted ones) and return rate.
TGridRow ShushiGokeiRow(int64_t count, int64_t tekichu, int64_t tekichuBase, int64_t konyu, int64_t henkan,
                        int64_t haraimodoshi);
// The hit mark of a ticket: "○" settled and paid, "×" settled without, empty unsettled.
const char* ShushiHitMark(int kakutei, int64_t haraimodoshi);
// A ticket added to the sums of its race or day; a sum that overflows throws.
template <typename TSum, typename TTicket>
void AddShushiTicket(TSum& sum, const TTicket& d) {
    sum.Kensu = CheckedAdd(sum.Kensu, decltype(sum.Kensu){1});
    sum.Tensu = CheckedAdd(sum.Tensu, d.Tensu);
    sum.Konyu = CheckedAdd(sum.Konyu, d.Konyu);
    sum.Henkan = CheckedAdd(sum.Henkan, d.Henkan);
    sum.Haraimodoshi = CheckedAdd(sum.Haraimodoshi, d.Haraimodoshi);
    if (d.Haraimodoshi > 0) sum.Tekichu = 1;
    if (d.Kakutei == 1) sum.Kakutei = 1;
}
// One row per entry up to the first without a date (the end mark).
template <typename TEntry, typename TMakeRow>
std::vector<TGridRow> ShushiRowsToEnd(const std::vector<TEntry>& entries, TMakeRow makeRow) {
    std::vector<TGridRow> rows;
    for (const TEntry& e : entries) {
        if (e.RaceDate.empty()) break;
        rows.push_back(makeRow(e));
    }
    return rows;
}
// The box of a search that found no ticket.
void ShowShushiNothingFound();

struct TShushiFamily {
    const char* LogName;  // "投票履歴", "投票履歴WIN5": the failures' operations begin with it
    size_t KeyFields;     // fields from 5 on (1-3) that make field 0 of a work line: its sort key
};

class TShushiKanriCore {
public:
    // tohyoDir: the TohyoLog folder.
    TShushiKanriCore(const TShushiFamily& family, std::string tohyoDir);
    virtual ~TShushiKanriCore() = default;

    // A search from the conditions: 0 when there is something to show.
    virtual int Search(const TShushiJoken& joken) = 0;
    virtual std::vector<TGridRow> RaceRows() const = 0;
    virtual TGridRow GokeiRow() const = 0;  // empty when nothing was found
    virtual size_t RaceCount() const = 0;
    // The sorted tickets of one row of RaceRows.
    virtual std::vector<TGridRow> DetailRowsAt(size_t race) const = 0;
    // The sort of a click on the detail grid's bet column.
    virtual void SortDetail(std::vector<TGridRow>& rows) const = 0;

    // Every file prefix + yyyymmdd + ".txt" of one month folder dated from
    // start to end ("yyyymmdd"), in date order.
    void ReadMonthData(int year, int month, const std::string& prefix, const std::string& start,
                       const std::string& end);
    // One day file settled (written back through a rename when a line
    // changed) and its lines added to Work.
    void ReadRirekiFile(const std::string& ymd, const std::string& prefix);

    TShushiField Focus = TShushiField::None;  // the field at fault after -900
    TDateTime StartDate, EndDate;
    std::vector<std::string> Work;

protected:
    // Before the lines of a day file are settled; whether settled lines go
    // back to the file. A throw skips the day (reported).
    virtual bool BeginDay(const std::string& ymd, const std::string& path);
    // A line settled, or the same text when nothing changed.
    virtual std::string JudgeLine(const std::string& line) = 0;

    // The dates checked into StartDate and EndDate: 0, or -900.
    int CheckDates(const TShushiJoken& joken) { return CheckShushiDates(joken, StartDate, EndDate, Focus); }
    // The day files of every month from StartDate to EndDate, each month's
    // in the order of prefixes.
    void ReadPeriod(std::initializer_list<const char*> prefixes);
    // A failure of the step named what, under the family's log name.
    void Report(const char* what, const std::string& message) const;
    void ClearWork();

    const TShushiFamily& family_;
    const std::string dir_;
};
