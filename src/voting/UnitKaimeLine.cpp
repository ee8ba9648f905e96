/*
 * Converts bets between structs and fixed-width digit lines, and folds several single lines into
 * one. Builders check every value before joining the fields, so a line that comes back has its
 * full length; readers check length and digits first and then cut fields at fixed positions. Field
 * positions are written out separately in the builders, the readers and the merge helpers, so a
 * change of layout has to be made in all three. The merge works on the finished text: MergeShape
 * picks the masks, MakeMergedKaimeLine starts a collecting line and AddToMergedKaimeLine extends
 * it.
 */
#include "voting/UnitKaimeLine.h"

#include <cstdio>

#include "app/UnitGeneral.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

namespace {

// The mask length and the highest number are separate because the regional mask has 24 places but
// takes numbers only up to 16. highest must not exceed length, or the write would run past the
// string. Number 5 sets index 4.
std::string MakeFlag(uint8_t umaban, size_t length, uint8_t highest) {
    std::string mask(length, '0');
    if (umaban >= 1 && umaban <= highest) mask[umaban - 1] = '1';
    return mask;
}

// The numbers of a mask's "1" characters, ascending, joined by ",".
std::string MaskNumbers(const std::string& mask) {
    // Only the first 18 places are looked at, even in a longer mask. "001010..." gives "3,5", and
    // a mask without any "1" gives an empty text.
    std::string out;
    for (size_t i = 0; i < mask.size() && i < UmabanMaskLength; ++i) {
        if (mask[i] != '1') continue;
        if (!out.empty()) out += ',';
        out += std::to_string(i + 1);
    }
    return out;
}

// Both checks matter to the builders: a mask of another length would shift every field behind it,
// and another character would make the line unreadable for CheckLine.
void CheckMask(const std::string& mask, size_t length) {
    if (mask.size() != length) throw ERangeError("馬番フラグの長さが不正です : " + mask);
    for (char c : mask)
        if (c != '0' && c != '1') throw ERangeError("馬番フラグが不正です : " + mask);
}

std::string Digits(int value, int width) {
    // limit becomes 10 to the power of width, so width 2 accepts 0 to 99: 7 gives "07" and 100
    // throws. Without the check snprintf would widen the field and move all later positions.
    int limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    if (value < 0 || value >= limit) throw ERangeError("買い目の値が範囲外です : " + std::to_string(value));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

std::string Head(int month, int day, const std::string& course, int raceNo) {
    if (month < 1 || month > 12 || day < 1 || day > 31) throw ERangeError("買い目の日付が不正です");
    if (course.size() != 2 || !AllDigits(course)) throw ERangeError("競馬場コードが不正です : " + course);
    // Nine characters: "0", month, day, course, race number. 5 April, course "06", race 11 gives
    // "004050611". Race number 0 has to pass, since the WIN5 line is built with it.
    return "0" + Digits(month, 2) + Digits(day, 2) + course + Digits(raceNo, 2);
}

// pos1 counts from 1, unlike the substr offsets used beside it. Call it only after CheckLine,
// because neither the position nor the character is tested here.
int DigitAt(const std::string& line, size_t pos1) { return line[pos1 - 1] - '0'; }

int NumberAt(const std::string& line, size_t pos1, size_t width) {
    return std::stoi(line.substr(pos1 - 1, width));
}

// Runs before any field is cut, so that the fixed positions exist and std::stoi meets nothing but
// digits.
void CheckLine(const std::string& line, size_t length) {
    if (line.size() != length || !AllDigits(line))
        throw EConvertError("買い目データが不正です : " + line);
}


}  // namespace

std::string MakeUmabanFlag(uint8_t umaban) { return MakeFlag(umaban, UmabanMaskLength, 18); }

std::string MakeUmabanFlagNar(uint8_t umaban) { return MakeFlag(umaban, UmabanMaskLengthNar, 16); }

std::string MaskToKumibanText(int kakeshiki, const std::array<std::string, 3>& masks) {
    // Bet types 6 and 8 are the ones where order counts; HoshikiToNar singles out the same pair.
    const char* sep = (kakeshiki == 6 || kakeshiki == 8) ? ">" : "-";
    std::string out = MaskNumbers(masks[0]);
    for (int i = 1; i < 3; ++i) {
        std::string t = MaskNumbers(masks[i]);
        if (!t.empty()) out += sep + t;
    }
    return out;
}

std::string MaskToKumibanTextWin5(const std::array<std::string, 5>& masks) {
    std::string out;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) out += '>';
        out += MaskNumbers(masks[i]);
    }
    return out;
}

uint8_t CodeCharToInt(const std::string& code) {
    if (code.size() != 1) throw EConvertError("方式コードが不正です : " + code);
    const unsigned char c = static_cast<unsigned char>(code[0]);
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    // No upper or lower limit is applied: "-" (code 45) gives -10, which the cast turns into 246.
    // The caller has to judge whether the number is a known method.
    return static_cast<uint8_t>(c - 55);
}

