#pragma once
// The bet-history search: the entered conditions, the day files read and
// settled, the race and ticket entries summed, and the grid texts. The
// window (FormShushiKanri) only copies its controls in and the rows out.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "race/UnitRaceLists.h"
#include "voting/ClassShushiKanri.h"

class TDatabase;

// Entry fields a failed check gives the focus to.
enum class TShushiField { None, YY1, MM1, DD1, YY2, MM2, DD2, Kyori1, Kyori2, Tosu1, Tosu2 };

// The window's conditions. Optional codes are empty while the blank item is chosen.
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

// The lists of the condition panel with the code of every item.
struct TShushiKanriLists {
    TRaceList Area, Jomei, Grade, Juryo, Shubetsu, Joken, Kigo, Track, Baba, Weather;
    std::vector<std::string> JomeiCodes = std::vector<std::string>(100);
    std::vector<std::string> GradeCodes, KigoCodes;
    std::vector<int> JuryoCodes, ShubetsuCodes, JokenCodes, TrackCodes, BabaCodes, WeatherCodes;
};

// The date check of the bet-history windows: the start and end dates of the
// search, or -900 after the warning box with the field at fault in focus.
int CheckShushiDates(const TShushiJoken& joken, TDateTime& startDate, TDateTime& endDate, TShushiField& focus);

// Fills every list from the code tables; an empty master stops with its box.
void SetComboItems(TShushiKanriLists& lists, bool trackDetail);
// The track list, coarse or from the track master (at most 30 rows);
// 0, or -900 when the master is empty or cannot be read.
int SetTrackItems(TShushiKanriLists& lists, bool detailed);
// The course list for the chosen area.
void SetJomeiItems(TShushiKanriLists& lists);
// Whether the going list is open for the chosen track.
bool BabaEnabledFor(bool detailed, int trackIndex, int trackCode);

// Method label and bet text of a ticket.
std::string GetHohoName(int kakeshiki, const std::string& hoshiki);
std::string MakeKaimeText(int kakeshiki, const std::string& hoshiki, const std::array<std::string, 3>& masks,
                          int multi);

// Grid texts.
using TGridRow = std::vector<std::string>;
// For each grid of a bet-history window, rows that hold the widest text each
// column can take: the windows make their columns wide enough for them.
struct TShushiLargestRows {
    std::vector<TGridRow> Race, Detail, Gokei;
};
inline constexpr int DetailSortColumn = 13;  // first of the five hidden sort columns
// Bet type, method ascending; masks descending (a lower horse number first).
void SortDetailRows(std::vector<TGridRow>& rows);

class TShushiKanriSearch {
public:
    // tohyoDir: the TohyoLog folder; settlement and payouts through kanri.
    TShushiKanriSearch(TShushiKanri& kanri, TDatabase& conRace, std::string tohyoDir);

    // Steps 2-6 of a search (the window logs the click, runs DivideLog and
    // guards the button): 0; -900/-902 after an input or empty-query
    // message; -1 when nothing was found (message shown); -999 on failure.
    int Search(const TShushiJoken& joken);
    TShushiField Focus = TShushiField::None;  // the field at fault after -900

    int CheckKensakuJoken(const TShushiJoken& joken);
    void ReadMonthData(int year, int month, int kind, const std::string& start, const std::string& end);
    void ReadRirekiFile(const std::string& ymd, int kind);
    int OpenRaceQuery(const TShushiJoken& joken);
    int LoadWork();
    int ExpandMeisai(int kakeshiki);
    void Clear();

    std::vector<TGridRow> RaceRows() const;
    TGridRow GokeiRow() const;  // empty when no race was found
    // The tickets of one race (date "yyyymmdd"), sorted.
    std::vector<TGridRow> DetailRows(const std::string& ymd, const std::string& course, int raceNo) const;
    // The rows of one race, one ticket and the totals as the grids show them.
    static TGridRow RaceRow(const _RaceBetInfo& r);
    static TGridRow DetailRow(const _DetailBetInfo& d);
    static TGridRow GokeiRow(const TShushiTotals& t);
    // Rows of the largest values the grids can show.
    static TShushiLargestRows LargestRows();

    TDateTime StartDate, EndDate;
    std::vector<std::string> Work;
    std::vector<_DetailBetInfo> Details;
    std::vector<_RaceBetInfo> Races;
    TShushiTotals Totals;
    // Races of the detail query not left out: yyyymmdd + course + two-digit race number.
    std::vector<std::string> RaceKeys;

private:
    TShushiKanri& kanri_;
    TDatabase& conRace_;
    std::string dir_;
};
