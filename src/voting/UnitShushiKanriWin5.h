#pragma once
// The WIN5 bet history: the WIN5 day files read, every ticket expanded into
// its combinations and settled against the day's WIN5 record and the 払戻
// rows of its five legs, the tickets summed per day and in total, and the
// grid texts. The window (FormShushiKanriWin5) copies its date fields in and
// the rows out.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "race/ClassHaito.h"
#include "voting/ClassTohyoKaime.h"
#include "voting/UnitShushiKanriCore.h"

class TDatabase;

// One WIN5 ticket of a day file.
struct _DetailBetInfoWin5 {
    std::string RaceDate;  // "yyyymmdd"; empty marks the end of the used entries
    std::string UkeNo;
    std::string Time;
    std::array<std::string, 5> Masks;
    int64_t Tanka = 0;  // unit price in yen
    int64_t Tensu = 0;
    int Kakutei = 0;  // 1 = settled
    int64_t Konyu = 0;
    int64_t Haraimodoshi = 0;
    int64_t Henkan = 0;
};

// The tickets of one WIN5 day summed.
struct _RaceBetInfoWin5 {
    std::string RaceDate;
    uint8_t Tekichu = 0;  // 1 = some ticket paid
    uint8_t Kakutei = 0;  // 1 = some ticket settled
    int64_t Kensu = 0, Tensu = 0, Konyu = 0, Henkan = 0, Haraimodoshi = 0;
};

struct TShushiWin5Totals {
    int64_t Days = 0;
    int64_t TekichuRitsuDays = 0;  // days whose stake differs from their refund
    int64_t TekichuDays = 0;
    int64_t Konyu = 0, Henkan = 0, Haraimodoshi = 0;  // of settled days
};

// Refunds of one leg from its 払戻 row.
struct TLegHaito {
    int HenkanFlag = 0;             // 返還フラグ　単勝
    std::array<int, 19> HenkanUma{};  // 返還馬番情報1-18
};

// The largest amounts of one WIN5 ticket: every combination of the five
// legs at the most units of 100 yen a vote log holds (four hexadecimal
// digits), paid for one winning combination at the most a WIN5 record
// holds per 100 yen (nine digits).
inline constexpr int64_t Win5MaxUnits = 0xFFFF;
inline constexpr int64_t Win5MaxTensu = 18LL * 18 * 18 * 18 * 18;
inline constexpr int64_t Win5MaxTanka = Win5MaxUnits * 100;
inline constexpr int64_t Win5MaxPayout = 999999999;  // per 100 yen
inline constexpr int64_t Win5MaxHaraimodoshi = Win5MaxPayout * Win5MaxUnits;

// Detail columns: 12-16 hold the five masks for the sort.
inline constexpr int Win5DetailSortColumn = 12;
// By the five masks, each descending (a lower horse number first).
void SortWin5DetailRows(std::vector<TGridRow>& rows);

class TShushiKanriWin5 : public TShushiKanriCore {
public:
    // tohyoDir: the TohyoLog folder; payouts from 払戻 on conRace.
    TShushiKanriWin5(TDatabase& conRace, std::string tohyoDir);

    // Steps 2-4 of a search (the window logs the click, runs DivideLog and
    // guards the button): 0; -900 after a date message; -1 when nothing
    // was found (message shown).
    int Search(const TShushiJoken& joken) override;

    // The legs' refunds for the WIN5 record read last: 0, or -902 when a
    // leg has no 払戻 row.
    int LoadLegHaito();
    // A day-file line settled (settle false: only points and stake fixed).
    // The same text after a failure, which is reported.
    std::string JudgeTekichu(const std::string& line, bool settle = true);
    void ExpandWin5Kaime(const std::array<std::string, 5>& masks, int32_t kingaku);
    void JudgeWin5Kaime(size_t index);
    int LoadWork();
    int Aggregate();
    void Clear();

    std::vector<TGridRow> RaceRows() const override;
    TGridRow GokeiRow() const override;  // empty when no day was found
    size_t RaceCount() const override { return Races.size(); }
    std::vector<TGridRow> DetailRowsAt(size_t day) const override { return DetailRows(Races.at(day).RaceDate); }
    void SortDetail(std::vector<TGridRow>& rows) const override { SortWin5DetailRows(rows); }
    std::vector<TGridRow> DetailRows(const std::string& ymd) const;
    // The rows of one day, one ticket and the totals as the grids show them.
    static TGridRow RaceRow(const _RaceBetInfoWin5& r);
    static TGridRow DetailRow(const _DetailBetInfoWin5& d);
    static TGridRow GokeiRow(const TShushiWin5Totals& t);
    // Rows of the largest values one ticket brings to each grid.
    static TShushiLargestRows LargestRows();

    std::string Record;  // the day's WIN5 record
    std::array<TLegHaito, 5> LegHaito;
    std::vector<_DetailBetInfoWin5> Details;
    std::vector<_RaceBetInfoWin5> Races;
    TShushiWin5Totals Totals;

protected:
    // The day's WIN5 record and leg refunds read; without them the day's
    // lines are listed unsettled and not written back.
    bool BeginDay(const std::string& ymd, const std::string& path) override;
    std::string JudgeLine(const std::string& line) override { return JudgeTekichu(line, settle_); }

private:
    TDatabase& conRace_;
    bool settle_ = false;
    TTohyoKaime kaime_;
    THaito haito_;
    int64_t units_ = 0, hits_ = 0, payout_ = 0;
};
