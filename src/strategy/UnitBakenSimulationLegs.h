#pragma once
// What the WIN5 and triple-umatan back-test runs share: the run conditions,
// the day of a record, the number fields, the percent texts, the group and run sums, and the
// totals under the grid.
#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/DateTime.h"
#include "strategy/ClassChushutsuJoken.h"

// The run conditions both runs have, copied out of the window.
struct TBakenSimulationLegsRunJoken {
    TDateTime DateFrom, DateTo;
    uint8_t TekichuRitsuChoseiOption = 0;  // 0 none, 1 subtract, 2 multiply
    int64_t TekichuRitsuGensanKeisu = 0;   // x10000
    int64_t TekichuRitsuChoseiKeisu = 0;   // x10000
    int32_t TanRenFuku = 0;                // narrowing rate: 0 単勝率, 1 連勝率, 2 複勝率
    std::string HeikinTekichuRitsuKeisu, KitaichiFrom, KitaichiTo;  // narrowing texts
    uint8_t KingakuHaibun = 0;  // 0 均等買い, 1 的中率買い
    int32_t HaibunKingaku = 0;
    uint8_t ShukeiTanni = 0;  // 0 計のみ, 1 by day (WIN5) or by meeting, 2 月毎
    bool HoseiNyuryoku = true;
    uint8_t TanshoRitsuKeisan = 0;  // formula position
    std::string SisuComboText;      // the index family
    TChushutsuJokenValues Chushutsu;
};

// The eleven total fields; an empty text leaves its field empty.
struct TBakenSimulationLegsTotals {
    std::string TotalKonyuKingaku, TotalHaraimodoshiKingaku, TotalTekichuRitsu, TotalShushi, TotalKaishuRitsu,
        MaxShushi, MinShushi, MaxRuikei, MinRuikei, TekichuCount, RaceCount;
};

// Sums of a group row or of the whole run; RaceCount counts the days bought.
struct TBakenSimulationLegsTally {
    int64_t KaimeCount = 0, RaceCount = 0, KaimeTekichu = 0, Konyu = 0, Haraimodoshi = 0;
    void Add(const TBakenSimulationLegsTally& t);
};

// The running balance over the rows and its extremes (also the normal back-test's).
class TBakenSimulationLegsRuikei {
public:
    void Reset();
    // Adds a row's balance (payout - stake); returns it. Checked arithmetic.
    int64_t AddRow(int64_t haraimodoshi, int64_t konyu);
    int64_t AddRow(const TBakenSimulationLegsTally& row) { return AddRow(row.Haraimodoshi, row.Konyu); }
    int64_t Ruikei() const { return ruikei_; }
    // The four extremes, "%.0n", only when rows are written (any unit but
    // 0, 計のみ) and one was; else they are left as they are.
    void Extremes(uint8_t shukeiTanni, std::string& maxShushi, std::string& minShushi, std::string& maxRuikei,
                  std::string& minRuikei) const;
    // The totals of the run, with the extremes.
    TBakenSimulationLegsTotals Totals(uint8_t shukeiTanni, const TBakenSimulationLegsTally& total) const;

private:
    int64_t rows_ = 0, ruikei_ = 0;
    int64_t maxShushi_ = -999999999, minShushi_ = 999999999, maxRuikei_ = -999999999, minRuikei_ = 999999999;
};

// One grid row as shown, with the sums behind it.
template <int Cols>
struct TBakenSimulationLegsRow {
    std::array<std::string, Cols> Cells;
    int64_t KaimeCount = 0, RaceCount = 0, KaimeTekichu = 0, Konyu = 0, Haraimodoshi = 0, Ruikei = 0;

    void SetSums(const TBakenSimulationLegsTally& t, int64_t ruikei) {
        KaimeCount = t.KaimeCount;
        RaceCount = t.RaceCount;
        KaimeTekichu = t.KaimeTekichu;
        Konyu = t.Konyu;
        Haraimodoshi = t.Haraimodoshi;
        Ruikei = ruikei;
    }
};

// What the window does for the run, but taking its rows. ProgressStep also
// lets pending messages through, so Cancel can be pressed. A virtual base, so
// the core window gives it once for every family's view.
class TBakenSimulationLegsProgress {
public:
    virtual ~TBakenSimulationLegsProgress() = default;
    virtual void ProgressSetMax(int max) = 0;
    virtual void ProgressStep() = 0;
    virtual bool ProgressCanceled() = 0;
    virtual void ProgressClose() = 0;  // also restores the normal cursor
    virtual void ClearRows() = 0;      // down to the header row
    virtual void ShowTotals(const TBakenSimulationLegsTotals& totals) = 0;
};

template <class Row>
class TBakenSimulationLegsView : public virtual TBakenSimulationLegsProgress {
public:
    virtual void AddRow(const Row& row) = 0;
};

namespace BakenSimulationLegs {
std::string Fixed1(double x);
// part / whole x 100, one decimal truncated, with "%".
std::string Percent(int64_t part, int64_t whole);
// The day "yyyymmdd" at offsets 11-18 of a record; false when not a date.
bool DayOf(const std::string& record, TDateTime& day);
// A field of digits, blanks around allowed; anything else is 0.
int64_t DigitsOrZero(const std::string& text);
// The exception's class as the error log names it.
std::string ClassNameOf(const std::exception& e);
}  // namespace BakenSimulationLegs
