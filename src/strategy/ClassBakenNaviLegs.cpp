/*
 * Builds betting combinations from a table of target horses per place and carries them through to
 * displayed rows, stakes and totals. Extraction walks the product of the target lists, tests each
 * valid combination against the panel's conditions, gives the survivors to the model's sorter and
 * copies the first ones, up to a display limit, into the rows. Selecting, typing a stake and
 * allocating then change those rows and rebuild the totals from them. The day class on top fills
 * check grids for its legs from the race data and turns ticked runners into targets; a user's
 * change of targets drops the extracted rows. The extraction loop processes window events, so a
 * busy flag makes steps that would disturb it return early. The day needs its model set before it
 * extracts.
 */
#include "strategy/ClassBakenNaviLegs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "app/ClassConfig.h"
#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "platform/GridCells.h"
#include "platform/UiServices.h"
#include "race/ClassRaceLegs.h"
#include "race/ClassSort.h"

namespace {

// Result codes for the window: -900 for a step that was refused or could not run, -999 for an
// exception that was caught and reported.
constexpr int32_t NaviFailed = -900;
constexpr int32_t NaviException = -999;
// Pending events are processed at least this often while the loop runs.
constexpr uint64_t PumpBudgetMs = 50;

void Warn(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Warning, TMsgButtons::OK);
}
void Inform(const std::string& text) {
    UiServices().MessageBox(text, "QVVALMOR", TMsgIcon::Information, TMsgButtons::OK);
}

// Three significant digits, cut, as "8.64e-12".
std::string CutScientific(double x) {
    char buf[32];
    // Prints one digit more than is shown and then erases the one before the 'e': 8.647e-12
    // becomes 8.64e-12, where "%.2e" would give 8.65e-12. Infinity and NaN print without an 'e'
    // and stay as they are.
    std::snprintf(buf, sizeof buf, "%.3e", x);
    std::string text = buf;
    const size_t e = text.find('e');
    if (e != std::string::npos && e > 0) text.erase(e - 1, 1);
    return text;
}

// Rounds to the given decimals, while the cell texts made with FormatFloatTrunc cut them.
std::string Fixed(int decimals, double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    return buf;
}

// A positive whole number of at most five digits, or the empty text (0).
bool ReadNumberField(const std::string& text, int32_t& n) {
    n = 0;
    if (text.empty()) return true;
    // Digits only, and at most five of them, so std::stoi can neither throw nor overflow. A sign,
    // a blank or a decimal point is refused.
    if (text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    n = std::stoi(text);
    // A typed 0 is refused, since 0 already stands for the empty field.
    return n > 0;
}

// Holds the flag for one scope and clears it on return and on an exception alike. It does not
// restore an earlier value, so a nested guard would clear the flag too soon; Extract therefore
// tests the flag before it creates one.
struct TBusyGuard {
    explicit TBusyGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~TBusyGuard() { Flag = false; }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;
    bool& Flag;
};

}  // namespace

TBakenNaviLegs::TBakenNaviLegs(std::string caption, std::string operation, int places, int32_t unit)
    : caption_(std::move(caption)), operation_(std::move(operation)), places_(places), unit_(unit) {
    // The place count bounds loops over arrays of NaviLegsMaxPlaces entries, so no object may
    // exist with a count outside 1..NaviLegsMaxPlaces.
    if (places < 1 || places > NaviLegsMaxPlaces) throw ERangeError("places");
}

void TBakenNaviLegs::Log(const std::string& text) const {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(caption_, text);
}

void TBakenNaviLegs::Report(const std::string& step, const std::exception& e) const {
    if (gErrorLog != nullptr) gErrorLog->Error(NaviException, operation_ + " - " + step, "", e.what());
}

// Places count from 0, horses from 1. The horse number is the index itself, so entry 0 of each
// place is unused.
bool TBakenNaviLegs::Target(int place, int horse) const {
    if (place < 0 || place >= places_ || horse < 1 || horse > NaviLegsMaxHorse) throw ERangeError("target");
    return targets_[static_cast<size_t>(place)][static_cast<size_t>(horse)];
}

// Changes the table alone. Rows extracted from the former targets stay until ClearKaime, which the
// day's steps for user changes call first.
void TBakenNaviLegs::SetTarget(int place, int horse, bool on) {
    if (place < 0 || place >= places_ || horse < 1 || horse > NaviLegsMaxHorse) throw ERangeError("target");
    targets_[static_cast<size_t>(place)][static_cast<size_t>(horse)] = on;
}

void TBakenNaviLegs::ClearTargets() {
    for (auto& place : targets_) place.fill(false);
}

// Does nothing while an extraction is filling the rows. OverLimit and HaibunDone keep their values
// here; the extraction steps reset them.
void TBakenNaviLegs::ClearKaime() {
    if (busy_) return;
    Rows.clear();
    Totals = {};
    KaimeCount = 0;
}

