// Bet lines: masks, display texts, the three layouts and the merged forms.
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "voting/UnitKaimeLine.h"

namespace {

std::string Mask(std::initializer_list<int> horses, size_t length = 18) {
    std::string m(length, '0');
    for (int h : horses) m[h - 1] = '1';
    return m;
}
const std::string Empty = Mask({});

TEST(KaimeLine, MasksAndTexts) {
    EXPECT_EQ(MakeUmabanFlag(0), Empty);
    EXPECT_EQ(MakeUmabanFlag(19), Empty);
    EXPECT_EQ(MakeUmabanFlag(18), Mask({18}));
    EXPECT_EQ(MakeUmabanFlagNar(16), Mask({16}, 24));
    EXPECT_EQ(MakeUmabanFlagNar(17), std::string(24, '0'));

    struct Case {
        int kakeshiki;
        std::array<std::string, 3> masks;
        std::string text;
    };
    const Case cases[] = {
        {4, {Mask({3}), Mask({5, 7}), Empty}, "3-5,7"},
        {8, {Mask({1}), Mask({2}), Mask({3})}, "1>2>3"},
        {4, {Empty, Mask({5}), Empty}, "-5"},
        {6, {Mask({10}), Empty, Mask({1, 18})}, "10>1,18"},
        {7, {Empty, Empty, Empty}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskToKumibanText(c.kakeshiki, c.masks), c.text) << c.text;
    EXPECT_EQ(MaskToKumibanTextWin5({Mask({1}), Mask({2}), Empty, Mask({4}), Mask({5})}), "1>2>>4>5");
    EXPECT_EQ(MaskToKumibanTextWin5({Mask({1}), Mask({2}), Mask({3, 4}), Mask({5}), Mask({6})}), "1>2>3,4>5>6");

    EXPECT_EQ(CodeCharToInt("9"), 9);
    EXPECT_EQ(CodeCharToInt("A"), 10);
    EXPECT_EQ(CodeCharToInt("B"), 11);
    EXPECT_THROW(CodeCharToInt(""), EConvertError);
}

TEST(KaimeLine, LayoutsRoundTrip) {
    // 馬単 2着流し, axis 5, partners 1 and 3, 100 yen, on June 2 race 11 at Tokyo.
    TKaimeLine k{6, 2, "05", 11, 6, 4, {Mask({5}), Empty, Mask({1, 3})}, 1, false};
    const std::string ipat = MakeIpatKaimeLine(k);
    ASSERT_EQ(ipat.size(), 72u);
    EXPECT_EQ(ipat.substr(0, 9), "006020511");
    EXPECT_EQ(ipat[9], '4');
    EXPECT_EQ(ipat[10], '6');
    EXPECT_EQ(ipat[15], '1');                       // position 16: horse 5 of mask 1
    EXPECT_EQ(ipat.substr(29, 18), Empty);          // mask 2
    EXPECT_EQ(ipat[47], '1');                       // position 48: horse 1 of mask 3
    EXPECT_EQ(ipat[49], '1');                       // position 50: horse 3
    EXPECT_EQ(ipat.substr(65, 7), "0000100");       // "00001", "0", no multi
    EXPECT_EQ(ReadIpatKaimeLine(ipat), k);

    // The regional line keeps the partners of a one-axis wheel in mask 2 and
    // its own codes (馬単 6, 2着流し 2); read back it is the program's again.
    const std::string nar = MakeRakutenKaimeLine(k);
    ASSERT_EQ(nar.size(), 90u);
    EXPECT_EQ(nar.substr(9, 2), "62");
    EXPECT_EQ(nar.substr(11, 24), Mask({5}, 24));
    EXPECT_EQ(nar.substr(35, 24), Mask({1, 3}, 24));
    EXPECT_EQ(nar.substr(59, 24), std::string(24, '0'));
    EXPECT_EQ(nar.substr(83, 7), "0000100");
    EXPECT_EQ(ReadRakutenKaimeLine(nar), k);

    // Bet types and methods through the regional codes and back.
    for (int t = 1; t <= 8; ++t)
        for (int h : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
            TKaimeLine x{12, 31, "44", 1, t, h, {Mask({1}), Mask({2}), Mask({3, 4})}, 99999, h >= 3};
            EXPECT_EQ(ReadRakutenKaimeLine(MakeRakutenKaimeLine(x)), x) << t << "/" << h;
        }
    EXPECT_EQ(HoshikiToNar(2, 4), 3);
    EXPECT_EQ(HoshikiToNar(2, 8), 4);
    EXPECT_EQ(HoshikiToNar(1, 7), 9);

    TWin5KaimeLine w{6, 2, {Mask({1}), Mask({2}), Mask({3}), Mask({4}), Mask({5, 6})}, 1};
    const std::string win5 = MakeWin5KaimeLine(w);
    ASSERT_EQ(win5.size(), 107u);
    EXPECT_EQ(win5.substr(0, 11), "00602000001");
    EXPECT_EQ(win5.substr(101, 6), "000100");
    EXPECT_EQ(ReadWin5KaimeLine(win5), w);

    // Values that do not fit, and lines that are not lines.
    TKaimeLine bad = k;
    bad.Units = 100000;
    EXPECT_THROW(MakeIpatKaimeLine(bad), ERangeError);
    bad = k;
    bad.Masks[1] = "1";
    EXPECT_THROW(MakeIpatKaimeLine(bad), ERangeError);
    EXPECT_THROW(ReadIpatKaimeLine(ipat.substr(1)), EConvertError);
    EXPECT_THROW(ReadIpatKaimeLine("x" + ipat.substr(1)), EConvertError);
}

TEST(KaimeLine, MergedForms) {
    // JRA 馬連 1-2 and 1-5 of one race and stake become one 流し line 1 / 2,5.
    TKaimeLine a{6, 2, "05", 1, 4, 0, {Mask({1}), Mask({2}), Empty}, 3, false};
    TKaimeLine b = a;
    b.Masks[1] = Mask({5});
    std::string merged = MakeMergedKaimeLine(TKaimeLayout::Ipat, MakeIpatKaimeLine(a));
    AddToMergedKaimeLine(TKaimeLayout::Ipat, merged, MakeIpatKaimeLine(b));
    TKaimeLine want = a;
    want.Hoshiki = 3;
    want.Masks = {Mask({1}), Empty, Mask({2, 5})};
    EXPECT_EQ(ReadIpatKaimeLine(merged), want);

    // ３連単 1>2>3 and 1>2>7: method 6, third leg collected in mask 3.
    TKaimeLine t{6, 2, "05", 1, 8, 0, {Mask({1}), Mask({2}), Mask({3})}, 1, false};
    TKaimeLine u = t;
    u.Masks[2] = Mask({7});
    merged = MakeMergedKaimeLine(TKaimeLayout::Ipat, MakeIpatKaimeLine(t));
    AddToMergedKaimeLine(TKaimeLayout::Ipat, merged, MakeIpatKaimeLine(u));
    want = t;
    want.Hoshiki = 6;
    want.Masks[2] = Mask({3, 7});
    EXPECT_EQ(ReadIpatKaimeLine(merged), want);

    // Regional 馬単 3>4 and 3>9: regional method 1, partners in mask 2; in
    // program terms a 1着流し with the partners in mask 3.
    TKaimeLine n{6, 3, "44", 2, 6, 0, {Mask({3}), Mask({4}), Empty}, 2, false};
    TKaimeLine n2 = n;
    n2.Masks[1] = Mask({9});
    merged = MakeMergedKaimeLine(TKaimeLayout::Rakuten, MakeRakutenKaimeLine(n));
    AddToMergedKaimeLine(TKaimeLayout::Rakuten, merged, MakeRakutenKaimeLine(n2));
    EXPECT_EQ(merged.substr(9, 2), "61");
    EXPECT_EQ(merged.substr(35, 24), Mask({4, 9}, 24));
    want = n;
    want.Hoshiki = 3;
    want.Masks = {Mask({3}), Empty, Mask({4, 9})};
    EXPECT_EQ(ReadRakutenKaimeLine(merged), want);

    // WIN5: leg 5 collects.
    TWin5KaimeLine w{6, 2, {Mask({1}), Mask({2}), Mask({3}), Mask({4}), Mask({5})}, 1};
    TWin5KaimeLine w2 = w;
    w2.Masks[4] = Mask({8});
    merged = MakeMergedKaimeLine(TKaimeLayout::Win5, MakeWin5KaimeLine(w));
    AddToMergedKaimeLine(TKaimeLayout::Win5, merged, MakeWin5KaimeLine(w2));
    w.Masks[4] = Mask({5, 8});
    EXPECT_EQ(ReadWin5KaimeLine(merged), w);

    TKaimeLine tansho{6, 2, "05", 1, 1, 0, {Mask({1}), Empty, Empty}, 1, false};
    EXPECT_THROW(MakeMergedKaimeLine(TKaimeLayout::Ipat, MakeIpatKaimeLine(tansho)), ERangeError);
}

}  // namespace
