/*
 * Settles the records of the vote history against the payout table and sums them by race.
 * JudgeTekichu splits a record, has ExpandKaime mark its combinations in table_, fetches the
 * race's payouts through Haito and writes hits, payout and refund back into the record. Since
 * table_ is shared, ExpandKaime must run before KaimeCount or Covers is asked about a bet.
 * DetailBetInfoFromLine turns a record into the figures that Aggregate groups into races and
 * totals, and the text functions format those sums.
 */
#include "voting/ClassShushiKanri.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneral.h"
#include "app/jString.h"
#include "platform/DatabaseTable.h"
#include "platform/Exceptions.h"
#include "platform/Numeric.h"
#include "race/HaraimodoshiColumns.h"
#include "voting/UnitKaimeLine.h"
#include "voting/UnitShushiKanriCore.h"
#include "voting/UnitTohyoLog.h"

namespace {

// Shorter records are padded with "0" up to this count, so the result fields can be read and
// written by index.
constexpr size_t FieldCount = 24;

void ReportError(const char* operation, const std::string& message) {
    if (gErrorLog) gErrorLog->Error(-999, operation, "", message);
}

int32_t ToInt(const std::string& text, const char* what) {
    int32_t v = 0;
    // Throws instead of returning a default, so a damaged number cannot pass as 0. JudgeTekichu
    // catches this and returns its record unchanged; DetailBetInfoFromLine lets it go on to the
    // caller.
    if (!TryStrToInt32(text, v)) throw EConvertError(std::string(what) + "が数値ではありません : " + text);
    return v;
}

int32_t FieldInt(const std::vector<std::string>& f, size_t i, const char* what) {
    if (i >= f.size()) throw EConvertError(std::string(what) + "がありません");
    return ToInt(f[i], what);
}

// The three 18-character masks of field 10; characters past its end read "0".
std::array<std::string, 3> MasksOf(const std::string& field) {
    std::array<std::string, 3> masks;
    for (size_t i = 0; i < 3; ++i) {
        masks[i] = std::string(UmabanMaskLength, '0');
        for (size_t k = 0; k < UmabanMaskLength; ++k) {
            // The masks lie end to end in the field: number 2 of the second mask is at 1 * 18 + 1
            // = 19.
            const size_t at = i * UmabanMaskLength + k;
            if (at < field.size()) masks[i][k] = field[at];
        }
    }
    return masks;
}

// The numbers of a slot's combination text; empty when the text is empty.
std::vector<int> SlotNumbers(int kakeshiki, const std::string& text) {
    const std::string t = JTrim(text);
    if (t.empty()) return {};
    // Cuts a fixed-width number out of the text and throws when the text is too short for it.
    auto part = [&](size_t at, size_t width) {
        if (at + width > t.size()) throw EConvertError("払戻の組番が不正です : " + t);
        return ToInt(t.substr(at, width), "払戻の組番");
    };
    switch (kakeshiki) {
        case 1:
        case 2: return {ToInt(t, "払戻の馬番")};
        // Brackets take one digit, so "36" is 3 and 6. Horse numbers below take two, so "0312" is
        // 3 and 12, and "010512" is 1, 5 and 12.
        case 3: return {part(0, 1), part(1, 1)};
        case 4:
        case 5:
        case 6: return {part(0, 2), part(2, 2)};
        default: return {part(0, 2), part(2, 2), part(4, 2)};
    }
}

std::string Percent(double x) {
    // Rounded before printing because printf rounds the exact tie 12.25 to the even digit, 12.2,
    // where rounding half away from zero gives 12.3.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f%%", RoundHalfAway(x, 1));
    return buf;
}

}  // namespace

void OpenRefHaito(TQuery& q, TDateTime date, const std::string& course, int raceNo) {
    // The query is left open on the result; the caller reads the row and closes it, as Haito does.
    q.SetSQL(
        "select * from 払戻\r\n"
        "where 開催年月日 = :開催年月日\r\n"
        "and 競馬場コード = :競馬場コード\r\n"
        "and レース番号 = :レース番号");
    q.SetParam("開催年月日", TDbValue(date));
    q.SetParam("競馬場コード", TDbValue(course));
    q.SetParam("レース番号", TDbValue(raceNo));
    q.Open();
}

