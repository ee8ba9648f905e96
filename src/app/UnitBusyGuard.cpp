/*
 * Keeps the claim in two variables shared by all guards: the holder's name, empty when free, and
 * the closed mark. Destroying the holding guard resets both; a refused guard changes neither.
 */
#include "app/UnitBusyGuard.h"

#include "platform/UiServices.h"

namespace {

std::string gBusyWork;
bool gClosed = false;

void ShowRefusal() {
    UiServices().MessageBox(gBusyWork + "の実行中です。\r\n終了してから実行して下さい。", "QVVALMOR", TMsgIcon::Warning,
                            TMsgButtons::OK);
}

}  // namespace

const std::string& BusyWorkName() { return gBusyWork; }

bool DatabaseClosed() { return gClosed; }

bool RefuseWhileDatabaseClosed() {
    if (!gClosed) return false;
    ShowRefusal();
    return true;
}

TBusyGuard::TBusyGuard(const std::string& work, bool quiet) {
    if (!gBusyWork.empty()) {
        if (!quiet) ShowRefusal();
        return;
    }
    // The name must not be empty, since it doubles as the busy flag.
    gBusyWork = work;
    held_ = true;
}

TBusyGuard::~TBusyGuard() {
    if (!held_) return;
    gBusyWork.clear();
    gClosed = false;
}

void TBusyGuard::SetConnectionsClosed(bool closed) {
    if (held_) gClosed = closed;
}
