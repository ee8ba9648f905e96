#pragma once
// Dates and times as a count of days since 1899-12-30, the time of day being
// the fraction. Formatting and parsing are our own, never the C or Qt locale,
// so results do not depend on the machine's regional settings.
#include <compare>
#include <cstdint>
#include <string>

struct TDateTime {
    double Value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double v) : Value(v) {}
    auto operator<=>(const TDateTime&) const = default;
};

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

// Throw EConvertError on an invalid date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& out);

struct TDateParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MSec = 0;
};
// Splits at millisecond precision (rounded), so 17:59:59.9999999 is 18:00:00.000.
TDateParts DecodeDateTime(TDateTime dt);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
int YearOf(TDateTime dt);
int MonthOf(TDateTime dt);
int DayOf(TDateTime dt);
int HourOf(TDateTime dt);
int MinuteOf(TDateTime dt);
int SecondOf(TDateTime dt);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);

TDateTime IncDay(TDateTime dt, int days = 1);
TDateTime IncHour(TDateTime dt, int64_t hours = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutes = 1);
TDateTime IncSecond(TDateTime dt, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime dt, int64_t msecs = 1);
TDateTime IncMonth(TDateTime dt, int months = 1);
// Whole days, minutes or seconds between two moments (the absolute difference).
int64_t DaysBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);

// Format patterns as the system writes them:
//   y yy (two digits) yyy yyyy (four), m mm (month, or minutes right after h/hh),
//   mmm mmmm (month name), d dd, ddd dddd (weekday name), ddddd (short date),
//   dddddd (long date), aaa aaaa (weekday name), h hh, n nn, s ss, z zzz,
//   t (short time), tt (long time), c, ampm, "/" and ":" as separators, and
//   text in single or double quotes taken literally. Any other character,
//   double-byte ones included, is copied.
std::string FormatDateTime(const std::string& format, TDateTime dt);

std::string DateToStr(TDateTime dt);      // yyyy/mm/dd
std::string TimeToStr(TDateTime dt);      // h:mm:ss
std::string DateTimeToStr(TDateTime dt);  // yyyy/mm/dd h:mm:ss (time left out at midnight)

// Read "yyyy/m/d", optionally followed by " h:n[:s]"; "-" also separates dates.
bool TryStrToDate(const std::string& text, TDateTime& out);
bool TryStrToDateTime(const std::string& text, TDateTime& out);
bool TryStrToTime(const std::string& text, TDateTime& out);
TDateTime StrToDate(const std::string& text);
TDateTime StrToDateTime(const std::string& text);
