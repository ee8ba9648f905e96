// Ticket texts of the automatic mode's reports: combinations, amounts,
// listings of sent bet lines with their marks, race headings.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "autorun/UnitAutoHandleKaimeText.h"
#include "voting/UnitKaimeLine.h"

namespace {

// One call of FormatKumiban and its text: bet type T, up to three numbers A to C with 0 for places
// the type does not use, and the course code, which decides how T is read.
struct TKumibanCase {
    uint8_t T, A, B, C;
    const char* Course;
    const char* Expected;
};

// The same type number means different bets in the two columns, so a type is never readable
// without its course. Type 4 with 3 and 5 gives "03-05" at course "05" but "3>5" at "44"; type 8
// is ordered in the first and unordered in the second. A type the column lacks gives an empty
// text, as 9 does at "05".
TEST(AutoHandleKaimeText, FormatKumibanInBothColumns) {
    const TKumibanCase cases[] = {
        {1, 7, 0, 0, "05", "07"},         {2, 12, 0, 0, "44", "12"},
        {3, 3, 5, 0, "05", "3-5"},        {3, 3, 5, 0, "44", "3-5"},          // 枠連 one digit in both
        {4, 3, 5, 0, "05", "03-05"},      {5, 3, 5, 0, "44", "03-05"},        // 馬連 two digits in both
        {4, 3, 5, 0, "44", "3>5"},                                            // regional 枠単
        {5, 3, 5, 0, "05", "03-05"},      {7, 3, 5, 0, "44", "03-05"},        // ワイド
        {6, 3, 5, 0, "05", "03>05"},      {6, 3, 5, 0, "44", "03>05"},        // 馬単
        {7, 1, 2, 3, "05", "01-02-03"},   {8, 1, 2, 3, "44", "01-02-03"},     // ３連複
        {8, 1, 2, 3, "05", "01>02>03"},   {9, 1, 2, 3, "44", "01>02>03"},     // ３連単
        {9, 1, 2, 3, "05", ""},           {0, 1, 2, 3, "44", ""},
        {4, 3, 5, 0, "10", "03-05"},      {4, 3, 5, 0, "11", "3>5"},          // the border
        {4, 3, 5, 0, "", "03-05"},        {4, 3, 5, 0, "ab", "03-05"},        // no number: JRA
    };
    for (const TKumibanCase& c : cases)
        EXPECT_EQ(FormatKumiban(c.T, c.A, c.B, c.C, c.Course), c.Expected)
            << int(c.T) << " " << c.Course;
}

TEST(AutoHandleKaimeText, LabelsTakeEightBytesAndAmountsTheirYen) {
    TAutoHandleKaimeText k;
    // A kanji counts as two bytes here, whatever the encoding of the string. 払戻計 is 6, so two
    // blanks fill it to 8 and the separating blank makes three.
    EXPECT_EQ(k.MakeKaimeText("払戻計", 0, 0, 0, 0, 12340, ""), "払戻計   (12340)円");
    EXPECT_EQ(k.MakeKaimeText("投票累計", 0, 0, 0, 0, 1000, ""), "投票累計 (1000)円");
    EXPECT_EQ(k.MakeKaimeText("投票累計額", 0, 0, 0, 0, 1000, ""), "投票累計 (1000)円");
    // Cut before a character that would not fit whole.
    EXPECT_EQ(k.MakeKaimeText("A払戻計計", 0, 0, 0, 0, 0, ""), "A払戻計  (0)円");
    EXPECT_EQ(k.MakeKaimeText("", 4, 3, 5, 0, 300, "06"), "03-05 (300)円");
    // An amount beyond 32 bits must come through uncut.
    EXPECT_EQ(k.MakeKaimeText("", 4, 3, 5, 0, 1234567890123LL, "06"), "03-05 (1234567890123)円");
    // With a second axis both variants take the same arguments. With one axis they differ: the JRA
    // call passes "00" as second axis, which is not printed, and the partners last; the NAR call
    // passes the partners in the second axis's place and leaves the last text empty.
    EXPECT_EQ(k.MakeNagashiKaimeText("", "01", 8, 600, "02", "03,05"), "01>02>03,05 (600)円");
    EXPECT_EQ(k.MakeNagashiKaimeTextNAR("", "01", 9, 600, "02", "03,05"), "01>02>03,05 (600)円");
    EXPECT_EQ(k.MakeNagashiKaimeTextNAR("", "1", 4, 200, "3,5", ""), "1>3,5 (200)円");
    // Kind 1 drops the 円 after the bracket and leaves label padding and combination as they were.
    k.MailKetaKubun = 1;
    EXPECT_EQ(k.MakeKaimeText("払戻計", 0, 0, 0, 0, 12340, ""), "払戻計   (12340)");
    EXPECT_EQ(k.MakeKaimeText("", 1, 7, 0, 0, 100, "05"), "07 (100)");
    EXPECT_EQ(k.MakeNagashiKaimeText("", "01", 4, 300, "00", "03,05,07"), "01-03,05,07 (300)");
    EXPECT_EQ(k.MakeNagashiKaimeTextNAR("", "01", 5, 300, "03,05,07", ""), "01-03,05,07 (300)");
}

// Bet lines as the voting builds them.
std::string Mask(std::initializer_list<int> horses) {
    // Horse h sits at index h - 1, and the index is unchecked: numbers must lie in 1 to
    // UmabanMaskLength. An empty list gives a mask of zeros, which stands for an unused leg.
    std::string m(UmabanMaskLength, '0');
    for (int h : horses) m[h - 1] = '1';
    return m;
}

// Units are hundreds of yen for the whole line: 2 units on three partners are listed as 200 yen,
// not 600. With one axis the partners go into m3 and m2 stays empty; with two axes m2 holds the
// second.
TKaimeLine Kaime(int kakeshiki, int hoshiki, std::initializer_list<int> m1, std::initializer_list<int> m2,
                 std::initializer_list<int> m3, int units, const char* course = "05") {
    TKaimeLine k;
    k.Month = 6;
    k.Day = 2;
    k.Course = course;
    k.RaceNo = 11;
    k.Kakeshiki = kakeshiki;
    k.Hoshiki = hoshiki;
    k.Masks = {Mask(m1), Mask(m2), Mask(m3)};
    k.Units = units;
    return k;
}

class AutoHandleKaimeList : public TAppFixture {
protected:
    // Text after the last CRLF is not returned, so the check on pos is what reports it. An empty
    // text gives no lines.
    std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        size_t pos = 0, at;
        while ((at = text.find("\r\n", pos)) != std::string::npos) {
            out.push_back(text.substr(pos, at - pos));
            pos = at + 2;
        }
        EXPECT_EQ(pos, text.size()) << "every line ends in CRLF";
        return out;
    }
    std::vector<_TohyoKekkaWork> Kekka;
    // The result points to the fixture's Kekka and copies nothing, so batches pushed later are
    // seen too; it must not outlive the fixture.
    TAutoHandleKaimeText Text() {
        TAutoHandleKaimeText t;
        t.KekkaList = &Kekka;
        return t;
    }
};

