// The decoded WIN5 and triple-umatan payouts of a day judge every ticket as
// the per-ticket scan of the record does: the same payout and the same
// legs-hit counter after each ticket, over a table of days (carry-over and
// cap, blank and damaged items, cut records) and corrupted copies of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "RaceTestSupport.h"
#include "race/ClassHaito.h"
#include "race/ClassHaitoTripleUmatan.h"
#include "race/ClassHaitoWin5.h"

namespace {

struct TItem {
    std::string Kumiban;
    int Haraimodoshi;
    long long Votes;
};

std::string Win5Day(const std::string& ymd, long long carried, const std::vector<TItem>& items) {
    std::string r(7215, ' ');
    r.replace(0, 3, "WF7");
    r.replace(11, 8, ymd);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%015lld", carried);
    r.replace(151, 15, buf);
    for (size_t k = 0; k < items.size(); ++k) {
        std::snprintf(buf, sizeof buf, "%-10.10s%09d%010lld", items[k].Kumiban.c_str(), items[k].Haraimodoshi,
                      items[k].Votes);
        r.replace(THaito::ItemStart + k * THaito::ItemLength, THaito::ItemLength, buf);
    }
    return r;
}

class HaitoWin5 : public TRaceFixture {
protected:
    HaitoWin5() { SetupDatabase(); }

    // Both ways over the same ticket sequence; the counter carries over
    // from ticket to ticket as it does over a day.
    void ExpectSame(const std::string& record, const std::vector<std::array<uint8_t, 5>>& tickets,
                    const std::string& label) {
        THaito scan;
        scan.ClearWin5Tekichu();
        const TWin5HaitoTable table(record);
        uint8_t tekichu = 0;
        for (const auto& t : tickets) {
            const int32_t expected = scan.GetWin5Haraimodoshi(t[0], t[1], t[2], t[3], t[4], record);
            ASSERT_EQ(table.Haraimodoshi(t, tekichu), expected)
                << label << " " << int(t[0]) << "-" << int(t[1]) << "-" << int(t[2]) << "-" << int(t[3]) << "-"
                << int(t[4]);
            ASSERT_EQ(tekichu, scan.Win5Tekichu) << label;
        }
        EXPECT_EQ(table.Jogen(), THaito::GetWin5HaraimodoshiJogen(record)) << label;
    }

    // Every ticket over a few horse numbers, then random ones over 0-25.
    static std::vector<std::array<uint8_t, 5>> Tickets(uint32_t seed) {
        std::vector<std::array<uint8_t, 5>> out;
        const uint8_t few[] = {1, 2, 3, 5, 18};
        for (uint8_t a : few)
            for (uint8_t b : few)
                for (uint8_t c : few)
                    for (uint8_t d : few)
                        for (uint8_t e : few) out.push_back({a, b, c, d, e});
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> horse(0, 25);
        for (int i = 0; i < 2000; ++i) {
            std::array<uint8_t, 5> t{};
            for (auto& h : t) h = static_cast<uint8_t>(horse(rng));
            out.push_back(t);
        }
        // Shuffled, so the counter rises in another order too.
        std::shuffle(out.begin() + 1, out.end(), rng);
        return out;
    }
};

}  // namespace

