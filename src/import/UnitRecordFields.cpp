/*
 * Cuts fixed-position byte fields out of a record; the date check and the race key both read
 * through one padding cut, so a short record gives blanks there instead of an out-of-range error.
 */
#include "import/UnitRecordFields.h"

#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

std::string RecordField(std::string_view record, size_t pos1, size_t len) {
    const size_t from = pos1 - 1;
    // With pos1 20, len 2 and a record of 20 bytes, from is 19 and one byte is copied; the resize
    // adds the missing blank.
    std::string out(from < record.size() ? record.substr(from, std::min(len, record.size() - from)) : std::string_view());
    out.resize(len, ' ');  // one pass: odds records run to 83 kB
    return out;
}

void CheckDateAndCourse(std::string_view record) {
    if (!AllDigits(RecordField(record, 12, 8)) || !AllDigits(RecordField(record, 20, 2)))
        throw EConvertError("The race date or course code of the record is not a number");
}

std::string RecordRaceKey(std::string_view record) {
    return RecordField(record, 12, 8) + RecordField(record, 20, 2) + RecordField(record, 26, 2);
}

std::string RecordForLog(std::string_view record) {
    while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.remove_suffix(1);
    return EscapeControlBytes(record);
}
