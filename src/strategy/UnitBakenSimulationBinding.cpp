/*
 * Holds one table of condition bindings and moves the back-test conditions between control values,
 * a condition record and the settings by walking it. The public conversions look up the stored
 * field a row names, then hand it to Shown for reading or Store for writing, which switch on the
 * row's kind. Value lists carry no names: entry i belongs to row i, so order and length must match
 * the table. A row whose key cannot be found, or whose field has the wrong type, raises a
 * logic_error. The last functions work out the ten-minutes-before odds estimates and do not use
 * the table.
 */
#include "strategy/UnitBakenSimulationBinding.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "app/ClassConfig.h"
#include "app/UnitGeneralCodes.h"
#include "index/ClassSisu.h"
#include "race/ClassRace.h"

namespace {

using K = TJokenBindKind;
using O = TJokenBindOwner;

// The area combo holds 中央, 地方, 南関東 and 南関東以外の地方.
constexpr int AreaCount = 4;
// A stored -1 for the win-rate formula in a condition file: 単勝率計算式(4).
constexpr int TanshoFileDefault = 4;

// Row order is part of the contract: it is the order of the value lists and the order of
// restoring. The area therefore stands before the course, whose combo it refills. A new condition
// needs a row here plus a record key and a settings key, otherwise the lookups throw on the next
// conversion.
std::vector<TJokenBinding> BuildBindings() {
    std::vector<TJokenBinding> t;
    // Names of the record field, its settings key and its control follow one
    // pattern unless given.
    auto add = [&](const std::string& field, const std::string& control, K kind, O owner, const char* clear,
                   const char* configKey = nullptr) {
        // A null clear value and an empty one differ: null sets KeepOnClear and leaves the text
        // empty, while "" is a real value that empties the field. Without a configKey, field "YY1"
        // gets the settings key "SimulationJokenYY1".
        t.push_back({field, control, kind, owner, clear ? clear : "", clear == nullptr,
                     configKey ? configKey : "SimulationJoken" + field});
    };
    auto text = [&](const std::string& f, const std::string& c, O o = O::Window, const char* clear = "") {
        add(f, c, K::Text, o, clear);
    };
    auto check = [&](const std::string& f, const std::string& c, O o = O::Window, const char* clear = "0") {
        add(f, c, K::Check, o, clear);
    };
    // A from / to pair with its range switch, appended as three rows in that order. The clear
    // values are the defaults of text and check: both fields empty, the switch off.
    auto triple = [&](const char* f1, const char* f2, const char* fr, const char* e1, const char* e2, const char* cr,
                      O o = O::Window) {
        text(f1, e1, o);
        text(f2, e2, o);
        check(fr, cr, o);
    };

    text("YY1", "edtYY1");
    text("MM1", "edtMM1");
    text("DD1", "edtDD1");
    text("YY2", "edtYY2");
    text("MM2", "edtMM2");
    text("DD2", "edtDD2");
    // The settings key is given in full because it does not follow the field name. The record key
    // is still built from the field, as "SimulationJokenTohyoAreaIndex".
    add("TohyoAreaIndex", "cboTohyoArea", K::Area, O::Window, "0", "SimulationJokenJRAFlagIndex");
    add("JomeiIndex", "cboJomei", K::Item, O::Window, nullptr);  // as the area refilled it
    // back() is the row just added, so this has to stay directly behind its add; a row put between
    // them would get the flag instead.
    t.back().BlankFirst = true;
    add("TrackIndex", "cboTrack", K::Item, O::Window, "-1");
    t.back().BlankFirst = true;
    triple("Kyori1", "Kyori2", "KyoriRange", "edtKyori1", "edtKyori2", "chkKyoriRange");
    // The four check boxes clear to ticked, unlike the other switches up to this point, which
    // clear to off.
    check("BabaJotai1", "chkBabaJotai1", O::Window, "1");
    check("BabaJotai2", "chkBabaJotai2", O::Window, "1");
    check("BabaJotai3", "chkBabaJotai3", O::Window, "1");
    check("BabaJotai4", "chkBabaJotai4", O::Window, "1");
    add("ShubetsuIndex", "cboShubetsu", K::Item, O::Window, "-1");
    t.back().BlankFirst = true;
    // No BlankFirst here: this kind stores a code, and Store passes a missing selection through
    // JokenIndexToCode instead of turning it into item 0.
    add("JokenIndex", "cboJoken", K::Joken, O::Window, "-1");
    add("JuryoIndex", "cboJuryo", K::Item, O::Window, "-1");
    t.back().BlankFirst = true;
    triple("Tosu1", "Tosu2", "TosuRange", "edtTosu1", "edtTosu2", "chkTosuRange");
    text("RaceNo1", "edtRaceNo1");
    text("RaceNo2", "edtRaceNo2");
    triple("JusokuRitsu1", "JusokuRitsu2", "JusokuRitsuRange", "edtJusokuRitsu1", "edtJusokuRitsu2",
           "chkJusokuRitsuRange");
    triple("HatsuSyussoRitsu1", "HatsuSyussoRitsu2", "HatsuSyussoRitsuRange", "edtHatsuSyussoRitsu1",
           "edtHatsuSyussoRitsu2", "chkHatsuSyussoRitsuRange");
    triple("YasumiakeRitsu1", "YasumiakeRitsu2", "YasumiakeRitsuRange", "edtYasumiakeRitsu1", "edtYasumiakeRitsu2",
           "chkYasumiakeRitsuRange");
    triple("HatsuTrackRitsu1", "HatsuTrackRitsu2", "HatsuTrackRitsuRange", "edtHatsuTrackRitsu1",
           "edtHatsuTrackRitsu2", "chkHatsuTrackRitsuRange");
    triple("HatsuKyoriRitsu1", "HatsuKyoriRitsu2", "HatsuKyoriRitsuRange", "edtHatsuKyoriRitsu1",
           "edtHatsuKyoriRitsu2", "chkHatsuKyoriRitsuRange");
    triple("HatsuCourseRitsu1", "HatsuCourseRitsu2", "HatsuCourseRitsuRange", "edtHatsuCourseRitsu1",
           "edtHatsuCourseRitsu2", "chkHatsuCourseRitsuRange");
    triple("HatsuBabaJotaiRitsu1", "HatsuBabaJotaiRitsu2", "HatsuBabaJotaiRitsuRange", "edtHatsuBabaJotaiRitsu1",
           "edtHatsuBabaJotaiRitsu2", "chkHatsuBabaJotaiRitsuRange");

    add("KakeshikiIndex", "cboKakeshiki", K::Item, O::Window, "-1");
    check("DaiyoEnabled", "chkDaiyoEnabled");
    triple("TekichuRitsu1", "TekichuRitsu2", "TekichuRitsuRange", "edtTekichuRitsu1", "edtTekichuRitsu2",
           "chkTekichuRitsuRange", O::Frame);
    triple("Kitaichi1", "Kitaichi2", "KitaichiRange", "edtKitaichi1", "edtKitaichi2", "chkKitaichiRange", O::Frame);
    triple("Hyoukachi1", "Hyoukachi2", "HyoukachiRange", "edtHyoukachi1", "edtHyoukachi2", "chkHyoukachiRange",
           O::Frame);
    triple("Odds1", "Odds2", "OddsRange", "edtOdds1", "edtOdds2", "chkOddsRange", O::Frame);
    triple("TekichuRitsuGokei1", "TekichuRitsuGokei2", "TekichuRitsuGokeiRange", "edtTekichuRitsuGokei1",
           "edtTekichuRitsuGokei2", "chkTekichuRitsuGokeiRange", O::Frame);
    check("TekichuRitsuGokeiTHTREnabled", "chkTekichuRitsuGokeiTHTREnabled", O::Frame);
    triple("TekichuRitsuGokeiTHTR1", "TekichuRitsuGokeiTHTR2", "TekichuRitsuGokeiTHTRRange",
           "edtTekichuRitsuGokeiTHTR1", "edtTekichuRitsuGokeiTHTR2", "chkTekichuRitsuGokeiTHTRRange", O::Frame);
    triple("KitaichiGokei1", "KitaichiGokei2", "KitaichiGokeiRange", "edtKitaichiGokei1", "edtKitaichiGokei2",
           "chkKitaichiGokeiRange", O::Frame);
    check("HeikinTekichuRitsuEnabled", "chkHeikinTekichuRitsuEnabled", O::Frame);
    // The settings key has no digit 1, while the record field and the control have one. The second
    // factor below follows the pattern again.
    add("HeikinTekichuRitsuKeisu1", "edtHeikinTekichuRitsuKeisu1", K::Text, O::Frame, "",
        "SimulationJokenHeikinTekichuRitsuKeisu");
    text("HeikinTekichuRitsuKeisu2", "edtHeikinTekichuRitsuKeisu2", O::Frame);
    check("HeikinTekichuRitsuRange", "chkHeikinTekichuRitsuRange", O::Frame);

    add("KingakuHaibunIndex", "radHaibunKinto,radHaibunTekichuRitsu,radHaibunHaraimodoshi", K::Option3, O::Window,
        "0");
    text("HaibunKingaku", "edtHaibunKingaku");
    add("TekichuRitsuChoseiOptionIndex", "rgrTekichuRitsuChoseiOption", K::Item, O::Window, "0",
        "SimulationJokenTekichuRitsuChoseiOption");
    // The coefficients clear to the settings' default, 1: an empty box would
    // be saved as 0, which turns the adjustment into nothing or everything.
    add("TekichuRitsuGensanKeisu", "edtTekichuRitsuGensanKeisu", K::Keisu, O::Window, "1");
    add("TekichuRitsuChoseiKeisu", "edtTekichuRitsuChoseiKeisu", K::Keisu, O::Window, "1");
    add("TanshoRitsuKeisanIndex", "cboTanshoRitsuKeisan", K::Tansho, O::Window, "-1");
    // The same row binds two types of field: a text code in the record and an item number in the
    // settings. The settings key also lies outside the "SimulationJoken" prefix.
    add("SisuKubun", "cboSisuCode", K::Sisu, O::Window, "0", "SelectSisuIndexSimulation");

    add("OddsKubunIndex", "rgrOddsKubun", K::Item, O::Window, "0", "SimulationJokenOddsKubun");
    add("TenMAOddsKubunIndex", "radTenMAOddsNotUse,radTenMAOddsNperDown,radTenMAOddsVirHyo", K::Option3, O::Window,
        "0");
    text("TenMAOddsNperDown", "edtTenMAOddsNperDown", O::Window, "20");
    text("TenMAOddsVirHyoALL", "edtTenMAOddsVirHyoALL", O::Window, "10000");
    text("TenMAOddsVirHyoVMR", "edtTenMAOddsVirHyoVMR", O::Window, "20");
    add("TenMAOdds1", "edtTenMAOdds1", K::Sample, O::Window, "10.0");
    add("TenMAOdds2", "edtTenMAOdds2", K::Sample, O::Window, "100.0");
    add("TenMAOdds3", "edtTenMAOdds3", K::Sample, O::Window, "1000");
    add("ShukeiTanniIndex", "rgrShukeiTanni", K::Item, O::Window, "0");
    add("Hoshiki", "rgrHoshiki", K::Item, O::Window, "0");
    check("HoseiNyuryoku", "chkHoseiNyuryoku", O::Window, "1");

    // The target-horse dialog: rank from / to, rate kind, rate from / to,
    // [単勝期待値 from / to,] the average switch and its two factors.
    struct TGroupNames {
        // Filled twice for a group, once with record fields and once with control names. Both
        // lists are positional, so a name left out of one shifts the ones behind it and binds
        // fields to the wrong controls.
        std::string Rank1, Rank2, Kubun, Ritsu1, Ritsu2, Kitaichi1, Kitaichi2, Heikin, Keisu1, Keisu2;
    };
    auto group = [&](const TGroupNames& f, const TGroupNames& c) {
        text(f.Rank1, c.Rank1, O::Dialog);
        text(f.Rank2, c.Rank2, O::Dialog);
        add(f.Kubun, c.Kubun, K::Item, O::Dialog, "0");
        text(f.Ritsu1, c.Ritsu1, O::Dialog);
        text(f.Ritsu2, c.Ritsu2, O::Dialog);
        // A group without the two 単勝期待値 fields passes empty names and gets 8 rows instead of 10.
        // The test looks at the field name alone, so the control names must be given or left empty
        // along with it.
        if (!f.Kitaichi1.empty()) {
            text(f.Kitaichi1, c.Kitaichi1, O::Dialog);
            text(f.Kitaichi2, c.Kitaichi2, O::Dialog);
        }
        check(f.Heikin, c.Heikin, O::Dialog);
        text(f.Keisu1, c.Keisu1, O::Dialog);
        text(f.Keisu2, c.Keisu2, O::Dialog);
    };
    // The one group without the 単勝期待値 pair; the empty strings keep the later names in their
    // positions.
    group({"TsuJoRuleNumOrder1", "TsuJoRuleNumOrder2", "TsuJoRitsuKubun", "TsuJoRitsu1", "TsuJoRitsu2", "", "",
           "TsuJoHeikinTekichuRitsu", "TsuJoHeikinTekichuRitsuKeisu1", "TsuJoHeikinTekichuRitsuKeisu2"},
          {"edtTsuJoRuleNumOrder1", "edtTsuJoRuleNumOrder2", "cboTsuJoRitsuKubun", "edtTsuJoRitsu1", "edtTsuJoRitsu2",
           "", "", "chkTsuJoHeikinTekichuRitsu", "edtTsuJoHeikinTekichuRitsuKeisu1", "edtTsuJoHeikinTekichuRitsuKeisu2"});
    // Field and control names part ways here: the rank, rate and 単勝期待値 controls drop "Nagashi",
    // the average switch and its factors keep it. The first rank field has no digit although its
    // control ends in 1. The names must be kept as they are, since lookups go by exact text.
    group({"NagashiJikuRuleNumOrder", "NagashiJikuRuleNumOrder2", "NagashiJikuRitsuKubun", "NagashiJikuRitsu1",
           "NagashiJikuRitsu2", "NagashiJikuTanshoKitaichi1", "NagashiJikuTanshoKitaichi2",
           "NagashiJikuHeikinTekichuRitsu", "NagashiJikuHeikinTekichuRitsuKeisu1",
           "NagashiJikuHeikinTekichuRitsuKeisu2"},
          {"edtJikuRuleNumOrder1", "edtJikuRuleNumOrder2", "cboJikuRitsuKubun", "edtJikuRitsu1", "edtJikuRitsu2",
           "edtJikuTanshoKitaichi1", "edtJikuTanshoKitaichi2", "chkNagashiJikuHeikinTekichuRitsu",
           "edtNagashiJikuHeikinTekichuRitsuKeisu1", "edtNagashiJikuHeikinTekichuRitsuKeisu2"});
    group({"NagashiAiteRuleNum1", "NagashiAiteRuleNum2", "NagashiAiteRitsuKubun", "NagashiAiteRitsu1",
           "NagashiAiteRitsu2", "NagashiAiteTanshoKitaichi1", "NagashiAiteTanshoKitaichi2",
           "NagashiAiteHeikinTekichuRitsu", "NagashiAiteHeikinTekichuRitsuKeisu1",
           "NagashiAiteHeikinTekichuRitsuKeisu2"},
          {"edtAiteRuleNum1", "edtAiteRuleNum2", "cboAiteRitsuKubun", "edtAiteRitsu1", "edtAiteRitsu2",
           "edtAiteTanshoKitaichi1", "edtAiteTanshoKitaichi2", "chkNagashiAiteHeikinTekichuRitsu",
           "edtNagashiAiteHeikinTekichuRitsuKeisu1", "edtNagashiAiteHeikinTekichuRitsuKeisu2"});
    check("NagashiMulti", "chkNagashiMulti", O::Dialog);
    group({"BoxRuleNumOrder1", "BoxRuleNumOrder2", "BoxRitsuKubun", "BoxRitsu1", "BoxRitsu2", "BoxTanshoKitaichi1",
           "BoxTanshoKitaichi2", "BoxHeikinTekichuRitsu", "BoxHeikinTekichuRitsuKeisu1",
           "BoxHeikinTekichuRitsuKeisu2"},
          {"edtBoxRuleNumOrder1", "edtBoxRuleNumOrder2", "cboBoxRitsuKubun", "edtBoxRitsu1", "edtBoxRitsu2",
           "edtBoxTanshoKitaichi1", "edtBoxTanshoKitaichi2", "chkBoxHeikinTekichuRitsu",
           "edtBoxHeikinTekichuRitsuKeisu1", "edtBoxHeikinTekichuRitsuKeisu2"});
    // The formation legs: field and control names carry the leg digit.
    for (const std::string leg : {"1", "2", "3"}) {
        // Leg "2" gives the field "FrmRuleNumOrder2_1" and the control "edtFrmRuleNumOrder2_1".
        // The rate combo and the average switch do not use the "edtFrm" prefix; they are spelled
        // out with "cbo" and "chk".
        const std::string f = "Frm", e = "edtFrm";
        group({f + "RuleNumOrder" + leg + "_1", f + "RuleNumOrder" + leg + "_2", f + "RitsuKubun" + leg,
               f + "Ritsu" + leg + "_1", f + "Ritsu" + leg + "_2", f + "TanshoKitaichi" + leg + "_1",
               f + "TanshoKitaichi" + leg + "_2", f + "HeikinTekichuRitsu" + leg,
               f + "HeikinTekichuRitsuKeisu" + leg + "_1", f + "HeikinTekichuRitsuKeisu" + leg + "_2"},
              {e + "RuleNumOrder" + leg + "_1", e + "RuleNumOrder" + leg + "_2", "cboFrmRitsuKubun" + leg,
               e + "Ritsu" + leg + "_1", e + "Ritsu" + leg + "_2", e + "TanshoKitaichi" + leg + "_1",
               e + "TanshoKitaichi" + leg + "_2", "chkFrmHeikinTekichuRitsu" + leg,
               e + "HeikinTekichuRitsuKeisu" + leg + "_1", e + "HeikinTekichuRitsuKeisu" + leg + "_2"});
    }
    return t;
}

// ---- Generic access to record and settings fields --------------------------------

template <typename Obj, typename Var>
int64_t GetInt(const Obj& o, const Var& field) {
    // field is a variant of member pointers, and visit compiles the lambda for each type it can
    // hold. The type test is therefore made at compile time, but the throw happens at run time,
    // when a row's kind does not suit the field it names. A bool counts as integral and reads as 0
    // or 1.
    return std::visit(
        [&](auto f) -> int64_t {
            using T = std::remove_cvref_t<decltype(o.*f)>;
            if constexpr (std::is_integral_v<T>) return static_cast<int64_t>(o.*f);
            else throw std::logic_error("condition field is not a number");
        },
        field);
}

template <typename Obj, typename Var>
std::string GetText(const Obj& o, const Var& field) {
    return std::visit(
        [&](auto f) -> std::string {
            using T = std::remove_cvref_t<decltype(o.*f)>;
            if constexpr (std::is_same_v<T, std::string>) return o.*f;
            else throw std::logic_error("condition field is not a text");
        },
        field);
}

// The type must be exactly Currency. A plain number is refused rather than converted, so a
// coefficient row bound to an integer field shows up as an error.
template <typename Obj, typename Var>
Currency GetCoef(const Obj& o, const Var& field) {
    return std::visit(
        [&](auto f) -> Currency {
            using T = std::remove_cvref_t<decltype(o.*f)>;
            if constexpr (std::is_same_v<T, Currency>) return o.*f;
            else throw std::logic_error("condition field is not a coefficient");
        },
        field);
}

// A small number field takes an item of none as 0.
template <typename Obj, typename Var>
void SetInt(Obj& o, const Var& field, int64_t v) {
    std::visit(
        [&](auto f) {
            using T = std::remove_cvref_t<decltype(o.*f)>;
            // The bool test has to come first, because bool is itself an unsigned integral type.
            // An item of -1 becomes 0 in an unsigned field, stays -1 in a signed one and would be
            // true in a bool.
            if constexpr (std::is_same_v<T, bool>) o.*f = v != 0;
            else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) o.*f = CheckedCast<T>(std::max<int64_t>(0, v));
            else if constexpr (std::is_integral_v<T>) o.*f = CheckedCast<T>(v);
            else throw std::logic_error("condition field is not a number");
        },
        field);
}

