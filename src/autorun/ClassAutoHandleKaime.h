#pragma once
// Bet construction of the automatic mode for one race and one condition: the
// jockey-change exclusion, the target-horse sets, the candidate bets of the
// bet type by the condition's method (plain builders, or the wheel, box and
// formation walks), their stakes, substitute bets where they pay better, and
// the tickets of the condition in the ticket list. The run log gets the
// exclusion line and, with the detailed output on, the candidate table and
// the listing of every combination.
#include <array>
#include <cstdint>
#include <string>

#include "race/RangeArray.h"

class TAutoHandle;
class TAutoHandleJoken;
class TAutoHandleListing;
class TRace;
class TTempKaime;
class TTohyoKaime;
struct TKumibanCell;

class TAutoHandleKaime {
public:
    static constexpr int32_t Invalid = -900;
    static constexpr int32_t NoKaime = -902;
    static constexpr int32_t ListFull = -906;
    static constexpr int32_t Failed = -999;

    // Every object is the run's and outlives this one. The settings are the
    // run's; the condition is the working one of the race being processed.
    TAutoHandleKaime(TAutoHandle& run, TAutoHandleJoken& joken, TRace& race, TTempKaime& temp, TTohyoKaime& tohyo,
                     TAutoHandleListing& listing);
    TAutoHandleKaime(const TAutoHandleKaime&) = delete;
    TAutoHandleKaime& operator=(const TAutoHandleKaime&) = delete;

    // ---- Flags of the race and condition -------------------------------------

    TRangeArray<uint8_t, 1, 18> BakenTaishoFlag{};  // 1 = may be bet on
    TRangeArray<uint8_t, 1, 24> TaishoBa1{}, TaishoBa2{}, TaishoBa3{};
    // Combinations added by a walk, [a][b][c] for numbers 0-18 (c = 0 for two
    // horses). ERangeError for a number above 18.
    uint8_t& KaimeMark(int a, int b, int c);
    void ClearKaimeMark() { kaimeMark_.fill(0); }

    // ---- Jockey change and target horses --------------------------------------

    // Every flag set; with the setting on, runners whose jockey changed since
    // the race list was matched are cleared and the cleared numbers logged.
    // A runner above 18 or no current race record raises ERangeError.
    void ApplyKishuHenkoJogai();
    bool IsSameKishu(int umaban) const;
    // The three sets by the condition's method and target-horse rules.
    void SelectTaishoBa();

    // ---- Construction and decision ----------------------------------------------

    // Clears the candidate list, builds, allocates and decides. 0; -900 for a
    // bet type outside 1-8; otherwise the first failing code. The tickets go
    // to the ticket list; its KitaichiSum ends as the stake-weighted expected
    // value of the condition.
    int32_t MakeKaime(uint8_t kakeshiki);

    // Plain builders: 0, the first failing code of the candidate list, or
    // -999 (logged) after an exception.
    int32_t MakeKaimeTansho();
    int32_t MakeKaimeFukusho();
    int32_t MakeKaimeWakuren();
    int32_t MakeKaimeUmaren();
    int32_t MakeKaimeWide();
    int32_t MakeKaimeUmatan();
    int32_t MakeKaimeSanrenpuku();
    int32_t MakeKaimeSanrentan();

    // By the condition's method: the plain builder, or a walk followed by the
    // detailed listing. 0 or the first failing code (-900 for ３連複 流し or an
    // unknown method).
    int32_t MakeKaimeHoshikiUmaren();
    int32_t MakeKaimeHoshikiWide();
    int32_t MakeKaimeHoshikiUmatan();
    int32_t MakeKaimeHoshikiSanrenpuku();
    int32_t MakeKaimeHoshikiSanrentan();

    // Walks over the target-horse sets: 0, -906 or -999.
    int32_t MakeUmarenBox();
    int32_t MakeUmarenNagashi();
    int32_t MakeWideBox();
    int32_t MakeWideNagashi();
    int32_t MakeUmatanNagashi();
    int32_t MakeUmatanBox();
    int32_t MakeUmatanFormation();
    int32_t MakeSanrenpukuBox();
    int32_t MakeSanrenpukuFormation();
    int32_t MakeSanrentanNagashi();
    int32_t MakeSanrentanBox();
    int32_t MakeSanrentanFormation();

    // One combination of a walk: 0 (added or not), -906 or -999 (logged with
    // the race and the horses).
    int32_t KaimeKenshoUmaren(uint8_t h1, uint8_t h2);
    int32_t KaimeKenshoWide(uint8_t h1, uint8_t h2);
    int32_t KaimeKenshoUmatan(uint8_t h1, uint8_t h2);
    int32_t KaimeKenshoSanrenpuku(uint8_t h1, uint8_t h2, uint8_t h3);
    int32_t KaimeKenshoSanrentan(uint8_t h1, uint8_t h2, uint8_t h3);

    // Selection, substitutes and tickets of the planned bet type. 0; -902
    // nothing to buy; a failing code of the lists; -999 (logged).
    int32_t DecideTohyoKaime(uint8_t kakeshiki);

private:
    struct TBuild;
    int32_t Candidate(const TBuild& b, uint8_t h1, uint8_t h2, uint8_t h3, const TKumibanCell& cell);
    int32_t Plain(uint8_t kakeshiki);
    int32_t Kensho(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3);
    int32_t KenshoBody(uint8_t kakeshiki, uint8_t h1, uint8_t h2, uint8_t h3);
    int32_t Hoshiki(uint8_t kakeshiki);
    int32_t Walk(uint8_t kakeshiki, uint8_t hoshiki);
    void WriteListing(uint8_t kakeshiki);
    bool DaiyoEnabled(uint8_t kakeshiki) const;
    bool DaiyoPasses() const;
    bool Flagged(int umaban) const { return BakenTaishoFlag[umaban] == 1; }
    void Table(const std::string& line);
    void Mark();
    auto In() const {
        return [this](int set, int h) {
            return (set == 1 ? TaishoBa1[h] : set == 2 ? TaishoBa2[h] : TaishoBa3[h]) == 1;
        };
    }
    auto Check(uint8_t k) {
        return [this, k](int a, int b, int c = 0) {
            return Kensho(k, static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c));
        };
    }

    TAutoHandle& run_;
    TAutoHandleJoken& joken_;
    TRace& race_;
    TTempKaime& temp_;
    TTohyoKaime& tohyo_;
    TAutoHandleListing& listing_;
    std::array<uint8_t, 19 * 19 * 19> kaimeMark_{};
};
