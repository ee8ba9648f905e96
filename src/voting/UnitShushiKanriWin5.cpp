/*
 * Settles the WIN5 tickets of a period, sums them per day and in total, and turns the results into
 * grid rows. Search drives it in a fixed order: day lines are gathered in Work, LoadWork parses
 * them into Details, and Aggregate builds Races and Totals from Details. Settling happens on the
 * text lines, before parsing: BeginDay loads the day's Record and LegHaito, and JudgeTekichu
 * writes points, stake, hits, payout and refund back into the fields of the line. The row methods
 * only read what a search has left behind.
 */
#include "voting/UnitShushiKanriWin5.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "race/ClassRaceWin5.h"
#include "voting/ClassShushiKanri.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitTohyoLog.h"

namespace {

constexpr const char* Prefix = "skwin5";
// JudgeTekichu pads a judged line to this many fields, while a fresh log record has 9. LoadWork
// therefore takes a shorter line as one that was not judged.
constexpr size_t LineFields = 19;

const TShushiFamily Family{"投票履歴WIN5", 1};

// Amounts of a whole WIN5 ticket can pass 32 bits.
int64_t Number(const std::string& text) {
    const std::string t = JTrim(text);
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end pointer check makes the whole text count: "12a" parses as 12 but stops early, so it
    // is refused like an empty field.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw EConvertError("数値ではありません : " + text);
    return v;
}

// Field 6 as the five leg masks.
std::array<std::string, 5> Masks(const std::string& joined) {
    if (joined.size() != 5 * UmabanMaskLength) throw EConvertError("買い目が不正です : " + joined);
    std::array<std::string, 5> m;
    for (size_t leg = 0; leg < 5; ++leg) m[leg] = joined.substr(leg * UmabanMaskLength, UmabanMaskLength);
    return m;
}

}  // namespace

void SortWin5DetailRows(std::vector<TGridRow>& rows) {
    // Masks compare as text and '1' is greater than '0', so descending order puts "10..." (horse
    // 1) ahead of "01..." (horse 2). Leg 1 decides first and later legs only break ties; tickets
    // with equal masks keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const TGridRow& a, const TGridRow& b) {
        for (size_t m = Win5DetailSortColumn; m < Win5DetailSortColumn + 5; ++m)
            if (a[m] != b[m]) return a[m] > b[m];
        return false;
    });
}

TShushiKanriWin5::TShushiKanriWin5(TDatabase& conRace, std::string tohyoDir)
    : TShushiKanriCore(Family, std::move(tohyoDir)), conRace_(conRace), haito_(conRace) {}

void TShushiKanriWin5::Clear() {
    ClearWork();
    Details.clear();
    Races.clear();
    Totals = {};
}

int TShushiKanriWin5::Search(const TShushiJoken& joken) {
    Clear();
    if (CheckDates(joken) != 0) return -900;
    ReadPeriod({Prefix});
    // The order matters, as each step reads what the one before it filled, and the first failure
    // skips the rest. A failed load or sum is reported by that step and then ends here like an
    // empty result.
    if (Work.empty() || LoadWork() != 0 || Aggregate() != 0 || Races.empty()) {
        ShowShushiNothingFound();
        return -1;
    }
    return 0;
}

bool TShushiKanriWin5::BeginDay(const std::string& ymd, const std::string& path) {
    int32_t y = 0, m = 0, d = 0;
    TDateTime date;
    if (!TryStrToInt32(ymd.substr(0, 4), y) || !TryStrToInt32(ymd.substr(4, 2), m) ||
        !TryStrToInt32(ymd.substr(6, 2), d) || !TryEncodeDate(y, m, d, date))
        throw EConvertError("日付が不正です : " + path);
    // A day not yet paid in full is listed unsettled, so bought tickets
    // stay visible; the record reader warns about a missing record.
    Record.clear();
    // LoadLegHaito takes the date and the five races out of Record, so it runs only after a
    // successful read. The result is kept in settle_, which JudgeLine passes on for the lines of
    // this day.
    settle_ = TRaceWin5::ReadWin5Record(Record, date) == 0 && LoadLegHaito() == 0;
    return settle_;
}

