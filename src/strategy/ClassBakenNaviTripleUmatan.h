#pragma once
// The triple-umatan navigation without widgets: the day (its record, date
// and course), the triple-umatan model with its load inputs, the check grids
// of the three races with their 1st- and 2nd-place target flags, the two
// target narrowings and the extraction over the shared navigation core
// (ClassBakenNaviLegs.h), and the day's payout and account panels. The window
// TfrmBakenNaviTripleUmatan shows it.
//
// The core's places are race 1 1st, race 1 2nd, race 2 1st, ..., race 3 2nd,
// so its loop runs in that order with race 3's 2nd turning fastest.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "strategy/ClassBakenNaviLegs.h"

class TRaceTripleUmatan;
class TSort;

// What a load of the three races takes besides the day.
struct TTripleUmatanLoadInputs : TNaviLegsInputs {
    std::array<int32_t, 3> Formulas{4, 4, 4};
};

// The payout group of the day: items of FormatTripleUmatanKaime and "%20s"
// of the amount and "円", or of "-".
using TTripleUmatanHaitoItem = TNaviHaitoItem;
struct TTripleUmatanHaito {
    std::string LastCarryOver;  // "%.0n" + "円"
    bool Paid = false;          // data kind "3" or "7": the rows and the next carry-over
    std::string NextCarryOver;
    std::vector<TTripleUmatanHaitoItem> Items;
};

// A race mark of the payout group: its colour (clDefault: none) and label.
struct TNaviJoColor {
    std::string Jomei;
    int32_t Color = 0;
    std::string Label;  // course name + race number + "R"
};

// The account group's five figures and caption.
using TTripleUmatanPatInfo = TNaviPatInfo;

class TBakenNaviTripleUmatan : public TBakenNaviDay {
public:
    static constexpr const char* Caption = "voreゲーショントリプル馬単";
    static constexpr int Races = 3;
    static constexpr int MaxHorse = 16;
    static constexpr int32_t DefaultLimit = 100000;

    TBakenNaviTripleUmatan();
    ~TBakenNaviTripleUmatan() override;

    TTripleUmatanLoadInputs Inputs;
    std::string KeibajoCode;  // race 1's course, the day's course
    std::array<TNaviCheckLeg, Races> CheckRaces;

    TRaceTripleUmatan& Race();
    int32_t LoadRaces();

    // Keeps the day: its record, date and the course of race 1.
    void SetDay(const std::string& record, TDateTime date);
    // The list kind of the index combo: every family for 門別 ("30"), else
    // the families of the other regional areas.
    int32_t SisuListKind() const { return KeibajoCode == "30" ? 4 : 3; }

    // Check grids (BuildCheckGrids): targets for both places.
    // A target box of race r, place 0 (1st) or 1 (2nd) changed; false when
    // the runner's box cannot change.
    bool SetTarget(int race, int place, int horse, bool on) { return SetPlaceTarget(race, place, horse, on); }
    // The row title clicked: every starting runner of the race ticked in that
    // place when one is not, else all unticked.
    void ToggleAllTargets(int race, int place) { TogglePlaceTargets(race, place); }
    bool Target(int race, int place, int horse) const { return Navi.Target(race * 2 + place, horse); }

    // Target narrowing of one place (0 1st, 1 2nd) over all races by rate
    // kind (0 単勝率, 1 連勝率, 2 複勝率), average factor and 単勝 expected-value
    // range. 0; -900 refused; -999 (reported).
    int32_t NarrowTaishoBa(int place, int rateKind, const std::string& keisu, const std::string& from,
                           const std::string& to) {
        return NarrowPlace(place, rateKind, keisu, from, to);
    }

    // "%2d>%2d" of each race joined by " - ".
    static std::string KaimeText(const TNaviHorses& h);

    // ---- Vote button ----
    // Nothing leaves this window. The vote button's checks: a stake total,
    // ticked rows and a stake on every ticked row (badRow: the row without
    // one). 0; -900 (warned).
    int32_t CheckTohyoInputs(size_t& badRow) const;
    // The vote button: the checks, at most 9,000 rows (plain path), the
    // account dialog where no id is stored and, above 50 rows, the window's
    // confirmation (plain path); then the account check. 0 when it got that
    // far; -900 refused.
    int32_t Tohyo(bool nagashi, const std::function<void()>& confirm, size_t& badRow);
    // The nagashi count: the checks, then the merged line count (nothing is
    // merged here: 0) with "点". 0; -900.
    int32_t NagashiTensu(size_t& badRow);

    // ---- Panels ----
    // The payout group from the day's record.
    TTripleUmatanHaito Haito() const;
    // The colours of the three race marks: blue, green and fuchsia slots,
    // races at one course sharing one.
    std::array<TNaviJoColor, Races> JoColors() const;
    static TTripleUmatanPatInfo PatInfo();
    // The IPAT balance into the settings. 0; else the inquiry's code (box shown).
    int32_t GetPatZandaka();

private:
    class TModel;
};
