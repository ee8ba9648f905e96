/*
 * Converts between TDateTime values, calendar parts and text, mostly by way of a signed 64-bit
 * count of milliseconds from 1899-12-30. ToMs and FromMs lead into and out of that count, and
 * DaysFromCivil and CivilFromDays tie its days to year, month and day. DecodeDateTime is the
 * common reading path, so the accessors, the formatter and the month arithmetic round to the
 * millisecond in the same way. Parsing runs the other way: small readers move a shared position
 * through the text, and the Try functions write their result only on full success. The functions
 * keep no state between calls.
 */
#include "platform/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Cp932.h"
#include "platform/Exceptions.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day falls at the very end of its year.
    y -= m <= 2;
    // An era is 400 years. The -399 makes the division round down for negative years, which keeps
    // yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before that month: 0 for March,
    // 155 / 5 = 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 becomes 719468, which is era 4 and day 135080 of it; that
// gives yoe 369, doy 306 and mp 10, hence 1 January, and the year is 369 + 1600 + 1 = 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365, so that the last day of a leap year is not
    // counted into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get their year back here.
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 as a day count from 1899-12-30

// Milliseconds on a straight time line from 1899-12-30 00:00. Before that day
// the value's whole part is the day and its fraction still counts forward
// from that day's midnight (-1.25 is 1899-12-29 06:00), so the two halves are
// taken apart rather than scaling the value as one number.
int64_t ToMs(TDateTime dt) {
    // trunc cuts toward zero, so -1.25 splits into day -1 and 0.25, which is -86400000 + 21600000
    // = -64800000. A fraction that rounds up to a full 86400000 carries into the next day through
    // the sum.
    double whole = std::trunc(dt.Value);
    int64_t ms = std::llround(std::fabs(dt.Value - whole) * MSecsPerDay);
    return static_cast<int64_t>(whole) * kMsPerDay + ms;
}

// The inverse of ToMs. For -64800000 the division gives day 0 and rest -64800000; the correction
// turns that into day -1 and rest 21600000, and the result is -1 - 0.25 = -1.25.
TDateTime FromMs(int64_t ms) {
    int64_t days = ms / kMsPerDay, rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    double frac = static_cast<double>(rest) / MSecsPerDay;
    return TDateTime(days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac);
}

const char* const kShortDayNames[] = {"日", "月", "火", "水", "木", "金", "土"};
const char* const kLongDayNames[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};

// Fills with zeros on the left; a number longer than width is written in full, not cut.
std::string Pad(int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}


// Counts how often the letter repeats from i on, in either case, so "Yyyy" is a run of 4. The
// argument lower must be a lower-case letter, because the bytes are folded with 0x20 before the
// comparison.
int CountRun(const std::string& f, size_t i, char lower) {
    int n = 0;
    while (i + n < f.size() && (f[i + n] | 0x20) == lower) ++n;
    return n;
}

// The word must be given in lower case; a text that ends before the word does is no match.
bool StartsWithNoCase(const std::string& f, size_t i, const char* word) {
    for (size_t k = 0; word[k]; ++k)
        if (i + k >= f.size() || (f[i + k] | 0x20) != word[k]) return false;
    return true;
}

}  // namespace

// 2000 is a leap year, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInAMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Keeps the table index within 0 to 11; a month that does not exist has no days.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInAMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
           msec >= 0 && msec < 1000;
}

// Leaves out untouched when the date is invalid. kEpochOffset moves the count from 1970 to
// 1899-12-30, so 1970-01-01 gives 25569.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (!IsValidDate(year, month, day)) return false;
    out = TDateTime(static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                                      static_cast<unsigned>(day)) +
                                        kEpochOffset));
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& out) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d) || !IsValidTime(hour, minute, second, msec)) return false;
    // For 18:30:15.250 this is ((18 * 60 + 30) * 60 + 15) * 1000 + 250 = 66615250.
    int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    // Adding the time as a plain fraction would be wrong before 1899-12-30, where the fraction is
    // subtracted from the day number; FromMs handles both sides.
    out = FromMs(static_cast<int64_t>(d.Value) * kMsPerDay + ms);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d)) throw EConvertError("Invalid argument to date encode");
    return d;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (!IsValidTime(hour, minute, second, msec)) throw EConvertError("Invalid argument to time encode");
    // The result lies from 0 up to but not including 1; 12:00 gives 0.5.
    return TDateTime((((hour * 60.0 + minute) * 60 + second) * 1000 + msec) / MSecsPerDay);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    TDateTime d;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, msec, d))
        throw EConvertError("Invalid argument to date encode");
    return d;
}