// Empty text, anything but digits and a number beyond 32 bits give the fallback. A typed 0 is a
// valid limit and shows no rows.
int32_t TBakenNaviLegs::ReadLimit(const std::string& text, int32_t fallback) {
    int32_t n = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !TryStrToInt32(text, n))
        return fallback;
    return n;
}

// The factor in whole ten-thousandths: "1.2" gives 12000, unreadable text 0. It is rounded before
// the cast because many decimals have no exact double, and the cast alone would lose one whenever
// the product lies just under the whole number.
int64_t TBakenNaviLegs::KeisuX10000(const std::string& text) {
    double v = 0;
    if (!TryReadJokenNumber(text, false, v)) return 0;
    return static_cast<int64_t>(RoundHalfAway(v * 10000.0, 0));
}

bool TBakenNaviLegs::CheckKitaichiRange(const std::string& from, const std::string& to) {
    // An empty field skips its read and keeps the default, 0 below and 1,000,000 above. The upper
    // bound must be strictly greater, so 100 to 100 is refused, and so is an empty lower field
    // with an upper 0.
    Currency lower = Currency::FromInt(0), upper = Currency::FromInt(1000000);
    const bool ok = (from.empty() || TryReadJokenFixed(from, false, lower)) &&
                    (to.empty() || TryReadJokenFixed(to, false, upper)) && upper > lower;
    if (!ok) Warn("単勝期待値の値が不正です");
    return ok;
}

// ---- Extraction ---------------------------------------------------------------

int32_t TBakenNaviLegs::Extract(const TChushutsuJoken& joken, int32_t limit, const TNaviLegsModel& model,
                                TSort& sort, TJokenField& focus) {
    focus = TJokenField::None;
    // The enumeration processes window events, so a second press can arrive here while the first
    // extraction is still running.
    if (busy_) return NaviFailed;
    OverLimit = false;
    // The old result goes before the conditions are checked, so a refused extraction leaves an
    // empty list and not rows that belong to other conditions.
    Rows.clear();
    Totals = {};
    KaimeCount = 0;
    // A new extraction never carries stakes over to other combinations.
    HaibunDone = false;
    if (joken.CheckRange(focus) != 0) return NaviFailed;
    int32_t rc = 0;
    {
        // The guard ends with this block, before the totals and the message boxes, so events
        // handled while a box is open find the navigation idle. The early return below is covered
        // by its destructor.
        TBusyGuard guard(busy_);
        try {
            if (!model.PrepareSort(sort)) return NaviFailed;
            // The visitor only collects and returns true to go on. The display limit cannot stop
            // the walk here, because a combination found later may sort ahead of the earlier ones.
            ForEachKaime(joken, model, [&](const TNaviHorses& h, double, double, double) {
                model.AddSort(sort, h, model.SortScore(h));
                return true;
            });
            rc = Fill(limit, model, sort);
        } catch (const std::exception& e) {
            // A failure can come halfway through Fill, so the rows copied so far are dropped and
            // no partial list is shown.
            Report("買い目抽出", e);
            Rows.clear();
            rc = NaviException;
        }
    }
    if (rc != 0) return rc;
    // Has to run before the test below, which reads the count it takes.
    CalcTotal();
    if (Totals.Count == 0) Inform("条件に一致する買い目はありません");
    if (OverLimit) Inform("買い目数が設定されている表示点数を超えました");
    return 0;
}

