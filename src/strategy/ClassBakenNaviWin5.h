#pragma once
// The WIN5 navigation without widgets: the day (its record and date), the
// WIN5 model with its load inputs, the check grids of the five legs with
// their target flags, the target narrowing and the extraction over the
// shared navigation core (ClassBakenNaviLegs.h). The window TfrmBakenNaviWin5
// shows it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/GridCells.h"
#include "strategy/ClassBakenNaviLegs.h"

class TRaceWin5;
class TSort;
enum class TMsgResult;

// The payout panel of a day's record: items of the five horses, leg 1
// first, and "%.0n" + "円" or "-", right-aligned in 20 characters.
using TWin5HaitoItem = TNaviHaitoItem;
struct TWin5HaitoPanel {
    std::string LastCarryOverTitle, LastCarryOver;
    bool Kakutei = false;  // data kind "3" or "7": the results are in
    std::string NextCarryOverTitle, NextCarryOver;
    std::array<std::string, 5> Legs;  // course name, race number and "R"
    std::array<int32_t, 5> LegColors{-1, -1, -1, -1, -1};  // clDefault: no colour
    std::vector<TWin5HaitoItem> Items;
};

// What a vote asks of the window.
struct TWin5TohyoUi {
    // true disables the grid and the buttons, false restores them (every path).
    std::function<void(bool)> SetBusy;
    // More than 50 lines: Yes sends without asking per group, No asks per
    // group, anything else sends nothing.
    std::function<TMsgResult()> AskAutomatic;
};
struct TWin5TohyoResult {
    int32_t Code = 0;
    bool Called = false;     // a library was called
    bool GridFocus = false;  // a refusal: the grid takes the focus
    int32_t StakeRow = -1;   // a refused row (0-based): its stake cell is selected
    int32_t Lines = 0;       // the lines the vote makes
};

// The combination grid's columns (10-14 hidden: the five horse numbers).
enum TWin5NaviCol : int {
    W5No = NlNo, W5Select = NlSelect, W5Kaime = NlKaime, W5TekichuRitsu = NlTekichuRitsu, W5Soneki = NlSoneki,
    W5Odds = NlOdds, W5Kitaichi = NlKitaichi, W5Kingaku = NlKingaku, W5Haraimodoshi = NlHaraimodoshi,
    W5Uma1 = NlUma1, W5Uma2, W5Uma3, W5Uma4, W5Uma5,
};
inline constexpr int Win5NaviColCount = W5Uma5 + 1;

// The combination grid's rows, formatted when shown.
class TWin5NaviRows : public TNaviLegsRows {
public:
    explicit TWin5NaviRows(const TBakenNaviLegs& navi);
};

using TWin5CheckLeg = TNaviCheckLeg;

// What a load of the five races takes besides the day.
struct TWin5LoadInputs : TNaviLegsInputs {
    std::array<int32_t, 5> Formulas{4, 4, 4, 4, 4};
};

class TBakenNaviWin5 : public TBakenNaviDay {
public:
    static constexpr const char* Caption = "voreゲーションWIN5";
    static constexpr int Legs = 5;

    TBakenNaviWin5();
    ~TBakenNaviWin5() override;

    TWin5NaviRows GridRows{Navi};
    TWin5LoadInputs Inputs;
    std::array<TWin5CheckLeg, Legs> CheckLegs;

    TRaceWin5& Race();
    int32_t LoadRaces();

    // A target box changed; false when the runner's box cannot change.
    bool SetTarget(int leg, int horse, bool on) { return SetPlaceTarget(leg, 0, horse, on); }
    // The row title clicked: every starting runner of the leg ticked when one
    // is not, else all unticked.
    void ToggleAllTargets(int leg) { TogglePlaceTargets(leg, 0); }
    bool Target(int leg, int horse) const { return Navi.Target(leg, horse); }

    // Target narrowing by rate kind (0 単勝率, 1 連勝率, 2 複勝率), average
    // factor and 単勝 expected-value range. 0; -900 refused; -999 (reported).
    int32_t NarrowTaishoBa(int rateKind, const std::string& keisu, const std::string& from, const std::string& to) {
        return NarrowPlace(0, rateKind, keisu, from, to);
    }

    // ---- Panels and refresh ----------------------------------------------
    static TWin5HaitoPanel HaitoPanel(const std::string& record);
    // The stored figures of the JRA account.
    static TNaviPatInfo PatInfo();
    // Balance inquiry of the selected account (6 UMACA, else IPAT). 0 stored.
    int32_t GetPatZandaka();
    // Live information of the day, and the live odds of its five legs.
    // setBusy(true) before the request, false after it on every path. 0: the
    // races are to be loaded and the grids built again; else the code (told).
    int32_t RequestSokuhoInfo(const std::function<void(bool)>& setBusy);
    int32_t ImportSokuhoOdds(const std::function<void(bool)>& setBusy);

    // ---- Vote -------------------------------------------------------------
    // Most lines one vote sends.
    static constexpr int32_t MaxLines = 9000;
    // The ticked rows as one library call (matome: merged into nagashi
    // lines); retryText is the retry field.
    TWin5TohyoResult Tohyo(bool matome, const std::string& retryText, const TWin5TohyoUi& ui);
    // The number of nagashi lines the ticked rows make, shown as n + "点".
    TWin5TohyoResult NagashiTensu(const std::function<void(bool)>& setBusy);
    bool Busy() const { return busy_ || Navi.Busy(); }

    // A coefficient field x10000, rounded; empty or not a number is 0.
    static int64_t KeisuX10000(const std::string& text) { return TBakenNaviLegs::KeisuX10000(text); }
    // "%2d" of the five horses joined by ">".
    static std::string KaimeText(const TNaviHorses& h);

private:
    // The checks before a vote or a count; false after the warning.
    bool CheckTohyo(bool pastDay, TNaviWin5VoteRequest& request, TWin5TohyoResult& r);
    int32_t Refresh(const char* button, const char* step, const std::function<void(bool)>& setBusy,
                    const std::function<int32_t()>& request);
    bool busy_ = false;
    class TModel;
};
