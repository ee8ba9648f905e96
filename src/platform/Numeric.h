#pragma once
// Exact money, checked integer arithmetic and the two rounding rules.
//
// Currency holds value x 10000 in a signed 64-bit integer; conversion from
// double rounds half to even. "Round to d decimals" elsewhere in the system
// is half away from zero (RoundHalfAway). The two are never mixed.
#include <compare>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

// True when the text is not empty and every byte is a decimal digit (no
// blank, sign or hexadecimal form).
inline bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

template <typename T>
T CheckedAdd(T a, T b) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
template <typename T>
T CheckedSub(T a, T b) {
    T r;
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
template <typename T>
T CheckedMul(T a, T b) {
    T r;
    if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
    return r;
}
// Narrowing that throws instead of wrapping.
template <typename To, typename From>
To CheckedCast(From v) {
    To r;
    if (__builtin_add_overflow(v, From{0}, &r)) throw EIntOverflow();
    return r;
}
// A double that must fit an integer type (truncated toward zero).
int32_t TruncToInt32(double x);   // EIntOverflow when out of range or NaN
int64_t TruncToInt64(double x);

// Half away from zero: trunc(x * 10^d + 0.5) / 10^d for x >= 0, mirrored below zero.
double RoundHalfAway(double x, int digits);
// Half to even, to an integer (the platform's default rounding).
int64_t RoundHalfEven(double x);  // EIntOverflow when out of range or NaN
double Power10(int digits);

struct Currency {
    int64_t Raw = 0;  // value x 10000

    static constexpr int64_t Scale = 10000;
    static constexpr Currency FromRaw(int64_t raw) { Currency c; c.Raw = raw; return c; }
    static Currency FromInt(int64_t yen);    // EIntOverflow beyond the range
    static Currency FromDouble(double v);    // half to even at the fourth decimal
    // value x coefficient, formed exactly from the coefficient's raw integer
    // and rounded half to even once: a coefficient taken through a double
    // (0.5491 is 0.54910000000000003) would move exact halves off the tie.
    static Currency FromProduct(double value, Currency coefficient);  // EIntOverflow beyond the range or NaN
    double ToDouble() const { return static_cast<double>(Raw) / Scale; }
    // Whole part toward zero.
    int64_t Trunc() const { return Raw / Scale; }

    // Shortest form: "1500", "1.5", "-0.0001".
    std::string ToString() const;
    // Reads an optional sign, digits, an optional point and up to four decimals
    // (more are rounded half to even); blanks around are allowed.
    static bool TryParse(const std::string& text, Currency& out);

    Currency operator+(Currency o) const { return FromRaw(CheckedAdd(Raw, o.Raw)); }
    Currency operator-(Currency o) const { return FromRaw(CheckedSub(Raw, o.Raw)); }
    Currency operator-() const { return FromRaw(CheckedSub<int64_t>(0, Raw)); }
    Currency operator*(int64_t n) const { return FromRaw(CheckedMul(Raw, n)); }
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    auto operator<=>(const Currency&) const = default;
};
