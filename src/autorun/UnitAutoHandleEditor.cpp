/*
 * Moves a condition between the editor's input snapshot and the record behind the working
 * condition. Storing writes one group of inputs into the record, runs that group's check straight
 * away and stops at the first failure, so the order of the steps is also the order in which the
 * user meets the warnings. Loading runs the other way without checks and turns stored codes back
 * into combo positions. Both directions share two tables of member pointers, so a rate or frame
 * row has its fields named in one place.
 */
#include "autorun/UnitAutoHandleEditor.h"

#include <algorithm>

#include "app/ClassConfig.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/UnitAutoHandleCheck.h"
#include "index/ClassSisu.h"
#include "platform/UiServices.h"

namespace {

// Strips control characters as well as blanks from both ends. The cast matters: bytes of Japanese
// text can be negative as plain char and would then count as blanks. A full-width space is kept.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

void Warn(const char* message) { UiServices().MessageBox(message, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK); }

// Shows no message, since the check or Warn has done so before; it lets a caller name the focus
// and return -900 in one statement.
int Fail(TEditorFailure& failure, TEditorFocus focus) {
    failure.Focus = focus;
    return -900;
}

// The rate rows' fields of the record, in the editor's order.
struct TRitsuFields {
    bool _AutoHandleJokenRec::*Range;
    std::string _AutoHandleJokenRec::*Lower;
    std::string _AutoHandleJokenRec::*Upper;
    int (*Check)(const _AutoHandleJokenRec&);
};
// The position in this table is also the index into v.Ritsu and the number reported in
// failure.Ritsu, so the order has to match the editor's rate rows.
const std::array<TRitsuFields, EditorRitsuCount> RitsuFields = {{
    {&_AutoHandleJokenRec::JusokuRitsuRange, &_AutoHandleJokenRec::JusokuRitsu1, &_AutoHandleJokenRec::JusokuRitsu2,
     CheckJusokuRitsu},
    {&_AutoHandleJokenRec::HatsuSyussoRitsuRange, &_AutoHandleJokenRec::HatsuSyussoRitsu1,
     &_AutoHandleJokenRec::HatsuSyussoRitsu2, CheckHatsuSyussoRitsu},
    {&_AutoHandleJokenRec::YasumiakeRitsuRange, &_AutoHandleJokenRec::YasumiakeRitsu1,
     &_AutoHandleJokenRec::YasumiakeRitsu2, CheckYasumiakeRitsu},
    {&_AutoHandleJokenRec::HatsuTrackRitsuRange, &_AutoHandleJokenRec::HatsuTrackRitsu1,
     &_AutoHandleJokenRec::HatsuTrackRitsu2, CheckHatsuTrackRitsu},
    {&_AutoHandleJokenRec::HatsuKyoriRitsuRange, &_AutoHandleJokenRec::HatsuKyoriRitsu1,
     &_AutoHandleJokenRec::HatsuKyoriRitsu2, CheckHatsuKyoriRitsu},
    {&_AutoHandleJokenRec::HatsuCourseRitsuRange, &_AutoHandleJokenRec::HatsuCourseRitsu1,
     &_AutoHandleJokenRec::HatsuCourseRitsu2, CheckHatsuCourseRitsu},
    {&_AutoHandleJokenRec::HatsuBabaJotaiRitsuRange, &_AutoHandleJokenRec::HatsuBabaJotaiRitsu1,
     &_AutoHandleJokenRec::HatsuBabaJotaiRitsu2, CheckHatsuBabaJotaiRitsu},
}};

// The frame's plain rows and their fields of the record.
struct TFrameFields {
    TJokenRow Row;
    bool _AutoHandleJokenRec::*Range;
    std::string _AutoHandleJokenRec::*Lower;
    std::string _AutoHandleJokenRec::*Upper;
};
// StoreEditorJoken addresses these entries by number, 0 to 7, and pairs each with its check there;
// moving an entry would run the wrong check on it. Loading goes by Row and does not depend on the
// order.
const std::array<TFrameFields, 8> FrameFields = {{
    {TJokenRow::TekichuRitsu, &_AutoHandleJokenRec::TekichuRitsuRange, &_AutoHandleJokenRec::TekichuRitsu1,
     &_AutoHandleJokenRec::TekichuRitsu2},
    {TJokenRow::Kitaichi, &_AutoHandleJokenRec::KitaichiRange, &_AutoHandleJokenRec::Kitaichi1,
     &_AutoHandleJokenRec::Kitaichi2},
    {TJokenRow::Hyoukachi, &_AutoHandleJokenRec::HyoukachiRange, &_AutoHandleJokenRec::Hyoukachi1,
     &_AutoHandleJokenRec::Hyoukachi2},
    {TJokenRow::Odds, &_AutoHandleJokenRec::OddsRange, &_AutoHandleJokenRec::Odds1, &_AutoHandleJokenRec::Odds2},
    {TJokenRow::HeikinTekichuRitsu, &_AutoHandleJokenRec::HeikinTekichuRitsuRange,
     &_AutoHandleJokenRec::HeikinTekichuRitsuKeisu1, &_AutoHandleJokenRec::HeikinTekichuRitsuKeisu2},
    {TJokenRow::TekichuRitsuGokei, &_AutoHandleJokenRec::TekichuRitsuGokeiRange,
     &_AutoHandleJokenRec::TekichuRitsuGokei1, &_AutoHandleJokenRec::TekichuRitsuGokei2},
    {TJokenRow::TekichuRitsuGokeiTHTR, &_AutoHandleJokenRec::TekichuRitsuGokeiTHTRRange,
     &_AutoHandleJokenRec::TekichuRitsuGokeiTHTR1, &_AutoHandleJokenRec::TekichuRitsuGokeiTHTR2},
    {TJokenRow::KitaichiGokei, &_AutoHandleJokenRec::KitaichiGokeiRange, &_AutoHandleJokenRec::KitaichiGokei1,
     &_AutoHandleJokenRec::KitaichiGokei2},
}};

// A position outside the list, -1 for no selection included, gives code 0 instead of reading past
// the end.
template <typename T, typename C>
T CodeAt(const std::vector<C>& codes, int item) {
    return item >= 0 && static_cast<size_t>(item) < codes.size() ? static_cast<T>(codes[static_cast<size_t>(item)])
                                                                  : T{};
}

// Both codes are widened to 64 bits, so lists and fields of different integer types compare by
// value. An unknown code gives 0, which cannot be told from a match on the first item; of
// duplicates the first wins.
template <typename C, typename V>
int PositionOf(const std::vector<C>& codes, V code, size_t searched) {
    const size_t n = std::min(searched, codes.size());
    for (size_t i = 0; i < n; ++i)
        if (static_cast<int64_t>(codes[i]) == static_cast<int64_t>(code)) return static_cast<int>(i);
    return 0;
}

// Text that does not parse counts as 0 without a warning. The caller keeps a separate flag for an
// empty box, because the number alone cannot show the difference.
Currency Factor(const std::string& text) {
    double v = 0;
    if (!AutoHandleNum::TryDec(Trim(text), v)) v = 0;
    return Currency::FromDouble(v);
}

}  // namespace