TEST_F(AutoHandleKaimeList, JraListingWithMarksOfThreeBatches) {
    std::vector<std::string> lines;
    lines.push_back(MakeIpatKaimeLine(Kaime(4, 0, {1}, {2}, {}, 1)));
    lines.push_back(MakeIpatKaimeLine(Kaime(4, 3, {1}, {}, {3, 5, 7}, 3)));   // 馬連 流し
    lines.push_back(MakeIpatKaimeLine(Kaime(6, 3, {1}, {}, {3, 5, 7}, 2)));   // 馬単 流し
    lines.push_back(MakeIpatKaimeLine(Kaime(7, 6, {1}, {2}, {3, 5}, 1)));     // ３連複 流し
    lines.push_back(MakeIpatKaimeLine(Kaime(3, 0, {3}, {5}, {}, 10)));        // 枠連
    lines.push_back(MakeIpatKaimeLine(Kaime(8, 0, {1}, {2}, {3}, 1)));        // ３連単
    // This line still uses up index 6 and its flag. From here on, out[i] belongs to line i + 1,
    // and 120 lines give 119 entries. The filler horse is index % 18 + 1, so index 7 bets on 8.
    lines.push_back(MakeIpatKaimeLine(Kaime(4, 1, {1, 2, 3}, {}, {}, 1)));    // ボックス: left out
    while (lines.size() < 120) lines.push_back(MakeIpatKaimeLine(Kaime(1, 0, {int(lines.size() % 18) + 1}, {}, {}, 1)));
    // Flag '0' yields ○ and '1' yields ×. Each batch covers 50 lines: line i reads flag i % 50 of
    // entry i / 50.
    Kekka.push_back({0, 0, 0, 0, 0, std::string(50, '0')});
    Kekka.push_back({0, 0, 0, 0, 0, std::string(50, '1')});
    Kekka.push_back({0, 0, 0, 0, 0, std::string(19, '1') + "0"});

    const std::vector<std::string> out = Lines(Text().MakeKaimeListTextJRA(lines));
    ASSERT_EQ(out.size(), 119u);
    EXPECT_EQ(out[0], "馬連　01-02 (100)円 ○");
    EXPECT_EQ(out[1], "馬連　流し01-03,05,07 (300)円 ○");
    EXPECT_EQ(out[2], "馬単　流し01>03,05,07 (200)円 ○");
    EXPECT_EQ(out[3], "３連複流し01-02-03,05 (100)円 ○");
    EXPECT_EQ(out[4], "枠連　3-5 (1000)円 ○");
    EXPECT_EQ(out[5], "３連単01>02>03 (100)円 ○");
    EXPECT_EQ(out[6], "単勝　08 (100)円 ○");        // line 7; the box line added nothing
    EXPECT_EQ(out[49].substr(out[49].size() - 2), "×");  // line 50, batch 1
    EXPECT_EQ(out[117].substr(out[117].size() - 2), "×");  // index 118: flag 19 of batch 2
    EXPECT_EQ(out[118].substr(out[118].size() - 2), "○");  // index 119: flag 20 of batch 2

    // Each line's mark, read directly.
    const TAutoHandleKaimeText t = Text();
    // Index 119 is entry 2, flag 19 counted from 0, the closing '0'. Indexes 49 and 50 lie on
    // either side of the first batch border. A missing flag reads as ×, but 150 needs a fourth
    // entry and throws.
    EXPECT_EQ(t.GetTohyoKekkaMark(119), "○");
    EXPECT_EQ(t.GetTohyoKekkaMark(118), "×");
    EXPECT_EQ(t.GetTohyoKekkaMark(49), "○");
    EXPECT_EQ(t.GetTohyoKekkaMark(50), "×");
    EXPECT_EQ(t.GetTohyoKekkaMark(120), "×");  // beyond the flags of the last batch
    EXPECT_THROW(t.GetTohyoKekkaMark(150), ERangeError);
}

