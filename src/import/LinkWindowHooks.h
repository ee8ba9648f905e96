#pragma once
// What the link windows ask of the main window, without depending on it:
// the main window fills these when it is created and empties them when it
// goes. The link windows call them only while a window named "frmMain"
// exists; an empty hook does nothing (and pausing answers false).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"

// A new start time of a race (TC record), as the race windows take it.
struct THassoJikokuChange {
    std::string JyoCd;  // racecourse code
    uint8_t RaceNum = 0;
    TDateTime RaceDate;
    uint8_t Hour = 0;
    uint8_t Minute = 0;
};

// A new distance and track of a race (CC record).
struct TCourseChange {
    std::string JyoCd;
    uint8_t RaceNum = 0;
    TDateTime RaceDate;
    int32_t TrackCd = 0;
    int32_t Kyori = 0;  // distance in metres
};

// What the race windows implement to follow live changes. The main window
// finds the open window by its form name and tells it when it implements
// this; windows that do not are not told.
class TRaceChangeReceiver {
public:
    virtual ~TRaceChangeReceiver() = default;
    virtual void ReflectHassoJikokuChange(const THassoJikokuChange& change) = 0;
    virtual void ReflectCourseChange(const TCourseChange& /*change*/) {}
};

// What the automatic-operation window implements to show the realtime
// requests' failures in its run log.
class TScreenLogReceiver {
public:
    virtual ~TScreenLogReceiver() = default;
    virtual void AddScreenLog(const std::string& text, uint8_t blankLines, bool timed, bool indented) = 0;
};

struct TLinkWindowHooks {
    // Stops the race card's automatic timer ("frmDenma", timAuto) when the
    // race card is open and the timer runs; true when it was stopped.
    std::function<bool()> PauseRaceCardTimer;
    // Starts that timer again when the race card is still open.
    std::function<void()> ResumeRaceCardTimer;
    // actBroadcastConfigChangeExecute and actBroadcastDataImportExecute.
    std::function<void()> BroadcastConfigChange;
    std::function<void()> BroadcastDataImport;
    // Live changes for the open race card ("frmDenma") and race list
    // ("frmRaceBrowse"); nothing happens when the window is not open.
    std::function<void(const THassoJikokuChange&)> DenmaHassoJikokuChange;
    std::function<void(const THassoJikokuChange&)> RaceBrowseHassoJikokuChange;
    std::function<void(const TCourseChange&)> RaceBrowseCourseChange;
    // A line of the open automatic-operation window's run log
    // ("frmAutoHandle"): no blank lines before it, with the time, not indented.
    std::function<void(const std::string& text)> AutoHandleScreenLog;
};

TLinkWindowHooks& LinkWindowHooks();
