#pragma once
// The bet-history search: the entered conditions, the day files read and
// settled, the race and ticket entries summed, and the grid texts. The
// window (FormShushiKanri) only copies its controls in and the rows out.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "race/UnitRaceLists.h"
#include "voting/ClassShushiKanri.h"
#include "voting/UnitShushiKanriCore.h"

class TDatabase;

// The lists of the condition panel with the code of every item.
struct TShushiKanriLists {
    TRaceList Area, Jomei, Grade, Juryo, Shubetsu, Joken, Kigo, Track, Baba, Weather;
    std::vector<std::string> JomeiCodes = std::vector<std::string>(100);
    std::vector<std::string> GradeCodes, KigoCodes;
    std::vector<int> JuryoCodes, ShubetsuCodes, JokenCodes, TrackCodes, BabaCodes, WeatherCodes;
};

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

inline constexpr int DetailSortColumn = 13;  // first of the five hidden sort columns
// Bet type, method ascending; masks descending (a lower horse number first).
void SortDetailRows(std::vector<TGridRow>& rows);

class TShushiKanriSearch : public TShushiKanriCore {
public:
    // tohyoDir: the TohyoLog folder; settlement and payouts through kanri.
    TShushiKanriSearch(TShushiKanri& kanri, TDatabase& conRace, std::string tohyoDir);

    // Steps 2-6 of a search (the window logs the click, runs DivideLog and
    // guards the button): 0; -900/-902 after an input or empty-query
    // message; -1 when nothing was found (message shown); -999 on failure.
    int Search(const TShushiJoken& joken) override;

    int CheckKensakuJoken(const TShushiJoken& joken) { return CheckDates(joken); }
    int OpenRaceQuery(const TShushiJoken& joken);
    int LoadWork();
    int ExpandMeisai(int kakeshiki);
    void Clear();

    std::vector<TGridRow> RaceRows() const override;
    TGridRow GokeiRow() const override;  // empty when no race was found
    size_t RaceCount() const override { return Races.size(); }
    std::vector<TGridRow> DetailRowsAt(size_t race) const override;
    void SortDetail(std::vector<TGridRow>& rows) const override { SortDetailRows(rows); }
    // The tickets of one race (date "yyyymmdd"), sorted.
    std::vector<TGridRow> DetailRows(const std::string& ymd, const std::string& course, int raceNo) const;
    // The rows of one race, one ticket and the totals as the grids show them.
    static TGridRow RaceRow(const _RaceBetInfo& r);
    static TGridRow DetailRow(const _DetailBetInfo& d);
    static TGridRow GokeiRow(const TShushiTotals& t);
    // Rows of the largest values the grids can show.
    static TShushiLargestRows LargestRows();

    std::vector<_DetailBetInfo> Details;
    std::vector<_RaceBetInfo> Races;
    TShushiTotals Totals;
    // Races of the detail query not left out: yyyymmdd + course + two-digit race number.
    std::vector<std::string> RaceKeys;

protected:
    std::string JudgeLine(const std::string& line) override { return kanri_.JudgeTekichu(line); }

private:
    TShushiKanri& kanri_;
    TDatabase& conRace_;
};