template <typename Obj, typename Var>
void SetText(Obj& o, const Var& field, const std::string& v) {
    std::visit(
        [&](auto f) {
            using T = std::remove_cvref_t<decltype(o.*f)>;
            if constexpr (std::is_same_v<T, std::string>) o.*f = v;
            else throw std::logic_error("condition field is not a text");
        },
        field);
}

template <typename Obj, typename Var>
void SetCoef(Obj& o, const Var& field, Currency v) {
    std::visit(
        [&](auto f) {
            using T = std::remove_cvref_t<decltype(o.*f)>;
            if constexpr (std::is_same_v<T, Currency>) o.*f = v;
            else throw std::logic_error("condition field is not a coefficient");
        },
        field);
}

// Finds the record's key by its full name, so Field must equal that name without the prefix. The
// search is linear and runs for each row of a conversion. A miss means the table and the record
// disagree, not that the user's input is bad.
const TSimulationJoken::TKey& RecordKey(const TJokenBinding& b) {
    const std::string name = "SimulationJoken" + b.Field;
    for (const TSimulationJoken::TKey& k : TSimulationJoken::Keys())
        if (name == k.Name) return k;
    throw std::logic_error("no condition key " + name);
}

// Unlike RecordKey this takes the row's complete key text, which lets single rows use settings
// names outside the pattern.
const TConfigKey& ConfigKey(const TJokenBinding& b) {
    const TConfigKey* k = FindConfigKey(b.ConfigKey);
    if (!k) throw std::logic_error("no settings key " + b.ConfigKey);
    return *k;
}

