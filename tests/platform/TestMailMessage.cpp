// The text of a report mail: encoded words, base64 lines, headers, addresses.
#include <gtest/gtest.h>

#include <regex>

#include "MailTestSupport.h"
#include "TestSupport.h"
#include "platform/Cp932.h"
#include "platform/MailMessage.h"

namespace {

// Splits at each CRLF and keeps whatever follows the last one, so the result has at least one
// entry: "a\r\n" gives "a" and "". A lone CR or LF is no break and stays inside its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        const size_t at = text.find("\r\n", pos);
        out.push_back(text.substr(pos, at == std::string::npos ? std::string::npos : at - pos));
        if (at == std::string::npos) return out;
        pos = at + 2;
    }
}

// Text and Expected differ only for half-width kana, which comes back from the round trip as
// full-width characters.
struct TWordCase {
    const char* Name;
    std::string Text;       // CP932
    std::string Expected;   // CP932 after a receiver's decoding
};

class MailHeaderWords : public ::testing::TestWithParam<TWordCase> {};

// Every word stands alone: at most 75 characters, whole characters, back in
// ASCII at its end, and the line with the header name within 76.
TEST_P(MailHeaderWords, SplitOnWholeCharactersAndDecodeBack) {
    const TWordCase& c = GetParam();
    // 9 is the length of "Subject: ", the room already taken on the first line; later lines begin
    // with one folding space instead.
    const std::string folded = EncodeMailHeaderWords(c.Text, 9);
    const std::vector<std::string> lines = Lines(folded);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string word = i == 0 ? lines[i] : lines[i].substr(1);
        if (i > 0) { EXPECT_EQ(lines[i][0], ' '); }
        EXPECT_LE(word.size(), 75u) << word;
        EXPECT_LE(lines[i].size() + (i == 0 ? 9 : 0), 76u) << lines[i];
        ASSERT_EQ(word.rfind("=?ISO-2022-JP?B?", 0), 0u) << word;
        // The prefix has 16 characters and the closing ?= has 2, so the payload is size - 18 long.
        // A full word of 75 leaves 57, enough for 56 base64 characters or 42 bytes.
        const std::string jis = MailBase64Decode(word.substr(16, word.size() - 18));
        // A word of pure ASCII has no escape and passes; otherwise the last escape must be the one
        // that switches back to ASCII.
        if (const size_t esc = jis.rfind('\x1b'); esc != std::string::npos) { EXPECT_EQ(jis.substr(esc, 3), "\x1b(B") << word; }
        // Converted word by word, because a character cut in two could still come back whole once
        // the pieces are joined.
        EXPECT_NE(Iso2022JpToCp932(jis), "(iconv failed)") << word;
    }
    EXPECT_EQ(DecodeMailWords(folded), c.Expected);
}

// 120 characters of two bytes each. Of the 42 bytes in a word 6 go to the two escapes, which
// leaves room for 18 characters, so the text has to fold several times.
const std::string kLongKanji = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "競馬場";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Texts, MailHeaderWords,
    ::testing::Values(TWordCase{"Subject", "06/02東京11R 投票　テスト", "06/02東京11R 投票　テスト"},
                      TWordCase{"Ascii", "Corvane report", "Corvane report"},
                      TWordCase{"LongKanji", kLongKanji, kLongKanji},
                      TWordCase{"LongMixed", "A" + kLongKanji + "0123456789", "A" + kLongKanji + "0123456789"},
                      // ｶﾞ stays one character: the conversion makes it ガ
                      TWordCase{"HalfWidthKana", std::string(60, 'x') + "\xB6\xDE\xB6\xDE\xB6\xDE",
                                std::string(60, 'x') + "ガガガ"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MailBase64, SeventySixColumnLinesThatDecodeBack) {
    std::string bytes;
    // 7 shares no factor with 256, so the 200 bytes are all different, NUL and values above 0x7F
    // among them.
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 7);
    const std::string text = MailBase64(bytes);
    const std::vector<std::string> lines = Lines(text);
    // 200 bytes make 67 groups, the last one padded, and 67 * 4 = 268. Exactly four entries also
    // means that no CRLF follows the last line.
    ASSERT_EQ(lines.size(), 4u);  // 268 characters
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76u);
    EXPECT_EQ(lines.back().size(), 268u - 3 * 76);
    EXPECT_EQ(MailBase64Decode(text), bytes);
    EXPECT_EQ(MailBase64("Man"), "TWFu");
    EXPECT_EQ(MailBase64("Ma"), "TWE=");
    EXPECT_EQ(MailBase64("M"), "TQ==");
    EXPECT_EQ(MailBase64(""), "");
}

