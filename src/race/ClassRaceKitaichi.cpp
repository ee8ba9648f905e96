// Expected and evaluation values of the market cells (KumibanTable).
#include "app/UnitGeneral.h"
#include "race/ClassRace.h"
#include "race/RaceCellWalk.h"

namespace {

// The cells of every bet type asked for (1..8, or 99 for all) that is on sale;
// a bet type not on sale keeps what its cells held.
template <typename F>
void ForEachCellOnSale(TRace& race, uint8_t kakeshiki, F&& visit) {
    for (uint8_t k = 1; k <= 8; ++k) {
        if ((kakeshiki != k && kakeshiki != 99) || race.HatsubaiFlag[k] != 1) continue;
        ForEachKumibanCell(race.KumibanTable, k, race.TorokuTosu, visit);
    }
}

}  // namespace

void TRace::CalcKitaichi(uint8_t kakeshiki) {
    ForEachCellOnSale(*this, kakeshiki, [](TKumibanCell& c) {
        if (c.TekichuRitsu.Raw != 0 && c.Odds != 0)
            c.Kitaichi = Currency::FromDouble(ExpectedValue(static_cast<double>(c.Odds) / 10, c.TekichuRitsu.ToDouble()));
        else
            c.Kitaichi = Currency{};
    });
}

void TRace::CalcHyoukachi(uint8_t kakeshiki) {
    ForEachCellOnSale(*this, kakeshiki, [](TKumibanCell& c) {
        if (c.TekichuRitsu.Raw != 0 && c.Odds != 0)
            c.Hyoukachi = Currency::FromDouble(::CalcHyoukachi(c.Kitaichi.ToDouble(), c.TekichuRitsu.ToDouble()));
        else
            c.Hyoukachi = Currency{};
    });
}
