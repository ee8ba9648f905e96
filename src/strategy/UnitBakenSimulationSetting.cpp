/*
 * Checks the target-horse rules typed into the settings dialog and copies them between the
 * dialog's form and the condition records. The checks go group by group, work on the texts as
 * typed and return the first failure with its group, field and message. Storing runs the same
 * checks before it clears anything, so a refused setting leaves both conditions untouched. One
 * table of field pointers ties each group to its record fields and serves loading and storing
 * alike. The bet type decides whether a formation has a third leg, how its legs are named and
 * whether マルチ is enabled.
 */
#include "strategy/UnitBakenSimulationSetting.h"

#include <string_view>

#include "platform/IniFile.h"
#include "platform/Numeric.h"
#include "platform/UiServices.h"
#include "strategy/ClassSimulationJoken.h"
#include "strategy/UnitAutoJokenTarget.h"

namespace {

// Two wordings of the same refusal: this one serves the later groups of a full check and both 流し
// groups of the automatic mode, the next one the BOX and formation checks of the automatic mode.
const char* const kOtherThanKitaichi = "「単勝期待値」以外のいずれかは入力必須です";
const char* const kAutoOtherThanKitaichi = "対象馬設定の「単勝期待値」以外のいずれかは入力必須です。";

// Strips only ASCII spaces and tabs. A full-width space counts as input.
bool Blank(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t.empty();
}

// Text that does not parse as an integer takes the default instead of being refused, so the range
// checks after it see the default. With a default of 1, "abc" gives 1.
int32_t IntOr(const std::string& text, int32_t def) {
    int32_t v;
    return TIniFile::TryStrToInt(text, v) ? v : def;
}

// Same rule as IntOr for decimal values: unparsable text takes the default, which is given in
// whole units.
Currency CurrOr(const std::string& text, int64_t def) {
    Currency v;
    return Currency::TryParse(text, v) ? v : Currency::FromInt(def);
}

// A ticked average box counts as input even while its factors are blank; CheckGroup tests the
// factors separately. The expected-value fields are left out on purpose, as they cannot satisfy
// the requirement alone, which is what the messages say.
bool MissingInput(const TTaishoBaGroup& g) {
    return Blank(g.RankFrom) && Blank(g.RankTo) && Blank(g.RitsuFrom) && Blank(g.RitsuTo) && !g.Heikin;
}

// Looks only at whether something was entered, not at ranges. The error carries no field, so
// nothing is focused.
std::optional<TTaishoBaError> Required(const TTaishoBaSetting& s, TTaishoBaGroupId id, const char* message) {
    if (MissingInput(s.Group(id))) return TTaishoBaError{id, TTaishoBaField::None, message};
    return std::nullopt;
}

// The group as its caption names it in a message; the single group of the
// 通常 and BOX tabs needs no name. The formation legs of 馬単 and ３連単 are
// captioned by place.
std::string GroupName(TTaishoBaGroupId id, uint8_t kakeshiki) {
    const bool byPlace = kakeshiki == 6 || kakeshiki == 8;
    switch (id) {
        case TTaishoBaGroupId::Jiku: return "軸馬の";
        case TTaishoBaGroupId::Aite: return "相手馬の";
        case TTaishoBaGroupId::Frm1: return byPlace ? "1着馬の" : "構成馬 (1)の";
        case TTaishoBaGroupId::Frm2: return byPlace ? "2着馬の" : "構成馬 (2)の";
        case TTaishoBaGroupId::Frm3: return byPlace ? "3着馬の" : "構成馬 (3)の";
        case TTaishoBaGroupId::TsuJo:
        case TTaishoBaGroupId::Box: break;
    }
    return {};
}

// Any kind other than 1 or 2 reads as 単勝率, which matches the default kind 0.
const char* RitsuName(uint8_t kubun) {
    switch (kubun) {
        case 1: return "連勝率";
        case 2: return "複勝率";
        default: return "単勝率";
    }
}

// requiredMessage null: the group needs no input (通常). Each refusal names
// the field it is about.
std::optional<TTaishoBaError> CheckGroup(const TTaishoBaSetting& s, TTaishoBaGroupId id, uint8_t kakeshiki,
                                         const char* requiredMessage) {
    // The tests run from the top field down and stop at the first failure, so their order decides
    // which message the user sees.
    const TTaishoBaGroup& g = s.Group(id);
    const std::string name = GroupName(id, kakeshiki);
    auto fail = [&](TTaishoBaField f, const std::string& m) { return std::optional<TTaishoBaError>({id, f, m}); };
    if (requiredMessage && MissingInput(g)) return fail(TTaishoBaField::None, requiredMessage);
    // A missing lower rank means 1 and a missing upper rank 99, so an upper rank of "3" alone
    // gives 1 to 3. The lower rank may be at most 24 but the upper one up to 99, which leaves room
    // for the open-ended default.
    const int32_t rankFrom = IntOr(g.RankFrom, 1);
    if (rankFrom < 1 || rankFrom > 24)
        return fail(TTaishoBaField::RankFrom, name + "指数順位の値が不正です（1～24の整数を入力して下さい）");
    const int32_t rankTo = IntOr(g.RankTo, 99);
    if (rankTo < 1 || rankTo > 99)
        return fail(TTaishoBaField::RankTo, name + "指数順位の値が不正です（1～99の整数を入力して下さい）");
    // Equal ranks are accepted: "3" to "3" selects a single rank. "5" to "3" is refused, with the
    // focus on the lower field.
    if (rankTo < rankFrom) return fail(TTaishoBaField::RankFrom, name + "指数順位の範囲指定が不正です");
    if (!g.Heikin) {
        // Unlike ranks, the lower rate must be strictly below the upper one, so "20" to "20" is
        // refused. Missing limits become 0 and 1000000: "20" with no upper limit passes, while an
        // upper limit of "0" alone fails because 0 is not below 0.
        if (!(CurrOr(g.RitsuFrom, 0) < CurrOr(g.RitsuTo, 1000000)))
            return fail(TTaishoBaField::RitsuFrom, name + RitsuName(g.RitsuKubun) + "の範囲指定が不正です");
    } else {
        // With the average box ticked the rate fields are ignored and the factors take their
        // place. At least one factor is needed here, because MissingInput has already let the
        // ticked box through as input.
        if (Blank(g.KeisuFrom) && Blank(g.KeisuTo))
            return fail(TTaishoBaField::KeisuFrom, "「単勝平均的中率」のチェック時は値の入力必須です");
        if (!(CurrOr(g.KeisuFrom, 0) < CurrOr(g.KeisuTo, 1000000)))
            return fail(TTaishoBaField::KeisuFrom, name + "単勝平均的中率の範囲指定が不正です");
    }
    // 通常 has no expected-value fields in the record, see FieldsOf, so a value left in its group
    // must not cause a refusal.
    if (id != TTaishoBaGroupId::TsuJo && !(CurrOr(g.KitaichiFrom, 0) < CurrOr(g.KitaichiTo, 1000000)))
        return fail(TTaishoBaField::KitaichiFrom, name + "単勝期待値の範囲指定が不正です");
    return std::nullopt;
}

using Rec = TSimulationJoken::_SimulationJokenRec;

// The condition fields of one group, in the order of TTaishoBaGroup.
struct TFields {
    // The pointers refer into the record given to FieldsOf, so a TFields must not outlive that
    // record.
    std::string *RankFrom, *RankTo;
    uint8_t* RitsuKubun;
    std::string *RitsuFrom, *RitsuTo;
    bool* Heikin;
    std::string *KeisuFrom, *KeisuTo;
    std::string *KitaichiFrom, *KitaichiTo;  // null for 通常
};

// The initializers are positional: the order in each list must be that of TFields. Many neighbours
// share a type, so a swapped pair would still compile and silently cross two fields.
TFields FieldsOf(Rec& j, TTaishoBaGroupId id) {
    switch (id) {
        case TTaishoBaGroupId::TsuJo:
            return {&j.TsuJoRuleNumOrder1, &j.TsuJoRuleNumOrder2, &j.TsuJoRitsuKubun, &j.TsuJoRitsu1, &j.TsuJoRitsu2,
                    &j.TsuJoHeikinTekichuRitsu, &j.TsuJoHeikinTekichuRitsuKeisu1, &j.TsuJoHeikinTekichuRitsuKeisu2,
                    nullptr, nullptr};
        case TTaishoBaGroupId::Jiku:
            return {&j.NagashiJikuRuleNumOrder, &j.NagashiJikuRuleNumOrder2, &j.NagashiJikuRitsuKubun,
                    &j.NagashiJikuRitsu1, &j.NagashiJikuRitsu2, &j.NagashiJikuHeikinTekichuRitsu,
                    &j.NagashiJikuHeikinTekichuRitsuKeisu1, &j.NagashiJikuHeikinTekichuRitsuKeisu2,
                    &j.NagashiJikuTanshoKitaichi1, &j.NagashiJikuTanshoKitaichi2};
        case TTaishoBaGroupId::Aite:
            return {&j.NagashiAiteRuleNum1, &j.NagashiAiteRuleNum2, &j.NagashiAiteRitsuKubun, &j.NagashiAiteRitsu1,
                    &j.NagashiAiteRitsu2, &j.NagashiAiteHeikinTekichuRitsu, &j.NagashiAiteHeikinTekichuRitsuKeisu1,
                    &j.NagashiAiteHeikinTekichuRitsuKeisu2, &j.NagashiAiteTanshoKitaichi1,
                    &j.NagashiAiteTanshoKitaichi2};
        case TTaishoBaGroupId::Box:
            return {&j.BoxRuleNumOrder1, &j.BoxRuleNumOrder2, &j.BoxRitsuKubun, &j.BoxRitsu1, &j.BoxRitsu2,
                    &j.BoxHeikinTekichuRitsu, &j.BoxHeikinTekichuRitsuKeisu1, &j.BoxHeikinTekichuRitsuKeisu2,
                    &j.BoxTanshoKitaichi1, &j.BoxTanshoKitaichi2};
        case TTaishoBaGroupId::Frm1:
            return {&j.FrmRuleNumOrder1_1, &j.FrmRuleNumOrder1_2, &j.FrmRitsuKubun1, &j.FrmRitsu1_1, &j.FrmRitsu1_2,
                    &j.FrmHeikinTekichuRitsu1, &j.FrmHeikinTekichuRitsuKeisu1_1, &j.FrmHeikinTekichuRitsuKeisu1_2,
                    &j.FrmTanshoKitaichi1_1, &j.FrmTanshoKitaichi1_2};
        case TTaishoBaGroupId::Frm2:
            return {&j.FrmRuleNumOrder2_1, &j.FrmRuleNumOrder2_2, &j.FrmRitsuKubun2, &j.FrmRitsu2_1, &j.FrmRitsu2_2,
                    &j.FrmHeikinTekichuRitsu2, &j.FrmHeikinTekichuRitsuKeisu2_1, &j.FrmHeikinTekichuRitsuKeisu2_2,
                    &j.FrmTanshoKitaichi2_1, &j.FrmTanshoKitaichi2_2};
        case TTaishoBaGroupId::Frm3:
            // The third leg leaves the switch and is served by the final return, so each path
            // returns a complete set.
            break;
    }
    return {&j.FrmRuleNumOrder3_1, &j.FrmRuleNumOrder3_2, &j.FrmRitsuKubun3, &j.FrmRitsu3_1, &j.FrmRitsu3_2,
            &j.FrmHeikinTekichuRitsu3, &j.FrmHeikinTekichuRitsuKeisu3_1, &j.FrmHeikinTekichuRitsuKeisu3_2,
            &j.FrmTanshoKitaichi3_1, &j.FrmTanshoKitaichi3_2};
}

// Copies the texts exactly as typed, without trimming or putting in defaults, so a blank limit
// stays blank in the record. No check happens here.
void StoreGroup(Rec& j, const TTaishoBaSetting& s, TTaishoBaGroupId id) {
    const TTaishoBaGroup& g = s.Group(id);
    TFields f = FieldsOf(j, id);
    *f.RankFrom = g.RankFrom;
    *f.RankTo = g.RankTo;
    *f.RitsuKubun = g.RitsuKubun;
    *f.RitsuFrom = g.RitsuFrom;
    *f.RitsuTo = g.RitsuTo;
    *f.Heikin = g.Heikin;
    *f.KeisuFrom = g.KeisuFrom;
    *f.KeisuTo = g.KeisuTo;
    // Both expected-value pointers are null together, so testing one is enough.
    if (f.KitaichiFrom) {
        *f.KitaichiFrom = g.KitaichiFrom;
        *f.KitaichiTo = g.KitaichiTo;
    }
}

// Bet types 7 and 8 take three horses, so only they use the third formation leg.
bool HasLeg3(uint8_t kakeshiki) { return kakeshiki == 7 || kakeshiki == 8; }

}  // namespace

