/*
 * One shared set of hooks, created empty on first call.
 */
#include "import/LinkWindowHooks.h"

TLinkWindowHooks& LinkWindowHooks() {
    static TLinkWindowHooks hooks;
    return hooks;
}