// Matters before storing: a race kind left at -1 would be stored as code 0, while position 0
// stores the code of the first item.
void SelectFirstItems(TAutoHandleEditorValues& v) {
    for (int* item : {&v.Jomei, &v.Track, &v.Shubetsu, &v.Joken, &v.Juryo, &v.TanshoRitsuKeisan})
        if (*item < 0) *item = 0;
}

// The record is filled in place. After -900 it holds the groups up to and including the failed
// one, and the later fields are as Clear left them, so it is not a complete condition.
int StoreEditorJoken(const TAutoHandleEditorValues& v, const TAutoHandleEditorCodes& codes, const TSisu& sisu,
                     TAutoHandleJoken& joken, TEditorFailure& failure) {
    failure = {};
    joken.Clear();
    _AutoHandleJokenRec& r = joken.Rec;
    r.TohyoArea = v.TohyoArea;
    if (CheckTohyoArea(r) != 0) return Fail(failure, TEditorFocus::TohyoArea);
    // Clamped before the narrowing cast, as -1 would otherwise become 255. The other combo
    // positions below are treated the same way.
    r.Track = static_cast<uint8_t>(std::max(0, v.Track));
    r.Kyori1 = Trim(v.Kyori.Lower);
    r.Kyori2 = Trim(v.Kyori.Upper);
    r.KyoriRange = v.Kyori.Range;
    if (CheckKyori(r) != 0) return Fail(failure, TEditorFocus::Kyori1);
    r.BabaJotai1 = v.BabaJotai[0];
    r.BabaJotai2 = v.BabaJotai[1];
    r.BabaJotai3 = v.BabaJotai[2];
    r.BabaJotai4 = v.BabaJotai[3];
    if (CheckBabaJotai(r) != 0) return Fail(failure, TEditorFocus::None);
    // Code and visible text are stored side by side, but loading finds the combo position from the
    // code alone.
    r.ShubetsuCode = CodeAt<uint8_t>(codes.Shubetsu, v.Shubetsu);
    r.ShubetsuName = v.ShubetsuText;
    r.JokenCode = CodeAt<uint16_t>(codes.Joken, v.Joken);
    r.JokenName = v.JokenText;
    r.JuryoCode = CodeAt<uint8_t>(codes.Juryo, v.Juryo);
    r.JuryoName = v.JuryoText;
    r.Tosu1 = Trim(v.Tosu.Lower);
    r.Tosu2 = Trim(v.Tosu.Upper);
    r.TosuRange = v.Tosu.Range;
    if (CheckTosu(r) != 0) return Fail(failure, TEditorFocus::Tosu1);
    for (size_t i = 0; i < RitsuFields.size(); ++i) {
        const TRitsuFields& f = RitsuFields[i];
        r.*f.Lower = Trim(v.Ritsu[i].Lower);
        r.*f.Upper = Trim(v.Ritsu[i].Upper);
        r.*f.Range = v.Ritsu[i].Range;
        if (f.Check(r) != 0) {
            // Ritsu1 stands for all seven rows, so the row number has to go with it: a failure in
            // the third row reports 2.
            failure.Ritsu = static_cast<int>(i);
            return Fail(failure, TEditorFocus::Ritsu1);
        }
    }
    r.RaceNo1 = Trim(v.RaceNo1);
    r.RaceNo2 = Trim(v.RaceNo2);
    if (CheckRaceNo(r) != 0) return Fail(failure, TEditorFocus::RaceNo1);
    // The record counts bet types from 1 and the combo from 0. No selection, -1, becomes 0 and is
    // left to the check; loading subtracts the 1 again.
    r.Kakeshiki = v.Kakeshiki + 1;
    if (CheckKakeshiki(r) != 0) return Fail(failure, TEditorFocus::Kakeshiki);

    // The frame's rows in the editor's order, each with its check.
    auto frame = [&](size_t i, bool trim, int (*check)(const _AutoHandleJokenRec&)) {
        const TFrameFields& f = FrameFields[i];
        const TJokenBounds& b = v.Frame.Row(f.Row);
        // Rows 4 and 6 are stored as typed, blanks included; the other six are trimmed.
        r.*f.Lower = trim ? Trim(b.Lower) : b.Lower;
        r.*f.Upper = trim ? Trim(b.Upper) : b.Upper;
        r.*f.Range = b.Range;
        if (check(r) == 0) return true;
        failure.FrameField = JokenField(f.Row, false);
        Fail(failure, TEditorFocus::Frame);
        return false;
    };
    // The || stops at the first row that fails, so later rows are neither stored nor checked and
    // only one warning appears.
    if (!frame(0, true, CheckTekichuRitsu) || !frame(1, true, CheckKitaichi) || !frame(2, true, CheckHyoukachi) ||
        !frame(3, true, CheckOdds))
        return -900;
    // Stored ahead of its row, because the check gets the whole record and would otherwise see the
    // value Clear left. The THTR switch below follows the same order.
    r.HeikinTekichuRitsuEnabled = v.Frame.HeikinTekichuRitsuEnabled;
    if (!frame(4, false, CheckHeikinTekichuRitsu) || !frame(5, true, CheckTekichuRitsuGokei)) return -900;
    r.TekichuRitsuGokeiTHTREnabled = v.Frame.TekichuRitsuGokeiTHTREnabled;
    if (!frame(6, false, CheckTekichuRitsuGokeiTHTR) || !frame(7, true, CheckKitaichiGokei)) return -900;

    r.HaibunKubun = static_cast<uint8_t>(v.Haibun == 1 ? 1 : v.Haibun == 2 ? 2 : 0);
    r.HaibunKingaku = v.HaibunKingaku;
    if (CheckHaibunKingaku(r) != 0) return Fail(failure, TEditorFocus::HaibunKingaku);

    // The index is taken from the combo's text, not from v.Sisu, so the snapshot must carry the
    // texts. This first code only serves the test against area and course; the code stored below
    // comes from a second lookup.
    const std::string code = sisu.GetSisuCodeByComboText(v.SisuText);
    if (!sisu.IsSisuForArea(v.TohyoAreaText, v.JomeiText, code)) {
        Warn("選択されている指数が不正です");
        return Fail(failure, TEditorFocus::SisuCode);
    }
    r.SisuCode = sisu.GetSisuCodeForKeibajo(v.SisuText);

    r.OddsKubun = static_cast<uint8_t>(std::max(0, v.OddsKubun));
    r.TekichuRitsuChoseiOption = static_cast<uint8_t>(std::max(0, v.ChoseiOption));
    // An empty box gives 0 with its Empty flag set, a typed "0" gives 0 with the flag clear, and
    // loading can so show a blank or a number again.
    r.TekichuRitsuGensanKeisu = Factor(v.GensanKeisu);
    r.TekichuRitsuChoseiKeisu = Factor(v.ChoseiKeisu);
    r.TekichuRitsuGensanKeisuEmpty = Trim(v.GensanKeisu).empty();
    r.TekichuRitsuChoseiKeisuEmpty = Trim(v.ChoseiKeisu).empty();
    r.TanshoRitsuKeisan = static_cast<uint8_t>(std::max(0, v.TanshoRitsuKeisan));
    r.HoseiNyuryoku = v.HoseiNyuryoku;
    r.JogenKingaku = v.JogenKingaku;
    if (CheckJogenKingaku(r) != 0) return Fail(failure, TEditorFocus::JogenKingaku);
    r.JogenKingakuKubun = static_cast<uint8_t>(v.JogenKingakuKubun == 1 ? 1 : 0);

    // Areas 1 to 3 get account 1 whatever the combo shows, and CheckPatNo is skipped. Elsewhere
    // position 2 is stored as account 3, and no selection as 0, which goes to the check.
    if (v.TohyoArea >= 1 && v.TohyoArea <= 3) {
        r.PatNo = 1;
    } else {
        r.PatNo = static_cast<uint8_t>(std::max(0, v.PatNo + 1));
        if (CheckPatNo(r) != 0) return Fail(failure, TEditorFocus::PatNo);
    }
    r.Hoshiki = static_cast<uint8_t>(std::max(0, v.Hoshiki));
    return 0;
}

