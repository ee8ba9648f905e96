#pragma once
// The file-replay link control: serves recorded record streams from a folder
// in place of the data services' own controls. One configuration for JV, one
// for NV, each with its own folder.
//
// Folder layout (text files CP932, one entry per line, "#" starts a comment):
//   index.txt     stored data, one file per line: dataspec,timestamp,options,file
//                 timestamp "yyyymmddhhnnss"; options the digits of the open
//                 options that deliver the file ("1234"); file a plain name in
//                 the folder
//   realtime.txt  realtime data: dataspec,file — a realtime open of the dataspec
//                 returns the records of these files whose race key (date 12-19,
//                 course 20-21, race 26-27) begins with the requested key
//   video.txt     race keys "yyyymmdd" + course + race whose video is offered
//   course/       course diagrams <course><distance 4><track 2>.gif|.png|.bmp|.jpg
//                 with an optional explanation in <same name>.txt
//   silks/        silks pictures "f" + two upper-case hex digits per byte of
//                 the description + ".bmp"
// Record files hold one record per CR LF line. A name ending in ".z" is a
// compressed file (4-byte big-endian length, then a zlib stream); the name
// handed to the reader drops the ".z".
//
// Settings: the control's own file JVLinkReplay.ini (or NVLinkReplay.ini) in
// the per-user folder of the account store (UserStoreFolder: $QVVALMOR_CONFIG_HOME,
// else $XDG_CONFIG_HOME/QVVALMOR, else ~/.config/QVVALMOR), section
// [Replay] with Folder, SavePath and Version. The environment variables
// QVVALMOR_JV_REPLAY / QVVALMOR_NV_REPLAY override the folder; set but empty
// they make the control absent.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/LinkControl.h"

struct TLinkReplaySettings {
    std::string Folder;    // recorded data (CP932 path)
    std::string SavePath;  // the control's own data and cache folder (property 2)
    std::string Version;   // property 16
};

// Every operation of the control by name, for fault injection.
enum class TLinkOp {
    None, Init, Open, RTOpen, Status, Cancel, Read, Skip, Close, MoviePlay, MovieCheck,
    SilksFile, CourseFile, CourseFileSave, SettingsDialog, SavePath, Version,
    TotalReadFileSize, CurrentReadFileSize, ParentWindow
};

// Faults for tests. Codes are answered once the protocol checks pass.
struct TLinkReplayFaults {
    bool FailCreation = false;          // the factory raises ELinkUnavailable
    std::optional<int> OpenCode;        // Open and RTOpen answer this
    std::optional<int> StatusCode;      // Status answers this
    bool Cached = false;                // every file of an open is in the cache: download count 0
    std::optional<int> ReadCode;        // the ReadCodeAt-th read of an open answers this
    int ReadCodeAt = 1;
    TLinkOp ThrowOp = TLinkOp::None;    // the ThrowAt-th call of ThrowOp raises ELinkError
    int ThrowAt = 1;
    std::string ThrowMessage = "エラーを特定できません";
};

class TLinkReplay : public TLinkControl {
public:
    // settingsFile: where the settings dialog stores changes; empty keeps them
    // in this object only.
    TLinkReplay(TLinkKind kind, TLinkReplaySettings settings, std::string settingsFile = {});
    ~TLinkReplay() override;

    TLinkReplayFaults& Faults() { return faults_; }
    const TLinkReplaySettings& Settings() const { return settings_; }
    std::intptr_t ParentWindow() const { return parentWindow_; }
    // The key of the last realtime open, race-video or course-diagram call.
    const std::string& LastKey() const { return lastKey_; }

    TLinkKind Kind() const override { return kind_; }
    int Init(const std::string& softwareId) override;
    int Open(const std::string& dataSpec, const std::string& fromTime, int option, int& readCount,
             int& downloadCount, std::string& lastFileTimestamp) override;
    int RTOpen(const std::string& dataSpec, const std::string& key) override;
    int Status() override;
    void Cancel() override;
    int Read(std::string& buffer, int& size, std::string& fileName) override;
    void Skip() override;
    int Close() override;
    int MoviePlay(const std::string& key) override;
    int MovieCheck(const std::string& key) override;
    int SilksFile(const std::string& description, const std::string& filePath) override;
    int CourseFile(const std::string& key, std::string& filePath, std::string& explanation) override;
    int CourseFileSave(const std::string& key, const std::string& filePath) override;
    int ShowSettingsDialog() override;
    std::string SavePath() override;
    std::string Version() override;
    int TotalReadFileSize() override;
    int CurrentReadFileSize() override;
    void SetParentWindow(std::intptr_t handle) override;

private:
    struct TFile;
    void Enter(TLinkOp op);
    std::string Folder() const;
    int LoadFile(TFile& f);
    int FindCoursePicture(const std::string& key, std::string& path) const;
    bool VideoOffered(const std::string& raceKey) const;

    TLinkKind kind_;
    TLinkReplaySettings settings_;
    std::string settingsFile_;
    TLinkReplayFaults faults_;
    std::vector<int> calls_;
    bool initialised_ = false;
    bool open_ = false;
    bool realtime_ = false;
    bool cancelled_ = false;
    std::vector<TFile> files_;
    // The room of the last file read, for the next: fresh pages cost a fault each.
    std::string spare_;
    size_t fileIndex_ = 0;
    size_t recordIndex_ = 0;
    int downloaded_ = 0;
    int readsThisOpen_ = 0;
    int totalSize_ = 0;
    int currentFileSize_ = 0;
    std::intptr_t parentWindow_ = 0;
    std::string lastKey_;
};

// Settings of the installed control.
std::string LinkReplaySettingsFile(TLinkKind kind);
TLinkReplaySettings DefaultLinkReplaySettings(TLinkKind kind);
// Reads the settings file and the environment; false when the control is
// absent (no settings file and no environment folder, or the variable empty).
bool LoadLinkReplaySettings(TLinkKind kind, TLinkReplaySettings& settings);
// Throws EInOutError when the file cannot be written.
void SaveLinkReplaySettings(const std::string& file, const TLinkReplaySettings& settings);

// The control from the installed settings, with the faults set for the kind;
// raises ELinkUnavailable when it is absent or its creation is made to fail.
std::unique_ptr<TLinkControl> CreateLinkReplay(TLinkKind kind);
void SetLinkReplayFaults(TLinkKind kind, const TLinkReplayFaults& faults);

// The settings dialog is a window; the window code installs it here. It edits
// the settings in place and answers true when they are to be kept.
using TLinkSettingsDialog = std::function<bool(TLinkKind kind, TLinkReplaySettings& settings)>;
void SetLinkSettingsDialog(TLinkSettingsDialog dialog);

// Reads a record file of a replay folder, compressed or not. Returns 0, or
// -503 when it is missing and -403 when it cannot be decoded.
int ReadLinkReplayFile(const std::string& path, std::string& data);
// The compressed form ReadLinkReplayFile decodes, for the writers of folders.
std::string CompressLinkReplayData(const std::string& data);