TDateParts DecodeDateTime(TDateTime dt) {
    int64_t ms = ToMs(dt);  // a time that rounds up to midnight belongs to the next day
    int64_t days = ms / kMsPerDay, rest = ms % kMsPerDay;
    // Division cuts toward zero, so a moment before 1899-12-30 leaves a negative rest. Borrowing
    // one day makes the rest a time of day counted from midnight.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    TDateParts p;
    CivilFromDays(days - kEpochOffset, p.Year, p.Month, p.Day);
    // Each unit is cut out of the same rest: 66615250 gives 250 ms, 66615 % 60 = 15 s, 1110 % 60 =
    // 30 min and 18 h.
    p.MSec = static_cast<int>(rest % 1000);
    p.Second = static_cast<int>(rest / 1000 % 60);
    p.Minute = static_cast<int>(rest / 60000 % 60);
    p.Hour = static_cast<int>(rest / 3600000);
    return p;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    TDateParts p = DecodeDateTime(dt);
    year = p.Year;
    month = p.Month;
    day = p.Day;
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
    TDateParts p = DecodeDateTime(dt);
    hour = p.Hour;
    minute = p.Minute;
    second = p.Second;
    msec = p.MSec;
}

// Goes through the rounded parts instead of cutting the fraction off, so a value within half a
// millisecond of midnight yields the next day, as DecodeDateTime does. EncodeDate throws when the
// year falls outside 1 to 9999.
TDateTime DateOf(TDateTime dt) {
    TDateParts p = DecodeDateTime(dt);
    return EncodeDate(p.Year, p.Month, p.Day);
}
// The time of day is never negative, even for dates before 1899-12-30: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime dt) {
    TDateParts p = DecodeDateTime(dt);
    return EncodeTime(p.Hour, p.Minute, p.Second, p.MSec);
}
int YearOf(TDateTime dt) { return DecodeDateTime(dt).Year; }
int MonthOf(TDateTime dt) { return DecodeDateTime(dt).Month; }
int DayOf(TDateTime dt) { return DecodeDateTime(dt).Day; }
int HourOf(TDateTime dt) { return DecodeDateTime(dt).Hour; }
int MinuteOf(TDateTime dt) { return DecodeDateTime(dt).Minute; }
int SecondOf(TDateTime dt) { return DecodeDateTime(dt).Second; }

int DayOfWeek(TDateTime dt) {
    // Day 0 gives 6, Saturday, so the result is 7. The second + 7 and % 7 are for negative days:
    // day -8 gives -2, then 5, a Friday.
    int64_t days = static_cast<int64_t>(DateOf(dt).Value);
    // 1899-12-30 was a Saturday.
    int64_t w = ((days + 6) % 7 + 7) % 7;  // 0 = Sunday
    return static_cast<int>(w) + 1;
}

TDateTime IncDay(TDateTime dt, int days) {
    // When both ends are on or after 1899-12-30 a plain sum is right and keeps the fraction
    // unrounded. Otherwise it would not be: -1.25 plus 2 days is 1.25 (1899-12-31 06:00), while
    // the plain sum gives 0.75.
    double plain = dt.Value + days;
    if (dt.Value >= 0 && plain >= 0) return TDateTime(plain);
    return FromMs(ToMs(dt) + static_cast<int64_t>(days) * kMsPerDay);  // the fraction runs forward before 1899-12-30
}
// The step is added on the millisecond line, so it may cross 1899-12-30 in either direction; the
// result is rounded to whole milliseconds.
TDateTime IncHour(TDateTime dt, int64_t hours) { return FromMs(ToMs(dt) + hours * 3600000); }
TDateTime IncMinute(TDateTime dt, int64_t minutes) { return FromMs(ToMs(dt) + minutes * 60000); }
TDateTime IncSecond(TDateTime dt, int64_t seconds) { return FromMs(ToMs(dt) + seconds * 1000); }

TDateTime IncMilliSecond(TDateTime dt, int64_t msecs) { return FromMs(ToMs(dt) + msecs); }

// Keeps the time of day, and the day too unless the target month is shorter: 2023-01-31 plus 1
// month gives 24277 months, that is year 2023 and month 2, and the day drops to 28.
TDateTime IncMonth(TDateTime dt, int months) {
    TDateParts p = DecodeDateTime(dt);
    int64_t total = int64_t{p.Year} * 12 + (p.Month - 1) + months;  // any int count, without overflow
    // Month counts 12 to 119999 stand for 0001-01 to 9999-12. The check comes before the narrowing
    // to int and keeps the division below on positive numbers.
    if (total < 12 || total >= int64_t{10000} * 12) throw EConvertError("Invalid argument to date encode");
    int y = static_cast<int>(total / 12), m = static_cast<int>(total % 12) + 1;
    int d = std::min(p.Day, DaysInAMonth(y, m));
    return EncodeDateTime(y, m, d, p.Hour, p.Minute, p.Second, p.MSec);
}