// ---- Detail entries and figures ----

_DetailBetInfo DetailBetInfoFromLine(const std::string& line) {
    std::vector<std::string> f = SplitTohyoRecord(line);
    // Index 12, the stake, is the last field that must be present. The fields behind it may be
    // missing and then read as 0, which also means not settled.
    if (f.size() < 13) throw EConvertError("投票履歴の項目が足りません : " + line);
    while (f.size() < FieldCount) f.emplace_back("0");
    _DetailBetInfo d;
    d.RaceDate = f[5];
    d.Course = f[6];
    // A race number that does not fit 8 bits throws here instead of wrapping round.
    d.RaceNo = CheckedCast<uint8_t>(FieldInt(f, 7, "レース番号"));
    d.UkeNo = f[2];
    d.Time = f[3];
    d.Kakeshiki = FieldInt(f, 8, "式別");
    d.Hoshiki = f[9];
    d.Masks = MasksOf(f[10]);
    d.Multi = FieldInt(f, 11, "マルチ");
    // The record holds units of 100 yen: 5 becomes 500.
    d.Tanka = CheckedMul(FieldInt(f, 12, "単価"), int32_t{100});
    d.Tensu = FieldInt(f, 15, "点数");
    d.Kakutei = FieldInt(f, 17, "確定");
    d.Konyu = FieldInt(f, 16, "購入金額");
    d.Haraimodoshi = FieldInt(f, 19, "払戻金額");
    d.Henkan = FieldInt(f, 21, "返還金額");
    return d;
}

std::string ShomiKonyuText(int64_t konyu, int64_t henkan) { return FormatThousands(CheckedSub(konyu, henkan)); }

std::string ShushiText(int64_t haraimodoshi, int64_t konyu, int64_t henkan) {
    // A refund is added back to the result: payout 1350, purchase 1000 and refund 200 give 550.
    return FormatThousands(CheckedAdd(CheckedSub(haraimodoshi, konyu), henkan));
}

std::string RaceDateText(const std::string& ymd) {
    // Turns "20240512" into "2024/05/12". The text needs at least six characters, or substr
    // throws.
    return ymd.substr(0, 4) + "/" + ymd.substr(4, 2) + "/" + ymd.substr(6, 2);
}

std::string TekichuRitsuText(int64_t tekichuRaces, int64_t races) {
    // Without races there is nothing to divide by. One hit in three races gives 33.3%.
    if (races == 0) return "0.0%";
    return Percent(static_cast<double>(tekichuRaces) / static_cast<double>(races) * 100.0);
}

std::string KaishuRitsuText(int64_t haraimodoshi, int64_t henkan, int64_t konyu) {
    // A refund counts as money returned: payout 800 and refund 200 on purchases of 2000 give
    // 50.0%.
    const int64_t back = CheckedAdd(haraimodoshi, henkan);
    if (back == 0 || konyu == 0) return "0.0%";
    return Percent(static_cast<double>(back) / static_cast<double>(konyu) * 100.0);
}

// ---- Settlement ----

TShushiKanri::TShushiKanri(TDatabase& conRace) : conRace_(conRace) {}

// The first number runs from 1 and is stored at a - 1. The second and third may be 0, which stands
// for a place the bet type does not use; a win bet on 5 is the cell (5, 0, 0).
uint8_t& TShushiKanri::Cell(int a, int b, int c) {
    if (a < 1 || a > 18 || b < 0 || b > 18 || c < 0 || c > 18) throw ERangeError("組番が範囲外です");
    return table_[a - 1][b][c];
}

// Setting a cell twice leaves 1, so a combination reached along two paths counts once.
void TShushiKanri::Set(int a, int b, int c) { Cell(a, b, c) = 1; }

