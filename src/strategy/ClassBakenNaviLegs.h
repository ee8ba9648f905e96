#pragma once
// The navigation over the legs of one day (WIN5: five races, one winner
// each; triple umatan: three races, first and second each): target flags
// per place and horse, the extraction loop over the model's combination
// table, the candidate rows, totals, stake allocation, stakes typed by hand
// and the № selection. No widgets: the windows show Rows and Totals.
//
// A place is one horse of a combination (a WIN5 leg; a triple-umatan
// race's first or second). The day model answers per combination through
// TNaviLegsModel; the core never reads a widget while it extracts.
//
// TBakenNaviDay below is the day around that core: a family derives from it,
// hands it its rules (TNaviDayFamily: legs, places per leg, stake unit,
// texts), its day model, load inputs, check grids and TNaviLegsModel, and
// adds only its own loading call, combination text, panels and vote.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/GridCells.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/ClassChushutsuJoken.h"

class TRaceLegs;
class TSort;

inline constexpr int NaviLegsMaxPlaces = 6;
inline constexpr int NaviLegsMaxHorse = 24;
using TNaviHorses = std::array<uint8_t, NaviLegsMaxPlaces>;

// What the core asks of a day model.
class TNaviLegsModel {
public:
    virtual ~TNaviLegsModel() = default;
    virtual int Places() const = 0;
    // Every runner of the combination starts (and it is a combination at all).
    virtual bool IsValid(const TNaviHorses& h) const = 0;
    virtual double Odds(const TNaviHorses& h) const = 0;          // times, 0 = none
    virtual double TekichuRitsu(const TNaviHorses& h) const = 0;  // percent, adjusted
    virtual double SortScore(const TNaviHorses& h) const = 0;
    // No runner has a positive combined index: rows keep the loop order.
    virtual bool IsSisuAllZero() const = 0;
    // The day's average hit rate, for the frame's average row.
    virtual double HeikinTekichuRitsu() const = 0;
    // The model's list of the sort buffer: false when its memory cannot be had (box shown).
    virtual bool PrepareSort(TSort& sort) const = 0;
    virtual void AddSort(TSort& sort, const TNaviHorses& h, double score) const = 0;
    virtual void SortAll(TSort& sort) const = 0;
    // Records the list holds (may be fewer than counted).
    virtual int32_t SortLength(const TSort& sort) const = 0;
    virtual TNaviHorses SortHorses(const TSort& sort, int32_t i) const = 0;
};

// One runner column of a place's check grid.
struct TNaviCheckRunner {
    uint8_t Umaban = 0;
    uint8_t Wakuban = 0;
    std::string Sisu, TanshoRitsu, RenshoRitsu, FukushoRitsu;  // rows 1-4
    bool Starts = false;  // the target boxes can change
};

// A race of the day as its check grid shows it.
struct TNaviCheckLeg {
    std::string Jomei, RaceNo, RaceName, HassoTime;
    bool SisuMissing = false;  // the load read no index values of the race
    std::vector<TNaviCheckRunner> Runners;
};

struct TNaviLegsRow {
    TNaviHorses Horse{};
    double TekichuRitsu = 0;  // percent
    double Odds = 0;          // times
    double Kitaichi = 0;      // percent, rounded to 4 decimals
    bool Selected = true;
    bool HasStake = false;    // the stake and payout cells show a value
    int32_t Kingaku = 0;
    int64_t Haraimodoshi = 0;
};

// What loading the legs reads from the window, but the per-leg formulas.
struct TNaviLegsInputs {
    std::string SisuCode;
    int32_t SisuKind = 0;
    bool HoseiNyuryoku = true;    // chkHoseiNyuryoku
    uint8_t ChoseiOption = 0;     // rgrTekichuRitsuChoseiOption
    int64_t ChoseiKeisu = 10000;  // multiply, x10000
    int64_t GensanKeisu = 10000;  // subtract, x10000
};

