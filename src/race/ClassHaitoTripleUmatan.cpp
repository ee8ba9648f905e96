/*
 * Turns stored triple-umatan combinations into six horse numbers for the base class's Load, which
 * calls Decode and then Keep on each item.
 */
#include "race/ClassHaitoTripleUmatan.h"

#include <exception>

#include "app/UnitGeneral.h"
#include "app/jString.h"

bool TTripleUmatanHaitoTable::DecodeKumiban(const std::string& kumiban, std::array<int32_t, 6>& horses) {
    std::string digits;
    try {
        digits = HexToDecString(JTrim(kumiban));
    } catch (const std::exception&) {
        return false;
    }
    // A first horse below 10 loses its leading zero in the number: 10203040506 becomes
    // 010203040506, horses 1 to 6.
    if (digits.size() == 11) digits = "0" + digits;
    if (digits.size() != 12) return false;
    for (size_t i = 0; i < 6; ++i) horses[i] = (digits[2 * i] - '0') * 10 + (digits[2 * i + 1] - '0');
    return true;
}

bool TTripleUmatanHaitoTable::Decode(const std::string& kumiban, TNumbers& numbers) const {
    return DecodeKumiban(kumiban, numbers);
}

void TTripleUmatanHaitoTable::Keep(const std::string&, const TNumbers& numbers, int32_t haraimodoshi, int64_t votes) {
    items_.push_back({numbers, haraimodoshi, votes});
}