void TBakenNaviLegs::ForEachKaime(const TChushutsuJoken& joken, const TNaviLegsModel& model,
                                  const TVisit& visit) const {
    // The target horses of each place, so the loop visits nothing else.
    std::array<std::vector<uint8_t>, NaviLegsMaxPlaces> horses;
    // Horses are collected in ascending number, which also fixes the order in which combinations
    // are visited.
    for (int p = 0; p < places_; ++p)
        for (int h = 1; h <= NaviLegsMaxHorse; ++h)
            if (targets_[static_cast<size_t>(p)][static_cast<size_t>(h)])
                horses[static_cast<size_t>(p)].push_back(static_cast<uint8_t>(h));
    // True only when every place has at least one target. With one place empty there is no
    // combination at all, and the index 0 read at the start of the loop would lie outside that
    // place's list.
    const bool any = std::all_of(horses.begin(), horses.begin() + places_,
                                 [](const std::vector<uint8_t>& v) { return !v.empty(); });
    // The condition relative to the average rate replaces the plain hit-rate condition when
    // enabled; the two are not combined.
    const bool heikin = joken.Values().HeikinTekichuRitsuEnabled;
    const double heikinRitsu = model.HeikinTekichuRitsu();
    uint64_t lastPump = Clock().TickCount();
    uint32_t sinceCheck = 0;
    // One position per place into its target list, turned like the wheels of a counter.
    std::array<size_t, NaviLegsMaxPlaces> at{};
    TNaviHorses h{};
    while (any) {
        for (int p = 0; p < places_; ++p) h[static_cast<size_t>(p)] = horses[static_cast<size_t>(p)][at[static_cast<size_t>(p)]];
        if (model.IsValid(h)) {
            const double odds = model.Odds(h);
            const double ritsu = model.TekichuRitsu(h);
            // Rounded to four decimals exactly as in Fill, so the value tested against the
            // conditions is the value the row later holds.
            const double kitaichi = RoundHalfAway(ExpectedValue(odds, ritsu), 4);
            const bool pass = (heikin ? joken.MatchHeikinTekichuRitsu(heikinRitsu, ritsu)
                                      : joken.MatchTekichuRitsu(ritsu)) &&
                              joken.MatchKitaichi(kitaichi) && joken.MatchOdds(odds);
            // Reached only by combinations that pass all conditions. A visitor returning false
            // ends the whole walk at once.
            if (pass && !visit(h, odds, ritsu, kitaichi)) return;
        }
        // The clock is read once per 1024 combinations, invalid and rejected ones included, to
        // keep its cost out of the inner loop. A long run without any match therefore still lets
        // the window respond.
        if (++sinceCheck == 1024) {
            sinceCheck = 0;
            const uint64_t now = Clock().TickCount();
            if (now - lastPump >= PumpBudgetMs) {
                UiServices().ProcessMessages();
                lastPump = now;
            }
        }
        // The last place turns fastest: the first place is the outermost loop.
        int p = places_ - 1;
        // With two horses in the first place and three in the second, the positions run 00, 01,
        // 02, 10, 11, 12. A wheel that passes its end returns to 0 and carries to the place before
        // it; when the first place wraps too, p reaches -1 and the walk is over.
        for (; p >= 0; --p) {
            const size_t k = static_cast<size_t>(p);
            if (++at[k] < horses[k].size()) break;
            at[k] = 0;
        }
        if (p < 0) break;
    }
}

int32_t TBakenNaviLegs::Fill(int32_t limit, const TNaviLegsModel& model, TSort& sort) {
    // Counts every combination that passed, including those that will not be shown.
    KaimeCount = sort.Count();
    // With all index values zero the sort is skipped, and the rows are taken in the order the
    // sorter holds them.
    if (!model.IsSisuAllZero()) model.SortAll(sort);
    // The sorter may hold fewer entries than it counted, so reading is bounded by both. With 5000
    // matches, 3000 held and a limit of 1000, 1000 rows are shown; with a limit of 5000, 3000 are.
    // OverLimit is set in both cases, because it compares with the full count.
    const int32_t stored = std::min(KaimeCount, model.SortLength(sort));
    // The lower bound of 0 keeps a negative limit from turning into a huge size in the reserve
    // below.
    const int32_t shown = std::max(0, std::min(stored, limit));
    OverLimit = KaimeCount > shown;
    Rows.reserve(static_cast<size_t>(shown));
    for (int32_t i = 0; i < shown; ++i) {
        TNaviLegsRow r;
        r.Horse = model.SortHorses(sort, i);
        // The sorter hands back only the horses, so odds and rates are asked from the model again.
        r.Odds = model.Odds(r.Horse);
        r.TekichuRitsu = model.TekichuRitsu(r.Horse);
        r.Kitaichi = RoundHalfAway(ExpectedValue(r.Odds, r.TekichuRitsu), 4);
        Rows.push_back(r);
    }
    return 0;
}

// ---- Totals, stakes, selection -----------------------------------------------

TNaviLegsPeaks TBakenNaviLegs::Peaks() const {
    TNaviLegsPeaks p;
    // Unselected rows take part as well; payouts count only for rows that have a stake.
    for (const TNaviLegsRow& r : Rows) {
        p.TekichuRitsu = std::max(p.TekichuRitsu, r.TekichuRitsu);
        p.Kitaichi = std::max(p.Kitaichi, r.Kitaichi);
        if (r.HasStake) p.Haraimodoshi = std::max(p.Haraimodoshi, r.Haraimodoshi);
    }
    return p;
}

void TBakenNaviLegs::CalcTotal() {
    try {
        int32_t count = 0;
        double rateSum = 0, weighted = 0;
        int64_t stakeSum = 0;
        for (const TNaviLegsRow& r : Rows) {
            if (!r.Selected) continue;
            ++count;
            rateSum += r.TekichuRitsu;
            if (r.HasStake) {
                // Totals is replaced only after this loop, so an exception in here is reported and
                // leaves the former totals standing.
                stakeSum = CheckedAdd(stakeSum, static_cast<int64_t>(r.Kingaku));
                // The expected value is averaged by stake: 100 yen at 120% and 300 yen at 80% give
                // (12000 + 24000) / 400 = 90%. Rows without a stake add to the count and the rate
                // sum only.
                weighted += static_cast<double>(r.Kingaku) * ExpectedValue(r.Odds, r.TekichuRitsu);
            }
        }
        Totals = {};
        Totals.Count = count;
        Totals.KaimeCount = std::to_string(count);
        Totals.TekichuRitsu = Fixed(6, rateSum) + "%";
        Totals.KonyuKingaku = std::to_string(stakeSum);
        // Without any stake there is nothing to divide by; the text stays empty and the paint at
        // its default.
        if (stakeSum != 0) {
            const double ev = weighted / static_cast<double>(stakeSum);
            Totals.Kitaichi = Fixed(1, ev) + "%";
            Totals.KitaichiPaint = NaviKitaichiPaint(ev);
        }
    } catch (const std::exception& e) {
        Report("合計計算", e);
    }
}

