#pragma once
// The predicted-odds import without its window: six files of the maker's
// predicted odds (one per odds record kind) are fetched from the data server
// into the run's work folder and fed, record by record, to the JRA or NAR
// record reflector, which files them into the odds day files; then the open
// race windows are told that data arrived.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "import/ClassOddsFiles.h"
#include "platform/Http.h"

class TTablesBase;
class TBusyGuard;

// What the window shows; each entry may be empty.
struct TYosoOddsView {
    std::function<void(const std::string& line)> AddLine;   // memLog
    std::function<void(const std::string& text)> SetStatus;  // the first status panel
    std::function<void(int position)> SetProgress;           // prbReadProgress, range 0..100
    std::function<void(const std::string& count)> SetPostCount;
    std::function<void(bool running)> SetRunning;  // btnStart and btnClose disabled while running
    // The notice dialog (caption, message), shown modally.
    std::function<void(const std::string& caption, const std::string& message)> ShowNotice;
};

class TYosoOdds {
public:
    // JRA: files ozz1..6 through the JRA reflector; NAR: ozz101..106 through
    // the NAR reflector. Creates the run's work folder below Temp (needs gConfig).
    explicit TYosoOdds(TOddsSource source);
    ~TYosoOdds();
    TYosoOdds(const TYosoOdds&) = delete;
    TYosoOdds& operator=(const TYosoOdds&) = delete;

    const TOddsSource Source;
    // The window caption, which also tags the log entries.
    std::string Caption() const;
    // The form name: "frmYosoOdds" or "frmYosoOddsNV".
    std::string FormName() const;

    TYosoOddsView View;
    // Closes and reopens the shared connections after each file; empty: the
    // data module's conHorse, conRace, conCustom and conRacese.
    std::function<void()> Reconnect;

    std::unique_ptr<TTablesBase> Tables;
    std::vector<std::string> FileList;
    std::vector<std::string> Lines;
    uint8_t Cancelled = 0;
    std::string Stream;      // body of the last answer
    std::string TempFolder;  // this window's work folder, without a trailing "/"
    int32_t FileCount = 0;
    int32_t UpdateCount = 0;
    int32_t OfficialCount = 0;
    THttpClient htpHTTP;

    bool Running() const { return running_; }

    // One run: the downloads, the import and the broadcast.
    void btnStartClick();
    void btnCancelClick() { Cancelled = 1; }
    // Logs the button; the window closes itself.
    void btnCloseClick();
    // The import of the work folder alone (the hidden button).
    int32_t Button1Click();

    int32_t DownloadYosoOdds();
    int32_t DownloadFile(const std::string& title, const std::string& address, const std::string& target);
    int32_t ImportFiles();
    int32_t UpdateDB(const std::string& fileName);
    int32_t ImportYosoOddsFile(const std::string& fileName);
    void ReconnectDatabases();

    // Number n of the k-th file (1..6): 1..6 for JRA, 101..106 for NAR.
    int FileNumber(int k) const { return Source == TOddsSource::NAR ? 100 + k : k; }

private:
    void AddLine(const std::string& line);
    void SetStatus(const std::string& text);
    void SetProgress(int position);

    bool running_ = false;
    int transferFailures_ = 0;  // of the current run
    TBusyGuard* busy_ = nullptr;
};
