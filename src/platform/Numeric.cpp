/*
 * Converts between doubles, integers, text and scaled money, and throws or returns false where a
 * result does not fit. RoundHalfEven and TruncToInt64 carry the conversion from double, while
 * FromProduct and TryParse work in 128-bit integers and check the range at the end.
 */
#include "platform/Numeric.h"

#include <cmath>

int32_t TruncToInt32(double x) {
    double t = std::trunc(x);
    // Written as a negated range test because comparisons with NaN are false, so NaN throws too.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) throw EIntOverflow();
    return static_cast<int32_t>(t);
}

int64_t TruncToInt64(double x) {
    double t = std::trunc(x);
    // The upper bound is exclusive: 2^63 - 1 has no exact double, and 2^63 itself does not fit.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) throw EIntOverflow();
    return static_cast<int64_t>(t);
}

double Power10(int digits) {
    double p = 1.0;
    for (int i = 0; i < digits; ++i) p *= 10.0;
    for (int i = 0; i > digits; --i) p /= 10.0;
    return p;
}

double RoundHalfAway(double x, int digits) {
    double p = Power10(digits);
    // 1.25 to one decimal gives trunc(12.5 + 0.5) / 10 = 1.3, and -1.25 gives -1.3.
    return x >= 0 ? std::trunc(x * p + 0.5) / p : std::trunc(x * p - 0.5) / p;
}

int64_t RoundHalfEven(double x) {
    // 2.5 becomes 2 and 3.5 becomes 4. NaN passes through and is refused by TruncToInt64.
    double r = std::nearbyint(x);  // default rounding mode: half to even
    return TruncToInt64(r);
}

Currency Currency::FromInt(int64_t yen) { return FromRaw(CheckedMul<int64_t>(yen, Scale)); }

Currency Currency::FromDouble(double v) { return FromRaw(RoundHalfEven(v * Scale)); }

Currency Currency::FromProduct(double value, Currency coefficient) {
    if (!std::isfinite(value)) throw EIntOverflow();
    if (value == 0 || coefficient.Raw == 0) return {};
    // value = mantissa x 2^exponent with a 53-bit integer mantissa; the raw
    // result is mantissa x coefficient.Raw x 2^exponent.
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);
    const auto mantissa = static_cast<int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    const __int128 product = static_cast<__int128>(mantissa) * coefficient.Raw;  // below 2^116 in magnitude
    __int128 raw = 0;
    if (exponent >= 0) {
        // A nonzero mantissa is at least 2^52 in magnitude, so larger exponents must overflow. The
        // test also keeps the shifts below valid.
        if (exponent > 63) throw EIntOverflow();
        const __int128 limit = static_cast<__int128>(std::numeric_limits<int64_t>::max()) >> exponent;
        // Checked before multiplying, so the 128-bit product cannot overflow; -limit - 1 admits
        // the most negative value.
        if (product > limit || product < -limit - 1) throw EIntOverflow();
        raw = product * (static_cast<__int128>(1) << exponent);
    } else if (exponent > -120) {
        const int shift = -exponent;
        raw = product >> shift;  // toward minus infinity, so the part left is never negative
        const __int128 left = product - raw * (static_cast<__int128>(1) << shift);
        const __int128 half = static_cast<__int128>(1) << (shift - 1);
        // 1.5 x 0.5491 is raw 8236.5: 8236 is even and stays. For -1.5 the floor is -8237, which
        // is odd and goes up to -8236.
        if (left > half || (left == half && (raw & 1) != 0)) ++raw;
    }  // else below 2^-4 in magnitude: 0
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) throw EIntOverflow();
    return FromRaw(static_cast<int64_t>(raw));
}

std::string Currency::ToString() const {
    // Adding 1 before negating avoids overflow for the smallest int64_t.
    uint64_t mag = Raw < 0 ? static_cast<uint64_t>(-(Raw + 1)) + 1 : static_cast<uint64_t>(Raw);
    std::string s = std::to_string(mag / Scale);
    uint64_t frac = mag % Scale;
    if (frac != 0) {
        // Adding Scale keeps the leading zeros: 5 becomes "10005", then "0005".
        std::string f = std::to_string(frac + Scale).substr(1);
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return Raw < 0 ? "-" + s : s;
}

bool Currency::TryParse(const std::string& text, Currency& out) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    bool neg = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    if (i >= n) return false;
    __int128 whole = 0;
    bool digits = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        digits = true;
        // Tested at each digit, so even very long input cannot overflow whole.
        if (whole > static_cast<__int128>(std::numeric_limits<int64_t>::max())) return false;
    }
    __int128 raw = whole * Scale;
    if (i < n && text[i] == '.') {
        ++i;
        int64_t place = Scale / 10;
        int next = -1;  // the fifth decimal, for rounding
        bool sticky = false;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            digits = true;
            int d = text[i] - '0';
            if (place > 0) {
                raw += d * place;
                place /= 10;
            } else if (next < 0) {
                next = d;
            } else if (d != 0) {
                sticky = true;
            }
        }
        // Rounds the magnitude; the sign follows later. "0.00005" gives 0, "0.00015" gives 2, and
        // "0.000051" gives 1 through sticky.
        if (next > 5 || (next == 5 && (sticky || (raw % 2) != 0))) raw += 1;
    }
    // ".5" and "5." pass, but a lone "." or trailing text fails.
    if (!digits || i != n) return false;
    if (neg) raw = -raw;
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) return false;
    out = FromRaw(static_cast<int64_t>(raw));
    return true;
}
