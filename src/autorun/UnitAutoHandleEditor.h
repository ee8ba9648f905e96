#pragma once
// The automatic condition editor without its widgets: the editor's inputs as
// one snapshot, storing them into the working condition with the checks in
// their order (each failure naming the control to focus), loading a
// condition back into inputs, and the inputs of a cleared editor.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "strategy/ClassChushutsuJoken.h"
#include "strategy/UnitBakenSimulationSetting.h"

class TAutoHandleJoken;
class TConfig;
class TSisu;
struct _AutoHandleJokenRec;

// A lower and an upper box with the row's range box.
struct TEditorRange {
    std::string Lower, Upper;
    bool Range = false;
    bool operator==(const TEditorRange&) const = default;
};

constexpr int EditorRitsuCount = 7;  // 充足率, 初出走率, 休明け率, 初トラック率, 初距離率, 初コース率, 初状態率

// Combo entries are item positions (-1 none).
struct TAutoHandleEditorValues {
    int TohyoArea = 0;
    std::string TohyoAreaText;
    int Jomei = 0;
    std::string JomeiText;
    int Track = 0;
    TEditorRange Kyori;
    std::array<bool, 4> BabaJotai{true, true, true, true};
    int Shubetsu = 0, Joken = 0, Juryo = 0;
    std::string ShubetsuText, JokenText, JuryoText;
    TEditorRange Tosu;
    std::array<TEditorRange, EditorRitsuCount> Ritsu{};
    std::string RaceNo1, RaceNo2;
    int Kakeshiki = 0;
    TChushutsuJokenValues Frame;
    int Haibun = 0;  // 0 均等買い, 1 的中率買い, 2 均等払い戻し
    std::string HaibunKingaku;
    int Sisu = 0;
    std::string SisuText;
    int OddsKubun = 0;
    int ChoseiOption = 0;
    std::string GensanKeisu, ChoseiKeisu;
    int TanshoRitsuKeisan = 0;
    bool HoseiNyuryoku = true;
    std::string JogenKingaku;
    int JogenKingakuKubun = 0;
    int PatNo = 0;
    int Hoshiki = 0;
    bool operator==(const TAutoHandleEditorValues&) const = default;
};

// The codes behind the items of the race-kind, race-condition and weight-kind combos.
struct TAutoHandleEditorCodes {
    std::vector<uint8_t> Shubetsu;
    std::vector<int32_t> Joken;
    std::vector<uint8_t> Juryo;
};

// The control a failed store puts the focus on.
enum class TEditorFocus {
    None, TohyoArea, Kyori1, Tosu1, Ritsu1, RaceNo1, Kakeshiki, Frame, HaibunKingaku, SisuCode, JogenKingaku, PatNo
};

struct TEditorFailure {
    TEditorFocus Focus = TEditorFocus::None;
    int Ritsu = 0;                                  // the rate row of Ritsu1
    TJokenField FrameField = TJokenField::None;     // the frame's box of Frame
};

// Combos without a selection take their first item (course, track, race
// kind, race condition, weight kind, win-rate formula).
void SelectFirstItems(TAutoHandleEditorValues& v);

// Steps 1-15 of storing: the inputs into the working condition, each check
// in order; 0, or -900 with its warning shown and the focus named. The
// target-horse rules are the dialog's part and not stored here.
int StoreEditorJoken(const TAutoHandleEditorValues& v, const TAutoHandleEditorCodes& codes, const TSisu& sisu,
                     TAutoHandleJoken& joken, TEditorFailure& failure);

// The inputs that show a condition. sisu gives the index combo's position.
TAutoHandleEditorValues EditorValuesOf(const _AutoHandleJokenRec& r, const TAutoHandleEditorCodes& codes,
                                       TSisu* sisu, int areaCount);
// The target-horse dialog's inputs of a condition.
TTaishoBaSetting TaishoBaSettingOf(const _AutoHandleJokenRec& r);

// The inputs of 項目クリア.
TAutoHandleEditorValues ClearedEditorValues(const TConfig* config);

// The bet type (item, -1 none) against the composition; flag 1 is the
// target-horse button. The warning, or nullptr when they suit.
const char* KakeshikiHoshikiRefusal(int kakeshikiItem, int hoshiki, int flag);

// The end-condition boxes: digits only, at most 2147483647; anything else 0.
int64_t ShuryoJokenValue(const std::string& text);
bool IsShuryoJokenText(const std::string& text);
