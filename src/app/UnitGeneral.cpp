/*
 * Holds the shared calculations on numbers, dates, bets and stakes, and the text formatting built
 * on them. Stakes pass through Currency's scaled integers, so the cuts and roundings to 10 or 100
 * yen are integer divisions, and checked casts raise an error instead of wrapping. Number texts
 * take their separators from one process-wide settings object, and the start mode is kept in a
 * second global that the main window sets. Apart from these two globals and the message box of
 * CheckTodayForSisu, results depend on the arguments.
 */
#include "app/UnitGeneral.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/UiServices.h"

namespace {

// Already holds the default conventions before SetFormatSettings runs, since that call assigns the
// same defaults again.
TFormatSettings gFormatSettings;

// Beyond this magnitude a double has no fraction left to round.
constexpr double kExactLimit = 9.0e15;

// NaN is tested first because every ordered comparison with it is false, which would make it
// "-INF".
std::string NonFiniteText(double x) { return std::isnan(x) ? "NAN" : x > 0 ? "INF" : "-INF"; }

// x in fixed notation with the given decimals and our decimal separator.
std::string FixedText(double x, int decimals) {
    // A finite double has at most 309 digits before the point, so 400 extra characters also leave
    // room for the sign and the point.
    std::string buf(static_cast<size_t>(decimals) + 400, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimals);
    buf.resize(static_cast<size_t>(res.ptr - buf.data()));
    // to_chars writes a point whatever the locale, so the separator is replaced afterwards.
    for (char& c : buf)
        if (c == '.') c = gFormatSettings.DecimalSeparator;
    return buf;
}

// x rounded half away from zero to the decimals, never -0.
double RoundForText(double x, int decimals) {
    double r = std::fabs(x * Power10(decimals)) < kExactLimit ? RoundHalfAway(x, decimals) : x;
    // Negative zero compares equal to 0, so this line turns it into plain 0 and no "-0.00" is
    // printed.
    return r == 0 ? 0.0 : r;
}

std::string GroupThousands(const std::string& digits) {
    std::string out;
    size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // A separator goes in where the digits still to come are a multiple of three: with 7
        // digits before indexes 1 and 4, giving 1,234,567. The text must not contain a sign.
        if (i > 0 && (n - i) % 3 == 0) out += gFormatSettings.ThousandSeparator;
        out += digits[i];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double WeightChange(int weight, double reference, int notMeasured) {
    if (reference == 0 || weight == 0 || weight == notMeasured) return 0;
    return std::fabs(weight / reference * 100 - 100);
}

// ---- stakes in exact money ----

constexpr int64_t kYen = Currency::Scale;

// amount x factor as money. The four-decimal rounding removes binary noise,
// so 10000 x 0.07 is a 700-yen stake, never one just above it.
Currency Product(int32_t amount, double factor) {
    return Currency::FromDouble(static_cast<double>(amount) * factor);
}

// C++ division cuts toward zero, so a negative quotient with a remainder is lowered by one: -250 /
// 100 gives -3. The divisor must be positive here and in the next two functions.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
// Only a positive quotient with a remainder needs raising: 250 / 100 gives 3, while -250 / 100 is
// already -2.
int64_t CeilDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}
// Twice the remainder is compared with the divisor, which avoids fractions: 250 / 100 leaves 50,
// so 2 becomes 3, and -250 gives -3.
int64_t RoundHalfAwayDiv(int64_t a, int64_t b) {
    int64_t q = a / b, r = a % b;
    if (2 * (r < 0 ? -r : r) >= b) q += a < 0 ? -1 : 1;
    return q;
}

int32_t ToStake(int64_t units, int64_t yenPerUnit) {
    return CheckedCast<int32_t>(CheckedMul(units, yenPerUnit));
}

// The raw stake of the two rounding routines; mode 1 is raised to the minimum.
Currency RawStake(int mode, int32_t base, double factor, int64_t minimumYen) {
    // The minimum is not applied to mode 0, so a small base can still be rounded down to 0 by the
    // callers.
    if (mode == 0) return Currency::FromInt(base);
    if (mode != 1) return Currency{};
    Currency e = Product(base, factor);
    Currency minimum = Currency::FromInt(minimumYen);
    return e < minimum ? minimum : e;
}

// substr throws when the start lies past the end, so a short text gives an empty part instead.
std::string CopyBytes(const std::string& s, size_t from, size_t count) {
    return from < s.size() ? s.substr(from, count) : std::string();
}

}  // namespace

