#pragma once
// The back-test window's inputs as one value, the checks that turn them into
// the run conditions (TBakenSimulationRunJoken) at the start of a run, the
// field checks of its entry fields and the small rules of its displays. No
// widget is read here: the window copies its controls into
// TBakenSimulationInput once, so what is typed afterwards cannot reach a run.
//
// A failed check has shown its warning box; the failure names the field the
// window puts the cursor in, and whether that field is emptied.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "strategy/ClassChushutsuJoken.h"
#include "strategy/UnitBakenSimulationRun.h"

class TConfig;
class TSisu;

// The seven ratio rows, top to bottom.
enum class TSimRitsu { Jusoku, HatsuSyusso, Yasumiake, HatsuTrack, HatsuKyori, HatsuCourse, HatsuBabaJotai };
constexpr int SimRitsuCount = 7;

// The fields a failed check points at.
enum class TSimField {
    None,
    Kyori1, Kyori2, BabaJotai1, Tosu1, Tosu2, RaceNo1, RaceNo2,
    Ritsu1First,                               // lower field of a ratio row: Ritsu1First + row
    Ritsu2First = Ritsu1First + SimRitsuCount,  // upper field: Ritsu2First + row
    Kakeshiki = Ritsu2First + SimRitsuCount,
    SisuCode, HaibunKingaku, TanshoRitsuKeisan,
    TenMAOddsNperDown, TenMAOddsVirHyoALL, TenMAOddsVirHyoVMR, TenMAOdds1, TenMAOdds2, TenMAOdds3,
    YY1, MM1, DD1, YY2, MM2, DD2,
    Frame,  // a field of the extraction frame (FrameField)
};
constexpr TSimField RitsuField(TSimRitsu row, bool upper) {
    return static_cast<TSimField>(static_cast<int>(upper ? TSimField::Ritsu2First : TSimField::Ritsu1First) +
                                  static_cast<int>(row));
}

struct TSimCheckFailure {
    TSimField Focus = TSimField::None;
    bool Clear = false;  // a failed value check empties its field
    TJokenField FrameField = TJokenField::None;
};

// One ratio row as typed.
struct TSimRitsuRow {
    std::string Lower, Upper;
    bool Range = false;
};

// Every control the checks and the run read, as it stands.
struct TBakenSimulationInput {
    int Hoshiki = 0;  // item of rgrHoshiki
    std::string Kyori1, Kyori2;
    bool KyoriRange = false;
    std::array<bool, 4> BabaJotai{true, true, true, true};
    std::string Tosu1, Tosu2;
    bool TosuRange = false;
    std::string RaceNo1, RaceNo2;
    std::array<TSimRitsuRow, SimRitsuCount> Ritsu;
    TChushutsuJokenValues Chushutsu;
    int KakeshikiItem = -1;
    std::string TohyoAreaText, JomeiText, SisuComboText;
    std::string HaibunKingaku;
    int TekichuRitsuChoseiOption = 0;
    std::string TekichuRitsuGensanKeisu, TekichuRitsuChoseiKeisu;
    int TanshoRitsuKeisanItem = -1;
    int OddsKubun = 0;
    int TenMAOddsKubun = 0;  // ticked button 0-2, -1 none
    std::string TenMAOddsNperDown, TenMAOddsVirHyoALL, TenMAOddsVirHyoVMR;
    std::array<std::string, 3> TenMAOdds;
    int ShukeiTanni = 0;
    bool HoseiNyuryoku = true;
    int KingakuHaibun = 0;
    // Year, month, day of the from and to dates.
    std::array<std::string, 3> Date1, Date2;
    // The search filters, with the codes kept beside their combos.
    int TohyoAreaItem = -1;
    int JomeiItem = -1;
    std::vector<std::string> JomeiCodes;
    int TrackItem = -1;
    int ShubetsuItem = -1;
    std::vector<uint8_t> ShubetsuCodes;
    int JokenItem = -1;
    std::vector<int32_t> JokenCodes;
    int JuryoItem = -1;
    std::vector<uint8_t> JuryoCodes;
    bool DaiyoEnabled = false;
};

// The warning box of the checks.
void ShowSimWarning(const std::string& message);

// The field check run by the run's check and when the cursor leaves the
// field: its message, or nullptr when the text passes. Fields without a
// check always pass.
const char* SimValueCheckMessage(TSimField field, const std::string& text);
// The same with its box; false after the box.
bool CheckSimValue(TSimField field, const std::string& text, TSimCheckFailure& failure);

// Fills every run condition of the inputs except the dates and the
// target-horse rules; false after the first failure's box. sisu: the
// catalogue that judges the index against the area.
bool CheckKensakuJoken(const TBakenSimulationInput& in, const TSisu& sisu, TBakenSimulationRunJoken& out,
                       TSimCheckFailure& failure);
// The period of the run; false after its box. The two dates are not compared
// (a reversed period finds no race).
bool CheckDateJoken(const TBakenSimulationInput& in, TDateTime& from, TDateTime& to, TSimCheckFailure& failure);
// The same for any window's two date rows (year, month, day); failures of
// the check itself are reported under operation.
bool CheckDateRows(const std::array<std::string, 3>& row1, const std::array<std::string, 3>& row2, TDateTime& from,
                   TDateTime& to, TSimCheckFailure& failure, const char* operation);
// The ten-minutes-before group; the preview of the estimates runs it too.
bool CheckTenMAOdds(const TBakenSimulationInput& in, TBakenSimulationRunJoken& out, TSimCheckFailure& failure);

// The going filter of the run: code 1-4 by its box; 0 (not recorded) never passes.
bool IsTaishoBabaJotai(const std::array<bool, 4>& babaJotai, uint8_t code);

// Odds as the back-test windows show them: 1000 and above, or below 0, as the
// whole number below; else decimals + 1 places rounded and the last one cut.
std::string FormatOddsText(int decimals, double value);

// Refusal of a construction method the bet type (1-8) cannot take; nullptr when it can.
const char* HoshikiRefusal(uint8_t kakeshiki, uint8_t hoshiki);
// Refusal of the target-horse dialog for the bet-type item (-1 none) and method.
const char* SettingRefusal(int kakeshikiItem, int hoshiki);

// An index entry of the correction inputs ("補正入力1" …).
bool IsHoseiNyuryokuSisu(const std::string& comboText);
// The experience-rate index: the fill-rate row reads 経験率 and the six ratio rows go.
bool IsKeikenRitsuSisu(const std::string& comboText);

// What the win-rate formula group and the status-bar indicator show.
struct TTanshoRitsuKeisanDisplay {
    bool ComboVisible = true;
    std::string Label;      // shown in place of the combo
    std::string Indicator;  // empty: the indicator is hidden
};
TTanshoRitsuKeisanDisplay TanshoRitsuKeisanDisplay(const TConfig& config, const std::string& sisuCode);