int TShushiKanriWin5::LoadLegHaito() {
    // Reset first, so that a return part way leaves no refund flags of an earlier day in the
    // remaining legs.
    LegHaito = {};
    // The last field read is the fifth leg's race number: it starts at 27 + 8 * 4 = 59 and is two
    // characters long, so the record must reach 61.
    if (Record.size() < 29 + 8 * 4) return -902;
    TDateTime date;
    int32_t y = 0, m = 0, d = 0;
    if (!TryStrToInt32(Record.substr(11, 4), y) || !TryStrToInt32(Record.substr(15, 2), m) ||
        !TryStrToInt32(Record.substr(17, 2), d) || !TryEncodeDate(y, m, d, date))
        throw EConvertError("WIN5の日付が不正です");
    for (size_t leg = 0; leg < 5; ++leg) {
        // Each leg takes 8 characters, with the course at 21 and the race number at 27 for the
        // first. For leg index 2 they are at 37 and 43.
        const std::string course = Record.substr(21 + 8 * leg, 2);
        int32_t raceNo = 0;
        if (!TryStrToInt32(Record.substr(27 + 8 * leg, 2), raceNo)) return -902;
        TQuery q(conRace_);
        OpenRefHaito(q, date, course, raceNo);
        if (!q.HasRow()) return -902;
        TLegHaito& h = LegHaito[leg];
        h.HenkanFlag = q.GetInteger("返還フラグ　単勝");
        // Stored under the horse number itself, with entry 0 unused, so a combination's horse
        // number can be the index without an offset.
        for (int n = 1; n <= 18; ++n) h.HenkanUma[static_cast<size_t>(n)] = q.GetInteger("返還馬番情報" + std::to_string(n));
        q.Close();
    }
    return 0;
}

std::string TShushiKanriWin5::JudgeTekichu(const std::string& line, bool settle) {
    try {
        std::vector<std::string> f = SplitTohyoRecord(line);
        if (f.size() < 8) throw EConvertError("投票履歴の項目が足りません : " + line);
        while (f.size() < LineFields) f.push_back("0");
        // Already settled: the stored results stand and nothing is computed again.
        if (f[12] == "1") return JoinTohyoRecord(f);
        const std::array<std::string, 5> masks = Masks(f[6]);
        units_ = Number(f[7]);
        kaime_.ClearWin5();
        // Expanded at the stake per combination in yen: 3 units become 300. The checked calls
        // throw on overflow instead of letting a wrong amount through.
        ExpandWin5Kaime(masks, CheckedCast<int32_t>(CheckedMul<int64_t>(units_, 100)));
        f[10] = std::to_string(kaime_.KaimeWin5.size());
        f[11] = std::to_string(kaime_.KingakuSum);
        // Field 12 is not set to "1" here, so the line still counts as unsettled and can be judged
        // once the day's results are there.
        if (!settle) return JoinTohyoRecord(f);
        // JudgeWin5Kaime adds to these members, so they must start from zero for every ticket.
        hits_ = payout_ = 0;
        int64_t refunded = 0;
        for (size_t i = 0; i < kaime_.KaimeWin5.size(); ++i) {
            const TTohyoKaimeWin5& k = kaime_.KaimeWin5[i];
            for (size_t leg = 0; leg < 5; ++leg)
                if (LegHaito[leg].HenkanFlag == 1 && LegHaito[leg].HenkanUma.at(k.Umaban[leg]) == 1) {
                    ++refunded;
                    // One refunded horse is enough to refund the combination. Leaving the loop
                    // keeps a combination with refunded horses in two legs from being counted
                    // twice.
                    break;
                }
            JudgeWin5Kaime(i);
        }
        f[12] = "1";
        f[13] = std::to_string(hits_);
        f[14] = std::to_string(payout_);
        f[15] = std::to_string(refunded);
        // Field 15 holds the number of refunded combinations and field 16 their yen: 3
        // combinations at 2 units give 3 * 2 * 100 = 600.
        f[16] = std::to_string(CheckedMul<int64_t>(refunded, CheckedMul<int64_t>(units_, 100)));
        return JoinTohyoRecord(f);
    } catch (const std::exception& e) {
        Report("的中判定", e.what());
        // The untouched input goes back, not the partly filled fields, so a failure never leaves a
        // half-settled line.
        return line;
    }
}

