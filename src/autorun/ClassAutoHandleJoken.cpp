/*
 * Turns a betting condition between its comma text and a typed record, and answers from that
 * record which races to query and whether a bet's figures pass. One table, filled by MapFields,
 * ties each field number to a record member; parsing, writing and clearing go through it and so
 * stay in step. SetJokenLine parses into a copy and takes it over once the fields are accepted,
 * while GetJokenLine writes whatever the record holds at that moment. GetRaceSql calls CalcRange
 * itself, but code that reads the derived bounds directly must call CalcRange after changing the
 * record. The Match tests work on the record's texts and need no such call.
 */
#include "autorun/ClassAutoHandleJoken.h"

#include <algorithm>
#include <cmath>

#include "app/ClassConfig.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "strategy/UnitBakenSimulationSetting.h"

TAutoHandleJoken* gAutoHandleJoken = nullptr;

namespace AutoHandleNum {
// The sign is stripped first, so "+5" gives 5 and a lone "-" fails as empty. At most 18 digits are
// taken, which keeps v below 10^18 and the sum inside int64_t. On failure out keeps its old value,
// so callers preset it or test the result.
bool TryInt(const std::string& text, int64_t& out) {
    std::string_view s = text;
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.size() > 18 || !AllDigits(s)) return false;
    int64_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    out = neg ? -v : v;
    return true;
}

// Parses through the fixed-point Currency, so the value carries no more than its decimals. On
// failure out is left untouched.
bool TryDec(const std::string& text, double& out) {
    Currency c;
    if (text.empty() || !Currency::TryParse(text, c)) return false;
    out = c.ToDouble();
    return true;
}
}  // namespace AutoHandleNum

