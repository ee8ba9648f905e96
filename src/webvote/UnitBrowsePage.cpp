/*
 * Turns the HTML of the voting site's pages into plain structures and builds the form bodies that
 * are posted back. The readers split a page into lines, upper-case them and look for fixed marker
 * texts, so they depend on the site's line breaks and on markers written here in capitals. The
 * codes they collect are later placed in the numbered fields of the send bodies, or cut by
 * position into a WIN5 log record. Apart from the values passed in, the functions share no state
 * and can be called in any order.
 */
#include "webvote/UnitBrowsePage.h"

#include <cctype>
#include <cstdio>

#include "app/UnitGeneral.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "voting/UnitTohyoLog.h"
#include "webvote/UnitIpatFunction.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// With a format such as "%.3d" the value 7 becomes "007". The buffer holds 15 characters, and
// snprintf cuts off anything longer.
std::string Fmt(const char* format, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// A decimal text as a number; 0 when it is not one (or does not fit).
int32_t NumberOrZero(const std::string& text) {
    // Nine digits reach 999999999 at most, which fits an int32_t, so the loop below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return 0;
    int32_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The characters behind the line's first double quote.
std::string CodeOf(const std::string& line, size_t length) {
    const size_t q = line.find('"');
    if (q == std::string::npos) return {};
    // Near the end of the line substr returns what is left, so the code can be shorter than
    // length. Callers skip an empty one.
    return line.substr(q + 1, length);
}

std::string Between(const std::string& text, size_t from, const std::string& end) {
    const size_t e = text.find(end, from);
    // Without the end marker the rest of the text is returned, so a cut-off element still gives
    // its content.
    return e == std::string::npos ? text.substr(from) : text.substr(from, e - from);
}

// The page's lines, upper-cased; a page without a line throws.
std::vector<std::string> UpperLines(const std::string& documentInner) {
    std::vector<std::string> lines = SplitLines(documentInner);
    for (std::string& l : lines) l = AnsiUpperCase(l);
    return lines;
}

// Shared reader of the total page and the result page. They differ in the marker in front of the
// amount and, through gokei, in what makes the page Ok.
TVotePage ReadVotePage(const std::string& documentInner, bool umaca, const std::string& amountMarker, bool gokei) {
    TVotePage page;
    const std::vector<std::string> lines = UpperLines(documentInner);
    if (lines.empty()) return page;
    bool amountStarted = false, amountRead = false, listRead = false;
    const size_t codeLength = umaca ? 27 : 29;
    for (const std::string& line : lines) {
        if (Has(line, amountMarker)) amountStarted = true;
        // The amount is the first "円</LI>" on or after the marker's line: "<LI>1,200円</LI>" gives
        // "1,200", then 1200. The first hit ends the search even if its text is not a number and
        // yields 0.
        if (amountStarted && !amountRead && Has(line, "円</LI>")) {
            page.Amount = NumberOrZero(RemoveComma(ExtractBetween(line, "<LI>", "円</LI>")));
            amountRead = true;
        }
        if (gokei && Has(line, "<P>投票できる内容がありません。")) page.NoContent = true;
        // Only the first line that holds list items is used, so a second list on the page does not
        // add its rows again.
        if (!listRead) {
            const std::vector<std::string> items = SplitVoteList(line);
            for (const std::string& item : items) {
                TKaimeInfoRow row;
                if (ParseKaimeInfo(item, row)) page.Rows.push_back(row);
            }
            if (!items.empty()) listRead = true;
        }
        // The codes are read from script assignments that must start the line. The length test
        // skips assignments too short to hold a full code.
        if (line.rfind("NB[", 0) == 0 && Has(line, "=") && line.size() >= 30) {
            std::string code = CodeOf(line, codeLength);
            if (!code.empty()) page.Codes.push_back(code);
        }
    }
    // The total page needs both codes and readable rows, since the user confirms the rows; the
    // result page needs only the codes.
    page.Ok = gokei ? !page.Codes.empty() && !page.Rows.empty() : !page.Codes.empty();
    return page;
}

// WIN5 counterpart of ReadVotePage: it has no row list, its code array is named differently and
// its codes have 35 characters. The upper-cased lines stay in the result so that the caller can
// log them.
TWin5Page ListUpWin5(const std::string& documentInner, const std::string& amountMarker) {
    TWin5Page page;
    page.Lines = UpperLines(documentInner);
    bool amountStarted = false, amountRead = false;
    for (const std::string& line : page.Lines) {
        if (Has(line, amountMarker)) amountStarted = true;
        if (amountStarted && !amountRead && Has(line, "円</LI>")) {
            page.Amount = NumberOrZero(RemoveComma(ExtractBetween(line, "<LI>", "円</LI>")));
            amountRead = true;
        }
        if (line.rfind("GNB[", 0) == 0 && Has(line, "=") && line.size() >= 40) {
            std::string code = CodeOf(line, 35);
            if (!code.empty()) page.Codes.push_back(code);
        }
    }
    page.Ok = !page.Codes.empty();
    return page;
}

// The value of attribute name inside one tag's text (lower-cased names):
// the value's offset and length, or npos.
std::pair<size_t, size_t> AttributeValue(const std::string& tag, const std::string& name) {
    // Offsets are returned instead of the text so that MaskUuValues can overwrite the value in
    // place. In the tag text name="uu" value="ab" a search for value gives offset 17 and length 2.
    size_t i = 0;
    while (i < tag.size()) {
        while (i < tag.size() && !std::isalpha(static_cast<unsigned char>(tag[i]))) ++i;
        const size_t ns = i;
        while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || tag[i] == '-' || tag[i] == '_'))
            ++i;
        std::string attr = tag.substr(ns, i - ns);
        for (char& c : attr) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (i < tag.size() && tag[i] == ' ') ++i;
        // An attribute without a value, such as checked, is passed over; the scan goes on with the
        // next name.
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && tag[i] == ' ') ++i;
        size_t vs = i, ve = i;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const char q = tag[i];
            vs = i + 1;
            ve = tag.find(q, vs);
            // A quote that is never closed takes the rest of the tag as its value.
            if (ve == std::string::npos) ve = tag.size();
            i = ve + 1;
        } else {
            while (ve < tag.size() && tag[ve] != ' ' && tag[ve] != '>') ++ve;
            i = ve;
        }
        if (attr == name) return {vs, ve - vs};
    }
    return {std::string::npos, 0};
}

}  // namespace

