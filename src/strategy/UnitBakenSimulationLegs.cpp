/*
 * Sums stakes, payouts and hits, follows the running balance with its extremes, and turns both
 * into the texts of the totals. Rows must reach AddRow in the order they are shown, because the
 * balance and its extremes depend on it; Totals then combines them with the tally of the whole
 * run, which the caller keeps. Reset comes before another run. The helpers below read number and
 * date fields and format percentages.
 */
#include "strategy/UnitBakenSimulationLegs.h"

#include <cstdio>

#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/Database.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"

void TBakenSimulationLegsTally::Add(const TBakenSimulationLegsTally& t) {
    KaimeCount = CheckedAdd(KaimeCount, t.KaimeCount);
    RaceCount = CheckedAdd(RaceCount, t.RaceCount);
    KaimeTekichu = CheckedAdd(KaimeTekichu, t.KaimeTekichu);
    Konyu = CheckedAdd(Konyu, t.Konyu);
    Haraimodoshi = CheckedAdd(Haraimodoshi, t.Haraimodoshi);
}

// Brings back the seeds and the row count 0, which makes the next AddRow set the extremes afresh.
void TBakenSimulationLegsRuikei::Reset() { *this = TBakenSimulationLegsRuikei{}; }

// Payout 500 on stake 800 gives -300 for the row and the balance. Payout 1000 on 200 then gives
// 800 and a balance of 500, so the row extremes are 800 and -300, those of the balance 500 and
// -300.
int64_t TBakenSimulationLegsRuikei::AddRow(int64_t haraimodoshi, int64_t konyu) {
    const int64_t shushi = CheckedSub(haraimodoshi, konyu);
    ruikei_ = CheckedAdd(ruikei_, shushi);
    // The first row sets the extremes: a balance beyond the seeds (a carry-over
    // paid out) must not leave a seed standing as the row's extreme.
    if (rows_ == 0) {
        maxShushi_ = minShushi_ = shushi;
        maxRuikei_ = minRuikei_ = ruikei_;
    }
    if (shushi > maxShushi_) maxShushi_ = shushi;
    if (shushi < minShushi_) minShushi_ = shushi;
    if (ruikei_ > maxRuikei_) maxRuikei_ = ruikei_;
    if (ruikei_ < minRuikei_) minRuikei_ = ruikei_;
    // Counted last, so that the test for the first row above still sees 0.
    ++rows_;
    return shushi;
}

void TBakenSimulationLegsRuikei::Extremes(uint8_t shukeiTanni, std::string& maxShushi, std::string& minShushi,
                                          std::string& maxRuikei, std::string& minRuikei) const {
    // With 計のみ, or with no row written, the extremes stay empty.
    if (shukeiTanni == 0 || rows_ == 0) return;
    maxShushi = FormatThousands(maxShushi_);
    minShushi = FormatThousands(minShushi_);
    maxRuikei = FormatThousands(maxRuikei_);
    minRuikei = FormatThousands(minRuikei_);
}

TBakenSimulationLegsTotals TBakenSimulationLegsRuikei::Totals(uint8_t shukeiTanni,
                                                              const TBakenSimulationLegsTally& total) const {
    using BakenSimulationLegs::Percent;
    TBakenSimulationLegsTotals s;
    Extremes(shukeiTanni, s.MaxShushi, s.MinShushi, s.MaxRuikei, s.MinRuikei);
    s.TotalKonyuKingaku = FormatThousands(total.Konyu);
    s.TotalHaraimodoshiKingaku = FormatThousands(total.Haraimodoshi);
    s.TotalShushi = FormatThousands(CheckedSub(total.Haraimodoshi, total.Konyu));
    // Without a race the hit rate stays empty, while without a stake the return rate reads 0%.
    // Both tests also keep Percent from dividing by zero.
    if (total.RaceCount != 0) s.TotalTekichuRitsu = Percent(total.KaimeTekichu, total.RaceCount);
    s.TotalKaishuRitsu = total.Konyu == 0 ? "0%" : Percent(total.Haraimodoshi, total.Konyu);
    s.RaceCount = std::to_string(total.RaceCount);
    s.TekichuCount = std::to_string(total.KaimeTekichu);
    return s;
}

namespace BakenSimulationLegs {

// Rounds to one decimal, whereas Percent cuts: 42.86 becomes 42.9 here.
std::string Fixed1(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", x);
    return buf;
}

// whole must not be 0; the callers test it. 3 of 7 is 42.857 and shows as 42.8%.
std::string Percent(int64_t part, int64_t whole) {
    return FormatFloatTrunc(1, static_cast<double>(part) / static_cast<double>(whole) * 100) + "%";
}

bool DayOf(const std::string& record, TDateTime& day) {
    // 19 is offset 11 plus the 8 digits, so substr gets the full date.
    if (record.size() < 19) return false;
    const std::string d = record.substr(11, 8);
    // Must precede stoi, which throws on text without digits.
    if (!AllDigits(d)) return false;
    return TryEncodeDate(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), std::stoi(d.substr(6, 2)), day);
}

int64_t DigitsOrZero(const std::string& text) {
    const std::string t = JTrim(text);
    // Every number of 18 digits fits in 64 bits, so stoll cannot overflow; longer fields count as
    // 0.
    return AllDigits(t) && t.size() <= 18 ? std::stoll(t) : 0;
}

// The first match wins, so a class derived from another one tested here must stand before it.
// Anything not listed is named "Exception".
std::string ClassNameOf(const std::exception& e) {
    if (dynamic_cast<const EIntOverflow*>(&e)) return "EIntOverflow";
    if (dynamic_cast<const ERangeError*>(&e)) return "ERangeError";
    if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
    if (dynamic_cast<const EInOutError*>(&e)) return "EInOutError";
    if (dynamic_cast<const EDatabaseError*>(&e)) return "EDatabaseError";
    return "Exception";
}

}  // namespace BakenSimulationLegs
