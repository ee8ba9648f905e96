/*
 * Builds the short ticket texts for reports, either from given numbers or from bet lines already
 * sent. For a listing, each line is padded to its layout's length, parsed, turned into a
 * combination or wheel text with its amount, and closed with a mark looked up in the run's vote
 * results. KekkaList must therefore be set before a listing is made, and the lines must stand in
 * the order they were sent, since a line's position selects its result. JRA and regional lines
 * take separate paths because the same bet type number means a different ticket in each.
 */
#include "autorun/UnitAutoHandleKaimeText.h"

#include <cstdio>

#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "voting/UnitKaimeLine.h"

namespace {

// The precision pads to at least two digits: 5 gives "05", 12 stays "12", and 0, the value for a
// mask without a mark, gives "00".
std::string D2(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", v);
    return buf;
}

std::string D1(int v) { return std::to_string(v); }

// 1-based position of the first "1" of a mask, 0 when none.
uint8_t FirstUmaban(const std::string& mask) {
    const size_t at = mask.find('1');
    return at == std::string::npos ? 0 : static_cast<uint8_t>(at + 1);
}

// Every "1" of a mask as two digits, joined by ",".
std::string AiteText(const std::string& mask) {
    // The mask "0110000001" gives "02,03,10"; a mask without a "1" gives an empty text.
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != '1') continue;
        if (!out.empty()) out += ',';
        out += D2(static_cast<int>(i + 1));
    }
    return out;
}

// Fills a line to its layout's length; a longer line stays as it is, so the
// reader refuses it.
std::string Filled(const std::string& line, size_t length) {
    return line.size() < length ? line + std::string(length - line.size(), ' ') : line;
}

// pos1 counts from 1. A character that is no digit gives a value outside 0-9, for example -16 for
// a blank, which then matches none of the form numbers tested; a position past the end throws.
int DigitAt(const std::string& line, size_t pos1) { return line.at(pos1 - 1) - '0'; }

const char* const kListFailure = "（買い目リストを作成できない）";

}  // namespace

std::string FormatKumiban(uint8_t t, uint8_t a, uint8_t b, uint8_t c, const std::string& courseCode) {
    int32_t course = 0;
    // A code that is not a number falls to the JRA table, as do codes up to 10.
    const bool nar = TryStrToInt32(courseCode, course) && course > 10;
    if (!nar) {
        switch (t) {
            case 1: case 2: return D2(a);
            case 3: return D1(a) + "-" + D1(b);
            case 4: case 5: return D2(a) + "-" + D2(b);
            case 6: return D2(a) + ">" + D2(b);
            case 7: return D2(a) + "-" + D2(b) + "-" + D2(c);
            case 8: return D2(a) + ">" + D2(b) + ">" + D2(c);
            default: return {};
        }
    }
    // The numbering parts from the JRA one at type 4, so the tables cannot be merged. Type 8 with
    // 1, 2, 3 gives "01-02-03" here but "01>02>03" for JRA, and type 7 uses two numbers here but
    // three there.
    switch (t) {
        case 1: case 2: return D2(a);
        case 3: return D1(a) + "-" + D1(b);
        case 4: return D1(a) + ">" + D1(b);
        case 5: case 7: return D2(a) + "-" + D2(b);
        case 6: return D2(a) + ">" + D2(b);
        case 8: return D2(a) + "-" + D2(b) + "-" + D2(c);
        case 9: return D2(a) + ">" + D2(b) + ">" + D2(c);
        default: return {};
    }
}

std::string MakeRaceHeaderText(const std::string& courseCode, uint8_t raceNo, uint8_t trackCode, int distance) {
    std::string out = KeibajoName(courseCode) + D2(raceNo) + "R" + TrackTypeName(trackCode);
    // A distance of 0 is left out, so that no "0m" appears after the track.
    if (distance != 0) out += std::to_string(distance) + "m";
    return out + "\r\n" + "(" + FormatDateTime("hh:nn", Now()) + ")";
}

std::string KaimeLabel8(const std::string& label) {
    // The cut may come out shorter than 8 bytes: one single-byte character followed by four
    // double-byte ones is 9 bytes long, is cut to 7 and then gets one blank, so the width stays 8.
    std::string out = label.substr(0, Cp932PrefixLength(label, 8));
    out.resize(8, ' ');
    return out;
}

