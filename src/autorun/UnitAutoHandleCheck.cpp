/*
 * Validates one betting condition of the automatic mode and turns its fields into display text.
 * CheckAutoHandleJoken runs the single checks in a fixed order and stops at the first that fails;
 * a failing check has by then shown its own warning box and returns a nonzero code. Bounds are
 * held as text, and the helpers replace text that does not parse with the open end of the range.
 * Numbers too large for their field raise ERangeError instead of a warning, so callers meet two
 * kinds of failure. The text getters do not depend on the checks having run, and GetJoListText is
 * the one that may change the record.
 */
#include "autorun/UnitAutoHandleCheck.h"

#include <initializer_list>

#include "app/ClassConfig.h"
#include "app/UnitGeneralCodes.h"
#include "index/ClassSisu.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"

namespace {
using AutoHandleNum::TryDec;
using AutoHandleNum::TryInt;

// Must stay nonzero: 0 means passed, and CheckAutoHandleJoken stops on anything else.
constexpr int Invalid = -900;

// Shows the warning and hands back the failure code in one expression, so a check can end in
// "condition ? 0 : Fail(...)" and the box appears only when the condition is false.
int Fail(const char* message) {
    UiServices().MessageBox(message, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
    return Invalid;
}

// An integer bound; beyond the width it is read in (or negative) is a range error.
int64_t IntOr(const std::string& text, int64_t def, int64_t max) {
    int64_t v = 0;
    // Text that does not parse counts as no bound given and is not reported; only a number that
    // parses can reach the range error below. With a maximum of 255, "300" throws, while
    // unparsable text gives def.
    if (!TryInt(text, v)) return def;
    if (v < 0 || v > max) throw ERangeError("Condition value out of range: " + text);
    return v;
}

// Unlike IntOr this has no range test of its own and never throws a range error; the caller
// compares the result with its limits.
double DecOr(const std::string& text, double def) {
    double v = 0;
    return TryDec(text, v) ? v : def;
}

// "*" is the display form of no restriction, so it counts as not given, just like blank.
bool Given(const std::string& text) { return !text.empty() && text != "*"; }

// Distance and runners: a single value is an exact one.
int CheckExact(bool range, const std::string& t1, const std::string& t2, int64_t defHi, int64_t max,
               const char* message) {
    const int64_t lo = IntOr(t1, 0, max);
    // Outside range mode the upper bound follows the lower one only if that was given. For the
    // distance, "1600" alone means 1600 to 1600, a blank field means 0 to 9999, and in range mode
    // "1600" with a blank upper bound means 1600 to 9999.
    const int64_t hi = range ? IntOr(t2, defHi, max) : (Given(t1) ? lo : defHi);
    return hi >= lo ? 0 : Fail(message);
}

// Whole percentages with an exclusive upper bound, hence the 101: it lets 100 itself fall inside
// the range. A single value is a minimum, so "80" means 80 up to 101. Equal bounds such as 80 and
// 80 describe an empty range and fail.
int CheckRate(bool range, const std::string& t1, const std::string& t2, const char* message) {
    const int64_t lo = IntOr(t1, 0, 65535);
    const int64_t hi = range ? IntOr(t2, 101, 65535) : 101;
    return lo <= 100 && hi <= 101 && lo < hi ? 0 : Fail(message);
}

// lower in [minLo, maxLo], upper in [minLo, maxHi], lower < upper; the upper
// bound outside range mode is defHi.
int CheckHalfOpen(bool range, const std::string& t1, const std::string& t2, double minLo, double maxLo,
                  double maxHi, const char* message) {
    // A blank lower bound becomes minLo and a blank upper bound maxHi, so blank fields pass. maxHi
    // lies one above maxLo in the calls here, which keeps the largest lower bound usable: with
    // limits 0, 100 and 101, a lone "100" gives 100 < 101 and passes.
    const double lo = DecOr(t1, minLo);
    const double hi = range ? DecOr(t2, maxHi) : maxHi;
    return lo >= minLo && lo <= maxLo && hi >= minLo && hi <= maxHi && lo < hi ? 0 : Fail(message);
}

// Text for conditions where a single value is a minimum: "10" alone reads "10～". In range mode a
// blank side stays blank, so an upper bound of 20 alone reads "～20"; only two blanks become "*".
std::string RateText(bool range, const std::string& lo, const std::string& hi) {
    if (range) return lo.empty() && hi.empty() ? "*" : lo + "～" + hi;
    return lo.empty() ? "*" : lo + "～";
}

// The position in the list is the stored code, so the order of the texts at each call must match
// the codes. A code outside the list gives an empty string instead of reading past the end.
std::string Pick(int64_t v, std::initializer_list<const char*> texts) {
    if (v < 0 || v >= static_cast<int64_t>(texts.size())) return "";
    return texts.begin()[v];
}
}  // namespace

// A negative area means none has been chosen; 0 is a valid area.
int CheckTohyoArea(const _AutoHandleJokenRec& r) {
    return r.TohyoArea >= 0 ? 0 : Fail("投票場所が指定されていません");
}

int CheckKyori(const _AutoHandleJokenRec& r) {
    return CheckExact(r.KyoriRange, r.Kyori1, r.Kyori2, 9999, 65535, "距離の指定が不正です");
}

// At least one of the four track states must be ticked, since with none the condition could match
// no race.
int CheckBabaJotai(const _AutoHandleJokenRec& r) {
    return r.BabaJotai1 || r.BabaJotai2 || r.BabaJotai3 || r.BabaJotai4
               ? 0
               : Fail("対象となる馬場状態が一つも指定されていません");
}

int CheckTosu(const _AutoHandleJokenRec& r) {
    return CheckExact(r.TosuRange, r.Tosu1, r.Tosu2, 99, 255, "頭数の指定が不正です");
}

int CheckJusokuRitsu(const _AutoHandleJokenRec& r) {
    return CheckRate(r.JusokuRitsuRange, r.JusokuRitsu1, r.JusokuRitsu2, "充足率の指定が不正です");
}
int CheckHatsuSyussoRitsu(const _AutoHandleJokenRec& r) {
    return CheckRate(r.HatsuSyussoRitsuRange, r.HatsuSyussoRitsu1, r.HatsuSyussoRitsu2,
                     "初出走頭数率の指定が不正です");
}
int CheckYasumiakeRitsu(const _AutoHandleJokenRec& r) {
    return CheckRate(r.YasumiakeRitsuRange, r.YasumiakeRitsu1, r.YasumiakeRitsu2, "休み明け頭数率の指定が不正です");
}
int CheckHatsuTrackRitsu(const _AutoHandleJokenRec& r) {
    return CheckRate(r.HatsuTrackRitsuRange, r.HatsuTrackRitsu1, r.HatsuTrackRitsu2,
                     "初トラック頭数率の指定が不正です");
}
int CheckHatsuKyoriRitsu(const _AutoHandleJokenRec& r) {
    return CheckRate(r.HatsuKyoriRitsuRange, r.HatsuKyoriRitsu1, r.HatsuKyoriRitsu2, "初距離頭数率の指定が不正です");
}
int CheckHatsuCourseRitsu(const _AutoHandleJokenRec& r) {
    return CheckRate(r.HatsuCourseRitsuRange, r.HatsuCourseRitsu1, r.HatsuCourseRitsu2,
                     "初コース頭数率の指定が不正です");
}
int CheckHatsuBabaJotaiRitsu(const _AutoHandleJokenRec& r) {
    return CheckRate(r.HatsuBabaJotaiRitsuRange, r.HatsuBabaJotaiRitsu1, r.HatsuBabaJotaiRitsu2,
                     "初馬場状態率の指定が不正です");
}

int CheckRaceNo(const _AutoHandleJokenRec& r) {
    // Blank fields widen to races 1 to 12. The limit of 255 only separates the two failures: 13
    // parses and gets the warning below, 256 throws in IntOr. Equal bounds are allowed and select
    // a single race.
    const int64_t first = IntOr(r.RaceNo1, 1, 255);
    const int64_t last = IntOr(r.RaceNo2, 12, 255);
    return first >= 1 && first <= 12 && last >= 1 && last <= 12 && last >= first ? 0
                                                                                   : Fail("レース番号の指定が不正です");
}

int CheckKakeshiki(const _AutoHandleJokenRec& r) {
    return r.Kakeshiki > 0 ? 0 : Fail("馬券種類が指定されていません");
}

int CheckTekichuRitsu(const _AutoHandleJokenRec& r) {
    return CheckHalfOpen(r.TekichuRitsuRange, r.TekichuRitsu1, r.TekichuRitsu2, 0, 100, 101,
                         "的中率の指定が不正です");
}

int CheckKitaichi(const _AutoHandleJokenRec& r) {
    // The one bounded condition here that may not be left open. Without this test two blank fields
    // would become 0 to 1000000 and pass.
    if (!Given(r.Kitaichi1) && !Given(r.Kitaichi2)) return Fail("期待値の指定は必須です");
    return CheckHalfOpen(r.KitaichiRange, r.Kitaichi1, r.Kitaichi2, 0, 999999, 1000000, "期待値の指定が不正です");
}

int CheckHyoukachi(const _AutoHandleJokenRec& r) {
    return CheckHalfOpen(r.HyoukachiRange, r.Hyoukachi1, r.Hyoukachi2, -9999, 99999, 100000,
                         "評価値の指定が不正です");
}

int CheckOdds(const _AutoHandleJokenRec& r) {
    // Odds ranges are closed, so equal bounds are a valid range.
    const double lo = DecOr(r.Odds1, 0);
    // As with distance, a single value is exact: "3.5" gives 3.5 to 3.5, while blank leaves the
    // range open up to 999999.
    const double hi = r.OddsRange ? DecOr(r.Odds2, 999999) : (Given(r.Odds1) ? lo : 999999);
    return lo >= 0 && lo <= 999999 && hi >= 0 && hi <= 999999 && lo <= hi ? 0 : Fail("オッズの指定が不正です");
}

int CheckHeikinTekichuRitsu(const _AutoHandleJokenRec& r) {
    // A switched-off condition passes whatever its fields hold.
    if (!r.HeikinTekichuRitsuEnabled) return 0;
    const double f1 = DecOr(r.HeikinTekichuRitsuKeisu1, 0);
    bool ok = f1 >= 0 && f1 <= 999999;
    // The upper factor is read only in range mode. There it must be strictly greater than the
    // lower one, and blank stands for 1000000, one above the largest lower factor, so a lower
    // factor of 999999 still passes.
    if (ok && r.HeikinTekichuRitsuRange) {
        const double f2 = DecOr(r.HeikinTekichuRitsuKeisu2, 1000000);
        ok = f2 >= 0 && f2 <= 1000000 && f1 < f2;
    }
    return ok ? 0 : Fail("平均的中率の指定が不正です");
}

int CheckTekichuRitsuGokei(const _AutoHandleJokenRec& r) {
    return CheckHalfOpen(r.TekichuRitsuGokeiRange, r.TekichuRitsuGokei1, r.TekichuRitsuGokei2, 0, 300, 301,
                         "的中率合計の指定が不正です");
}

int CheckTekichuRitsuGokeiTHTR(const _AutoHandleJokenRec& r) {
    return CheckHalfOpen(r.TekichuRitsuGokeiTHTRRange, r.TekichuRitsuGokeiTHTR1, r.TekichuRitsuGokeiTHTR2, 0, 54, 55,
                         "的中率合計（単勝平均的中率×ｎ）の指定が不正です");
}

int CheckKitaichiGokei(const _AutoHandleJokenRec& r) {
    return CheckHalfOpen(r.KitaichiGokeiRange, r.KitaichiGokei1, r.KitaichiGokei2, 0, 999999, 1000000,
                         "期待値合計の指定が不正です");
}

int CheckHaibunKingaku(const _AutoHandleJokenRec& r) {
    int64_t v = 0;
    // Zero and text that does not parse are both refused, so an amount has to be entered.
    return TryInt(r.HaibunKingaku, v) && v != 0 ? 0 : Fail("配分金額の値が不正です");
}

int CheckJogenKingaku(const _AutoHandleJokenRec& r) {
    int64_t v = 0;
    // Blank means no upper limit and is accepted. Otherwise the text must be a number of at least
    // 100: "100" passes, "99" fails.
    return r.JogenKingaku.empty() || (TryInt(r.JogenKingaku, v) && v >= 100)
               ? 0
               : Fail("上限金額は100円以上か、もしくは空白でなければなりません");
}

int CheckPatNo(const _AutoHandleJokenRec& r) {
    if (r.PatNo == 0) return Fail("使用する投票口座が選択されていません");
    // Has to come before the lookup below, which uses PatNo as an index.
    if (r.PatNo > 6) throw ERangeError("Voting account " + std::to_string(r.PatNo) + " out of range");
    // The account slots are looked up for area 0 only. Other areas still need a nonzero PatNo,
    // because that test has already run.
    if (r.TohyoArea != 0) return 0;
    const TIpatCode& slot = gConfig->IpatCodes[r.PatNo];
    // Slot 6 is identified by its UMACA card number, slots 1 to 5 by their InetID; an empty
    // identifier means the slot has not been set up.
    if (r.PatNo == 6) return slot.UmacaCardNo.empty() ? Fail("無効なUMACA投票口座が選択されています") : 0;
    return slot.InetID.empty() ? Fail("無効な投票口座が選択されています") : 0;
}

int CheckAutoHandleJoken(const _AutoHandleJokenRec& r) {
    using TCheck = int (*)(const _AutoHandleJokenRec&);
    // The table order decides which warning the user sees when several fields are wrong. The area
    // check stands first, ahead of CheckPatNo, which depends on the area.
    static constexpr TCheck checks[] = {
        CheckTohyoArea,        CheckKyori,           CheckBabaJotai,          CheckTosu,
        CheckJusokuRitsu,      CheckHatsuSyussoRitsu, CheckYasumiakeRitsu,   CheckHatsuTrackRitsu,
        CheckHatsuKyoriRitsu,  CheckHatsuCourseRitsu, CheckHatsuBabaJotaiRitsu, CheckRaceNo,
        CheckKakeshiki,        CheckTekichuRitsu,    CheckKitaichi,           CheckHyoukachi,
        CheckOdds,             CheckHeikinTekichuRitsu, CheckTekichuRitsuGokei, CheckTekichuRitsuGokeiTHTR,
        CheckKitaichiGokei,    CheckHaibunKingaku,   CheckJogenKingaku,       CheckPatNo,
    };
    // Stopping at the first nonzero result means one warning box per call. An ERangeError from a
    // check is not caught here and reaches the caller.
    for (TCheck check : checks)
        if (int rc = check(r); rc != 0) return rc;
    return 0;
}

std::string GetTohyoAreaText(const _AutoHandleJokenRec& r) {
    return Pick(r.TohyoArea, {"中央", "南関東", "南関東以外の地方", "地方"});
}

std::string GetJoListText(_AutoHandleJokenRec& r) {
    // Writes the area's default list back into the caller's record when the list is empty or "0",
    // which is why this getter takes a non-const reference.
    if (r.JoList.empty() || r.JoList == "0") TAutoHandleJoken::GetDefaultJoList(r.TohyoArea, "0", r.JoList);
    // The list is a run of two-character codes without separators, so "0506" holds two. Whether it
    // covers the whole area is judged by the count alone, not by which codes are present.
    const size_t count = r.JoList.size() / 2;
    if (TAutoHandleJoken::IsAllJo(r.TohyoArea, static_cast<int>(count))) return "*";
    std::string out;
    for (size_t i = 0; i < count; ++i) out += (i ? "," : "") + KeibajoName(r.JoList.substr(2 * i, 2));
    return out;
}

std::string GetRaceNoText(const _AutoHandleJokenRec& r) {
    return r.RaceNo1.empty() && r.RaceNo2.empty() ? "*" : r.RaceNo1 + "～" + r.RaceNo2;
}

std::string GetTrackText(const _AutoHandleJokenRec& r) { return Pick(r.Track, {"*", "芝", "ダート", "障害"}); }

namespace {
// Differs from RateText only for a single value, shown without "～" because the check treats it as
// exact: "1600" stays "1600".
std::string ExactText(bool range, const std::string& lo, const std::string& hi) {
    if (range) return lo.empty() && hi.empty() ? "*" : lo + "～" + hi;
    return lo.empty() ? "*" : lo;
}
}  // namespace

std::string GetKyoriText(const _AutoHandleJokenRec& r) { return ExactText(r.KyoriRange, r.Kyori1, r.Kyori2); }
std::string GetTosuText(const _AutoHandleJokenRec& r) { return ExactText(r.TosuRange, r.Tosu1, r.Tosu2); }

std::string GetBabaJotaiText(const _AutoHandleJokenRec& r) {
    if (r.BabaJotai1 && r.BabaJotai2 && r.BabaJotai3 && r.BabaJotai4) return "*";
    std::string out;
    if (r.BabaJotai1) out += "良,";
    if (r.BabaJotai2) out += "稍,";
    if (r.BabaJotai3) out += "重,";
    if (r.BabaJotai4) out += "不良";
    // The first three texts bring their own comma, so one is left over when the last state is not
    // set: "良,重," becomes "良,重". The empty test must come first, as back() on an empty string is
    // undefined.
    if (!out.empty() && out.back() == ',') out.pop_back();
    return out;
}

// Code 0 means no restriction; the stored name is used only for other codes.
std::string GetShubetsuText(const _AutoHandleJokenRec& r) { return r.ShubetsuCode == 0 ? "*" : r.ShubetsuName; }

std::string GetJokenText(const _AutoHandleJokenRec& r) {
    if (r.JokenCode == 0) return "*";
    std::string out;
    // GetClassName delivers its result through the second argument.
    TAutoHandleJoken::GetClassName(r.JokenName, out);
    return out;
}

std::string GetJuryoText(const _AutoHandleJokenRec& r) { return r.JuryoCode == 0 ? "*" : r.JuryoName; }

std::string GetJusokuRitsuText(const _AutoHandleJokenRec& r) {
    return RateText(r.JusokuRitsuRange, r.JusokuRitsu1, r.JusokuRitsu2);
}
std::string GetHatsuSyussoRitsuText(const _AutoHandleJokenRec& r) {
    return RateText(r.HatsuSyussoRitsuRange, r.HatsuSyussoRitsu1, r.HatsuSyussoRitsu2);
}
std::string GetYasumiakeRitsuText(const _AutoHandleJokenRec& r) {
    return RateText(r.YasumiakeRitsuRange, r.YasumiakeRitsu1, r.YasumiakeRitsu2);
}
std::string GetHatsuTrackRitsuText(const _AutoHandleJokenRec& r) {
    return RateText(r.HatsuTrackRitsuRange, r.HatsuTrackRitsu1, r.HatsuTrackRitsu2);
}
std::string GetHatsuKyoriRitsuText(const _AutoHandleJokenRec& r) {
    return RateText(r.HatsuKyoriRitsuRange, r.HatsuKyoriRitsu1, r.HatsuKyoriRitsu2);
}
std::string GetHatsuCourseRitsuText(const _AutoHandleJokenRec& r) {
    return RateText(r.HatsuCourseRitsuRange, r.HatsuCourseRitsu1, r.HatsuCourseRitsu2);
}
std::string GetHatsuBabaJotaiRitsuText(const _AutoHandleJokenRec& r) {
    return RateText(r.HatsuBabaJotaiRitsuRange, r.HatsuBabaJotaiRitsu1, r.HatsuBabaJotaiRitsu2);
}

std::string GetKakeshikiText(const _AutoHandleJokenRec& r) { return BetTypeName(r.Kakeshiki); }

std::string GetTekichuRitsuText(const _AutoHandleJokenRec& r) {
    // The plain hit rate and the average-based one share a switch: while the average-based
    // condition is on, this column shows "*".
    return r.HeikinTekichuRitsuEnabled ? "*" : RateText(r.TekichuRitsuRange, r.TekichuRitsu1, r.TekichuRitsu2);
}
std::string GetKitaichiText(const _AutoHandleJokenRec& r) {
    return RateText(r.KitaichiRange, r.Kitaichi1, r.Kitaichi2);
}
std::string GetHyoukachiText(const _AutoHandleJokenRec& r) {
    return RateText(r.HyoukachiRange, r.Hyoukachi1, r.Hyoukachi2);
}
std::string GetOddsText(const _AutoHandleJokenRec& r) { return RateText(r.OddsRange, r.Odds1, r.Odds2); }

std::string GetHeikinTekichuRitsuText(const _AutoHandleJokenRec& r) {
    const std::string& f1 = r.HeikinTekichuRitsuKeisu1;
    const std::string& f2 = r.HeikinTekichuRitsuKeisu2;
    // The mark tells whether the condition is in use, and the factors are shown either way: 1.2
    // and 1.5 read "○ 1.2～1.5" when on and "× 1.2～1.5" when off. Without factors the mark is
    // dropped too.
    const std::string mark = r.HeikinTekichuRitsuEnabled ? "○" : "×";
    if (r.HeikinTekichuRitsuRange) return f1.empty() && f2.empty() ? "*" : mark + " " + f1 + "～" + f2;
    return f1.empty() ? "*" : mark + " " + f1;
}

std::string GetTekichuRitsuGokeiText(const _AutoHandleJokenRec& r) {
    // TekichuRitsuGokeiTHTREnabled selects which of the two total columns carries its bounds; the
    // other one shows "*". GetTekichuRitsuGokeiTHTRText tests the same flag the other way round.
    return r.TekichuRitsuGokeiTHTREnabled
               ? "*"
               : RateText(r.TekichuRitsuGokeiRange, r.TekichuRitsuGokei1, r.TekichuRitsuGokei2);
}

std::string GetTekichuRitsuGokeiTHTRText(const _AutoHandleJokenRec& r) {
    if (!r.TekichuRitsuGokeiTHTREnabled) return "*";
    const std::string& f1 = r.TekichuRitsuGokeiTHTR1;
    const std::string& f2 = r.TekichuRitsuGokeiTHTR2;
    if (r.TekichuRitsuGokeiTHTRRange) return f1.empty() && f2.empty() ? "*" : " " + f1 + "～" + f2;
    return f1.empty() ? "*" : " " + f1 + "～";
}

std::string GetKitaichiGokeiText(const _AutoHandleJokenRec& r) {
    return RateText(r.KitaichiGokeiRange, r.KitaichiGokei1, r.KitaichiGokei2);
}

std::string GetHaibunText(const _AutoHandleJokenRec& r) { return Pick(r.HaibunKubun, {"均等", "的中率", "均等払戻"}); }

std::string GetHaibunKingakuText(const _AutoHandleJokenRec& r) { return r.HaibunKingaku; }

std::string GetSisuText(const _AutoHandleJokenRec& r) {
    // Gives an empty text while gSisu is not set, so the getter can be called before the index
    // data exists.
    return gSisu ? gSisu->GetSisuFamilyName(r.SisuCode) : std::string();
}

std::string GetOddsKubunText(const _AutoHandleJokenRec& r) { return r.OddsKubun == 0 ? "ﾘｱﾙ" : "予測"; }

std::string GetTekichuRitsuChoseiText(const _AutoHandleJokenRec& r) {
    switch (r.TekichuRitsuChoseiOption) {
    case 0: return "使用しない";
    case 1: return "減算" + r.TekichuRitsuGensanKeisu.ToString();
    // Any option other than 0 and 1 is shown as an adjustment with its own factor; option 1 shows
    // the subtraction factor instead.
    default: return "調整" + r.TekichuRitsuChoseiKeisu.ToString();
    }
}

std::string GetTanshoRitsuKeisanText(const _AutoHandleJokenRec& r) {
    if (r.TanshoRitsuKeisan == 0) return "競馬場・トラック別";
    // Values 1 to 5 name a formula, so 3 reads "単勝率計算式(3)"; larger values give an empty text.
    if (r.TanshoRitsuKeisan <= 5) return "単勝率計算式(" + std::to_string(r.TanshoRitsuKeisan) + ")";
    return "";
}

std::string GetHoseiNyuryokuText(const _AutoHandleJokenRec& r) {
    // For index codes beginning with HOSEIO the setting is shown as "-", whatever HoseiNyuryoku
    // holds.
    if (r.SisuCode.starts_with("HOSEIO")) return "-";
    return r.HoseiNyuryoku ? "使用する" : "使用しない";
}

std::string GetJogenKingakuText(const _AutoHandleJokenRec& r) {
    int64_t v = 0;
    // Shows the text as entered, not the parsed number. Zero and text that does not parse appear
    // as "*", meaning no limit.
    return TryInt(r.JogenKingaku, v) && v != 0 ? r.JogenKingaku : "*";
}

std::string GetPatNoText(const _AutoHandleJokenRec& r) {
    // Areas 1 to 3 show a fixed text and ignore PatNo; only area 0 goes on to the account slots.
    if (r.TohyoArea >= 1 && r.TohyoArea <= 3) return "楽天銀行";
    // Keeps the index below within slots 0 to 6, here with an empty text where CheckPatNo would
    // throw.
    if (r.TohyoArea != 0 || r.PatNo > 6) return "";
    if (r.PatNo == 0) return "未設定";
    return gConfig ? gConfig->IpatCodes[r.PatNo].Name : std::string();
}

std::string GetHoshikiText(const _AutoHandleJokenRec& r) {
    return Pick(r.Hoshiki, {"通常", "流し", "BOX", "ﾌｫｰﾒｰｼｮﾝ"});
}
