/*
 * Asks JV-Link for each data kind in turn from a start time seven days back, waits while files
 * download and closes the link before the next kind. Constructing the object does the whole run:
 * the control is created first, then FormCreate walks the kinds and lets no exception out. Opening
 * a kind sets the download count against which CheckDownloadStatus measures progress.
 */
#include "refresh/InitJVLink.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/UiServices.h"

namespace Refresh {

std::string SoftwareIdOf(const std::string& programFolder) {
    TIniFile ini(programFolder + "/qvvalmor.ini");
    return ini.ReadString("System", "JVSoftwareIdPart", "SA905172/SD240586") + "/QVVALMOR/Ver.1.0.0";
}

TfrmInitJVLink::TfrmInitJVLink(std::string programFolder)
    : ProgramFolder_(std::move(programFolder)), JVLinkModuleMain(CreateLinkControl(TLinkKind::JV)) {
    FormCreate();
}

void TfrmInitJVLink::FormCreate() {
    try {
        // A second probe, held while the refresh runs.
        std::unique_ptr<TLinkControl> probe = CreateLinkControl(TLinkKind::JV);
        SoftwareId_ = SoftwareIdOf(ProgramFolder_);
        JVLinkModuleMain->Init(SoftwareId_);
        FromTime_ = FormatDateTime("yyyymmddhhnnss", IncDay(Now(), -LookBackDays));
        Option_ = 1;
        for (const char* kind : DataKinds) {
            RefreshDataSpec(kind, FromTime_, Option_);
            CloseJVLink();
        }
    } catch (...) {
        // The caller learns nothing of the refresh's outcome.
    }
}

void TfrmInitJVLink::RefreshDataSpec(const std::string& dataSpec, const std::string& fromTime, uint8_t option) {
    JVLinkModuleMain->Init(SoftwareId_);
    int result;
    try {
        result = JVLinkModuleMain->Open(dataSpec, fromTime, option, ReadCount_, DownloadCount_, LastFileTimestamp_);
    } catch (...) {
        // A kind whose open throws is given up after a fresh initialisation, and the loop goes on
        // with the next one. An exception from this call ends the whole run.
        JVLinkModuleMain->Init(SoftwareId_);
        return;
    }
    if (result != LinkResult::Ok || DownloadCount_ == 0) return;
    // The stall time counts from here, so a download whose status never leaves 0 is given up as
    // well.
    LastStatus_ = 0;
    LastStatusTick_ = Clock().TickCount();
    while (CheckDownloadStatus()) WaitMs(StatusPollMs);
}

bool TfrmInitJVLink::CheckDownloadStatus() {
    UiServices().ProcessMessages();
    int status = JVLinkModuleMain->Status();
    // A negative status or one above the expected count ends the wait just as completion does; the
    // caller is not told which it was.
    if (status < 0 || status > DownloadCount_) return false;
    UiServices().ProcessMessages();
    if (status == DownloadCount_) return false;
    uint64_t now = Clock().TickCount();
    if (status != LastStatus_) {
        LastStatus_ = status;
        LastStatusTick_ = now;
    }
    // A status unchanged for 599999 ms still counts as running; at 600000 ms the wait ends.
    return now - LastStatusTick_ < StalledDownloadMs;
}

void TfrmInitJVLink::CloseJVLink() { JVLinkModuleMain->Close(); }

}  // namespace Refresh