// Counts full 24-hour spans, not changes of date: from 23:00 to 01:00 the next day is 0.
int64_t DaysBetween(TDateTime a, TDateTime b) {
    int64_t d = ToMs(a) - ToMs(b);
    return (d < 0 ? -d : d) / kMsPerDay;
}
int64_t MinutesBetween(TDateTime a, TDateTime b) {
    int64_t d = ToMs(a) - ToMs(b);
    return (d < 0 ? -d : d) / 60000;
}
int64_t SecondsBetween(TDateTime a, TDateTime b) {
    int64_t d = ToMs(a) - ToMs(b);
    return (d < 0 ? -d : d) / 1000;
}

// Walks the pattern once, token by token; the length of a run of one letter selects the form.
// Composite tokens call the function again with a fixed pattern made of simple tokens, so the
// nesting ends there.
std::string FormatDateTime(const std::string& f, TDateTime dt) {
    const TDateParts p = DecodeDateTime(dt);
    std::string out;
    bool afterHour = false;  // "m" right after an hour token means minutes
    size_t i = 0;
    while (i < f.size()) {
        unsigned char c = static_cast<unsigned char>(f[i]);
        // The second byte of a double-byte character can equal an ASCII letter (0x83 0x6D ends in
        // "m"), so both bytes are copied before token matching can see them.
        if (IsCp932LeadByte(c) && i + 1 < f.size()) {
            out.append(f, i, 2);
            i += 2;
            continue;
        }
        char lc = static_cast<char>(c | 0x20);
        if (c == '\'' || c == '"') {
            size_t end = f.find(static_cast<char>(c), i + 1);
            // An unclosed quote runs to the end of the pattern; i then passes the end and the loop
            // stops.
            if (end == std::string::npos) end = f.size();
            out.append(f, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Must come before the switch, where "a" would be copied and the following "m" read as the
        // month. Hours stay on the 24-hour clock: 15:00 still prints 15 beside the marker.
        if (StartsWithNoCase(f, i, "ampm")) {
            out += p.Hour < 12 ? "午前" : "午後";
            i += 4;
            continue;
        }
        int n = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? CountRun(f, i, lc) : 0;
        switch (lc) {
            case 'y':
                out += n <= 2 ? Pad(p.Year % 100, 2) : Pad(p.Year, 4);
                afterHour = false;
                break;
            case 'm':
                // Copied characters leave the flag set, so in "h:mm" the colon does not separate
                // the minutes from their hour. In "yyyy/mm" no hour came before, and the same
                // token is the month.
                if (afterHour && n <= 2) {
                    out += n == 1 ? std::to_string(p.Minute) : Pad(p.Minute, 2);
                } else if (n <= 2) {
                    out += n == 1 ? std::to_string(p.Month) : Pad(p.Month, 2);
                } else {
                    out += std::to_string(p.Month) + "月";
                }
                afterHour = false;
                break;
            case 'd':
                if (n == 1) out += std::to_string(p.Day);
                else if (n == 2) out += Pad(p.Day, 2);
                else if (n == 3) out += kShortDayNames[DayOfWeek(dt) - 1];
                else if (n == 4) out += kLongDayNames[DayOfWeek(dt) - 1];
                else if (n == 5) out += FormatDateTime("yyyy/mm/dd", dt);
                else out += FormatDateTime("yyyy'年'm'月'd'日'", dt);
                afterHour = false;
                break;
            case 'a':
                if (n >= 3) {
                    out += n == 3 ? kShortDayNames[DayOfWeek(dt) - 1] : kLongDayNames[DayOfWeek(dt) - 1];
                } else {
                    // One or two letters are no token and are copied as they stand.
                    out.append(f, i, static_cast<size_t>(n));
                }
                break;
            case 'h':
                out += n == 1 ? std::to_string(p.Hour) : Pad(p.Hour, 2);
                afterHour = true;
                i += static_cast<size_t>(n);
                continue;
            case 'n':
                out += n == 1 ? std::to_string(p.Minute) : Pad(p.Minute, 2);
                afterHour = false;
                break;
            case 's':
                out += n == 1 ? std::to_string(p.Second) : Pad(p.Second, 2);
                afterHour = false;
                break;
            case 'z':
                // Fewer than three letters give the number unpadded: 7 ms is "7" with "z" and
                // "007" with "zzz".
                out += n >= 3 ? Pad(p.MSec, 3) : std::to_string(p.MSec);
                break;
            case 't':
                out += n == 1 ? FormatDateTime("h:mm", dt) : FormatDateTime("h:mm:ss", dt);
                break;
            case 'c':
                out += DateTimeToStr(dt);
                // Takes one letter at a time, so "cc" writes the date and time twice.
                n = 1;
                break;
            default:
                // Copies the original byte, not the folded lc, so upper-case letters keep their
                // case.
                out += static_cast<char>(c);
                n = 1;
                break;
        }
        i += static_cast<size_t>(n > 0 ? n : 1);
    }
    return out;
}

std::string DateToStr(TDateTime dt) { return FormatDateTime("yyyy/mm/dd", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("h:mm:ss", dt); }
std::string DateTimeToStr(TDateTime dt) {
    TDateParts p = DecodeDateTime(dt);
    // Tests the rounded parts, so a value just short of midnight shows as the next date alone;
    // half a second past midnight still shows 0:00:00.
    if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MSec == 0) return DateToStr(dt);
    return FormatDateTime("yyyy/mm/dd h:mm:ss", dt);
}

namespace {

// Reads up to maxDigits digits at pos; false when there are none.
bool ReadNumber(const std::string& s, size_t& pos, int& value, int maxDigits = 4) {
    // Digits beyond maxDigits stay unread for the caller, so "20240/1/1" fails at the separator
    // that should follow 2024. The small limits also keep value within int.
    size_t start = pos;
    value = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < static_cast<size_t>(maxDigits)) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    return pos > start;
}

void SkipBlanks(const std::string& s, size_t& pos) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
}

// On success pos stands just after the day, so the caller can go on to a time or check for the
// end.
bool ParseDate(const std::string& s, size_t& pos, TDateTime& out) {
    int y, m, d;
    SkipBlanks(s, pos);
    if (!ReadNumber(s, pos, y)) return false;
    if (pos >= s.size() || (s[pos] != '/' && s[pos] != '-')) return false;
    char sep = s[pos++];
    // Both separators must be the same: "2024/1-5" is refused.
    if (!ReadNumber(s, pos, m, 2) || pos >= s.size() || s[pos] != sep) return false;
    ++pos;
    if (!ReadNumber(s, pos, d, 2)) return false;
    // Range checks are left to the encoder, which refuses 2023/2/29. A short year is taken
    // literally, 24 being the year 24.
    return TryEncodeDate(y, m, d, out);
}

bool ParseTime(const std::string& s, size_t& pos, TDateTime& out) {
    int h, n, sec = 0, ms = 0;
    SkipBlanks(s, pos);
    if (!ReadNumber(s, pos, h, 2) || pos >= s.size() || s[pos] != ':') return false;
    ++pos;
    if (!ReadNumber(s, pos, n, 2)) return false;
    // Seconds are optional, but a colon or point once present must be followed by digits: "9:05:"
    // is refused.
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!ReadNumber(s, pos, sec, 2)) return false;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            if (!ReadNumber(s, pos, ms, 3)) return false;
        }
    }
    // Checked first because EncodeTime throws, while this function reports bad input by returning
    // false.
    if (!IsValidTime(h, n, sec, ms)) return false;
    out = EncodeTime(h, n, sec, ms);
    return true;
}

}  // namespace

