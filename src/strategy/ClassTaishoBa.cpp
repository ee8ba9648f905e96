/*
 * Decides which runners of a race may stand in which leg of a bet. A race is first reduced to the
 * few values the rules look at, then the bet method selects one or more rule groups from the
 * condition, and each group marks its runners in one leg. Rule texts become numbers only at that
 * point, with an open bound for a text that does not parse. Runners are held in horse-number
 * order, and the marks depend on that order.
 */
#include "strategy/ClassTaishoBa.h"

#include <string>

#include "platform/IniFile.h"
#include "platform/Numeric.h"
#include "race/ClassRace.h"

namespace {

using Rec = TSimulationJoken::_SimulationJokenRec;

// The result of the parse decides, so an empty text and a typed 0 differ: the first gives def, the
// second 0.
int32_t IntOr(const std::string& text, int32_t def) {
    int32_t v;
    return TIniFile::TryStrToInt(text, v) ? v : def;
}

double FloatOr(const std::string& text, double def) {
    double v;
    return TIniFile::TryStrToFloat(text, v) ? v : def;
}

double RateOf(const TTaishoBaRunner& r, uint8_t kubun) {
    switch (kubun) {
        case 1: return r.RenshoRitsu;
        case 2: return r.FukushoRitsu;
        default: return r.TanshoRitsu;  // 0, and kinds only a hand-edited file holds
    }
}

}  // namespace

// Marks are only set, never cleared, so the caller passes a fresh table. All the tests must pass
// for a mark.
void MarkTaishoBa(const TTaishoBaRace& race, const TTaishoBaRuleTexts& rule, int leg, TTaishoBaMarks& marks) {
    const int32_t rankFrom = IntOr(rule.RankFrom, 1);
    const int32_t rankTo = IntOr(rule.RankTo, 99);
    double lower, upper;
    // The factors scale with the field size: with an average of 10 %, factors "1.5" and "3" admit
    // rates from 15 up to but not including 30. The plain rate texts are ignored in this mode.
    if (rule.Heikin) {
        lower = FloatOr(rule.KeisuFrom, 0) * race.HeikinTanshoTekichuRitsu;
        upper = FloatOr(rule.KeisuTo, 99999) * race.HeikinTanshoTekichuRitsu;
    } else {
        lower = FloatOr(rule.RitsuFrom, 0);
        upper = FloatOr(rule.RitsuTo, 100);
    }
    int64_t evLower = 0, evUpper = 0;
    // One null test stands for both pointers, so they are set or null together. Bounds are scaled
    // like KitaichiX10000: "80.5" becomes 805000. The open upper bound becomes 9999990000, which
    // needs 64 bits.
    if (rule.KitaichiFrom) {
        evLower = RoundHalfEven(FloatOr(*rule.KitaichiFrom, 0) * 10000.0);
        evUpper = RoundHalfEven(FloatOr(*rule.KitaichiTo, 999999) * 10000.0);
    }
    for (size_t i = 0; i < race.Runners.size(); ++i) {
        const TTaishoBaRunner& r = race.Runners[i];
        if (r.Rank < rankFrom || r.Rank > rankTo) continue;
        const double rate = RateOf(r, rule.RitsuKubun);
        // The lower bound is included and the upper one is not, so ranges 10-20 and 20-30 never
        // both admit a rate of 20. The rank test above includes both ends.
        if (!(lower <= rate && rate < upper)) continue;
        if (rule.KitaichiFrom && !(evLower <= r.KitaichiX10000 && r.KitaichiX10000 < evUpper)) continue;
        // Runners count from 0 and horse numbers from 1.
        marks[static_cast<int>(i) + 1][leg] = 1;
    }
}

namespace {

// The result refers to texts inside j rather than copying them, so j must outlive it. Any n other
// than 1 or 2 gives the third leg.
TTaishoBaRuleTexts Leg(const Rec& j, int n) {
    switch (n) {
        case 1:
            return {j.FrmRuleNumOrder1_1, j.FrmRuleNumOrder1_2, j.FrmRitsuKubun1, j.FrmRitsu1_1, j.FrmRitsu1_2,
                    j.FrmHeikinTekichuRitsu1, j.FrmHeikinTekichuRitsuKeisu1_1, j.FrmHeikinTekichuRitsuKeisu1_2,
                    &j.FrmTanshoKitaichi1_1, &j.FrmTanshoKitaichi1_2};
        case 2:
            return {j.FrmRuleNumOrder2_1, j.FrmRuleNumOrder2_2, j.FrmRitsuKubun2, j.FrmRitsu2_1, j.FrmRitsu2_2,
                    j.FrmHeikinTekichuRitsu2, j.FrmHeikinTekichuRitsuKeisu2_1, j.FrmHeikinTekichuRitsuKeisu2_2,
                    &j.FrmTanshoKitaichi2_1, &j.FrmTanshoKitaichi2_2};
        default:
            return {j.FrmRuleNumOrder3_1, j.FrmRuleNumOrder3_2, j.FrmRitsuKubun3, j.FrmRitsu3_1, j.FrmRitsu3_2,
                    j.FrmHeikinTekichuRitsu3, j.FrmHeikinTekichuRitsuKeisu3_1, j.FrmHeikinTekichuRitsuKeisu3_2,
                    &j.FrmTanshoKitaichi3_1, &j.FrmTanshoKitaichi3_2};
    }
}

}  // namespace