void TShushiKanriWin5::ExpandWin5Kaime(const std::array<std::string, 5>& masks, int32_t kingaku) {
    try {
        std::array<std::vector<uint8_t>, 5> horses;
        // Position h stands for horse h + 1, so a mask starting "0010" selects horse 3.
        for (size_t leg = 0; leg < 5; ++leg)
            for (size_t h = 0; h < masks[leg].size() && h < UmabanMaskLength; ++h)
                if (masks[leg][h] == '1') horses[leg].push_back(static_cast<uint8_t>(h + 1));
        // The number of combinations is the product of the horses per leg: 2, 1, 3, 1 and 1 horses
        // give 6. A leg without a horse gives none at all.
        for (uint8_t a : horses[0])
            for (uint8_t b : horses[1])
                for (uint8_t c : horses[2])
                    for (uint8_t d : horses[3])
                        for (uint8_t e : horses[4])
                            if (kaime_.AddWin5({a, b, c, d, e}, kingaku, 0) != 0)
                                throw Exception("買い目が多すぎます");
    } catch (const std::exception& e) {
        Report("買い目展開", e.what());
    }
}

void TShushiKanriWin5::JudgeWin5Kaime(size_t index) {
    const TTohyoKaimeWin5& k = kaime_.KaimeWin5.at(index);
    const int32_t pay = haito_.GetWin5Haraimodoshi(k.Umaban[0], k.Umaban[1], k.Umaban[2], k.Umaban[3], k.Umaban[4], Record);
    if (pay < 1) return;
    hits_ = CheckedAdd<int64_t>(hits_, 1);
    // The payout is per 100 yen, so it is multiplied by the units and not by the stake in yen:
    // 50,000 at 3 units pays 150,000.
    payout_ = CheckedAdd<int64_t>(payout_, CheckedMul<int64_t>(pay, units_));
}

int TShushiKanriWin5::LoadWork() {
    try {
        std::sort(Work.begin(), Work.end());
        Details.clear();
        Details.reserve(Work.size());
        for (const std::string& line : Work) {
            const std::vector<std::string> f = SplitTohyoRecord(line);
            // A line that could not be judged was reported there; the others are listed.
            if (f.size() < LineFields) continue;
            _DetailBetInfoWin5 d;
            d.RaceDate = f[5];
            d.UkeNo = f[2];
            d.Time = f[3];
            d.Masks = Masks(f[6]);
            // The line holds units of 100 yen, while Tanka is in yen.
            d.Tanka = CheckedMul<int64_t>(Number(f[7]), 100);
            d.Tensu = Number(f[10]);
            d.Kakutei = static_cast<int>(Number(f[12]));
            d.Konyu = Number(f[11]);
            d.Haraimodoshi = Number(f[14]);
            d.Henkan = Number(f[16]);
            Details.push_back(std::move(d));
        }
        return 0;
    } catch (const std::exception& e) {
        Report("ワーク取り込み", e.what());
        return -999;
    }
}