int TShushiKanri::KaimeCount() const {
    // Cells hold 0 or 1, so their sum is the number of different combinations.
    int n = 0;
    for (const auto& plane : table_)
        for (const auto& row : plane)
            for (uint8_t cell : row) n += cell;
    return n;
}

bool TShushiKanri::Covers(int first, int second, int third) const {
    // Unlike Cell, an impossible number gives false here, so looking up a payout slot does not
    // throw over its range.
    if (first < 1 || first > 18 || second < 0 || second > 18 || third < 0 || third > 18) return false;
    return table_[first - 1][second][third] != 0;
}

void TShushiKanri::ExpandKaime(int kakeshiki, const std::string& hoshiki, const std::array<std::string, 3>& masks,
                               int multi) {
    // The table is reused from bet to bet; marks of the previous one would otherwise be counted
    // and matched too.
    std::memset(table_, 0, sizeof table_);
    try {
        const int method = CodeCharToInt(hoshiki);
        const bool m = multi == 1;
        // Brackets end at 8, horse numbers at 18. Marks above the limit are counted in c but left
        // out of L.
        const int top = kakeshiki == 3 ? 8 : 18;
        std::array<std::vector<int>, 3> L;
        std::array<int, 3> c{};
        for (size_t i = 0; i < 3; ++i)
            for (size_t k = 0; k < UmabanMaskLength && k < masks[i].size(); ++k) {
                if (masks[i][k] != '1') continue;
                ++c[i];
                if (static_cast<int>(k) + 1 <= top) L[i].push_back(static_cast<int>(k) + 1);
            }
        // Stores the pair lower number first, so 7-3 and 3-7 share the cell (3, 7, 0). The payout
        // lookup and the refund loops rely on that order.
        auto pair = [&](int a, int b) {
            uint8_t lo, hi;
            OrderPair(static_cast<uint8_t>(a), static_cast<uint8_t>(b), lo, hi);
            Set(lo, hi, 0);
        };
        // Same rule for three numbers: whatever the order of the marks, the set has a single cell.
        auto triple = [&](int a, int b, int d) {
            uint8_t x, y, z;
            OrderTriple(static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(d), x, y, z);
            Set(x, y, z);
        };
        auto allOrders = [&](int a, int b, int d) {
            Set(a, b, d), Set(a, d, b), Set(b, a, d), Set(b, d, a), Set(d, a, b), Set(d, b, a);
        };
        // Drops the axis numbers from the partners, since a horse cannot be paired with itself.
        // With one axis the caller passes 0 for y, which matches nothing because the lists start
        // at 1.
        auto without = [](const std::vector<int>& list, int x, int y) {
            std::vector<int> out;
            for (int v : list)
                if (v != x && v != y) out.push_back(v);
            return out;
        };
        // The count and the list are both tested: a single mark above the limit gives a count of 1
        // with an empty list, and reading its first entry would be out of bounds.
        const bool one1 = c[0] == 1 && !L[0].empty(), one2 = c[1] == 1 && !L[1].empty();
        const bool some1 = c[0] >= 1, some2 = c[1] >= 1, some3 = c[2] >= 1;
        switch (kakeshiki) {
            case 1:
            case 2:
                if (one1) Set(L[0][0], 0, 0);
                break;
            case 3:  // 枠連: one bracket may appear twice
                if (method == 0 && one1 && one2) pair(L[0][0], L[1][0]);
                if (method == 1 && some1 && some2)
                    for (int a : L[0]) {
                        for (int b : L[1]) pair(a, b);
                        for (int b : L[2]) pair(a, b);
                    }
                // A box pairs different brackets, so 4 marks give 6 pairs and no double such as
                // 3-3.
                if (method == 2 && c[0] >= 2)
                    for (size_t i = 0; i < L[0].size(); ++i)
                        for (size_t j = i + 1; j < L[0].size(); ++j) pair(L[0][i], L[0][j]);
                // Partners are read from mask 3. The axis is not removed from them, so a bracket
                // can be paired with itself here.
                if (method == 3 && some1 && some3 && !L[0].empty())
                    for (int p : L[2]) pair(L[0][0], p);
                break;
            case 4:
            case 5:
                if (method == 0 && one1 && one2 && L[0][0] != L[1][0]) pair(L[0][0], L[1][0]);
                // Equal numbers are skipped and mirrored pairs fall together: marks 1 and 2
                // against 1 and 2 give the one pair 1-2, while 1 and 2 against 2 and 3 give three.
                if (method == 1 && some1 && some2)
                    for (int a : L[0])
                        for (int b : L[1])
                            if (a != b) pair(a, b);
                if (method == 2 && c[0] >= 2)
                    for (size_t i = 0; i < L[0].size(); ++i)
                        for (size_t j = i + 1; j < L[0].size(); ++j) pair(L[0][i], L[0][j]);
                if (method == 3 && one1 && some3)
                    for (int p : without(L[2], L[0][0], 0)) pair(L[0][0], p);
                break;
            case 6: {
                // Order matters for this type, so the pair is stored as given, and its reverse is
                // added when both orders are bought.
                auto ordered = [&](int a, int b, bool both) {
                    Set(a, b, 0);
                    if (both) Set(b, a, 0);
                };
                if (method == 0 && one1 && one2 && L[0][0] != L[1][0]) ordered(L[0][0], L[1][0], m);
                if (method == 1 && some1 && some2)
                    for (int a : L[0])
                        for (int b : L[1])
                            if (a != b) ordered(a, b, m);
                // Both loops run over the whole list, giving each order its own cell: 3 marks make
                // 6 combinations.
                if (method == 2 && c[0] >= 2)
                    for (int a : L[0])
                        for (int b : L[0])
                            if (a != b) Set(a, b, 0);
                // Method 3 puts the axis first and method 4 puts it second. Method 9 stores both
                // orders even without the multi flag.
                if ((method == 3 || method == 4 || method == 9) && one1 && some3)
                    for (int p : without(L[2], L[0][0], 0)) {
                        if (method == 4) ordered(p, L[0][0], m);
                        else ordered(L[0][0], p, m || method == 9);
                    }
                break;
            }
            case 7: {
                if (method == 0 && one1 && one2 && c[2] == 1 && !L[2].empty()) {
                    const int a = L[0][0], b = L[1][0], d = L[2][0];
                    if (a != b && a != d && b != d) triple(a, b, d);
                }
                if (method == 1 && some1 && some2 && some3)
                    for (int a : L[0])
                        for (int b : L[1])
                            for (int d : L[2])
                                if (a != b && a != d && b != d) triple(a, b, d);
                // The rising indexes take each set of three once: 5 marks give 10.
                if (method == 2 && c[0] >= 3)
                    for (size_t i = 0; i < L[0].size(); ++i)
                        for (size_t j = i + 1; j < L[0].size(); ++j)
                            for (size_t k = j + 1; k < L[0].size(); ++k) triple(L[0][i], L[0][j], L[0][k]);
                // The axis joins every pair of partners, so 4 partners give 6 sets.
                if (method == 3 && one1 && some3) {
                    const std::vector<int> P = without(L[2], L[0][0], 0);
                    for (size_t i = 0; i < P.size(); ++i)
                        for (size_t j = i + 1; j < P.size(); ++j) triple(L[0][0], P[i], P[j]);
                }
                // Two fixed horses and one partner make a set, so the count equals the number of
                // partners left after both axes are removed.
                if (method == 6 && one1 && one2 && some3 && L[0][0] != L[1][0])
                    for (int p : without(L[2], L[0][0], L[1][0])) triple(L[0][0], L[1][0], p);
                break;
            }
            case 8: {
                // Stores the order as given, or its six permutations when the bet covers them.
                auto place = [&](int a, int b, int d, bool all) {
                    if (all) allOrders(a, b, d);
                    else Set(a, b, d);
                };
                if (method == 0 && one1 && one2 && c[2] == 1 && !L[2].empty()) {
                    const int a = L[0][0], b = L[1][0], d = L[2][0];
                    if (a != b && a != d && b != d) place(a, b, d, m);
                }
                if (method == 1 && some1 && some2 && some3)
                    for (int a : L[0])
                        for (int b : L[1])
                            for (int d : L[2])
                                if (a != b && a != d && b != d) place(a, b, d, m);
                if (method == 2 && c[0] >= 3)
                    for (int a : L[0])
                        for (int b : L[0])
                            for (int d : L[0])
                                if (a != b && a != d && b != d) Set(a, b, d);
                // The axis comes first in method 3, second in 4 and third in 5; method 9 takes
                // every position. Three partners give 6 ordered pairs, so 6 cells. With
                // permutations the 36 writes fall on 18 different cells, as p, q and q, p lead to
                // the same six.
                if ((method >= 3 && method <= 5) || method == 9) {
                    if (!(one1 && some3)) break;
                    const int x = L[0][0];
                    const std::vector<int> P = without(L[2], x, 0);
                    const bool all = m || method == 9;
                    for (int p : P)
                        for (int q : P) {
                            if (p == q) continue;
                            if (method == 4) place(p, x, q, all);
                            else if (method == 5) place(p, q, x, all);
                            else place(x, p, q, all);
                        }
                }
                // The two axes take places 1 and 2 in method 6, 1 and 3 in 7, and 2 and 3 in 8.
                // Method 10 covers the six orders: 4 partners give 4 cells in method 6 and 24
                // here.
                if ((method >= 6 && method <= 8) || method == 10) {
                    if (!(one1 && one2 && some3) || L[0][0] == L[1][0]) break;
                    const int a1 = L[0][0], a2 = L[1][0];
                    const bool all = m || method == 10;
                    for (int p : without(L[2], a1, a2)) {
                        if (method == 7) place(a1, p, a2, all);
                        else if (method == 8) place(p, a1, a2, all);
                        else place(a1, a2, p, all);
                    }
                }
                break;
            }
            default: break;
        }
    } catch (const std::exception& e) {
        ReportError("投票履歴 - 買い目展開", e.what());
    }
}