// Loading and saving walk this list. A group id that is not in it would be skipped in both
// directions without any error.
constexpr TTaishoBaGroupId kAllGroups[] = {TTaishoBaGroupId::TsuJo, TTaishoBaGroupId::Jiku, TTaishoBaGroupId::Aite,
                                           TTaishoBaGroupId::Box,   TTaishoBaGroupId::Frm1, TTaishoBaGroupId::Frm2,
                                           TTaishoBaGroupId::Frm3};

TTaishoBaSetting TaishoBaOf(const TSimulationJoken::_SimulationJokenRec& rec) {
    // FieldsOf hands out writable pointers and so needs a non-const record. The copy lets it serve
    // here while the caller's record stays const.
    Rec copy = rec;
    TTaishoBaSetting s;
    for (TTaishoBaGroupId id : kAllGroups) {
        const TFields f = FieldsOf(copy, id);
        TTaishoBaGroup& g = s.Group(id);
        g.RankFrom = *f.RankFrom;
        g.RankTo = *f.RankTo;
        g.RitsuKubun = *f.RitsuKubun;
        g.RitsuFrom = *f.RitsuFrom;
        g.RitsuTo = *f.RitsuTo;
        g.Heikin = *f.Heikin;
        g.KeisuFrom = *f.KeisuFrom;
        g.KeisuTo = *f.KeisuTo;
        if (f.KitaichiFrom) {
            g.KitaichiFrom = *f.KitaichiFrom;
            g.KitaichiTo = *f.KitaichiTo;
        }
    }
    s.NagashiMulti = rec.NagashiMulti;
    return s;
}