// Jomei and the text members of the combos keep their defaults here. StoreEditorJoken reads
// several of those texts, so they have to be filled from the combos before the result is stored
// again.
TAutoHandleEditorValues EditorValuesOf(const _AutoHandleJokenRec& r, const TAutoHandleEditorCodes& codes, TSisu* sisu,
                                       int areaCount) {
    TAutoHandleEditorValues v;
    v.TohyoArea = r.TohyoArea >= 0 && r.TohyoArea < areaCount ? r.TohyoArea : 0;
    v.Track = r.Track;
    v.Kyori = {r.Kyori1, r.Kyori2, r.KyoriRange};
    v.BabaJotai = {r.BabaJotai1, r.BabaJotai2, r.BabaJotai3, r.BabaJotai4};
    // The last argument limits the search to the leading items; a code found only beyond them
    // shows the first item. A shorter list is fine, as PositionOf takes the smaller length.
    v.Shubetsu = PositionOf(codes.Shubetsu, r.ShubetsuCode, 12);
    v.Joken = PositionOf(codes.Joken, r.JokenCode, 31);
    v.Juryo = PositionOf(codes.Juryo, r.JuryoCode, 5);
    v.Tosu = {r.Tosu1, r.Tosu2, r.TosuRange};
    for (size_t i = 0; i < RitsuFields.size(); ++i) {
        const TRitsuFields& f = RitsuFields[i];
        v.Ritsu[i] = {r.*f.Lower, r.*f.Upper, r.*f.Range};
    }
    v.RaceNo1 = r.RaceNo1;
    v.RaceNo2 = r.RaceNo2;
    v.Kakeshiki = r.Kakeshiki - 1;
    for (const TFrameFields& f : FrameFields) v.Frame.Row(f.Row) = {r.*f.Lower, r.*f.Upper, r.*f.Range};
    v.Frame.HeikinTekichuRitsuEnabled = r.HeikinTekichuRitsuEnabled;
    v.Frame.TekichuRitsuGokeiTHTREnabled = r.TekichuRitsuGokeiTHTREnabled;
    v.Haibun = r.HaibunKubun <= 2 ? r.HaibunKubun : 0;
    v.HaibunKingaku = r.HaibunKingaku;
    v.Sisu = sisu ? sisu->GetSisuComboIndex(r.SisuCode) : 0;
    v.OddsKubun = r.OddsKubun;
    v.ChoseiOption = r.TekichuRitsuChoseiOption;
    v.GensanKeisu = r.TekichuRitsuGensanKeisuEmpty ? "" : r.TekichuRitsuGensanKeisu.ToString();
    v.ChoseiKeisu = r.TekichuRitsuChoseiKeisuEmpty ? "" : r.TekichuRitsuChoseiKeisu.ToString();
    v.TanshoRitsuKeisan = r.TanshoRitsuKeisan;
    v.HoseiNyuryoku = r.HoseiNyuryoku;
    v.JogenKingaku = r.JogenKingaku;
    v.JogenKingakuKubun = r.JogenKingakuKubun;
    // Account 0 becomes -1, an empty selection.
    v.PatNo = r.PatNo - 1;
    v.Hoshiki = r.Hoshiki;
    return v;
}