const TShushiKanri::THaito& TShushiKanri::Haito(const std::string& ymd, const std::string& course, int raceNo) {
    const TKey key{ymd, course, raceNo};
    // Many records can belong to one race, so the payout row is read from the database once per
    // key.
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    TDateTime date;
    auto part = [&](size_t at, size_t width) {
        int32_t v = 0;
        // The position is tested before substr, which throws past the end. An unreadable part
        // becomes 0, and TryEncodeDate then turns the date down.
        return at < ymd.size() && TryStrToInt32(ymd.substr(at, width), v) ? v : 0;
    };
    const int year = part(0, 4), month = part(4, 2), day = part(6, 2);
    if (!TryEncodeDate(year, month, day, date)) throw EConvertError("レース日付が不正です : " + ymd);

    TQuery q(conRace_);
    OpenRefHaito(q, date, course, raceNo);
    THaito h;
    // A race without a payout row is cached as well, with Found false and the other fields at
    // their defaults.
    h.Found = q.HasRow();
    if (h.Found) {
        h.Tosu = q.GetInteger("登録頭数");
        // The index is the bet type itself, so JudgeTekichu can use it directly. The slot columns
        // are named by a base name and a number from 1.
        for (int t = 1; t <= 8; ++t) {
            const THaraimodoshiColumns& col = HaraimodoshiColumns[t];
            for (int n = 1; n <= col.Slots; ++n) {
                const std::string no = std::to_string(n);
                h.Slots[t].push_back({q.GetString(col.Kumiban + no), q.GetInteger(col.Haraimodoshi + no)});
            }
            h.HenkanFlag[t] = q.GetInteger(col.HenkanFlag) == 1;
        }
        for (int n = 1; n <= 18; ++n) h.HenkanUma[n] = q.GetInteger("返還馬番情報" + std::to_string(n)) == 1;
        for (int n = 1; n <= 8; ++n) {
            h.HenkanWaku[n] = q.GetInteger("返還枠番情報" + std::to_string(n)) == 1;
            h.HenkanDowaku[n] = q.GetInteger("返還同枠情報" + std::to_string(n)) == 1;
        }
    }
    q.Close();
    // The caller gets a reference into cache_, not a copy.
    return cache_.emplace(key, std::move(h)).first->second;
}

