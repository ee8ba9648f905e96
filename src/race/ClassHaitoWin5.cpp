/*
 * Supplies the WIN5 decoding and storage that the base class's Load calls for each item.
 */
#include "race/ClassHaitoWin5.h"

#include <algorithm>

#include "app/jString.h"
#include "platform/Numeric.h"

bool TWin5HaitoTable::Decode(const std::string& kumiban, TNumbers& numbers) const {
    // As THaito reads a leg: not numeric is 0.
    for (size_t i = 0; i < 5; ++i) {
        int32_t v = 0;
        numbers[i] = TryStrToInt32(JTrim(kumiban.substr(i * 2, 2)), v) ? v : 0;
    }
    // A damaged leg never ends the list here: 01xx030405 gives 1, 0, 3, 4, 5.
    return true;
}

void TWin5HaitoTable::Keep(const std::string& kumiban, const TNumbers& numbers, int32_t haraimodoshi,
                           int64_t votes) {
    TItem item{kumiban, {}, haraimodoshi, votes};
    // The shared array has six places; WIN5 fills the first five.
    std::copy_n(numbers.begin(), 5, item.Legs.begin());
    items_.push_back(std::move(item));
}