// Valid values run from 0 to count - 1; with a count of 4, 3 is kept and 4 gives other. The
// comparison is made in 64 bits before the cast, so a huge stored number cannot wrap into a valid
// item.
int InRangeOr(int64_t v, int count, int other) { return v >= 0 && v < count ? static_cast<int>(v) : other; }

// Decimal text to a coefficient of four decimals; 0 when it is not a number.
Currency KeisuOf(const std::string& text) {
    Currency c;
    return Currency::TryParse(text, c) ? c : Currency();
}

// Matters for three kinds when showing (Area, Sisu and Tansho) and for Sisu alone when storing;
// the others treat both sources alike.
enum class TSource { File, Settings };

// A stored value as its control shows it; the stored field is a record's or the settings'.
template <typename Obj, typename Var>
TJokenControlValue Shown(const TJokenBinding& b, const Obj& o, const Var& field, TSource src, TSisu* sisu,
                         int tanshoDefault) {
    // Starts as empty text, item -1 and switch off. A case sets just the member its control uses,
    // so the other two keep these defaults and say nothing about the control.
    TJokenControlValue v;
    switch (b.Kind) {
        case K::Text: v.Text = GetText(o, field); break;
        case K::Sample: v.Text = SampleOddsText(GetText(o, field)); break;
        case K::Check: v.On = GetInt(o, field) != 0; break;
        case K::Item: v.Item = InRangeOr(GetInt(o, field), 256, -1); break;
        // From a file, a value outside 0 to 3 gives item 0. From the settings, 4 is stepped back
        // to 3, the last item, and -1 stays as no selection.
        case K::Area: {
            const int64_t a = GetInt(o, field);
            if (src == TSource::File) v.Item = InRangeOr(a, AreaCount, 0);
            else v.Item = static_cast<int>(std::clamp<int64_t>(a < AreaCount ? a : a - 1, -1, 255));
            break;
        }
        // The clamp comes before the narrowing to int, so an oversized stored number reaches the
        // code lookup as 1000 and not as some wrapped value.
        case K::Joken: v.Item = JokenCodeToIndex(static_cast<int>(std::clamp<int64_t>(GetInt(o, field), -1, 1000))); break;
        // A file's code is looked up in the index list; a negative answer or a null sisu falls
        // back to item 0. The settings already hold an item number, so sisu is not touched there.
        case K::Sisu:
            if (src == TSource::File) v.Item = sisu ? std::max(0, sisu->GetSisuComboIndex(GetText(o, field))) : 0;
            else v.Item = InRangeOr(GetInt(o, field), 1 << 20, 0);
            break;
        case K::Keisu: v.Text = GetCoef(o, field).ToString(); break;
        // The -1 is tested before the range check, which would otherwise turn it into no
        // selection. A file with -1 shows item 4; the settings with -1 show tanshoDefault.
        case K::Tansho: {
            const int64_t t = GetInt(o, field);
            v.Item = t == -1 ? (src == TSource::File ? TanshoFileDefault : tanshoDefault) : InRangeOr(t, 256, -1);
            break;
        }
        case K::Option3: {
            const int64_t i = GetInt(o, field);
            v.Item = i == 1 || i == 2 ? static_cast<int>(i) : 0;
            break;
        }
    }
    return v;
}

