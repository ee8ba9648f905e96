#pragma once
// What the MDI children of the later subsystems ask of the main window,
// without depending on it: the main window fills these when it is created
// and empties them when it goes. An empty hook does nothing.
#include <functional>

class QWidget;

struct TChildWindowHooks {
    // Adds the form to the MDI area and shows it.
    std::function<void(QWidget* form)> AddMdiChild;
    // Enables or disables the main window (a child's long step keeps the
    // user from starting a second one).
    std::function<void(bool enabled)> EnableMainWindow;
    // actBroadcastKubunChangeExecute: the chosen index product changed.
    std::function<void()> BroadcastKubunChange;
    // The progress window, for children whose steps report progress.
    std::function<QWidget*()> ProgressWindow;
};

TChildWindowHooks& ChildWindowHooks();
