#pragma once
// Conversion of our CP932 byte strings at the edges of the program.
//
// Conversions never fail and never drop input silently:
//  - a CP932 byte that does not start a valid character becomes a private-use
//    character U+F700 + byte, which converts back to the same byte, so even a
//    lone trailing lead byte survives a round trip;
//  - a character that CP932 cannot hold becomes "?".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// Bytes in another encoding of the web ("CP932", "EUC-JP", "UTF-8", as iconv
// names them) to UTF-8; what cannot be decoded becomes U+FFFD, one per byte,
// as a browser shows it. An unknown encoding name throws.
std::string WebBytesToUtf8(std::string_view bytes, const char* encoding);

// ISO-2022-JP for mail text. ～ － ∥ ￠ ￡ ￢ take their JIS X 0208 forms and
// half-width katakana become full-width ones (ｶﾞ as ガ); what JIS X 0208
// lacks (①, ㈱, ...) becomes "?".
std::string Cp932ToIso2022Jp(std::string_view cp932);

// True for a byte that opens a double-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Byte length of the longest start of a CP932 text that holds at most
// maxBytes bytes and maxChars characters without ending inside a double-byte
// character (a lead byte at the very end counts as one character).
size_t Cp932PrefixLength(std::string_view text, size_t maxBytes, size_t maxChars = SIZE_MAX);

// Outside bytes made fit for a box or a log line: CR, LF and TAB become
// "\r", "\n", "\t", other control bytes "\xHH"; the rest stays as it is.
std::string EscapeControlBytes(std::string_view text);