template <typename Obj, typename Var>
void Store(const TJokenBinding& b, const TJokenControlValue& v, Obj& o, const Var& field, TSource src,
           const TSisu* sisu) {
    // The reverse of Shown, though not for each value: what Shown replaced by a default or a
    // fallback is stored as the item now selected.
    switch (b.Kind) {
        case K::Text:
        // A sample goes in as typed; it is brought into the odds format when it is shown, not when
        // it is stored.
        case K::Sample: SetText(o, field, v.Text); break;
        case K::Check: SetInt(o, field, v.On ? 1 : 0); break;
        // Without a selection, a BlankFirst row stores 0, its "all" item. Other rows pass -1 on,
        // and SetInt keeps or zeroes it according to the field's type.
        case K::Item: SetInt(o, field, b.BlankFirst ? std::max(0, v.Item) : v.Item); break;
        // The item is stored as it stands. A formula read from a file as -1 is shown as item 4 and
        // is saved back as 4, no longer as -1.
        case K::Area:
        case K::Tansho: SetInt(o, field, v.Item); break;
        case K::Option3: SetInt(o, field, std::max(0, v.Item)); break;
        case K::Joken: SetInt(o, field, JokenIndexToCode(v.Item)); break;
        // For a record the combo's text counts, not its item, so the caller must fill Text for
        // this row. Shown fills just Item, so its result cannot be handed straight to
        // JokenValuesToRecord without losing the code.
        case K::Sisu:
            if (src == TSource::File) SetText(o, field, sisu ? sisu->GetSisuCodeForKeibajo(v.Text) : std::string());
            else SetInt(o, field, std::max(0, v.Item));
            break;
        case K::Keisu: SetCoef(o, field, KeisuOf(v.Text)); break;
    }
}

