/*
 * Simulates bets on the triple umatan, three races with a first and second horse each, by
 * supplying the steps the shared day loop calls. Run copies the conditions and enters that loop,
 * which creates the navigation object, narrows the horses, passes six-number combinations through
 * the candidate and ticket lists and judges them against the record. When a group closes,
 * AddResultRow comes back through DayCells to describe the day. The navigation object lives only
 * between OpenRun and CloseRun, and the row texts use it together with the payout lookup while
 * both are still open.
 */
#include "strategy/ClassBakenSimulationTripleUmatan.h"

#include <algorithm>

#include "app/ClassConfig.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/Numeric.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "race/ClassRaceTripleUmatan.h"
#include "strategy/ClassBakenNaviTripleUmatan.h"

namespace {

constexpr int Races = 3;
constexpr int MaxHorse = 16;

using namespace BakenSimulationLegs;

// The values are positional and must follow the field order of the struct. The 9 is the first sum
// column and has to stay just behind the last column DayCells fills, which is 8; the flags give
// rows by meeting, dropped tickets after an exception, and a payout lookup opened after the file.
const TBakenSimulationLegsFamily kTripleUmatan{
    "馬券シミュレーショントリプル馬単 - 統計処理",
    "馬券シミュレーショントリプル馬単 - 購入買い目の決定",
    "トリプル馬単のデータがありません",
    &TConfig::TripleUmatanFilePath,
    RoundStake50,
    TripleUmatanTekichuMark,
    9,
    nullptr,  // each course its own index
    true,
    true,
    false,
};

std::string Joined(const std::vector<double>& values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : " ") + Fixed1(v);
    return text;
}

}  // namespace

TBakenSimulationTripleUmatan::TBakenSimulationTripleUmatan() : TBakenSimulationLegs(kTripleUmatan) {
    // Loading goes through this replaceable member, which LoadRaces calls; the default forwards to
    // the race model and turns the flag into 1 or 0.
    Loader = [](TRaceTripleUmatan& race, const std::string& code, int32_t kind, TDateTime day,
                const std::string& record, bool useHosei, uint8_t formula) {
        return race.LoadTripleUmatanRacesSim(code, kind, day, record, useHosei ? 1 : 0, formula);
    };
}

TBakenSimulationTripleUmatan::~TBakenSimulationTripleUmatan() = default;

int32_t TBakenSimulationTripleUmatan::Run(const TBakenSimulationTripleUmatanRunJoken& joken,
                                          TBakenSimulationTripleUmatanView& view) {
    // Tested before the copy, because a run in progress reads joken_ through a pointer and would
    // otherwise see its conditions change.
    if (Running()) return Failed;
    joken_ = joken;
    return RunDays(joken_, view);
}

void TBakenSimulationTripleUmatan::OpenRun() { navi_ = std::make_unique<TBakenNaviTripleUmatan>(); }

void TBakenSimulationTripleUmatan::CloseRun() { navi_.reset(); }

TBakenNaviDay& TBakenSimulationTripleUmatan::Navi() { return *navi_; }

TNaviLegsInputs& TBakenSimulationTripleUmatan::Inputs() { return navi_->Inputs; }

bool TBakenSimulationTripleUmatan::TakesDay(const std::string& record) const {
    const std::string course = record.substr(21, 2);
    // The course must be listed, so an empty list takes no day at all. The loop asks this before
    // it builds the group key, so a refused day opens no row.
    if (std::find(joken_.Keibajo.begin(), joken_.Keibajo.end(), course) == joken_.Keibajo.end()) return false;
    // The 15 characters at 136 are the carry-over amount that DayCells shows; with CarryOverOnly
    // set, an amount of zero skips the day.
    return !joken_.CarryOverOnly || DigitsOrZero(record.substr(136, 15)) != 0;
}

int32_t TBakenSimulationTripleUmatan::LoadRaces(const std::string& sisuCode, int32_t kind, TDateTime day,
                                                const std::string& record, bool useHosei, uint8_t formula) {
    return Loader(navi_->Race(), sisuCode, kind, day, record, useHosei, formula);
}

// ---- Tickets of a day ----------------------------------------------------------------

int32_t TBakenSimulationTripleUmatan::Narrow() {
    // The same narrowing for the 1st and the 2nd place of every race.
    for (int place = 0; place < 2; ++place) {
        const int32_t narrowed = navi_->NarrowTaishoBa(place, joken_.TanRenFuku, joken_.HeikinTekichuRitsuKeisu,
                                                       joken_.KitaichiFrom, joken_.KitaichiTo);
        if (narrowed != 0) return narrowed;
    }
    return 0;
}

int32_t TBakenSimulationTripleUmatan::AddCandidate(const TNaviHorses& h, double ritsu, double odds10, int32_t stake) {
    return Temp.AddKaimeTripleUmatan(h[0], h[1], h[2], h[3], h[4], h[5], ritsu, odds10, stake);
}

int32_t TBakenSimulationTripleUmatan::AddTicket(const TTempKaimeEntry& e) {
    // Candidate numbers are read from index 1 to 6, while the horses in AddCandidate are counted
    // from 0.
    return Tohyo.AddTripleUmatan({e.Num[1], e.Num[2], e.Num[3], e.Num[4], e.Num[5], e.Num[6]}, e.Kingaku, e.Score);
}