// ---- Numbers ----

double TruncDigits(int n, double x) {
    if (x == 0) return 0;
    if (!std::isfinite(x)) return x;
    double r = RoundHalfAway(x, 3);
    if (n >= 3) return r;
    if (n < 0) n = 0;
    double scaled = r * 1000;
    // Written as a negated "less than" so that anything not clearly in range skips the conversion
    // to an integer below.
    if (!(std::fabs(scaled) < kExactLimit)) return n == 0 ? std::trunc(r) : r;
    // Cut on the decimal value in thousandths, so that noise cannot lower it.
    int64_t thousandths = std::llround(scaled);
    // For x = 1.239 and n = 2, 1239 / 10 is 123 and the result 1.23; for n = 1, 1239 / 100 is 12
    // and the result 1.2.
    int64_t unit = n == 0 ? 1000 : n == 1 ? 100 : 10;
    return static_cast<double>(thousandths / unit) / Power10(n);
}

std::string FormatFloatTrunc(int n, double x) {
    if (!std::isfinite(x)) return NonFiniteText(x);
    if (n < 0) n = 0;
    // Only the extra digit is cut, after rounding: with n = 2, 1.996 gives "1.99", but 1.9996
    // first becomes "2.000" and gives "2.00".
    std::string text = FixedText(RoundForText(x, n + 1), n + 1);
    text.pop_back();
    return text;
}

std::string FormatCurrencyCut(int n, Currency v) {
    if (n < 0) n = 0;
    int64_t raw = v.Raw;
    if (n < 4) {
        // The unit is 10 to the power 4 - n in Currency's four-decimal scale: for n = 2 it is 100,
        // so raw 12345 (1.2345) becomes 12300 and prints as "1.23".
        int64_t unit = 1;
        for (int i = n; i < 4; ++i) unit *= 10;
        raw = raw / unit * unit;  // toward zero
    }
    // Adding 1 before negating avoids overflow for the lowest 64-bit value, whose magnitude does
    // not fit the signed type.
    uint64_t mag = raw < 0 ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
    std::string text = (raw < 0 ? "-" : "") + std::to_string(mag / kYen);
    if (n > 0) {
        // Adding the scale keeps leading zeros: a fraction of 500 becomes 10500 and, without its
        // first digit, "0500".
        std::string frac = std::to_string(mag % kYen + kYen).substr(1);  // four digits
        text += gFormatSettings.DecimalSeparator;
        if (n <= 4) text += frac.substr(0, static_cast<size_t>(n));
        else text += frac + std::string(static_cast<size_t>(n - 4), '0');
    }
    return text;
}

bool OrderPair(uint8_t a, uint8_t b, uint8_t& low, uint8_t& high) {
    low = a < b ? a : b;
    high = a < b ? b : a;
    return true;
}

bool OrderTriple(uint8_t a, uint8_t b, uint8_t c, uint8_t& first, uint8_t& second, uint8_t& third) {
    auto exchange = [](uint8_t& x, uint8_t& y) {
        if (x > y) std::swap(x, y);
    };
    // The first two exchanges bring the largest value to c and the third orders the other two:
    // 3,2,1 becomes 2,3,1, then 2,1,3, then 1,2,3.
    exchange(a, b);
    exchange(b, c);
    exchange(a, b);
    first = a;
    second = b;
    third = c;
    return true;
}