// Guards the indexing by table position in the two storing functions. It compares lengths alone;
// values in the wrong order pass.
void CheckSize(const TJokenControlValues& values) {
    if (values.size() != SimulationJokenBindings().size()) throw std::logic_error("condition values do not fit the table");
}

}  // namespace

const std::vector<TJokenBinding>& SimulationJokenBindings() {
    // Built on the first call and kept to the end of the program, so references to rows stay
    // valid. Initialising a local static is thread-safe in C++.
    static const std::vector<TJokenBinding> table = BuildBindings();
    return table;
}

// Pushes one value per row in table order. The file default for the formula is a constant, so no
// settings are needed to show a record.
TJokenControlValues JokenValuesFromRecord(const TSimulationJokenRec& rec, TSisu* sisu) {
    TJokenControlValues values;
    for (const TJokenBinding& b : SimulationJokenBindings())
        values.push_back(Shown(b, rec, RecordKey(b).Field, TSource::File, sisu, TanshoFileDefault));
    return values;
}

// The length is checked before the first write, so a list that does not fit leaves rec untouched.
// Record fields without a row keep what they held.
void JokenValuesToRecord(const TJokenControlValues& values, TSimulationJokenRec& rec, const TSisu* sisu) {
    CheckSize(values);
    const auto& table = SimulationJokenBindings();
    for (size_t i = 0; i < table.size(); ++i) Store(table[i], values[i], rec, RecordKey(table[i]).Field, TSource::File, sisu);
}