// Leaves the row's stake in place, so ticking the row again brings the same amount back into the
// totals. A row outside the list throws std::out_of_range.
void TBakenNaviLegs::SetSelected(size_t row, bool on) {
    if (busy_) return;
    Rows.at(row).Selected = on;
    CalcTotal();
}

int32_t TBakenNaviLegs::SetStake(size_t row, const std::string& text) {
    if (busy_) return NaviFailed;
    TNaviLegsRow& r = Rows.at(row);
    int32_t stake = 0;
    if (!ReadNaviStake(text, unit_, stake)) {
        Warn(unit_ == 10 ? "購入金額は10円単位でなければなりません" : "購入金額は100円単位でなければなりません");
        return NaviFailed;
    }
    try {
        // The payout is computed before any field is written, so a failure leaves the row with its
        // old stake.
        const int64_t payout = PayoutFromOdds(r.Odds, static_cast<int64_t>(stake));
        r.Kingaku = stake;
        r.Haraimodoshi = payout;
        r.HasStake = true;
    } catch (const std::exception& e) {
        Report("購入金額", e);
        return NaviException;
    }
    // A typed stake means the rows no longer hold what the allocation gave them.
    HaibunDone = false;
    CalcTotal();
    return 0;
}

int32_t TBakenNaviLegs::Haibun(uint8_t type, const std::string& tanka, int rounding) {
    Log("自動配分");
    if (busy_) return NaviFailed;
    // Relies on the totals being current, which is why the steps that change a selection end with
    // CalcTotal.
    if (Totals.Count == 0) {
        Warn("配分すべき買い目がありません");
        return NaviFailed;
    }
    // Empty text stays 0 and unreadable text becomes -1, so both fall under the 10-yen minimum and
    // get the same warning. "15" passes that test and is refused by the next one.
    int32_t price = 0;
    if (!tanka.empty() &&
        (tanka.find_first_not_of("0123456789") != std::string::npos || !TryStrToInt32(tanka, price)))
        price = -1;
    if (price < 10) {
        Warn("投票単価は10円以上を入力して下さい");
        return NaviFailed;
    }
    if (price % 10 != 0) {
        Warn("投票単価は10円単位で入力して下さい");
        return NaviFailed;
    }
    try {
        // Everything is computed before any row changes, so a failure keeps the old stakes.
        std::vector<std::pair<int32_t, int64_t>> stakes(Rows.size(), {0, 0});
        for (size_t i = 0; i < Rows.size(); ++i) {
            const TNaviLegsRow& r = Rows[i];
            // A skipped row keeps the pair {0, 0}. The second loop writes it back, so allocation
            // also overwrites earlier stakes of unselected rows with 0.
            if (!r.Selected) continue;
            // 10-yen stakes multiply by the hit-rate figure the row shows.
            double ritsu = r.TekichuRitsu;
            // Rereads the text the row displays: a rate of 0.0012349 counts as 0.001234. If that
            // text cannot be read, the full value is used, whatever the reader left in ritsu.
            if (unit_ == 10 && !TryReadJokenNumber(TekichuRitsuText(r.TekichuRitsu), false, ritsu))
                ritsu = r.TekichuRitsu;
            int32_t stake = NaviStake(type, price, rounding, ritsu, unit_);
            // A stake that follows rate or payout can round down to nothing for an unlikely or
            // expensive combination, so it is raised to at least 100 yen, or 50 yen with the
            // 10-yen unit. Equal stakes follow the entered price and get no such floor.
            if (type != HaibunKinto) stake = std::max(stake, unit_ == 10 ? 50 : 100);
            stakes[i] = {stake, PayoutFromOdds(r.Odds, static_cast<int64_t>(stake))};
        }
        for (size_t i = 0; i < Rows.size(); ++i) {
            Rows[i].Kingaku = stakes[i].first;
            Rows[i].Haraimodoshi = stakes[i].second;
            Rows[i].HasStake = true;
        }
    } catch (const std::exception& e) {
        Report("自動配分", e);
        return NaviException;
    }
    CalcTotal();
    HaibunDone = true;
    return 0;
}

