/*
 * Turns codes from racing records into display texts and formats combinations, times, weight
 * changes and report HTML. Courses are looked up in kCourses, runs of consecutive codes through
 * Pick, which does the range check and the fallback, and scattered codes by switch or comparison.
 * Numbers in text are read in two ways: StrToIntDef lets a bad code fall through to the "unknown"
 * result, while StrToInt and HexToInt raise EConvertError. The system and the regional service
 * number the same bets differently, so each numbering has its own functions and the two must not
 * be mixed.
 */
#include "app/UnitGeneralCodes.h"

#include <cstdio>
#include <cstdlib>

#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"

namespace {

// Gives def when the text is not a number, so callers pass a value their lookup does not know,
// such as 0.
int StrToIntDef(const std::string& s, int def) {
    int32_t v;
    return TryStrToInt32(s, v) ? v : def;
}

int StrToInt(const std::string& s) {
    int32_t v;
    if (!TryStrToInt32(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

// The "$" in the message marks the text as hexadecimal; it is not part of the input.
int HexToInt(const std::string& s) {
    int32_t v;
    if (!TryHexToInt32(s, v)) throw EConvertError("'$" + s + "' is not a valid integer value");
    return v;
}

// Strips bytes up to 0x20 from both ends. Working by bytes cannot split a CP932 character, as
// neither of its two bytes is that low; a full-width space (0x81 0x40) therefore stays.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The format must hold exactly one int conversion. Output beyond 31 characters would be cut, which
// the short widths used here never reach.
std::string Format2d(const char* format, int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}


// Each opening text opens both b and span, so it must be paired with kSpanClose, which closes them
// in reverse order.
const char* const kOrangeOpen = "<b><span style=\"color: #ff9900;\">";
const char* const kRedOpen = "<b><span style=\"color: #ff0000;\">";
const char* const kSpanClose = "</span></b>";

struct TCourse {
    int Code;
    const char* Name;
};

// Some names stand under two codes, such as 札幌 under 1 and 58 or 北見 under 31 and 81. CourseName
// searches by code and is not affected, but KeibajoCode takes the first row with the name, so the
// order of rows matters.
const TCourse kCourses[] = {
    {1, "札幌"},   {2, "函館"},     {3, "福島"},   {4, "新潟"},   {5, "東京"},   {6, "中山"},
    {7, "中京"},   {8, "京都"},     {9, "阪神"},   {10, "小倉"},  {30, "門別"},  {31, "北見"},
    {32, "岩見沢"}, {33, "帯広"},    {34, "旭川"},  {35, "盛岡"},  {36, "水沢"},  {37, "上山"},
    {38, "三条"},  {39, "足利"},     {40, "宇都宮"}, {41, "高崎"},  {42, "浦和"},  {43, "船橋"},
    {44, "大井"},  {45, "川崎"},     {46, "金沢"},  {47, "笠松"},  {48, "名古屋"}, {49, "紀三井寺"},
    {50, "園田"},  {51, "姫路"},     {52, "益田"},  {53, "福山"},  {54, "高知"},  {55, "佐賀"},
    {56, "荒尾"},  {57, "中津"},     {58, "札幌"},  {59, "函館"},  {60, "新潟"},  {61, "中京"},
    {81, "北見"},  {82, "岩見沢"},   {83, "帯広"},  {84, "旭川"},
};

// Returns nullptr for an unknown code; callers must handle that before making a std::string from
// it.
const char* CourseName(int code) {
    for (const TCourse& c : kCourses)
        if (c.Code == code) return c.Name;
    return nullptr;
}

// Maps n to names[n - first], or to other when n lies outside the list. With first = 1, n = 2
// gives the second name. Positions are the codes, so a name inserted in the middle shifts all that
// follow.
std::string Pick(int n, int first, std::initializer_list<const char*> names, const std::string& other = {}) {
    int i = n - first;
    if (i < 0 || i >= static_cast<int>(names.size())) return other;
    return names.begin()[i];
}

// Compares the whole text, so a grade with blanks around it does not match; GradeName trims first.
bool IsGradeAtoD(const std::string& grade) {
    return grade == "A" || grade == "B" || grade == "C" || grade == "D";
}

// The two markers are tested before any conversion, so "999" means "---" in the hexadecimal form
// too, and three blanks never reach the number parser. Other values lose their leading zeros and
// print in decimal: "+" with "004" gives "+4", and "+" with hexadecimal "00A" gives "+10".
std::string FormatZogen(const std::string& sign, const std::string& diff, bool hex) {
    if (diff == "999") return "---";
    if (diff == "   ") return "初";
    if (diff.empty()) return {};
    int value = hex ? HexToInt(Trim(diff)) : StrToInt(diff);
    return Trim(sign) + std::to_string(value);
}

}  // namespace

std::string KeibajoName(const std::string& code) {
    // A text that is not a number becomes 0, which no row of the table has.
    const char* name = CourseName(StrToIntDef(code, 0));
    return name ? name : "？？";
}

std::string KeibajoNameOrCode(const std::string& code) {
    int n = StrToInt(code);
    // Both ranges are fully present in kCourses, so CourseName cannot return nullptr here.
    // Widening them needs matching rows, since a std::string must not be built from nullptr.
    if ((n >= 1 && n <= 10) || (n >= 42 && n <= 45)) return CourseName(n);
    return code;
}

std::string KeibajoCode(const std::string& name) {
    // The regional names come first so that 北見, 岩見沢 and 旭川 give their
    // own codes; 帯広 is known by its ばんえい code.
    if (name == "帯広") return "83";
    // Names that occur twice give the lower code, as in 札幌 to "01"; "%.2d" supplies the leading
    // zero.
    for (const TCourse& c : kCourses)
        if (c.Code <= 57 && name == c.Name) return Format2d("%.2d", c.Code);
    return "00";
}

// Text comparison needs the zero-padded two-digit form: "05" is inside, but "5" sorts after "10"
// and gives false.
bool IsJraKeibajo(const std::string& code) { return code >= "01" && code <= "10"; }

bool IsMinamiKantoKeibajo(const std::string& code) { return code >= "42" && code <= "45"; }

// Compares as a number, unlike the two tests above; blank or non-numeric text counts as 0 and
// gives false.
bool IsBaneiKeibajo(const std::string& code) {
    int n = StrToIntDef(code, 0);
    return n >= 81 && n <= 84;
}

// Of the two codes named 帯広, 83 has an entry and 33 gives an empty text.
std::string RaceMovieJoCode(const std::string& code) {
    switch (StrToIntDef(code, 0)) {
        case 30: return "3601";
        case 35: return "1006";
        case 36: return "1106";
        case 42: return "1813";
        case 43: return "1914";
        case 44: return "2015";
        case 45: return "2135";
        case 46: return "2219";
        case 47: return "2320";
        case 48: return "2433";
        case 50: return "2726";
        case 51: return "2826";
        case 54: return "3129";
        case 55: return "3230";
        case 83: return "0304";
        default: return {};
    }
}

// Grades A to D qualify at any course and on any date. Other races need a course from "01" to "10"
// and a date from 1 January 2002 on, that day included.
bool IsRacingViewerTarget(const std::string& code, const std::string& gradeCode, TDateTime raceDate) {
    if (IsGradeAtoD(gradeCode)) return true;
    return IsJraKeibajo(code) && raceDate >= EncodeDate(2002, 1, 1);
}

std::string TrackTypeName(int trackCode) {
    if (trackCode >= 10 && trackCode <= 22) return "芝";
    if ((trackCode >= 23 && trackCode <= 26) || trackCode == 29) return "ダ";
    if (trackCode == 27 || trackCode == 28) return "サ";
    if (trackCode >= 51 && trackCode <= 59) return "障";
    return {};
}

// Codes 27 and 28, which TrackTypeName shows as サ, have no kind here and give 0.
int TrackKind(int trackCode) {
    if (trackCode >= 10 && trackCode <= 22) return 1;
    if ((trackCode >= 23 && trackCode <= 26) || trackCode == 29) return 2;
    if (trackCode >= 51 && trackCode <= 59) return 3;
    return 0;
}

// Differs from TrackKind in counting 51-59 as turf, so code 54 gives 1 here and 3 there.
int SurfaceKind(int trackCode) {
    if ((trackCode >= 10 && trackCode <= 22) || (trackCode >= 51 && trackCode <= 59)) return 1;
    if ((trackCode >= 23 && trackCode <= 26) || trackCode == 29) return 2;
    return 0;
}

// Chooses between two values by SurfaceKind: obstacle codes take turfValue, and 27, 28 or an
// unknown code give 0.
uint8_t ByTrackType(int trackCode, uint8_t turfValue, uint8_t dirtValue) {
    switch (SurfaceKind(trackCode)) {
        case 1: return turfValue;
        case 2: return dirtValue;
        default: return 0;
    }
}

std::string SexName(int sexCode) { return Pick(sexCode, 1, {"牡", "牝", "ｾﾝ"}); }

// An unknown code gives a full-width space rather than an empty text, which keeps one character of
// width in the output.
std::string WeatherName(int weatherCode) {
    return Pick(weatherCode, 1, {"晴", "曇", "雨", "小雨", "雪", "小雪"}, "　");
}

std::string BabaName(int babaCode) { return Pick(babaCode, 1, {"良", "稍重", "重", "不良"}, "　"); }

// Codes 2 and 3 share one text, so the code cannot be recovered from the name.
std::string AbnormalName(int abnormalCode) {
    return Pick(abnormalCode, 1,
                {"出走取消", "競走除外", "競走除外", "競走中止", "失格", "落馬再騎乗", "降着"});
}

std::string KyakushitsuName(int kyakushitsu) { return Pick(kyakushitsu, 1, {"逃", "先", "差", "追"}, "　"); }

// Starts at 0, so 0 is a real value here and not "unset" as in the lists that start at 1.
std::string TrecenName(int trecenKubun) { return Pick(trecenKubun, 0, {"美浦", "栗東"}, "？？"); }

std::string GradeName(const std::string& gradeCode) {
    std::string g = Trim(gradeCode);
    if (g == "A") return "Ｇ１";
    if (g == "B") return "Ｇ２";
    if (g == "C") return "Ｇ３";
    if (g == "D") return "重賞";
    if (g == "F") return "Ｊ・Ｇ１";
    if (g == "G") return "Ｊ・Ｇ２";
    if (g == "H") return "Ｊ・Ｇ３";
    if (g == "L") return "Ｌ";
    return {};
}

// An unknown code gives four blanks, while RaceClassName gives an empty text.
std::string RaceClassShortName(int jokenCode) {
    switch (jokenCode) {
        case 5: return "１勝";
        case 10: return "２勝";
        case 16: return "３勝";
        case 701: return "新馬";
        case 702: return "未出";
        case 703: return "未勝";
        case 999: return "OPEN";
        default: return "    ";
    }
}

std::string RaceClassName(int jokenCode) {
    switch (jokenCode) {
        case 5: return "１勝クラス";
        case 10: return "２勝クラス";
        case 16: return "３勝クラス";
        case 701: return "新馬";
        case 702: return "未出走";
        case 703: return "未勝利";
        case 999: return "オープン";
        default: return {};
    }
}

namespace {
// The position in this list plus one is the index used by the two functions below. Reordering it
// changes the meaning of indexes, and both functions carry its length, 6, as a literal.
const int kJokenCodes[] = {5, 10, 16, 26, 28, 29};
}

// Gives 1-6, or 0 for a code not in the list: 16 gives 3, and JokenIndexToCode(3) gives 16 back.
int JokenCodeToIndex(int jokenCode) {
    for (int i = 0; i < 6; ++i)
        if (kJokenCodes[i] == jokenCode) return i + 1;
    return 0;
}

int JokenIndexToCode(int index) { return index >= 1 && index <= 6 ? kJokenCodes[index - 1] : 0; }

// Age 0 counts as unknown and leaves the sex alone: (1, 3) gives "牡3", (1, 0) gives "牡".
std::string SeireiText(int sexCode, int age) {
    return SexName(sexCode) + (age != 0 ? std::to_string(age) : std::string());
}

// Codes 1-5 replace the place with a mark. The others, including 6 and 7 from AbnormalName, keep
// the place, padded to two digits: 3 gives "03".
std::string ChakujunText(int chakujun, int abnormalCode) {
    switch (abnormalCode) {
        case 1: return "消";
        case 2:
        case 3: return "除";
        case 4: return "止";
        case 5: return "失";
        default: return Format2d("%.2d", chakujun);
    }
}

std::string BlinkerMark(int blinker) { return blinker == 1 ? "B" : ""; }

// Codes are matched as three characters with their blanks, so the caller must not trim them: " 12"
// is 1/2, while "112" is 1 1/2.
std::string ChakusaName(const std::string& code) {
    static const struct {
        const char* Code;
        const char* Name;
    } table[] = {
        {" 12", "1/2"},   {" 34", "3/4"},   {"1  ", "1"},     {"112", "1 1/2"}, {"114", "1 1/4"},
        {"134", "1 3/4"}, {"2  ", "2"},     {"212", "2 1/2"}, {"3  ", "3"},     {"312", "3 1/2"},
        {"4  ", "4"},     {"5  ", "5"},     {"6  ", "6"},     {"7  ", "7"},     {"8  ", "8"},
        {"9  ", "9"},     {"Z  ", "10"},    {"A  ", "ｱﾀﾏ"},   {"D  ", "同着"},  {"H  ", "ﾊﾅ"},
        {"K  ", "ｸﾋﾞ"},   {"T  ", "大差"},
    };
    for (const auto& row : table)
        if (code == row.Code) return row.Name;
    return {};
}

std::string BetTypeName(int betType) {
    return Pick(betType, 1, {"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"});
}

std::string BetTypeShortName(int betType) {
    return Pick(betType, 1, {"単勝", "複勝", "枠連", "馬連", "ﾜｲﾄﾞ", "馬単", "３複", "３単"});
}

// Two-character names get a full-width space so that every name is three full-width characters
// wide and columns line up.
std::string BetTypeNamePadded(int betType) {
    return Pick(betType, 1, {"単勝　", "複勝　", "枠連　", "馬連　", "ワイド", "馬単　", "３連複", "３連単"});
}

// 枠単 takes number 4 here, which moves 馬連 to 5 and ワイド to 7; in BetTypeName they are 4 and 5.
std::string NarBetTypeName(int narBetType) {
    return Pick(narBetType, 1,
                {"単勝", "複勝", "枠連", "枠単", "馬連", "馬単", "ワイド", "３連複", "３連単"});
}

std::string NarBetTypeNamePadded(int narBetType) {
    return Pick(narBetType, 1,
                {"単勝　", "複勝　", "枠連　", "枠単　", "馬連　", "馬単　", "ワイド", "３連複", "３連単"});
}

// "-" joins numbers whose order does not matter, ">" those that must finish in that order. Types 1
// and 2 have a single number and so no separator.
std::string KaimeSeparator(int betType) {
    switch (betType) {
        case 3: case 4: case 5: case 7: return "-";
        case 6: case 8: return ">";
        default: return {};
    }
}

std::string NarKaimeSeparator(int narBetType) {
    switch (narBetType) {
        case 3: case 5: case 7: case 8: return "-";
        case 4: case 6: case 9: return ">";
        default: return {};
    }
}

// The same hoshiki means different things per bet type: 3 is 流し for type 4, 1着流し for type 6 and
// 軸1頭流し for type 7.
std::string HoshikiName(int betType, int hoshiki) {
    switch (betType) {
        case 3: case 4: case 5: return Pick(hoshiki, 1, {"フォ", "ボックス", "流し"});
        case 6: return Pick(hoshiki, 1, {"フォ", "ボックス", "1着流し", "2着流し"});
        case 7: return Pick(hoshiki, 1, {"フォ", "ボックス", "軸1頭流し", "軸2頭流し"});
        case 8:
            return Pick(hoshiki, 1,
                        {"フォ", "ボックス", "1着流し", "2着流し", "3着流し", "1-2着流し", "1-3着流し",
                         "2-3着流し"});
        default: return {};
    }
}

// Swaps 4 and 5 and leaves the rest, so applying it twice gives the bet type back.
int GetKakeshikiDspOrder(int betType) {
    if (betType == 4) return 5;
    if (betType == 5) return 4;
    return betType;
}

// A full hit returns HTML, so the result belongs in HTML output; counts outside 0-5 give an empty
// text.
std::string Win5TekichuMark(int legsHit) {
    return Pick(legsHit, 0, {"×", "WIN1", "WIN2", "WIN3", "WIN4", "<font color=\"#FF0000\">WIN5</font>"});
}

std::string TripleUmatanTekichuMark(int racesHit) {
    return Pick(racesHit, 0, {"×", "WIN1", "WIN2", "<font color=\"#FF0000\">WIN3</font>"});
}

// Divides the position by the field size and grades the share: in a field of 18, position 3 gives
// 1 (0.1667), 4 gives 2 (0.222), 8 gives 3 (0.444) and 15 gives 4 (0.833). A value outside 0-255
// is thrown inside the try block, so the caller sees the message box and 0, not an exception.
int GetKyakushitsu(int tosu, int corner1, int corner2, int corner3, int corner4) {
    try {
        // The record fields are bytes; anything else is a broken call.
        for (int v : {tosu, corner1, corner2, corner3, corner4})
            if (v < 0 || v > 255) throw ERangeError();
        int position = corner1 != 0 ? corner1 : corner2 != 0 ? corner2 : corner3 != 0 ? corner3 : corner4;
        // Without a corner position or a field size the style stays unknown; this also keeps the
        // division below from dividing by zero.
        if (position == 0 || tosu == 0) return 0;
        double x = static_cast<double>(position) / tosu;
        // The limit sits just above one sixth, so that 1 of 6, 2 of 12 and 3 of 18 still count as
        // 1.
        if (x <= 0.167) return 1;
        if (x <= 0.42) return 2;
        if (x <= 0.8) return 3;
        return 4;
    } catch (const std::exception&) {
        UiServices().MessageBox("脚質区分取得関数エラー", "QVVALMOR", TMsgIcon::Error, TMsgButtons::OK);
        return 0;
    }
}

// Numbers the bet type does not use are ignored. (7, 1, 2, 3) gives "01-02-03" and (6, 1, 2, 0)
// gives "01>02"; the separators must agree with KaimeSeparator.
std::string FormatKaime(int betType, int no1, int no2, int no3) {
    std::string a = Format2d("%.2d", no1), b = Format2d("%.2d", no2), c = Format2d("%.2d", no3);
    switch (betType) {
        case 1: case 2: return a;
        case 3: case 4: case 5: return a + "-" + b;
        case 6: return a + ">" + b;
        case 7: return a + "-" + b + "-" + c;
        case 8: return a + ">" + b + ">" + c;
        default: return {};
    }
}

std::string FormatWin5Kaime(int no1, int no2, int no3, int no4, int no5) {
    std::string s;
    // Format2d pads to two places, so s is empty only before the first number and the separator
    // goes between numbers only.
    for (int n : {no1, no2, no3, no4, no5}) s += (s.empty() ? "" : " - ") + Format2d("%2d", n);
    return s;
}

std::string FormatTripleUmatanKaime(int no1, int no2, int no3, int no4, int no5, int no6) {
    auto pair = [](int a, int b) { return Format2d("%2d", a) + ">" + Format2d("%2d", b); };
    return pair(no1, no2) + " - " + pair(no3, no4) + " - " + pair(no5, no6);
}

std::string FormatBataijuZogen(const std::string& sign, const std::string& diff) {
    return FormatZogen(sign, diff, false);
}

std::string FormatBataijuZogenHex(const std::string& sign, const std::string& diff) {
    return FormatZogen(sign, diff, true);
}

// The digits are split by their count: 1345 becomes "1:34:5" and 583 becomes "58:3". Numbers of
// fewer than three or more than four digits give an empty text.
std::string FormatSohaTime(int time) {
    if (time < 0) return {};  // no race time is negative
    std::string d = std::to_string(time);
    if (d.size() == 3) return d.substr(0, 2) + ":" + d.substr(2);
    if (d.size() == 4) return d.substr(0, 1) + ":" + d.substr(1, 2) + ":" + d.substr(3);
    return {};
}

// Reads six counts of three digits each; another length gives an empty text, and a part that is
// not a number raises EConvertError. "001010..." starts "  1 - 10", where the blank after the dash
// comes from the width of 3.
std::string FormatChakukaisu(const std::string& field) {
    if (JLength(field) != 18) return {};
    std::string s;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) s += " -";
        s += Format2d("%3d", StrToInt(JCopy(field, i * 3 + 1, 3)));
    }
    return s;
}

// Lists the one-based positions of '1' among the first 18 characters: "1010" gives "1,3". A
// shorter text is read to its end.
std::string FlagsToList(const std::string& flags) {
    std::string s;
    for (size_t i = 0; i < 18 && i < flags.size(); ++i)
        if (flags[i] == '1') s += (s.empty() ? "" : ",") + std::to_string(i + 1);
    return s;
}

int CountFlags(const std::string& flags) {
    int n = 0;
    for (size_t i = 0; i < 18 && i < flags.size(); ++i)
        if (flags[i] == '1') ++n;
    return n;
}

// Walks the text through JCopy instead of testing raw bytes, because the second byte of a CP932
// character can equal a bracket: ー is 0x81 0x5B, and 0x5B alone is "[".
std::string RemoveBrackets(const std::string& text) {
    std::string s;
    int n = JLength(text);
    for (int i = 1; i <= n; ++i) {
        std::string c = JCopy(text, i, 1);
        if (c != "(" && c != ")" && c != "[" && c != "]") s += c;
    }
    return s;
}

// The circled digits lie in sequence from 0x87 0x40 in CP932, so 1 gives 0x87 0x40 and 18 gives
// 0x87 0x51.
std::string CircledNumber(int n) {
    if (n < 1 || n > 18) return "\x81\x7C";  // full-width minus
    return std::string{'\x87', static_cast<char>(0x40 + n - 1)};
}

std::string ZenkakuSpaces(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "　";
    return s;
}

// Takes red from the low byte, so 0x0000FF gives "#FF0000"; the top byte is ignored. The buffer
// fits "#", six digits and the terminator exactly.
std::string ColorToHtml(uint32_t color) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    return buf;
}