// Writes every group whether or not the current method uses it, and without validation, so
// half-finished input survives a save and reload. The record's Hoshiki is not touched;
// StoreTaishoBa is what sets it.
void PutTaishoBa(const TTaishoBaSetting& s, TSimulationJoken::_SimulationJokenRec& rec) {
    for (TTaishoBaGroupId id : kAllGroups) StoreGroup(rec, s, id);
    rec.NagashiMulti = s.NagashiMulti;
}

TTaishoBaGroup& TTaishoBaSetting::Group(TTaishoBaGroupId id) {
    // Casting the const away is allowed because this overload is called only on a non-const
    // object. It keeps the mapping from id to member in one place.
    return const_cast<TTaishoBaGroup&>(static_cast<const TTaishoBaSetting&>(*this).Group(id));
}

const TTaishoBaGroup& TTaishoBaSetting::Group(TTaishoBaGroupId id) const {
    switch (id) {
        case TTaishoBaGroupId::TsuJo: return TsuJo;
        case TTaishoBaGroupId::Jiku: return Jiku;
        case TTaishoBaGroupId::Aite: return Aite;
        case TTaishoBaGroupId::Box: return Box;
        case TTaishoBaGroupId::Frm1: return Frm[0];
        case TTaishoBaGroupId::Frm2: return Frm[1];
        case TTaishoBaGroupId::Frm3: break;
    }
    return Frm[2];
}