int32_t TBakenNaviLegs::SelectNumbers(std::string& number1, std::string& number2, bool range, TNumberFocus& focus) {
    focus = TNumberFocus::None;
    if (busy_) return NaviFailed;
    int32_t n1 = 0, n2 = 0;
    if (!ReadNumberField(number1, n1)) {
        Warn("№の値が不正です");
        // Empties the caller's text as well, so the field can be shown blank for a new entry.
        number1.clear();
        focus = TNumberFocus::Number1;
        return NaviFailed;
    }
    if (range && !ReadNumberField(number2, n2)) {
        Warn("№の値が不正です");
        number2.clear();
        focus = TNumberFocus::Number2;
        return NaviFailed;
    }
    // Blank fields leave the range open. Without the range option the upper end stays 99999, so a
    // single 5 selects row 5 and all rows after it, not row 5 alone.
    int32_t from = 1, to = 99999;
    if (n1 != 0) from = n1;
    if (range && n2 != 0) to = n2;
    // Reversed bounds such as 10 to 5 are refused, not swapped.
    if (to < from) {
        Warn("№の範囲指定が不正です");
        focus = TNumberFocus::Number1;
        return NaviFailed;
    }
    // Stored only once both fields have passed, so a refused entry keeps the former range.
    NumberFrom = from;
    NumberTo = to;
    // Sets every row one way or the other, so ticks made by hand outside the range are lost.
    // Numbers follow the row's position from 1, as the number column shows them.
    for (size_t i = 0; i < Rows.size(); ++i) {
        const auto no = static_cast<int64_t>(i) + 1;
        Rows[i].Selected = no >= from && no <= to;
    }
    CalcTotal();
    return 0;
}

// ---- Cell texts -------------------------------------------------------------------

std::string TBakenNaviLegs::TekichuRitsuText(double tekichuRitsu) {
    // 12.3456789 reads "12.345678". A rate of 0.0000004 would come out as zeros only, so it is
    // shown as "4.00e-07"; a true 0 keeps its zeros.
    std::string text = FormatFloatTrunc(6, tekichuRitsu);
    // A rate too small for six decimals is not 0: three significant digits,
    // cut as the decimals are, in the same width.
    if (tekichuRitsu > 0 && std::isfinite(tekichuRitsu) && text.find_first_not_of("0.") == std::string::npos)
        text = CutScientific(tekichuRitsu);
    return text;
}

std::string TBakenNaviLegs::SonekiText(double tekichuRitsu) {
    // A zero rate has no inverse, so the cell stays empty.
    if (tekichuRitsu == 0) return std::string();
    const double odds = InvertPercent(tekichuRitsu);
    // The odds of a rate shown in powers of ten are shown so too: their digits
    // would run past any column.
    return odds >= SonekiScientificFrom ? CutScientific(odds) : FormatFloatTrunc(1, odds);
}

std::string TBakenNaviLegs::OddsText(double odds) { return Fixed(1, odds); }

// Cut, where OddsText rounds: 99.96 shows as 99.9 and not as 100.0, so the text does not suggest a
// threshold the value has not reached.
std::string TBakenNaviLegs::KitaichiText(double kitaichi) { return FormatFloatTrunc(1, kitaichi); }

int32_t TBakenNaviLegs::ExtractAfterLoad(const TChushutsuJoken& joken, int32_t limit,
                                         const std::function<int32_t()>& load,
                                         const std::function<void(const std::exception&)>& report,
                                         const TNaviLegsModel& model, TSort& sort, TJokenField& focus) {
    focus = TJokenField::None;
    if (Busy()) return NaviFailed;
    // Done before the load, so a failed load cannot leave the previous rows on show.
    ClearKaime();
    OverLimit = false;
    // A new extraction never shows stakes allocated to other combinations.
    HaibunDone = false;
    // Checked ahead of the load so that an ill-formed condition costs no reading of data; Extract
    // checks again for its direct callers.
    if (joken.CheckRange(focus) != 0) return NaviFailed;
    try {
        // Any non-zero code from the load becomes -900, so the caller cannot tell load failures
        // apart by the result.
        if (load() != 0) return NaviFailed;
    } catch (const std::exception& e) {
        report(e);
        return NaviException;
    }
    return Extract(joken, limit, model, sort, focus);
}

// Every pointer in the key set is dereferenced without a test, so each must point to a setting,
// here and in SaveNaviJoken.
TChushutsuJokenValues LoadNaviJoken(const TNaviJokenKeys& k) {
    TChushutsuJokenValues v;
    v.TekichuRitsu = {*k.TekichuRitsu, *k.TekichuRitsu2, *k.TekichuRitsuRange};
    v.Kitaichi = {*k.Kitaichi, *k.Kitaichi2, *k.KitaichiRange};
    v.Odds = {*k.Odds, *k.Odds2, *k.OddsRange};
    // Only the lower factor has a setting; the upper one keeps its initial value.
    v.HeikinTekichuRitsu.Lower = *k.HeikinTekichuRitsuKeisu;
    v.HeikinTekichuRitsuEnabled = *k.HeikinTekichuRitsuEnabled;
    v.HyoukachiVisible = false;
    return v;
}

