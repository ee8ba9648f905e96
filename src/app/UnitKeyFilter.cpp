/*
 * Passes or refuses one typed character: digits and backspace always, "." and "-" by filter.
 */
#include "app/UnitKeyFilter.h"

bool PermitKey(TKeyFilter filter, char ch) {
    if (filter == TKeyFilter::None || ch == '\b' || (ch >= '0' && ch <= '9')) return true;
    if (ch == '.') return filter != TKeyFilter::PermitIntOnly;
    if (ch == '-') return filter == TKeyFilter::PermitFloatOnlyAndMinus;
    return false;
}
