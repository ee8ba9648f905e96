/*
 * Prices every choice of first and second in three races as one combined bet. A record read for a
 * day and course supplies the races and their odds, the base class loads them, and
 * CalcKumibanTable then multiplies the three races' pair shares and finishing-order probabilities
 * into one flat table. The readers and the single-cell calculations reach that table through Cell,
 * whose arithmetic depends on the runner counts stored by the last build. The races must therefore
 * be loaded before the table is built, and the table built before a single cell is recalculated.
 */
#include "race/ClassRaceTripleUmatan.h"

#include <algorithm>
#include <vector>

#include "app/ClassConfig.h"

namespace {

// Built anew on each call, so a changed path in the configuration takes effect at the next read.
TDayRecordFile TripleUmatanFile() {
    return {gConfig != nullptr ? gConfig->TripleUmatanFilePath : std::string(), "トリプル馬単のファイルがありません",
            "トリプル馬単のデータがありません", "指定された日付・競馬場のトリプル馬単のデータがありません",
            "voreトリプル馬単 - トリプル馬単情報読込"};
}

// An ordered pair of starters with its share (percent) and its finishing-order
// probability (fraction).
struct TPair {
    // Place on the race's own axis as PairIndex gives it, not yet a table position.
    size_t Index = 0;
    double Share = 0, Ritsu = 0;
};

// Shared by the table build and CalcSuiteiOdds, so both turn the same share into the same odds.
constexpr double OddsNum = 10000.0, OddsDen = 1000.0;

}  // namespace

TRaceTripleUmatan::TRaceTripleUmatan()
    : TRaceLegs({Legs, MaxHorse, /*Jra=*/false, /*FinishingOnLoad=*/true, /*TruncRitsuText=*/true, "voreトリプル馬単",
                 "トリプル馬単読込"}) {}

// Second's chance is taken among what is left once first has won: 40 and 30 give 40 * 30 / 60 = 20
// percent. The test on the remainder also prevents a division by zero.
double TRaceTripleUmatan::UmatanShare(double first, double second) {
    const double rest = 100.0 - first;
    return rest > 0 ? first * second / rest : 0.0;
}

// ---- File and loading -------------------------------------------------------------

int32_t TRaceTripleUmatan::GetLatestTripleUmatanDate(TDateTime& date, std::string& courseCode) {
    return LatestRecordDate(TripleUmatanFile(), false, date, &courseCode);
}

int32_t TRaceTripleUmatan::ReadTripleUmatanRecord(const std::string& courseCode, std::string& record,
                                                  TDateTime date) {
    return ReadDayRecord(TripleUmatanFile(), date, &courseCode, record);
}

int32_t TRaceTripleUmatan::ImportSokuhoOdds(const std::string& courseCode, TDateTime date) {
    std::string record;
    const int32_t read = ReadTripleUmatanRecord(courseCode, record, date);
    // The read result goes along with the record, so a failed read is handled there rather than
    // here.
    return ImportRecordOdds(read, record, date);
}

int32_t TRaceTripleUmatan::LoadTripleUmatanRaces(const std::string& sisuCode, int32_t kind, TDateTime date,
                                                 const std::string& record, uint8_t useHosei, uint8_t& loaded,
                                                 const std::array<int32_t, Legs>& formulas) {
    return LoadLegs(sisuCode, kind, date, record, useHosei, &loaded, formulas.data(), false);
}

int32_t TRaceTripleUmatan::LoadTripleUmatanRacesSim(const std::string& sisuCode, int32_t kind, TDateTime date,
                                                    const std::string& record, uint8_t useHosei,
                                                    uint8_t formula) {
    std::array<int32_t, Legs> formulas;
    // The simulation applies one formula to all three races, where the normal loader takes one for
    // each.
    formulas.fill(formula);
    return LoadLegs(sisuCode, kind, date, record, useHosei, nullptr, formulas.data(), true);
}

// ---- Table ----------------------------------------------------------------------

int TRaceTripleUmatan::PairIndex(int race, int first, int second) const {
    // Numbers pairs row by row, leaving out the diagonal, hence the step back by one when second
    // is above first. With 16 runners, 1-2 is 0, 2-1 is 15, 2-3 is 16 and 16-15 is 239. A count of
    // zero makes every pair return -1.
    const int n = runners_[static_cast<size_t>(race)];
    if (first == second || first > n || second > n) return -1;
    return (first - 1) * (n - 1) + (second - 1) - (second > first ? 1 : 0);
}