// Where a navigation keeps its extraction conditions in the settings.
struct TNaviJokenKeys {
    std::string *TekichuRitsu, *TekichuRitsu2;
    bool* TekichuRitsuRange;
    std::string *Kitaichi, *Kitaichi2;
    bool* KitaichiRange;
    std::string *Odds, *Odds2;
    bool* OddsRange;
    std::string* HeikinTekichuRitsuKeisu;
    bool* HeikinTekichuRitsuEnabled;
};

// The conditions as kept (the evaluation row hidden), and back.
TChushutsuJokenValues LoadNaviJoken(const TNaviJokenKeys& keys);
void SaveNaviJoken(const TChushutsuJokenValues& v, const TNaviJokenKeys& keys);

struct TNaviLegsTotals {
    int32_t Count = 0;
    std::string KaimeCount, TekichuRitsu, Kitaichi, KonyuKingaku;
    TNaviPaint KitaichiPaint = TNaviPaint::Window;
};

// The largest figures of the rows, for the widths of their columns.
struct TNaviLegsPeaks {
    double TekichuRitsu = 0, Kitaichi = 0;
    int64_t Haraimodoshi = 0;
};

// The № fields that take the focus after a refusal.
enum class TNumberFocus { None, Number1, Number2 };

class TBakenNaviLegs {
public:
    // caption: the log tag; operation: the window's name in reported failures
    // ("voreWIN5"); unit: the stake unit (100 or 10 yen).
    TBakenNaviLegs(std::string caption, std::string operation, int places, int32_t unit);

    // ---- State ---------------------------------------------------------
    std::vector<TNaviLegsRow> Rows;
    TNaviLegsTotals Totals;
    int32_t KaimeCount = 0;   // extracted (the sort buffer's count)
    bool HaibunDone = false;  // allocation applied
    bool OverLimit = false;
    int32_t NumberFrom = 1, NumberTo = 99999;

    bool Target(int place, int horse) const;
    void SetTarget(int place, int horse, bool on);
    void ClearTargets();
    bool Busy() const { return busy_; }
    int Places() const { return places_; }
    int32_t Unit() const { return unit_; }

    // Empties the rows and the totals.
    void ClearKaime();

    // The extraction with one snapshot of the conditions: every combination
    // of target horses the model holds valid that passes them goes into the
    // sort buffer, then the first `limit` become rows. Pending events are
    // processed about every 50 ms; meanwhile the other steps refuse.
    // 0 (also when nothing matched, told by a box); -900 a range is ill
    // formed (focus set) or the buffer failed; -999 (reported).
    int32_t Extract(const TChushutsuJoken& joken, int32_t limit, const TNaviLegsModel& model, TSort& sort,
                    TJokenField& focus);
    // The button's extraction: a fresh list (no stakes of an earlier one),
    // the conditions checked, the legs loaded by load (a throw handed to
    // report, -999), then Extract.
    int32_t ExtractAfterLoad(const TChushutsuJoken& joken, int32_t limit, const std::function<int32_t()>& load,
                             const std::function<void(const std::exception&)>& report, const TNaviLegsModel& model,
                             TSort& sort, TJokenField& focus);
    // The loop of the extraction on its own: every combination of target
    // horses the model holds valid whose hit rate, expected value (rounded
    // to 4 decimals) and odds pass the frame goes to visit in loop order (the
    // first place outermost); visit returns false to stop. Pending events are
    // processed about every 50 ms. Failures pass to the caller.
    using TVisit = std::function<bool(const TNaviHorses& h, double odds, double tekichuRitsu, double kitaichi)>;
    void ForEachKaime(const TChushutsuJoken& joken, const TNaviLegsModel& model, const TVisit& visit) const;
    // The display limit typed: empty or not a number is the fallback.
    static int32_t ReadLimit(const std::string& text, int32_t fallback = 10000);
    // A coefficient field x10000, rounded; empty or not a number is 0.
    static int64_t KeisuX10000(const std::string& text);
    // The 単勝 expected-value range of a target narrowing; false after the warning.
    static bool CheckKitaichiRange(const std::string& from, const std::string& to);

