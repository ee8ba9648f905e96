/*
 * Prices every choice of one runner per leg across five races by multiplying the runners' rates
 * leg by leg. Loading fills the legs first, since the table build reads their runners and rates
 * from there. The build sizes a flat table from the legs' runner counts and writes each
 * combination of starters in one nested pass. Readers and single-cell recalculations find their
 * cell through the same index arithmetic, so the index formula, dims_ and the table must change
 * together.
 */
#include "race/ClassRaceWin5.h"

#include <vector>

#include "app/ClassConfig.h"

namespace {

TDayRecordFile Win5File() {
    return {gConfig != nullptr ? gConfig->Win5FilePath : std::string(), "Win5のファイルがありません",
            "Win5のデータがありません", "指定された日付のWin5のデータがありません", "voreWIN5 - WIN5情報読込"};
}

// The starters of a leg with the three rates the table multiplies, as fractions.
struct TStarter {
    int Horse = 0;
    double Shiji = 0, Ritsu = 0, SortRitsu = 0;
};

// Scratched runners are dropped but Horse keeps the real number, because cells are addressed by
// horse number and not by position in this list. Their cells are therefore never written by the
// build.
std::vector<TStarter> Starters(const TRace& race, int32_t kind) {
    std::vector<TStarter> out;
    for (int h = 1; h <= race.TorokuTosu; ++h) {
        const TMemberInfo& m = race.Members[h];
        if (m.ScratchFlag != 0) continue;
        out.push_back({h, m.YosoShijiRitsu / 100.0, m.TanshoRitsu[kind].ToDouble() / 100.0,
                       m.SortTanshoRitsu[kind].ToDouble() / 100.0});
    }
    return out;
}

constexpr double OddsNum = 1000.0, OddsDen = 10000.0;

}  // namespace

TRaceWin5::TRaceWin5()
    : TRaceLegs({Legs, MaxHorse, /*Jra=*/true, /*FinishingOnLoad=*/false, /*TruncRitsuText=*/false, "voreWIN5",
                 "WIN5読込"}) {}

// ---- File and loading -------------------------------------------------------------

int32_t TRaceWin5::GetLatestWin5Date(TDateTime& date) { return LatestRecordDate(Win5File(), true, date, nullptr); }

int32_t TRaceWin5::ReadWin5Record(std::string& record, TDateTime date) {
    return ReadDayRecord(Win5File(), date, nullptr, record);
}

// The read code is handed on untested, so ImportRecordOdds must look at it before relying on the
// record.
int32_t TRaceWin5::ImportSokuhoOdds(TDateTime date) {
    std::string record;
    const int32_t read = ReadWin5Record(record, date);
    return ImportRecordOdds(read, record, date);
}

int32_t TRaceWin5::LoadWin5Races(const std::string& sisuCode, int32_t kind, TDateTime date,
                                 const std::string& record, uint8_t useHosei, uint8_t& loaded,
                                 const std::array<int32_t, Legs>& formulas) {
    return LoadLegs(sisuCode, kind, date, record, useHosei, &loaded, formulas.data(), false);
}

int32_t TRaceWin5::LoadWin5RacesSim(const std::string& sisuCode, int32_t kind, TDateTime date,
                                    const std::string& record, uint8_t useHosei, uint8_t formula) {
    std::array<int32_t, Legs> formulas;
    formulas.fill(formula);
    return LoadLegs(sisuCode, kind, date, record, useHosei, nullptr, formulas.data(), true);
}

// ---- Table ----------------------------------------------------------------------

const _JushoCell* TRaceWin5::Cell(int h1, int h2, int h3, int h4, int h5) const {
    // All five numbers pass CheckHorse before the table is looked at, so a bad number is treated
    // alike whether or not a table exists.
    const int h[Legs] = {CheckHorse(h1), CheckHorse(h2), CheckHorse(h3), CheckHorse(h4), CheckHorse(h5)};
    if (table_.Count() == 0) return nullptr;
    size_t at = 0;
    // Mixed-radix index with the last leg varying fastest. With dims_ 10, 12, 8, 16, 18 and horses
    // 2, 3, 1, 5, 4, at runs 1, 14, 112, 1796, 32331. The test per leg is essential: horse 13 in
    // the 12-runner second leg would otherwise land on the cell of horse 1 under the next
    // first-leg horse.
    for (int i = 0; i < Legs; ++i) {
        if (h[i] > dims_[i]) return nullptr;
        at = at * static_cast<size_t>(dims_[i]) + static_cast<size_t>(h[i] - 1);
    }
    return &table_[at];
}