std::string AnsiUpperCase(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // The second byte of a CP932 character can fall in the range of the letters a to z. It is
        // skipped with its lead byte, because changing it would turn the character into another
        // one.
        if (IsCp932LeadByte(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string MaskUuValues(const std::string& html) {
    // Only the value of inputs named uu is replaced, whatever the letter case of tag and
    // attributes, so upper-cased lines work as well.
    std::string out = html;
    size_t at = 0;
    for (;;) {
        const size_t open = out.find('<', at);
        if (open == std::string::npos) break;
        const size_t close = out.find('>', open);
        if (close == std::string::npos) break;
        at = close + 1;
        // "<input>" has its closing bracket six places behind the opening one; anything shorter
        // cannot be an input tag.
        if (close - open < 6) continue;
        std::string head = out.substr(open + 1, 5);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head != "input") continue;
        const std::string tag = out.substr(open + 6, close - open - 6);
        const auto [ns, nl] = AttributeValue(tag, "name");
        if (ns == std::string::npos) continue;
        std::string name = tag.substr(ns, nl);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "uu") continue;
        const auto [vs, vl] = AttributeValue(tag, "value");
        if (vs == std::string::npos) continue;
        // One star replaces one character, so the length stays the same and the position kept in
        // at remains right. The tag text starts at open + 6, hence the sum.
        for (size_t k = 0; k < vl; ++k) out[open + 6 + vs + k] = '*';
    }
    return out;
}

std::vector<std::string> SplitVoteList(const std::string& line) {
    std::vector<std::string> items;
    // Expects an upper-cased line, as the markers are in capitals. The whole list has to stand on
    // this one line.
    if (!Has(line, "<A DATA-VALUE=")) return items;
    std::string rest = ExtractBetween(line, "<UL CLASS=\"VOTELIST\">", "</UL>");
    for (;;) {
        const size_t s = rest.find("<LI><A DATA-VALUE=");
        if (s == std::string::npos) break;
        const size_t e = rest.find("</LI>", s);
        if (e == std::string::npos) break;
        // The 5 is the length of "</LI>", so the item keeps its closing tag and the next search
        // starts right behind it.
        std::string item = rest.substr(s, e + 5 - s);
        if (item.empty()) break;
        items.push_back(std::move(item));
        rest = rest.substr(e + 5);
    }
    return items;
}

bool ParseKaimeInfo(const std::string& item, TKaimeInfoRow& row) {
    // The order number decides whether the item is a bet row. Any other span may be missing and
    // then leaves its field empty, still with a true result.
    if (!Has(item, "<SPAN CLASS=\"ORDERNUM\">")) return false;
    auto span = [&](const std::string& cls) {
        const std::string open = "<SPAN CLASS=\"" + cls + "\">";
        const size_t s = item.find(open);
        return s == std::string::npos ? std::string() : Between(item, s + open.size(), "</SPAN>");
    };
    row = {span("ORDERNUM"), span("COURSERACE"), span("HORSECOMBI"), span("STYLE"), span("AMOUNT")};
    return true;
}

TVotePage ReadGokeiNyuryokuPage(const std::string& documentInner, bool umaca) {
    return ReadVotePage(documentInner, umaca, "<LI CLASS=\"GRAY\">合計金額", true);
}

TVotePage ReadKekkaBetCodePage(const std::string& documentInner, bool umaca) {
    return ReadVotePage(documentInner, umaca, "<LI CLASS=\"GRAY\">購入金額", false);
}

TKekkaFigures ReadTohyoKekkaPage(const std::string& documentInner) {
    TKekkaFigures f;
    // Both texts must be present, otherwise the figures go back without Ok being set by this
    // function.
    if (!Has(documentInner, "投票結果") || !Has(documentInner, "受付番号")) return f;
    bool nextBought = false, nextCount = false;
    for (const std::string& line : UpperLines(documentInner)) {
        // The site puts a label on one line and its value on the next. The flags set at the end of
        // one pass are therefore used in the following pass, and must be tested before they are
        // set again.
        if (nextBought) f.Bought = DigitsToInt(ExtractBetween(line, "<LI>", "円</LI>"));
        if (nextCount) f.Purchasable = DigitsToInt(ExtractBetween(line, "<DD>", "件</DD>"));
        nextBought = Has(line, "<LI CLASS=\"GRAY\">購入金額");
        nextCount = Has(line, "購入可能件数");
        // The balance stands on the same line as its label. Lines with the G742_CREPBETBAL marker
        // also contain the label but are left out.
        if (Has(line, "投票用残高（Ａ＋Ｂ）") && !Has(line, "G742_CREPBETBAL"))
            f.Balance = DigitsToInt(ExtractBetweenAfter(line, "投票用残高（Ａ＋Ｂ）</DT><DD>", "円</DD>"));
    }
    f.Ok = true;
    return f;
}

// Gives one character per line index, in the order of the list: '0' for an accepted one, '1' for
// one not found. Indexes 01, 02 and 03 with 01 and 03 accepted give "010".
std::string MakeKekkaFlags(const std::vector<std::string>& lineIndexList, const std::vector<std::string>& accepted) {
    std::string flags;
    for (const std::string& index : lineIndexList) {
        bool found = false;
        for (const std::string& a : accepted) found = found || a == index;
        flags += found ? '0' : '1';
    }
    return flags;
}

std::vector<std::string> AcceptedIndexes(const std::vector<std::string>& codes) {
    std::vector<std::string> out;
    // The index is the third and fourth character of a code. A code that is too short adds an
    // empty string, so the result keeps one entry per code, in the same positions.
    for (const std::string& c : codes) out.push_back(c.size() >= 4 ? c.substr(2, 2) : std::string());
    return out;
}

namespace {

std::string SiteValue(const std::map<std::string, std::string>& site, const std::string& key) {
    auto it = site.find(key);
    // A value the site did not supply becomes an empty string, so its field is still posted, as
    // "key=".
    return it == site.end() ? std::string() : it->second;
}

std::string Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string body;
    for (const auto& [k, v] : pairs) {
        if (!body.empty()) body += "&";
        // Only the value is URL-encoded; the keys are fixed names that need no encoding.
        body += k + "=" + UrlEncode(v);
    }
    return body;
}

}  // namespace

