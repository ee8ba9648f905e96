#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "TestSupport.h"
#include "platform/Cp932.h"
#include "platform/HtmlDocument.h"

namespace {

// Upper case as the vote steps compare: ASCII letters only, trail bytes of double-byte characters kept.
std::string Upper(std::string s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
            ++i;
        else if (c >= 'a' && c <= 'z')
            s[i] = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// A page in CP932 (the source's own literals) as the site would send it in UTF-8.
std::string AsUtf8(const std::string& cp932) { return Cp932ToUtf8(cp932); }

const char* const kUtf8 = "text/html; charset=UTF-8";

// The site's vote-result page in small: a form inside a table, amounts in list items.
const std::string kVotePage =
    "<!DOCTYPE html>\r\n<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
    "<TITLE> 投票結果\r\n 確認 </TITLE></HEAD>\r\n<BODY>\r\n"
    "<TABLE><FORM NAME=FORM0 action=pw_742_i.cgi method=post>\r\n"
    "<TR><TD><INPUT TYPE=hidden NAME=uh VALUE=\"A&amp;1\"><INPUT type=hidden name=inetid value=X9>\r\n"
    "</TD></TR></FORM></TABLE>\r\n"
    "<UL><LI class=gray>合計金額</LI>\r\n<LI>1,200円</LI></UL>\r\n"
    "<P>締&nbsp;&nbsp;切</P>\r\n"
    "</BODY></HTML>\r\n";

}  // namespace

TEST(HtmlDocument, SerializesAsABrowserDoes) {
    struct {
        const char* Source;
        const char* BodyInner;
    } cases[] = {
        {"<LI class=gray>x</LI>", "<li class=\"gray\">x</li>"},
        {"<p>a&nbsp;&nbsp;b</p>", "<p>a&nbsp;&nbsp;b</p>"},
        {"a < b > c & d", "a &lt; b &gt; c &amp; d"},
        {"<input value='a\"b&c' disabled>", "<input value=\"a&quot;b&amp;c\" disabled=\"\">"},
        {"<script>if (a < b && c) x = \"<p>\";</script>", "<script>if (a < b && c) x = \"<p>\";</script>"},
        {"<br/><IMG SRC=x.gif><hr>", "<br><img src=\"x.gif\"><hr>"},
        {"<table><tr><td>1", "<table><tbody><tr><td>1</td></tr></tbody></table>"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>"},
        {"<!-- note -->z", "<!-- note -->z"},
        {"<Foo-Bar X=1>t</foo-bar>", "<foo-bar x=\"1\">t</foo-bar>"},
        {"<svg viewBox='0 0 1 1'><foreignObject></foreignObject></svg>",
         "<svg viewBox=\"0 0 1 1\"><foreignObject></foreignObject></svg>"},
        {"<textarea>\nline</textarea>", "<textarea>line</textarea>"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // In the body, so that a leading script or comment is not taken for the head's.
        THtmlDocument d = THtmlDocument::Parse(std::string("<body>") + c.Source, kUtf8);
        EXPECT_EQ(d.BodyInnerHtml(), c.BodyInner) << c.Source;
        EXPECT_EQ(d.BodyOuterHtml(), std::string("<body>") + c.BodyInner + "</body>") << c.Source;
    }
}

TEST(HtmlDocument, TheVotePageReadsAsTheStepsExpect) {
    THtmlDocument d = THtmlDocument::Parse(kVotePage, "text/html");
    EXPECT_EQ(d.Encoding(), "CP932");
    EXPECT_EQ(d.Title(), "投票結果 確認");
    std::string body = Upper(d.BodyInnerHtml());
    EXPECT_NE(body.find("<LI CLASS=\"GRAY\">合計金額</LI>"), std::string::npos) << body;
    EXPECT_NE(body.find("<LI>1,200円</LI>"), std::string::npos);
    EXPECT_NE(d.BodyInnerHtml().find("締&nbsp;&nbsp;切"), std::string::npos);
    // The source's lines stay lines (the parser makes CR LF one LF).
    EXPECT_NE(d.DocumentInnerHtml().find("<li class=\"gray\">合計金額</li>\n<li>"), std::string::npos)
        << d.DocumentInnerHtml();
    EXPECT_EQ(d.DocumentInnerHtml().rfind("<head>", 0), 0u);
    // The parser moves the form out of the table, but its fields still belong to it.
    EXPECT_EQ(d.FormValue("FORM0", "uh"), "A&1");
    EXPECT_EQ(d.FormValue("FORM0", "inetid"), "X9");
    EXPECT_EQ(d.FormValue("FORM0", "u"), std::nullopt);
    EXPECT_EQ(d.FormValue("FORM1", "uh"), std::nullopt);
}

TEST(HtmlDocument, OnePageInEveryEncodingGivesOneSerialization) {
    const std::string body = "<p class=m>ソ表示　ｶﾅ①</p>";
    const std::string cp932 = "<html><head><title>表</title></head><body>" + body + "</body></html>";
    const std::string reference = THtmlDocument::Parse(cp932, "text/html; charset=Shift_JIS").DocumentInnerHtml();
    EXPECT_NE(reference.find("ソ表示　ｶﾅ①"), std::string::npos);
    struct {
        std::string Bytes, ContentType, Encoding;
    } cases[] = {
        {AsUtf8(cp932), kUtf8, "UTF-8"},
        {AsUtf8(cp932), "text/html; charset=\"utf-8\"", "UTF-8"},
        {"\xEF\xBB\xBF" + AsUtf8(cp932), "text/html; charset=Shift_JIS", "UTF-8"},  // a byte-order mark wins
        {"<meta charset=\"x-sjis\">" + cp932, "text/html", "CP932"},
        {"<META HTTP-EQUIV=Content-Type CONTENT='text/html;charset=windows-31j'>" + cp932, "", "CP932"},
        {cp932, "", "CP932"},          // nothing said and not UTF-8: the Japanese default
        {AsUtf8(cp932), "", "UTF-8"},  // nothing said, and reads as UTF-8
    };
    for (const auto& c : cases) {
        THtmlDocument d = THtmlDocument::Parse(c.Bytes, c.ContentType);
        EXPECT_EQ(d.Encoding(), c.Encoding) << c.ContentType;
        std::string inner = d.DocumentInnerHtml();
        size_t meta = inner.find("<meta");
        if (meta != std::string::npos) inner.erase(meta, inner.find('>', meta) + 1 - meta);
        EXPECT_EQ(inner, reference) << c.ContentType;
        EXPECT_EQ(d.Title(), "表");
    }
    // EUC-JP: "あア" as A4A2 A5A2.
    THtmlDocument euc = THtmlDocument::Parse("<p>" + Bytes("a4a2 a5a2") + "</p>", "text/html; charset=EUC-JP");
    EXPECT_EQ(euc.BodyInnerHtml(), "<p>あア</p>");
    // Bytes that do not decode show as the replacement character, which CP932 writes as "?".
    EXPECT_EQ(THtmlDocument::Parse("<p>" + Bytes("ff") + "</p>", kUtf8).BodyInnerHtml(), "<p>?</p>");
}

TEST(HtmlDocument, FormValuesAsAScriptReadsThem) {
    const std::string page =
        "<form name=FORM0><input name=uh value=1><input id=g value=732><input type=checkbox name=c>"
        "<select name=s><option>a<option value=b selected>B<option selected>  c  d </select>"
        "<textarea name=t>x&amp;y</textarea><input name=uh value=2><input type=image name=img value=9>"
        "<input name=nl value='a\nb'><input type=hidden name=hl value='a\nb'></form>"
        "<form id=f2><input name=uh value=3></form>";
    THtmlDocument d = THtmlDocument::Parse(page, kUtf8);
    struct {
        const char* Form;
        const char* Field;
        std::optional<std::string> Value;
    } cases[] = {
        {"FORM0", "uh", "1"},          // the first of that name
        {"FORM0", "g", "732"},         // found by id
        {"FORM0", "c", "on"},
        {"FORM0", "s", "c d"},         // the last option marked selected, its text tidied
        {"FORM0", "t", "x&y"},
        {"FORM0", "img", std::nullopt},  // image buttons are not among a form's elements
        {"FORM0", "nl", "ab"},         // a text field holds no line breaks
        {"FORM0", "hl", "a\nb"},
        {"f2", "uh", "3"},
        {"form0", "uh", std::nullopt},  // names are matched exactly
        {"", "uh", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(d.FormValue(c.Form, c.Field), c.Value) << c.Form << "." << c.Field;
}

TEST(HtmlDocument, NothingLoadedIsAnEmptyDocument) {
    THtmlDocument blank;
    THtmlDocument parsed = THtmlDocument::Parse("", "");
    EXPECT_EQ(blank.BodyInnerHtml(), parsed.BodyInnerHtml());
    EXPECT_EQ(blank.BodyOuterHtml(), parsed.BodyOuterHtml());
    EXPECT_EQ(blank.DocumentInnerHtml(), parsed.DocumentInnerHtml());
    EXPECT_EQ(blank.Title(), "");
}

// Cut, flipped and truncated copies of pages in the three encodings: decoding,
// parsing and serializing must never crash or read out of bounds.
TEST(HtmlDocumentMutation, CorruptedPagesNeverCrash) {
    const std::string pages[][2] = {
        {kVotePage, "text/html; charset=Shift_JIS"},
        {AsUtf8(kVotePage), kUtf8},
        {"<p>" + Bytes("a4a2 a5a2 8ea6 8fb0a1") + "</p><form name=f><input name=a value=" + Bytes("a4a2") + ">",
         "text/html; charset=EUC-JP"},
        {"<table><form name=F><tr><td><select name=s><option selected>" + AsUtf8("①") +
             "</select><script>a<b</script><svg><desc><p>x</svg>",
         ""},
    };
    const char* markup[] = {"<", ">", "&", "\"", "'", "</", "<!--", "<![CDATA[", "&#", "<table>", "<form>", "\r\n"};
    std::mt19937 rng(20240601);
    for (int round = 0; round < 400; ++round) {
        const auto& fixture = pages[static_cast<size_t>(round) % std::size(pages)];
        std::string bytes = fixture[0];
        switch (rng() % 4) {
        case 0:  // cut at any byte, often inside a double-byte character
            bytes.resize(rng() % (bytes.size() + 1));
            break;
        case 1:  // flipped bytes
            for (int k = 1 + static_cast<int>(rng() % 8); k > 0 && !bytes.empty(); --k)
                bytes[rng() % bytes.size()] = static_cast<char>(rng() & 0xFF);
            break;
        case 2: {  // a bit of markup dropped in
            size_t at = rng() % (bytes.size() + 1);
            bytes.insert(at, markup[rng() % std::size(markup)]);
            break;
        }
        default: {  // a slice removed and lone lead bytes left behind
            size_t from = rng() % (bytes.size() + 1);
            size_t len = rng() % 16;
            bytes.erase(from, len);
            bytes.insert(std::min(from, bytes.size()), 1, static_cast<char>(0x81 + rng() % 0x1F));
            break;
        }
        }
        THtmlDocument d = THtmlDocument::Parse(bytes, fixture[1]);
        EXPECT_EQ(d.BodyOuterHtml().rfind("<", 0), 0u) << round;
        (void)d.FormValue("FORM0", "uh");
        (void)d.FormValue("f", "a");
        (void)d.FormValue("F", "s");
    }
}