const TTripleUmatanCell* TRaceTripleUmatan::Cell(int f1, int s1, int f2, int s2, int f3, int s3) const {
    // All six numbers are checked before the empty-table exit, so a bad number is caught even when
    // nothing has been built.
    const int f[Legs] = {CheckHorse(f1), CheckHorse(f2), CheckHorse(f3)};
    const int s[Legs] = {CheckHorse(s1), CheckHorse(s2), CheckHorse(s3)};
    if (table_.Count() == 0) return nullptr;
    size_t at = 0;
    for (int i = 0; i < Legs; ++i) {
        const int k = PairIndex(i, f[i], s[i]);
        if (k < 0) return nullptr;
        const int n = runners_[static_cast<size_t>(i)];
        // Race 1 varies slowest. With 16 runners in each race, pair places 1, 2 and 3 give (1 *
        // 240 + 2) * 240 + 3 = 58083. CalcKumibanTable computes the same position with n2 and n3,
        // so the two must change together.
        at = at * static_cast<size_t>(n * (n - 1)) + static_cast<size_t>(k);
    }
    return &table_[at];
}

TTripleUmatanCell& TRaceTripleUmatan::CellToWrite(int f1, int s1, int f2, int s2, int f3, int s3) {
    const TTripleUmatanCell* c = Cell(f1, s1, f2, s2, f3, s3);
    if (c == nullptr) {
        // Within 1..16 but without a cell: one runner twice, or beyond the race's runners.
        const int f[Legs] = {f1, f2, f3}, s[Legs] = {s1, s2, s3};
        // Reports the first race whose pair has no cell: the repeated number, or else the larger
        // one. In a race of 12, the pair 3-14 reports 14 against 1..12.
        for (int i = 0; i < Legs; ++i)
            if (PairIndex(i, f[i], s[i]) < 0) ThrowIndexError(s[i] == f[i] ? s[i] : std::max(f[i], s[i]), 1,
                                                              runners_[static_cast<size_t>(i)]);
        ThrowIndexError(0, 1, 0);
    }
    // Casting const away is sound because this method is itself not const and the cell belongs to
    // its own table.
    return const_cast<TTripleUmatanCell&>(*c);
}

void TRaceTripleUmatan::ClearKumibanTable() { table_.Clear(); }

void TRaceTripleUmatan::ReleaseKumibanTable() {
    table_.Release();
    // The counts go with the cells, so no pair resolves to a position in a released table.
    runners_ = {};
}

int32_t TRaceTripleUmatan::CalcKumibanTable(int32_t kind) {
    (void)kind;  // the races' finishing-order probabilities were computed for it
    KakuritsuGokei = 0;
    size_t count = 1;
    for (int i = 0; i < Legs; ++i) {
        const int n = LegRunners(i);
        runners_[static_cast<size_t>(i)] = n;
        // One race with fewer than two runners brings the whole count to zero.
        count *= static_cast<size_t>(n > 1 ? n * (n - 1) : 0);
    }
    if (!ResetTable(table_, count)) {
        runners_ = {};
        return RaceFailed;
    }
    SetHaraimodoshiRitsu();
    const int32_t cap = SuiteiOddsCap();
    std::vector<TPair> pairs[Legs];
    for (int i = 0; i < Legs; ++i) {
        const TRace& race = Leg(i);
        for (int f = 1; f <= race.TorokuTosu; ++f) {
            // Scratched runners keep their places on the axis but yield no pair, so this build
            // does not mark their cells valid.
            if (race.Members[f].ScratchFlag != 0) continue;
            for (int s = 1; s <= race.TorokuTosu; ++s) {
                if (s == f || race.Members[s].ScratchFlag != 0) continue;
                pairs[i].push_back({static_cast<size_t>(PairIndex(i, f, s)),
                                    UmatanShare(race.Members[f].YosoShijiRitsu, race.Members[s].YosoShijiRitsu),
                                    race.ChakujunTable.Umatan[f][s].TekichuRitsu.ToDouble() / 100.0});
            }
        }
    }
    const size_t n2 = static_cast<size_t>(runners_[1] * (runners_[1] - 1));
    const size_t n3 = static_cast<size_t>(runners_[2] * (runners_[2] - 1));
    // The products run in the order a cell computed alone takes them.
    for (const TPair& a : pairs[0])
        for (const TPair& b : pairs[1]) {
            // Only one factor stays in percent, so the product is a percentage: three shares of 20
            // give 0.8.
            const double p12 = (b.Share / 100.0) * a.Share, r12 = a.Ritsu * b.Ritsu;
            const size_t i2 = a.Index * n2 + b.Index;
            for (const TPair& c : pairs[2]) {
                TTripleUmatanCell& cell = table_[i2 * n3 + c.Index];
                const double p = p12 * (c.Share / 100.0);
                KakuritsuGokei += p;
                cell.Valid = 1;
                cell.SuiteiOdds = SuiteiOddsOf(p, OddsNum, OddsDen, cap);
                cell.TekichuRitsu = r12 * c.Ritsu * 100.0;
            }
        }
    return RaceOk;
}