void SaveNaviJoken(const TChushutsuJokenValues& v, const TNaviJokenKeys& k) {
    *k.TekichuRitsu = v.TekichuRitsu.Lower;
    *k.TekichuRitsu2 = v.TekichuRitsu.Upper;
    *k.TekichuRitsuRange = v.TekichuRitsu.Range;
    *k.Kitaichi = v.Kitaichi.Lower;
    *k.Kitaichi2 = v.Kitaichi.Upper;
    *k.KitaichiRange = v.Kitaichi.Range;
    *k.Odds = v.Odds.Lower;
    *k.Odds2 = v.Odds.Upper;
    *k.OddsRange = v.Odds.Range;
    *k.HeikinTekichuRitsuKeisu = v.HeikinTekichuRitsu.Lower;
    *k.HeikinTekichuRitsuEnabled = v.HeikinTekichuRitsuEnabled;
}

// ---- The day ----------------------------------------------------------------------

TBakenNaviDay::TBakenNaviDay(const TNaviDayFamily& family, std::unique_ptr<TRaceLegs> race,
                             const TNaviLegsInputs& inputs, TNaviCheckLeg* checks)
    : Navi(family.Caption, family.Operation, family.Legs * family.PlacesPerLeg, family.Unit),
      family_(family),
      race_(std::move(race)),
      sort_(std::make_unique<TSort>()),
      inputs_(inputs),
      checks_(checks) {}

// Defaulted here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
TBakenNaviDay::~TBakenNaviDay() = default;

// Takes ownership and destroys the former model. Call it before ExtractKaime or ForEachKaime,
// which dereference the model untested, and not while an extraction holds a reference to the old
// one.
void TBakenNaviDay::SetModel(std::unique_ptr<TNaviLegsModel> model) { model_ = std::move(model); }

void TBakenNaviDay::Log(const std::string& text) const {
    if (gErrorLog != nullptr) gErrorLog->AddTagged(family_.Caption, text);
}

void TBakenNaviDay::Report(const std::string& step, const std::exception& e) const {
    if (gErrorLog != nullptr) gErrorLog->Error(NaviException, family_.Operation + " - " + step, "", e.what());
}

// rfind from position 0 tests only whether the code starts with the text. Either condition alone
// gives 1, since || binds tighter than the conditional.
uint8_t TBakenNaviDay::HoseiFlag() const {
    return inputs_.SisuCode.rfind("HOSEIO", 0) == 0 || inputs_.HoseiNyuryoku ? 1 : 0;
}

int32_t TBakenNaviDay::BuildCheckGrids() {
    // Stays false until every leg is filled, so an exception on the way marks the grids as not
    // built.
    GridsBuilt = false;
    try {
        // The model reports its own failures; the grids show what it holds,
        // and races a failed load did not reach are still named.
        const int32_t loaded = Loader();
        if (loaded != 0) race_->NameLegs(Record, Day);
        // The loop below sets only the numbers up to each leg's runner count, so targets of a
        // larger earlier field would otherwise survive.
        Navi.ClearTargets();
        for (int m = 0; m < family_.Legs; ++m) {
            TNaviCheckLeg& leg = checks_[m];
            leg = {};
            // A failed load may still have read some legs; only the legs it did not reach are
            // marked.
            leg.SisuMissing = loaded != 0 && !race_->LegSisuRead(m);
            race_->GetKeibajoName(m, leg.Jomei);
            leg.RaceNo = std::to_string(race_->GetRaceNo(m));
            race_->GetRaceRyakusho(m, leg.RaceName);
            std::string hasso;
            race_->GetHassoJikoku(m, hasso);
            leg.HassoTime = "発走 " + hasso;
            const int runners = race_->GetTosu(m);
            for (int h = 1; h <= runners; ++h) {
                TNaviCheckRunner r;
                r.Umaban = static_cast<uint8_t>(h);
                r.Wakuban = race_->GetWakuBan(m, h);
                race_->GetCheckGridTexts(m, h, inputs_.SisuKind, r.Sisu, r.TanshoRitsu, r.RenshoRitsu, r.FukushoRitsu);
                // The two texts mark a scratched and an excluded horse. Such a runner, or one
                // without a win rate, is listed but cannot become a target.
                r.Starts = r.Sisu != "取消" && r.Sisu != "除外" && !r.TanshoRitsu.empty();
                // A starter is ticked in every place of its leg at first. Places are numbered
                // through the legs: with two places per leg, the third leg (m = 2) has places 4
                // and 5.
                for (int p = 0; p < family_.PlacesPerLeg; ++p)
                    Navi.SetTarget(m * family_.PlacesPerLeg + p, h, r.Starts);
                // Appended in number order without gaps, so horse h is at index h - 1;
                // SetPlaceTarget depends on that.
                leg.Runners.push_back(std::move(r));
            }
        }
        GridsBuilt = true;
        return 0;
    } catch (const std::exception& e) {
        Report("チェックグリッド表示", e);
        return NaviException;
    }
}