// Passing means only that the groups in use are acceptable; groups of other methods are not looked
// at. For example, method 3 with bet type 6 checks legs 1 and 2, and bad text in leg 3 goes
// unnoticed.
std::optional<TTaishoBaError> ValidateTaishoBa(const TTaishoBaSetting& s, uint8_t kakeshiki, uint8_t hoshiki) {
    using G = TTaishoBaGroupId;
    switch (hoshiki) {
        case 0:
            // For 通常 the rules apply to bet types 1 and 2 only. The null message makes an empty
            // group acceptable, but its ranks and rates must still form valid ranges.
            if (kakeshiki == 1 || kakeshiki == 2) return CheckGroup(s, G::TsuJo, kakeshiki, nullptr);
            return std::nullopt;
        case 1:
            if (auto e = CheckGroup(s, G::Jiku, kakeshiki, "流しを選択した場合、対象馬設定画面の「単勝期待値」以外のいずれかは入力必須です"))
                return e;
            return CheckGroup(s, G::Aite, kakeshiki, kOtherThanKitaichi);
        case 2:
            return CheckGroup(s, G::Box, kakeshiki, "ボックスを選択した場合、対象馬設定画面の「単勝期待値」以外のいずれかは入力必須です");
        case 3:
            if (auto e = CheckGroup(s, G::Frm1, kakeshiki,
                                    "フォーメーションを選択した場合、対象馬設定画面の「単勝期待値」以外のいずれかは入力必須です"))
                return e;
            if (auto e = CheckGroup(s, G::Frm2, kakeshiki, kOtherThanKitaichi)) return e;
            if (HasLeg3(kakeshiki)) return CheckGroup(s, G::Frm3, kakeshiki, kOtherThanKitaichi);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

int StoreTaishoBa(const TTaishoBaSetting& s, uint8_t kakeshiki, uint8_t hoshiki, TSimulationJoken* sim,
                  TAutoJokenTarget* target, TTaishoBaError* error) {
    using G = TTaishoBaGroupId;
    // Must stay ahead of the clearing below, or a refused setting would wipe the rules stored
    // earlier.
    if (auto e = ValidateTaishoBa(s, kakeshiki, hoshiki)) {
        if (error) *error = *e;
        return TaishoBaFailed;
    }
    // Clearing first removes the groups of a previously stored method, since the code below writes
    // only those of the current one.
    if (sim) sim->ClearTaishoBa();
    if (target) target->ClearTaishoBa();
    // The same cases that ValidateTaishoBa checks. In the others, such as 通常 with bet type 4, both
    // conditions stay cleared and the result is still TaishoBaOk.
    const bool stores = (hoshiki == 0 && (kakeshiki == 1 || kakeshiki == 2)) || (hoshiki >= 1 && hoshiki <= 3);
    if (!stores) return TaishoBaOk;
    if (sim) {
        Rec& j = sim->Rec;
        j.Hoshiki = hoshiki;
        switch (hoshiki) {
            case 0: StoreGroup(j, s, G::TsuJo); break;
            case 1:
                StoreGroup(j, s, G::Jiku);
                StoreGroup(j, s, G::Aite);
                j.NagashiMulti = s.NagashiMulti;
                break;
            case 2: StoreGroup(j, s, G::Box); break;
            default:
                StoreGroup(j, s, G::Frm1);
                StoreGroup(j, s, G::Frm2);
                // Skipped for two-horse bet types, because leg 3 was not validated for them.
                if (HasLeg3(kakeshiki)) StoreGroup(j, s, G::Frm3);
                break;
        }
    }
    // The target receives the whole setting together with the method, not just the groups checked
    // above.
    if (target) target->StoreTaishoBa(hoshiki, s);
    return TaishoBaOk;
}

// Only tests that something was entered. A reversed range such as ranks "5" to "3" passes here,
// where ValidateTaishoBa would refuse it.
std::optional<TTaishoBaError> CheckNagashiInput(const TTaishoBaSetting& s) {
    if (auto e = Required(s, TTaishoBaGroupId::Jiku, kOtherThanKitaichi)) return e;
    return Required(s, TTaishoBaGroupId::Aite, kOtherThanKitaichi);
}

std::optional<TTaishoBaError> CheckBoxInput(const TTaishoBaSetting& s) {
    return Required(s, TTaishoBaGroupId::Box, kAutoOtherThanKitaichi);
}

// The legs are tested in order, so the message concerns the first empty one. Leg 3 may stay empty
// for two-horse bet types.
std::optional<TTaishoBaError> CheckFormationInput(const TTaishoBaSetting& s, uint8_t kakeshiki) {
    if (auto e = Required(s, TTaishoBaGroupId::Frm1, kAutoOtherThanKitaichi)) return e;
    if (auto e = Required(s, TTaishoBaGroupId::Frm2, kAutoOtherThanKitaichi)) return e;
    if (HasLeg3(kakeshiki)) return Required(s, TTaishoBaGroupId::Frm3, kAutoOtherThanKitaichi);
    return std::nullopt;
}

void ClearNBF(TTaishoBaSetting& s) {
    // Leaves the average box alone. As a ticked box counts as input, a 流し group that keeps it
    // still passes CheckNagashiInput after the clearing.
    auto clearRules = [](TTaishoBaGroup& g) {
        g.RankFrom.clear();
        g.RankTo.clear();
        g.RitsuKubun = 0;
        g.RitsuFrom.clear();
        g.RitsuTo.clear();
        g.KitaichiFrom.clear();
        g.KitaichiTo.clear();
    };
    auto clearAll = [&](TTaishoBaGroup& g) {
        clearRules(g);
        g.Heikin = false;
        g.KeisuFrom.clear();
        g.KeisuTo.clear();
    };
    clearAll(s.TsuJo);
    clearRules(s.Jiku);
    clearRules(s.Aite);
    clearAll(s.Box);
    for (TTaishoBaGroup& g : s.Frm) clearAll(g);
}

TTaishoBaLayout TaishoBaLayout(uint8_t kakeshiki, uint8_t hoshiki) {
    TTaishoBaLayout l;
    // A method above 3 has no tab and gives -1.
    l.Tab = hoshiki <= 3 ? hoshiki : -1;
    if (hoshiki == 3) {
        switch (kakeshiki) {
            case 4:
            case 5:
                l.Frm3Visible = false;
                l.FrmCaptions = std::array<std::string, 3>{"構成馬 (1)", "構成馬 (2)", ""};
                break;
            case 6:
                l.Frm3Visible = false;
                l.FrmCaptions = std::array<std::string, 3>{"1着馬", "2着馬", ""};
                break;
            case 7:
                l.Frm3Visible = true;
                l.FrmCaptions = std::array<std::string, 3>{"構成馬 (1)", "構成馬 (2)", "構成馬 (3)"};
                break;
            case 8:
                l.Frm3Visible = true;
                l.FrmCaptions = std::array<std::string, 3>{"1着馬", "2着馬", "3着馬"};
                break;
            // Bet types 1 to 3 reach this, and the captions and visibility stay unset, so the
            // dialog keeps what it shows.
            default:
                break;
        }
    }
    // Depends on the bet type alone, whatever the method: only the ordered types 6 and 8 enable
    // マルチ.
    l.MultiEnabled = kakeshiki == 6 || kakeshiki == 8;
    return l;
}

void ShowTaishoBaWarning(const std::string& message) {
    UiServices().MessageBox(message, "警告", TMsgIcon::Warning, TMsgButtons::OK);
}
