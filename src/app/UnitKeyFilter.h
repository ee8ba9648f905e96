#pragma once
// Key filters of numeric entry fields: which typed characters a number of the
// field can hold. The window side (KeyFilterQt) applies them to key presses.
#include <cstdint>

enum class TKeyFilter : uint8_t {
    None,                     // every character
    PermitIntOnly,            // digits and backspace
    PermitFloatOnly,          // also "."
    PermitFloatOnlyAndMinus,  // also "." and "-"
};

// True when the typed character may pass (backspace always does).
bool PermitKey(TKeyFilter filter, char ch);
