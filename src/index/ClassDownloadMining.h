#pragma once
// The data-mining fetch of the JV-Link download dialog: its own JV-Link
// control, read record by record into the data-mining day files (TFilesJV).
// The day's data come from the realtime specs "0B13" (times) and "0B17"
// (match scores) for the last days or for today only; past data from the
// stored data "MING" from a start time. Everything runs on the window thread:
// the download wait and the read loop pump events, so the dialog's cancel
// button (the engine's Cancelled) works.
#include <cstdint>
#include <memory>
#include <string>

#include "import/ClassFilesJV.h"
#include "platform/LinkControl.h"

class TDownloadSisu;

class TDownloadMining {
public:
    // owner: the dialog's logic (memo, progress, engine flags and steps).
    // control: nullptr creates the installed JV-Link control; when it cannot
    // be created every request fails with -900.
    explicit TDownloadMining(TDownloadSisu& owner, std::unique_ptr<TLinkControl> control = nullptr);
    ~TDownloadMining();
    TDownloadMining(const TDownloadMining&) = delete;
    TDownloadMining& operator=(const TDownloadMining&) = delete;

    // The dialog's two roads. Day's data: fresh fill rates of "newdata", then
    // today only (the engine's LatestMode) or the last days and today, then
    // the race windows reload. Past data from fromTime "yyyymmddhhnnss".
    int32_t DayData();
    int32_t PastData(const std::string& fromTime);

    int32_t ImportMiningToday();
    int32_t ImportMiningLatest();
    int32_t ImportMiningRecentDays();
    int32_t ImportMiningFrom();
    int32_t ImportJVData(const std::string& dataSpec, int32_t option);
    int32_t ImportJVRTData(const std::string& dataSpec, const std::string& key);
    int32_t OpenJVData(const std::string& dataSpec, int32_t option);
    int32_t OpenJVRTData(const std::string& dataSpec, const std::string& key);
    // 1 still downloading, 0 all files there, else an error code.
    int32_t WaitJVDownload();
    // quiet: 1 for realtime reads (no group lines, race update lines).
    int32_t ReadJVData(uint8_t quiet);
    int32_t CloseJVData();

    // "<code> （<message>）" and whether the code stops a request.
    static std::string GetErrorText(int32_t code);
    static bool IsAbortCode(int32_t code);

    // Request state, one set reused by every request.
    std::string FromTime;  // "yyyymmddhhnnss"
    int32_t ReadCount = 0;
    int32_t DownloadCount = 0;
    std::string LastFileTimestamp;
    // The application's window handle, given to controls from version "0200".
    std::intptr_t ParentWindow = 0;

    TFilesJV Files;
    TLinkControl* Control() { return control_.get(); }

private:
    TLinkControl& Link();
    void AddLog(const std::string& line);
    void Tag(const std::string& text);
    void SetProgressMax(int64_t max);
    void SetProgressPosition(int64_t position);
    void CloseAfterException();

    TDownloadSisu& owner_;
    std::unique_ptr<TLinkControl> control_;
};
