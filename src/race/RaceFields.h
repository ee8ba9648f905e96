#pragma once
// Fields of the fixed-width record lines the race model reads (odds day
// files, live-data files). Positions are 1-based bytes; what lies beyond the
// end of a line reads as blanks, so a short line never reads past itself.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/jString.h"
#include "platform/Exceptions.h"

namespace RaceField {

inline std::string Field(std::string_view s, size_t pos1, size_t len) {
    std::string out(len, ' ');
    const size_t from = pos1 - 1;
    if (from < s.size()) {
        const size_t n = std::min(len, s.size() - from);
        out.replace(0, n, s.substr(from, n));
    }
    return out;
}

inline int32_t IntOrZero(const std::string& text) {
    int32_t v = 0;
    return TryStrToInt32(text, v) ? v : 0;
}

// A number the record must hold: EConvertError otherwise.
inline int32_t IntOf(const std::string& text) {
    int32_t v = 0;
    if (!TryStrToInt32(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

// Hexadecimal digits (Banei records): EConvertError otherwise.
inline int32_t HexOf(const std::string& text) {
    int32_t v = 0;
    if (!TryHexToInt32(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

inline int32_t HexOrZero(const std::string& text) {
    int32_t v = 0;
    return TryHexToInt32(text, v) ? v : 0;
}

}  // namespace RaceField
