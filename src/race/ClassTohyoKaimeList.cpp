/*
 * Keeps tickets and their running sums for three kinds of list. Each add tests for room and
 * overflow before it stores the ticket, then moves count, stake total and hit-rate sum together.
 * These sums are shared, so the matching clear comes before filling another list. The
 * expected-value sum is fed by a separate call per ticket.
 */
#include "race/ClassTohyoKaimeList.h"

#include "app/UnitGeneral.h"
#include "platform/Numeric.h"

void TTohyoKaimeList::Clear() {
    KaimeCount = 0;
    KingakuSum = 0;
    TekichuRitsuSum = 0;
    KitaichiSum = 0;
    for (int i = 0; i < MaxKaime; ++i) {
        TTohyoKaimeItem& k = Kaime[static_cast<size_t>(i)];
        k.Kakeshiki = k.Umaban1 = k.Umaban2 = k.Umaban3 = 0;
        k.Units = 0;
    }
}

void TTohyoKaimeList::ClearWin5() {
    KaimeCount = 0;
    KingakuSum = 0;
    TekichuRitsuSum = 0;
    KitaichiSum = 0;
    KaimeWin5.clear();
}

void TTohyoKaimeList::ClearTripleUmatan() {
    KaimeCount = 0;
    KingakuSum = 0;
    TekichuRitsuSum = 0;
    KitaichiSum = 0;
    KaimeTripleUmatan.clear();
}

int32_t TTohyoKaimeList::Add(uint8_t kakeshiki, uint8_t umaban1, uint8_t umaban2, uint8_t umaban3, int32_t kingaku,
                         double tekichuRitsu) {
    if (KaimeCount < 0 || KaimeCount >= MaxKaime) return ListFull;
    const int64_t sum = CheckedAdd<int64_t>(KingakuSum, kingaku);
    Kaime[static_cast<size_t>(KaimeCount)] = {kakeshiki, umaban1, umaban2, umaban3, kingaku / 100, kingaku};
    KaimeCount = CheckedAdd<int32_t>(KaimeCount, 1);
    KingakuSum = sum;
    TekichuRitsuSum += tekichuRitsu;
    return 0;
}

int32_t TTohyoKaimeList::AddWin5(const std::array<uint8_t, 5>& umaban, int32_t kingaku, double tekichuRitsu) {
    // Room is judged by this list's own size, since KaimeCount is shared. Both checked sums below
    // come before push_back, so an overflow leaves no half-counted ticket.
    if (KaimeWin5.size() >= static_cast<size_t>(MaxWin5)) return ListFull;
    const int64_t sum = CheckedAdd<int64_t>(KingakuSum, kingaku);
    const int32_t count = CheckedAdd<int32_t>(KaimeCount, 1);
    KaimeWin5.push_back({umaban, kingaku / 100, kingaku});
    KaimeCount = count;
    KingakuSum = sum;
    TekichuRitsuSum += tekichuRitsu;
    return 0;
}

int32_t TTohyoKaimeList::AddTripleUmatan(const std::array<uint8_t, 6>& umaban, int32_t kingaku, double tekichuRitsu) {
    if (KaimeTripleUmatan.size() >= static_cast<size_t>(MaxTripleUmatan)) return ListFull;
    const int64_t sum = CheckedAdd<int64_t>(KingakuSum, kingaku);
    const int32_t count = CheckedAdd<int32_t>(KaimeCount, 1);
    // Units are tens of yen here, not hundreds as in the other two lists: a stake of 50 gives 5
    // units.
    KaimeTripleUmatan.push_back({umaban, kingaku / 10, kingaku});
    KaimeCount = count;
    KingakuSum = sum;
    TekichuRitsuSum += tekichuRitsu;
    return 0;
}

int32_t TTohyoKaimeList::AddKitaichiSum(int32_t kingaku, double tekichuRitsu, double odds) {
    // Weighted by stake: 200 yen at an expected value of 110 adds 22000. Add does not do this
    // itself.
    KitaichiSum += kingaku * ExpectedValue(odds, tekichuRitsu);
    return 0;
}
