/*
 * Keeps the one installed target in a file-local pointer, initially null.
 */
#include "strategy/UnitAutoJokenTarget.h"

namespace {
TAutoJokenTarget* gTarget = nullptr;
}

TAutoJokenTarget* AutoJokenTarget() { return gTarget; }
void SetAutoJokenTarget(TAutoJokenTarget* target) { gTarget = target; }
