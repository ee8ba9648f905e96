/*
 * Builds the one shared hooks object on the first call.
 */
#include "app/UnitChildWindowHooks.h"

TChildWindowHooks& ChildWindowHooks() {
    static TChildWindowHooks hooks;
    return hooks;
}