TTaishoBaRace TaishoBaRaceOf(const TRace& race, int32_t sisuKind) {
    TTaishoBaRace out;
    out.HeikinTanshoTekichuRitsu = race.HeikinTekichuRitsu[1];
    for (int u = 1; u <= race.TorokuTosu; ++u) {
        const TMemberInfo& m = race.Members[u];
        TTaishoBaRunner r;
        // Rank and win rate depend on the index kind; the other two rates and the expected value
        // do not.
        r.Rank = m.SisuRank[sisuKind];
        // Left at 0, the runner would fail a lower bound of 1; as 99 it sorts behind the ranked
        // ones.
        if (r.Rank == 0) r.Rank = 99;
        r.TanshoRitsu = m.TanshoRitsu[sisuKind].ToDouble();
        r.RenshoRitsu = m.RenshoRitsu;
        r.FukushoRitsu = m.FukushoRitsu;
        r.KitaichiX10000 = race.KumibanTable.Tansho[u].Kitaichi.Raw;
        // Scratched runners are added too, because a skipped one would shift the horse numbers of
        // those after it.
        out.Runners.push_back(r);
    }
    return out;
}

TTaishoBaMarks SetTaishoBa(const TTaishoBaRace& race, const Rec& j, uint8_t hoshiki, uint8_t kakeshiki) {
    TTaishoBaMarks marks{};
    switch (hoshiki) {
        case 0:
            // The null pointers switch the expected-value test off for this method.
            MarkTaishoBa(race,
                 {j.TsuJoRuleNumOrder1, j.TsuJoRuleNumOrder2, j.TsuJoRitsuKubun, j.TsuJoRitsu1, j.TsuJoRitsu2,
                  j.TsuJoHeikinTekichuRitsu, j.TsuJoHeikinTekichuRitsuKeisu1, j.TsuJoHeikinTekichuRitsuKeisu2, nullptr,
                  nullptr},
                 1, marks);
            break;
        case 1:
            MarkTaishoBa(race,
                 {j.NagashiJikuRuleNumOrder, j.NagashiJikuRuleNumOrder2, j.NagashiJikuRitsuKubun, j.NagashiJikuRitsu1,
                  j.NagashiJikuRitsu2, j.NagashiJikuHeikinTekichuRitsu, j.NagashiJikuHeikinTekichuRitsuKeisu1,
                  j.NagashiJikuHeikinTekichuRitsuKeisu2, &j.NagashiJikuTanshoKitaichi1, &j.NagashiJikuTanshoKitaichi2},
                 1, marks);
            MarkTaishoBa(race,
                 {j.NagashiAiteRuleNum1, j.NagashiAiteRuleNum2, j.NagashiAiteRitsuKubun, j.NagashiAiteRitsu1,
                  j.NagashiAiteRitsu2, j.NagashiAiteHeikinTekichuRitsu, j.NagashiAiteHeikinTekichuRitsuKeisu1,
                  j.NagashiAiteHeikinTekichuRitsuKeisu2, &j.NagashiAiteTanshoKitaichi1, &j.NagashiAiteTanshoKitaichi2},
                 2, marks);
            break;
        case 2:
            MarkTaishoBa(race,
                 {j.BoxRuleNumOrder1, j.BoxRuleNumOrder2, j.BoxRitsuKubun, j.BoxRitsu1, j.BoxRitsu2,
                  j.BoxHeikinTekichuRitsu, j.BoxHeikinTekichuRitsuKeisu1, j.BoxHeikinTekichuRitsuKeisu2,
                  &j.BoxTanshoKitaichi1, &j.BoxTanshoKitaichi2},
                 1, marks);
            break;
        case 3:
            MarkTaishoBa(race, Leg(j, 1), 1, marks);
            MarkTaishoBa(race, Leg(j, 2), 2, marks);
            // For other bet types the third leg's texts are ignored even when filled in, and leg 3
            // stays unmarked.
            if (kakeshiki == 7 || kakeshiki == 8) MarkTaishoBa(race, Leg(j, 3), 3, marks);
            break;
        default:
            break;
    }
    return marks;
}

TTaishoBaMarks SetTaishoBa(const TRace& race, int32_t sisuKind, const Rec& joken, uint8_t hoshiki,
                           uint8_t kakeshiki) {
    return SetTaishoBa(TaishoBaRaceOf(race, sisuKind), joken, hoshiki, kakeshiki);
}