TTaishoBaSetting TaishoBaSettingOf(const _AutoHandleJokenRec& r) {
    // One mapping serves all seven rules, so a field added to a rule needs a single line here.
    auto group = [](const TTaishoBaRule& rule) {
        TTaishoBaGroup g;
        g.RankFrom = rule.RuleNumOrder1;
        g.RankTo = rule.RuleNumOrder2;
        g.RitsuKubun = rule.RitsuKubun;
        g.RitsuFrom = rule.Ritsu1;
        g.RitsuTo = rule.Ritsu2;
        g.Heikin = rule.HeikinTekichuRitsu;
        g.KeisuFrom = rule.HeikinTekichuRitsuKeisu1;
        g.KeisuTo = rule.HeikinTekichuRitsuKeisu2;
        g.KitaichiFrom = rule.TanshoKitaichi1;
        g.KitaichiTo = rule.TanshoKitaichi2;
        return g;
    };
    TTaishoBaSetting s;
    s.TsuJo = group(r.TsuJo);
    s.Jiku = group(r.NagashiJiku);
    s.Aite = group(r.NagashiAite);
    s.NagashiMulti = r.NagashiMulti;
    s.Box = group(r.Box);
    s.Frm = {group(r.Frm1), group(r.Frm2), group(r.Frm3)};
    return s;
}

