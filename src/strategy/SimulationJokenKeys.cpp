/*
 * Judges raw bytes as a condition file: the tests on the content as a whole come first, then a
 * line-by-line search for the section header.
 */
#include "strategy/SimulationJokenKeys.h"

namespace SimulationJokenKeys {

bool IsDamagedFile(std::string_view bytes) {
    size_t line = 0;
    std::string reason;
    if (FindIniDamage(bytes, line, reason)) return true;
    if (bytes.back() != '\n' && bytes.back() != '\r') return true;
    const std::string wanted = FoldIniName(Section);
    for (const std::string& text : SplitLines(bytes)) {
        const size_t open = text.find_first_not_of(" \t");
        if (open == std::string::npos || text[open] != '[') continue;
        const size_t close = text.find(']', open);
        if (close == std::string::npos) continue;
        // Blanks inside the brackets are dropped, so "[ SimulationJoken ]" matches too; in "[]"
        // from lands on close and the line is passed over.
        const size_t from = text.find_first_not_of(" \t", open + 1);
        const size_t to = text.find_last_not_of(" \t", close - 1);
        if (from != std::string::npos && from < close && FoldIniName(text.substr(from, to - from + 1)) == wanted)
            return false;
    }
    return true;
}

}  // namespace SimulationJokenKeys
