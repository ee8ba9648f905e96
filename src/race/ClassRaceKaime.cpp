// The bet list of a race: combinations with their odds and hit rates, the
// results of the set, and the stakes.
#include <exception>
#include <utility>
#include <vector>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "race/ClassHaibun.h"
#include "race/ClassRace.h"
#include "race/RaceCellWalk.h"

// lastIndex is inclusive, so -1 touches no entry and still resets the count and the set results.
// AddKaime relies on the zeros left in Uma, as it writes just the slots its bet type uses.
void TRace::ClearKaime(int32_t lastIndex) {
    for (int32_t i = 0; i <= lastIndex; ++i) {
        TRaceKaimeEntry& e = Kaime[i];
        e.Selected = 1;
        e.Kakeshiki = 0;
        e.Uma.Fill(0);
        e.Odds = 0;
        e.TekichuRitsu = 0;
        e.Kingaku = 0;
    }
    KaimeCount = 0;
    KaimeKitaichi = 0;
    KaimeHyoukachi = 0;
    KaimeTekichuRitsu = 0;
    KaimeDenmaTekichuRitsu = 0;
    KaimeGoseiOdds = 0;
}

// Returns 1 when the entry was appended and 0 when it was refused or an exception was caught. The
// numbers are checked first, because they index the market and denma tables next.
int32_t TRace::AddKaime(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3) {
    const int32_t n = KaimeCount;
    try {
        if (!IsHatsubai(kakeshiki) || !IsValidKaime(kakeshiki, uma1, uma2, uma3)) return 0;
        TRaceKaimeEntry& e = Kaime[n];  // ERangeError when the list is full
        uint8_t a = uma1, b = uma2, c = uma3;
        if (kakeshiki == 3 || kakeshiki == 4 || kakeshiki == 5) OrderPair(uma1, uma2, a, b);
        if (kakeshiki == 7) OrderTriple(uma1, uma2, uma3, a, b, c);
        const TKumibanCell& market = KumibanCellOf(KumibanTable, kakeshiki, a, b, c);
        const TKumibanCell& denma = KumibanCellOf(DenmaTable, kakeshiki, a, b, c);
        // Slots the bet type does not use keep what ClearKaime left.
        e.Selected = 1;
        e.Uma[1] = a;
        if (kakeshiki >= 3) e.Uma[2] = b;
        if (kakeshiki >= 7) e.Uma[3] = c;
        e.Odds = market.Odds;
        e.TekichuRitsu = market.TekichuRitsu.ToDouble();
        e.DenmaTekichuRitsu = denma.TekichuRitsu.ToDouble();
        e.Kakeshiki = kakeshiki;
        // Raised last: if a lookup or conversion above throws, the half-written slot stays outside
        // the counted list and the next call overwrites it.
        KaimeCount = n + 1;
        return 1;
    } catch (const std::exception& ex) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - 買い目追加関数", ex.what(),
                             RaceDetailText() + "\r\n賭式 = " + BetTypeName(kakeshiki) +
                                 "\r\n買い目カウント = " + std::to_string(KaimeCount) + "\r\n目 = " +
                                 std::to_string(uma1) + "," + std::to_string(uma2) + "," + std::to_string(uma3));
        return 0;
    }
}

// Works the sums out in locals and then stores them with the value derived from them. An empty
// list returns early and keeps the results of the previous calculation; ClearKaime is what zeroes
// them. Run it again after a selection changes, since the other methods do not refresh these
// fields.
void TRace::CalcKaimeKitaichi() {
    try {
        if (KaimeCount == 0) return;
        double g = 0, h = 0, h2 = 0;
        SumSelectedKaime(g, h, h2);
        const double ev = ExpectedValue(g, h);
        KaimeGoseiOdds = g;
        KaimeKitaichi = ev;
        KaimeTekichuRitsu = h;
        KaimeDenmaTekichuRitsu = h2;
        // Without odds the set has no evaluation, as a cell without odds has none
        // (the formula would give -100 x the hit rate).
        KaimeHyoukachi = g == 0 ? 0 : ::CalcHyoukachi(ev, h);
    } catch (const std::exception& ex) {
        if (gErrorLog != nullptr)
            gErrorLog->Error(RaceException, "RaceClass - 買い目期待値算出", ex.what(),
                             RaceDetailText() + "\r\n買い目カウント = " + std::to_string(KaimeCount));
    }
}