// Everything but the win-rate formula comes from the struct's own initial values. The configured
// formula is capped at position 5, so a setting of 7 gives 5; without a configuration it is 0.
TAutoHandleEditorValues ClearedEditorValues(const TConfig* config) {
    TAutoHandleEditorValues v;
    v.TanshoRitsuKeisan = config ? std::min<int>(config->TanshoRitsuKeisanDefault, 5) : 0;
    return v;
}

// Works on the record's numbering, item plus 1. Item 6 is type 7: refused for composition 1,
// accepted for 2 and 3. With composition 0 and any flag but 1 nothing is refused, not even a
// missing selection.
const char* KakeshikiHoshikiRefusal(int kakeshikiItem, int hoshiki, int flag) {
    const int k = kakeshikiItem + 1;
    if (flag == 1 && hoshiki == 0 && k != 1 && k != 2) return "単勝・複勝のいずれかで使用可能です";
    if (hoshiki == 1 && k != 4 && k != 5 && k != 6 && k != 8) return "馬連・ワイド・馬単・３連単のいずれかで使用可能です。";
    if ((hoshiki == 2 || hoshiki == 3) && (k < 4 || k > 8))
        return "馬連・ワイド・馬単・３連複・３連単のいずれかで使用可能です。";
    return nullptr;
}

bool IsShuryoJokenText(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // Ten digits against ten digits compare as text just as they do as numbers: "2147483648" fails
    // on its last digit. Leading zeros count towards the length, so eleven characters are refused
    // even when the value is 1.
    return text.size() < 10 || text <= "2147483647";
}

// The test comes first because stoll would throw on empty or non-numeric text.
int64_t ShuryoJokenValue(const std::string& text) { return IsShuryoJokenText(text) ? std::stoll(text) : 0; }
