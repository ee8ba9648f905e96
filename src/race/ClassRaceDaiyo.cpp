// Substitute bets: a planned bet covered by a set of tickets of another bet
// type (a 単勝 by 馬単 tickets with the runner first, ...). Up to two sets per
// planned bet are built, valued like a bet list and compared with the
// planned combination's own cell.
#include <exception>
#include <string>
#include <utility>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "race/ClassRace.h"
#include "race/RaceCellWalk.h"

namespace {

// What a substitute set must beat in the planned combination's cell.
enum class TBetter : uint8_t {
    Kitaichi,   // the set's expected value above the cell's
    GoseiOdds,  // the set's synthetic odds above the cell's odds
};

// When a substitute is tried, by the 馬単-only flag of the caller.
enum class TWhen : uint8_t { Always, NotUmatanOnly, UmatanOnlyZero };

struct TDaiyoStep {
    uint8_t Daiyo;  // substitute bet type; 0 = no step
    TWhen When;
    TBetter Test;
};

struct TDaiyoRow {
    TDaiyoStep Result[2];
};

// By planned bet type 1..7: the substitutes for results 1 and 2.
const TDaiyoRow kDaiyo[8] = {
    {},
    {{{6, TWhen::Always, TBetter::Kitaichi}, {8, TWhen::NotUmatanOnly, TBetter::Kitaichi}}},
    {{{5, TWhen::Always, TBetter::Kitaichi}, {}}},
    {{{4, TWhen::Always, TBetter::GoseiOdds}, {6, TWhen::Always, TBetter::GoseiOdds}}},
    {{{3, TWhen::UmatanOnlyZero, TBetter::GoseiOdds}, {6, TWhen::Always, TBetter::Kitaichi}}},
    {{{7, TWhen::Always, TBetter::Kitaichi}, {}}},
    {{{8, TWhen::Always, TBetter::Kitaichi}, {}}},
    {{{8, TWhen::Always, TBetter::Kitaichi}, {}}},
};

void SelectDaiyo(TRace& race, uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3, int64_t kingaku,
                 uint8_t umatanOnly, bool gensan) {
    for (TDaiyoResult& r : race.DaiyoResult) r = TDaiyoResult{};
    if (kingaku <= 0) return;
    if (kakeshiki < 1 || kakeshiki > 7) return;  // ３連単 and others have no substitutes
    const int64_t limit = kingaku / 100;

    // The planned combination's cell, numbers as the table holds them.
    uint8_t a = uma1, b = uma2, c = uma3;
    if (kakeshiki >= 3 && kakeshiki <= 5) OrderPair(uma1, uma2, a, b);
    if (kakeshiki == 7) OrderTriple(uma1, uma2, uma3, a, b, c);
    const TKumibanCell& planned = KumibanCellOf(race.KumibanTable, kakeshiki, a, b, c);

    // The runner's own hit rate values the sets of a planned 単勝 or 複勝 when
    // the hit rates were reduced by subtraction.
    const bool ownRate = gensan && kakeshiki <= 2;
    const double ownTekichuRitsu = planned.TekichuRitsu.ToDouble();

    for (int r = 1; r <= 2; ++r) {
        const TDaiyoStep& step = kDaiyo[kakeshiki].Result[r - 1];
        if (step.Daiyo == 0 || !race.IsHatsubai(step.Daiyo)) continue;
        if (step.When == TWhen::NotUmatanOnly && umatanOnly == 1) continue;
        if (step.When == TWhen::UmatanOnlyZero && umatanOnly != 0) continue;
        race.MakeDaiyoKaime(kakeshiki, step.Daiyo, uma1, uma2, uma3);
        if (limit < race.KaimeCount) continue;
        if (ownRate)
            race.CalcDaiyoKitaichi(kakeshiki == 1 ? ownTekichuRitsu : ownTekichuRitsu * 2);
        else
            race.CalcKaimeKitaichi();
        TDaiyoResult& result = race.DaiyoResult[r];
        result.Kakeshiki = step.Daiyo;
        result.GoseiOdds = race.KaimeGoseiOdds;
        result.TekichuRitsu = ownRate ? ownTekichuRitsu : race.KaimeTekichuRitsu;
        result.Kitaichi = race.KaimeKitaichi;
        result.Hyoukachi = race.KaimeHyoukachi;
        result.Tensu = static_cast<int16_t>(race.KaimeCount);
        const bool better = step.Test == TBetter::Kitaichi
                                ? Currency::FromDouble(race.KaimeKitaichi) > planned.Kitaichi
                                : race.KaimeGoseiOdds > static_cast<double>(planned.Odds) / 10;
        if (result.Tensu != 0 && better) result.Better = 1;
    }

    if (race.DaiyoResult[2].Better == 1 && race.DaiyoResult[2].GoseiOdds > race.DaiyoResult[1].GoseiOdds)
        std::swap(race.DaiyoResult[1], race.DaiyoResult[2]);
}

}  // namespace