// Gives the odds of the selected bets taken as one bet, and their summed hit rates. Odds are
// stored times ten, so 35 means 3.5. With nothing selected the three results are 0.
void TRace::SumSelectedKaime(double& goseiOdds, double& tekichuRitsu, double& denmaTekichuRitsu) const {
    double g = 0, h = 0, h2 = 0;
    if (KaimeCount == 1 && Kaime[0].Selected == 1) {
        g = static_cast<double>(Kaime[0].Odds) / 10;
        h = Kaime[0].TekichuRitsu;
        h2 = Kaime[0].DenmaTekichuRitsu;
    } else {
        double r = 0;
        for (int32_t i = 0; i < KaimeCount; ++i) {
            const TRaceKaimeEntry& e = Kaime[i];
            if (e.Selected == 0) continue;
            h += e.TekichuRitsu;
            h2 += e.DenmaTekichuRitsu;
            // The combined odds are the reciprocal of the summed reciprocals: stored odds 40 and
            // 60 give 0.25 + 0.1667 = 0.4167, and 1 / 0.4167 = 2.4. A bet without odds is left out
            // here to avoid a division by zero, though its hit rate has already been added.
            if (e.Odds > 0) r += 10 / static_cast<double>(e.Odds);
        }
        g = r == 0 ? 0 : 1 / r;
    }
    goseiOdds = g;
    tekichuRitsu = h;
    denmaTekichuRitsu = h2;
}

// Method 0 stakes the same amount on the entries, method 1 derives the stake from the hit rate,
// and method 2 spreads one amount over the list. Whether an entry is selected plays no part. An
// unknown method reports 0 and leaves the stakes alone.
void TRace::KaimeKingakuHaibun(uint8_t method, int32_t kingaku, int32_t& count, int64_t& total) {
    const int32_t n = KaimeCount;
    switch (method) {
        case 0:
        case 1: {
            int64_t sum = 0;
            for (int32_t i = 0; i < n; ++i) {
                TRaceKaimeEntry& e = Kaime[i];
                e.Kingaku = method == 0 ? kingaku : CalcStake100(1, kingaku, e.TekichuRitsu);
                sum = CheckedAdd<int64_t>(sum, e.Kingaku);
            }
            count = n;
            total = sum;
            return;
        }
        case 2:
            break;
        default:
            count = 0;
            total = 0;
            return;
    }

    // Widened before the multiplication, so that a long list cannot overflow 32 bits. This is the
    // price of 100 yen on each entry and decides which of the three branches below runs.
    const int64_t minimum = static_cast<int64_t>(n) * 100;
    int32_t given = n;
    if (kingaku == minimum) {
        for (int32_t i = 0; i < n; ++i) Kaime[i].Kingaku = 100;
    } else if (kingaku > minimum) {
        THaibun haibun;
        haibun.Prepare(n);
        for (int32_t i = 0; i < n; ++i) haibun.SetKaime(i, 1, static_cast<double>(Kaime[i].Odds));
        // The index i ties a stake to its entry, so the list must not be sorted between SetKaime
        // and GetKingaku. On a nonzero result count and total keep the values the caller passed
        // in.
        if (haibun.KintoHaraimodoshiHaibun(kingaku) != 0) return;
        for (int32_t i = 0; i < n; ++i) Kaime[i].Kingaku = haibun.GetKingaku(i);
    } else {
        // Too little for every entry: 100 yen each to the highest hit rates.
        SortKaime();
        // Stays below n because kingaku is under n x 100: 350 yen over five entries gives 3, the
        // first three after the sort. An amount of zero or less gives 0.
        given = kingaku > 0 ? kingaku / 100 : 0;
        for (int32_t i = 0; i < given; ++i) Kaime[i].Kingaku = 100;
    }
    count = given;
    // What the entries now stake, not the amount asked for: a part that could
    // not be staked is not reported as spent.
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum = CheckedAdd<int64_t>(sum, Kaime[i].Kingaku);
    total = sum;
}