namespace {
using AutoHandleNum::TryDec;
using AutoHandleNum::TryInt;

// Selects the type behind TRef::P, and with it how strict parsing is: U8 and U16 throw on a number
// that does not fit, I32 falls back to 0.
enum class TKind : uint8_t { None, Str, Bool, I32, U8, U16, Fix };
// Points into one particular record and owns nothing. A table is valid only while that record
// stays alive in place, so each user maps its own just before use.
struct TRef {
    TKind Kind = TKind::None;
    void* P = nullptr;
    bool* Empty = nullptr;  // a fixed-point field that keeps an empty text
};
using TRefs = TRef[TAutoHandleJoken::FieldCount];

// The overload chosen by the member's type sets the kind. Changing a member's type in the record
// therefore also changes how its field is parsed and written.
void Put(TRefs& f, int i, std::string& v) { f[i] = {TKind::Str, &v}; }
void Put(TRefs& f, int i, bool& v) { f[i] = {TKind::Bool, &v}; }
void Put(TRefs& f, int i, int32_t& v) { f[i] = {TKind::I32, &v}; }
void Put(TRefs& f, int i, uint8_t& v) { f[i] = {TKind::U8, &v}; }
void Put(TRefs& f, int i, uint16_t& v) { f[i] = {TKind::U16, &v}; }
void Put(TRefs& f, int i, Currency& v, bool& empty) { f[i] = {TKind::Fix, &v, &empty}; }

// The members of a rule at their field numbers; -1 leaves a member out.
void PutRule(TRefs& f, TTaishoBaRule& g, const int (&at)[10]) {
    int k = 0;
    // k advances for a member left out as well, which keeps the entries of at aligned with the
    // order of the put calls below.
    auto put = [&](auto& member) {
        if (at[k] >= 0) Put(f, at[k], member);
        ++k;
    };
    put(g.RuleNumOrder1);
    put(g.RuleNumOrder2);
    put(g.RitsuKubun);
    put(g.Ritsu1);
    put(g.Ritsu2);
    put(g.TanshoKitaichi1);
    put(g.TanshoKitaichi2);
    put(g.HeikinTekichuRitsu);
    put(g.HeikinTekichuRitsuKeisu1);
    put(g.HeikinTekichuRitsuKeisu2);
}

// Fills each slot from 0 to 152. The numbers are positions in stored lines: shifting one makes
// existing lines load into the wrong members, so a new field belongs at the end.
void MapFields(_AutoHandleJokenRec& r, TRefs& f) {
    Put(f, 0, r.Reserved);
    Put(f, 1, r.Enabled);
    Put(f, 2, r.TohyoArea);
    Put(f, 3, r.JoList);
    Put(f, 4, r.Track);
    Put(f, 5, r.KyoriRange);
    Put(f, 6, r.Kyori1);
    Put(f, 7, r.Kyori2);
    Put(f, 8, r.BabaJotai1);
    Put(f, 9, r.BabaJotai2);
    Put(f, 10, r.BabaJotai3);
    Put(f, 11, r.BabaJotai4);
    Put(f, 12, r.ShubetsuCode);
    Put(f, 13, r.ShubetsuName);
    Put(f, 14, r.JokenCode);
    Put(f, 15, r.JokenName);
    Put(f, 16, r.JuryoCode);
    Put(f, 17, r.JuryoName);
    Put(f, 18, r.TosuRange);
    Put(f, 19, r.Tosu1);
    Put(f, 20, r.Tosu2);
    Put(f, 21, r.RaceNo1);
    Put(f, 22, r.RaceNo2);
    // The three arrays run in parallel, and their order is the field order. Entry k owns fields
    // 23+3k to 25+3k: k = 2 gives 29, 30 and 31, the Yasumiake switch and its two texts.
    bool* ranges[] = {&r.JusokuRitsuRange,     &r.HatsuSyussoRitsuRange, &r.YasumiakeRitsuRange,
                      &r.HatsuTrackRitsuRange, &r.HatsuKyoriRitsuRange,  &r.HatsuCourseRitsuRange,
                      &r.HatsuBabaJotaiRitsuRange};
    std::string* lows[] = {&r.JusokuRitsu1,    &r.HatsuSyussoRitsu1, &r.YasumiakeRitsu1,    &r.HatsuTrackRitsu1,
                           &r.HatsuKyoriRitsu1, &r.HatsuCourseRitsu1, &r.HatsuBabaJotaiRitsu1};
    std::string* highs[] = {&r.JusokuRitsu2,    &r.HatsuSyussoRitsu2, &r.YasumiakeRitsu2,    &r.HatsuTrackRitsu2,
                            &r.HatsuKyoriRitsu2, &r.HatsuCourseRitsu2, &r.HatsuBabaJotaiRitsu2};
    for (int k = 0; k < 7; ++k) {
        Put(f, 23 + 3 * k, *ranges[k]);
        Put(f, 24 + 3 * k, *lows[k]);
        Put(f, 25 + 3 * k, *highs[k]);
    }
    Put(f, 44, r.Hoshiki);
    // The second rank bound sits apart at 143, outside the block of its group. A line with fewer
    // than 144 fields therefore loads this group with that bound empty.
    PutRule(f, r.NagashiJiku, {45, 143, 46, 47, 48, 49, 50, 51, 52, 53});
    PutRule(f, r.NagashiAite, {54, 55, 56, 57, 58, 59, 60, 61, 62, 63});
    PutRule(f, r.Box, {64, 65, 66, 67, 68, 69, 70, 71, 72, 73});
    PutRule(f, r.Frm1, {74, 75, 76, 77, 78, 79, 80, 81, 82, 83});
    PutRule(f, r.Frm2, {84, 85, 86, 87, 88, 89, 90, 91, 92, 93});
    PutRule(f, r.Frm3, {94, 95, 96, 97, 98, 99, 100, 101, 102, 103});
    Put(f, 104, r.Kakeshiki);
    Put(f, 105, r.TekichuRitsuRange);
    Put(f, 106, r.TekichuRitsu1);
    Put(f, 107, r.TekichuRitsu2);
    Put(f, 108, r.KitaichiRange);
    Put(f, 109, r.Kitaichi1);
    Put(f, 110, r.Kitaichi2);
    Put(f, 111, r.OddsRange);
    Put(f, 112, r.Odds1);
    Put(f, 113, r.Odds2);
    Put(f, 114, r.TekichuRitsuGokeiRange);
    Put(f, 115, r.TekichuRitsuGokei1);
    Put(f, 116, r.TekichuRitsuGokei2);
    Put(f, 117, r.HeikinTekichuRitsuEnabled);
    Put(f, 118, r.HeikinTekichuRitsuRange);
    Put(f, 119, r.HeikinTekichuRitsuKeisu1);
    Put(f, 120, r.HeikinTekichuRitsuKeisu2);
    Put(f, 121, r.HaibunKubun);
    Put(f, 122, r.HaibunKingaku);
    Put(f, 123, r.SisuCode);
    Put(f, 124, r.OddsKubun);
    Put(f, 125, r.TekichuRitsuChoseiOption);
    Put(f, 126, r.TekichuRitsuGensanKeisu, r.TekichuRitsuGensanKeisuEmpty);
    Put(f, 127, r.TekichuRitsuChoseiKeisu, r.TekichuRitsuChoseiKeisuEmpty);
    Put(f, 128, r.HoseiNyuryoku);
    Put(f, 129, r.JogenKingaku);
    Put(f, 130, r.JogenKingakuKubun);
    Put(f, 131, r.PatNo);
    Put(f, 132, r.HyoukachiRange);
    Put(f, 133, r.Hyoukachi1);
    Put(f, 134, r.Hyoukachi2);
    Put(f, 135, r.TanshoRitsuKeisan);
    Put(f, 136, r.TekichuRitsuGokeiTHTREnabled);
    Put(f, 137, r.TekichuRitsuGokeiTHTRRange);
    Put(f, 138, r.TekichuRitsuGokeiTHTR1);
    Put(f, 139, r.TekichuRitsuGokeiTHTR2);
    Put(f, 140, r.KitaichiGokeiRange);
    Put(f, 141, r.KitaichiGokei1);
    Put(f, 142, r.KitaichiGokei2);
    Put(f, 144, r.NagashiMulti);
    // The two -1 entries are the win expected values, which have no field in this group; a value
    // stored there would be lost when the line is written.
    PutRule(f, r.TsuJo, {145, 146, 147, 148, 149, -1, -1, 150, 151, 152});
}

// Text that is no integer counts as 0, but an integer outside 0..max throws: for a maximum of 255,
// "" and "abc" give 0 while "300" and "-1" are errors. The check makes the narrowing casts of the
// callers lossless.
int64_t FieldInt(const std::string& text, int index, int64_t max) {
    int64_t v = 0;
    if (!TryInt(text, v)) return 0;
    if (v < 0 || v > max)
        throw ERangeError("Condition field " + std::to_string(index) + " out of range: " + text);
    return v;
}

void ReadField(const TRef& ref, const std::string& text, int index) {
    switch (ref.Kind) {
    case TKind::Str: *static_cast<std::string*>(ref.P) = text; break;
    // Only the exact text "1" switches on; "true", "01" or an empty text read as off.
    case TKind::Bool: *static_cast<bool*>(ref.P) = text == "1"; break;
    // A number beyond 32 bits becomes 0 here instead of throwing as the unsigned kinds do.
    case TKind::I32: {
        int64_t v = 0;
        *static_cast<int32_t*>(ref.P) =
            TryInt(text, v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
        break;
    }
    case TKind::U8: *static_cast<uint8_t*>(ref.P) = static_cast<uint8_t>(FieldInt(text, index, 255)); break;
    case TKind::U16: *static_cast<uint16_t*>(ref.P) = static_cast<uint16_t>(FieldInt(text, index, 65535)); break;
    // Only an empty text sets the flag. Text that is no number becomes zero with the flag off, so
    // it is written back as a number and not as it was read.
    case TKind::Fix: {
        Currency c;
        *static_cast<Currency*>(ref.P) = !text.empty() && Currency::TryParse(text, c) ? c : Currency{};
        *ref.Empty = text.empty();
        break;
    }
    case TKind::None: break;
    }
}

// The inverse of ReadField for what the record holds. An empty fixed-point field yields "" again
// although its value is zero.
std::string WriteField(const TRef& ref) {
    switch (ref.Kind) {
    case TKind::Str: return *static_cast<const std::string*>(ref.P);
    case TKind::Bool: return *static_cast<const bool*>(ref.P) ? "1" : "0";
    case TKind::I32: return std::to_string(*static_cast<const int32_t*>(ref.P));
    case TKind::U8: return std::to_string(*static_cast<const uint8_t*>(ref.P));
    case TKind::U16: return std::to_string(*static_cast<const uint16_t*>(ref.P));
    case TKind::Fix: return *ref.Empty ? std::string() : static_cast<const Currency*>(ref.P)->ToString();
    case TKind::None: break;
    }
    return "";
}

// Sets a field to its zero value (texts empty, switches off, numbers 0).
void ZeroField(const TRef& ref) {
    switch (ref.Kind) {
    case TKind::Str: static_cast<std::string*>(ref.P)->clear(); break;
    case TKind::Bool: *static_cast<bool*>(ref.P) = false; break;
    case TKind::I32: *static_cast<int32_t*>(ref.P) = 0; break;
    case TKind::U8: *static_cast<uint8_t*>(ref.P) = 0; break;
    case TKind::U16: *static_cast<uint16_t*>(ref.P) = 0; break;
    // Zeroing also drops the empty flag, so a cleared factor is written as a zero and not as an
    // empty text.
    case TKind::Fix:
        *static_cast<Currency*>(ref.P) = Currency{};
        *ref.Empty = false;
        break;
    case TKind::None: break;
    }
}

// The slot for a condition that names none; 0 while no configuration is loaded.
uint8_t SelectedPatNo() { return gConfig ? gConfig->IpatSelectedSlot : 0; }

// Indexed by area 0 to 3, two digits per course. Area 3 is the union of areas 1 and 2. The lengths
// give 10, 4, 11 and 15 courses, the counts IsAllJo tests, so a change here needs the same change
// there.
const char* const DefaultJoLists[] = {"01020304050607080910", "42434445", "3035364647485051545583",
                                      "303536424344454647485051545583"};

// A bound of a derived range: the text's number, the default when it is
// no number; a number beyond the bound's width is a range error.
int64_t Bound(const std::string& text, int64_t def, int64_t max) {
    // The default is returned unchecked, so it must itself fit the target type. A negative number
    // is refused like one that is too large.
    int64_t v = 0;
    if (!TryInt(text, v)) return def;
    if (v < 0 || v > max) throw ERangeError("Condition bound out of range: " + text);
    return v;
}

// An unreadable text counts like an empty one: both take the default and raise no error.
double DecOr(const std::string& text, double def) {
    double v = 0;
    return TryDec(text, v) ? v : def;
}

// The lower bound is included and the upper one is not: "10" to "20" admits 10 but not 20, so
// ranges that adjoin share no value. With range off the second text is ignored and only the lower
// bound applies.
bool InHalfOpen(double x, const std::string& lo, const std::string& hi, bool range, double defLo, double defHi) {
    if (x < DecOr(lo, defLo)) return false;
    return !range || x < DecOr(hi, defHi);
}

// The texts are multiples of a, not values. With a = 8 and factors "1.5" and "2", x passes from 12
// up to but not including 16. With a = 0 and the range on, both bounds are 0 and nothing passes.
bool InFactorRange(double x, double a, const std::string& f1, const std::string& f2, bool range, double defHi) {
    if (x < a * DecOr(f1, 0)) return false;
    return !range || x < a * DecOr(f2, defHi);
}
}  // namespace

TAutoHandleJoken::TAutoHandleJoken() { Items.reserve(FieldCount); }

TAutoHandleJoken::~TAutoHandleJoken() {
    if (gAutoHandleJoken == this) gAutoHandleJoken = nullptr;
}

// Resets the part of the record the editor fills. A full reset also needs ClearTaishoBa and
// ClearJoList, and even then Hoshiki and JogenKingakuKubun keep their values.
void TAutoHandleJoken::Clear() {
    _AutoHandleJokenRec& r = Rec;
    TRefs f;
    MapFields(r, f);
    // Fields the editor fills; Reserved, JoList, Hoshiki, JogenKingakuKubun,
    // PatNo (set below) and the target-horse groups are left alone.
    for (int i : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22})
        ZeroField(f[i]);
    for (int i = 23; i <= 43; ++i) ZeroField(f[i]);
    // This span includes field 128, so HoseiNyuryoku has to be switched on after the loops; set
    // earlier, it would be cleared again.
    for (int i = 104; i <= 129; ++i) ZeroField(f[i]);
    for (int i = 132; i <= 142; ++i) ZeroField(f[i]);
    r.HoseiNyuryoku = true;
    r.PatNo = SelectedPatNo();
}

