#pragma once
// The WIN5 payouts of one day's record decoded once: the paid items as a
// small table, the paid combinations with what a ticket on each gets per 100
// yen, and the leading legs of every paid combination. A day's tickets are
// then judged by a lookup each instead of a scan of up to 243 items per
// ticket, with the results of THaito::GetWin5Haraimodoshi, the legs-hit
// counter included.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TWin5HaitoTable {
public:
    struct TItem {
        std::string Kumiban;          // as stored, 10 characters
        std::array<int32_t, 5> Legs;  // the two-digit numbers, 0 where not numeric
        int32_t Haraimodoshi = 0;     // yen per 100 yen
        int64_t Votes = 0;            // winning votes
    };

    TWin5HaitoTable() = default;
    explicit TWin5HaitoTable(const std::string& record) { Load(record); }
    void Load(const std::string& record);

    // Yen per 100 yen of the combination: the item's payout, the cap for a
    // combination nobody bought, 0 when it was not paid. Raises tekichu to
    // the leading legs the combination shares with a paid one.
    int32_t Haraimodoshi(const std::array<uint8_t, 5>& h, uint8_t& tekichu) const;
    // THaito::GetWin5HaraimodoshiJogen of the record.
    int32_t Jogen() const { return jogen_; }
    // The items up to the first blank combination, in record order.
    const std::vector<TItem>& Items() const { return items_; }

private:
    // Sorted keys of the leading 1..5 legs of the paid combinations.
    std::array<std::vector<uint64_t>, 5> prefixes_;
    // Whole combination -> payout of its first item.
    std::vector<std::pair<uint64_t, int32_t>> paid_;
    std::vector<TItem> items_;
    int32_t jogen_ = 0;
};
