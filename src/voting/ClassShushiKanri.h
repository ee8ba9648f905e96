#pragma once
// Bet settlement: expands a bet-history line's masks into the combinations
// it covers, fixes its points and stake, settles it against the race's row
// of 払戻 and sums settled lines per race and in total. Owned by the
// bet-history windows; no window of its own.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/DateTime.h"

class TDatabase;
class TQuery;

// The payout query (qryRefHaito of both bet histories) opened on the 払戻
// row of one race.
void OpenRefHaito(TQuery& q, TDateTime date, const std::string& course, int raceNo);

// One ticket of the bet history, built from a settled day-file line.
struct _DetailBetInfo {
    std::string RaceDate;  // "yyyymmdd"; empty marks the end of the used entries
    std::string Course;
    uint8_t RaceNo = 0;
    std::string UkeNo;
    std::string Time;
    int Kakeshiki = 0;
    std::string Hoshiki;
    std::array<std::string, 3> Masks;
    int Multi = 0;
    int Tanka = 0;  // unit price in yen
    int Tensu = 0;
    int Kakutei = 0;  // 1 = settled
    int Konyu = 0;
    int Haraimodoshi = 0;
    int Henkan = 0;
};

// The tickets of one race summed.
struct _RaceBetInfo {
    std::string RaceDate;  // empty marks the end of the used entries
    std::string Course;
    uint8_t RaceNo = 0;
    uint8_t Tekichu = 0;  // 1 = some line paid
    int Kensu = 0;
    int Tensu = 0;
    uint8_t Kakutei = 0;  // 1 = some line settled
    int Konyu = 0;
    int Henkan = 0;
    int Haraimodoshi = 0;
};

// Totals of one search.
struct TShushiTotals {
    int Races = 0;
    int TekichuRitsuRaces = 0;  // races whose stake differs from their refund
    int TekichuRaces = 0;
    int Konyu = 0;
    int Henkan = 0;
    int Haraimodoshi = 0;
};

// The fields of a day-file line (settled or not) as a detail entry.
// EConvertError for a field that is missing or not a number.
_DetailBetInfo DetailBetInfoFromLine(const std::string& line);

// Figure texts: grouped yen amounts and rates with one decimal.
std::string ShomiKonyuText(int64_t konyu, int64_t henkan);                    // stake - refund
std::string ShushiText(int64_t haraimodoshi, int64_t konyu, int64_t henkan);  // payout - stake + refund
std::string TekichuRitsuText(int64_t tekichuRaces, int64_t races);            // "0.0%" when no race counts
std::string KaishuRitsuText(int64_t haraimodoshi, int64_t henkan, int64_t konyu);
// "yyyymmdd" as "yyyy/mm/dd".
std::string RaceDateText(const std::string& ymd);

class TShushiKanri {
public:
    // Payouts are read from 払戻 on conRace (the data module's race connection).
    explicit TShushiKanri(TDatabase& conRace);

    // Settles one day-file line and returns the new text (the same text when
    // nothing changed, also after a failure, which is reported).
    std::string JudgeTekichu(const std::string& line);

    // Fills the combination table for one ticket (bet type 1-8, method
    // character, three 18-character masks, multi flag). Public: the
    // simulators price lines with it and the mark grid is checked against it.
    void ExpandKaime(int kakeshiki, const std::string& hoshiki, const std::array<std::string, 3>& masks, int multi);
    // Cells set by the last expansion, and one cell (second/third 0 = unused).
    int KaimeCount() const;
    bool Covers(int first, int second, int third) const;

    // The race entries and totals of the detail entries (in race-key order).
    void Aggregate(const std::vector<_DetailBetInfo>& details, std::vector<_RaceBetInfo>& races,
                   TShushiTotals& totals);

    // Forgets the payouts read so far; the windows call it at each search, so
    // a race paid meanwhile is seen.
    void ClearCache() { cache_.clear(); }

private:
    struct TSlot {
        std::string Kumiban;
        int32_t Haraimodoshi = 0;
    };
    struct THaito {
        bool Found = false;
        int Tosu = 0;
        std::array<std::vector<TSlot>, 9> Slots;  // by bet type 1-8
        std::array<bool, 9> HenkanFlag{};
        std::array<bool, 19> HenkanUma{};   // 1-18
        std::array<bool, 9> HenkanWaku{};   // 1-8
        std::array<bool, 9> HenkanDowaku{};  // 1-8
    };
    using TKey = std::tuple<std::string, std::string, int>;

    const THaito& Haito(const std::string& ymd, const std::string& course, int raceNo);
    void Set(int a, int b, int c);
    uint8_t& Cell(int a, int b, int c);

    TDatabase& conRace_;
    std::map<TKey, THaito> cache_;
    uint8_t table_[18][19][19] = {};
};