const TNaviCheckLeg& TBakenNaviDay::CheckLeg(int leg) const {
    // The grids are reached through a plain pointer that carries no length, so the family's leg
    // count is the only bound.
    if (leg < 0 || leg >= family_.Legs) throw std::out_of_range("leg");
    return checks_[leg];
}

bool TBakenNaviDay::SetPlaceTarget(int leg, int place, int horse, bool on) {
    // A busy navigation or an unknown place is answered with false, while an unknown leg throws.
    if (Navi.Busy() || place < 0 || place >= family_.PlacesPerLeg) return false;
    if (leg < 0 || leg >= family_.Legs) throw std::out_of_range("leg");
    const auto& runners = checks_[leg].Runners;
    if (horse < 1 || static_cast<size_t>(horse) > runners.size() || !runners[static_cast<size_t>(horse - 1)].Starts)
        return false;
    Navi.ClearKaime();
    Navi.SetTarget(leg * family_.PlacesPerLeg + place, horse, on);
    return true;
}

void TBakenNaviDay::TogglePlaceTargets(int leg, int place) {
    if (Navi.Busy() || place < 0 || place >= family_.PlacesPerLeg) return;
    if (leg < 0 || leg >= family_.Legs) throw std::out_of_range("leg");
    const auto& runners = checks_[leg].Runners;
    const int at = leg * family_.PlacesPerLeg + place;
    // One unticked starter is enough to tick them all; only a full column is cleared. With 3 of 12
    // ticked, the first call ticks all 12 and the next unticks them. Horses that do not start are
    // left alone.
    bool anyOff = false;
    for (const TNaviCheckRunner& r : runners)
        if (r.Starts && !Navi.Target(at, r.Umaban)) anyOff = true;
    Navi.ClearKaime();
    for (const TNaviCheckRunner& r : runners)
        if (r.Starts) Navi.SetTarget(at, r.Umaban, anyOff);
}

int32_t TBakenNaviDay::NarrowPlace(int place, int rateKind, const std::string& keisu, const std::string& from,
                                   const std::string& to) {
    if (Navi.Busy() || place < 0 || place >= family_.PlacesPerLeg) return NaviFailed;
    // Checked first, so a malformed range leaves the ticks and the extracted rows as they were.
    if (!TBakenNaviLegs::CheckKitaichiRange(from, to)) return NaviFailed;
    try {
        Navi.ClearKaime();
        // Clears the place in all legs up to the family's highest horse number, beyond the actual
        // runners, so that only horses passing the tests below end up ticked.
        for (int m = 0; m < family_.Legs; ++m)
            for (int h = 1; h <= family_.MaxHorse; ++h) Navi.SetTarget(m * family_.PlacesPerLeg + place, h, false);
        for (int m = 0; m < family_.Legs; ++m) {
            const int runners = race_->GetTosu(m);
            for (int h = 1; h <= runners; ++h) {
                // A horse with a non-zero code here was already cleared above and stays off.
                if (race_->GetIjoKubun(m, h) != 0) continue;
                // Kinds 1 and 2 pick their own rate; every other value falls back to the win rate,
                // the only one that depends on the index kind.
                const double rate = rateKind == 1   ? race_->GetRenshoRitsu(m, h)
                                    : rateKind == 2 ? race_->GetFukushoRitsu(m, h)
                                                    : race_->GetTanshoRitsu(m, h, inputs_.SisuKind);
                // Both tests must hold. Mind the argument order: the leg comes first in the other
                // race calls here but last in IsTanshoKitaichiInRange.
                Navi.SetTarget(m * family_.PlacesPerLeg + place, h,
                               race_->IsOverHeikinRitsu(m, keisu, rate) &&
                                   race_->IsTanshoKitaichiInRange(h, inputs_.SisuKind, from, to, m));
            }
        }
        return 0;
    } catch (const std::exception& e) {
        Report("対象馬絞込", e);
        return NaviException;
    }
}

int32_t TBakenNaviDay::ExtractKaime(const TChushutsuJoken& joken, const std::string& limitText, TJokenField& focus) {
    auto report = [this](const std::exception& e) { Report("買い目抽出", e); };
    // The loader is passed on and runs at each extraction whose conditions are well formed. An
    // unreadable limit falls back to the family's default.
    return Navi.ExtractAfterLoad(joken, TBakenNaviLegs::ReadLimit(limitText, family_.DefaultLimit), Loader, report,
                                 *model_, *sort_, focus);
}

void TBakenNaviDay::ForEachKaime(const TChushutsuJoken& joken, const TBakenNaviLegs::TVisit& visit) const {
    // Applies the extraction's conditions without load, sort or display limit, so the visitor also
    // sees combinations the grid does not show.
    Navi.ForEachKaime(joken, *model_, visit);
}

// ---- Combination grid -------------------------------------------------------------

