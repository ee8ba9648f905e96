#pragma once
// The betting accounts as the account dialog edits them: five IPAT rows and
// the UMACA card, the checks of its OK button and the save that copies the
// chosen account into the settings and the protected per-user store.
#include <cstdint>
#include <string>

#include "app/ClassConfig.h"

inline constexpr const char* IpatNinshoCodeCaption = "IPAT認証コード";

// Rows 1-5 the IPAT accounts, row 6 the UMACA card; Checked 0 (none), 1-6.
struct TIpatNinshoInput {
    TSlots<TIpatCode, 6> Rows;
    int Checked = 0;
};

enum class TNinshoField { None, InetID, KanyushaNo, AnshoNo, ParsNo, UmacaCardNo, UmacaBirthday, UmacaAnshoNo };

// The first failing check: the message of its error box and the field that
// takes the focus (Row 1-5, or 6 for the card). An empty Message passes.
struct TNinshoCheck {
    std::string Message;
    int Row = 0;
    TNinshoField Field = TNinshoField::None;
    bool Passed() const { return Message.empty(); }
};

// The accounts of the store, read without touching the settings' selected
// account. A failure is logged (-999) and what was read is kept.
TIpatNinshoInput LoadIpatNinshoCode();

// The lengths of every filled row, of the card when it is chosen, and the
// completeness of the chosen IPAT row.
TNinshoCheck CheckIpatNinshoCode(const TIpatNinshoInput& in);

// Copies the chosen account into the settings, writes the six values,
// reloads them and lets the automatic window refresh. 0, or the logged
// failure code (-900 the store cannot be written, -999 any other failure).
int32_t SaveIpatNinshoCode(const TIpatNinshoInput& in);
