#pragma once
// Small shared routines: cutting and formatting numbers, yyyymmdd dates and
// period bounds, the race day, ticket counts, stake rounding, expected and
// evaluation values, body-weight change, payouts, the regional (NAR) code
// conversions and the process-wide format conventions.
//
// Money is Currency or whole yen in integers; rates, odds and expected values
// are doubles in percent or multiples as each routine says.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Numeric.h"

// ---- Numbers ---------------------------------------------------------------

// x rounded half away from zero to 3 decimals (which removes noise such as
// 0.29999999), then cut toward zero to n decimals; 0 for x = 0.
double TruncDigits(int n, double x);
// Callers write the arguments either way round; the types tell them apart.
inline double TruncDigits(double x, int n) { return TruncDigits(n, x); }

// x with n + 1 decimals (halves away from zero), the last character removed:
// n decimals where the n-th is not rounded up by the later digits.
std::string FormatFloatTrunc(int n, double x);

// v cut toward zero to n decimals, written with exactly n decimals, no
// thousands separators.
std::string FormatCurrencyCut(int n, Currency v);

// The two values in ascending order; always true.
bool OrderPair(uint8_t a, uint8_t b, uint8_t& low, uint8_t& high);
// The three values in ascending order; always true.
bool OrderTriple(uint8_t a, uint8_t b, uint8_t c, uint8_t& first, uint8_t& second, uint8_t& third);

// Average of two integers ignoring one that is 0 (0 when both are).
double AverageNonZero(int a, int b);

// 100 / x; 0 when x is 0 (odds to a rate in percent and back).
double InvertPercent(double x);

// Expected value in percent of odds at a hit rate in percent; 0 when the rate is 0.
double ExpectedValue(double odds, double rate);

// Evaluation value: hit rate x (expected value - 100); 0 when the hit rate is 0.
double CalcHyoukachi(double expectedValue, double hitRate);

// |weight / reference x 100 - 100| in percent; 0 when the reference or the
// weight is 0 or the weight is 999 (not measured).
double CalcBataijuZogenRitsu(int weight, double reference);
// The same for the ばんえい course, whose not-measured weight is 4095.
double CalcBataijuZogenRitsuBanei(int weight, double reference);

// A text of hexadecimal digits as a decimal text ("0" for the empty text).
// EConvertError on a character that is not a hexadecimal digit, EIntOverflow
// beyond the signed 64-bit range.
std::string HexToDecString(const std::string& hex);

// stake x round(odds x 10, halves to even) / 10, the division truncating.
// ERangeError when odds x 10 does not fit 32 bits, EIntOverflow when the
// product does not fit 64 bits.
int64_t PayoutFromOdds(double odds, int64_t stake);
// Callers write the arguments either way round; the types tell them apart.
inline int64_t PayoutFromOdds(int64_t stake, double odds) { return PayoutFromOdds(odds, stake); }

// ---- Dates -----------------------------------------------------------------

// False when any part is 0, the month is above 12 or the day past the month's end.
bool IsValidYmd(uint16_t year, uint16_t month, uint16_t day);

// "yyyymmdd" to a date (a part that is not a number or is negative reads as
// 0). On failure out is set to 0 and false returned; never throws.
bool TryParseYmd(const std::string& text, TDateTime& out);

// First day of a period: year 0 or up to 1985 gives 1986-01-01; month 0 the
// year's first day; day 0 the month's. False for an impossible date.
bool StartDateOf(int year, int month, int day, TDateTime& out);
// Last day of a period: year 0 gives 2099-12-31; month 0 the year's last day;
// day 0 the month's. False for an impossible date.
bool EndDateOf(int year, int month, int day, TDateTime& out);

// The race day of a moment: its date, or the next date from 18:00 on.
TDateTime RaceDayOf(TDateTime moment);

// True when date is today; otherwise tells the user to import the index from
// the main menu and returns false.
bool CheckTodayForSisu(TDateTime date);

// ---- Tickets and stakes ----------------------------------------------------

// Number of combinations of a bet type (1-8) among n runners; 0 for other types.
int GetKaimeTensu(int betType, int runners);

// mode 0: amount; mode 1: amount x factor cut to 100 yen, at least 100; else 0.
// EIntOverflow when the stake does not fit 32 bits.
int32_t CalcStake100(int mode, int32_t amount, double factor);
// mode 0: base; mode 1: base x factor, at least 100; else 0. Then to 100 yen:
// rounding 0 up, 1 down, any other to the nearest (halves away from zero).
int32_t RoundStake100(int mode, int32_t base, int rounding, double factor);
// As RoundStake100, but mode 1 is at least 50, and rounding other than 0 and 1
// goes to the nearest 10 yen.
int32_t RoundStake50(int mode, int32_t base, int rounding, double factor);

// ---- Regional (NAR) codes, one-character texts ------------------------------

// System bet type to the regional one ("4" -> "5", "5" -> "7", "7" -> "8",
// "8" -> "9"); other codes unchanged.
std::string KakeshikiToNar(const std::string& kakeshiki);
// Regional bet type to the system's ("4" 枠単 -> "9"); empty for unknown codes.
std::string KakeshikiFromNar(const std::string& narKakeshiki);
// Regional bet method to the system's; empty for unknown codes.
std::string HoshikiFromNar(const std::string& narHoshiki);
// The 18 horse flags of each of the three 24-character blocks of a regional
// ticket's 72-character field, in the order the system's method expects
// (methods 3-5 swap the second and third); empty for other methods.
std::string UmabanFlagsFromNar(const std::string& hoshiki, const std::string& flags);

// ---- Format conventions ----------------------------------------------------

// The conventions every formatter of the process uses; fixed, never taken
// from the machine's regional settings.
struct TFormatSettings {
    std::string CurrencyString = "\\";  // shown as the yen sign
    int CurrencyFormat = 0;             // symbol before the amount, no blank
    int NegCurrFormat = 2;              // symbol, minus sign, amount
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    int CurrencyDecimals = 0;
    char DateSeparator = '/';
    std::string ShortDateFormat = "yyyy/MM/dd";
    std::string LongDateFormat = "yyyy'年'M'月'd'日'";
    char TimeSeparator = ':';
    std::string TimeAMString = "午前";
    std::string TimePMString = "午後";
    std::string ShortTimeFormat = "h:mm";
    std::string LongTimeFormat = "h:mm:ss";
};

const TFormatSettings& FormatSettings();
// Fixes the conventions above for the whole process; run once at start.
void SetFormatSettings();

// The program's first command-line argument as the main window keeps it for
// the whole run (empty without one); windows of every subsystem read it.
// Only the hidden-mode code has a meaning.
inline constexpr const char* HiddenModeCode = "583";
const std::string& MainStartMode();
// Set by the main window's creation; cleared when it has closed.
void SetMainStartMode(const std::string& startMode);
bool IsHiddenMode();

// A whole number with thousands separators ("1,234,567", "-1,500").
std::string FormatThousands(int64_t value);
inline std::string FormatThousands(int32_t value) { return FormatThousands(static_cast<int64_t>(value)); }
// value rounded half away from zero to the decimals, with thousands separators.
std::string FormatThousands(double value, int decimals);
// A double needs its decimals spelled out.
std::string FormatThousands(double value) = delete;