std::string TAutoHandleKaimeText::AmountText(int64_t kingaku) const {
    // 500 gives " (500)" for MailKetaKubun 1 and " (500)円" for any other value.
    return " (" + std::to_string(kingaku) + (MailKetaKubun == 1 ? ")" : ")円");
}

std::string TAutoHandleKaimeText::MakeKaimeText(const std::string& label, uint8_t t, uint8_t a, uint8_t b, uint8_t c,
                                                int64_t kingaku, const std::string& courseCode) const {
    // A label replaces the combination altogether; bet type and numbers then have no effect on the
    // text.
    const std::string first = label.empty() ? FormatKumiban(t, a, b, c, courseCode) : KaimeLabel8(label);
    return first + AmountText(kingaku);
}

std::string TAutoHandleKaimeText::MakeNagashiKaimeText(const std::string& label, const std::string& first, uint8_t t,
                                                       int64_t kingaku, const std::string& second,
                                                       const std::string& aite) const {
    std::string text;
    if (!label.empty()) {
        text = KaimeLabel8(label);
    } else {
        // The numbers arrive as finished texts and are only joined. Type 7 with "01", "02" and
        // "03,04" gives "01-02-03,04"; second is ignored for types below 7, and an unknown type
        // leaves just the amount.
        switch (t) {
            case 1: case 2: text = first; break;
            case 3: case 4: case 5: text = first + "-" + aite; break;
            case 6: text = first + ">" + aite; break;
            case 7: text = first + "-" + second + "-" + aite; break;
            case 8: text = first + ">" + second + ">" + aite; break;
            default: break;
        }
    }
    return text + AmountText(kingaku);
}

std::string TAutoHandleKaimeText::MakeNagashiKaimeTextNAR(const std::string& label, const std::string& first,
                                                          uint8_t t, int64_t kingaku, const std::string& x,
                                                          const std::string& y) const {
    std::string text;
    if (!label.empty()) {
        text = KaimeLabel8(label);
    } else {
        // The ">" marks the types where the order counts: 4, 6 and 9. Type 9 with "01", "02" and
        // "03,04" gives "01>02>03,04"; y is used by types 8 and 9 alone.
        switch (t) {
            case 1: case 2: text = first; break;
            case 3: case 5: case 7: text = first + "-" + x; break;
            case 4: case 6: text = first + ">" + x; break;
            case 8: text = first + "-" + x + "-" + y; break;
            case 9: text = first + ">" + x + ">" + y; break;
            default: break;
        }
    }
    return text + AmountText(kingaku);
}

std::string TAutoHandleKaimeText::LineToKaimeTextJRA(const std::string& line, uint8_t t, int64_t kingaku) const {
    const TKaimeLine k = ReadIpatKaimeLine(line);
    // Only the first mark of each mask is used, which fits a line for a single combination. A mask
    // without a mark gives 0, and FormatKumiban leaves out the numbers its bet type does not need.
    return MakeKaimeText("", t, FirstUmaban(k.Masks[0]), FirstUmaban(k.Masks[1]), FirstUmaban(k.Masks[2]), kingaku,
                         k.Course);
}

std::string TAutoHandleKaimeText::LineToNagashiTextJRA(const std::string& line, uint8_t t, int64_t kingaku) const {
    const TKaimeLine k = ReadIpatKaimeLine(line);
    const uint8_t a = FirstUmaban(k.Masks[0]);
    // Only types 7 and 8 have a second axis. For the others b is 0, and the "00" made from it is
    // not used by MakeNagashiKaimeText.
    const uint8_t b = (t == 7 || t == 8) ? FirstUmaban(k.Masks[1]) : 0;
    return MakeNagashiKaimeText("", D2(a), t, kingaku, D2(b), AiteText(k.Masks[2]));
}

// The reader gives the regional line's masks in the system's order, the
// partners of a one-axis wheel in mask 3; the bet type stays the line's own.
std::string TAutoHandleKaimeText::LineToKaimeTextNAR(const std::string& line, uint8_t t, int64_t kingaku) const {
    const TKaimeLine k = ReadRakutenKaimeLine(line);
    return MakeKaimeText("", t, FirstUmaban(k.Masks[0]), FirstUmaban(k.Masks[1]), FirstUmaban(k.Masks[2]), kingaku,
                         k.Course);
}

