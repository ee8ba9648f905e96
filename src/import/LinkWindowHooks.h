#pragma once
// What the link windows ask of the main window, without depending on it:
// the main window fills these when it is created and empties them when it
// goes. The link windows call them only while a window named "frmMain"
// exists; an empty hook does nothing (and pausing answers false).
#include <functional>

struct TLinkWindowHooks {
    // Stops the race card's automatic timer ("frmDenma", timAuto) when the
    // race card is open and the timer runs; true when it was stopped.
    std::function<bool()> PauseRaceCardTimer;
    // Starts that timer again when the race card is still open.
    std::function<void()> ResumeRaceCardTimer;
    // actBroadcastConfigChangeExecute and actBroadcastDataImportExecute.
    std::function<void()> BroadcastConfigChange;
    std::function<void()> BroadcastDataImport;
};

TLinkWindowHooks& LinkWindowHooks();