// Empties the groups of each method at once but leaves Hoshiki, so the chosen method then has a
// blank rule.
void TAutoHandleJoken::ClearTaishoBa() {
    for (TTaishoBaRule* g : {&Rec.NagashiJiku, &Rec.NagashiAite, &Rec.Box, &Rec.Frm1, &Rec.Frm2, &Rec.Frm3, &Rec.TsuJo})
        *g = TTaishoBaRule{};
    Rec.NagashiMulti = false;
}

// "0" stands for all courses of the area. Dropping the flag makes GetJokenLine write this "0"
// itself rather than the text remembered from the last parsed line.
void TAutoHandleJoken::ClearJoList() {
    Rec.JoList = "0";
    joListOpen_ = false;
}

// Only the groups of the given method are replaced; those of the other methods keep what they
// held. A caller that wants no leftovers calls ClearTaishoBa first.
void TAutoHandleJoken::StoreTaishoBa(uint8_t hoshiki, const TTaishoBaSetting& s) {
    auto rule = [](const TTaishoBaGroup& g, bool kitaichi) {
        TTaishoBaRule r;
        r.RuleNumOrder1 = g.RankFrom;
        r.RuleNumOrder2 = g.RankTo;
        r.RitsuKubun = g.RitsuKubun;
        r.Ritsu1 = g.RitsuFrom;
        r.Ritsu2 = g.RitsuTo;
        // r starts empty and replaces the whole rule, so with kitaichi false any older expected
        // values in the record disappear too.
        if (kitaichi) {
            r.TanshoKitaichi1 = g.KitaichiFrom;
            r.TanshoKitaichi2 = g.KitaichiTo;
        }
        r.HeikinTekichuRitsu = g.Heikin;
        r.HeikinTekichuRitsuKeisu1 = g.KeisuFrom;
        r.HeikinTekichuRitsuKeisu2 = g.KeisuTo;
        return r;
    };
    // Stored before the choice below, so a value above 3 is kept as well, with no group changed.
    Rec.Hoshiki = hoshiki;
    switch (hoshiki) {
        case 0:
            Rec.TsuJo = rule(s.TsuJo, false);
            break;
        case 1:
            Rec.NagashiJiku = rule(s.Jiku, true);
            Rec.NagashiAite = rule(s.Aite, true);
            Rec.NagashiMulti = s.NagashiMulti;
            break;
        case 2:
            Rec.Box = rule(s.Box, true);
            break;
        case 3:
            Rec.Frm1 = rule(s.Frm[0], true);
            Rec.Frm2 = rule(s.Frm[1], true);
            Rec.Frm3 = rule(s.Frm[2], true);
            break;
        default:
            break;
    }
}

