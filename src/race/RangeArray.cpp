/*
 * Raises the range error shared by the checked arrays, naming the index and both bounds.
 */
#include "race/RangeArray.h"

#include <string>

void ThrowIndexError(int64_t index, int64_t low, int64_t high) {
    throw ERangeError("Range check error: index " + std::to_string(index) + " outside " + std::to_string(low) +
                      ".." + std::to_string(high));
}