double AverageNonZero(int a, int b) {
    if (a == 0) return b;
    if (b == 0) return a;
    // The cast comes before the addition so that two large integers cannot overflow.
    return (static_cast<double>(a) + b) / 2;
}

double InvertPercent(double x) { return x == 0 ? 0 : 100 / x; }

// The rate is first turned into its break-even odds: at 25 percent these are 4, so odds of 5 give
// 5 / 4 x 100 = 125.
double ExpectedValue(double odds, double rate) {
    if (rate == 0) return 0;
    double q = InvertPercent(rate);
    if (q == 0) return 0;
    return odds / q * 100;
}

// Negative when the expected value is below 100. A hit rate of 25 with an expected value of 125
// gives 625.
double CalcHyoukachi(double expectedValue, double hitRate) {
    if (hitRate == 0) return 0;
    return hitRate * (expectedValue - 100);
}

double CalcBataijuZogenRitsu(int weight, double reference) { return WeightChange(weight, reference, 999); }

double CalcBataijuZogenRitsuBanei(int weight, double reference) {
    return WeightChange(weight, reference, 4095);
}

std::string HexToDecString(const std::string& hex) {
    if (hex.empty()) return "0";
    int64_t v = 0;
    for (size_t i = 0; i < hex.size(); ++i) {
        int d = HexDigit(hex[i]);
        if (d < 0) throw EConvertError("'" + hex + "' is not a valid hexadecimal number");
        v = CheckedAdd<int64_t>(v, d);
        // The multiplication is skipped after the last digit, as it could overflow on a value that
        // still fits. "1A" runs 1, 16, 26.
        if (i + 1 < hex.size()) v = CheckedMul<int64_t>(v, 16);
    }
    return std::to_string(v);
}

int64_t PayoutFromOdds(double odds, int64_t stake) {
    double tenfold = odds * 10;
    // Rejects NaN and huge values before the rounding to an integer; the exact 32-bit limits are
    // tested on the rounded number.
    if (!(std::fabs(tenfold) < 4.0e9)) throw ERangeError();
    int64_t r = RoundHalfEven(tenfold);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        throw ERangeError();
    // Multiplying before dividing keeps the tenths of the odds: 1.5 on a stake of 100 gives 100 x
    // 15 / 10 = 150.
    return CheckedMul(stake, r) / 10;
}

// ---- Dates ----

bool IsValidYmd(uint16_t year, uint16_t month, uint16_t day) {
    if (year == 0 || month == 0 || day == 0 || month > 12) return false;
    static const uint16_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    uint16_t last = kDays[month - 1];
    if (month == 2 && (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0))) last = 29;
    return day <= last;
}

// Characters after the eighth are ignored. A text that is too short leaves a part at 0, which
// IsValidYmd refuses.
bool TryParseYmd(const std::string& text, TDateTime& out) {
    auto part = [&text](size_t from, size_t count) {
        int32_t v = 0;
        if (!TryStrToInt32(CopyBytes(text, from, count), v) || v < 0) v = 0;
        return v;
    };
    int32_t y = part(0, 4), m = part(4, 2), d = part(6, 2);
    // The upper limits are tested before the casts, which would otherwise wrap a large number into
    // a valid-looking one.
    if (y <= 0xFFFF && m <= 0xFFFF && d <= 0xFFFF &&
        IsValidYmd(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d)) &&
        TryEncodeDate(y, m, d, out))
        return true;
    out = TDateTime(0.0);
    return false;
}

bool StartDateOf(int year, int month, int day, TDateTime& out) {
    // The given month and day are dropped here too: 1985-12-31 also gives 1986-01-01.
    if (year <= 1985) return TryEncodeDate(1986, 1, 1, out);
    if (month == 0) {
        month = 1;
        day = 1;
    } else if (day == 0) {
        day = 1;
    }
    return TryEncodeDate(year, month, day, out);
}