    void CalcTotal();
    TNaviLegsPeaks Peaks() const;
    // Selection box of a row.
    void SetSelected(size_t row, bool on);
    // Stake typed into a row. 0 accepted; -900 refused (box shown).
    int32_t SetStake(size_t row, const std::string& text);
    // Allocation over the selected rows. 0; -900 refused (box shown, the
    // unit-price field takes the focus); -999 (reported).
    int32_t Haibun(uint8_t type, const std::string& tanka, int rounding);
    // № selection. 0; -900 refused (box shown; a bad field is emptied and
    // named in focus).
    int32_t SelectNumbers(std::string& number1, std::string& number2, bool range, TNumberFocus& focus);

    // Cell texts shared by the windows.
    static std::string TekichuRitsuText(double tekichuRitsu);  // 6 decimals, cut; smaller as "8.64e-12"
    // Break-even odds, 1 decimal cut; from SonekiScientificFrom on as "1.15e+13".
    static std::string SonekiText(double tekichuRitsu);
    static constexpr double SonekiScientificFrom = 1e8;
    static std::string OddsText(double odds);                  // "%.1f"
    static std::string KitaichiText(double kitaichi);          // 1 decimal, cut

private:
    void Log(const std::string& text) const;
    void Report(const std::string& step, const std::exception& e) const;
    int32_t Fill(int32_t limit, const TNaviLegsModel& model, TSort& sort);

    std::string caption_, operation_;
    int places_;
    int32_t unit_;
    std::array<std::array<bool, NaviLegsMaxHorse + 1>, NaviLegsMaxPlaces> targets_{};
    bool busy_ = false;
};

// The combination grid's columns, the same in every family: the horses
// of a combination stand hidden from NlUma1 on, one column a place.
enum TNaviLegsCol : int {
    NlFixed = 0, NlNo, NlSelect, NlKaime, NlTekichuRitsu, NlSoneki, NlOdds, NlKitaichi, NlKingaku, NlHaraimodoshi,
    NlUma1,
};

// The combination grid's rows as the navigation holds them, formatted when
// shown: up to 100,000 rows cost no stored cell each. The header row stays
// in the grid. kaime writes a row's combination the family's way.
class TNaviLegsRows : public TGridRowSource {
public:
    using TKaimeText = std::string (*)(const TNaviHorses& h);
    TNaviLegsRows(const TBakenNaviLegs& navi, TKaimeText kaime) : navi_(navi), kaime_(kaime) {}
    int RowCount() const override { return static_cast<int>(navi_.Rows.size()); }
    void GetCell(int col, int row, TRichCell& cell) const override;

private:
    const TBakenNaviLegs& navi_;
    TKaimeText kaime_;
};

// The rules of one family of day navigations.
struct TNaviDayFamily {
    std::string Caption;    // the log tag
    std::string Operation;  // the window's name in reported failures ("voreWIN5")
    int Legs = 0;
    int PlacesPerLeg = 1;  // the horses of one leg in a combination (WIN5 1, triple umatan 2)
    uint8_t MaxHorse = NaviLegsMaxHorse;
    int32_t Unit = 100;            // stake unit, yen
    int32_t DefaultLimit = 10000;  // display limit when its field is no number
};

class TBakenNaviDay {
public:
    virtual ~TBakenNaviDay();
    TBakenNaviDay(const TBakenNaviDay&) = delete;
    TBakenNaviDay& operator=(const TBakenNaviDay&) = delete;

    TBakenNaviLegs Navi;
    std::string Record;
    TDateTime Day;
    bool GridsBuilt = false;
    uint8_t RacesLoaded = 0;
    // Loads the legs of the day (replaced by tests and benchmarks, which fill
    // the legs by hand). 0 or the model's code.
    std::function<int32_t()> Loader;

