#pragma once
// Half-width <-> full-width conversion of CP932 text.
//
// kind 1: the ASCII group (blank, symbols, digits, letters); kind 2: the
// katakana group (half-width katakana, the marks ｡ ｢ ｣ ､ ･ ｰ and the voicing
// marks ﾞ ﾟ); any other value: both groups.
//
// Here a double-byte character is a lead byte (0x81-0x9F, 0xE0-0xFC) followed
// by a trail byte in 0x40-0x7E or 0x80-0xFC; anything else is a single byte.
#include <string>

// Half-width to full-width. A katakana letter followed by ﾞ or ﾟ becomes the
// voiced or semi-voiced letter where one exists (ｳﾞ stays two characters).
// The result has at most twice the bytes of s.
std::string ToZenkaku(const std::string& s, int kind = 3);

// Full-width to half-width; voiced letters become the letter and ﾞ or ﾟ, ヴ
// becomes ｳﾞ. Characters outside the tables stay as they are. The result is
// never longer than s.
std::string ToHankaku(const std::string& s, int kind);
