#pragma once
// The back-test run's inputs and outputs: the conditions the window's checks
// copy out of its controls at the start of a run, the rows and totals the run
// hands back, and the view it reports to. The run never reads a widget, so
// what is typed while it goes cannot reach it.
#include <array>
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Numeric.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/ClassSimulationJoken.h"

struct TBakenSimulationRunJoken {
    // Filled by the input check, in the check's order.
    uint8_t Hoshiki = 0;  // 0 通常, 1 流し, 2 BOX, 3 ﾌｫｰﾒｰｼｮﾝ
    int16_t Kyori1 = 0, Kyori2 = 9999;
    std::array<bool, 4> BabaJotai{true, true, true, true};  // 良, 稍重, 重, 不良
    uint8_t Tosu1 = 0, Tosu2 = 99;
    uint8_t RaceNo1 = 0, RaceNo2 = 12;
    // Whole percent, lower inclusive, upper exclusive.
    uint8_t JusokuRitsu1 = 0, JusokuRitsu2 = 101;
    uint8_t HatsuSyussoRitsu1 = 0, HatsuSyussoRitsu2 = 101;
    uint8_t YasumiakeRitsu1 = 0, YasumiakeRitsu2 = 101;
    uint8_t HatsuTrackRitsu1 = 0, HatsuTrackRitsu2 = 101;
    uint8_t HatsuKyoriRitsu1 = 0, HatsuKyoriRitsu2 = 101;
    uint8_t HatsuCourseRitsu1 = 0, HatsuCourseRitsu2 = 101;
    uint8_t HatsuBabaJotaiRitsu1 = 0, HatsuBabaJotaiRitsu2 = 101;
    uint8_t TekichuRitsuChoseiOption = 0;
    Currency TekichuRitsuGensanKeisu, TekichuRitsuChoseiKeisu;
    uint8_t TanshoRitsuKeisan = 0;
    uint8_t OddsKubun = 0;       // 0 real, 1 predicted
    uint8_t TenMAOddsKubun = 0;  // 0 none, 1 n% drop, 2 virtual votes
    Currency TenMAOddsNperDown;  // percent
    int32_t TenMAOddsVirHyoALL = 0, TenMAOddsVirHyoVMR = 0;
    Currency TenMAOdds1, TenMAOdds2, TenMAOdds3;
    uint8_t Kakeshiki = 0;  // 1 単勝 … 8 ３連単
    int32_t HaibunKingaku = 0;
    uint8_t ShukeiTanni = 0;  // 0 計のみ, 1 ﾚｰｽ毎, 2 日毎, 3 月毎
    bool HoseiNyuryoku = false;
    uint8_t KingakuHaibun = 0;  // 0 均等買い, 1 的中率買い, 2 均等払い戻し

    // The rest of the window as it stood when the run started.
    TDateTime DateFrom, DateTo;     // from the date check
    int TohyoArea = -1;             // item of the area combo, -1 none
    std::string JomeiCode;          // two-digit course code, empty for every course
    std::string JomeiText;          // text of the course item (group rows)
    int Track = 0;                  // 0 any, 1 芝, 2 ダート, 3 障害
    int ShubetsuCode = -1;          // race type code, -1 any
    int JokenCode = -1;             // race condition code, -1 any
    int JuryoCode = -1;             // weight type code, -1 any
    std::string SisuComboText;      // text of the index combo
    bool DaiyoEnabled = false;      // 代用馬券を適用する
    TChushutsuJokenValues Chushutsu;  // the extraction frame
    TSimulationJoken::_SimulationJokenRec Taisho;  // target-horse rules as stored by the dialog
};

// One grid row, as shown (11 columns), with its sums for callers that check them.
struct TBakenSimulationRow {
    bool Group = false;  // a day or month row
    std::array<std::string, 11> Cells;
    int64_t KaimeCount = 0, RaceCount = 0, KaimeTekichu = 0, RaceTekichu = 0;
    int64_t Konyu = 0, Haraimodoshi = 0, Ruikei = 0;
};

// The twelve total fields; an empty text leaves its field empty.
struct TBakenSimulationTotals {
    std::string TotalKonyuKingaku, TotalHaraimodoshiKingaku, TotalTenTekichuRitsu, TotalRaceTekichuRitsu,
        TotalShushi, TotalKaishuRitsu, RaceCount, TekichuCount, MaxShushi, MinShushi, MaxRuikei, MinRuikei;
};

// What the window does for the run. The progress calls also let pending
// messages through, so Cancel can be pressed.
class TBakenSimulationView {
public:
    virtual ~TBakenSimulationView() = default;
    virtual void ProgressSetMax(int max) = 0;
    virtual void ProgressStep() = 0;
    virtual bool ProgressCanceled() = 0;
    virtual void ProgressClose() = 0;  // also restores the normal cursor
    virtual void ClearRows() = 0;      // down to the header row
    virtual void AddRow(const TBakenSimulationRow& row) = 0;
    virtual void ShowTotals(const TBakenSimulationTotals& totals) = 0;
};