int TShushiKanriWin5::Aggregate() {
    Races.clear();
    Totals = {};
    try {
        for (const _DetailBetInfoWin5& d : Details) {
            if (d.RaceDate.empty()) break;
            // Only the last day is compared, so the tickets of one day must stand next to each
            // other in Details.
            if (Races.empty() || Races.back().RaceDate != d.RaceDate) Races.push_back({d.RaceDate});
            AddShushiTicket(Races.back(), d);
        }
        for (const _RaceBetInfoWin5& r : Races) {
            ++Totals.Days;
            // A day refunded in full, say 600 staked and 600 returned, does not enter the day
            // count used for the hit rate.
            if (r.Konyu != r.Henkan) ++Totals.TekichuRitsuDays;
            if (r.Tekichu == 1) ++Totals.TekichuDays;
            // An unsettled day has paid nothing yet: its amounts stay out of the totals.
            if (r.Kakutei == 1) {
                Totals.Konyu = CheckedAdd(Totals.Konyu, r.Konyu);
                Totals.Henkan = CheckedAdd(Totals.Henkan, r.Henkan);
                Totals.Haraimodoshi = CheckedAdd(Totals.Haraimodoshi, r.Haraimodoshi);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        Report("集計", e.what());
        return -999;
    }
}

TGridRow TShushiKanriWin5::RaceRow(const _RaceBetInfoWin5& r) {
    return {"", RaceDateText(r.RaceDate), FormatThousands(r.Kensu), FormatThousands(r.Tensu),
            FormatThousands(r.Konyu), "", r.Tekichu == 1 ? "有" : "", FormatThousands(r.Haraimodoshi),
            FormatThousands(r.Henkan), ShushiText(r.Haraimodoshi, r.Konyu, r.Henkan)};
}

TGridRow TShushiKanriWin5::DetailRow(const _DetailBetInfoWin5& d) {
    // The twelve visible columns come first, blanks included, so that the masks land at 12 to 16,
    // where SortWin5DetailRows looks for them. A column added before them must move
    // Win5DetailSortColumn too.
    return {"", d.UkeNo, d.Time, MaskToKumibanTextWin5(d.Masks), FormatThousands(d.Tensu),
            FormatThousands(d.Tanka), FormatThousands(d.Konyu), "", ShushiHitMark(d.Kakutei, d.Haraimodoshi),
            FormatThousands(d.Haraimodoshi), FormatThousands(d.Henkan), ShushiText(d.Haraimodoshi, d.Konyu, d.Henkan), d.Masks[0],
            d.Masks[1], d.Masks[2], d.Masks[3], d.Masks[4]};
}

TGridRow TShushiKanriWin5::GokeiRow(const TShushiWin5Totals& t) {
    // The hit days go before the rate days here, the reverse of their order in the struct. All are
    // int64_t, so a swap would compile without complaint.
    return ShushiGokeiRow(t.Days, t.TekichuDays, t.TekichuRitsuDays, t.Konyu, t.Henkan, t.Haraimodoshi);
}

std::vector<TGridRow> TShushiKanriWin5::RaceRows() const { return ShushiRowsToEnd(Races, RaceRow); }

TGridRow TShushiKanriWin5::GokeiRow() const {
    if (Totals.Days == 0) return {};
    return GokeiRow(Totals);
}

std::vector<TGridRow> TShushiKanriWin5::DetailRows(const std::string& ymd) const {
    std::vector<TGridRow> rows;
    for (const _DetailBetInfoWin5& d : Details) {
        if (d.RaceDate.empty()) break;
        if (d.RaceDate < ymd) continue;
        // Stopping at the first later date relies on Details being in ascending order of race
        // date.
        if (d.RaceDate > ymd) break;
        rows.push_back(DetailRow(d));
    }
    return rows;
}

TShushiLargestRows TShushiKanriWin5::LargestRows() {
    // One ticket alone on its day: all its combinations at the most units
    // (refunded or not), and one winning combination at the most units
    // and, for the largest return rate, at one unit.
    struct TTicket {
        int64_t Tensu, Tanka, Haraimodoshi, Henkan;
    };
    const TTicket tickets[] = {
        {Win5MaxTensu, Win5MaxTanka, 0, 0},
        {Win5MaxTensu, Win5MaxTanka, Win5MaxHaraimodoshi, Win5MaxTensu * Win5MaxTanka},
        {1, 100, Win5MaxPayout, 100},
    };
    TShushiLargestRows rows;
    for (const TTicket& t : tickets) {
        _DetailBetInfoWin5 d;
        d.RaceDate = "20241231";
        d.Tanka = t.Tanka;
        d.Tensu = t.Tensu;
        d.Kakutei = 1;
        // At the most this is 1,889,568 combinations * 6,553,500 yen, about 12.4 trillion, which
        // needs the 64-bit fields.
        d.Konyu = t.Tensu * t.Tanka;
        d.Haraimodoshi = t.Haraimodoshi;
        d.Henkan = t.Henkan;
        // Filled by position: after the date come the hit and settled flags and one ticket, then
        // the amounts with the refund before the payout. Reordering the struct's members would
        // silently change these rows.
        _RaceBetInfoWin5 r{d.RaceDate, 1, 1, 1, d.Tensu, d.Konyu, d.Henkan, d.Haraimodoshi};
        TShushiWin5Totals total{1, 1, 1, d.Konyu, d.Henkan, d.Haraimodoshi};
        rows.Race.push_back(RaceRow(r));
        rows.Detail.push_back(DetailRow(d));
        rows.Gokei.push_back(GokeiRow(total));
    }
    return rows;
}
