/*
 * Walks CP932 text from the front, because a byte taken alone does not show whether it is a
 * character or the second half of a pair. NextChar is the basic step: the functions for copying,
 * counting, searching and padding advance with it, while JTrim uses CharCodeAt to see the code as
 * well. The number readers work on single bytes and report failure through their result instead of
 * throwing.
 */
#include "app/jString.h"

#include <string_view>

#include "platform/Cp932.h"

namespace {

// Character code at pos (byte, or lead x 256 + trail) and its byte length.
unsigned CharCodeAt(const std::string& s, size_t pos, int& len) {
    // Through unsigned char, since a plain char may be negative above 0x7F and would spoil the
    // code.
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (IsLeadByteAt(s, pos)) {
        len = 2;
        return c * 256u + static_cast<unsigned char>(s[pos + 1]);
    }
    len = 1;
    return c;
}

// Pair codes start at 0x8101, so they cannot fall into the single-byte ranges tested here.
bool IsBlankCode(unsigned code) { return code <= 32 || code == 127 || code == 0x8140; }

// Byte offset of the character after skipping n characters from the start,
// or npos when the string has fewer.
size_t SkipChars(const std::string& s, int n) {
    // Skipping exactly as many characters as there are yields s.size(), not npos; JCopy tests for
    // that case separately.
    size_t pos = 0;
    for (int i = 0; i < n; ++i)
        if (NextChar(s, pos) == 0) return std::string::npos;
    return pos;
}

// Hexadecimal digits only, at least one, up to limit.
bool ReadHexDigits(std::string_view s, int64_t limit, int64_t& v) {
    if (s.empty()) return false;
    v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * 16 + d;
        // Tested after each digit, so v stays far below the 64-bit range however long the text is.
        // v may already be changed when the result is false.
        if (v > limit) return false;
    }
    return true;
}

}  // namespace

int NextChar(const std::string& s, size_t& pos) {
    if (pos >= s.size()) return 0;
    int len = IsLeadByteAt(s, pos) ? 2 : 1;
    pos += static_cast<size_t>(len);
    return len;
}

int CopyChar(std::string& dest, const std::string& s, size_t& pos, bool multiByte) {
    if (pos >= s.size()) return 0;
    size_t start = pos;
    // With multiByte off the comma expression steps one byte and yields 1, which can copy half of
    // a pair.
    int len = multiByte ? NextChar(s, pos) : (++pos, 1);
    dest.append(s, start, static_cast<size_t>(len));
    return len;
}

size_t JFind(const std::string& s, const std::string& sub, size_t from) {
    if (sub.empty()) return std::string::npos;
    size_t walk = from;
    // find works on bytes, so a hit must be confirmed by walking to it. Searching 0x5C in the pair
    // 0x95 0x5C hits byte 1; the walk goes from 0 to 2, misses it, and the search resumes at 2.
    for (size_t at = s.find(sub, from); at != std::string::npos; at = s.find(sub, walk)) {
        while (walk < at) NextChar(s, walk);
        if (walk == at) return at;
    }
    return std::string::npos;
}

std::string JCopy(const std::string& s, int pos, int count) {
    if (s.empty() || pos < 0 || count <= 0) return {};
    if (pos == 0) pos = 1;
    size_t start = SkipChars(s, pos - 1);
    if (start == std::string::npos || start >= s.size()) return {};
    size_t end = start;
    for (int i = 0; i < count; ++i)
        if (NextChar(s, end) == 0) break;
    return s.substr(start, end - start);
}

int JLength(const std::string& s) {
    int n = 0;
    for (size_t pos = 0; NextChar(s, pos) != 0;) ++n;
    return n;
}

std::string JTrim(const std::string& s) {
    size_t pos = 0;
    int len = 0;
    while (pos < s.size() && IsBlankCode(CharCodeAt(s, pos, len))) pos += static_cast<size_t>(len);
    size_t start = pos;
    // Moves past a blank only when a later character is not blank, so inner blanks stay and a
    // blank text gives an empty result.
    size_t end = pos;  // end of the last non-blank character
    while (pos < s.size()) {
        bool blank = IsBlankCode(CharCodeAt(s, pos, len));
        pos += static_cast<size_t>(len);
        if (!blank) end = pos;
    }
    return s.substr(start, end - start);
}

std::string JPadRight(const std::string& s, int n) {
    if (n < 1) return {};
    std::string r = JCopy(s, 1, n);
    // JCopy gave at most n characters, so the difference is not negative. One double-byte
    // character padded to 3 has 4 bytes.
    r.append(static_cast<size_t>(n - JLength(r)), ' ');
    return r;
}

std::string CharCodeToString(uint16_t code) {
    if (code == 0) return {};
    if (code < 256) return std::string(1, static_cast<char>(code));
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

std::string RepeatString(const std::string& s, int n) {
    std::string r;
    if (s.empty() || n < 1) return r;
    r.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

bool TryStrToInt32(const std::string& s, int32_t& value) {
    size_t i = 0, n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= n) return false;
    // The negative range reaches one further: -2147483648 is read, 2147483648 is refused.
    const int64_t limit = neg ? 2147483648LL : 2147483647LL;
    int64_t v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        if (v > limit) return false;
    }
    value = static_cast<int32_t>(neg ? -v : v);
    return true;
}

bool TryHexToInt32(const std::string& s, int32_t& value) {
    // A local, because ReadHexDigits writes to its output even when it fails.
    int64_t v;
    if (!ReadHexDigits(s, 2147483647LL, v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool IsNumeric(const std::string& s) {
    int32_t v;
    if (TryStrToInt32(s, v)) return true;
    // The integer reading of a whole string also takes hexadecimal after a
    // prefix; fields that hold decimal digits use TryStrToInt32.
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    // At most one prefix can match, and the first match decides. "-$80000000" is accepted, the
    // same without the sign is too large.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (s.compare(i, prefix.size(), prefix) != 0) continue;
        int64_t v64;
        return ReadHexDigits(std::string_view(s).substr(i + prefix.size()), neg ? 2147483648LL : 2147483647LL, v64);
    }
    return false;
}