// Items is overwritten even when the line is refused, but it is only a work list; the record, the
// open-list state and the filled flag change after the last field has been read.
void TAutoHandleJoken::SetJokenLine(const std::string& line) {
    // The comma text ends at a NUL: what follows it would be lost unread.
    if (line.find('\0') != std::string::npos) throw ERangeError("Condition line holds a NUL byte");
    Items = SplitCommaText(line);
    const int n = static_cast<int>(Items.size());
    // A blank line has no field: taking it would repeat the previous condition.
    if (n < 129)
        throw ERangeError("Condition line has " + std::to_string(n) + " fields, at least 129 are needed");
    // Parse into a copy so that a field out of range leaves the record as it was.
    _AutoHandleJokenRec r = Rec;
    TRefs f;
    MapFields(r, f);
    auto read = [&](int from, int to) {
        for (int i = from; i <= to; ++i) ReadField(f[i], Items[static_cast<size_t>(i)], i);
    };
    auto zero = [&](int from, int to) {
        for (int i = from; i <= to; ++i) ZeroField(f[i]);
    };
    // Fields these calls need whatever the line's length. The highest is 128, hence the minimum of
    // 129 fields; the numbers skipped here are handled by the optional groups below.
    read(0, 17);
    read(21, 113);
    read(117, 117);
    read(119, 119);
    read(121, 128);
    // Needs fields 2 and 3 already read. An open list is expanded so that the record holds real
    // course codes, while joListRead keeps whether the line said "" or "0".
    const bool open = r.JoList.empty() || r.JoList == "0";
    const std::string joListRead = r.JoList;
    if (open) GetDefaultJoList(r.TohyoArea, "0", r.JoList);

    // A group counts as present from its first field on; a line cut inside a
    // group reads the fields it has and clears the rest rather than reading
    // past its end.
    auto optional = [&](int need, int from, int to) {
        // need is the count at which the group's first field exists. With n = 134 and the group
        // 132 to 134, fields 132 and 133 are read and 134 is cleared. When the group is complete,
        // the last call has nothing to clear.
        if (n < need) return zero(from, to);
        read(from, std::min(to, n - 1));
        zero(n, to);
    };
    // At least 129 fields are certain by now, so these four calls read their groups in full; the
    // length decides only from field 129 on.
    optional(19, 18, 20);
    optional(115, 114, 116);
    optional(119, 118, 118);
    optional(119, 120, 120);
    if (n >= 131) read(129, 130);
    else zero(129, 130);
    // A line too short to name a slot gets the one selected now, as in Clear, and not 0.
    if (n >= 132) read(131, 131);
    else r.PatNo = SelectedPatNo();
    optional(133, 132, 134);
    // Kept local until the record is taken over: a later field may still throw, and the public
    // flag must not report a line that was refused.
    bool filled = false;
    if (n >= 136) {
        // Present but empty differs from absent: an empty field takes the default of the settings
        // and is reported, whereas a line that ends before it gets 0 without a report.
        if (Items[135].empty()) {
            r.TanshoRitsuKeisan = gConfig ? gConfig->TanshoRitsuKeisanDefault : 0;
            filled = true;
        } else {
            read(135, 135);
        }
    } else {
        r.TanshoRitsuKeisan = 0;
    }
    optional(137, 136, 139);
    optional(141, 140, 142);
    optional(144, 143, 143);
    optional(145, 144, 144);
    optional(146, 145, 152);
    // After the move the references in f point into an emptied record, so any further field work
    // belongs above this line.
    Rec = std::move(r);
    joListOpen_ = open;
    joListRead_ = joListRead;
    if (filled) TanshoRitsuKeisanFilled = true;
}

