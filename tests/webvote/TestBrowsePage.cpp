// The readers of the vote pages, on saved pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "webvote/UnitBrowsePage.h"
#include "webvote/UnitIPAT.h"

namespace {

// The number serves as both data-value and shown order number, while race and bet type are fixed,
// so a test varies only number, horses and amount.
std::string Item(const std::string& n, const std::string& combi, const std::string& amount) {
    return "<li><a data-value=\"" + n + "\"><span class=\"ordernum\">" + n +
           "</span><span class=\"courserace\">東京11R</span><span class=\"horsecombi\">" + combi +
           "</span><span class=\"style\">単勝</span><span class=\"amount\">" + amount + "</span></a></li>";
}

// A total-amount page as the site writes it.
std::string GokeiPage(const std::vector<std::string>& codes, const std::string& amountLine, bool list = true) {
    std::string page = "<h1>合計金額入力</h1>\r\n";
    // The two stakes, 100円 and 12,200円, add up to the 12,300円 that the first test passes as
    // amountLine.
    if (list) page += "<ul class=\"votelist\">" + Item("1", "03", "100円") + Item("2", "04", "12,200円") + "</ul>\r\n";
    page += "<li class=\"gray\">合計金額</li>\r\n" + amountLine + "\r\n<script>\r\n";
    // The page counts its codes from 1, so codes[0] is written as NB[1].
    for (size_t i = 0; i < codes.size(); ++i) page += "NB[" + std::to_string(i + 1) + "]=\"" + codes[i] + "\";\r\n";
    return page + "</script>\r\n<form name=\"FORM0\"><input type=\"hidden\" name=\"uu\" value=\"SECRET77\"></form>";
}

const std::string kCode0 = "10005B101200000000000000001";
const std::string kCode2lower = "10025B10120000000000000000a";

}  // namespace

TEST(BrowsePage, TheTotalAmountPageGivesAmountCodesAndRows) {
    const TVotePage page = ReadGokeiNyuryokuPage(GokeiPage({kCode0, kCode2lower}, "<li>12,300円</li>"), true);
    EXPECT_TRUE(page.Ok);
    EXPECT_EQ(page.Amount, 12300);
    // Stake digits the site wrote in lower case go back upper-cased.
    EXPECT_EQ(page.Codes, (std::vector<std::string>{kCode0, "10025B10120000000000000000A"}));
    ASSERT_EQ(page.Rows.size(), 2u);
    // A row keeps its texts as shown, comma and 円 included, whereas Amount is the parsed number.
    EXPECT_EQ(page.Rows[1], (TKaimeInfoRow{"2", "東京11R", "04", "単勝", "12,200円"}));
    EXPECT_FALSE(page.NoContent);
}

