/*
 * Checks string functions for text in which a character takes one or two bytes. The common rule is
 * that a two-byte character is never cut, and that a byte inside one is never mistaken for a
 * character of its own. The tests go from walking single characters over copying, trimming and
 * padding to number fields and searching. Most are tables of inputs and results, run through one
 * loop. The expected bytes hold only if the literals are in code page 932, where 漢 is 8A BF.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TestSupport.h"
#include "app/jString.h"

TEST(JString, WalksCharactersWithoutSplittingThem) {
    // Four bytes: "a" at 0, the two of 漢 at 1 and 2, the lone lead byte at 3. The walk below stops
    // at 0, 1 and 3 and ends at 4, where the return value 0 marks the end.
    const std::string s = "a漢" + Bytes("82");  // trailing lone lead byte
    EXPECT_FALSE(IsLeadByteAt(s, 0));
    EXPECT_TRUE(IsLeadByteAt(s, 1));
    EXPECT_FALSE(IsLeadByteAt(s, 3));
    EXPECT_FALSE(IsLeadByteAt(Bytes("82 00 41"), 0));  // a lead before NUL stands alone

    size_t pos = 0;
    EXPECT_EQ(NextChar(s, pos), 1);
    EXPECT_EQ(NextChar(s, pos), 2);
    EXPECT_EQ(NextChar(s, pos), 1);
    EXPECT_EQ(NextChar(s, pos), 0);
    EXPECT_EQ(pos, s.size());

    std::string dest;
    pos = 1;
    EXPECT_EQ(CopyChar(dest, s, pos), 2);
    EXPECT_EQ(dest, "漢");
    pos = 1;
    dest.clear();
    EXPECT_EQ(CopyChar(dest, s, pos, false), 1);  // byte-wise copy on request
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(dest, Bytes("8a"));
    pos = s.size();
    EXPECT_EQ(CopyChar(dest, s, pos), 0);
}

TEST(JString, CopyAndLengthCountCharacters) {
    // Pos counts characters from 1, not bytes: in "xy漢字" position 3 is 漢 and position 4 is 字,
    // although 字 starts at the fifth byte. A negative position gives an empty string, while a
    // count that is too large stops at the end.
    struct {
        std::string Text;
        int Pos, Count;
        std::string Expected;
    } cases[] = {
        {"", 1, 1, ""},
        {"abc", -1, 2, ""},
        {"abc", 1, 0, ""},
        {"abc", 2, -1, ""},
        {"abc", 0, 2, "ab"},  // position 0 is position 1
        {"abc", 1, 2, "ab"},
        {"abc", 4, 1, ""},    // one past the last character
        {"abc", 9, 1, ""},
        {"abc", 2, 99, "bc"},
        {"xy漢字", 3, 1, "漢"},
        {"xy漢字", 2, 2, "y漢"},
        {"xy漢字", 4, 5, "字"},
        {"ab" + Bytes("82"), 3, 1, Bytes("82")},  // a trailing lone lead byte is whole
        {"漢" + Bytes("82"), 1, 2, "漢" + Bytes("82")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JCopy(c.Text, c.Pos, c.Count), c.Expected) << c.Text << " " << c.Pos << " " << c.Count;

    EXPECT_EQ(JLength(""), 0);
    EXPECT_EQ(JLength("xy漢字"), 4);
    EXPECT_EQ(JLength("ab" + Bytes("82")), 3);
    EXPECT_EQ(JLength(Bytes("82 00 41")), 3);
    EXPECT_EQ(JLength("ｶﾞｷﾞ"), 4);  // half-width katakana are single bytes
}

TEST(JString, TrimRemovesBlanksAtBothEndsOnly) {
    // Besides the space and the tab, control bytes such as 01, 7F and 00 count as blanks, and so
    // does the full-width space 81 40. A blank between other characters stays.
    struct {
        std::string Text, Expected;
    } cases[] = {
        {"　abc def\t \t　", "abc def"},
        {"  漢 字  ", "漢 字"},
        {Bytes("01") + "abc" + Bytes("7f 00"), "abc"},
        {"   ", ""},
        {"　　", ""},
        {"", ""},
        {"abc", "abc"},
        // 0x88 0x81 is one character: the following "@" is no full-width space.
        {Bytes("61 88 81 40"), Bytes("61 88 81 40")},
        // The blank here is a trail byte, not a character of its own.
        {Bytes("61 81 20"), Bytes("61 81 20")},
        {Bytes("61 81 40"), "a"},
    };
    for (const auto& c : cases) {
        std::string before = c.Text;
        EXPECT_EQ(JTrim(c.Text), c.Expected) << c.Text;
        EXPECT_EQ(c.Text, before);
    }
}

TEST(JString, PadRightGivesExactlyNCharacters) {
    EXPECT_EQ(JPadRight("abc", 5), "abc  ");
    EXPECT_EQ(JPadRight("漢字かな", 2), "漢字");
    // The width counts characters: one two-byte character and two spaces make three, in four
    // bytes.
    EXPECT_EQ(JPadRight("漢", 3), "漢  ");
    EXPECT_EQ(JPadRight("abc", 0), "");
    EXPECT_EQ(JPadRight("abc", -3), "");
    EXPECT_EQ(JPadRight("", 2), "  ");
}

TEST(JString, CharacterCodesAndRepeats) {
    // Code 0 gives an empty string and not a NUL byte. Codes up to FF give one byte, larger ones
    // two with the high byte first.
    EXPECT_EQ(CharCodeToString(0), "");
    EXPECT_EQ(CharCodeToString(0x41), "A");
    EXPECT_EQ(CharCodeToString(0xB6), "ｶ");
    EXPECT_EQ(CharCodeToString(0x8140), "　");
    EXPECT_EQ(CharCodeToString(0x8ABF), "漢");

    EXPECT_EQ(RepeatString("ab", 3), "ababab");
    EXPECT_EQ(RepeatString("－", 2), "－－");
    EXPECT_EQ(RepeatString("", 3), "");
    EXPECT_EQ(RepeatString("ab", 0), "");
    EXPECT_EQ(RepeatString("ab", -1), "");
}

TEST(JString, IntegerFieldsReadWhole32BitDecimalIntegers) {
    // Ok speaks for TryStrToInt32, while IsNumeric must accept Ok or Numeric. In hexadecimal form
    // the 32-bit limits count for IsNumeric too: $7FFFFFFF and -$80000000 fit, $80000000 is one
    // too large.
    struct {
        std::string Text;
        bool Ok;
        int32_t Value;
        bool Numeric = false;  // IsNumeric also reads hexadecimal after a prefix
    } cases[] = {
        {" 12", true, 12},
        {"12 ", false, 0},
        {"-5", true, -5},
        {"+7", true, 7},
        // Decimal digits only: a damaged field in a hexadecimal form is no number.
        {"$1F", false, 0, true},
        {"x1", false, 0, true},
        {"x08", false, 0, true},
        {"X10", false, 0, true},
        {"0x1F", false, 0, true},
        {"0X1f", false, 0, true},
        {"-$80000000", false, 0, true},
        {"$7FFFFFFF", false, 0, true},
        {"$80000000", false, 0, false},
        {"$FFFFFFFF", false, 0, false},
        {"x1G", false, 0, false},
        {" -x1F", false, 0, true},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, -2147483647 - 1},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"0012", true, 12},
        {"0", true, 0},
        {"", false, 0},
        {" ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"- 5", false, 0},
        {"\t12", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"1F", false, 0},
        {"１２", false, 0},  // full-width digits are no number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNumeric(c.Text), c.Ok || c.Numeric) << "[" << c.Text << "]";
        // A start value that no row expects, to show that a failed conversion leaves the variable
        // untouched.
        int32_t v = 12345;
        EXPECT_EQ(TryStrToInt32(c.Text, v), c.Ok) << "[" << c.Text << "]";
        EXPECT_EQ(v, c.Ok ? c.Value : 12345) << "[" << c.Text << "]";
    }
}

TEST(JString, HexFieldsReadHexadecimalDigitsOnly) {
    // No sign, prefix or blank is accepted here. 80000000 is refused because it lies just above
    // 2147483647.
    struct {
        std::string Text;
        bool Ok;
        int32_t Value;
    } cases[] = {
        {"1F", true, 31},      {"01a", true, 26},      {"19", true, 25},     {"7FFFFFFF", true, 2147483647},
        {"80000000", false, 0}, {"", false, 0},         {" 1F", false, 0},    {"1F ", false, 0},
        {"$1F", false, 0},     {"0x1F", false, 0},     {"-1", false, 0},     {"1G", false, 0},
    };
    for (const auto& c : cases) {
        int32_t v = 12345;
        EXPECT_EQ(TryHexToInt32(c.Text, v), c.Ok) << "[" << c.Text << "]";
        EXPECT_EQ(v, c.Ok ? c.Value : 12345) << "[" << c.Text << "]";
    }
}

TEST(JString, FindMatchesOnlyWholeCharacters) {
    // From and the result are byte offsets from the start of the text: searching "円a円" from 2
    // gives 3, not 1. An empty search text is never found, unlike with std::string::find.
    struct {
        std::string Text, Sub;
        size_t From, Expected;
    } cases[] = {
        {"a>12円x", "円", 0, 4},
        {"≠~円", "円", 0, 3},  // "≠" ends in 0x89 and "~" is 0x7E: the bytes of "円", but not a character
        {"≠~", "円", 0, std::string::npos},
        {"円a円", "円", 2, 3},
        {"abc", "", 0, std::string::npos},
        {"", "a", 0, std::string::npos},
    };
    for (const auto& c : cases) EXPECT_EQ(JFind(c.Text, c.Sub, c.From), c.Expected) << c.Text;
}
