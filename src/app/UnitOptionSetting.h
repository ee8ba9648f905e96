#pragma once
// What the options dialog knows without its widgets: the category tree and
// its pages, every control that shows a setting with its key and conversion,
// the per-bet-type hit-rate adjustment buffer, the provider choice, the key
// filters and the checks run on entered texts. The dialog (FormOptionSetting)
// builds its controls from these tables and moves values through them.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/ClassConfig.h"
#include "app/UnitKeyFilter.h"

// How a control shows its setting and turns back into it at OK.
enum class TOptConv : uint8_t {
    Check,   // check box
    Int,     // edit, integer; a text that is not one stops the OK
    Int0,    // edit, integer; a text that is not one gives 0
    Dec,     // edit, shortest decimal text; a text that is not a number stops the OK
    Dec0,    // edit, shortest decimal text; a text that is not a number gives 0
    Dec1,    // edit, one decimal shown; stored as Dec
    Text,    // edit, the text as it stands
    Index,   // combo box or radio group: the item index is the value
    Ketasu,  // radio group: the item index is the value - 1
    Brush,   // sample shape: its fill colour
    Font,    // sample label: its font colour
    Spin,    // spin edit
    Radio,   // separate radio buttons, each with its value
};

// What separate radio buttons give at OK when none is selected, and how they open.
enum class TRadioRule : uint8_t {
    KeepWhenNone,  // the button of the value opens selected; none selected leaves the key
    ZeroWhenNone,  // the button of the value opens selected; none selected gives 0
    FirstOrOther,  // 0 opens the first, any other value the second; the first gives 0, else 1
};

enum class TOptPicker : uint8_t { None, Wave, Folder };

// One control that shows a setting.
struct TOptItem {
    std::string Page;     // the tab holding it
    std::string Group;    // caption of the group box around it; empty: none
    std::string Control;  // its name; radio buttons are named in Buttons
    std::string Key;      // the key of qvvalmor.ini it shows
    TOptConv Conv = TOptConv::Text;
    std::string Caption, Suffix;       // text before and after it
    std::string Note;                  // explanation lines shown above it
    std::vector<std::string> Items;    // combo / radio items, or the radio buttons' captions
    std::vector<std::string> Buttons;  // Radio: the buttons, valued FirstValue, FirstValue + 1, ...
    int FirstValue = 0;
    TRadioRule Rule = TRadioRule::KeepWhenNone;
    int MaxLength = 0;                      // characters an edit takes; 0 no limit
    int SpinMin = 0, SpinMax = 0, SpinStep = 1;
    bool TransferOnly = false;  // filled by another control's handler, not from its key
    bool Hidden = false;        // its group is never shown
    bool BesidePrevious = false;  // shown at the end of the row before it
    TOptPicker Picker = TOptPicker::None;
    std::string PickerButton, PlayButton;  // "変更..." / "参照" and play buttons
    const TConfigKey* ConfigKey = nullptr;

    // The colour button beside a sample ("btn" + the name without "shp" / "lbl").
    std::string ColourButton() const;
};

// One node of the category tree.
struct TOptNode {
    std::string Text;
    int Depth;         // 0 the root
    std::string Page;  // the tab it shows
};

const std::vector<TOptNode>& OptionTree();
// The tab a node's text selects; the welcome page for any other text.
std::string OptionPageOf(const std::string& nodeText);
constexpr const char* kOptWelcomePage = "tabDefMsg";

// Every control of the pages in the order the dialog loads them.
const std::vector<TOptItem>& OptionItems();
// The item of that control name (a radio item by any of its buttons), or nullptr.
const TOptItem* FindOptionItem(const std::string& control);

// A control's state as the dialog moves it.
struct TOptValue {
    bool Checked = false;
    int32_t Int = -1;  // item index, radio value, colour or spin value; -1 none selected
    std::string Text;
};