_JushoCell& TRaceWin5::CellToWrite(int h1, int h2, int h3, int h4, int h5) {
    const _JushoCell* c = Cell(h1, h2, h3, h4, h5);
    if (c == nullptr) {
        // Within 1..24 but beyond the table built for the legs' runners.
        const int h[Legs] = {h1, h2, h3, h4, h5};
        for (int i = 0; i < Legs; ++i)
            if (h[i] > dims_[i]) ThrowIndexError(h[i], 1, dims_[i]);
    }
    // The cast is legal because the cell belongs to table_ of this non-const object; it lets reads
    // and writes share one lookup.
    return const_cast<_JushoCell&>(*c);
}

void TRaceWin5::ClearKumibanTable() { table_.Clear(); }

void TRaceWin5::ReleaseKumibanTable() {
    table_.Release();
    // With zero sizes every horse number is out of range, so a later CellToWrite throws instead of
    // touching released cells.
    dims_ = {};
}

int32_t TRaceWin5::CalcKumibanTable(int32_t kind) {
    KakuritsuGokei = 0;
    size_t count = 1;
    for (int i = 0; i < Legs; ++i) {
        dims_[i] = LegRunners(i);
        count *= static_cast<size_t>(dims_[i]);
    }
    // Sizes must not outlive a failed allocation, or lookups would trust dimensions that no table
    // backs.
    if (!ResetTable(table_, count)) {
        dims_ = {};
        return RaceFailed;
    }
    SetHaraimodoshiRitsu();
    const int32_t cap = SuiteiOddsCap();
    std::vector<TStarter> s[Legs];
    for (int i = 0; i < Legs; ++i) s[i] = Starters(Leg(i), kind);
    // The first leg's size is not needed: as in Cell, it only bounds the index and never
    // multiplies it.
    const size_t d2 = static_cast<size_t>(dims_[1]), d3 = static_cast<size_t>(dims_[2]),
                 d4 = static_cast<size_t>(dims_[3]), d5 = static_cast<size_t>(dims_[4]);
    // Products are taken leg by leg in leg order, as a cell computed alone takes them.
    for (const TStarter& a : s[0])
        for (const TStarter& b : s[1]) {
            // Partial products and partial indexes are formed at the outermost loop possible,
            // leaving one multiplication per rate for the innermost loop.
            const double p2 = a.Shiji * b.Shiji, r2 = a.Ritsu * b.Ritsu, q2 = a.SortRitsu * b.SortRitsu;
            const size_t i2 = static_cast<size_t>(a.Horse - 1) * d2 + static_cast<size_t>(b.Horse - 1);
            for (const TStarter& c : s[2]) {
                const double p3 = p2 * c.Shiji, r3 = r2 * c.Ritsu, q3 = q2 * c.SortRitsu;
                const size_t i3 = i2 * d3 + static_cast<size_t>(c.Horse - 1);
                for (const TStarter& d : s[3]) {
                    const double p4 = p3 * d.Shiji, r4 = r3 * d.Ritsu, q4 = q3 * d.SortRitsu;
                    const size_t i4 = i3 * d4 + static_cast<size_t>(d.Horse - 1);
                    for (const TStarter& e : s[4]) {
                        _JushoCell& cell = table_[i4 * d5 + static_cast<size_t>(e.Horse - 1)];
                        const double p = p4 * e.Shiji;
                        // Sums the fractions of starter combinations only, so it equals the
                        // product of the legs' support totals, apart from rounding.
                        KakuritsuGokei += p;
                        cell.Valid = 1;
                        cell.SuiteiOdds = SuiteiOddsOf(p, OddsNum, OddsDen, cap);
                        // Back from fraction to percent: five runners at 20 percent each give
                        // 0.2^5 = 0.00032, stored as 0.032.
                        cell.TekichuRitsu = r4 * e.Ritsu * 100.0;
                        cell.SortTekichuRitsu = q4 * e.SortRitsu * 100.0;
                    }
                }
            }
        }
    // A leg with every runner scratched also ends here: no cell is marked valid and KakuritsuGokei
    // stays 0.
    return RaceOk;
}

