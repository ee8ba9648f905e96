#pragma once
// The box, formation and wheel vote list: the lines the race card hands
// over (one bet of many combinations each), their stakes, the total of the
// ticked lines, the account figures and the vote of the ticked lines through
// the selected JRA account or Rakuten. The window is a view over this.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "strategy/ClassBakenNavi.h"
#include "voting/ClassTohyoKaime.h"

inline constexpr const char* PackTohyoCaption = "ボックス・フォーメーション・流し 投票";

// Grid columns; 9-17 are hidden.
enum TPackCol : int {
    PackColNo, PackColSelect, PackColDate, PackColBasho, PackColRace, PackColKaime, PackColTensu, PackColTanka,
    PackColGokei, PackColRaceDate, PackColCourse, PackColRaceNo, PackColKakeshiki, PackColHoshiki, PackColMask1,
    PackColMask2, PackColMask3, PackColMulti, PackColCount
};

struct TPackLine {
    bool Selected = false;
    std::string RaceDate;  // "yyyymmdd"
    std::string Course;    // two digits
    int RaceNo = 0;
    int Kakeshiki = 0;     // bet type 1-8
    int Hoshiki = 0;       // method code as the race card gives it
    std::array<std::string, 3> Masks;
    int32_t Tensu = 0;     // points
    int32_t Tanka = 0;     // yen per combination
    int64_t Gokei = 0;     // points x unit price
    bool Multi = false;
    std::string Kaime;     // the display text of the bet
    bool Bought = false;   // bought by a vote of this list
    bool Unknown = false;  // sent in a batch whose outcome is unknown, not bought since
};

// The figures of the account panel, as the navigation shows them (the
// list shows four of them).
using TPackBalances = TNaviPatInfo;

class TPackTohyo {
public:
    std::vector<TPackLine> Lines;
    int LineCount = 0;    // lines added since the last clear
    TTohyoKaime TohyoKaime;
    // The race of the race card: the one whose lines were handed over last.
    std::string RaceDate;
    std::string Course;
    // After a vote check failed on a cell: the line and column to select.
    int SelectLine = -1;
    int SelectCol = -1;

    void ClearList();
    // 0, or -999 (logged) when the line cannot be read.
    int32_t AddKaime(bool selected, const std::string& raceDate, const std::string& course,
                     const std::array<std::string, 3>& masks, int raceNo, int kakeshiki, int hoshiki, int32_t tensu,
                     int32_t tanka, bool multi);
    // The text of one grid cell.
    std::string Cell(int line, int col) const;

    // A new unit price typed into a line: not a whole number counts as 0; a
    // price that is not a multiple of 100 is refused with a box (false).
    bool SetTanka(int line, const std::string& text);
    // A line bought before may be ticked again: the vote asks before it
    // buys it once more.
    void SetSelected(int line, bool selected);
    // The sum over the ticked lines; 0 (logged) when it cannot be summed.
    int64_t Total() const;

    // A racecourse code above 10 is a regional one.
    bool IsRegional() const;
    TPackBalances Balances() const;
    // The balance inquiry of the race's service, booked into the settings.
    // 0, or the failure (after the box "投票口座残高を照会できませんでした").
    int32_t GetZandaka();

    // The bet lines of the ticked lines, in order; the line of one grid line.
    static std::string IpatLine(const TPackLine& l);
    static std::string RakutenLine(const TPackLine& l);

    // Votes the ticked lines. 0 when sent, the send's failure, or
    // Stopped when a check, the account dialog or the question before
    // lines of unknown outcome or lines bought before go again stopped it
    // (the cell to select, if any, in SelectLine and SelectCol). Every line
    // the send bought is marked Bought and unticked, so the same press does
    // not buy it again; lines not bought stay ticked, those of a batch whose
    // outcome is unknown marked Unknown.
    static constexpr int32_t Stopped = -1;
    int32_t Vote();

private:
    void Stop(const std::string& message, int line, int col);
};
