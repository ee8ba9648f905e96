#pragma once
// The payouts of one day's WIN5 or triple-umatan record decoded once: the
// paid combinations with what a ticket on each gets per 100 yen, and the
// leading legs of every paid combination. A day's tickets are then judged
// by a lookup each instead of a scan of up to 243 items per ticket, with the
// results of THaito's per-ticket scan, the legs-hit counter included.
//
// A family plugs in by deriving: it says how many numbers a combination has
// and how many of them make one leg (WIN5: five legs of one winner; triple
// umatan: three races of a first and a second), decodes an item's stored
// combination in Decode (false ends the list, as a damaged item ends the
// scan) and keeps what it shows of the items in Keep.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class THaitoLegsTable {
public:
    static constexpr size_t MaxNumbers = 6;
    using TNumbers = std::array<int32_t, MaxNumbers>;

    virtual ~THaitoLegsTable() = default;

    // The items up to the first blank (or undecodable) combination.
    void Load(const std::string& record);
    // THaito::GetWin5HaraimodoshiJogen of the record.
    int32_t Jogen() const { return jogen_; }

protected:
    THaitoLegsTable(size_t numbers, size_t perLeg) : numbers_(numbers), perLeg_(perLeg) {}
    THaitoLegsTable(const THaitoLegsTable&) = default;
    THaitoLegsTable& operator=(const THaitoLegsTable&) = default;

    // Yen per 100 yen of the combination h (numbers() of them): the item's
    // payout, the cap for a combination nobody bought, 0 when it was not
    // paid. Raises tekichu to the leading legs h shares with a paid one.
    int32_t Lookup(std::span<const uint8_t> h, uint8_t& tekichu) const;

    // The numbers of a stored combination (10 characters, not blank).
    virtual bool Decode(const std::string& kumiban, TNumbers& numbers) const = 0;
    virtual void ClearItems() = 0;
    virtual void Keep(const std::string& kumiban, const TNumbers& numbers, int32_t haraimodoshi, int64_t votes) = 0;

private:
    size_t numbers_, perLeg_;
    // Sorted keys of the leading 1..n legs of the paid combinations.
    std::array<std::vector<uint64_t>, MaxNumbers> prefixes_;
    // Whole combination -> payout of its first item.
    std::vector<std::pair<uint64_t, int32_t>> paid_;
    int32_t jogen_ = 0;
};
