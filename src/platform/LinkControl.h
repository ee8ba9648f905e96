#pragma once
// The link controls that deliver JRA data (JV) and NAR data (NV).
//
// The two data services publish their own controls; what the program calls of
// them is gathered in TLinkControl. Every call may raise ELinkError, as the
// real controls do; callers catch where their steps say so. Text crosses the
// interface as CP932 bytes; a record read is one fixed-layout record with its
// closing CR LF, as the import cuts fields by byte position.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Exceptions.h"

enum class TLinkKind { JV, NV };

// Result codes of the controls. Callers map them to texts and decide which
// ones stop an import.
namespace LinkResult {
inline constexpr int Ok = 0;
inline constexpr int NoData = -1;            // nothing to deliver; at read: end of one file
inline constexpr int SetupCancelled = -2;
inline constexpr int Downloading = -3;       // read of a file not yet downloaded
inline constexpr int ParamError = -100;
inline constexpr int SidMissing = -101;
inline constexpr int SidTooLong = -102;
inline constexpr int SidInvalid = -103;
inline constexpr int BadDataSpec = -111;
inline constexpr int BadFromTime = -112;
inline constexpr int BadToTime = -113;
inline constexpr int BadKey = -114;
inline constexpr int BadOption = -115;
inline constexpr int BadSpecOption = -116;
inline constexpr int NotInitialised = -201;
inline constexpr int NotClosed = -202;       // an open without the close of the one before
inline constexpr int NotOpened = -203;
inline constexpr int BadRegistry = -211;
inline constexpr int AuthError = -301;
inline constexpr int KeyExpired = -302;
inline constexpr int KeyMissing = -303;
inline constexpr int ViewerAuthError = -304;
inline constexpr int InternalError = -401;
inline constexpr int FileSizeZero = -402;
inline constexpr int FileCorrupt = -403;
inline constexpr int ServerNotFound = -411;
inline constexpr int ServerForbidden = -412;
inline constexpr int ServerStatus = -413;
inline constexpr int ServerResponse = -421;
inline constexpr int ServerInternal = -431;
inline constexpr int SetupMediaInvalid = -501;
inline constexpr int DownloadFailed = -502;
inline constexpr int FileNotFound = -503;
inline constexpr int Maintenance = -504;
}  // namespace LinkResult

// The size value the read loops pass to Read.
inline constexpr int LinkReadSize = 110000;

// Properties by their dispatch ids.
enum class TLinkProperty : int {
    SavePath = 2,             // text: folder of the control's data and cache
    Version = 16,             // text: four characters such as "0490"
    TotalReadFileSize = 17,   // integer: total size to read after an open
    CurrentReadFileSize = 18, // integer: size of the file just finished or skipped
    ParentWindow = 21,        // integer, written: the application's window handle
};

// A call of a control raised (the real controls raise on internal faults).
class ELinkError : public Exception {
public:
    explicit ELinkError(const std::string& m) : Exception(m) {}
};

// The control cannot be created (not installed).
class ELinkUnavailable : public Exception {
public:
    explicit ELinkUnavailable(const std::string& m) : Exception(m) {}
};

class TLinkControl {
public:
    virtual ~TLinkControl() = default;
    virtual TLinkKind Kind() const = 0;

    // JVInit / NVInit. The callers ignore the result.
    virtual int Init(const std::string& softwareId) = 0;
    // JVOpen / NVOpen: stored data. dataSpec is one or several four-letter dataspecs
    // run together; fromTime "yyyymmddhhnnss"; option 1 to 4.
    // 0 opened (out values set); -1 nothing newer; other negative: error.
    virtual int Open(const std::string& dataSpec, const std::string& fromTime, int option,
                     int& readCount, int& downloadCount, std::string& lastFileTimestamp) = 0;
    // JVRTOpen / NVRTOpen: realtime data of one dataspec for a key built from a date
    // ("yyyymmdd"), optionally a racecourse code and a race number.
    virtual int RTOpen(const std::string& dataSpec, const std::string& key) = 0;
    // Files downloaded so far for the open, or a negative error code.
    virtual int Status() = 0;
    // Stops a running download.
    virtual void Cancel() = 0;
    // JVRead / NVRead. Above 0: one record (its length) in buffer with its CR LF;
    // -1: end of one file; 0: end of all data; below -1: error code.
    virtual int Read(std::string& buffer, int& size, std::string& fileName) = 0;
    // The rest of the current file is passed over; the next read goes on with
    // the next file.
    virtual void Skip() = 0;
    // JVClose / NVClose: 0 or an error code.
    virtual int Close() = 0;

    // Race video (JV only). Play: key "yyyymmdd" + course + race + "01"/"02";
    // 0 playing, -1 not offered. Check: key "yyyymmdd" + course + race; 1 offered.
    virtual int MoviePlay(const std::string& key) = 0;
    virtual int MovieCheck(const std::string& key) = 0;
    // Silks picture of a colours description written to filePath: 0 written.
    virtual int SilksFile(const std::string& description, const std::string& filePath) = 0;
    // Course diagram, key "yyyymmdd" + course + distance "%.4d" + track "%.2d":
    // 0 found with the control's picture path and its explanation.
    virtual int CourseFile(const std::string& key, std::string& filePath, std::string& explanation) = 0;
    // Saves the course diagram of the key to filePath: 0 saved.
    virtual int CourseFileSave(const std::string& key, const std::string& filePath) = 0;
    // The control's own settings dialog.
    virtual int ShowSettingsDialog() = 0;

    virtual std::string SavePath() = 0;
    virtual std::string Version() = 0;
    virtual int TotalReadFileSize() = 0;
    virtual int CurrentReadFileSize() = 0;
    virtual void SetParentWindow(std::intptr_t handle) = 0;

    // Property access by dispatch id, as the callers address them. An id that
    // the control does not have, or of the other kind, raises ELinkError.
    std::string PropertyText(int dispatchId);
    int PropertyInt(int dispatchId);
    void SetPropertyInt(int dispatchId, std::intptr_t value);
};

// Creates the control of the kind; raises ELinkUnavailable when it cannot be
// created. Without an installed factory this is the file-replay control.
std::unique_ptr<TLinkControl> CreateLinkControl(TLinkKind kind);

// Tests and tools may put another factory in place; an empty one restores
// the default.
using TLinkControlFactory = std::function<std::unique_ptr<TLinkControl>(TLinkKind)>;
void SetLinkControlFactory(TLinkControlFactory factory);
