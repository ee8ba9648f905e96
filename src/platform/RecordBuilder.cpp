/*
 * Turns a two-byte record id into a blank record of a set length and then overwrites parts of it
 * in place, so the length never changes after construction. The number, header and race-key
 * setters all end in Set, which holds the one bounds check and throws before it changes a byte.
 * The setters return the builder, so calls can be chained in any order.
 */
#include "platform/RecordBuilder.h"

#include "platform/Exceptions.h"

namespace {
struct TRecordSize {
    const char* Id;
    int Length;
};

// Published lengths, CR LF included.
constexpr TRecordSize RecordSizes[] = {
    {"RA", 1272}, {"SE", 555},   {"HR", 719},   {"UM", 1609},  {"NU", 1492},  {"KS", 4173},
    {"HC", 60},   {"O1", 962},   {"O2", 2042},  {"O3", 2654},  {"O4", 4031},  {"O5", 12293},
    {"O6", 83285}, {"OA", 693},  {"WF", 7215},  {"WH", 847},   {"WE", 42},    {"AV", 78},
    {"JC", 161},  {"TC", 45},    {"CC", 50},    {"DM", 303},   {"TM", 141},
};
}  // namespace

int RecordLength(std::string_view id) {
    for (const TRecordSize& s : RecordSizes)
        if (id == s.Id) return s.Length;
    return 0;
}

TRecordBuilder::TRecordBuilder(std::string_view id) : TRecordBuilder(id, RecordLength(id)) {}

TRecordBuilder::TRecordBuilder(std::string_view id, int length) {
    if (id.size() != 2 || length < 4) throw ERangeError("No record layout for id " + std::string(id));
    // Blanks up to the last two bytes, then the line end: "WE" with 42 gives 40 blanks and CR LF.
    record_.assign(static_cast<size_t>(length - 2), ' ');
    record_ += "\r\n";
    record_.replace(0, 2, id);
}

TRecordBuilder& TRecordBuilder::Set(int pos, std::string_view text) {
    // In a record of 42 a two-byte text fits at 39, since 38 + 2 = 40, but not at 40.
    if (pos < 1 || static_cast<size_t>(pos - 1) + text.size() > record_.size() - 2)
        throw ERangeError("Field at " + std::to_string(pos) + " of " + std::to_string(text.size()) +
                          " bytes does not fit a record of " + std::to_string(record_.size()));
    record_.replace(static_cast<size_t>(pos - 1), text.size(), text);
    return *this;
}

TRecordBuilder& TRecordBuilder::SetInt(int pos, int width, int64_t value) {
    // Negated as unsigned, since the lowest int64_t has no positive counterpart.
    std::string digits = std::to_string(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    // The sign takes one byte of the width: -7 in 4 bytes leaves room for 3 digits and gives
    // "-007".
    size_t room = static_cast<size_t>(width) - (value < 0 ? 1 : 0);
    if (width < 1 || digits.size() > room)
        throw ERangeError(std::to_string(value) + " does not fit " + std::to_string(width) + " bytes");
    std::string text = (value < 0 ? "-" : "") + std::string(room - digits.size(), '0') + digits;
    return Set(pos, text);
}

TRecordBuilder& TRecordBuilder::Head(char dataKind, std::string_view created) {
    Set(3, std::string_view(&dataKind, 1));
    return Set(4, created);
}

TRecordBuilder& TRecordBuilder::RaceKey(std::string_view yyyymmdd, std::string_view course, int kai, int nichi,
                                        int race) {
    Set(12, yyyymmdd);
    Set(20, course);
    SetInt(22, 2, kai);
    SetInt(24, 2, nichi);
    return SetInt(26, 2, race);
}