bool EndDateOf(int year, int month, int day, TDateTime& out) {
    if (year == 0) return TryEncodeDate(2099, 12, 31, out);
    if (year > 9999) return false;  // also keeps the next year's 1 January from overflowing
    // Without a month the day is ignored, as in StartDateOf.
    if (month == 0) return TryEncodeDate(year, 12, 31, out);
    if (day == 0) {
        if (month < 1 || month > 12) return false;
        TDateTime next;
        bool ok = month == 12 ? TryEncodeDate(year + 1, 1, 1, next) : TryEncodeDate(year, month + 1, 1, next);
        if (!ok) return false;
        // Stepping back from the first of the next month leaves leap years to the date routines:
        // for 2024 and month 2, 1 March less a day is 29 February.
        out = IncDay(next, -1);
        return true;
    }
    return TryEncodeDate(year, month, day, out);
}

TDateTime RaceDayOf(TDateTime moment) {
    // One decoding for both the date and the hour, so that a moment a hair
    // before midnight cannot split into two different days.
    TDateParts p = DecodeDateTime(moment);
    TDateTime day = EncodeDate(p.Year, p.Month, p.Day);
    return p.Hour >= 18 ? IncDay(day, 1) : day;
}

bool CheckTodayForSisu(TDateTime date) {
    if (DateOf(date) == Date()) return true;
    UiServices().MessageBox(
        "レース当日以外は、\r\nメインメニューの「データ」→「指数データのインポート」から\r\n指数を取得してください。",
        "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
    return false;
}

// ---- Tickets and stakes ----

int GetKaimeTensu(int betType, int runners) {
    // Counted in 64 bits so that products of two factors cannot overflow; the third factor is
    // checked, and so is the final cast to int.
    int64_t n = runners;
    int64_t r = 0;
    switch (betType) {
        case 1:
        case 2:
            r = n;
            break;
        case 3:  // 枠連: eight brackets; from 9 runners brackets start holding two
            if (n < 2) r = 0;
            else if (n <= 8) r = n * (n - 1) / 2;
            else if (n <= 15) r = 28 + (n - 8);
            else r = 36;
            break;
        case 4:
        case 5:
            r = n < 2 ? 0 : n * (n - 1) / 2;
            break;
        case 6:
            r = n < 2 ? 0 : n * (n - 1);
            break;
        case 7:
            // The order of the three runners does not matter, hence the division by 6: 18 runners
            // give 4896 / 6 = 816, where type 8 keeps all 4896.
            r = n < 3 ? 0 : CheckedMul(n * (n - 1), n - 2) / 6;
            break;
        case 8:
            r = n < 3 ? 0 : CheckedMul(n * (n - 1), n - 2);
            break;
        default:
            r = 0;
    }
    return CheckedCast<int>(r);
}

int32_t CalcStake100(int mode, int32_t amount, double factor) {
    if (mode == 0) return amount;
    if (mode != 1) return 0;
    // 1234 x 1.5 is 1851 yen, which holds 18 whole hundreds and gives 1800. In mode 0 the amount
    // was returned uncut above.
    int64_t hundreds = FloorDiv(Product(amount, factor).Raw, 100 * kYen);
    int64_t stake = CheckedMul<int64_t>(hundreds, 100);
    return CheckedCast<int32_t>(stake < 100 ? 100 : stake);
}

int32_t RoundStake100(int mode, int32_t base, int rounding, double factor) {
    // The minimum is applied before the rounding. In mode 1, 1000 x 0.123 is 123 yen: rounded up
    // 200, down 100, to the nearest 100.
    int64_t raw = RawStake(mode, base, factor, 100).Raw;
    const int64_t unit = 100 * kYen;
    int64_t hundreds = rounding == 0 ? CeilDiv(raw, unit) : rounding == 1 ? FloorDiv(raw, unit)
                                                                          : RoundHalfAwayDiv(raw, unit);
    return ToStake(hundreds, 100);
}

int32_t RoundStake50(int mode, int32_t base, int rounding, double factor) {
    // In mode 1 a product under 50 yen becomes 50, which then gives 100 when rounded up, 0 when
    // rounded down and 50 with any other rounding.
    int64_t raw = RawStake(mode, base, factor, 50).Raw;
    if (rounding == 0) return ToStake(CeilDiv(raw, 100 * kYen), 100);
    if (rounding == 1) return ToStake(FloorDiv(raw, 100 * kYen), 100);
    return ToStake(RoundHalfAwayDiv(raw, 10 * kYen), 10);
}

// ---- Regional codes ----

std::string KakeshikiToNar(const std::string& kakeshiki) {
    // For the codes 1 to 8, KakeshikiFromNar turns the result back into the code given here.
    if (kakeshiki == "4") return "5";
    if (kakeshiki == "5") return "7";
    if (kakeshiki == "7") return "8";
    if (kakeshiki == "8") return "9";
    return kakeshiki;
}

std::string KakeshikiFromNar(const std::string& narKakeshiki) {
    const std::string& k = narKakeshiki;
    if (k == "1" || k == "2" || k == "3" || k == "6") return k;
    if (k == "4") return "9";
    if (k == "5") return "4";
    if (k == "7") return "5";
    if (k == "8") return "7";
    if (k == "9") return "8";
    return {};
}

std::string HoshikiFromNar(const std::string& narHoshiki) {
    const std::string& h = narHoshiki;
    if (h == "0" || h == "5" || h == "6" || h == "7" || h == "8") return h;
    if (h == "1") return "3";
    if (h == "2") return "4";
    // Two regional codes share one system code, so this conversion cannot be reversed.
    if (h == "3" || h == "4") return "2";
    if (h == "9") return "1";
    return {};
}

std::string UmabanFlagsFromNar(const std::string& hoshiki, const std::string& flags) {
    int32_t method = 0;
    if (!TryStrToInt32(hoshiki, method)) return {};
    // The last 6 characters of each 24-character block are dropped. A field that is too short
    // gives a shorter result, not an error.
    std::string b1 = CopyBytes(flags, 0, 18), b2 = CopyBytes(flags, 24, 18), b3 = CopyBytes(flags, 48, 18);
    switch (method) {
        case 0:
        case 1:
        case 2:
        case 6:
        case 7:
        case 8:
            return b1 + b2 + b3;
        case 3:
        case 4:
        case 5:
            return b1 + b3 + b2;
        default:
            return {};
    }
}

// ---- Format conventions ----

const TFormatSettings& FormatSettings() { return gFormatSettings; }

void SetFormatSettings() { gFormatSettings = TFormatSettings{}; }

namespace {
std::string gMainStartMode;
}

const std::string& MainStartMode() { return gMainStartMode; }
void SetMainStartMode(const std::string& startMode) { gMainStartMode = startMode; }
bool IsHiddenMode() { return gMainStartMode == HiddenModeCode; }

std::string FormatThousands(int64_t value) {
    // The same overflow-free magnitude as in FormatCurrencyCut, needed for the lowest 64-bit
    // value.
    uint64_t mag = value < 0 ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
    return (value < 0 ? "-" : "") + GroupThousands(std::to_string(mag));
}

std::string FormatThousands(double value, int decimals) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    if (decimals < 0) decimals = 0;
    // Rounding comes before grouping because it can add a digit: 999.996 with 2 decimals becomes
    // "1000.00" and then "1,000.00".
    std::string text = FixedText(RoundForText(value, decimals), decimals);
    // The sign is kept out of the grouping, which would count it as a digit and turn -123456 into
    // "-,123,456".
    bool neg = !text.empty() && text[0] == '-';
    size_t start = neg ? 1 : 0;
    size_t point = text.find(gFormatSettings.DecimalSeparator, start);
    // With 0 decimals there is no separator, so the whole text is grouped and nothing is appended.
    if (point == std::string::npos) point = text.size();
    return (neg ? "-" : "") + GroupThousands(text.substr(start, point - start)) + text.substr(point);
}