TJokenControlValues JokenValuesFromConfig(TConfig& config) {
    // Shown would give item 0 for a negative number anyway; writing it back makes the settings
    // agree with what the combo shows. This is why config is not const.
    if (config.SelectSisuIndexSimulation < 0) config.SelectSisuIndexSimulation = 0;
    TJokenControlValues values;
    for (const TJokenBinding& b : SimulationJokenBindings())
        values.push_back(
            Shown(b, config, ConfigKey(b).Field, TSource::Settings, nullptr, config.TanshoRitsuKeisanDefault));
    return values;
}

// Null is enough for sisu because the settings take the index item's number, not its code. As with
// the record, the length check comes before any setting is changed.
void JokenValuesToConfig(const TJokenControlValues& values, TConfig& config) {
    CheckSize(values);
    const auto& table = SimulationJokenBindings();
    for (size_t i = 0; i < table.size(); ++i)
        Store(table[i], values[i], config, ConfigKey(table[i]).Field, TSource::Settings, nullptr);
}

TJokenControlValues JokenClearValues(const TConfig& config) {
    TJokenControlValues values;
    for (const TJokenBinding& b : SimulationJokenBindings()) {
        TJokenControlValue v;
        const std::string& clear = b.Clear;
        switch (b.Kind) {
            case K::Text:
            case K::Sample:
            case K::Keisu: v.Text = clear; break;
            // Any clear text other than "1" means off.
            case K::Check: v.On = clear == "1"; break;
            // Clearing returns the formula to the default chosen in the settings, not to the item
            // in the row.
            case K::Tansho: v.Item = config.TanshoRitsuKeisanDefault; break;
            // The KeepOnClear test must come first: such a row has an empty clear text, on which
            // stoi would throw. The -1 it yields looks the same as a real "select none", which
            // TrackIndex uses, so whoever applies the values has to check KeepOnClear as well.
            default: v.Item = b.KeepOnClear ? -1 : std::stoi(clear); break;
        }
        values.push_back(v);
    }
    return values;
}