// Writes the full number of fields even if the parsed line was shorter. Values filled in while
// parsing, such as the selected slot, thereby become part of the text.
void TAutoHandleJoken::GetJokenLine(std::string& line) {
    TRefs f;
    MapFields(Rec, f);
    Items.assign(FieldCount, std::string());
    for (int i = 0; i < FieldCount; ++i) Items[static_cast<size_t>(i)] = WriteField(f[i]);
    // "All courses of the area" stays that rather than becoming today's list.
    if (joListOpen_) {
        // The comparison uses the present area. A line with area 1 and "0" holds "42434445" and is
        // written as "0" again; if the area is then set to 0 with the list unchanged, the texts
        // differ and the eight digits are written.
        std::string all;
        GetDefaultJoList(Rec.TohyoArea, "0", all);
        if (Rec.JoList == all) Items[3] = joListRead_;
    }
    line = JoinCommaText(Items);
}

// Only "0" is expanded. An empty list comes back empty, which is why SetJokenLine passes "0" for
// both forms of an open list. An area outside 0 to 3 returns the list as given.
void TAutoHandleJoken::GetDefaultJoList(int area, const std::string& list, std::string& result) {
    if (list != "0" || area < 0 || area > 3) {
        result = list;
        return;
    }
    result = DefaultJoLists[area];
}