std::string TShushiKanri::JudgeTekichu(const std::string& line) {
    try {
        std::vector<std::string> f = SplitTohyoRecord(line);
        // Without the mask field there is nothing to expand, so the record goes back as it came.
        if (f.size() <= 10 || f[10].empty()) return line;
        while (f.size() < FieldCount) f.emplace_back("0");
        // A settled record is not judged again; its stored result stands.
        if (f[17] == "1") return JoinTohyoRecord(f);

        const std::string ymd = f[5];
        const std::string course = f[6];
        const int32_t raceNo = FieldInt(f, 7, "レース番号");
        const int32_t kakeshiki = FieldInt(f, 8, "式別");
        const int32_t units = FieldInt(f, 12, "単価");
        const int32_t multi = FieldInt(f, 11, "マルチ");
        const std::array<std::string, 3> masks = MasksOf(f[10]);
        ExpandKaime(kakeshiki, f[9], masks, multi);

        // Fills in points and yen where the record has none: 3 units on 6 points make 3 * 6 * 100
        // = 1800 yen. Uses the table filled by ExpandKaime just above.
        if (f[15] == "0") {
            const int32_t points = f[9] == "0" ? 1 : KaimeCount();
            f[15] = std::to_string(points);
            f[16] = std::to_string(CheckedMul(CheckedMul(units, points), int32_t{100}));
        }

        const THaito& h = Haito(ymd, course, raceNo);
        // Points and yen stay filled in, but field 17 is left alone, so a later run can still
        // settle the record.
        if (!h.Found) return JoinTohyoRecord(f);

        int32_t hits = 0, payout = 0, refunded = 0, refund = 0;
        const int n = h.Tosu;
        if (kakeshiki >= 1 && kakeshiki <= 8) {
            for (const TSlot& slot : h.Slots[kakeshiki]) {
                const std::vector<int> num = SlotNumbers(kakeshiki, slot.Kumiban);
                // The first empty slot, or one with a number 0, ends the list of payouts.
                if (num.empty() || std::find(num.begin(), num.end(), 0) != num.end()) break;
                // Numbers are looked up in the order the slot gives them. For bet types stored
                // lower number first, the slot must be in ascending order to match.
                const bool hit = num.size() == 1   ? Covers(num[0], 0, 0)
                                 : num.size() == 2 ? Covers(num[0], num[1], 0)
                                                   : Covers(num[0], num[1], num[2]);
                if (!hit) continue;
                hits = CheckedAdd(hits, int32_t{1});
                // The slot's payout is for one unit of 100 yen: 450 at 3 units pays 1350. Several
                // matching slots add up, as in a dead heat.
                payout = CheckedAdd(payout, CheckedMul(slot.Haraimodoshi, units));
            }
        }
        if (kakeshiki >= 1 && kakeshiki <= 8 && h.HenkanFlag[kakeshiki]) {
            // A refund returns the stake of one combination, so 5 units give 500 yen for each one
            // that is cancelled.
            const int32_t each = CheckedMul(units, int32_t{100});
            auto add = [&] {
                refunded = CheckedAdd(refunded, int32_t{1});
                refund = CheckedAdd(refund, each);
            };
            // Numbers above the registered runners are not looked at, and 18 keeps the indexes
            // inside the mask and the table.
            const int top = std::min(n, 18);
            auto out = [&](int i) { return h.HenkanUma[i]; };
            switch (kakeshiki) {
                case 1:
                case 2:
                    for (int p = 1; p <= top; ++p)
                        if (out(p) && masks[0][p - 1] == '1') add();
                    break;
                case 3:
                    if (n < 2) break;
                    // j starts at i because a bracket can be paired with itself. Such a pair has
                    // its own refund flag, while a mixed pair is refunded when either bracket is
                    // flagged.
                    for (int i = 1; i <= 8; ++i)
                        for (int j = i; j <= 8; ++j)
                            if (Covers(i, j, 0) &&
                                (i == j ? h.HenkanDowaku[i] : (h.HenkanWaku[i] || h.HenkanWaku[j])))
                                add();
                    break;
                case 4:
                case 5:
                case 6:
                    if (n < 2) break;
                    // One missing horse is enough to cancel a pair. A box of 1, 2 and 3 without
                    // horse 2 refunds 1-2 and 2-3, so 2 combinations; type 6 looks at both orders
                    // and refunds 4.
                    for (int i = 1; i <= top; ++i)
                        for (int j = 1; j <= top; ++j)
                            if ((kakeshiki == 6 || i < j) && Covers(i, j, 0) && (out(i) || out(j))) add();
                    break;
                case 7:
                case 8:
                    if (n < 3) break;
                    // Type 8 walks through every order, while type 7 takes rising numbers, the one
                    // form in which triple stores a set.
                    for (int i = 1; i <= top; ++i)
                        for (int j = 1; j <= top; ++j)
                            for (int k = 1; k <= top; ++k)
                                if ((kakeshiki == 8 || (i < j && j < k)) && Covers(i, j, k) &&
                                    (out(i) || out(j) || out(k)))
                                    add();
                    break;
            }
        }
        // Set for losing bets too, with zeros in the result fields, so the next call returns at
        // the settled check.
        f[17] = "1";
        f[18] = std::to_string(hits);
        f[19] = std::to_string(payout);
        f[20] = std::to_string(refunded);
        f[21] = std::to_string(refund);
        return JoinTohyoRecord(f);
    } catch (const std::exception& e) {
        ReportError("投票履歴 - 的中判定", e.what());
        // The original text is returned, not the partly filled fields, so a failed record stays as
        // it was.
        return line;
    }
}