std::string SampleOddsText(const std::string& typed) {
    double odds = 0;
    // Set to 0 again so that the result does not depend on what a failed read left in odds.
    if (!TryReadJokenNumber(typed, false, odds)) odds = 0;
    return FormatOddsText(1, odds);
}

TTenMAOddsEnabled TenMAOddsEnabled(int kubun) {
    TTenMAOddsEnabled e;
    e.NperDown = kubun == 1;
    e.VirHyo = kubun == 2;
    e.Image = kubun == 1 || kubun == 2;
    return e;
}

// nperDown counts for kubun 1 alone, total and bought for kubun 2 alone. Any other kubun gives an
// empty text.
std::string TenMAOddsEstimate(int kubun, Currency sample, Currency nperDown, int32_t total, int32_t bought) {
    if (sample.Raw == 0) return {};
    // Odds x 10 as the race object computes them for its cells.
    if (kubun == 1) {
        const int64_t odds10 = TRace::TenMAOddsNperDown(sample, nperDown);
        // A negative result has no odds to show and gives an empty text. The cast comes before the
        // division to keep the decimal: 95 becomes 9.5, not 9.
        return odds10 < 0 ? std::string() : FormatOddsText(1, static_cast<double>(odds10) / 10);
    }
    if (kubun == 2) {
        // A total of 10000 gives a pool of 7380. bought is passed on unscaled, and the result is
        // again ten times the odds.
        const double pool = static_cast<double>(total) * 0.738;
        return FormatOddsText(1, TRace::TenMAOddsVirHyo(sample.ToDouble(), pool, bought) / 10);
    }
    return {};
}