std::string TAutoHandleKaimeText::LineToNagashiTextNAR(const std::string& line, uint8_t t, int64_t kingaku) const {
    const TKaimeLine k = ReadRakutenKaimeLine(line);
    const std::string a = D2(FirstUmaban(k.Masks[0]));
    // Types 3-7 have one axis, so the partners go in as x. Types 8 and 9 put the second axis there
    // and pass the partners as y.
    if (t >= 3 && t <= 7) return MakeNagashiKaimeTextNAR("", a, t, kingaku, AiteText(k.Masks[2]), "");
    if (t == 8 || t == 9)
        return MakeNagashiKaimeTextNAR("", a, t, kingaku, D2(FirstUmaban(k.Masks[1])), AiteText(k.Masks[2]));
    return MakeNagashiKaimeTextNAR("", a, t, kingaku, "", "");
}

std::string TAutoHandleKaimeText::GetTohyoKekkaMark(size_t index, size_t linesPerBatch) const {
    // Tested first, because the division below needs a batch size above 0 and the lookup needs a
    // result list.
    if (linesPerBatch == 0 || !KekkaList) throw ERangeError("投票結果がありません");
    const size_t batch = index / linesPerBatch;
    const size_t pos = index % linesPerBatch;
    if (batch >= KekkaList->size())
        throw ERangeError("投票結果の範囲外です : " + std::to_string(batch));
    const std::string& flags = (*KekkaList)[batch].Flags;
    // A line without its flag was not confirmed as accepted.
    return pos < flags.size() && flags[pos] == '0' ? "○" : "×";
}

std::string TAutoHandleKaimeText::MakeKaimeListTextJRA(const std::vector<std::string>& lines) const {
    try {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Padding comes before the look at the first character, so an empty line reads as a
            // blank and ends the list instead of being indexed out of range.
            const std::string line = Filled(lines[i], IpatKaimeLineLength);
            if (line[0] != '0') break;
            const TKaimeLine k = ReadIpatKaimeLine(line);
            const auto t = static_cast<uint8_t>(k.Kakeshiki);
            // Units count hundreds: 5 becomes 500. An overflow throws and so turns the whole
            // listing into the failure text.
            const int64_t kingaku = CheckedMul<int64_t>(k.Units, 100);
            // Looked up by i even for a line whose form is not listed below, so skipped lines
            // still hold their place in the batch. A missing batch fails the whole listing, and
            // the text built so far is dropped.
            const std::string mark = GetTohyoKekkaMark(i, 50);
            if (k.Hoshiki == 0)
                out += BetTypeNamePadded(t) + LineToKaimeTextJRA(line, t, kingaku) + " " + mark + "\r\n";
            else if (k.Hoshiki == 3 || k.Hoshiki == 6)
                out += BetTypeNamePadded(t) + "流し" + LineToNagashiTextJRA(line, t, kingaku) + " " + mark + "\r\n";
        }
        return out;
    } catch (const std::exception&) {
        return kListFailure;
    }
}

std::string TAutoHandleKaimeText::MakeKaimeListTextNAR(const std::vector<std::string>& lines) const {
    try {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string line = Filled(lines[i], RakutenKaimeLineLength);
            if (line[0] != '0') break;
            const TKaimeLine k = ReadRakutenKaimeLine(line);
            // Bet type and form come from positions 10 and 11 of the line itself, because the
            // regional texts and names go by the line's own numbering.
            const auto t = static_cast<uint8_t>(DigitAt(line, 10));
            const int hoshiki = DigitAt(line, 11);
            const int64_t kingaku = CheckedMul<int64_t>(k.Units, 100);
            const std::string mark = GetTohyoKekkaMark(i, 50);
            if (hoshiki == 0)
                out += NarBetTypeNamePadded(t) + LineToKaimeTextNAR(line, t, kingaku) + " " + mark + "\r\n";
            else if (hoshiki == 1 || hoshiki == 6)
                out += NarBetTypeNamePadded(t) + "流し" + LineToNagashiTextNAR(line, t, kingaku) + " " + mark + "\r\n";
        }
        return out;
    } catch (const std::exception&) {
        return kListFailure;
    }
}
