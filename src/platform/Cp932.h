#pragma once
// Conversion of our CP932 byte strings at the edges of the program.
//
// Conversions never fail and never drop input silently:
//  - a CP932 byte that does not start a valid character becomes a private-use
//    character U+F700 + byte, which converts back to the same byte, so even a
//    lone trailing lead byte survives a round trip;
//  - a character that CP932 cannot hold becomes "?".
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