bool TryStrToDate(const std::string& text, TDateTime& out) {
    size_t pos = 0;
    TDateTime d;
    if (!ParseDate(text, pos, d)) return false;
    SkipBlanks(text, pos);
    // Anything left after the trailing blanks, such as a time, makes the text no date; out is then
    // left as it was.
    if (pos != text.size()) return false;
    out = d;
    return true;
}

bool TryStrToTime(const std::string& text, TDateTime& out) {
    size_t pos = 0;
    TDateTime t;
    if (!ParseTime(text, pos, t)) return false;
    SkipBlanks(text, pos);
    if (pos != text.size()) return false;
    out = t;
    return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& out) {
    size_t pos = 0;
    // t starts at 0, so a date without a time means midnight.
    TDateTime d, t;
    if (!ParseDate(text, pos, d)) return false;
    SkipBlanks(text, pos);
    if (pos < text.size()) {
        if (!ParseTime(text, pos, t)) return false;
        SkipBlanks(text, pos);
        if (pos != text.size()) return false;
    }
    // Joined as milliseconds, not by adding the two values, so that dates before 1899-12-30 get
    // their fraction with the right sign.
    out = FromMs(static_cast<int64_t>(d.Value) * kMsPerDay + ToMs(t));
    return true;
}

TDateTime StrToDate(const std::string& text) {
    TDateTime d;
    if (!TryStrToDate(text, d)) throw EConvertError("'" + text + "' is not a valid date");
    return d;
}

TDateTime StrToDateTime(const std::string& text) {
    TDateTime d;
    if (!TryStrToDateTime(text, d)) throw EConvertError("'" + text + "' is not a valid date and time");
    return d;
}