void TRace::SelectDaiyoBaken(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3, int64_t kingaku,
                             uint8_t umatanOnly) {
    SelectDaiyo(*this, kakeshiki, uma1, uma2, uma3, kingaku, umatanOnly, false);
}

void TRace::SelectDaiyoBakenGensan(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3, int64_t kingaku,
                                   uint8_t umatanOnly) {
    SelectDaiyo(*this, kakeshiki, uma1, uma2, uma3, kingaku, umatanOnly, true);
}

void TRace::MakeDaiyoKaime(uint8_t kakeshiki, uint8_t daiyoKakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3) {
    const int tosu = TorokuTosu;
    switch (kakeshiki) {
        case 1:  // 馬単 or ３連単 with the runner first
            ClearKaime(daiyoKakeshiki == 6 ? 23 : 272);
            for (int i = 1; i <= tosu; ++i) {
                if (i == uma1) continue;
                if (daiyoKakeshiki == 6) {
                    AddKaime(6, uma1, static_cast<uint8_t>(i), 0);
                    continue;
                }
                for (int j = 1; j <= tosu; ++j)
                    if (j != uma1 && j != i) AddKaime(8, uma1, static_cast<uint8_t>(i), static_cast<uint8_t>(j));
            }
            break;
        case 2:  // ワイド of the runner with each other
            ClearKaime(23);
            for (int i = 1; i <= tosu; ++i) {
                if (i == uma1) continue;
                uint8_t p = 0, q = 0;
                OrderPair(uma1, static_cast<uint8_t>(i), p, q);
                AddKaime(5, p, q, 0);
            }
            break;
        case 3: {  // 馬連 or 馬単 of the registered members of the two brackets
            ClearKaime(daiyoKakeshiki == 4 ? 16 : 32);
            const TWakuInfo& wa = WakuInfo[uma1];
            const TWakuInfo& wb = WakuInfo[uma2];
            auto add = [&](uint8_t x, uint8_t y) {
                uint8_t p = 0, q = 0;
                OrderPair(x, y, p, q);
                if (daiyoKakeshiki == 4) {
                    AddKaime(4, p, q, 0);
                } else {
                    AddKaime(6, p, q, 0);
                    AddKaime(6, q, p, 0);
                }
            };
            for (int i = 1; i <= wa.MemberCount; ++i) {
                if (uma1 != uma2) {
                    for (int j = 1; j <= wb.MemberCount; ++j) add(wa.Members[i], wb.Members[j]);
                } else {
                    for (int j = i + 1; j <= wa.MemberCount; ++j) add(wa.Members[i], wa.Members[j]);
                }
            }
            break;
        }
        case 4:  // 枠連 of the two brackets, or 馬単 both ways
            ClearKaime(daiyoKakeshiki == 3 ? 1 : 2);
            if (daiyoKakeshiki == 3) {
                uint8_t p = 0, q = 0;
                OrderPair(Members[uma1].Wakuban, Members[uma2].Wakuban, p, q);
                AddKaime(3, p, q, 0);
            } else {
                AddKaime(6, uma1, uma2, 0);
                AddKaime(6, uma2, uma1, 0);
            }
            break;
        case 5:  // ３連複 of the pair with each third runner
        case 6:  // ３連単 of the pair in order with each third runner
            ClearKaime(23);
            for (int i = 1; i <= tosu; ++i) {
                if (i == uma1 || i == uma2) continue;
                uint8_t x = uma1, y = uma2, z = static_cast<uint8_t>(i);
                if (kakeshiki == 5) OrderTriple(uma1, uma2, static_cast<uint8_t>(i), x, y, z);
                AddKaime(kakeshiki == 5 ? 7 : 8, x, y, z);
            }
            break;
        case 7: {  // ３連単 in the six orders
            ClearKaime(6);
            const uint8_t h[3] = {uma1, uma2, uma3};
            static constexpr int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
            for (const auto& o : kOrders) AddKaime(8, h[o[0]], h[o[1]], h[o[2]]);
            break;
        }
        default:
            ClearKaime(KaimeCapacity - 1);
            break;
    }
}

void TRace::CalcDaiyoKitaichi(double tekichuRitsu) {
    try {
        if (KaimeCount == 0) return;
        double g = 0, h = 0, h2 = 0;
        SumSelectedKaime(g, h, h2);
        const double ev = ExpectedValue(g, tekichuRitsu);
        KaimeGoseiOdds = g;
        KaimeKitaichi = ev;
        KaimeTekichuRitsu = h;
        // As for any bet list: without odds the set has no evaluation.
        KaimeHyoukachi = g == 0 ? 0 : ::CalcHyoukachi(ev, tekichuRitsu);
    } catch (const std::exception& ex) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - 買い目期待値算出", ex.what(),
                             RaceDetailText() + "\r\n買い目カウント = " + std::to_string(KaimeCount));
    }
}