std::string HtmlDiv(const std::string& text) { return "<div>" + text + "</div>"; }

std::string FormatHaitoHtml(int betType, int64_t payout) {
    // Rows follow bet types 1-8; the first number is the limit for orange, the second the lower
    // one for red.
    static const int64_t thresholds[8][2] = {{4500, 1500},   {1500, 500},     {6000, 2000},
                                             {15000, 5000},  {4500, 1500},    {30000, 10000},
                                             {30000, 10000}, {300000, 100000}};
    std::string text = FormatThousands(payout) + "円";
    if (betType < 1 || betType > 8) return text;
    const int64_t* t = thresholds[betType - 1];
    // The higher limit must be tested first, or orange would never appear: for type 1, 5000 is
    // orange and 2000 is red.
    if (payout >= t[0]) return kOrangeOpen + text + kSpanClose;
    if (payout >= t[1]) return kRedOpen + text + kSpanClose;
    return text;
}

// The colour is chosen from percent itself, not from the formatted text: orange from 1000, red
// from 100.
std::string FormatRitsuHtml(double percent) {
    std::string text = FormatFloatTrunc(1, percent) + "％";
    if (percent >= 1000) return kOrangeOpen + text + kSpanClose;
    if (percent >= 100) return kRedOpen + text + kSpanClose;
    return text;
}
