#include "platform/Numeric.h"

#include <cmath>

int32_t TruncToInt32(double x) {
    double t = std::trunc(x);
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) throw EIntOverflow();
    return static_cast<int32_t>(t);
}

int64_t TruncToInt64(double x) {
    double t = std::trunc(x);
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
    return x >= 0 ? std::trunc(x * p + 0.5) / p : std::trunc(x * p - 0.5) / p;
}

int64_t RoundHalfEven(double x) {
    double r = std::nearbyint(x);  // default rounding mode: half to even
    return TruncToInt64(r);
}

Currency Currency::FromInt(int64_t yen) { return FromRaw(CheckedMul<int64_t>(yen, Scale)); }

Currency Currency::FromDouble(double v) { return FromRaw(RoundHalfEven(v * Scale)); }

std::string Currency::ToString() const {
    uint64_t mag = Raw < 0 ? static_cast<uint64_t>(-(Raw + 1)) + 1 : static_cast<uint64_t>(Raw);
    std::string s = std::to_string(mag / Scale);
    uint64_t frac = mag % Scale;
    if (frac != 0) {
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
        if (next > 5 || (next == 5 && (sticky || (raw % 2) != 0))) raw += 1;
    }
    if (!digits || i != n) return false;
    if (neg) raw = -raw;
    if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) return false;
    out = FromRaw(static_cast<int64_t>(raw));
    return true;
}
