#include "app/UnitBusyGuard.h"

#include "platform/UiServices.h"

namespace {
std::string gBusyWork;
}

const std::string& BusyWorkName() { return gBusyWork; }

TBusyGuard::TBusyGuard(const std::string& work, bool quiet) {
    if (!gBusyWork.empty()) {
        if (!quiet)
            UiServices().MessageBox(gBusyWork + "の実行中です。\r\n終了してから実行して下さい。", "QVVALMOR",
                                    TMsgIcon::Warning, TMsgButtons::OK);
        return;
    }
    gBusyWork = work;
    held_ = true;
}

TBusyGuard::~TBusyGuard() {
    if (held_) gBusyWork.clear();
}