// Compares the number of courses only, not which ones, so the caller must count distinct courses
// of that same area.
bool TAutoHandleJoken::IsAllJo(int area, int count) {
    switch (area) {
    case 0: return count == 10;
    case 1: return count == 4;
    case 2: return count == 11;
    case 3: return count == 15;
    default: return false;
    }
}

// Bounds are stored one by one, so when a text is out of range and throws, those before it are
// already new and the rest still old.
void TAutoHandleJoken::CalcRange() {
    const _AutoHandleJokenRec& r = Rec;
    RaceNoFrom = static_cast<uint8_t>(Bound(r.RaceNo1, 0, 255));
    RaceNoTo = static_cast<uint8_t>(Bound(r.RaceNo2, 99, 255));

    // With range off the first text is the single value wanted, and 0 or empty means no
    // restriction. For the distance, "1600" gives 1600 to 1600, an empty text 0 to 9999, and a
    // range of "1600" with an empty end 1600 to 9999.
    auto exact = [](bool range, const std::string& t1, const std::string& t2, int64_t defTo, int64_t max,
                    auto& from, auto& to) {
        using T = std::remove_reference_t<decltype(from)>;
        if (range) {
            from = static_cast<T>(Bound(t1, 0, max));
            to = static_cast<T>(Bound(t2, defTo, max));
            return;
        }
        int64_t v = Bound(t1, 0, max);
        from = static_cast<T>(v);
        to = static_cast<T>(v != 0 ? v : defTo);
    };
    exact(r.KyoriRange, r.Kyori1, r.Kyori2, 9999, 65535, KyoriFrom, KyoriTo);
    exact(r.TosuRange, r.Tosu1, r.Tosu2, 99, 255, TosuFrom, TosuTo);

    // With range off the first text stays a lower bound and the upper one is fixed at 101, unlike
    // exact, where it would become both ends.
    auto rate = [](bool range, const std::string& t1, const std::string& t2, uint8_t& from, uint8_t& to) {
        from = static_cast<uint8_t>(Bound(t1, 0, 255));
        to = static_cast<uint8_t>(range ? Bound(t2, 101, 255) : 101);
    };
    rate(r.JusokuRitsuRange, r.JusokuRitsu1, r.JusokuRitsu2, JusokuRitsuFrom, JusokuRitsuTo);
    rate(r.HatsuSyussoRitsuRange, r.HatsuSyussoRitsu1, r.HatsuSyussoRitsu2, HatsuSyussoRitsuFrom, HatsuSyussoRitsuTo);
    rate(r.YasumiakeRitsuRange, r.YasumiakeRitsu1, r.YasumiakeRitsu2, YasumiakeRitsuFrom, YasumiakeRitsuTo);
    rate(r.HatsuTrackRitsuRange, r.HatsuTrackRitsu1, r.HatsuTrackRitsu2, HatsuTrackRitsuFrom, HatsuTrackRitsuTo);
    rate(r.HatsuKyoriRitsuRange, r.HatsuKyoriRitsu1, r.HatsuKyoriRitsu2, HatsuKyoriRitsuFrom, HatsuKyoriRitsuTo);
    rate(r.HatsuCourseRitsuRange, r.HatsuCourseRitsu1, r.HatsuCourseRitsu2, HatsuCourseRitsuFrom, HatsuCourseRitsuTo);
    rate(r.HatsuBabaJotaiRitsuRange, r.HatsuBabaJotaiRitsu1, r.HatsuBabaJotaiRitsu2, HatsuBabaJotaiRitsuFrom,
         HatsuBabaJotaiRitsuTo);
}

