#pragma once
// The WIN5 payouts of one day's record decoded once (THaitoLegsTable): five
// legs of one winner each, the combination stored as five two-digit numbers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "race/ClassHaitoLegs.h"

class TWin5HaitoTable : public THaitoLegsTable {
public:
    struct TItem {
        std::string Kumiban;          // as stored, 10 characters
        std::array<int32_t, 5> Legs;  // the two-digit numbers, 0 where not numeric
        int32_t Haraimodoshi = 0;     // yen per 100 yen
        int64_t Votes = 0;            // winning votes
    };

    TWin5HaitoTable() : THaitoLegsTable(5, 1) {}
    explicit TWin5HaitoTable(const std::string& record) : TWin5HaitoTable() { Load(record); }

    // Yen per 100 yen of the combination: the item's payout, the cap for a
    // combination nobody bought, 0 when it was not paid. Raises tekichu to
    // the leading legs the combination shares with a paid one.
    int32_t Haraimodoshi(const std::array<uint8_t, 5>& h, uint8_t& tekichu) const { return Lookup(h, tekichu); }
    // The items up to the first blank combination, in record order.
    const std::vector<TItem>& Items() const { return items_; }

private:
    bool Decode(const std::string& kumiban, TNumbers& numbers) const override;
    void ClearItems() override { items_.clear(); }
    void Keep(const std::string& kumiban, const TNumbers& numbers, int32_t haraimodoshi, int64_t votes) override;

    std::vector<TItem> items_;
};