TEST_F(HaitoWin5, DecodedPayoutsJudgeAsTheScanOverATableOfDays) {
    struct TDay {
        const char* Label;
        std::string Record;
    } days[] = {
        {"paid", Win5Day("20240602", 0, {{"0102030405", 1234500, 12}, {"0709101112", 5, 1}, {"0102031805", 98700, 3}})},
        {"carry-over, unsold", Win5Day("20240602", 350000000, {{"0102030405", 1234500, 12}, {"0102031805", 9870000, 0}})},
        {"old cap", Win5Day("20140606", 350000000, {{"0102031805", 9, 0}, {"0102031801", 7, 2}})},
        {"same combination twice", Win5Day("20240602", 0, {{"0203050102", 500, 1}, {"0203050102", 900, 0}})},
        {"blank ends the list", Win5Day("20240602", 0, {{"0101010101", 100, 1}, {"", 0, 0}, {"0203050102", 900, 1}})},
        {"damaged combinations",
         Win5Day("20240602", 50000, {{" 1 2 3 5 18", 300, 1}, {"01-2030405", 200, 1}, {"0102  0305", 10, 0},
                                     {"0x02030405", 1, 1}, {"0000000000", 2, 1}, {"05xx", 3, 1}})},
        {"payout not a number", Win5Day("20240602", 0, {{"0303030303", 0, 1}, {"0505050505", -5, 7}})},
        {"no items", Win5Day("20240602", 900000000, {})},
    };
    uint32_t seed = 1;
    for (const TDay& d : days) ExpectSame(d.Record, Tickets(seed++), d.Label);

    // A record cut inside its items: the cut item and those after it are not read.
    std::string cut = days[0].Record;
    cut.resize(THaito::ItemStart + THaito::ItemLength + 12);
    ExpectSame(cut, Tickets(seed++), "cut");
    ExpectSame(cut.substr(0, 100), Tickets(seed++), "head only");
}

TEST_F(HaitoWin5, CorruptedRecordsAreJudgedAlike) {
    const std::string base = Win5Day("20240602", 123456789,
                                     {{"0102030405", 1234500, 12}, {"0102031805", 9870000, 0}, {"0501020318", 4000, 2},
                                      {"1801050203", 700, 1}, {"0303030303", 250, 9}});
    std::mt19937 rng(20240602);
    const size_t end = THaito::ItemStart + 6 * THaito::ItemLength;
    std::uniform_int_distribution<size_t> at(140, end);
    const char alphabet[] = "0123456789 -+x";
    std::uniform_int_distribution<size_t> ch(0, sizeof alphabet - 2);
    for (int copy = 0; copy < 25; ++copy) {
        std::string r = base;
        for (int k = 0; k < 8; ++k) r[at(rng)] = alphabet[ch(rng)];
        ExpectSame(r, Tickets(static_cast<uint32_t>(100 + copy)), "copy " + std::to_string(copy));
    }
}

