// Random byte strings through the character walkers: nothing may read past a
// string (the sanitizers watch), and every result keeps within its bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "app/JisCode.h"
#include "app/jString.h"

namespace {

// Bytes drawn mostly from the ranges where the walkers decide something:
// lead bytes, trail bytes, katakana, voicing marks, blanks and NUL.
std::string RandomText(std::mt19937& rng, size_t maxLen) {
    static const uint8_t kInteresting[] = {0x00, 0x09, 0x20, 0x40, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83,
                                           0x9F, 0xA0, 0xA1, 0xB3, 0xB6, 0xCA, 0xDE, 0xDF, 0xE0, 0xFC,
                                           0xFD, 0xFF, 'A', 'z', '0'};
    size_t len = rng() % (maxLen + 1);
    std::string s;
    for (size_t i = 0; i < len; ++i) {
        uint32_t r = rng();
        s += static_cast<char>(r % 3 == 0 ? kInteresting[(r >> 8) % sizeof kInteresting] : (r >> 8) & 0xFF);
    }
    return s;
}

}  // namespace

TEST(StringMutation, RandomBytesKeepWithinBounds) {
    std::mt19937 rng(20240601);
    for (int round = 0; round < 5000; ++round) {
        const std::string s = RandomText(rng, 40);
        SCOPED_TRACE(::testing::PrintToString(s));

        int len = JLength(s);
        ASSERT_LE(static_cast<size_t>(len), s.size());
        ASSERT_GE(static_cast<size_t>(len) * 2, s.size());
        ASSERT_EQ(JCopy(s, 1, len), s);

        // Any cut point splits the string into two whole-character halves.
        int k = len == 0 ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(len + 1));
        std::string head = JCopy(s, 1, k), tail = JCopy(s, k + 1, len);
        ASSERT_EQ(head + tail, s);
        ASSERT_EQ(JLength(head), k);

        int pos = static_cast<int>(rng() % 50) - 5, count = static_cast<int>(rng() % 50) - 5;
        std::string part = JCopy(s, pos, count);
        ASSERT_LE(part.size(), s.size());
        ASSERT_LE(JLength(part), count < 0 ? 0 : count);

        std::string trimmed = JTrim(s);
        ASSERT_LE(trimmed.size(), s.size());
        ASSERT_NE(s.find(trimmed), std::string::npos);
        ASSERT_EQ(JTrim(trimmed), trimmed);

        int width = static_cast<int>(rng() % 50) - 5;
        std::string padded = JPadRight(s, width), kept = JCopy(s, 1, width);
        ASSERT_EQ(padded.compare(0, kept.size(), kept), 0);
        ASSERT_LE(padded.size(), static_cast<size_t>(width < 0 ? 0 : width) * 2);
        // A lone lead byte at the cut pairs with the first blank; otherwise
        // the width is exact.
        if (kept.empty() || !IsLeadByteAt(kept + " ", kept.size() - 1)) {
            ASSERT_EQ(JLength(padded), width < 0 ? 0 : width);
        }

        for (int kind : {1, 2, 3}) {
            ASSERT_LE(ToHankaku(s, kind).size(), s.size());
            ASSERT_LE(ToZenkaku(s, kind).size(), s.size() * 2);
        }
    }
}

// Text made only of half-width characters comes back unchanged from a round
// trip through the full-width forms, voiced letters included.
TEST(StringMutation, HalfWidthTextSurvivesARoundTrip) {
    std::mt19937 rng(583);
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        size_t len = rng() % 30;
        for (size_t i = 0; i < len; ++i) {
            uint32_t r = rng();
            int b = r % 2 ? 0x20 + static_cast<int>((r >> 8) % 95) : 0xA1 + static_cast<int>((r >> 8) % 63);
            s += static_cast<char>(b);
        }
        SCOPED_TRACE(::testing::PrintToString(s));
        std::string full = ToZenkaku(s, 3);
        ASSERT_EQ(ToHankaku(full, 3), s);
        ASSERT_EQ(JLength(full) * 2, static_cast<int>(full.size()));  // every character widened
    }
}
