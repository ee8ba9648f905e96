#pragma once
// The refresh of JV-Link's stored set-up data. The tool shows no window, so
// the host of the control is a plain class keeping the form's names.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/LinkControl.h"

namespace Refresh {

// The stored-data kinds refreshed, in this order.
inline constexpr const char* DataKinds[] = {"TOKU", "BLOD", "MING", "SLOP", "YSCH"};
inline constexpr int LookBackDays = 7;
inline constexpr int StatusPollMs = 500;
// A download whose status has not moved for this long is taken as failed, so
// an unattended machine is never held by a stuck download.
inline constexpr uint64_t StalledDownloadMs = 10 * 60 * 1000;

// The software identifier: the setting System/JVSoftwareIdPart of the program
// folder's qvvalmor.ini (read only) followed by the tool's name and version.
std::string SoftwareIdOf(const std::string& programFolder);

class TfrmInitJVLink {
public:
    // Creates the hosted control (raises ELinkUnavailable when it cannot be
    // created) and runs the refresh to its end, as the form's creation did.
    explicit TfrmInitJVLink(std::string programFolder);

    // The whole refresh; any exception ends it silently.
    void FormCreate();
    // JVInit, JVOpen and, when files are downloaded, the wait for them.
    void RefreshDataSpec(const std::string& dataSpec, const std::string& fromTime, uint8_t option);
    // True while the download is still running.
    bool CheckDownloadStatus();
    void CloseJVLink();

    const std::string& SoftwareId() const { return SoftwareId_; }
    const std::string& FromTime() const { return FromTime_; }

private:
    std::string ProgramFolder_;
    std::unique_ptr<TLinkControl> JVLinkModuleMain;
    std::string SoftwareId_;
    std::string FromTime_;
    uint8_t Option_ = 1;
    int ReadCount_ = 0;
    int DownloadCount_ = 0;
    std::string LastFileTimestamp_;
    // Last status seen in the wait and the tick it was first seen at.
    int LastStatus_ = 0;
    uint64_t LastStatusTick_ = 0;
};

}  // namespace Refresh