void TRace::SortKaime() {
    // Quicksort, highest hit rate first, the middle entry as pivot. The
    // smaller part recurses and the larger one loops, so equal hit rates
    // cannot make the stack as deep as the list.
    int32_t first = 0, last = KaimeCount - 1;
    struct TRange {
        int32_t First, Last;
    };
    // Parks the pivot at lo and gathers the higher hit rates in lo + 1..front, then swaps the
    // pivot to front, its final place. Rates 5, 9, 7 take 9 as pivot and become 9, 5, 7; the next
    // pass over 5, 7 finishes with 9, 7, 5. Equal rates may change their order.
    auto partition = [this](int32_t lo, int32_t hi) {
        std::swap(Kaime[lo], Kaime[(lo + hi) / 2]);
        const double pivot = Kaime[lo].TekichuRitsu;
        int32_t front = lo;
        for (int32_t i = lo + 1; i <= hi; ++i)
            if (Kaime[i].TekichuRitsu > pivot) std::swap(Kaime[++front], Kaime[i]);
        std::swap(Kaime[lo], Kaime[front]);
        return front;
    };
    std::vector<TRange> pending;
    for (;;) {
        while (first < last) {
            const int32_t p = partition(first, last);
            // The larger part waits in pending while the smaller one is worked on. The range in
            // hand at least halves with each nested push, which keeps pending short.
            if (p - first < last - p) {
                pending.push_back({p + 1, last});
                last = p - 1;
            } else {
                pending.push_back({first, p - 1});
                first = p + 1;
            }
        }
        if (pending.empty()) break;
        first = pending.back().First;
        last = pending.back().Last;
        pending.pop_back();
    }
}

// The entries stay in the list with their stakes, just unselected. Pass a number from 1 up: 0
// would also match the unused slots of bets with fewer than three numbers.
void TRace::DeselectKaimeOfUma(uint8_t uma) {
    for (int32_t i = 0; i < KaimeCount; ++i) {
        TRaceKaimeEntry& e = Kaime[i];
        if (e.Uma[1] == uma || e.Uma[2] == uma || e.Uma[3] == uma) e.Selected = 0;
    }
}

int32_t TRace::CountSelectedKaime() const {
    int32_t n = 0;
    for (int32_t i = 0; i < KaimeCount; ++i)
        if (Kaime[i].Selected == 1) ++n;
    return n;
}

// The first check also bounds the unused numbers, so callers pass 0 for them. It keeps the lookups
// in Members inside the registered runners.
bool TRace::IsValidKaime(uint8_t kakeshiki, uint8_t uma1, uint8_t uma2, uint8_t uma3) const {
    if (uma1 > TorokuTosu || uma2 > TorokuTosu || uma3 > TorokuTosu) return false;
    if (!IsHatsubai(kakeshiki)) return false;
    // Number 0 is no runner or bracket: never valid where a number is needed.
    auto starts = [this](uint8_t uma) { return uma != 0 && Members[uma].ScratchFlag == 0; };
    switch (kakeshiki) {
        case 1:
        case 2:
            return starts(uma1);
        case 3:
            if (uma1 == 0 || uma2 == 0) return false;
            // A pair within one bracket, such as 4-4, needs two active runners there. Different
            // brackets must come in ascending order with one active runner in each.
            if (uma1 == uma2) return WakuInfo[uma1].ActiveCount >= 2;
            return uma1 < uma2 && WakuInfo[uma1].ActiveCount >= 1 && WakuInfo[uma2].ActiveCount >= 1;
        case 4:
        case 5:
            // Types 4, 5 and 7 accept ascending numbers only: 3-5 passes and 5-3 is refused, not
            // swapped. Types 6 and 8 take either order as a bet of its own.
            return uma1 < uma2 && starts(uma1) && starts(uma2);
        case 6:
            return uma1 != uma2 && starts(uma1) && starts(uma2);
        case 7:
            return uma1 < uma2 && uma2 < uma3 && starts(uma1) && starts(uma2) && starts(uma3);
        case 8:
            return uma1 != uma2 && uma1 != uma3 && uma2 != uma3 && starts(uma1) && starts(uma2) && starts(uma3);
        default:
            return false;
    }
}
