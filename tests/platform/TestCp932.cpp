#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>

#include <QString>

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

TEST(Cp932, SevenBitTextIsTheSameInBothEncodings) {
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
    EXPECT_EQ(Cp932ToUtf8(ascii), ascii);
    EXPECT_EQ(Utf8ToCp932(ascii), ascii);
    EXPECT_EQ(Cp932ToUtf8(ascii + "\x82\xa0"), ascii + "\xE3\x81\x82");  // one byte above decides
}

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

// What iconv makes of a whole text, each byte it refuses escaped on its own.
std::string IconvCp932ToUtf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string out;
    size_t pos = 0;
    while (pos < in.size()) {
        char buf[256];
        char* src = const_cast<char*>(in.data() + pos);
        char* dst = buf;
        size_t srcLeft = in.size() - pos, dstLeft = sizeof buf;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int err = errno;
        out.append(buf, static_cast<size_t>(dst - buf));
        pos = in.size() - srcLeft;
        if (r == static_cast<size_t>(-1) && err != E2BIG) {
            const char32_t c = 0xF700 + static_cast<unsigned char>(in[pos++]);
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    iconv_close(cd);
    return out;
}

TEST(Cp932, DecodesEveryByteAndPairAsIconvDoes) {
    // Every pair between text on both sides, a pair cut off at the end, and
    // runs where a refused lead byte hands its successor on as a lead byte.
    for (int b = 0x80; b < 0x100; ++b) {
        for (int t = 0; t < 0x100; ++t) {
            const std::string text = std::string("a") + static_cast<char>(b) + static_cast<char>(t) + "z9";
            ASSERT_EQ(Cp932ToUtf8(text), IconvCp932ToUtf8(text)) << b << " " << t;
        }
        const std::string cut = std::string("\x82\xa0") + static_cast<char>(b);
        ASSERT_EQ(Cp932ToUtf8(cut), IconvCp932ToUtf8(cut)) << b;
    }
    for (const char* hex : {"81818140", "8120814082", "80a0fdfeff8140", "e0e0e040", "fc40fc", "9ffc9f"}) {
        EXPECT_EQ(Cp932ToUtf8(Bytes(hex)), IconvCp932ToUtf8(Bytes(hex))) << hex;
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
    struct {
        std::string Cp932;
        const char* Jis;
    } cases[] = {
        {"A的中B", "A\x1b$BE*Cf\x1b(BB"},
        // A character outside JIS X 0208 is replaced, and the shift is closed first.
        {"的①", "\x1b$BE*\x1b(B?"},
        {"1.0～5.0", "1.0\x1b$B!A\x1b(B5.0"},
        {"－∥￠￡￢", "\x1b$B!]!B!q!r\"L\x1b(B"},
        {"ｼﾐｭﾚｰｼｮﾝ", "\x1b$B%7%_%e%l!<%7%g%s\x1b(B"},
        {"ｶﾞｳﾞﾅﾞﾊﾟﾎﾟﾞ", "\x1b$B%,%t%J!+%Q%]!+\x1b(B"},  // letters without that form keep the mark apart
        {"ﾟ｡", "\x1b$B!,!#\x1b(B"},
        {"a" + Bytes("82"), "a?"},  // a lone lead byte
    };
    for (const auto& c : cases) EXPECT_EQ(Cp932ToIso2022Jp(c.Cp932), c.Jis) << c.Cp932;
}

TEST(Cp932, MailTextWidensEveryHalfWidthKatakana) {
    iconv_t back = iconv_open("UTF-8", "ISO-2022-JP");
    ASSERT_NE(back, reinterpret_cast<iconv_t>(-1));
    auto decode = [&](std::string jis) {
        char out[64] = {};
        char* src = jis.data();
        char* dst = out;
        size_t srcLeft = jis.size(), dstLeft = sizeof out - 1;
        iconv(back, nullptr, nullptr, nullptr, nullptr);
        iconv(back, &src, &srcLeft, &dst, &dstLeft);
        return QString::fromUtf8(out);
    };
    // Compatibility normalisation knows each half-width form's full-width letter.
    for (int b = 0xA1; b <= 0xDD; ++b) {
        std::string half(1, static_cast<char>(b));
        QString expected = Cp932ToQString(half).normalized(QString::NormalizationForm_KC);
        EXPECT_EQ(decode(Cp932ToIso2022Jp(half)), expected) << b;
        for (unsigned char mark : {0xDE, 0xDF}) {
            std::string pair = half + static_cast<char>(mark);
            QString composed = Cp932ToQString(pair).normalized(QString::NormalizationForm_KC);
            // ヷ and ヺ have no JIS X 0208 code: those two keep the mark apart.
            bool inJis = composed.size() == 1 && composed != QString::fromUtf16(u"ヷ") &&
                         composed != QString::fromUtf16(u"ヺ");
            if (inJis) {
                EXPECT_EQ(decode(Cp932ToIso2022Jp(pair)), composed) << b;
            }
        }
    }
    iconv_close(back);
}
