/*
 * Turns a run of the refresh tool into an exit code. Creating the link control is tried on every
 * day, the refresh follows only on a Saturday, and an exception that gets this far gives the
 * failure code.
 */
#include "refresh/RefreshMain.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/LinkControl.h"
#include "refresh/InitJVLink.h"

namespace Refresh {

namespace {
constexpr int Saturday = 7;
}

void TfrmMain::FormCreate() {
    ExitCode = ExitNormal;
    try {
        // Raises when JV-Link cannot be created.
        std::unique_ptr<TLinkControl> probe = CreateLinkControl(TLinkKind::JV);
        // The constructor runs the whole refresh; errors swallowed inside it leave the exit code
        // normal.
        if (DayOfWeek(Date()) == Saturday) TfrmInitJVLink form(ProgramFolder_);
    } catch (...) {
        ExitCode = ExitFailure;
    }
}

int RunRefreshTool() {
    try {
        TfrmMain form(ProgramFolder());
        form.FormCreate();
        return form.ExitCode;
    } catch (...) {
        return ExitFailure;
    }
}

}  // namespace Refresh