std::string MakeGokeiSendBody(const std::vector<std::string>& codes, const std::map<std::string, std::string>& site,
                              const std::string& amount) {
    std::string body;
    // All 255 numbered fields are posted, 001 to 255. With two codes, 001 and 002 carry them and
    // the other 253 carry "0".
    for (int i = 1; i <= 255; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        body += Fmt("%.3d", i) + "=" + UrlEncode(k < codes.size() ? codes[k] : std::string("0")) + "&";
    }
    // A vector keeps the pairs in the order in which they are added; a map would sort them by key.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* key : {"uh", "inetid"}) pairs.emplace_back(key, SiteValue(site, key));
    pairs.emplace_back("g", "741");
    for (const char* key : {"t", "u", "mli", "uk", "uu", "uzj"}) pairs.emplace_back(key, SiteValue(site, key));
    pairs.emplace_back("l", amount);
    pairs.emplace_back("s", amount);
    return body + Pairs(pairs);
}

// ---- WIN5 ----

TWin5Page ListUpWin5BetCode(const std::string& documentInner) {
    return ListUpWin5(documentInner, "<LI CLASS=\"GRAY\">合計金額</LI>");
}

TWin5Page ListUpWin5KekkaBetCode(const std::string& documentInner) {
    return ListUpWin5(documentInner, "<LI CLASS=\"GRAY\">購入金額</LI>");
}

