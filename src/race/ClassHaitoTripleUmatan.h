#pragma once
// The triple-umatan payouts of one day's record decoded once
// (THaitoLegsTable): three races of a first and a second, the combination
// stored as a hexadecimal number whose decimal digits are the six horses.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "race/ClassHaitoLegs.h"

class TTripleUmatanHaitoTable : public THaitoLegsTable {
public:
    struct TItem {
        std::array<int32_t, 6> Horses{};  // race 1 first, race 1 second, ...
        int32_t Haraimodoshi = 0;         // yen per 100 yen
        int64_t Votes = 0;                // winning votes
    };

    TTripleUmatanHaitoTable() : THaitoLegsTable(6, 2) {}
    explicit TTripleUmatanHaitoTable(const std::string& record) : TTripleUmatanHaitoTable() { Load(record); }

    // The six horses of a stored combination; false when it is not
    // hexadecimal or not of twelve decimal digits (eleven: a first horse below 10).
    static bool DecodeKumiban(const std::string& kumiban, std::array<int32_t, 6>& horses);

    // Yen per 100 yen of the combination: the item's payout, the cap for a
    // combination nobody bought, 0 when it was not paid. Raises tekichu to
    // the leading races whose pair the combination shares with a paid one.
    int32_t Haraimodoshi(const std::array<uint8_t, 6>& h, uint8_t& tekichu) const { return Lookup(h, tekichu); }
    // The items up to the first blank or damaged combination, in record order.
    const std::vector<TItem>& Items() const { return items_; }

private:
    bool Decode(const std::string& kumiban, TNumbers& numbers) const override;
    void ClearItems() override { items_.clear(); }
    void Keep(const std::string& kumiban, const TNumbers& numbers, int32_t haraimodoshi, int64_t votes) override;

    std::vector<TItem> items_;
};