void TRaceTripleUmatan::CalcSuiteiOdds(int f1, int s1, int f2, int s2, int f3, int s3) {
    TTripleUmatanCell& cell = CellToWrite(f1, s1, f2, s2, f3, s3);
    auto share = [&](int race, int f, int s) {
        const TRace& r = Leg(race);
        return UmatanShare(r.Members[f].YosoShijiRitsu, r.Members[s].YosoShijiRitsu);
    };
    // Same factors and grouping as in CalcKumibanTable; regrouping them could change the last bits
    // of the result.
    const double p = (share(1, f2, s2) / 100.0) * share(0, f1, s1) * (share(2, f3, s3) / 100.0);
    KakuritsuGokei += p;
    cell.SuiteiOdds = SuiteiOddsOf(p, OddsNum, OddsDen, SuiteiOddsCap());
}

void TRaceTripleUmatan::CalcTekichuRitsu(int f1, int s1, int f2, int s2, int f3, int s3) {
    TTripleUmatanCell& cell = CellToWrite(f1, s1, f2, s2, f3, s3);
    auto ritsu = [&](int race, int f, int s) { return Leg(race).ChakujunTable.Umatan[f][s].TekichuRitsu.ToDouble() / 100.0; };
    cell.TekichuRitsu = ritsu(0, f1, s1) * ritsu(1, f2, s2) * ritsu(2, f3, s3) * 100.0;
}

void TRaceTripleUmatan::CalcHeikinTekichuRitsu() {
    // Each average is brought to a fraction first and the product back to percent: 50, 20 and 10
    // give 1.
    HeikinTekichuRitsu =
        GetHeikinUmatanRitsu(0) / 100.0 * (GetHeikinUmatanRitsu(1) / 100.0) * (GetHeikinUmatanRitsu(2) / 100.0) * 100.0;
}

// The triple umatan paid 70 % from its start; only the odds cap follows the date.
void TRaceTripleUmatan::SetHaraimodoshiRitsu() { HaraimodoshiRitsu = 70.0; }

// False both for a choice without a cell and for one whose cell the build left unmarked, such as
// one with a scratched runner.
bool TRaceTripleUmatan::IsValidKaime(int f1, int s1, int f2, int s2, int f3, int s3) const {
    const TTripleUmatanCell* c = Cell(f1, s1, f2, s2, f3, s3);
    return c != nullptr && c->Valid != 0;
}

int32_t TRaceTripleUmatan::GetSuiteiOdds(int f1, int s1, int f2, int s2, int f3, int s3) const {
    const TTripleUmatanCell* c = Cell(f1, s1, f2, s2, f3, s3);
    return c != nullptr ? c->SuiteiOdds : 0;
}

double TRaceTripleUmatan::GetSortTekichuRitsu(int f1, int s1, int f2, int s2, int f3, int s3) const {
    Cell(f1, s1, f2, s2, f3, s3);  // range checks only
    return 0;
}

double TRaceTripleUmatan::GetTekichuRitsu(int f1, int s1, int f2, int s2, int f3, int s3, uint8_t option,
                                          int64_t gensanKeisu, int64_t choseiKeisu) const {
    const TTripleUmatanCell* c = Cell(f1, s1, f2, s2, f3, s3);
    // A missing cell enters the adjustment as a rate of 0 instead of bypassing it.
    return AdjustTekichuRitsu(c != nullptr ? c->TekichuRitsu : 0, option, gensanKeisu, choseiKeisu);
}

int32_t TRaceTripleUmatan::GetUmatanNinki(int race, int first, int second) const {
    // Comes from the race's own table, so it does not need the combined table to be built.
    return Leg(race).KumibanTable.Umatan[CheckHorse(first)][CheckHorse(second)].Ninki;
}