// No two methods share a result within one bet type, so the regional code can be turned back
// without loss. The bet type matters only for method 2.
int HoshikiToNar(int hoshiki, int kakeshiki) {
    switch (hoshiki) {
        case 0: return 0;
        case 1: return 9;
        case 2: return (kakeshiki == 6 || kakeshiki == 8) ? 4 : 3;
        case 3: return 1;
        case 4: return 2;
        case 5:
        case 6:
        case 7:
        case 8: return hoshiki;
        default: throw ERangeError("方式コードが範囲外です : " + std::to_string(hoshiki));
    }
}

// ---- Lines ----

std::string MakeIpatKaimeLine(const TKaimeLine& k) {
    for (const std::string& m : k.Masks) CheckMask(m, UmabanMaskLength);
    // Digits with width 1 would also let 0 and 9 through, so the bet type needs its own range
    // check.
    if (k.Kakeshiki < 1 || k.Kakeshiki > 8) throw ERangeError("式別が範囲外です : " + std::to_string(k.Kakeshiki));
    // Positions from 1: method 10, bet type 11, masks 12-29, 30-47 and 48-65, units 66-70, a fixed
    // "0" at 71, Multi at 72. ReadIpatKaimeLine depends on exactly this order.
    return Head(k.Month, k.Day, k.Course, k.RaceNo) + Digits(k.Hoshiki, 1) + Digits(k.Kakeshiki, 1) + k.Masks[0] +
           k.Masks[1] + k.Masks[2] + Digits(k.Units, 5) + "0" + (k.Multi ? "1" : "0");
}

std::string MakeRakutenKaimeLine(const TKaimeLine& k) {
    for (const std::string& m : k.Masks) CheckMask(m, UmabanMaskLength);
    if (k.Kakeshiki < 1 || k.Kakeshiki > 8) throw ERangeError("式別が範囲外です : " + std::to_string(k.Kakeshiki));
    const int narKakeshiki = std::stoi(KakeshikiToNar(std::to_string(k.Kakeshiki)));
    // Takes the program bet type, not narKakeshiki, because HoshikiToNar tests for program codes 6
    // and 8.
    const int narHoshiki = HoshikiToNar(k.Hoshiki, k.Kakeshiki);
    // One-axis wheels keep their partners in mask 2 on the regional line.
    const bool oneAxis = k.Hoshiki >= 3 && k.Hoshiki <= 5;
    // Six zeros that stretch each 18-character mask to 24; horse n stays at place n because they
    // are added behind it.
    const std::string pad(UmabanMaskLengthNar - UmabanMaskLength, '0');
    const std::string& m2 = oneAxis ? k.Masks[2] : k.Masks[1];
    const std::string& m3 = oneAxis ? k.Masks[1] : k.Masks[2];
    // Bet type comes before method here, the reverse of the IPAT line. Masks fill positions 12-35,
    // 36-59 and 60-83, units 84-88, Multi stands at 90.
    return Head(k.Month, k.Day, k.Course, k.RaceNo) + Digits(narKakeshiki, 1) + Digits(narHoshiki, 1) +
           k.Masks[0] + pad + m2 + pad + m3 + pad + Digits(k.Units, 5) + "0" + (k.Multi ? "1" : "0");
}

std::string MakeWin5KaimeLine(const TWin5KaimeLine& k) {
    // A WIN5 line belongs to no single race, so course and race number are zeros. The fixed "01"
    // fills the two places that hold method and bet type in the other layouts.
    std::string line = Head(k.Month, k.Day, "00", 0) + "01";
    for (const std::string& m : k.Masks) {
        CheckMask(m, UmabanMaskLength);
        line += m;
    }
    // Units have four places here instead of five, so 9999 units (999,900 yen) is the highest
    // stake and 10000 throws.
    return line + Digits(k.Units, 4) + "00";
}

TKaimeLine ReadIpatKaimeLine(const std::string& line) {
    CheckLine(line, IpatKaimeLineLength);
    TKaimeLine k;
    k.Month = NumberAt(line, 2, 2);
    k.Day = NumberAt(line, 4, 2);
    k.Course = line.substr(5, 2);
    k.RaceNo = NumberAt(line, 8, 2);
    k.Hoshiki = DigitAt(line, 10);
    k.Kakeshiki = DigitAt(line, 11);
    // Offsets count from 0 here: the masks start at 11, 29 and 47.
    for (int i = 0; i < 3; ++i) k.Masks[i] = line.substr(11 + i * UmabanMaskLength, UmabanMaskLength);
    k.Units = NumberAt(line, 66, 5);
    k.Multi = line[71] == '1';
    return k;
}

