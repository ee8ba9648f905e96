#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Cp932.h"
#include "platform/TextQt.h"

struct TCodecCase {
    const char* Cp932Hex;
    const char* Utf8;
};

class Cp932Table : public ::testing::TestWithParam<TCodecCase> {};

TEST_P(Cp932Table, ConvertsBothWays) {
    const auto& c = GetParam();
    std::string cp = Bytes(c.Cp932Hex);
    EXPECT_EQ(Cp932ToUtf8(cp), c.Utf8);
    EXPECT_EQ(Utf8ToCp932(c.Utf8), cp);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Cp932Table,
    ::testing::Values(TCodecCase{"5c", "\\"}, TCodecCase{"7e", "~"}, TCodecCase{"8740", "\xE2\x91\xA0"},
                      TCodecCase{"8753", "\xE2\x91\xB3"},            // circled 20
                      TCodecCase{"8160", "\xEF\xBD\x9E"},            // full-width tilde U+FF5E
                      TCodecCase{"817c", "\xEF\xBC\x8D"},            // full-width minus U+FF0D
                      TCodecCase{"b1b2df", "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBE\x9F"},  // half-width kana
                      TCodecCase{"8ea6", "\xE7\xA4\xBA"},            // kanji
                      TCodecCase{"", ""}));

TEST(Cp932, ExecutionCharsetIsCp932) {
    // Narrow literals in our sources are already CP932.
    EXPECT_EQ(std::string("ア"), Bytes("8341"));
    EXPECT_EQ(std::string("①"), Bytes("8740"));
}

TEST(Cp932, UndecodableBytesSurviveARoundTrip) {
    for (const char* hex : {"6182", "82", "8220", "ff", "a0", "fd41", "80"}) {
        std::string raw = Bytes(hex);
        std::string utf8 = Cp932ToUtf8(raw);
        EXPECT_FALSE(utf8.empty()) << hex;
        EXPECT_EQ(Utf8ToCp932(utf8), raw) << hex;
        EXPECT_EQ(QStringToCp932(Cp932ToQString(raw)), raw) << hex;
    }
}

TEST(Cp932, UnrepresentableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80" "b"), "a?b");  // emoji
    EXPECT_EQ(Utf8ToCp932("x\xC3" "y"), "x?y");               // broken UTF-8
}

TEST(Cp932, QStringRoundTrip) {
    std::string text = "馬券ｼﾐｭﾚｰｼｮﾝ①～";
    QString q = Cp932ToQString(text);
    EXPECT_EQ(q, QString::fromUtf16(u"馬券ｼﾐｭﾚｰｼｮﾝ①～"));
    EXPECT_EQ(QStringToCp932(q), text);
}

TEST(Cp932, Iso2022JpForMail) {
    std::string jis = Cp932ToIso2022Jp("A的中B");
    EXPECT_EQ(jis, "A\x1b$BE*Cf\x1b(BB");
    // A character outside JIS X 0208 is replaced, and the shift is closed first.
    EXPECT_EQ(Cp932ToIso2022Jp("的①"), "\x1b$BE*\x1b(B?");
}
