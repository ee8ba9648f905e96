/*
 * Drives the voting site by posting its forms in the order a user would walk them: it places
 * normal bets and WIN5 bets and reads the balance. Bet lines are first encoded into PostBody pages
 * 1 and up, then a navigator window goes from top page through login to the menu. ReadFormValues
 * stores each page's hidden fields in SiteValues, and MakeBody sends them on with the next post,
 * so the page order must be kept. Vote windows then submit the encoded pages. Return codes add a
 * step offset to a reason, and the entry points end by closing the navigator and wiping
 * credentials and bodies.
 */
#include "webvote/UnitIPAT.h"


#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/ClassConfig.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "voting/UnitKaimeLine.h"

namespace {

using TFormPairs = std::vector<std::pair<std::string, std::string>>;

// The session fields every menu page posts, with the page's number g.
TFormPairs kSessionKeys(const char* g) {
    // An empty value is a placeholder: MakeBody fills it from SiteValues under the same key. Only
    // g is given outright, so a g read from a page does not override it.
    return {{"uh", ""}, {"inetid", ""}, {"g", g}, {"u", ""}, {"mli", ""}, {"uk", ""}, {"uu", ""}, {"uzj", ""}};
}

// Page count is worked out from this figure in PagesFor, independently of how many fields a body
// carries.
constexpr int kLinesPerPage = 50;
constexpr int kFields255 = 255;
constexpr int kFields50 = 50;
constexpr size_t kWin5MaskChars = 90;
constexpr size_t kWin5BetCodeLength = 35;

// The format must take exactly one int; 32 bytes hold the short numeric forms used here. A
// precision such as %.2d sets a minimum width, so 100 yields three characters and changes the
// length of a code built from it.
std::string Fmt(const char* format, int value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// Digits only: no sign and no leading blanks.
bool DigitsToNumber(const std::string& text, int32_t& v) {
    // The digit test comes first so that TryStrToInt32 only has to settle the range. Empty text
    // fails too, which makes a missing field an error and not a zero.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           TryStrToInt32(text, v);
}

// Positions from..from+count-1 (1-based) of a line as a number.
int NumberAt(const std::string& line, size_t from, size_t count) {
    // The layouts are counted from 1 while substr counts from 0, hence the minus one. Callers
    // check the line length beforehand, so the range exists. A blank inside the range throws: "
    // 100" is refused, "0100" gives 100.
    const std::string text = line.substr(from - 1, count);
    int32_t v = 0;
    if (!DigitsToNumber(text, v)) throw EConvertError("'" + text + "' は整数ではありません");
    return v;
}

// First upper-case hexadecimal digit of a value (one position of the code).
char FirstHexDigit(int value) { return Fmt("%X", value)[0]; }

// The bytes are zeroed before clear(), because clear() only resets the length and would leave the
// text in the buffer. explicit_bzero is used since a plain memset on a string about to be emptied
// may be optimised away.
void WipeString(std::string& s) {
    if (!s.empty()) explicit_bzero(s.data(), s.size());
    s.clear();
}

// Lines of an entry: an entry that holds line breaks becomes several lines.
std::vector<std::string> EntryLines(const std::string& entry) {
    // CR LF counts as one break, while a lone CR or LF also splits. "a\r\nb" gives two lines,
    // "a\n" gives "a" and an empty line, and an empty entry still gives one empty line. This keeps
    // one element of the in-memory log equal to one line of the file.
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < entry.size(); ++i) {
        const char c = entry[i];
        if (c == '\r' || c == '\n') {
            out.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < entry.size() && entry[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// A failed write of a log never stops a vote.
void AppendLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    // Errors of any type are swallowed here; the lines remain in RunLogLines or DayLogLines, which
    // the callers fill before writing.
    try {
        AppendFileBytes(path, bytes);
    } catch (...) {
    }
}

// These three lists name what to pick up from a page, not what to post. They differ by page: the
// menu form is read with g, the notice form with fino, and the later forms with neither.
const std::vector<std::string> kMenuFields = {"uh", "inetid", "g", "u", "mli", "uk", "uu", "uzj"};
const std::vector<std::string> kNoticeFields = {"uh", "inetid", "u", "mli", "uk", "uu", "uzj", "fino"};
const std::vector<std::string> kListFields = {"uh", "inetid", "u", "mli", "uk", "uu", "uzj"};

}  // namespace

TIpatWindowFactories& IpatWindowFactories() {
    // A function-local static exists from the first call on, so factories can be registered from
    // other initialisers without depending on their order. A factory left unset is reported by an
    // exception when a window is needed.
    static TIpatWindowFactories factories;
    return factories;
}

TIPAT::TIPAT(std::string appDir, std::unique_ptr<TWebTransport> transport)
    : appDir_(std::move(appDir)), webEngine_(std::move(transport)) {
    // One timestamp serves both file names and the folder, so they agree even if midnight passes
    // during construction. The names are not recomputed later: an object that lives into the next
    // day keeps writing to the day file it started with.
    const TDateTime created = Now();
    const std::string logDir = appDir_ + "/IpatLog";
    // The slashes in the date pattern become folder levels, as in IpatLog/2024/05/01, so the whole
    // chain of folders has to be created before the run log is first written.
    const std::string runDir = logDir + "/" + FormatDateTime("yyyy/mm/dd", created);
    ForceDirectories(logDir);
    ForceDirectories(runDir);
    runLogPath_ = runDir + "/Ipat" + FormatDateTime("yyyymmdd_hhnnss", created) + ".txt";
    dayLogPath_ = logDir + "/Log" + FormatDateTime("yyyymmdd", created) + ".txt";
    // Without a configuration the two addresses stay as they were; an empty one is reported by
    // OpenTopPage when a site is about to be opened.
    if (gConfig) {
        UmacaBaseUrl = gConfig->UmacaSiteUrl;
        OtherBaseUrl = gConfig->UmacaOtherSiteUrl;
    }
    SiteFlag = 1;
    AddDayLog("iniファイル読込済み");
    AddDayLog("ログ出力準備済み");
}

TIPAT::~TIPAT() {
    // The navigator goes first because it holds a log callback into this object, which must still
    // be intact while the window closes.
    CloseNavigator();
    Wipe();
}

void TIPAT::Wipe() {
    // Values are emptied but the keys of SiteValues remain, so a later MakeBody sends an empty
    // field until a page supplies it again. Wiping twice is harmless, which lets the entry points
    // and the destructor both do it.
    WipeString(cardNo_);
    WipeString(birthday_);
    WipeString(pin_);
    for (std::string& body : PostBody) WipeString(body);
    for (auto& [key, value] : SiteValues) WipeString(value);
}

// ---- logs -----------------------------------------------------------------

void TIPAT::AddLog(const std::string& text, bool withTimeStamp) {
    // The stamp is put on before the entry is split, so only the first line of a multi-line entry
    // carries the time.
    const std::string entry = withTimeStamp ? FormatDateTime("yyyy/mm/dd hh:nn:ss", Now()) + " " + text : text;
    const std::vector<std::string> lines = EntryLines(entry);
    RunLogLines.insert(RunLogLines.end(), lines.begin(), lines.end());
    AppendLines(runLogPath_, lines);
}

void TIPAT::AddDayLog(const std::string& text) {
    const std::vector<std::string> lines = EntryLines(FormatDateTime("yyyy/mm/dd hh:nn:ss", Now()) + " " + text);
    DayLogLines.insert(DayLogLines.end(), lines.begin(), lines.end());
    AppendLines(dayLogPath_, lines);
}

// ---- settings of one call -------------------------------------------------

void TIPAT::SetSiteByCourse(const std::string& course) {
    int32_t v = 0;
    // A course number above 10 selects site 0. "05" and "10" give 1, "11" gives 0, and text that
    // is not a number gives 1. The flag decides address, code layout and field count together, so
    // it must be set before ExecBet, which does not choose it. GetZandaka and ExecBetWin5 set it
    // to 1 and leave it there.
    SiteFlag = (DigitsToNumber(course, v) && v > 10) ? 0 : 1;
}

int32_t TIPAT::SetNinshoCode(const std::string& cardNo, const std::string& birthday, const std::string& pin) {
    try {
        // Only the lengths are checked, 12, 8 and 4 characters, because Login joins the three
        // without separators and the positions must hold. Nothing is stored until the three have
        // passed, so a refused call leaves the earlier values alone.
        if (cardNo.size() != 12) {
            AddLog("カード番号の長さが不正");
            return ipatGeneral;
        }
        if (birthday.size() != 8) {
            AddLog("生年月日の長さが不正");
            return ipatGeneral;
        }
        if (pin.size() != 4) {
            AddLog("暗証番号の長さが不正");
            return ipatGeneral;
        }
        cardNo_ = cardNo;
        birthday_ = birthday;
        pin_ = pin;
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("認証コード格納時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

// ---- bet codes ------------------------------------------------------------

std::string TIPAT::MaskToHex(const std::string& bits) {
    std::string out;
    out.reserve(bits.size() / 4);
    // Four characters make one digit, first character highest: "1010" gives A. Anything but '1'
    // counts as 0, and a remainder of fewer than four characters is dropped, so callers pad to a
    // multiple of four.
    for (size_t j = 0; j + 4 <= bits.size(); j += 4) {
        int v = 0;
        for (size_t k = 0; k < 4; ++k) v = v * 2 + (bits[j + k] == '1' ? 1 : 0);
        out += "0123456789ABCDEF"[v];
    }
    return out;
}

std::string TIPAT::MaskToHexWin5(const std::string& masks) {
    std::string bits = masks.substr(0, kWin5MaskChars);
    // Ninety mask characters are not a multiple of four. Padding with zeros to 100 gives 25
    // digits, the share that SubEncodeBetParaWin5 needs to reach 35 characters.
    bits.resize(100, '0');
    return MaskToHex(bits);
}

std::string TIPAT::GetYobiCode(const std::string& mmdd) {
    int32_t month = 0, day = 0;
    if (mmdd.size() != 4 || !DigitsToNumber(mmdd.substr(0, 2), month) || !DigitsToNumber(mmdd.substr(2, 2), day))
        return {};
    // A vote near the turn of the year may be for a race in the next (or last) year.
    const TDateTime today = Date();
    // For example, on 30 December 2024 "0105" lies 360 days off in 2024, 6 days off in 2025 and
    // 371 in 2026. 2025 wins, and as that day is a Sunday the result is "1".
    const int year = YearOf(today);
    bool found = false;
    TDateTime best{};
    int64_t bestDistance = 0;
    for (int y : {year - 1, year, year + 1}) {
        TDateTime d{};
        // A date that does not exist in a year is skipped, which matters for "0229". If none of
        // the three years has it, the result is empty.
        if (!TryEncodeDate(y, month, day, d)) continue;
        const int64_t distance = DaysBetween(d, today);
        // The strict comparison keeps the earlier year on a tie.
        if (!found || distance < bestDistance) {
            found = true;
            best = d;
            bestDistance = distance;
        }
    }
    return found ? std::to_string(DayOfWeek(best)) : std::string();
}

std::string TIPAT::ConvertNarCourseCode(const std::string& course) {
    static const std::map<std::string, std::string> table = {
        {"30", "38"}, {"35", "49"}, {"36", "50"}, {"42", "56"}, {"43", "57"}, {"44", "61"}, {"54", "78"},
        {"45", "62"}, {"46", "67"}, {"47", "66"}, {"48", "26"}, {"50", "13"}, {"51", "14"}, {"55", "80"}};
    auto it = table.find(course);
    // An unknown course gives an empty string, not an error. The length check in SubEncodeBetPara
    // then refuses the code, since two characters are lacking.
    return it == table.end() ? std::string() : it->second;
}

int32_t TIPAT::SubEncodeBetPara(int index, const std::string& line, std::string& code) {
    code.clear();
    try {
        if (line.empty()) {
            code = "0";
            return 0;
        }
        if (line.size() != IpatKaimeLineLength) {
            AddLog("パラメタの長さが不正");
            return ipatGeneral;
        }
        // This two-digit index also stands at positions 3 and 4 of the code. MakeKekkaFlags later
        // compares the list with those positions of the accepted codes, so the two must be
        // formatted alike.
        LineIndexList.push_back(Fmt("%.2d", index));
        // The parts add up to 27 characters: one fixed, one from the line, two of index, one each
        // of course, race and weekday, two more from the line, 14 mask digits and four amount
        // digits. Site 0 adds two for the course.
        std::string c = "1";
        c += line[70];
        c += Fmt("%.2d", index);
        // One hexadecimal digit holds 0 to 15, so course 10 becomes 'A' and race 12 becomes 'C'.
        // Site 0 courses do not fit in this position: it gets '0' and the converted course goes to
        // the end of the code.
        c += SiteFlag == 1 ? FirstHexDigit(NumberAt(line, 6, 2)) : '0';
        c += FirstHexDigit(NumberAt(line, 8, 2));
        c += GetYobiCode(line.substr(1, 4));
        c += line[9];
        c += line[10];
        // 54 mask characters, a fixed 0 and the flag make 56 bits, hence 14 digits. The flag is
        // the lowest bit of the last digit, so setting it raises that digit by one.
        c += MaskToHex(line.substr(11, 54) + "0" + (line[71] == '1' ? "1" : "0"));
        // Four digits at least: 300 gives "012c". Five decimal positions can hold more than four
        // hexadecimal digits can; 70000 gives "11170", and the length check below refuses the
        // line.
        c += Fmt("%.4x", NumberAt(line, 66, 5));
        if (SiteFlag != 1) c += ConvertNarCourseCode(line.substr(5, 2));
        // This one check catches what the steps above pass on silently: no weekday for the date, a
        // course missing from the table, or a number that outgrew its width. The code is handed
        // out only after it passes.
        if (c.size() != (SiteFlag == 1 ? 27u : 29u)) {
            AddLog("パラメタの変換後、不正な長さとなった:" + line);
            return ipatGeneral;
        }
        code = c;
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("TIPAT.SubEncodeBetParaで例外発生:") + e.what() + " パラメタ:" + line);
        return ipatUnexpected;
    }
}

int32_t TIPAT::SubEncodeBetParaWin5(int index, const std::string& line, std::string& code) {
    code.clear();
    try {
        if (line.empty()) {
            code = "0";
            return 0;
        }
        if (line.size() != Win5KaimeLineLength) {
            AddLog("パラメタの長さが不正");
            return ipatGeneral;
        }
        // The parts are 2 + 2 + 2 + 25 + 4 = 35 characters. The units come from four decimal
        // positions, so at most 9999, which is "270f" and always fits.
        std::string c = "1G" + Fmt("%.2d", index) + "B1" + MaskToHexWin5(line.substr(11, kWin5MaskChars)) +
                        Fmt("%.4x", NumberAt(line, 102, 4));
        if (c.size() != kWin5BetCodeLength) {
            AddLog("パラメタの変換後、不正な長さとなった");
            return ipatGeneral;
        }
        code = c;
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("パラメタ変換時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

namespace {

// Lines from the first while each has the layout's length.
size_t CountValid(const std::vector<std::string>& lines, size_t length) {
    // Counting stops at the first line of another length, and lines after it are ignored even if
    // well formed. With lengths good, good, empty, good the result is 2. The encoders can
    // therefore treat the valid lines as one unbroken run from index 0.
    size_t n = 0;
    while (n < lines.size() && lines[n].size() == length) ++n;
    return n;
}

int PagesFor(size_t lines) {
    // Rounds up: 50 lines give 1 page, 51 give 2. The limit is tested before the narrowing cast,
    // and it also bounds the indexes into PostBody used by the encoders.
    const size_t pages = (lines + kLinesPerPage - 1) / kLinesPerPage;
    if (pages > static_cast<size_t>(TIPAT::MaxPages)) throw ERangeError("ページ数が上限を超えました");
    return static_cast<int>(pages);
}

}  // namespace

int32_t TIPAT::EncodeBetPara(const std::vector<std::string>& lines) {
    try {
        const size_t valid = CountValid(lines, IpatKaimeLineLength);
        if (valid == 0) {
            AddLog("有効な投票が存在しない");
            return ipatNoData;
        }
        PageCount = PagesFor(valid);
        LineIndexList.clear();
        const bool wide = SiteFlag == 1;
        // Site 1 takes 255 fields with three-digit names, site 0 takes 50 with two-digit names.
        // Fields without a bet are still sent, as "0".
        const int fields = wide ? kFields255 : kFields50;
        // Pages start at 1 because PostBody[0] is the scratch body of Post, which the menu pages
        // overwrite on the way to the vote.
        for (int p = 1; p <= PageCount; ++p) {
            std::string& text = PostBody.at(static_cast<size_t>(p));
            WipeString(text);
            for (int r = 0; r < fields; ++r) {
                const size_t idx = static_cast<size_t>(p - 1) * static_cast<size_t>(fields) + static_cast<size_t>(r);
                std::string value = "0";
                if (idx < valid) {
                    // One bad line ends the whole encoding, so no partial set of bets is sent.
                    // Pages built so far stay in PostBody until the caller's Wipe.
                    if (int32_t rc = SubEncodeBetPara(r, lines[idx], value); rc != 0) return rc;
                }
                // Field names count from 1 but the index inside the code counts from 0: field 001
                // holds index 00. The trailing "&" is wanted, as the session fields are later
                // appended directly to this text.
                text += Fmt(wide ? "%.3d" : "%.2d", r + 1) + "=" + value + "&";
            }
        }
        AddLog("パラメタ変換成功 件数:" + std::to_string(valid));
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("パラメタ変換時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::EncodeBetParaWin5(const std::vector<std::string>& lines) {
    try {
        const size_t valid = CountValid(lines, Win5KaimeLineLength);
        if (valid == 0) {
            AddLog("有効な投票が存在しない");
            return ipatNoData;
        }
        PageCount = PagesFor(valid);
        for (int p = 1; p <= PageCount; ++p) {
            std::string& text = PostBody.at(static_cast<size_t>(p));
            WipeString(text);
            for (int r = 0; r < kFields50; ++r) {
                // Position in the line list from page and field: page 2, field 3 gives 1 * 50 + 3
                // = 53. MakeWin5KaimeInfo uses the same sum, so its rows follow the order of the
                // encoded fields.
                const size_t idx = static_cast<size_t>(p - 1) * kFields50 + static_cast<size_t>(r);
                std::string value = "0";
                if (idx < valid) {
                    if (int32_t rc = SubEncodeBetParaWin5(r, lines[idx], value); rc != 0) return rc;
                }
                text += "j" + Fmt("%.2d", r + 1) + "=" + value + "&";
            }
        }
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("パラメタ変換時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::SubMakeWin5KaimeInfo(int index, const std::string& line) {
    if (line.size() != Win5KaimeLineLength) {
        AddLog("パラメタの長さが不正");
        return ipatGeneral;
    }
    TKaimeInfo row;
    row.Number = "(" + std::to_string(index + 1) + ")";
    // Starts at 1 and is multiplied by the number of horses in each leg: marks of 2, 1, 3, 1 and 1
    // give 6. A leg without a mark makes it 0.
    int64_t combinations = 1;
    for (size_t leg = 0; leg < 5; ++leg) {
        const std::string mask = line.substr(11 + leg * UmabanMaskLength, UmabanMaskLength);
        std::string text;
        int count = 0;
        for (size_t h = 0; h < mask.size(); ++h) {
            if (mask[h] != '1') continue;
            if (count++ > 0) text += ",";
            text += Fmt("%.2d", static_cast<int>(h) + 1);
        }
        combinations *= count;
        row.Kaime += (leg > 0 ? "-" : "") + text;
    }
    row.Kumi = std::to_string(combinations) + "組";
    int32_t units = 0;
    // The display row tolerates an unreadable unit count and shows 0 yen, whereas the encoder
    // throws on the same positions. Units are of 100 yen, so "0005" is shown as 500.
    if (!DigitsToNumber(line.substr(101, 4), units)) units = 0;
    row.Kingaku = "各" + std::to_string(static_cast<int64_t>(units) * 100) + "円";
    Win5KaimeInfo.push_back(row);
    return 0;
}

void TIPAT::MakeWin5KaimeInfo(const std::vector<std::string>& lines) {
    try {
        // The list is rebuilt from nothing because ExecBetWin5 calls this again on a retry, which
        // would otherwise double the rows.
        Win5KaimeInfo.clear();
        const size_t valid = CountValid(lines, Win5KaimeLineLength);
        if (valid == 0) {
            AddLog("有効な投票が存在しない");
            return;
        }
        const int pages = PagesFor(valid);
        for (int p = 1; p <= pages; ++p)
            for (int r = 0; r < kFields50; ++r) {
                const size_t idx = static_cast<size_t>(p - 1) * kFields50 + static_cast<size_t>(r);
                if (idx >= valid) return;
                // The page-relative number is passed, so the shown number starts again at (1) on a
                // new page and agrees with the j01 to j50 field names.
                if (SubMakeWin5KaimeInfo(r, lines[idx]) != 0) return;
            }
    } catch (const std::exception& e) {
        AddLog(std::string("パラメタ変換時に例外発生 …… ") + e.what());
    }
}

// ---- pages ----------------------------------------------------------------

std::string TIPAT::MakeBody(const std::vector<std::pair<std::string, std::string>>& pairs) const {
    std::string body;
    for (const auto& [key, given] : pairs) {
        std::string value = given;
        // A value given by the caller wins; an empty one is looked up in SiteValues. If it is
        // missing there too, the key is still sent with nothing after the equals sign. The order
        // of the pairs is the order in the body.
        if (value.empty()) {
            auto it = SiteValues.find(key);
            if (it != SiteValues.end()) value = it->second;
        }
        if (!body.empty()) body += "&";
        // As a browser sends a form: reserved bytes percent-encoded, so a site
        // value can never split the body.
        body += key + "=" + UrlEncode(value);
        WipeString(value);
    }
    return body;
}

bool TIPAT::PageContains(const std::string& text) {
    // Pending window messages are handled before the page is read. Without a navigator the answer
    // is false, which callers treat like a page that lacks the text.
    UiServices().ProcessMessages();
    return nav_ && nav_->View().BodyInnerHtml().find(text) != std::string::npos;
}

void TIPAT::ReadFormValues(const std::string& form, const std::vector<std::string>& fields) {
    if (!nav_) return;
    for (const std::string& f : fields)
        if (auto v = nav_->View().FormValue(form, f)) {
            // A field that the page lacks keeps the value of an earlier page. The old text is
            // wiped before the assignment, since assigning a shorter value could leave its tail in
            // the buffer.
            WipeString(SiteValues[f]);
            SiteValues[f] = *v;
        }
}

int32_t TIPAT::Post(const std::string& script, const std::vector<std::pair<std::string, std::string>>& pairs) {
    // Needs an open navigator and a BaseUrl that the script name can follow directly, as nothing
    // is put between them. A nonzero result is the navigation's own reason and is passed on
    // unchanged; what the page says must be checked separately.
    WipeString(PostBody[0]);
    PostBody[0] = MakeBody(pairs);
    const int rc = nav_->NavigateWait(BaseUrl + script, NavFlags, FormHeader, TextToPostData(PostBody[0]), "");
    WipeString(PostBody[0]);
    return rc;
}

void TIPAT::OpenNavigator(const std::string& title) {
    auto& make = IpatWindowFactories().CreateNavigator;
    if (!make) throw Exception("ナビゲーション画面がありません");
    // The callback captures this object, so the navigator must not outlive it; nav_ owns the
    // window and the destructor closes it.
    nav_ = make(webEngine_, [this](const std::string& t) { AddLog(t); });
    nav_->ShowAtWorkAreaCorner();
    UiServices().ProcessMessages();
    nav_->AddMessage(title);
    nav_->AddMessage("");
    nav_->AddMessage("投票サイトにアクセス中．．．");
    nav_->AddMessage("しばらくお待ちください");
}

void TIPAT::CloseNavigator() {
    // Returning quietly without a window lets a flow close early on success while the common
    // clean-up closes again. Messages are pumped before the reset so that the close is handled
    // while the window object still exists.
    if (!nav_) return;
    nav_->CloseWindow();
    UiServices().ProcessMessages();
    nav_.reset();
}

void TIPAT::Memo(const std::string& text) {
    if (nav_) nav_->AddMessage(text);
}

void TIPAT::MemoAndLog(const std::string& text) {
    Memo(text);
    AddLog(text);
}

int32_t TIPAT::OpenTopPage() {
    try {
        BaseUrl = SiteFlag == 1 ? UmacaBaseUrl : OtherBaseUrl;
        if (BaseUrl.empty()) {
            MemoAndLog("投票サイトのアドレスが設定されていません");
            return ipatSiteUnreachable;
        }
        if (int rc = nav_->NavigateWait(BaseUrl, NavFlags, HtmlHeader, "", ""); rc != 0) return rc;
        // A navigation can succeed and still show another page, for instance an error notice, so
        // the page text decides.
        if (!PageContains("ログイン")) {
            AddLog("「ログイン」画面へのアクセスに失敗");
            return ipatSiteUnreachable;
        }
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("ログイン画面のアクセス時に例外発生：") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::Login() {
    try {
        // The login form's uh must be read before posting, because the post leaves uh empty for
        // MakeBody to fill. The 12, 8 and 4 characters of the credentials are sent as one
        // 24-character uu; later posts take uu from SiteValues instead.
        ReadFormValues("FORM0", {"uh"});
        std::string uu = cardNo_ + birthday_ + pin_;
        MemoAndLog("「メニュー」画面へアクセスします。");
        const int rc = Post("pw_732_i.cgi", {{"uh", ""}, {"g", "780"}, {"uu", uu}, {"ulf", "0"}});
        WipeString(uu);
        return rc;
    } catch (const std::exception& e) {
        AddLog(std::string("「ログイン」画面から「メニュー」画面へのアクセス時に例外発生：") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::PassOshirase() {
    try {
        ReadFormValues("FORM0", kNoticeFields);
        TFormPairs keys = kSessionKeys("733");
        // fino is the one field this page needs beyond the session fields. It was read just above
        // from the notice form.
        keys.emplace_back("fino", "");
        const int rc = Post("pw_732_i.cgi", keys);
        if (rc == 0) MemoAndLog("「重要なお知らせ」画面を通過しました。");
        return rc;
    } catch (const std::exception& e) {
        AddLog(std::string("「重要なお知らせ」画面を通過するときに例外発生：") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::OpenTohyoList() {
    try {
        if (int rc = Post("pw_740_i.cgi", kSessionKeys("732")); rc != 0) return rc;
        if (PageContains(">投票一覧<")) {
            AddLog("「買い目選択」画面へ遷移成功");
            return 0;
        }
        AddLog("メニュー画面から買い目選択画面へのアクセスに失敗");
        return ipatAccessFailed;
    } catch (const std::exception& e) {
        AddLog(std::string("「メニュー」画面から「買い目選択」画面へアクセス中に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::OpenGokeiNyuryoku(THostWindow host, int32_t& totalBought, int32_t& purchasable, int32_t& balance,
                                 std::string& kekkaFlags) {
    int32_t code = 0;
    try {
        const std::string address = BaseUrl + "pw_741_i.cgi";
        for (int i = 1; i <= PageCount; ++i) {
            try {
                std::string& body = PostBody.at(static_cast<size_t>(i));
                std::string site = MakeBody(kSessionKeys("740"));
                // The encoded page ends with "&", so the session fields can follow at once. They
                // are added this late because their values are known only after the menu pages
                // were read.
                body += site;
                WipeString(site);
                auto& make = IpatWindowFactories().CreateVoteWindow;
                if (!make) throw Exception("投票画面がありません");
                std::unique_ptr<TIpatVoteWindow> window = make(*this);
                window->SetAutoMode(AutoFlag);
                window->SetSiteFlag(SiteFlag);
                window->PlaceOver(host);
                AddLog("投票命令実行前  " + std::to_string(i) + "/" + std::to_string(PageCount));
                // Gives the window up to 128 waits to get into place, then goes on whether or not
                // it did.
                for (int waits = 0; waits < 128 && !window->Placed(); ++waits) WaitByTick(2000);
                window->ExecTohyo(address, NavFlags, FormHeader, TextToPostData(body), "");
                WipeString(body);
                // Everything wanted from the vote is asked before window.reset() destroys it.
                const int32_t status = window->Status();
                AddLog("フォームのステータスを取得：" + std::to_string(status));
                AddLog("今回金額計算：" + std::to_string(window->KonyuKingaku()));
                // A page without a bought amount leaves balance and purchasable count at the
                // figures of an earlier page, or at the caller's zeros.
                if (window->KonyuKingaku() > 0) {
                    totalBought = CheckedAdd<int32_t>(totalBought, window->KonyuKingaku());
                    balance = window->Zandaka();
                    purchasable = window->KonyuKanouKensu();
                }
                kekkaFlags = window->MakeKekkaFlags(LineIndexList);
                // The window's screen offset is added here, so ExecBet takes this code as it is
                // and adds no step offset. Status 0 stays 0 whatever the screen.
                code = status != 0 ? status + window->ScreenCode() : 0;
                AddLog("フォーム解放");
                window.reset();
                UiServices().ProcessMessages();
            } catch (const std::exception& e) {
                AddLog(std::string("投票実行時に例外発生 …… ") + e.what());
                return ipatUnexpected;
            }
        }
        if (code == 0) AddLog("全ページの投票を完了");
        return code;
    } catch (const std::exception& e) {
        AddLog(std::string("繰り返し投票実行時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

void TIPAT::Finish(int32_t code) {
    AddLog("処理終了：リターンコード = " + std::to_string(code));
    // The explanation goes without a stamp, as a continuation of the entry above it.
    AddLog(GetIpatErrorDetail(code), false);
    AddLog("／以上");
}

int32_t TIPAT::ExecBet(THostWindow host, const std::string& cardNo, const std::string& birthday,
                       const std::string& pin, const std::vector<std::string>& lines, int32_t& totalBought,
                       int32_t& purchasable, int32_t& balance, std::string& kekkaFlags) {
    totalBought = purchasable = balance = 0;
    kekkaFlags.clear();
    int32_t code = 0;
    try {
        // Each step ends the flow with its reason plus the step's offset.
        auto step = [&](int32_t rc, int32_t offset) {
            if (rc != 0) code = rc + offset;
            return rc == 0;
        };
        // The steps run in a lambda called at once: a return inside ends the flow, yet the
        // closing, logging and wiping below still run. An exception reaches the same clean-up
        // through the handler.
        [&] {
            if (!step(SetNinshoCode(cardNo, birthday, pin), ipatStepNinsho)) return;
            // Encoding comes before any window opens, so a bad bet line fails without contacting
            // the site.
            if (!step(EncodeBetPara(lines), ipatStepParam)) return;
            BaseUrl = SiteFlag == 1 ? UmacaBaseUrl : OtherBaseUrl;
            OpenNavigator("◆◆◆ＵＭＡＣＡ　通常投票処理◆◆◆");
            if (!step(OpenTopPage(), ipatStepTop)) return;
            if (!step(Login(), ipatStepLogin)) return;
            // The notice page does not always appear. It is passed only when shown, and a failure
            // there stops the flow with its own offset.
            if (PageContains("重要なお知らせ") && !step(PassOshirase(), ipatStepOshirase)) return;
            if (!PageContains("購入限度額")) {
                MemoAndLog("「メニュー画面」へアクセスできませんでした。");
                code = ipatStepMenu;
                return;
            }
            MemoAndLog("「メニュー画面」へアクセスしました。");
            ReadFormValues("FORM0", kMenuFields);
            if (!step(OpenTohyoList(), ipatStepMenu)) return;
            // This must precede CloseNavigator, because the page disappears with the window;
            // SiteValues keeps what the vote bodies need.
            ReadFormValues("s", kListFields);
            CloseNavigator();
            code = OpenGokeiNyuryoku(host, totalBought, purchasable, balance, kekkaFlags);
        }();
    } catch (const std::exception& e) {
        AddLog(std::string("例外発生 …… ") + e.what());
        code = ipatUnexpected;
    }
    CloseNavigator();
    Finish(code);
    Wipe();
    return code;
}

// ---- balance --------------------------------------------------------------


int32_t TIPAT::OpenShokaiMenu() {
    try {
        if (int rc = Post("pw_750_i.cgi", kSessionKeys("732")); rc != 0) return rc;
        if (PageContains("投票内容照会")) {
            MemoAndLog("「照会メニュー」画面へのアクセスに成功");
            return 0;
        }
        MemoAndLog("「照会メニュー」画面へのアクセスに失敗");
        return ipatAccessFailed;
    } catch (const std::exception& e) {
        AddLog(std::string("「照会メニュー」画面へのアクセス時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::OpenZandaka() {
    try {
        if (int rc = Post("pw_751_i.cgi", kSessionKeys("750")); rc != 0) return rc;
        // The heading proves that the balance page came up; ReadZandaka relies on that page being
        // the current one.
        if (PageContains("日分購入金額")) {
            MemoAndLog("「残高確認」画面へのアクセスに成功");
            return 0;
        }
        MemoAndLog("「残高確認」画面へのアクセスに失敗");
        return ipatGeneral;
    } catch (const std::exception& e) {
        AddLog(std::string("「残高確認」画面へのアクセス時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::ReadZandaka() {
    try {
        if (!nav_) return ipatGeneral;
        const std::string& body = nav_->View().BodyInnerHtml();
        if (body.empty()) return ipatGeneral;
        const std::vector<std::string> lines = SplitLines(body);
        struct TFigure {
            const char* Marker;
            const char* End;
            int32_t* Value;
        };
        // Figures go into locals first and reach the members only after the whole page was read. A
        // failure midway thus leaves the zeros set by GetZandaka. A marker that does not occur
        // leaves its figure at 0.
        int32_t limit = 0, bought = 0, refunds = 0, count = 0;
        const TFigure figures[] = {{"購入限度額", "円", &limit},
                                   {"日分購入金", "円", &bought},
                                   {"日分払戻金", "円", &refunds},
                                   {"購入可能件数", "件", &count}};
        for (size_t i = 0; i < lines.size(); ++i)
            for (const TFigure& f : figures) {
                if (lines[i].find(f.Marker) == std::string::npos) continue;
                // The figure stands on the line after its marker, between ">" and the unit. A line
                // with 購入限度額 followed by <td>5000円 gives 5000. A marker on the last line has no
                // such line and ends in the error below.
                const std::string text = i + 1 < lines.size() ? ExtractBetween(lines[i + 1], ">", f.End) : "";
                if (text.empty()) {
                    AddLog(std::string("残高情報が読めません：") + f.Marker);
                    return ipatGeneral;
                }
                *f.Value = DigitsToInt(text);
            }
        KonyuGendogaku = limit;
        KonyuKingaku = bought;
        HaraimodoshiKingaku = refunds;
        KonyuKanouKensu = count;
        AddLog("残高取得に成功");
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("残高情報取得時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::GetZandaka(const std::string& cardNo, const std::string& birthday, const std::string& pin) {
    KonyuGendogaku = KonyuKingaku = HaraimodoshiKingaku = KonyuKanouKensu = 0;
    int32_t code = 0;
    try {
        if (int32_t rc = SetNinshoCode(cardNo, birthday, pin); rc != 0) {
            Wipe();
            return rc;
        }
        auto step = [&](int32_t rc, int32_t offset) {
            if (rc != 0) code = rc + offset;
            return rc == 0;
        };
        SiteFlag = 1;
        [&] {
            OpenNavigator("◆◆◆ＵＭＡＣＡ　残高照会◆◆◆");
            if (!step(OpenTopPage(), ipatStepTop)) return;
            if (!step(Login(), ipatStepLogin)) return;
            if (PageContains("重要なお知らせ") && !step(PassOshirase(), ipatStepOshirase)) return;
            // The menu is not tested here as it is in ExecBet; a login that did not get through
            // shows up in OpenShokaiMenu, which looks for its own text.
            ReadFormValues("FORM0", kMenuFields);
            if (!step(OpenShokaiMenu(), ipatStepMenu)) return;
            ReadFormValues("FORM3", kListFields);
            if (!step(OpenZandaka(), ipatStepShokai)) return;
            if (!step(ReadZandaka(), ipatStepShokai)) return;
            CloseNavigator();
            AddLog("残高確認ＯＫ");
            AddLog("リターンコード = 0");
            AddLog("／以上");
        }();
    } catch (const std::exception& e) {
        AddLog(std::string("残高確認時に例外発生 …… ") + e.what());
        code = ipatUnexpected;
    }
    CloseNavigator();
    // Success has written its closing entries inside the flow already, so only a failure goes
    // through Finish.
    if (code != 0) Finish(code);
    Wipe();
    return code;
}

// ---- WIN5 -----------------------------------------------------------------

int32_t TIPAT::OpenWin5Menu() {
    try {
        if (int rc = Post("pw_760_i.cgi", kSessionKeys("732")); rc != 0) return rc;
        // Success here rests on the navigation result alone; the page text is not examined.
        MemoAndLog("「Ｗｉｎ５メニュー」画面へのアクセスに成功");
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("「Ｗｉｎ５メニュー」画面へのアクセス時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::OpenWin5Input() {
    try {
        auto keys = kSessionKeys("760");
        // Both are left empty for MakeBody. ExecBetWin5 must have put them into SiteValues before
        // this call; they are not in the field lists read from the pages.
        keys.insert(keys.end(), {{"ybcd", ""}, {"ts", ""}});
        if (int rc = Post("pw_761_i.cgi", keys); rc != 0) return rc;
        MemoAndLog("「Ｗｉｎ５メニュー」画面から「Ｗｉｎ５投票入力」画面へのアクセスに成功");
        return 0;
    } catch (const std::exception& e) {
        AddLog(std::string("「Ｗｉｎ５投票入力」画面へのアクセス時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::OpenWin5GokeiNyuryoku(THostWindow host, int32_t& totalBought, int32_t& purchasable,
                                     int32_t& balance) {
    int32_t code = 0;
    try {
        const std::string address = BaseUrl + "pw_762_i.cgi";
        // The first failing page ends the loop, so later pages are not sent after a failure.
        // Totals of the pages already bought stay in totalBought.
        for (int i = 1; i <= PageCount && code == 0; ++i) {
            try {
                std::string& body = PostBody.at(static_cast<size_t>(i));
                TFormPairs keys = {{"ybcd", ""}, {"ts", ""}};
                const TFormPairs session = kSessionKeys("761");
                keys.insert(keys.end(), session.begin(), session.end());
                std::string site = MakeBody(keys);
                body += site;
                WipeString(site);
                auto& make = IpatWindowFactories().CreateWin5VoteWindow;
                if (!make) throw Exception("ＷＩＮ５投票画面がありません");
                std::unique_ptr<TIpatVoteWindow> window = make(*this, SiteValues["ybcd"], Win5KaimeInfo);
                window->SetAutoMode(AutoFlag);
                window->PlaceOver(host);
                AddLog("OpenWin5GokeiNyuryoku#投票命令実行前  " + std::to_string(i) + "/" + std::to_string(PageCount));
                for (int waits = 0; waits < 128 && !window->Placed(); ++waits) WaitByTick(2000);
                window->ExecTohyo(address, NavFlags, FormHeader, TextToPostData(body), "");
                WipeString(body);
                const int32_t status = window->Status();
                AddLog("OpenWin5GokeiNyuryoku#フォームのステータスを取得：" + std::to_string(status));
                AddLog("OpenWin5GokeiNyuryoku#今回金額計算：" + std::to_string(window->KonyuKingaku()));
                if (status != 0) {
                    code = status + window->ScreenCode();
                } else if (window->KonyuKingaku() < 1) {
                    AddLog("OpenWin5GokeiNyuryoku#購入金額取得できませんでした。");
                } else {
                    AddLog("OpenWin5GokeiNyuryoku#今回金額計算");
                    totalBought = CheckedAdd<int32_t>(totalBought, window->KonyuKingaku());
                    balance = window->Zandaka();
                    purchasable = window->KonyuKanouKensu();
                }
                if (status == 0) AddLog("OpenWin5GokeiNyuryoku#１ページ分投票処理終わり");
                AddLog("フォーム解放");
                window.reset();
                UiServices().ProcessMessages();
            } catch (const std::exception& e) {
                AddLog(std::string("OpenWin5GokeiNyuryoku#繰り返し投票実行時に例外発生 …… ") + e.what());
                return ipatUnexpected;
            }
        }
        if (code == 0) AddLog("OpenWin5GokeiNyuryoku#全ページの投票を完了");
        return code;
    } catch (const std::exception& e) {
        AddLog(std::string("OpenWin5GokeiNyuryoku#繰り返し投票実行時に例外発生 …… ") + e.what());
        return ipatUnexpected;
    }
}

int32_t TIPAT::ExecBetWin5(THostWindow host, const std::string& cardNo, const std::string& birthday,
                           const std::string& pin, const std::vector<std::string>& lines, int32_t retry,
                           int32_t& totalBought, int32_t& purchasable, int32_t& balance) {
    SiteFlag = 1;
    BaseUrl = UmacaBaseUrl;
    totalBought = purchasable = balance = 0;
    int32_t code = 0;
    try {
        auto step = [&](int32_t rc, int32_t offset) {
            if (rc != 0) code = rc + offset;
            return rc == 0;
        };
        [&] {
            if (!step(SetNinshoCode(cardNo, birthday, pin), ipatStepNinsho)) return;
            if (!step(EncodeBetParaWin5(lines), ipatStepParam)) return;
            // front() is valid because the encoding above refuses an empty list. The weekday of
            // the first line stands for the whole vote.
            SiteValues["ybcd"] = GetYobiCode(lines.front().substr(1, 4));
            OpenNavigator("◆◆◆ＵＭＡＣＡ　ＷＩＮ５投票処理◆◆◆");
            for (int32_t r = 0;; ) {
                // r counts repeats, so retry = 2 allows the attempts r = 0, 1 and 2 and stops at
                // 3. With retry below 1 this test is passed over and the failure branches end the
                // loop after one attempt. The code of the last failure is kept.
                if (retry > 0 && r > retry) {
                    const std::string text = "リトライ回数の上限に達したので処理を終了します。";
                    // Automatic runs ask nothing; the entry stands for the box.
                    if (AutoFlag)
                        AddLog(text);
                    else
                        UiServices().MessageBox(text, "ＷＩＮ５投票", TMsgIcon::Warning, TMsgButtons::OK);
                    RetryLimitFlag = true;
                    return;
                }
                Memo("");
                Memo("ログイン画面にアクセス中");
                Memo("しばらくお待ちください");
                AddLog("TIPAT.ExecBetWin5#ログイン画面にアクセス中");
                if (r > 0) {
                    Memo("リトライ" + std::to_string(r) + "回目です。");
                    AddLog("TIPAT.ExecBetWin5#リトライ" + std::to_string(r) + "回目です。");
                }
                // The whole path from the top page is walked again on a repeat, giving fresh
                // session values. The navigator stays open during the vote for this reason, unlike
                // in ExecBet.
                const bool reached = [&] {
                    if (!step(OpenTopPage(), ipatStepTop)) return false;
                    if (!step(Login(), ipatStepLogin)) return false;
                    if (PageContains("重要なお知らせ") && !step(PassOshirase(), ipatStepOshirase)) return false;
                    if (!PageContains("購入限度額")) {
                        MemoAndLog("「メニュー画面」へアクセスできませんでした。");
                        code = ipatStepMenu;
                        return false;
                    }
                    MemoAndLog("「メニュー画面」へアクセスしました。");
                    ReadFormValues("FORM0", kMenuFields);
                    if (!step(OpenWin5Menu(), ipatStepMenu)) return false;
                    ReadFormValues("FORM1", kListFields);
                    // Set before OpenWin5Input, whose body takes ts from here.
                    SiteValues["ts"] = "1";
                    if (!step(OpenWin5Input(), ipatStepMenu)) return false;
                    ReadFormValues("FORM1", kListFields);
                    MakeWin5KaimeInfo(lines);
                    return true;
                }();
                if (!reached) {
                    // A page that could not be reached is retried without asking, since no vote
                    // has been submitted in this attempt.
                    if (retry < 1) return;
                    ++r;
                    continue;
                }
                int32_t bought = 0;
                const int32_t status = OpenWin5GokeiNyuryoku(host, bought, purchasable, balance);
                // Added before the status is looked at: with two pages, the first bought and the
                // second failing, the first page's amount must still be reported.
                totalBought = CheckedAdd<int32_t>(totalBought, bought);
                if (status == 0) {
                    // step() writes code only on failure, so a success after a failed attempt has
                    // to clear the old code itself.
                    code = 0;
                    CloseNavigator();
                    return;
                }
                // The offset goes into code only. The tests and messages below use the raw status,
                // which still carries the reason and screen that IsVoteRefusedBeforeSend judges.
                code = status + ipatStepKekka;
                AddLog("ExecBetWin5#OpenWin5GokeiNyuryokuの結果： " + std::to_string(status));
                AddLog("ExecBetWin5#OpenWin5GokeiNyuryoku後の現時点のリトライ回数（retryTransCount）： " +
                       std::to_string(r));
                if (retry < 1) {
                    AddLog("ExecBetWin5#OpenWin5GokeiNyuryoku後、ソフトで設定したリトライ回数０なので抜ける");
                    return;
                }
                if (r >= retry) {
                    AddLog("ExecBetWin5#OpenWin5GokeiNyuryoku後、リトライ回数の上限に達したので抜けます。");
                    return;
                }
                // Once the total was sent the site may have booked the group
                // (and a failure that names no screen may come after the
                // send): sending it again could buy it twice.
                if (!IsVoteRefusedBeforeSend(status)) {
                    AddLog("ExecBetWin5#合計金額の送信後に失敗したのでリトライしません。");
                    return;
                }
                // An automatic run skips the question and goes straight to the retry; otherwise
                // any answer but Yes ends the flow with the failure code already set.
                if (!AutoFlag &&
                    UiServices().MessageBox("投票処理が正常に終わりませんでした。リトライしますか？リターンコード：" +
                                                std::to_string(status),
                                            "ＷＩＮ５投票", TMsgIcon::Warning, TMsgButtons::YesNo) != TMsgResult::Yes) {
                    WaitByClock(3000);
                    return;
                }
                ++r;
                AddLog("投票処理が正常に終わらなかったのでリトライします。" + std::to_string(r) + "回目");
            }
        }();
    } catch (const std::exception& e) {
        AddLog(std::string("例外発生 …… ") + e.what());
        code = ipatUnexpected;
    }
    CloseNavigator();
    AddLog("ExecBetWin5処理終了：リターンコード = " + std::to_string(code));
    AddLog(GetIpatErrorDetail(code), false);
    AddLog("／以上");
    // Comes last, after the retries are over, because each new login needs the stored credentials.
    Wipe();
    return code;
}
