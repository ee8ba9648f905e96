/*
 * Reads, checks and saves the betting accounts that the account dialog edits. Loading goes through
 * the global settings and then puts their account state back, so opening the dialog changes
 * nothing by itself. Checking runs tables of length rules over the rows and returns the first
 * failure. Saving does not run that check, so a caller must do so first; it sets the chosen
 * account, writes the store, reads it back and then notifies the automatic window.
 */
#include "voting/UnitIpatNinshoCode.h"

#include <utility>

#include "app/ClassErrorLog.h"
#include "platform/Registry.h"
#include "voting/UnitIpatUtility.h"

namespace {

// The member pointer lets one loop check different fields. Length is compared with
// std::string::size, so it counts bytes.
struct TLengthRule {
    std::string TIpatCode::*Field;
    size_t Length;
    TNinshoField Id;
    const char* Message;
};

// The order of the entries decides which message appears when several fields of a row are wrong.
const TLengthRule kIpatRules[] = {
    {&TIpatCode::InetID, 8, TNinshoField::InetID, "INET-IDは8文字でなければなりません"},
    {&TIpatCode::KanyushaNo, 8, TNinshoField::KanyushaNo, "加入者番号は8文字でなければなりません"},
    {&TIpatCode::AnshoNo, 4, TNinshoField::AnshoNo, "暗証番号は4文字でなければなりません"},
    {&TIpatCode::ParsNo, 4, TNinshoField::ParsNo, "P-ARS番号は4文字でなければなりません"},
};

const TLengthRule kUmacaRules[] = {
    {&TIpatCode::UmacaCardNo, 12, TNinshoField::UmacaCardNo, "カード番号は12文字でなければなりません"},
    {&TIpatCode::UmacaBirthday, 8, TNinshoField::UmacaBirthday, "生年月日は8文字でなければなりません"},
    {&TIpatCode::UmacaAnshoNo, 4, TNinshoField::UmacaAnshoNo, "暗証番号は4文字でなければなりません"},
};

// The settings' account state, put back after a read that only the dialog wanted.
struct TAccountState {
    TSlots<TIpatCode, 6> IpatCodes;
    uint8_t IpatSelectedSlot;
    TIpatAccount SelectedIpat;
    TUmacaAccount SelectedUmaca;
    static TAccountState Of(const TConfig& c) {
        return {c.IpatCodes, c.IpatSelectedSlot, c.SelectedIpat, c.SelectedUmaca};
    }
    void RestoreTo(TConfig& c) const {
        c.IpatCodes = IpatCodes;
        c.IpatSelectedSlot = IpatSelectedSlot;
        c.SelectedIpat = SelectedIpat;
        c.SelectedUmaca = SelectedUmaca;
    }
};

}  // namespace

TIpatNinshoInput LoadIpatNinshoCode() {
    TIpatNinshoInput in;
    if (!gConfig) return in;
    // A full copy, taken before the load below overwrites these same settings.
    const TAccountState kept = TAccountState::Of(*gConfig);
    try {
        gConfig->LoadIpatAccounts();
        in.Rows = gConfig->IpatCodes;
        in.Checked = gConfig->IpatSelectedSlot;
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "IPAT認証コード - 読込", "", e.what());
    }
    // Stands after the catch so that the settings are put back after a failed load as well.
    kept.RestoreTo(*gConfig);
    return in;
}

TNinshoCheck CheckIpatNinshoCode(const TIpatNinshoInput& in) {
    for (int n = 1; n <= 5; ++n) {
        const TIpatCode& row = in.Rows[n];
        bool filled = false;
        for (const TLengthRule& r : kIpatRules) filled = filled || !(row.*r.Field).empty();
        // A row left wholly empty is allowed; one filled field makes all four required. A row with
        // only an 8-character INET-ID fails at KanyushaNo.
        if (!filled) continue;
        for (const TLengthRule& r : kIpatRules)
            if ((row.*r.Field).size() != r.Length) return {r.Message, n, r.Id};
    }
    // The card is checked only when it is chosen, so an incomplete card does not block saving an
    // IPAT choice.
    if (in.Checked == 6) {
        for (const TLengthRule& r : kUmacaRules)
            if ((in.Rows[6].*r.Field).size() != r.Length) return {r.Message, 6, r.Id};
    }
    // Rows that reach this point are either wholly empty or of the right lengths, so this catches
    // the choice of an empty row. No single field is to blame, hence None.
    if (in.Checked >= 1 && in.Checked <= 5) {
        const TIpatCode& row = in.Rows[in.Checked];
        for (const TLengthRule& r : kIpatRules)
            if ((row.*r.Field).empty()) return {"選択された口座の項目に不備があります", in.Checked, TNinshoField::None};
    }
    return {};
}

int32_t SaveIpatNinshoCode(const TIpatNinshoInput& in) {
    if (!gConfig) return -999;
    TConfig& c = *gConfig;
    try {
        const int n = in.Checked;
        // Choosing the card leaves the selected IPAT account as it was, and choosing an IPAT row
        // leaves the selected card.
        if (n == 6) {
            const TIpatCode& card = in.Rows[6];
            c.SelectedUmaca = {card.UmacaCardNo, card.UmacaBirthday, card.UmacaAnshoNo};
        } else if (n >= 1 && n <= 5) {
            const TIpatCode& row = in.Rows[n];
            c.SelectedIpat = {row.InetID, row.KanyushaNo, row.AnshoNo, row.ParsNo};
        } else {
            c.SelectedIpat = {};
        }
        // Anything outside 0-6 is stored as 0, before the cast could wrap it: -1 would otherwise
        // become 255.
        c.IpatSelectedSlot = static_cast<uint8_t>(n >= 0 && n <= 6 ? n : 0);
        // The inner try gives a store that cannot be opened its own code; other exceptions pass to
        // the outer handler.
        try {
            c.SaveIpatAccounts(in.Rows, c.IpatSelectedSlot);
        } catch (const EInOutError&) {
            if (gErrorLog) gErrorLog->Error(-900, "IPAT認証コード レジストリ保存", RegistryKeyQV, "レジストリキーを開けない");
            return -900;
        }
        c.LoadIpatAccounts();
    } catch (const std::exception& e) {
        if (gErrorLog) gErrorLog->Error(-999, "IPAT認証コード - 保存", "", e.what());
        return -999;
    }
    // Runs only after the save and the reload succeeded, so the window sees the new account. An
    // empty hook is skipped.
    if (IpatUtilityHooks().RefreshAutoHandleAccount) IpatUtilityHooks().RefreshAutoHandleAccount();
    return 0;
}