void TBakenSimulationTripleUmatan::JudgeTickets(const std::string& record, TTally& day) {
    // The day's payout items decoded once, then one lookup per ticket.
    payouts_.Load(record);
    // Each lookup also receives tekichu_, which JudgeDay has set to 0 and the row's hit mark later
    // reads. The ticket's units are divided down to the unit the payout is quoted for; a ticket
    // without a payout adds nothing in AddPayout.
    for (const TTohyoKaimeTripleUmatan& k : Tohyo.KaimeTripleUmatan)
        AddPayout(payouts_.Haraimodoshi(k.Umaban, tekichu_), k.Units / TripleUmatanUnitsPerHaito, day);
}

// ---- Rows ------------------------------------------------------------------------------

std::vector<TBakenSimulationTripleUmatan::TPaidItem> TBakenSimulationTripleUmatan::PaidItems(
    const std::string& record) {
    // Decodes the record afresh instead of using payouts_, which is loaded only when a day is
    // judged; rows are also written for days without tickets.
    return TTripleUmatanHaitoTable(record).Items();
}

std::string TBakenSimulationTripleUmatan::YosoOddsText(const std::string& record) const {
    std::vector<double> odds;
    for (const TPaidItem& item : PaidItems(record)) {
        const auto& h = item.Horses;
        bool horses = navi_ != nullptr;
        // All six numbers must lie in 1 to 16 before the model is asked. Otherwise the item is
        // entered as 0, so the list keeps one value per paid item.
        for (int n : h) horses = horses && n >= 1 && n <= MaxHorse;
        // The estimate comes in tenths, so 1234 becomes 123.4.
        odds.push_back(horses ? navi_->Race().GetSuiteiOdds(h[0], h[1], h[2], h[3], h[4], h[5]) / 10.0 : 0);
    }
    return Joined(odds);
}

std::string TBakenSimulationTripleUmatan::RealOddsText(const std::string& record) {
    std::vector<double> odds;
    for (const TPaidItem& item : PaidItems(record))
        if (item.Haraimodoshi != 0) odds.push_back(item.Haraimodoshi / 100.0);
    return odds.empty() ? "-" : Joined(odds);
}

// Columns 1-3 into cells[0..2] and 総組合せ数 into cells[3]; returns ころがしオッズ.
std::string TBakenSimulationTripleUmatan::RaceTexts(const std::string& record, TDateTime day,
                                                    std::array<std::string, 4>& cells) {
    THaito* haito = Haito();
    std::array<std::vector<double>, Races> pairOdds;
    int64_t kumiawase = 1;
    bool anyRace = false, allRaces = true;
    for (int r = 0; r < Races; ++r) {
        std::string course, text;
        int32_t raceNo = 0;
        if (FindLegRace(record, static_cast<size_t>(r), day, course, raceNo, text)) {
            std::array<uint8_t, 3> first{}, second{};
            std::array<int32_t, 3> pay{};
            // The lookup holds one race at a time, so its pairs and runner count must be read
            // before the next turn of the loop finds another race.
            haito->GetUmatanHaraimodoshiList(first, second, pay);
            const int64_t tosu = haito->GetShussoTosu();
            bool firstPair = true;
            for (size_t w = 0; w < 3; ++w) {
                // A tie can give several winning pairs; a slot whose first horse is 0 is unused
                // and is passed over.
                if (first[w] == 0) continue;
                const double odds = pay[w] / 100.0;
                pairOdds[static_cast<size_t>(r)].push_back(odds);
                const int ninki = navi_ ? navi_->Race().GetUmatanNinki(r, first[w], second[w]) : 0;
                text += std::string(firstPair ? "" : ",") + " 組番" + std::to_string(first[w]) + ">" +
                        std::to_string(second[w]) + " " + Fixed1(odds) + "倍" + " " + std::to_string(ninki) + "人";
                firstPair = false;
            }
            text += " " + std::to_string(tosu) + "頭";
            // Ordered pairs per race multiply over the races: 10, 12 and 8 runners give 90 x 132 x
            // 56 = 665280. The lower bound of 0 keeps a missing runner count from producing a
            // negative factor.
            kumiawase = CheckedMul(kumiawase, CheckedMul(tosu, std::max<int64_t>(tosu - 1, 0)));
            anyRace = true;
        } else {
            allRaces = false;
        }
        cells[static_cast<size_t>(r)] = text;
    }
    cells[3] = anyRace ? FormatThousands(kumiawase) : std::string();
    // Every choice of one winning pair per race, race 1 turning slowest.
    if (!allRaces) return {};
    // Starts from 1 and multiplies in one race at a time. With odds 10 and 20, then 3, then 2 and
    // 5, the result is 60, 150, 120 and 300. A race without a winning pair empties the list.
    std::vector<double> products{1.0};
    for (const auto& race : pairOdds) {
        std::vector<double> next;
        for (double p : products)
            for (double o : race) next.push_back(p * o);
        products.swap(next);
    }
    return Joined(products);
}

// Columns 1-8: the races and their winning pairs, the carry-over, the combinations and the odds.
void TBakenSimulationTripleUmatan::DayCells(const std::string& record, TDateTime day, std::span<std::string> c) {
    std::array<std::string, 4> races;
    // RaceTexts also fills the array copied below, so it has to run first. Column 0 and the
    // columns from 9 on belong to FillCells.
    c[6] = RaceTexts(record, day, races);
    for (size_t r = 0; r < 3; ++r) c[1 + r] = races[r];
    c[5] = races[3];
    c[4] = FormatThousands(DigitsOrZero(record.substr(136, 15)));
    c[7] = YosoOddsText(record);
    c[8] = RealOddsText(record);
}

void TBakenSimulationTripleUmatan::AddResultRow(const std::string& key, const std::string& record) {
    if (key.empty()) return;
    // The column count selects the row type to which AddRow casts the view; a view of another row
    // type would make that reference cast throw.
    AddRow<TripleUmatanSimCols>(key, record);
}