TEST_F(AutoHandleKaimeList, ListingStopsAtTheFirstNonBetLineAndFailsAsAWhole) {
    Kekka.push_back({0, 0, 0, 0, 0, ""});  // no flags: nothing confirmed
    const std::string good = MakeIpatKaimeLine(Kaime(1, 0, {4}, {}, {}, 5));
    // Stopping is not failing: what was listed before the stop is kept, and the good line after it
    // is not reached.
    EXPECT_EQ(Text().MakeKaimeListTextJRA({good, "", good}), "単勝　04 (500)円 ×\r\n");
    EXPECT_EQ(Text().MakeKaimeListTextJRA({good, "9" + good.substr(1), good}), "単勝　04 (500)円 ×\r\n");
    // A batch beyond the results, a broken bet line: no listing at all.
    std::vector<std::string> many(51, good);
    EXPECT_EQ(Text().MakeKaimeListTextJRA(many), "（買い目リストを作成できない）");
    EXPECT_EQ(Text().MakeKaimeListTextJRA({good, "0" + std::string(71, 'x')}), "（買い目リストを作成できない）");
    EXPECT_EQ(Text().MakeKaimeListTextNAR({"0123"}), "（買い目リストを作成できない）");
    // No lines at all give an empty text, not the failure message.
    EXPECT_EQ(Text().MakeKaimeListTextJRA({}), "");
}

TEST_F(AutoHandleKaimeList, RegionalListingUsesTheRegionalBetTypes) {
    std::vector<std::string> lines;
    lines.push_back(MakeRakutenKaimeLine(Kaime(4, 0, {3}, {5}, {}, 2, "44")));          // 馬連
    lines.push_back(MakeRakutenKaimeLine(Kaime(3, 0, {3}, {5}, {}, 1, "44")));          // 枠連
    // The builder takes the JRA numbers, where 4 is 馬連, so 枠単 cannot be asked for by number. A 枠連
    // line gets its type character, at index 9, overwritten with the regional 4 instead.
    std::string wakutan = MakeRakutenKaimeLine(Kaime(3, 0, {3}, {5}, {}, 1, "44"));
    wakutan[9] = '4';                                                                    // 枠単
    lines.push_back(wakutan);
    lines.push_back(MakeRakutenKaimeLine(Kaime(6, 3, {1}, {}, {3, 5, 7}, 1, "44")));    // 馬単 流し
    lines.push_back(MakeRakutenKaimeLine(Kaime(8, 6, {1}, {2}, {3, 5}, 1, "44")));      // ３連単 流し
    lines.push_back(MakeRakutenKaimeLine(Kaime(5, 0, {2}, {9}, {}, 1, "44")));          // ワイド
    // Only the second flag is set, so × must fall on the 枠連 line alone.
    Kekka.push_back({0, 0, 0, 0, 0, "010000"});
    const std::vector<std::string> out = Lines(Text().MakeKaimeListTextNAR(lines));
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], "馬連　03-05 (200)円 ○");
    EXPECT_EQ(out[1], "枠連　3-5 (100)円 ×");
    EXPECT_EQ(out[2], "枠単　3>5 (100)円 ○");
    EXPECT_EQ(out[3], "馬単　流し01>03,05,07 (100)円 ○");
    EXPECT_EQ(out[4], "３連単流し01>02>03,05 (100)円 ○");
    EXPECT_EQ(out[5], "ワイド02-09 (100)円 ○");
}

TEST_F(AutoHandleKaimeList, RaceHeadingWithAndWithoutDistance) {
    // The heading's time comes from this clock, with the seconds dropped.
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 10, 31, 5);
    EXPECT_EQ(MakeRaceHeaderText("05", 11, 11, 2400), "東京11R芝2400m\r\n(10:31)");
    // Distance 0 leaves out only the metres: the surface from code 24 stays. Codes 99 and 0 print
    // no surface.
    EXPECT_EQ(MakeRaceHeaderText("05", 1, 24, 0), "東京01Rダ\r\n(10:31)");
    EXPECT_EQ(MakeRaceHeaderText("44", 3, 99, 1200), "大井03R1200m\r\n(10:31)");
    EXPECT_EQ(MakeRaceHeaderText("05", 12, 0, 0), "東京12R\r\n(10:31)");
}

}  // namespace
