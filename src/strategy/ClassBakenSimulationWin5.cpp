/*
 * Supplies the WIN5 parts of a back-test whose day loop sits in the base class: Run copies the
 * conditions and hands them to RunDays, and the overrides here load the legs, narrow the horses,
 * pass on candidates and tickets, judge them and fill the day's cells. OpenRun creates navi_ and
 * race_ and CloseRun drops them, so Navi, Inputs, LoadRaces and SetTaishoBa need an open run.
 * DayCells shares winnerOdds_ with GetTancoroOddsText and has to fill it before asking for that
 * text.
 */
#include "strategy/ClassBakenSimulationWin5.h"

#include "app/ClassConfig.h"
#include "app/UnitGeneral.h"
#include "app/UnitGeneralCodes.h"
#include "app/jString.h"
#include "platform/Numeric.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "race/ClassRaceWin5.h"
#include "strategy/ClassBakenNaviWin5.h"

namespace {

using namespace BakenSimulationLegs;

// The initialisers are positional, so their order must follow the members of
// TBakenSimulationLegsFamily.
const TBakenSimulationLegsFamily kWin5{
    "馬券シミュレーションWIN5 - 統計処理",
    "馬券シミュレーションWIN5 - 購入買い目の決定",
    "Win5のデータがありません",
    &TConfig::Win5FilePath,
    RoundStake100,
    Win5TekichuMark,
    11,
    "1",  // one index for the JRA legs of every day
    false,
    false,
    true,
};

}  // namespace

TBakenSimulationWin5::TBakenSimulationWin5() : TBakenSimulationLegs(kWin5) {
    Loader = [](TRaceWin5& race, const std::string& code, int32_t kind, TDateTime day, const std::string& record,
                bool useHosei, uint8_t formula) {
        return race.LoadWin5RacesSim(code, kind, day, record, useHosei ? 1 : 0, formula);
    };
}

// Defined here because the header only forward-declares TBakenNaviWin5 and TRace, and unique_ptr
// needs the complete types to delete them.
TBakenSimulationWin5::~TBakenSimulationWin5() = default;

int32_t TBakenSimulationWin5::Run(const TBakenSimulationWin5RunJoken& joken, TBakenSimulationWin5View& view) {
    // Refused before joken_ is overwritten, since SetTaishoBa of the run in progress still reads
    // it.
    if (Running()) return Failed;
    joken_ = joken;
    return RunDays(joken_, view);
}

void TBakenSimulationWin5::OpenRun() {
    navi_ = std::make_unique<TBakenNaviWin5>();
    race_ = std::make_unique<TRace>(0);
}

void TBakenSimulationWin5::CloseRun() {
    race_.reset();
    navi_.reset();
}

TBakenNaviDay& TBakenSimulationWin5::Navi() { return *navi_; }

TNaviLegsInputs& TBakenSimulationWin5::Inputs() { return navi_->Inputs; }

int32_t TBakenSimulationWin5::LoadRaces(const std::string& sisuCode, int32_t kind, TDateTime day,
                                        const std::string& record, bool useHosei, uint8_t formula) {
    // Fills the model owned by navi_, the same one GetYosoOddsText later asks for its estimates.
    return Loader(navi_->Race(), sisuCode, kind, day, record, useHosei, formula);
}

// ---- Tickets of a day ----------------------------------------------------------------

int32_t TBakenSimulationWin5::SetTaishoBa() {
    return navi_->NarrowTaishoBa(joken_.TanRenFuku, joken_.HeikinTekichuRitsuKeisu, joken_.KitaichiFrom,
                                 joken_.KitaichiTo);
}

int32_t TBakenSimulationWin5::AddCandidate(const TNaviHorses& h, double ritsu, double odds10, int32_t stake) {
    return Temp.AddKaimeWin5(h[0], h[1], h[2], h[3], h[4], ritsu, odds10, stake);
}

int32_t TBakenSimulationWin5::AddTicket(const TTempKaimeEntry& e) {
    // Num is read from index 1, whereas AddCandidate takes its horses from index 0.
    return Tohyo.AddWin5({e.Num[1], e.Num[2], e.Num[3], e.Num[4], e.Num[5]}, e.Kingaku, e.Score);
}

void TBakenSimulationWin5::JudgeTickets(const std::string& record, TTally& day) {
    // The day's payout items decoded once, then one lookup per ticket.
    payouts_.Load(record);
    for (const TTohyoKaimeWin5& k : Tohyo.KaimeWin5) AddPayout(payouts_.Haraimodoshi(k.Umaban, tekichu_), k.Units, day);
}

// ---- Rows ------------------------------------------------------------------------------