TEST_F(HaitoWin5, ItemsAreTheListUpToTheFirstBlankCombination) {
    const TWin5HaitoTable t(
        Win5Day("20240602", 0, {{"0102030405", 1234500, 12}, {"07091011 x", 5, 0}, {"", 0, 0}, {"0101010101", 1, 1}}));
    ASSERT_EQ(t.Items().size(), 2u);
    EXPECT_EQ(t.Items()[0].Legs, (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(t.Items()[0].Haraimodoshi, 1234500);
    EXPECT_EQ(t.Items()[0].Votes, 12);
    EXPECT_EQ(t.Items()[1].Legs, (std::array<int32_t, 5>{7, 9, 10, 11, 0}));
}

namespace {

// Twelve digits (a triple-umatan combination) as the record stores them.
std::string Hex(const char* digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%010llX", std::stoull(digits));
    return buf;
}

// One table over the days in turn, as the back-test keeps one for its run;
// returns the tickets paid.
int ExpectSameTripleUmatan(TTripleUmatanHaitoTable& table, const std::string& record, uint32_t seed,
                            const std::string& label) {
    std::vector<std::array<uint8_t, 6>> tickets;
    const uint8_t few[] = {1, 2, 3, 12};
    for (int i = 0; i < 4096; ++i) {
        std::array<uint8_t, 6> t{};
        for (int k = 0, v = i; k < 6; ++k, v /= 4) t[static_cast<size_t>(k)] = few[v % 4];
        tickets.push_back(t);
    }
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> horse(0, 20);
    for (int i = 0; i < 500; ++i) {
        std::array<uint8_t, 6> t{};
        for (auto& h : t) h = static_cast<uint8_t>(horse(rng));
        tickets.push_back(t);
    }
    std::shuffle(tickets.begin(), tickets.end(), rng);

    THaito scan;
    scan.ClearTripleUmatanTekichu();
    table.Load(record);
    uint8_t tekichu = 0;
    int paid = 0;
    for (const auto& t : tickets) {
        const int32_t expected = scan.GetTripleUmatanHaraimodoshi(t[0], t[1], t[2], t[3], t[4], t[5], record);
        EXPECT_EQ(table.Haraimodoshi(t, tekichu), expected) << label;
        EXPECT_EQ(tekichu, scan.TripleUmatanTekichu) << label;
        if (expected > 0) ++paid;
    }
    EXPECT_EQ(table.Jogen(), THaito::GetWin5HaraimodoshiJogen(record)) << label;
    return paid;
}

}  // namespace

TEST_F(HaitoWin5, TripleUmatanDaysAreJudgedAsTheScanWithOneTableForAllDays) {
    const std::string paid = Hex("010203120102"), other = Hex("120203011203"), first12 = Hex("120301020102");
    const std::vector<std::pair<const char*, std::string>> days = {
        {"paid", Win5Day("20240602", 0, {{paid, 88000, 3}, {other, 12340, 2}, {first12, 500, 1}})},
        {"unsold, carry-over", Win5Day("20240603", 350000000, {{paid, 88000, 0}, {other, 12340, 2}})},
        {"old cap", Win5Day("20140606", 350000000, {{other, 9, 0}})},
        {"same combination twice", Win5Day("20240604", 0, {{first12, 500, 1}, {first12, 900, 0}})},
        {"blank ends the list", Win5Day("20240605", 0, {{paid, 100, 1}, {"", 0, 0}, {other, 900, 1}})},
        {"not hexadecimal", Win5Day("20240606", 0, {{other, 100, 1}, {"XYZ", 1, 1}, {paid, 900, 1}})},
        {"too few digits", Win5Day("20240607", 0, {{"FF", 7, 1}, {paid, 900, 1}})},
        {"too many digits", Win5Day("20240608", 0, {{"FFFFFFFFFF", 7, 1}, {paid, 900, 1}})},
        {"inner blank", Win5Day("20240609", 0, {{"1 2", 7, 1}, {paid, 900, 1}})},
        {"no items", Win5Day("20240610", 900000000, {})},
    };
    TTripleUmatanHaitoTable table;
    uint32_t seed = 1;
    EXPECT_EQ(ExpectSameTripleUmatan(table, days[0].second, seed++, "paid"), 3);
    for (const auto& [label, record] : days) ExpectSameTripleUmatan(table, record, seed++, label);
    std::string cut = days[0].second;
    cut.resize(THaito::ItemStart + THaito::ItemLength + 12);
    ExpectSameTripleUmatan(table, cut, seed++, "cut");

    std::mt19937 rng(20240602);
    std::uniform_int_distribution<size_t> at(140, THaito::ItemStart + 4 * THaito::ItemLength);
    const char alphabet[] = "0123456789ABCDEF x-";
    std::uniform_int_distribution<size_t> ch(0, sizeof alphabet - 2);
    for (int copy = 0; copy < 20; ++copy) {
        std::string r = days[0].second;
        for (int k = 0; k < 6; ++k) r[at(rng)] = alphabet[ch(rng)];
        ExpectSameTripleUmatan(table, r, seed++, "copy " + std::to_string(copy));
    }

    // The items up to the first damaged one, a first horse below 10 with its leading zero.
    table.Load(days[5].second);
    ASSERT_EQ(table.Items().size(), 1u);
    EXPECT_EQ(table.Items()[0].Horses, (std::array<int32_t, 6>{12, 2, 3, 1, 12, 3}));
    table.Load(days[0].second);
    ASSERT_EQ(table.Items().size(), 3u);
    EXPECT_EQ(table.Items()[0].Horses, (std::array<int32_t, 6>{1, 2, 3, 12, 1, 2}));
    EXPECT_EQ(table.Items()[1].Votes, 2);
}
