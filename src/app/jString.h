#pragma once
// Shift-JIS (CP932) strings walked character by character, so that a
// double-byte character is never split. Counts, positions and widths here are
// in characters; a double-byte character counts as one.
//
// A character starts a double-byte pair when its byte is a CP932 lead byte
// (0x81-0x9F, 0xE0-0xFC) and the next byte exists and is not NUL; a lead byte
// at the end of the string is a character of its own. The string ends at its
// length (an embedded NUL is an ordinary, blank, character).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Cp932.h"

// True when the byte at pos starts a double-byte character. Inline: every
// walk through a text asks it for each character.
inline bool IsLeadByteAt(const std::string& s, size_t pos) {
    return pos + 1 < s.size() && IsCp932LeadByte(static_cast<unsigned char>(s[pos])) && s[pos + 1] != '\0';
}

// Moves pos past one character and returns its byte length (1 or 2); 0 at the
// end of the string, pos then unchanged.
int NextChar(const std::string& s, size_t& pos);

// Appends the character at pos to dest and moves pos past it; returns its byte
// length, 0 at the end. With multiByte off it always copies one byte.
int CopyChar(std::string& dest, const std::string& s, size_t& pos, bool multiByte = true);

// count characters from the 1-based character position pos (0 counts as 1);
// empty when s is empty, pos < 0, count <= 0 or pos lies past the end.
std::string JCopy(const std::string& s, int pos, int count);

// Number of characters.
int JLength(const std::string& s);

// Byte offset of the first occurrence of sub that starts on a character
// boundary at or after the boundary from (a byte offset); npos when none or
// when sub is empty, so a trail byte and the next lead byte never make a false match.
size_t JFind(const std::string& s, const std::string& sub, size_t from = 0);

// s without leading and trailing blanks: codes 0-32, 127 and the full-width
// space (0x8140).
std::string JTrim(const std::string& s);

// Exactly n characters: the first n of s, then half-width blanks; empty when n < 1.
std::string JPadRight(const std::string& s, int n);

// A character code (byte, or lead x 256 + trail) as its bytes; empty for 0.
std::string CharCodeToString(uint16_t code);

// s repeated n times; empty when s is empty or n < 1.
std::string RepeatString(const std::string& s, int n);

// Reads a whole 32-bit integer: leading half-width blanks, an optional sign,
// then decimal digits only, so a damaged field such as "x1" or "$1F" is no
// number. False (value untouched) unless every character is used and the
// value fits.
bool TryStrToInt32(const std::string& s, int32_t& value);

// Reads a field that holds hexadecimal digits (and nothing else: no prefix,
// sign or blank) as a non-negative 32-bit integer; false (value untouched)
// otherwise or when it does not fit.
bool TryHexToInt32(const std::string& s, int32_t& value);

// True when the whole string is a 32-bit integer: decimal as TryStrToInt32
// reads it, or hexadecimal digits after "$", "x", "X", "0x" or "0X".
bool IsNumeric(const std::string& s);