void TNaviLegsRows::GetCell(int col, int row, TRichCell& cell) const {
    // A row the navigation no longer holds (the grid not told yet) shows empty.
    if (row < 0 || static_cast<size_t>(row) >= navi_.Rows.size()) return;
    const TNaviLegsRow& r = navi_.Rows[static_cast<size_t>(row)];
    if (col == NlFixed) return;
    cell.Align = col == NlKaime || col == NlSelect ? TCellAlign::Center : TCellAlign::Right;
    switch (col) {
        case NlNo: cell.SetText(std::to_string(row + 1)); break;
        case NlSelect:
            cell.HasCheck = true;
            cell.Checked = r.Selected;
            break;
        case NlKaime: cell.SetText(kaime_(r.Horse)); break;
        case NlTekichuRitsu: cell.SetText(TBakenNaviLegs::TekichuRitsuText(r.TekichuRitsu)); break;
        case NlSoneki: cell.SetText(TBakenNaviLegs::SonekiText(r.TekichuRitsu)); break;
        case NlOdds: cell.SetText(TBakenNaviLegs::OddsText(r.Odds)); break;
        case NlKitaichi:
            cell.SetText(TBakenNaviLegs::KitaichiText(r.Kitaichi));
            // The paint comes from the stored value, not from the cut text beside it.
            cell.Background = NaviPaintColor(NaviKitaichiPaint(r.Kitaichi));
            break;
        case NlKingaku:
            // A stake of 0 is shown as "0"; only a row that was given none stays blank.
            if (r.HasStake) cell.SetText(std::to_string(r.Kingaku));
            break;
        case NlHaraimodoshi:
            if (r.HasStake) cell.SetText(std::to_string(r.Haraimodoshi));
            break;
        default:
            if (col >= NlUma1 && col < NlUma1 + NaviLegsMaxPlaces)
                cell.SetText(std::to_string(r.Horse.at(static_cast<size_t>(col - NlUma1))));
            break;
    }
}

// ---- Panels -----------------------------------------------------------------------

bool TNaviDayRecord::Paid(const std::string& record) {
    // A record too short to hold the kind character yields an empty kind and so counts as not
    // paid.
    const std::string kind = record.size() > KindAt ? record.substr(KindAt, 1) : std::string();
    return kind == "3" || kind == "7";
}

void TNaviDayRecord::ForEachItem(const std::string& record, const std::function<bool(size_t at)>& visit) {
    for (int i = 0; i < Items; ++i) {
        const size_t at = ItemAt + ItemStep * static_cast<size_t>(i);
        // The items are filled from the front, so the first blank or cut-off code ends the walk.
        // Only the code's length is checked before the visit; a visitor reading further into the
        // item must check the record's size itself.
        if (record.size() < at + ItemCodeLength || JTrim(record.substr(at, ItemCodeLength)).empty()) return;
        if (!visit(at)) return;
    }
}

std::string NaviHaitoText(int64_t yen) {
    const std::string text = yen == 0 ? std::string("-") : FormatThousands(yen) + "円";
    // Right-aligns to 20 bytes, not characters: "1,230円" takes 8 bytes in UTF-8 and gets 12
    // blanks, "-" gets 19. The size test also keeps the unsigned subtraction from wrapping.
    return text.size() >= 20 ? text : std::string(20 - text.size(), ' ') + text;
}

int32_t NaviJoSlotColor(std::array<std::string, 3>& slots, const std::string& jomei) {
    static constexpr int32_t Colors[3] = {0xFF0000, 0x008000, 0xFF00FF};  // blue, green, fuchsia
    for (size_t k = 0; k < slots.size(); ++k) {
        // Colours go out in order of first appearance, and the caller's slots remember them: A, B,
        // A gives blue, green, blue. Slots fill from the front, so a known name is met before any
        // free slot. A fourth name finds none and gets the default colour.
        if (slots[k].empty()) slots[k] = jomei;
        if (slots[k] == jomei) return Colors[k];
    }
    return clDefault;
}

TNaviPatInfo NaviIpatInfo() {
    TNaviPatInfo p;
    p.Caption = "PAT情報";
    // Without settings the panel gets the caption and empty figures. Otherwise it shows the
    // figures last stored there and makes no inquiry of its own.
    if (gConfig == nullptr) return p;
    const TConfig& c = *gConfig;
    p.Kaishi = FormatThousands(c.IpatLatestKaishiKingaku);
    p.Konyu = FormatThousands(c.IpatLatestKonyuKingaku);
    p.Haraimodoshi = FormatThousands(c.IpatLatestHaraimodoshiKingaku);
    p.Gendogaku = FormatThousands(c.IpatLatestGendogaku);
    p.KanouKensu = FormatThousands(c.IpatLatestKonyuKanouKensu);
    if (!c.IpatLatestUpdateTime.empty()) p.Caption += " (" + c.IpatLatestUpdateTime + ")";
    return p;
}
