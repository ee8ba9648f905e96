#pragma once
// The condition query of the race search: the input of the condition page
// checked in the page's order, and the query on レース詳細 (joined with 払戻
// for payout conditions) as SQL text and a list of bound parameters. Nothing
// here touches a database or the user; the presenter shows the message,
// moves the focus and hands text and parameters to the query.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/Database.h"
#include "platform/DateTime.h"

// The filters the search run applies after the query: the fill rate
// (lower <= rate < upper) and the going of the condition page.
struct TSearchFilters {
    bool JusokuActive = false;
    int JusokuLower = 0, JusokuUpper = 0;
    int Baba = 0;  // chosen going; 0 none
};

// The bet types of the payout rows, in the page's order.
constexpr int kHaitoRows = 8;  // 単勝 複勝 枠連 馬連 ワイド 馬単 ３連複 ３連単

// What the condition page holds. Texts are the fields as typed; a field
// holding exactly "*" counts as empty. Codes are those of the chosen list
// entries, empty for the empty entry.
struct TRaceSearchJoken {
    std::string Kaiji, Nichiji, RaceNo1, RaceNo2;
    std::string YY1, MM1, DD1, YY2, MM2, DD2;
    std::string Kyosomei;
    std::string Kyori1, Kyori2, Tosu1, Tosu2, JusokuRitsu1, JusokuRitsu2;
    std::array<std::string, kHaitoRows> Haito1, Haito2;

    bool RaceNoRange = false, YMDRange = false, KyosomeiKanzenIcchi = false;
    bool ChuoOnly = false, ChihoOnly = false, TrackDetail = false;
    bool KyoriRange = false, TosuRange = false, JusokuRitsuRange = false;
    std::array<bool, kHaitoRows> HaitoRange{};

    std::string Jomei, Grade, Juryo, Shubetsu, Joken, Kigo, Weather, Baba;
    // With TrackDetail the chosen トラックコード; otherwise TrackKind 1 芝,
    // 2 ダート, 3 障害 (0 none).
    std::string Track;
    int TrackKind = 0;
};

using TQueryParams = std::vector<std::pair<std::string, TDbValue>>;

struct TJokenQuery {
    int Result = 0;       // 0, or -900 with the message for the user
    std::string Message;  // the warning of a refused input
    std::string Focus;    // the control that takes the focus; empty: unchanged
    std::string Sql;
    TQueryParams Params;
    TDateTime FirstDate, LastDate;
    TSearchFilters Filters;
};

// The names of a payout row: caption, the first field's control name and
// the payout columns of 払戻.
struct THaitoRow {
    const char* Name;
    const char* Field;   // "edtTansho": the fields are Field + "1" / "2"
    const char* Column;  // "単勝払戻払戻金": the columns are Column + n
    const char* Param;   // "単勝": the bounds are Param + "下限" / "上限" + n
    int Columns;
};
extern const std::array<THaitoRow, kHaitoRows> kHaitoRowDefs;

TJokenQuery BuildJokenQuery(const TRaceSearchJoken& joken);

// The race name as a LIKE pattern that finds it anywhere, its "%", "_" and
// "!" escaped with "!" (double-byte characters are left whole).
std::string ContainsPattern(const std::string& text);