std::string TBakenSimulationWin5::GetTancoroOddsText() const {
    // Every choice of one winner per leg, the first leg turning slowest.
    std::vector<double> products{1.0};
    // Starting from 1.0, each leg multiplies every product so far by each of its winners: 2.0,
    // then a leg with 3.0 and 5.0, gives 6.0 and 10.0. A leg without winners empties the list, and
    // the text with it.
    for (const auto& leg : winnerOdds_) {
        std::vector<double> next;
        for (double p : products)
            for (double o : leg)
                if (o > 0) next.push_back(p * o);
        products.swap(next);
    }
    std::string text;
    for (double p : products) text += (text.empty() ? "" : " ") + Fixed1(p);
    return text;
}

std::string TBakenSimulationWin5::GetYosoOddsText(const std::string& record) const {
    // A local table keeps this independent of payouts_ and of the day JudgeTickets last loaded.
    TWin5HaitoTable table(record);
    std::string text;
    for (const TWin5HaitoTable::TItem& item : table.Items()) {
        const auto& l = item.Legs;
        // A damaged combination has no cell: no estimate.
        bool horses = navi_ != nullptr;
        for (int32_t h : l) horses = horses && h >= 1 && h <= TRaceWin5::MaxHorse;
        // Estimates come in tenths, 12345 meaning 1234.5. Without a model or with a horse number
        // out of range the entry is 0, so the text still has one entry per payout item.
        const int32_t odds = horses ? navi_->Race().GetSuiteiOdds(l[0], l[1], l[2], l[3], l[4]) : 0;
        text += (text.empty() ? "" : " ") + Fixed1(odds / 10.0);
    }
    return text;
}

std::string TBakenSimulationWin5::GetRealOddsText(const std::string& record) const {
    TWin5HaitoTable table(record);
    std::string text;
    for (const TWin5HaitoTable::TItem& item : table.Items())
        if (item.Haraimodoshi != 0) text += (text.empty() ? "" : " ") + Fixed1(item.Haraimodoshi / 100.0);
    // Payouts are per 100 yen, so 1234500 shows as 12345 times; with no paid item the cell holds a
    // dash.
    return text.empty() ? "-" : text;
}

// Columns 1-10: the legs and their winners, the carry-over, the combinations and the odds.
void TBakenSimulationWin5::DayCells(const std::string& record, TDateTime day, std::span<std::string> c) {
    // Cleared first, as a leg that is not found or has fewer than three winners would otherwise
    // keep the previous day's odds.
    for (auto& leg : winnerOdds_) leg.fill(0);
    THaito* haito = Haito();
    int64_t kumiawase = 1;
    bool anyRow = false;
    for (size_t i = 0; i < 5; ++i) {
        std::string course, text;
        int32_t raceNo = 0;
        if (FindLegRace(record, i, day, course, raceNo, text)) {
            std::array<uint8_t, 3> umaban{};
            std::array<int32_t, 3> pay{};
            haito->GetTanshoHaraimodoshiList(umaban, pay);
            const uint8_t tosu = haito->GetShussoTosu();
            bool denma = false;
            // ReadDenma is tried only after ReadRaceInfo succeeds. If either fails, or no run is
            // open, Members is not read and the popularity prints as 0.
            if (race_) {
                race_->SetRace(course, static_cast<uint8_t>(raceNo), day, 0);
                denma = race_->ReadRaceInfo() == 0 && race_->ReadDenma() == 0;
            }
            for (size_t w = 0; w < 3; ++w) {
                // A zero horse number marks an unused slot; its odds stay 0, which
                // GetTancoroOddsText skips.
                if (umaban[w] == 0) continue;
                const double odds = pay[w] / 100.0;
                winnerOdds_[i][w] = odds;
                const int ninki = denma ? race_->Members[umaban[w]].TanshoNinki : 0;
                text += std::string(w > 0 ? "," : "") + " 馬番" + std::to_string(umaban[w]) + " " + Fixed1(odds) +
                        "倍" + " " + std::to_string(ninki) + "人";
            }
            text += " " + std::to_string(tosu) + "頭";
            // Fields of 16, 18 and 15 multiply up to 4320. A leg that is not found leaves the
            // product unchanged, and anyRow blanks the cell when none was found.
            kumiawase = CheckedMul<int64_t>(kumiawase, tosu);
            anyRow = true;
        }
        c[1 + i] = text;
    }
    // The record must have at least 136 characters, or substr throws.
    c[6] = FormatThousands(DigitsOrZero(record.substr(136, 15)));
    c[7] = anyRow ? FormatThousands(kumiawase) : std::string();
    c[8] = GetTancoroOddsText();
    c[9] = GetYosoOddsText(record);
    c[10] = GetRealOddsText(record);
}

void TBakenSimulationWin5::AddResultRow(const std::string& key, const std::string& record) {
    if (key.empty()) return;
    AddRow<Win5SimCols>(key, record);
}
