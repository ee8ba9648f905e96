#pragma once
// What a bet paid: the payout per 100 yen of a combination of one race from
// the payout table 払戻, of a WIN5 or triple-umatan combination from the
// day's record, the paid combinations as mail text, and the winners of 単勝
// and 馬単 as lists. The back-tests also read how far the bought WIN5 and
// triple-umatan combinations of a day went before missing.
//
// Each object reads 払戻 through a cursor of its own, opened when it is
// created and closed when it is freed, so freeing one never closes the table
// under another reader.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/DatabaseTable.h"
#include "platform/DateTime.h"

class THaito {
public:
    // Record layout of the day's WIN5 and triple-umatan records.
    static constexpr size_t ItemCount = 243;
    static constexpr size_t ItemStart = 166;  // 0-based offset of item 1
    static constexpr size_t ItemLength = 29;
    // Item k of such a record: the combination as stored (10 characters),
    // yen per 100 yen and the winning votes, fields not numeric read as 0;
    // false past the record's end.
    struct TDayItem {
        std::string Kumiban;
        int32_t Haraimodoshi = 0;
        int64_t Votes = 0;
    };
    static bool ReadDayItem(const std::string& record, size_t k, TDayItem& item);

    // Opens the cursor on the race database of the data module, or on the
    // connection given. EDatabaseError when it cannot be opened.
    THaito();
    explicit THaito(TDatabase& conRace);
    THaito(const THaito&) = delete;
    THaito& operator=(const THaito&) = delete;

    // 0 found; -902 no row. Database failures pass to the caller.
    int32_t FindRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime date);
    uint8_t GetShussoTosu() const { return ShussoTosu; }

    // On the row of the last FindRace: yen per 100 yen, 0 when the combination
    // was not paid or the bet type is outside 1-8, -900 when the row could
    // not be read (never taken for "not paid"). Numbers as stored: ascending
    // for 枠連, 馬連, ワイド and ３連複, in finishing order for 馬単 and ３連単.
    int32_t GetHaraimodoshi(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3);
    // One line per paid slot, each after CR LF; 99 for every bet type under
    // the heading "[払戻金]". Empty on a failure, which goes to the automatic
    // operation's run log.
    void GetHaraimodoshiText(uint8_t kakeshiki, std::string& text);
    // Slots 1-3 of 単勝 / the paid 馬単 slots into the caller's arrays, as far
    // as they reach; the first three positions are zeroed first.
    void GetTanshoHaraimodoshiList(std::span<uint8_t> umaban, std::span<int32_t> haraimodoshi);
    void GetUmatanHaraimodoshiList(std::span<uint8_t> first, std::span<uint8_t> second,
                                   std::span<int32_t> haraimodoshi);

    // Yen per 100 yen from the day's record, 0 when not paid or unreadable;
    // raise the legs-hit counters.
    int32_t GetWin5Haraimodoshi(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5,
                                const std::string& record);
    int32_t GetTripleUmatanHaraimodoshi(uint8_t h1, uint8_t h2, uint8_t h3, uint8_t h4, uint8_t h5, uint8_t h6,
                                        const std::string& record);
    // The payout of a winning combination nobody bought: the carried-over
    // amount, capped by the date's rule.
    static int32_t GetWin5HaraimodoshiJogen(const std::string& record);
    void ClearWin5Tekichu() { Win5Tekichu = 0; }
    void ClearTripleUmatanTekichu() { TripleUmatanTekichu = 0; }

    uint8_t ShussoTosu = 0;
    uint8_t Found = 0;
    uint8_t Win5Tekichu = 0;          // WIN5 legs hit in order from leg 1, 0-5
    uint8_t TripleUmatanTekichu = 0;  // triple-umatan races hit in order, 0-3
    TDateTime KaisaiDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;

private:
    // The numbers of slot n of a bet type and its payout (0 ends the list).
    struct TSlot {
        int32_t Haraimodoshi = 0;
        int Numbers[3] = {0, 0, 0};
    };
    TSlot Slot(int kakeshiki, int n) const;

    std::unique_ptr<TTable> tblHaraimodoshi_;
};