TKekkaFigures ReadWin5TohyoKekkaPage(const std::string& documentInner) {
    TKekkaFigures f;
    if (!Has(documentInner, "投票結果") || !Has(documentInner, "受付番号")) return f;
    // The state names what the next line holds. It is saved in was and cleared on each pass, so a
    // value is taken only from the line directly after its label.
    enum { None, No, Time, Bought, Count } next = None;
    for (const std::string& line : UpperLines(documentInner)) {
        const auto was = next;
        next = None;
        // The label tests and value tests form one chain, so a line does one job at most: a line
        // with the receipt number label only sets the state, even when a value was expected there.
        if (Has(line, "受付番号")) next = No;
        else if (was == No) f.ReceiptNo = ExtractBetweenAfter(line, "<DD>", "</DD>");
        else if (Has(line, "受付時刻")) next = Time;
        else if (was == Time) f.ReceiptTime = ExtractBetweenAfter(line, "<DD>", "</DD>");
        else if (Has(line, "<LI CLASS=\"GRAY\">購入金額</LI>")) next = Bought;
        else if (was == Bought) f.Bought = DigitsToInt(ExtractBetweenAfter(line, "<LI>", "円</LI>"));
        else if (Has(line, "投票用残高（Ａ＋Ｂ）") && !Has(line, "G763_CREPBETBAL"))
            f.Balance = DigitsToInt(ExtractBetweenAfter(line, "投票用残高（Ａ＋Ｂ）</DT><DD>", "円</DD>"));
        else if (Has(line, "購入可能件数")) next = Count;
        else if (was == Count) f.Purchasable = DigitsToInt(ExtractBetween(line, "<DD>", "件</DD>"));
    }
    f.Ok = true;
    return f;
}

std::string HexToMask(const std::string& hex) {
    std::string bits;
    // Each hex digit gives four bits, highest first, so "A" becomes "1010". Twenty-five digits
    // make 100 bits, of which the first 90 are returned; shorter input gives a shorter mask.
    for (char c : hex.substr(0, 25)) {
        int v = 0;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else throw EConvertError("16進数ではない文字があります");
        for (int b = 3; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
    }
    return bits.substr(0, 90);
}

std::string Win5RaceDate(TDateTime today, const std::string& ybcd) {
    int want = NumberOrZero(ybcd);
    // Anything other than a day number from 1 to 7, including an empty or non-numeric text, falls
    // back to 1.
    if (ybcd.empty() || want < 1 || want > 7) want = 1;
    TDateTime d = today;
    // Tries today and the six days after it, which covers each weekday once. If today is day 6 and
    // day 1 is wanted, the days tried are 6, 7 and 1, so the date is two days ahead. When today
    // already matches, today is returned.
    for (int i = 0; i < 7; ++i, d = IncDay(today, i)) {
        if (DayOfWeek(d) == want) break;
    }
    return FormatDateTime("yyyymmdd", d);
}

std::string MakeWin5TohyoLog(const std::string& code, const std::string& receiptNo, const std::string& receiptTime,
                             TDateTime voteDate, const std::string& ybcd) {
    // The fields below reach up to character 35, so this check keeps substr from throwing or
    // returning a short piece. The caller catches the exception for each code.
    if (code.size() < 35) throw ERangeError("投票コードの長さが不正です");
    TWin5LogRecord r;
    r.VoteDate = FormatDateTime("yyyymmdd", voteDate);
    r.ReceiptNo = receiptNo;
    r.ReceiptTime = receiptTime;
    r.LineIndex = code.substr(2, 2);
    r.RaceDate = Win5RaceDate(voteDate, ybcd);
    // The 25 mask digits start at offset 6 and end where the four hex digits of the unit count
    // begin, at offset 31. A character that is not hexadecimal makes HexToMask throw
    // EConvertError.
    r.Masks = HexToMask(code.substr(6, 25));
    r.Units = static_cast<int>(std::stoll(HexToDecString(code.substr(31, 4))));
    return MakeWin5LogRecord(r);
}

std::string MakeWin5SendBody(const std::vector<std::string>& codes, const std::map<std::string, std::string>& site,
                             const std::string& ybcd, const std::string& amount) {
    std::string body;
    // Same filling as in MakeGokeiSendBody, but with 50 fields named j01 to j50.
    for (int i = 1; i <= 50; ++i) {
        const size_t k = static_cast<size_t>(i - 1);
        body += "j" + Fmt("%.2d", i) + "=" + UrlEncode(k < codes.size() ? codes[k] : std::string("0")) + "&";
    }
    std::vector<std::pair<std::string, std::string>> pairs = {{"ybcd", ybcd}, {"ts", "1"}};
    for (const char* key : {"uh", "inetid"}) pairs.emplace_back(key, SiteValue(site, key));
    pairs.emplace_back("g", "762");
    for (const char* key : {"t", "u", "mli", "uk", "uu", "uzj"}) pairs.emplace_back(key, SiteValue(site, key));
    // The amount is posted twice, under l and under s, exactly as the caller passed it.
    pairs.emplace_back("l", amount);
    pairs.emplace_back("s", amount);
    return body + Pairs(pairs);
}