bool TenMAOddsPreview(const TBakenSimulationInput& in, std::array<std::string, 3>& estimates,
                      TSimCheckFailure& failure) {
    std::array<Currency, 3> samples{};
    // A sample that cannot be read counts as 0, for which TenMAOddsEstimate returns an empty text,
    // so one bad box blanks its own estimate and not the other two.
    for (size_t i = 0; i < 3; ++i)
        if (!TryReadJokenFixed(in.TenMAOdds[i], false, samples[i])) samples[i] = Currency();
    TBakenSimulationRunJoken checked;
    // checked receives the group's entries as numbers, which the estimates below use in place of
    // the typed texts. On failure the function leaves here, before any estimate is written.
    if (!CheckTenMAOdds(in, checked, failure)) return false;
    // With no option in use this still counts as success, but the estimates keep their old texts;
    // a caller that wants them blank has to clear them itself.
    if (in.TenMAOddsKubun != 1 && in.TenMAOddsKubun != 2) return true;
    for (size_t i = 0; i < 3; ++i)
        estimates[i] = TenMAOddsEstimate(in.TenMAOddsKubun, samples[i], checked.TenMAOddsNperDown,
                                         checked.TenMAOddsVirHyoALL, checked.TenMAOddsVirHyoVMR);
    return true;
}
