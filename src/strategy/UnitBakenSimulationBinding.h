#pragma once
// The back-test window's conditions between its controls, the settings and
// the condition files: one table binds every condition field to its control,
// its settings key and its clear-all value, and every direction (settings,
// files, clear-all) goes through it. Controls are named, not held, so the
// table and its conversions run without a window.
//
// Also the preview of the ten-minutes-before odds, with the arithmetic of the
// race object so that the preview and a run cannot differ.
#include <array>
#include <string>
#include <vector>

#include "strategy/ClassSimulationJoken.h"
#include "strategy/UnitBakenSimulationJoken.h"

class TConfig;
class TSisu;

// How a field's value sits in its control.
enum class TJokenBindKind {
    Text,     // an entry field, text as typed
    Check,    // a check box
    Item,     // a combo or a radio group: item index; a value outside the items selects none
    Area,     // the area combo (settings: an item past the end is taken as the last; file: 中央)
    Joken,    // the race-condition combo, stored as a code
    Sisu,     // the index combo: file the product code, settings the item index
    Keisu,    // a coefficient typed as text
    Tansho,   // the win-rate formula combo: a stored -1 gives a default item
    Option3,  // three radio buttons: 1 and 2 tick their buttons, anything else the first
    Sample,   // a sample odds field, shown back in the odds display format
};

// Where the control lives: the window, its extraction frame, or the target dialog.
enum class TJokenBindOwner { Window, Frame, Dialog };

struct TJokenBinding {
    std::string Field;    // record field: the condition key without "SimulationJoken"
    std::string Control;  // object name; Option3: the three buttons' names joined by ","
    TJokenBindKind Kind;
    TJokenBindOwner Owner;
    std::string Clear;       // clear-all value: text, switch "1"/"0" or item
    bool KeepOnClear;        // clear-all leaves the control as it is
    std::string ConfigKey;   // settings key
    // The combo's item 0 is the blank item, "all": a combo without a
    // selection is stored as that item, not as -1.
    bool BlankFirst = false;
};

// Every condition field, in the order the last conditions are restored.
const std::vector<TJokenBinding>& SimulationJokenBindings();

// One control's value: the text of a field or of a combo's item, an item
// index (-1 none) or a switch.
struct TJokenControlValue {
    std::string Text;
    int Item = -1;
    bool On = false;
    bool operator==(const TJokenControlValue&) const = default;
};
// One value per binding, in table order.
using TJokenControlValues = std::vector<TJokenControlValue>;

using TSimulationJokenRec = TSimulationJoken::_SimulationJokenRec;

// A condition record (as read from a file) as the controls show it. sisu
// turns the index product into its item (null: item 0).
TJokenControlValues JokenValuesFromRecord(const TSimulationJokenRec& rec, TSisu* sisu);
// The controls into a record. sisu turns the index item's text into its
// product code (null: empty).
void JokenValuesToRecord(const TJokenControlValues& values, TSimulationJokenRec& rec, const TSisu* sisu);
// The last conditions in the settings. A negative index item is set to 0 in
// the settings first.
TJokenControlValues JokenValuesFromConfig(TConfig& config);
void JokenValuesToConfig(const TJokenControlValues& values, TConfig& config);
// What "条件全クリア" puts into the controls.
TJokenControlValues JokenClearValues(const TConfig& config);

// The odds display format of the back-test windows for a typed sample
// (text that is not a number shows 0.0).
std::string SampleOddsText(const std::string& typed);

// Which controls of the ten-minutes-before group are usable for the ticked
// option (0 not used, 1 n% drop, 2 virtual votes; -1 none ticked).
struct TTenMAOddsEnabled {
    bool NperDown = false;  // the n% box
    bool VirHyo = false;    // both vote boxes
    bool Image = false;     // the sample boxes, the estimates and "再計算"
};
TTenMAOddsEnabled TenMAOddsEnabled(int kubun);

// One estimate: the sample odds after a fall of n percent (kubun 1) or with
// virtual votes, a pool of total x 0.738 of which bought more are on the
// combination (kubun 2); in the odds display format, empty for a sample of 0.
std::string TenMAOddsEstimate(int kubun, Currency sample, Currency nperDown, int32_t total, int32_t bought);

// The preview: runs the check of the group (its box shown on failure) and
// fills the three estimates; false after a failed check, the texts untouched.
bool TenMAOddsPreview(const TBakenSimulationInput& in, std::array<std::string, 3>& estimates,
                      TSimCheckFailure& failure);