// Codes and vote list must be present together: the first two cases each leave out one of them and
// the empty page lacks both.
TEST(BrowsePage, PagesThatFail) {
    struct {
        const char* Name;
        std::string Page;
        bool Umaca;
    } cases[] = {
        {"a vote list without code lines", GokeiPage({}, "<li>300円</li>"), true},
        {"codes without a vote list", GokeiPage({kCode0}, "<li>300円</li>", false), true},
        {"an empty page", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(ReadGokeiNyuryokuPage(c.Page, c.Umaca).Ok);
    }
    const TVotePage none = ReadGokeiNyuryokuPage("<p>投票できる内容がありません。</p>", true);
    EXPECT_TRUE(none.NoContent);
    // An amount that is not a number reads 0.
    EXPECT_EQ(ReadGokeiNyuryokuPage(GokeiPage({kCode0}, "<li>--円</li>"), true).Amount, 0);
}

// The same page is read under both site flags. With false the trailing 62 stays in the code; with
// true it is cut off and the code equals kCode0, so the flag must match the site that served the
// page.
TEST(BrowsePage, TheOtherSiteCarriesTwoMoreCharacters) {
    const std::string code = kCode0 + "62";
    EXPECT_EQ(ReadGokeiNyuryokuPage(GokeiPage({code}, "<li>100円</li>"), false).Codes, std::vector<std::string>{code});
    EXPECT_EQ(ReadGokeiNyuryokuPage(GokeiPage({code}, "<li>100円</li>"), true).Codes, std::vector<std::string>{kCode0});
}

TEST(BrowsePage, TheResultPageGivesAcceptedLinesAndFigures) {
    const std::string page =
        "<h1>投票結果</h1>\r\n<dl><dt>受付番号</dt>\r\n<dd>0012</dd></dl>\r\n<li class=\"gray\">購入金額</li>\r\n"
        "<li>1,300円</li>\r\n<dl><dt>投票用残高（Ａ＋Ｂ）</dt><dd>98,700円</dd></dl>\r\n"
        "<dl><dt>購入可能件数</dt>\r\n<dd>997件</dd></dl>\r\n"
        "NB[1]=\"10005B101200000000000000001\";\r\nNB[2]=\"10025B101200000000000000001\";\r\n";
    const TVotePage codes = ReadKekkaBetCodePage(page, true);
    EXPECT_TRUE(codes.Ok);
    EXPECT_EQ(codes.Amount, 1300);
    // The accepted codes carry index 00 and 02 in their third and fourth characters. Each expected
    // index gives one flag, 0 when accepted and 1 when not, so the absent 01 yields 010.
    EXPECT_EQ(MakeKekkaFlags({"00", "01", "02"}, AcceptedIndexes(codes.Codes)), "010");
    const TKekkaFigures f = ReadTohyoKekkaPage(page);
    EXPECT_TRUE(f.Ok);
    EXPECT_EQ(f.Bought, 1300);
    // The balance has its label and value on one line, the purchasable count has a line break
    // between them; the reader must cope with both layouts.
    EXPECT_EQ(f.Balance, 98700);
    EXPECT_EQ(f.Purchasable, 997);
    EXPECT_FALSE(ReadTohyoKekkaPage("<h1>投票結果</h1>").Ok);
}

TEST(BrowsePage, TheSendBodyCarriesEveryFieldAndTheSitesTotal) {
    // The bet fields run from 001 to 255. Two codes fill the first two, and the unused ones go out
    // as 0 instead of being dropped.
    const std::string body = MakeGokeiSendBody({kCode0, "B"}, {{"uh", "U1"}, {"uu", "a b"}, {"t", "T"}}, "12300");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(body.rfind("001=" + kCode0 + "&002=B&003=0&", 0), 0u);
    // Fields without a given value, such as inetid and mli, are still sent empty. The space in the
    // uu value becomes %20, and the total is sent twice, as l and s.
    EXPECT_NE(body.find("&255=0&uh=U1&inetid=&g=741&t=T&u=&mli=&uk=&uu=a%20b&uzj=&l=12300&s=12300"),
              std::string::npos)
        << body.substr(body.size() - 120);
}

TEST(BrowsePage, TheCardCredentialsAreMasked) {
    struct {
        std::string In, Out;
    } cases[] = {
        {"<input type=\"hidden\" name=\"uu\" value=\"SECRET77\">", "<input type=\"hidden\" name=\"uu\" value=\"********\">"},
        {"<INPUT VALUE='AB12' NAME=UU>", "<INPUT VALUE='****' NAME=UU>"},
        {"<input name=\"uh\" value=\"KEEP\"><input name=uu value=X9>", "<input name=\"uh\" value=\"KEEP\"><input name=uu value=**>"},
        {"<p>uu value=\"x\"</p>", "<p>uu value=\"x\"</p>"},
        {"<input name=\"uu\" value=\"unterminated", "<input name=\"uu\" value=\"unterminated"},
    };
    // A masked value keeps its length, so X9 becomes two stars. Letter case, quote style and
    // attribute order do not matter, but a field with another name or text outside an input tag
    // stays as it is.
    for (const auto& c : cases) EXPECT_EQ(MaskUuValues(c.In), c.Out);
    // Upper-casing leaves the second byte of a double-byte character alone.
    EXPECT_EQ(AnsiUpperCase("ab\x83\x61z"), "AB\x83\x61Z");
}

// ---- WIN5 ----

namespace {
// Horse k of leg k, as five 18-character masks.
std::string LegMasks() {
    std::string m;
    for (int leg = 0; leg < 5; ++leg) {
        std::string one(18, '0');
        // Leg 0 sets the first flag, leg 1 the second and so on, which gives 5 x 18 = 90 flags
        // with exactly one set per leg.
        one[static_cast<size_t>(leg)] = '1';
        m += one;
    }
    return m;
}
// 1G + index + B1 + 25 mask digits + 4 stake digits (the site's lower case).
const std::string kWin5a = "1G00B1" + TIPAT::MaskToHexWin5(LegMasks()) + "00c8";
// Stake digits are hexadecimal: 00c8 is 200 and 0001 is 1. Together they make 201 units of 100
// yen, the 20,100円 shown by Win5Result.
const std::string kWin5b = "1G01B1" + TIPAT::MaskToHexWin5(LegMasks()) + "0001";

std::string Win5Result(bool receipt) {
    std::string page = "<h1>WIN5投票結果</h1>\r\n";
    // Only the receipt block depends on the flag; all money figures stay, so a page that fails
    // without it fails for the missing receipt alone.
    if (receipt) page += "<dl><dt>受付番号</dt>\r\n<dd>0042</dd>\r\n<dt>受付時刻</dt>\r\n<dd>10:15</dd></dl>\r\n";
    page += "<li class=\"gray\">購入金額</li>\r\n<li>20,100円</li>\r\n"
            "<dl><dt>投票用残高（Ａ＋Ｂ）</dt><dd>79,900円</dd></dl>\r\n<dl><dt>購入可能件数</dt>\r\n<dd>998件</dd></dl>\r\n"
            "GNB[1]=\"" + kWin5a + "\";\r\nGNB[2]=\"" + kWin5b + "\";\r\n";
    return page;
}
}  // namespace

TEST(BrowsePage, Win5PagesAndRecords) {
    const TWin5Page codes = ListUpWin5KekkaBetCode(Win5Result(true));
    ASSERT_TRUE(codes.Ok);
    EXPECT_EQ(codes.Amount, 20100);
    EXPECT_EQ(codes.Codes[0], "1G00B1" + TIPAT::MaskToHexWin5(LegMasks()) + "00C8");
    const TKekkaFigures f = ReadWin5TohyoKekkaPage(Win5Result(true));
    EXPECT_TRUE(f.Ok);
    EXPECT_EQ(f.ReceiptNo, "0042");
    EXPECT_EQ(f.ReceiptTime, "10:15");
    EXPECT_EQ(f.Bought, 20100);
    EXPECT_EQ(f.Balance, 79900);
    EXPECT_EQ(f.Purchasable, 998);
    EXPECT_FALSE(ReadWin5TohyoKekkaPage(Win5Result(false)).Ok);
    // A heading and one code line are enough here, whereas ReadGokeiNyuryokuPage also insists on a
    // vote list.
    EXPECT_TRUE(ListUpWin5BetCode("<h1>WIN5合計金額入力</h1>\r\nGNB[1]=\"" + kWin5a + "\";").Ok);

    // Saturday 2024-06-01.
    const TDateTime saturday = EncodeDate(2024, 6, 1);
    // The index 00 and the stake are taken from the code, with 00C8 written as decimal 200. Day
    // code 1 turns the Saturday of the vote into the race date 20240602.
    EXPECT_EQ(MakeWin5TohyoLog(codes.Codes[0], f.ReceiptNo, f.ReceiptTime, saturday, "1"),
              "KOBELWIN5LOG001,20240601,0042,10:15,00,20240602," + LegMasks() + ",200,*****");
    // Day codes count from 1 for Sunday to 7 for Saturday, and the result is the first such day
    // from the given date, that date included. Code 4 gives Wednesday 5 June; an unreadable code
    // gives the same date as 1.
    EXPECT_EQ(Win5RaceDate(saturday, "7"), "20240601");
    EXPECT_EQ(Win5RaceDate(saturday, "x"), "20240602");
    EXPECT_EQ(Win5RaceDate(saturday, "4"), "20240605");
    EXPECT_EQ(HexToMask("F").substr(0, 4), "1111");
    EXPECT_THROW(HexToMask("G"), EConvertError);
}

TEST(BrowsePage, TheWin5SendBody) {
    const std::string body = MakeWin5SendBody({kWin5a}, {{"uh", "U9"}, {"t", "T"}}, "1", "20000");
    // WIN5 bets are numbered j01 to j50 with two digits. The code goes out as passed, so its
    // lower-case stake digits are not raised here.
    EXPECT_EQ(body.rfind("j01=" + kWin5a + "&j02=0&", 0), 0u);
    EXPECT_NE(body.find("&j50=0&ybcd=1&ts=1&uh=U9&inetid=&g=762&t=T&u=&mli=&uk=&uu=&uzj=&l=20000&s=20000"),
              std::string::npos);
}
