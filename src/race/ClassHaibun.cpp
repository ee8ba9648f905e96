#include "race/ClassHaibun.h"

#include <cmath>
#include <exception>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "platform/Numeric.h"
#include "race/ClassRace.h"

namespace {

constexpr const char* kOperation = "資金配分クラス - 均等払戻配分";
// Payouts from this amount on cannot be told apart any more.
constexpr int64_t kPayoutLimit = 999999999999;

int32_t Fail(int32_t code, const std::string& content) {
    if (gErrorLog != nullptr) gErrorLog->Error(code, kOperation, content, "");
    return code;
}

}  // namespace

void THaibun::Prepare(int32_t n) { Entries.Resize(n); }

void THaibun::SetKaime(int32_t index, uint8_t selected, double odds) {
    THaibunEntry& e = Entries[index];
    e.Selected = selected;
    if (odds > 0) e.Odds = odds;
    else e.Selected = 0;
}

int32_t THaibun::KintoHaraimodoshiHaibun(int32_t total) {
    try {
        const int32_t count = Entries.Count();
        int64_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (Entries[i].Selected == 1) ++n;
        if (n == 0) return Fail(RaceFailed, "配分すべき買い目がありません");
        const int64_t minimum = CheckedMul<int64_t>(n, 100);
        if (minimum > total) return Fail(RaceFailed, "配分資金不足です");
        if (minimum == total) {
            for (int32_t i = 0; i < count; ++i)
                if (Entries[i].Selected == 1) Entries[i].Kingaku = 100;
            return 0;
        }

        double s = 0;
        for (int32_t i = 0; i < count; ++i)
            if (Entries[i].Selected == 1) s += 1 / Entries[i].Odds;
        const double base = 100.0 / total;
        double p = 0;
        for (int32_t i = 0; i < count; ++i) {
            THaibunEntry& e = Entries[i];
            if (e.Selected == 1) {
                // Its equal-payout share of the total, less one minimum stake:
                // an entry at or below it keeps the minimum only.
                e.Kingaku = 100;
                e.Weight = (1 / e.Odds) / s - base;
                if (e.Weight > 0) p += 1 / e.Odds;
            } else {
                e.Kingaku = 0;
                e.Weight = 0;
            }
        }
        const int64_t rest = total - minimum;
        int64_t given = 0;
        for (int32_t i = 0; i < count; ++i) {
            THaibunEntry& e = Entries[i];
            if (e.Weight > 0) {
                e.Weight = (1 / e.Odds) / p;
                // The shares add up to the rest; the small allowance keeps a
                // share of exactly k hundreds from falling to k - 1 by noise.
                const double hundreds = std::floor(static_cast<double>(rest) * e.Weight / 100 + 1e-9);
                e.Kingaku = CheckedCast<int32_t>(CheckedAdd<int64_t>(CheckedMul<int64_t>(TruncToInt64(hundreds), 100), 100));
            }
            given = CheckedAdd<int64_t>(given, e.Kingaku);
        }

        // The rest in 100-yen steps, each to the bet that would pay least with
        // it (the first of equals). A part below 100 yen still takes a whole
        // step, so the stakes add up to the total rounded up to 100.
        int64_t remainder = total - given;
        while (remainder > 0) {
            int32_t best = -1;
            int64_t bestPayout = 0;
            for (int32_t i = 0; i < count; ++i) {
                const THaibunEntry& e = Entries[i];
                if (!(e.Weight > 0)) continue;
                const int64_t payout = PayoutFromOdds(e.Odds, CheckedAdd<int64_t>(e.Kingaku, 100));
                if (payout >= kPayoutLimit) continue;
                if (best < 0 || payout < bestPayout) {
                    best = i;
                    bestPayout = payout;
                }
            }
            if (best < 0) break;  // no bet can take more: stop rather than loop forever
            Entries[best].Kingaku = CheckedCast<int32_t>(CheckedAdd<int64_t>(Entries[best].Kingaku, 100));
            remainder -= 100;
        }
        return 0;
    } catch (const std::exception&) {
        return Fail(RaceException, "資金配分例外エラー");
    }
}