// The head count, the going switches and the seven rates do not enter the query, so a returned row
// has not been tested against them.
void TAutoHandleJoken::GetRaceSql(TStatement& st, TDateTime day) {
    CalcRange();
    std::vector<std::pair<std::string, TDbValue>> params;
    // The text is fixed; every value is a parameter.
    std::string sql = "SELECT * FROM \"レース詳細\" WHERE \"開催年月日\" = :Day";
    params.emplace_back("Day", day);

    // Takes two characters per course and drops repeats: "010102" gives 01 and 02. A single
    // leftover character is ignored, so the list "0" yields no code at all.
    std::vector<std::string> codes;
    for (size_t i = 0; i + 2 <= Rec.JoList.size(); i += 2) {
        std::string code = Rec.JoList.substr(i, 2);
        bool seen = false;
        for (const std::string& c : codes) seen = seen || c == code;
        if (!seen) codes.push_back(code);
    }
    // Without codes the clause is left out, because an empty IN list is not valid standard SQL;
    // races of every course then qualify.
    if (!codes.empty()) {
        sql += " AND \"競馬場コード\" IN (";
        for (size_t i = 0; i < codes.size(); ++i) {
            std::string name = "Jo" + std::to_string(i);
            sql += (i ? ", :" : ":") + name;
            params.emplace_back(name, codes[i]);
        }
        sql += ")";
    }
    sql += " AND \"レース番号\" BETWEEN :RaceNoFrom AND :RaceNoTo";
    params.emplace_back("RaceNoFrom", RaceNoFrom);
    params.emplace_back("RaceNoTo", RaceNoTo);
    // The code ranges are constants of the statement and need no parameters. Any Track other than
    // 1 to 3 sets no restriction.
    switch (Rec.Track) {
    case 1: sql += " AND \"トラックコード\" BETWEEN 10 AND 22"; break;
    case 2: sql += " AND \"トラックコード\" IN (23, 24, 25, 26, 29)"; break;
    case 3: sql += " AND \"トラックコード\" >= 51"; break;
    default: break;
    }
    sql += " AND \"距離\" BETWEEN :KyoriFrom AND :KyoriTo";
    params.emplace_back("KyoriFrom", KyoriFrom);
    params.emplace_back("KyoriTo", KyoriTo);
    // In this and the next two filters 0 means no restriction, so a code of 0 cannot itself be
    // searched for.
    if (Rec.ShubetsuCode != 0) {
        sql += " AND \"競走種別コード\" = :ShubetsuCode";
        params.emplace_back("ShubetsuCode", Rec.ShubetsuCode);
    }
    if (Rec.JokenCode != 0) {
        sql += " AND \"競走条件コード最若年条件\" = :JokenCode";
        params.emplace_back("JokenCode", Rec.JokenCode);
    }
    if (Rec.JuryoCode != 0) {
        sql += " AND \"重量種別コード\" = :JuryoCode";
        params.emplace_back("JuryoCode", Rec.JuryoCode);
    }
    // The course breaks ties between races that start at the same time, which keeps their order
    // repeatable.
    sql += " ORDER BY \"発走時刻\", \"競馬場コード\"";
    // The text must be in place and old parameters gone before binding. Each name in params has
    // its placeholder in the text above; adding a filter means adding both.
    st.SetSQL(sql);
    st.ClearParams();
    for (const auto& [name, value] : params) st.SetParam(name, value);
}