// ---- Summing ----

void TShushiKanri::Aggregate(const std::vector<_DetailBetInfo>& details, std::vector<_RaceBetInfo>& races,
                             TShushiTotals& totals) {
    races.clear();
    totals = {};
    try {
        std::string previous;
        for (const _DetailBetInfo& d : details) {
            // An entry without a date ends the input; entries behind it are not summed.
            if (d.RaceDate.empty()) break;
            char no[8];
            std::snprintf(no, sizeof no, "%.2d", d.RaceNo);
            const std::string key = d.RaceDate + d.Course + no;
            // A new race starts when the key differs from the entry before, so the details must
            // come grouped by race. A race that returns after another one gets a second row and
            // counts twice.
            if (races.empty() || key != previous) {
                _RaceBetInfo r;
                r.RaceDate = d.RaceDate;
                r.Course = d.Course;
                r.RaceNo = d.RaceNo;
                races.push_back(r);
                previous = key;
            }
            AddShushiTicket(races.back(), d);
        }
        for (const _RaceBetInfo& r : races) {
            totals.Races = CheckedAdd(totals.Races, 1);
            // Races whose whole purchase was refunded are left out of this count: 1000 bought and
            // 1000 returned adds nothing.
            if (r.Konyu != r.Henkan) totals.TekichuRitsuRaces = CheckedAdd(totals.TekichuRitsuRaces, 1);
            if (r.Tekichu == 1) totals.TekichuRaces = CheckedAdd(totals.TekichuRaces, 1);
            // Money is summed for settled races, while the race count above takes in open ones as
            // well.
            if (r.Kakutei == 1) {
                totals.Konyu = CheckedAdd(totals.Konyu, r.Konyu);
                totals.Henkan = CheckedAdd(totals.Henkan, r.Henkan);
                totals.Haraimodoshi = CheckedAdd(totals.Haraimodoshi, r.Haraimodoshi);
            }
        }
    } catch (const std::exception& e) {
        ReportError("投票履歴 - 集計", e.what());
    }
}