TEST(MailAddresses, SplitAtCommaAndSemicolonAndRefuseControlBytes) {
    EXPECT_EQ(SplitMailAddressList("a@x.jp, b@x.jp;c@x.jp"), (std::vector<std::string>{"a@x.jp", "b@x.jp", "c@x.jp"}));
    // Entries that are empty after trimming are dropped, so separators alone give an empty list
    // and no error.
    EXPECT_EQ(SplitMailAddressList(" ; ,, "), std::vector<std::string>{});
    EXPECT_EQ(SplitMailAddressList("山田 <y@x.jp>"), std::vector<std::string>{"山田 <y@x.jp>"});
    EXPECT_THROW(SplitMailAddressList("a@x.jp\r\nRCPT TO:<evil@x.jp>"), EMailHeaderError);
    EXPECT_THROW(SplitMailAddressList("a@x.jp\tb"), EMailHeaderError);
    EXPECT_EQ(MailAddressOf(" 山田 <y@x.jp> "), "y@x.jp");
    EXPECT_EQ(MailAddressOf(" a@x.jp "), "a@x.jp");
}

class MailMessageText : public TUiClockFixture {
protected:
    // Valid in every field, so that a test which spoils one of them knows what caused the refusal.
    TMailMessage Sample() const {
        TMailMessage m;
        m.From = "qv@example.jp";
        m.To = {"a@x.jp", "山田 <b@x.jp>"};
        m.Subject = "06/02東京11R 投票";
        // A lone dot on a line ends the data in SMTP; here it is part of the text and must survive
        // the base64 body.
        m.Body = Cp932ToIso2022Jp("本文\r\n.\r\n");
        m.Date = EncodeDateTime(2024, 6, 2, 10, 31, 5);
        return m;
    }
};

}  // namespace

TEST_F(MailMessageText, HeadersAndBodyAsAReceiverReadsThem) {
    const std::string text = BuildMailMessage(Sample());
    EXPECT_EQ(MailHeaderValue(text, "From"), "qv@example.jp");
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(text, "To")), "a@x.jp, 山田 <b@x.jp>");
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(text, "Subject")), "06/02東京11R 投票");
    // The zone offset depends on the machine, so only its form is checked.
    EXPECT_TRUE(std::regex_match(MailHeaderValue(text, "Date"),
                                 std::regex("Sun, 02 Jun 2024 10:31:05 [+-][0-9]{4}")))
        << MailHeaderValue(text, "Date");
    // The digits are the message's Date, 2024-06-02 10:31:05, and the part after the @ is the
    // domain of From.
    EXPECT_TRUE(std::regex_match(MailHeaderValue(text, "Message-ID"),
                                 std::regex("<20240602103105\\.[0-9a-f]{16}@example\\.jp>")));
    EXPECT_EQ(MailHeaderValue(text, "MIME-Version"), "1.0");
    EXPECT_EQ(MailHeaderValue(text, "Content-Type"), "text/plain; charset=ISO-2022-JP");
    EXPECT_EQ(MailHeaderValue(text, "Content-Transfer-Encoding"), "base64");
    EXPECT_EQ(MailBodyCp932(text), "本文\r\n.\r\n");
    for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), 76u) << line;
    // Only ASCII goes on the wire.
    for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(MailMessageText, ControlBytesInAnyHeaderValueAreRefused) {
    // The last two cases hold no control bytes: an empty recipient list and a blank sender raise
    // the same exception. The NUL case passes its length, since the literal would otherwise end
    // after "a".
    const struct {
        const char* Field;
        void (*Spoil)(TMailMessage&);
    } cases[] = {
        {"From", [](TMailMessage& m) { m.From = "qv@example.jp\r\nBcc: evil@x.jp"; }},
        {"To", [](TMailMessage& m) { m.To.back() = "b@x.jp\nBcc: evil@x.jp"; }},
        {"Subject", [](TMailMessage& m) { m.Subject = "東京11R\r\nBcc: evil@x.jp"; }},
        {"Subject NUL", [](TMailMessage& m) { m.Subject = std::string("a\0b", 3); }},
        {"no recipient", [](TMailMessage& m) { m.To.clear(); }},
        {"no sender", [](TMailMessage& m) { m.From = " "; }},
    };
    for (const auto& c : cases) {
        TMailMessage m = Sample();
        c.Spoil(m);
        EXPECT_THROW(BuildMailMessage(m), EMailHeaderError) << c.Field;
    }
}