// Recomputes the odds of one cell and leaves Valid alone. The probability is added to
// KakuritsuGokei without a reset, so a combination already counted by the table build is counted
// again.
void TRaceWin5::CalcSuiteiOdds(int h1, int h2, int h3, int h4, int h5) {
    _JushoCell& cell = CellToWrite(h1, h2, h3, h4, h5);
    const int h[Legs] = {h1, h2, h3, h4, h5};
    double p = 1.0;
    for (int i = 0; i < Legs; ++i) p = i == 0 ? Leg(i).Members[h[i]].YosoShijiRitsu / 100.0
                                              : p * (Leg(i).Members[h[i]].YosoShijiRitsu / 100.0);
    KakuritsuGokei += p;
    cell.SuiteiOdds = SuiteiOddsOf(p, OddsNum, OddsDen, SuiteiOddsCap());
}

// Replaces one cell's rate without testing for scratched runners. Pass the kind used for the
// table, or this cell will not compare with its neighbours.
void TRaceWin5::CalcTekichuRitsu(int h1, int h2, int h3, int h4, int h5, int32_t kind) {
    _JushoCell& cell = CellToWrite(h1, h2, h3, h4, h5);
    const int h[Legs] = {h1, h2, h3, h4, h5};
    double r = 1.0;
    for (int i = 0; i < Legs; ++i) {
        const double x = Leg(i).Members[h[i]].TanshoRitsu[kind].ToDouble() / 100.0;
        r = i == 0 ? x : r * x;
    }
    cell.TekichuRitsu = r * 100.0;
}

void TRaceWin5::CalcSortTekichuRitsu(int h1, int h2, int h3, int h4, int h5, int32_t kind) {
    _JushoCell& cell = CellToWrite(h1, h2, h3, h4, h5);
    const int h[Legs] = {h1, h2, h3, h4, h5};
    double r = 1.0;
    for (int i = 0; i < Legs; ++i) {
        const double x = Leg(i).Members[h[i]].SortTanshoRitsu[kind].ToDouble() / 100.0;
        r = i == 0 ? x : r * x;
    }
    cell.SortTekichuRitsu = r * 100.0;
}

// Multiplies the legs' average win rates, which must already be computed. Averages of 10 percent
// in every leg give 0.1^5, or 0.001 percent.
void TRaceWin5::CalcHeikinTekichuRitsu() {
    double r = 1.0;
    for (int i = 0; i < Legs; ++i) r = i == 0 ? GetHeikinTanshoRitsu(i) / 100.0 : r * (GetHeikinTanshoRitsu(i) / 100.0);
    HeikinTekichuRitsu = r * 100.0;
}

void TRaceWin5::SetHaraimodoshiRitsu() { HaraimodoshiRitsu = BeforeRateChange() ? 73.8 : 70.0; }

// False both for a number beyond a leg's runners and for a cell the build did not mark.
bool TRaceWin5::IsValidKaime(int h1, int h2, int h3, int h4, int h5) const {
    const _JushoCell* c = Cell(h1, h2, h3, h4, h5);
    return c != nullptr && c->Valid != 0;
}

int32_t TRaceWin5::GetSuiteiOdds(int h1, int h2, int h3, int h4, int h5) const {
    const _JushoCell* c = Cell(h1, h2, h3, h4, h5);
    return c != nullptr ? c->SuiteiOdds : 0;
}

double TRaceWin5::GetSortTekichuRitsu(int h1, int h2, int h3, int h4, int h5) const {
    const _JushoCell* c = Cell(h1, h2, h3, h4, h5);
    return c != nullptr ? c->SortTekichuRitsu : 0;
}

double TRaceWin5::GetTekichuRitsu(int h1, int h2, int h3, int h4, int h5, uint8_t option, int64_t gensanKeisu,
                                  int64_t choseiKeisu) const {
    // A missing cell enters the adjustment as rate 0 and does not bypass it.
    const _JushoCell* c = Cell(h1, h2, h3, h4, h5);
    return AdjustTekichuRitsu(c != nullptr ? c->TekichuRitsu : 0, option, gensanKeisu, choseiKeisu);
}

// Looks at SisuKind, not at the kind given to the table build. Scratched runners count too,
// negative values are treated like 0, and legs without runners give true.
bool TRaceWin5::IsSisuAllZero() const {
    for (int i = 0; i < Legs; ++i) {
        const TRace& race = Leg(i);
        for (int h = 1; h <= race.TorokuTosu; ++h)
            if (race.Members[h].GassanSisu[SisuKind] > 0) return false;
    }
    return true;
}