// Empty texts mean 0 and 999. With the range off, a first text of "15" passes 15 and everything
// above it.
bool TAutoHandleJoken::MatchTekichuRitsu(double x) const {
    return InHalfOpen(x, Rec.TekichuRitsu1, Rec.TekichuRitsu2, Rec.TekichuRitsuRange, 0, 999);
}

// HeikinTekichuRitsuEnabled is not consulted here; the caller decides whether the test applies.
bool TAutoHandleJoken::MatchHeikinTekichuRitsu(double x, double average) const {
    return InFactorRange(x, average, Rec.HeikinTekichuRitsuKeisu1, Rec.HeikinTekichuRitsuKeisu2,
                         Rec.HeikinTekichuRitsuRange, 999999);
}

bool TAutoHandleJoken::MatchKitaichi(double x) const {
    return InHalfOpen(x, Rec.Kitaichi1, Rec.Kitaichi2, Rec.KitaichiRange, 0, 999999);
}

// An empty lower text admits negative values down to -9999, where the other tests start at 0.
bool TAutoHandleJoken::MatchHyoukachi(double x) const {
    return InHalfOpen(x, Rec.Hyoukachi1, Rec.Hyoukachi2, Rec.HyoukachiRange, -9999, 99999);
}

bool TAutoHandleJoken::MatchOdds(double x) const {
    // Odds are compared at four decimals, so 1.7 read from a table equals the bound "1.7".
    const Currency v = Currency::FromDouble(x);
    // Odds that are zero at this precision never match, even with no lower bound set.
    if (v.Raw == 0) return false;
    if (v < Currency::FromDouble(DecOr(Rec.Odds1, 0))) return false;
    // Unlike the other tests, the upper bound is included: a range of "1.5" to "3" admits 3.0.
    return !Rec.OddsRange || v <= Currency::FromDouble(DecOr(Rec.Odds2, 999999));
}

bool TAutoHandleJoken::MatchTekichuRitsuGokei(double x) const {
    return InHalfOpen(x, Rec.TekichuRitsuGokei1, Rec.TekichuRitsuGokei2, Rec.TekichuRitsuGokeiRange, 0, 999);
}

// Leaves TekichuRitsuGokeiTHTREnabled to the caller. An empty second factor counts as 55, so with
// an average of 20 the range ends below 1100.
bool TAutoHandleJoken::MatchTekichuRitsuGokeiTHTR(double x, double average) const {
    return InFactorRange(x, average, Rec.TekichuRitsuGokeiTHTR1, Rec.TekichuRitsuGokeiTHTR2,
                         Rec.TekichuRitsuGokeiTHTRRange, 55);
}

bool TAutoHandleJoken::MatchKitaichiGokei(double x) const {
    return InHalfOpen(x, Rec.KitaichiGokei1, Rec.KitaichiGokei2, Rec.KitaichiGokeiRange, 0, 999999);
}

// Replaces the three class names based on prize money by those based on wins. The whole text must
// match, full-width digits included; any other name passes through unchanged.
void TAutoHandleJoken::GetClassName(const std::string& name, std::string& result) {
    if (name == "５００万円以下") result = "１勝クラス";
    else if (name == "１０００万円以下") result = "２勝クラス";
    else if (name == "１６００万円以下") result = "３勝クラス";
    else result = name;
}
