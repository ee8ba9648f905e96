#pragma once
// Bet construction of one back-test race: the race's rates, the candidate
// combinations of the bet type by the construction method, the verification
// of each against the race and the extraction frame, substitute bets where
// they pay better, stakes by the chosen allocation, and the tickets in the
// run's ticket list. Works on the tables already held in the race object and
// never touches the database.
#include <cstdint>
#include <string>

#include "race/RangeArray.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/ClassTaishoBa.h"
#include "strategy/UnitBakenSimulationRun.h"

class TRace;
class TTempKaime;
class TTohyoKaimeList;
struct TKumibanCell;

class TBakenSimulationKaime {
public:
    static constexpr int32_t BadKakeshiki = -900;
    static constexpr int32_t NoKaime = -902;
    static constexpr int32_t ListFull = -906;
    static constexpr int32_t Exception = -999;

    // The objects are the run's and outlive this one.
    TBakenSimulationKaime(TRace& race, TTempKaime& temp, TTohyoKaimeList& tohyo);

    // The run's conditions (copied), the extraction frame built once from them.
    void SetJoken(const TBakenSimulationRunJoken& joken);
    const TBakenSimulationRunJoken& Joken() const { return joken_; }
    const TChushutsuJoken& Chushutsu() const { return chushutsu_; }
    int32_t SisuIndex = 0;  // the race's index kind, set per race

    // Rates of the race for the bet types needed, with the adjustment option.
    void CalcRitsu(uint8_t option);
    // Every horse number 1-24 usable.
    void CheckYukoUmaban();
    // The target marks of the race by the run's target-horse rules.
    void SetTaishoBa();
    // Construction, allocation and purchase decision: 0 or a negative code.
    int32_t MakeKaime(uint8_t kakeshiki);
    // Equal-payout allocation of the whole 単価 over the race's tickets.
    int32_t KingakuHaibunRace(int32_t& count, int64_t& total);

    // The builders, each over the candidate list as MakeKaime leaves it cleared.
    int32_t MakeKaimeTansho();
    int32_t MakeKaimeFukusho();
    int32_t MakeKaimeWakuren();
    int32_t MakeKaimeUmaren();
    int32_t MakeKaimeWide();
    int32_t MakeKaimeUmatan();
    int32_t MakeKaimeSanrenpuku();
    int32_t MakeKaimeSanrentan();
    // The verifications: 0 (with or without a candidate) or a negative code.
    int32_t CheckKaimeUmaren(uint8_t a, uint8_t b);
    int32_t CheckKaimeWide(uint8_t a, uint8_t b);
    int32_t CheckKaimeUmatan(uint8_t a, uint8_t b);
    int32_t CheckKaimeSanrenpuku(uint8_t a, uint8_t b, uint8_t c);
    int32_t CheckKaimeSanrentan(uint8_t a, uint8_t b, uint8_t c);
    // The candidates into tickets, substitutes expanded.
    int32_t DecideKonyuKaime(uint8_t kakeshiki);

    TRangeArray<uint8_t, 1, 24> YukoUmaban;  // 1 = usable
    TTaishoBaMarks TaishoBa;                 // [horse][leg]

private:
    int32_t Verify(uint8_t k, uint8_t n1, uint8_t n2, uint8_t n3, const TKumibanCell& cell, bool yuko);
    int32_t VerifyLogged(const char* name, uint8_t k, uint8_t n1, uint8_t n2, uint8_t n3);
    int32_t Stake(double tekichuRitsu) const;
    bool DaiyoPasses() const;
    int32_t TanFuku(uint8_t k);
    int32_t Pairs(uint8_t k);
    bool Multi() const { return joken_.Taisho.NagashiMulti; }
    // Set membership of the target marks for the shared walks.
    auto InLeg() const {
        return [this](int leg, int horse) { return TaishoBa[horse][leg] == 1; };
    }

    TRace& race_;
    TTempKaime& temp_;
    TTohyoKaimeList& tohyo_;
    TBakenSimulationRunJoken joken_;
    TChushutsuJoken chushutsu_;
};
