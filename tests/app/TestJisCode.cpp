#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "TestSupport.h"
#include "app/JisCode.h"
#include "platform/TextQt.h"

namespace {

QString Nfkc(const std::string& cp932) { return Cp932ToQString(cp932).normalized(QString::NormalizationForm_KC); }

}  // namespace

TEST(JisCode, ToZenkakuWidensTheChosenGroups) {
    struct {
        std::string Text;
        int Kind;
        std::string Expected;
    } cases[] = {
        {"ｶﾞｷﾞ", 2, "ガギ"},
        {"ﾊﾟ", 3, "パ"},
        {"ｳﾞ", 3, "ウ゛"},  // not joined
        {"A1", 2, "A1"},
        {"ｱ", 1, "ｱ"},
        {"", 3, ""},
        {"", 1, ""},
        {"A1 !~", 1, "Ａ１　！￣"},
        {"a\"'`\\|", 1, "ａ”’‘￥｜"},
        {"ﾊﾞﾋﾟﾌﾞﾍﾟﾎﾞ", 2, "バピブペボ"},
        {"ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", 2, "ダヂヅデド"},
        {"ﾅﾞｶﾟ", 2, "ナ゛カ゜"},  // letters without a voiced form keep the mark apart
        {"ｶﾞ", 1, "ｶﾞ"},
        {"ｰ｡｢｣､･ｦｧｯﾝ", 2, "ー。「」、・ヲァッン"},
        {"漢ｱA", 3, "漢アＡ"},
        {"Aｱ", 0, "Ａア"},  // kinds other than 1 and 2 act as 3
        {"Aｱ", 9, "Ａア"},
        {"\t" + Bytes("7f 80 a0 fd"), 3, "\t" + Bytes("7f 80 a0 fd")},
        {"a" + Bytes("82"), 3, "ａ" + Bytes("82")},
        // A lead byte before a byte that cannot trail stands alone.
        {Bytes("81 20"), 1, Bytes("81 81 40")},
    };
    for (const auto& c : cases) EXPECT_EQ(ToZenkaku(c.Text, c.Kind), c.Expected) << c.Text << " kind " << c.Kind;
    EXPECT_EQ(ToZenkaku("1ｱ"), "１ア");
}

TEST(JisCode, ToHankakuNarrowsTheChosenGroups) {
    struct {
        std::string Text;
        int Kind;
        std::string Expected;
    } cases[] = {
        {"ガ", 3, "ｶﾞ"},
        {"ヴ", 2, "ｳﾞ"},
        {"ヶ", 3, "ヶ"},
        {"　", 2, "　"},  // the full-width space belongs to the ASCII group
        {"　", 1, " "},
        {"。", 1, "。"},
        {"。", 2, "｡"},
        {"", 3, ""},
        {"パピプペポ", 3, "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
        {"ダヂヅデド", 2, "ﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ"},
        {"ＡＢＣ１２３　＄", 1, "ABC123 $"},
        {"ＡＢア", 1, "ABア"},
        {"ＡＢア", 2, "ＡＢｱ"},
        {"”’‘￥￣｜", 1, "\"'`\\~|"},
        {"ー゛゜ッァ", 2, "ｰﾞﾟｯｧ"},
        {"漢字ひらがな“", 3, "漢字ひらがな“"},
        {"ヮヰヱヵヶ", 3, "ヮヰヱヵヶ"},
        {"ＡB" + Bytes("82"), 0, "AB" + Bytes("82")},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHankaku(c.Text, c.Kind), c.Expected) << c.Text << " kind " << c.Kind;
}

// Compatibility normalisation knows the half-width forms independently of
// our tables; the few pairs it does not share are listed in the tables above.
TEST(JisCode, KatakanaPairsAgreeWithCompatibilityForms) {
    for (int b = 0xA1; b <= 0xDD; ++b) {
        std::string half(1, static_cast<char>(b));
        std::string full = ToZenkaku(half, 2);
        ASSERT_EQ(full.size(), 2u) << b;
        EXPECT_EQ(Cp932ToQString(full), Nfkc(half)) << b;
        EXPECT_EQ(ToHankaku(full, 2), half) << b;
    }
    for (int b = 0xB6; b <= 0xCE; ++b) {
        if (b >= 0xC5 && b <= 0xC9) continue;  // ﾅ-ﾉ have no voiced forms
        for (unsigned char mark : {0xDE, 0xDF}) {
            if (mark == 0xDF && b < 0xCA) continue;
            std::string half = {static_cast<char>(b), static_cast<char>(mark)};
            std::string full = ToZenkaku(half, 2);
            ASSERT_EQ(full.size(), 2u) << b;
            EXPECT_EQ(Cp932ToQString(full), Nfkc(half)) << b;
            EXPECT_EQ(ToHankaku(full, 2), half) << b;
        }
    }
}

TEST(JisCode, AsciiPairsAgreeWithCompatibilityForms) {
    const std::string ownPairs = "\"'`\\~";  // ” ’ ‘ ￥ ￣ are this system's choice
    for (int b = 0x20; b <= 0x7E; ++b) {
        std::string half(1, static_cast<char>(b));
        std::string full = ToZenkaku(half, 1);
        ASSERT_EQ(full.size(), 2u) << b;
        if (ownPairs.find(static_cast<char>(b)) == std::string::npos) {
            EXPECT_EQ(Nfkc(full), QString(QChar(b))) << b;
        }
        EXPECT_EQ(ToHankaku(full, 1), half) << b;
    }
}