    // Check grids: load, then every leg's labels and runners; targets are
    // the starting runners with a win rate, in every place of their leg.
    // 0; -999 (reported).
    int32_t BuildCheckGrids();
    // Range check, load, extraction with the display-limit text. 0, -900, -999.
    int32_t ExtractKaime(const TChushutsuJoken& joken, const std::string& limitText, TJokenField& focus);
    // The extraction's loop over the loaded day with the load inputs'
    // adjustment, handing each passing combination to visit instead of
    // keeping rows (the back-test's collection). Failures pass to the caller.
    void ForEachKaime(const TChushutsuJoken& joken, const TBakenNaviLegs::TVisit& visit) const;

    const TNaviDayFamily& Family() const { return family_; }
    // The check grid of a leg (0-based).
    const TNaviCheckLeg& CheckLeg(int leg) const;
    // The target flag of a leg's place (0 the first horse of the leg).
    bool PlaceTarget(int leg, int place, int horse) const {
        return Navi.Target(leg * family_.PlacesPerLeg + place, horse);
    }
    // A target box of a leg's place changed; false when the runner's box cannot change.
    bool SetPlaceTarget(int leg, int place, int horse, bool on);
    // The row title clicked: every starting runner of the leg ticked in that
    // place when one is not, else all unticked.
    void TogglePlaceTargets(int leg, int place);
    // Target narrowing of one place over all legs by rate kind (0 単勝率,
    // 1 連勝率, 2 複勝率), average factor and 単勝 expected-value range.
    // 0; -900 refused; -999 (reported).
    int32_t NarrowPlace(int place, int rateKind, const std::string& keisu, const std::string& from,
                        const std::string& to);

protected:
    // race: the day model; inputs and checks (Legs of them): the family's
    // members, read only after construction.
    TBakenNaviDay(const TNaviDayFamily& family, std::unique_ptr<TRaceLegs> race, const TNaviLegsInputs& inputs,
                  TNaviCheckLeg* checks);
    // The model the core extracts from, made by the family once its members stand.
    void SetModel(std::unique_ptr<TNaviLegsModel> model);

    // The load's correction flag: a correction product always reads its corrections.
    uint8_t HoseiFlag() const;

    void Log(const std::string& text) const;
    void Report(const std::string& step, const std::exception& e) const;

    TRaceLegs& DayModel() const { return *race_; }

private:
    TNaviDayFamily family_;
    // The model's table and the sort buffer are allocated by the first load
    // and extraction and freed with this object.
    std::unique_ptr<TRaceLegs> race_;
    std::unique_ptr<TSort> sort_;
    std::unique_ptr<TNaviLegsModel> model_;
    const TNaviLegsInputs& inputs_;
    TNaviCheckLeg* checks_;
};

// ---- The payout and account panels of a day ----

// The payout record of a multi-race day: its kind, carry-overs and up to 243
// items of a combination code and an amount (offsets from 0).
struct TNaviDayRecord {
    static constexpr size_t KindAt = 2, LastCarryAt = 136, NextCarryAt = 151, CarryLength = 15;
    static constexpr size_t ItemAt = 166, ItemStep = 29, ItemCodeLength = 10, ItemYenAt = 10, ItemYenLength = 9;
    static constexpr int Items = 243;
    // Data kind "3" or "7": the results are in.
    static bool Paid(const std::string& record);
    // The items in order up to the first whose code field is missing or
    // blank; visit (given the item's offset) returns false to end the list.
    static void ForEachItem(const std::string& record, const std::function<bool(size_t at)>& visit);
};
// One item of a day's payout list as the panel shows it.
struct TNaviHaitoItem {
    std::string Kaime;  // the family's combination text
    std::string Haito;  // NaviHaitoText
};
// An amount cell of the payout list: "-" for none, else the amount and
// "円", right-aligned in 20 characters.
std::string NaviHaitoText(int64_t yen);
// The colour of a course's race mark: the first of blue, green and fuchsia
// its course takes among slots (courses share one); clDefault beyond three.
int32_t NaviJoSlotColor(std::array<std::string, 3>& slots, const std::string& jomei);
// The account group of the stored IPAT figures.
TNaviPatInfo NaviIpatInfo();