TKaimeLine ReadRakutenKaimeLine(const std::string& line) {
    CheckLine(line, RakutenKaimeLineLength);
    const std::string kakeshiki = KakeshikiFromNar(line.substr(9, 1));
    const std::string hoshiki = HoshikiFromNar(line.substr(10, 1));
    // An empty text from either conversion is taken as an unknown code and stops the reading
    // before std::stoi would fail on it.
    if (kakeshiki.empty() || hoshiki.empty()) throw EConvertError("楽天買い目の式別・方式が不正です : " + line);
    // The conversion gets the program method found above along with the three 24-character masks,
    // since the place of the partners depends on the method. Its result must be 54 characters,
    // three masks of 18, for the cutting below to fit.
    const std::string flags = UmabanFlagsFromNar(hoshiki, line.substr(11, 3 * UmabanMaskLengthNar));
    if (flags.size() != 3 * UmabanMaskLength) throw EConvertError("楽天買い目の馬番が不正です : " + line);
    TKaimeLine k;
    k.Month = NumberAt(line, 2, 2);
    k.Day = NumberAt(line, 4, 2);
    k.Course = line.substr(5, 2);
    k.RaceNo = NumberAt(line, 8, 2);
    k.Kakeshiki = std::stoi(kakeshiki);
    k.Hoshiki = std::stoi(hoshiki);
    for (int i = 0; i < 3; ++i) k.Masks[i] = flags.substr(i * UmabanMaskLength, UmabanMaskLength);
    k.Units = NumberAt(line, 84, 5);
    k.Multi = line[89] == '1';
    return k;
}

TWin5KaimeLine ReadWin5KaimeLine(const std::string& line) {
    CheckLine(line, Win5KaimeLineLength);
    TWin5KaimeLine k;
    k.Month = NumberAt(line, 2, 2);
    k.Day = NumberAt(line, 4, 2);
    // Leg 5 starts at offset 11 + 4 * 18 = 83, the same place MaskOffset gives for the merge.
    for (int i = 0; i < 5; ++i) k.Masks[i] = line.substr(11 + i * UmabanMaskLength, UmabanMaskLength);
    k.Units = NumberAt(line, 102, 4);
    return k;
}

// ---- Merged lines ----

namespace {

// 0-based offset of mask i (0-based) in a line of the layout.
size_t MaskOffset(TKaimeLayout layout, int i) {
    const size_t width = layout == TKaimeLayout::Rakuten ? UmabanMaskLengthNar : UmabanMaskLength;
    return 11 + static_cast<size_t>(i) * width;
}

struct TMergeShape {
    char Method;     // method character of the merged line (0 = unchanged)
    int From, Into;  // mask (0-based) of the single line's last leg, and the collecting mask
};

// Checks the line for its layout before reading the bet type from it, so callers need no check of
// their own. The bet type digit is the line's own code: position 11 on the IPAT line, position 10
// with regional codes on the Rakuten line. Types with one leg fall through to the throw.
TMergeShape MergeShape(TKaimeLayout layout, const std::string& line) {
    switch (layout) {
        case TKaimeLayout::Ipat: {
            CheckLine(line, IpatKaimeLineLength);
            const int t = DigitAt(line, 11);
            if (t >= 3 && t <= 6) return {'3', 1, 2};
            if (t == 7 || t == 8) return {'6', 2, 2};
            break;
        }
        case TKaimeLayout::Rakuten: {
            CheckLine(line, RakutenKaimeLineLength);
            const int t = DigitAt(line, 10);
            if (t >= 3 && t <= 7) return {'1', 1, 1};
            if (t == 8 || t == 9) return {'6', 2, 2};
            break;
        }
        case TKaimeLayout::Win5:
            CheckLine(line, Win5KaimeLineLength);
            return {0, 4, 4};
    }
    throw ERangeError("単勝・複勝の買い目はまとめられません : " + line);
}

// 0-based. Not asked for WIN5, whose shape has Method 0.
size_t MethodPos(TKaimeLayout layout) { return layout == TKaimeLayout::Rakuten ? 10 : 9; }

}  // namespace

std::string MakeMergedKaimeLine(TKaimeLayout layout, const std::string& single) {
    const TMergeShape s = MergeShape(layout, single);
    std::string merged = single;
    if (s.Method) merged[MethodPos(layout)] = s.Method;
    // Only IPAT two-leg types move a mask: partner 5 goes from offset 33 (mask 2) to 51 (mask 3),
    // then mask 2 is cleared. Elsewhere the last leg already stands in the collecting mask.
    if (s.From != s.Into) {
        const size_t width = layout == TKaimeLayout::Rakuten ? UmabanMaskLengthNar : UmabanMaskLength;
        merged.replace(MaskOffset(layout, s.Into), width, single, MaskOffset(layout, s.From), width);
        merged.replace(MaskOffset(layout, s.From), width, std::string(width, '0'));
    }
    return merged;
}

// Compares neither race, stake nor the other legs, so the caller must pass only lines that belong
// together. merged must come from MakeMergedKaimeLine with the same layout. Places are only ever
// set, so adding a horse twice changes nothing.
void AddToMergedKaimeLine(TKaimeLayout layout, std::string& merged, const std::string& single) {
    const TMergeShape s = MergeShape(layout, single);
    if (merged.size() != single.size()) throw ERangeError("まとめ買い目の長さが不正です : " + merged);
    const size_t width = layout == TKaimeLayout::Rakuten ? UmabanMaskLengthNar : UmabanMaskLength;
    const size_t from = MaskOffset(layout, s.From), into = MaskOffset(layout, s.Into);
    for (size_t i = 0; i < width; ++i)
        if (single[from + i] == '1') merged[into + i] = '1';
}
