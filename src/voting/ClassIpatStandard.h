#pragma once
// The standard IPAT vote pad for one JRA race, as a mark sheet: the mark
// grid of the chosen bet type and method with its valid-bet count, the
// keypad amount, the list of set entries with their totals and the vote of
// the list. The window TfrmIpatStandard is a view over TIpatStandard.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "screens/UnitTohyoYoko.h"
#include "voting/ClassTohyoKaime.h"

inline constexpr const char* IpatStandardCaption = "IPAT連携投票";

// The method list of a bet type (the item index is the method index).
std::vector<std::string> IpatHoshikiList(int kakeshiki);

struct TMarkRow {
    std::string Label;
    bool Single = false;
};

// The mark rows of a bet type and method, and whether "マルチ" is offered.
std::vector<TMarkRow> MarkRows(int kakeshiki, int hoshiki);
bool MarkMultiShown(int kakeshiki, int hoshiki);

// The marks of one bet type and method and the combinations they describe.
class TMarkGrid {
public:
    static constexpr int MaxNumber = 18;
    using TMarks = std::bitset<MaxNumber + 1>;  // bit n = number n marked

    // The race: starters of horses 1-18 and brackets 1-8.
    std::array<uint8_t, 18> Shusso{};
    std::array<uint8_t, 8> WakuTosu{};
    int Toroku = 0;

    int Kakeshiki = 1;
    int Hoshiki = 0;
    bool Multi = false;
    std::vector<TMarkRow> Rows;
    std::array<TMarks, 3> Marks;
    // Set by Count(): the count and the warning it showed ("" none).
    int32_t Count = 0;
    std::string Warning;

    // Empties the marks and マルチ and lays out the rows; the count is 0.
    void Layout(int kakeshiki, int hoshiki);
    // Columns of the grid: 8 brackets for 枠連, else the registered runners.
    int Columns() const;
    // A number that can be marked: a starter, or a bracket with starters.
    bool Runs(int number) const;
    // Sets one box; a check in a single-choice row unchecks the others.
    // Recounts.
    void SetMark(int row, int number, bool checked);
    // "全通り" and "クリア": every markable box of the row, or none. Recounts.
    void CheckAll(int row);
    void ClearRow(int row);
    void SetMulti(bool multi);
    // Builds the combination set from the marks (unchecking partners that
    // repeat an axis) and returns its size.
    int32_t Recount();

    // The three 18-character masks of rows 1-3 as the entry stores them.
    std::array<std::string, 3> EntryMasks() const;

private:
    bool OneMark(int row) const { return Marks[static_cast<size_t>(row)].count() == 1; }
    int First(int row) const;
    std::vector<int> List(int row) const;
    int Starters(int waku) const;
};

// One entry of the pad's list.
struct _KaimePara {
    TDateTime RaceDate;
    std::string Course;  // "" = unused
    uint8_t RaceNo = 0;
    uint8_t Hoshiki = 0;    // method index
    uint8_t Kakeshiki = 0;  // bet type
    std::array<std::string, 3> Masks;
    int32_t Count = 0;   // valid bets
    int32_t Units = 0;   // stake per combination in 100 yen
    uint8_t Multi = 0;
    bool Unknown = false;  // sent in a batch whose outcome is unknown
};

struct _ComboWork {
    std::string Name;
    std::string Code;
    int32_t Kakeshiki = 0;
};

class TIpatStandard {
public:
    static constexpr int MaxEntries = 2700;
    static constexpr int LineArray = 9000;
    // The vote stopped before sending (a box told why).
    static constexpr int32_t Stopped = -1;
    // "セット" without an amount: the window puts the focus on "C".
    static constexpr int32_t NoAmount = -2;

    _TohyoYoko Yoko;
    int Starters = 0;
    std::vector<_ComboWork> Combo;  // the bet types on sale
    TMarkGrid Grid;
    std::vector<_KaimePara> Entries;  // the used entries, in order
    std::string Kingaku;              // the keypad's amount text
    bool NewEntry = true;
    TTohyoKaime TohyoKaime;
    // Set by Vote(): whether the account dialog was shown.
    bool DialogShown = false;

    // 0, or -999 (logged) when the record cannot be taken.
    int32_t SetTohyoYoko(const _TohyoYoko& yoko);
    // The race header: date, course name, race number.
    std::string HeaderDate() const;
    std::string HeaderCourse() const;
    std::string HeaderRace() const;
    // Bet type by its index in Combo, method by its index in the method list.
    void SelectKakeshiki(int index);
    void SelectHoshiki(int index);

    // Keypad.
    void KeyDigit(int digit);
    void KeyClear();
    // "セット": 0 stored; Stopped after a box; -999 (logged) when the list is full.
    int32_t Set();
    // "1行削除" of the entry; "全削除".
    void DeleteEntry(int index);
    void DeleteAll();

    // The texts of one list row: No., 場名, R, 買い目, 点数, 単価, 合計金額.
    std::array<std::string, 7> RowTexts(int index) const;
    // Totals: entries, bets, yen.
    int64_t TotalBets() const;
    int64_t TotalYen() const;

    // The IPAT line of one entry.
    static std::string EntryLine(const _KaimePara& e);
    // "投票": 0 when sent, Stopped, or the send's failure. The entries that
    // were bought leave the list, the others stay, so the list always holds
    // what is still to be bought; those of a batch whose outcome is unknown
    // are marked Unknown, and a list holding such entries is sent again only
    // when the user says so.
    int32_t Vote();
};
