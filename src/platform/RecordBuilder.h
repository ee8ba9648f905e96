#pragma once
// Builds fixed-layout data records the way the link controls deliver them:
// the published length of the record id, blank-filled, the id in bytes 1-2,
// fields set by 1-based byte position, closed by CR LF. For tests and tools.
#include <cstdint>
#include <string>
#include <string_view>

// Length of a record of the id including its CR LF, 0 for an id not known.
int RecordLength(std::string_view id);

class TRecordBuilder {
public:
    // Raises ERangeError for an id without a known length.
    explicit TRecordBuilder(std::string_view id);
    // A record of an explicit length (CR LF included, at least 4).
    TRecordBuilder(std::string_view id, int length);

    // Writes text at a 1-based byte position; raises ERangeError when it would
    // reach the CR LF.
    TRecordBuilder& Set(int pos, std::string_view text);
    // A number right-aligned with leading zeros in width bytes; a negative
    // number takes "-" in the first byte. Raises ERangeError when it does not fit.
    TRecordBuilder& SetInt(int pos, int width, int64_t value);
    // Data kind (byte 3) and creation date "yyyymmdd" (bytes 4-11).
    TRecordBuilder& Head(char dataKind, std::string_view created);
    // Race key of most race records: year and month-day (12-19), racecourse
    // (20-21), meeting number (22-23), day (24-25), race number (26-27).
    TRecordBuilder& RaceKey(std::string_view yyyymmdd, std::string_view course, int kai, int nichi, int race);

    const std::string& Str() const { return record_; }
    int Length() const { return static_cast<int>(record_.size()); }

private:
    std::string record_;
};