// A setting's value, alternatives in the order of TConfigFieldPtr.
using TConfigValue = std::variant<std::string, int32_t, uint8_t, uint16_t, bool, Currency, double, TDateTime>;
TConfigValue GetConfigValue(const TConfig& config, const TConfigKey& key);
void SetConfigValue(TConfig& config, const TConfigKey& key, const TConfigValue& value);

// The control's state for the setting's current value.
TOptValue ShowSetting(const TOptItem& item, const TConfig& config);

// The setting the control's state stands for. False with a message when a
// strict conversion fails or the number does not fit the setting; a control
// that leaves its key alone gives the current value.
bool ConvertControl(const TOptItem& item, const TOptValue& value, const TConfig& config, TConfigValue& out,
                    std::string& message);

// Assigns value where it differs from the setting; true when it did.
bool AssignIfChanged(TConfig& config, const TConfigKey& key, const TConfigValue& value);

// Text conversions of the conversions above, for the handlers that convert by hand.
bool TryDecimalText(const std::string& text, Currency& out);  // strict, Currency
Currency DecimalOrZero(const std::string& text);
std::string DecimalText(Currency value);  // shortest: "1.5", "2"
std::string IntegerErrorText(const std::string& text);
std::string DecimalErrorText(const std::string& text);

// ---- The per-bet-type hit-rate adjustment ----

struct TTekichuRitsuChoseiEntry {
    uint8_t Option = 0;  // 0 not used, 1 subtract, 2 correct
    Currency GensanKeisu, ChoseiKeisu;
};

class TTekichuRitsuChoseiBuffer {
public:
    static constexpr int Count = 8;
    // "単勝" .. "３連単" and the key suffixes "TANSHO" .. "SANRENTAN", in bet-type order.
    static const std::array<const char*, Count>& Kakeshiki();
    static const std::array<const char*, Count>& KeySuffix();

    void LoadFrom(const TConfig& config);
    // The controls for the named bet type (option -1 for an option outside
    // the radio items); then remembers what they show. Unknown name: nothing.
    bool Show(const std::string& kakeshiki, int& option, std::string& gensanText, std::string& choseiText);
    // Takes what the controls hold into the entry on view when it differs
    // from what was shown; before anything was shown it does nothing.
    void Store(int option, const std::string& gensanText, const std::string& choseiText);
    // The 24 per-bet-type keys; true when any changed.
    bool TransferTo(TConfig& config) const;

    std::array<TTekichuRitsuChoseiEntry, Count> Entries{};
    std::string ShownKakeshiki;
    int ShownChoseiOption = -1;
    std::string ShownGensanKeisuText, ShownChoseiKeisuText;
};

// ---- Provider choice and accounts ----

struct TDataProviderChoice {
    std::string Valmor, GaibuSisu;  // "1" partner site, "2" maker's service, "3" partner store
};
TDataProviderChoice ChooseDataProvider(bool brenn, const std::string& dunmoreID, const std::string& dunmorePass);

// The six service-account texts in the order they are compared.
struct TServiceAccountTexts {
    std::string CorvaneID, CorvanePass, BrennID, BrennPass, DunmoreID, DunmorePass;
    bool operator==(const TServiceAccountTexts&) const = default;
};
TServiceAccountTexts ServiceAccountsOf(const TConfig& config);
void AssignServiceAccounts(TConfig& config, const TServiceAccountTexts& texts);

// ---- Key filters and field checks ----

// The filter bound to an edit.
TKeyFilter KeyFilterOf(const std::string& edit);

// Not an integer: false without a message; out of range: the warning and false.
bool CheckRange(const std::string& text, int32_t minimum, int32_t maximum);
// The check run when the user leaves the edit: true when it passes or the
// edit has none; a failure has shown its warning.
bool CheckFieldOnExit(const std::string& edit, const std::string& text);
// True for the edits that have a check on leaving.
bool HasExitCheck(const std::string& edit);

// The warning box of the dialog's checks.
void OptionWarning(const std::string& text);
