#pragma once
// The realtime odds request of a link window, as the logic of later
// subsystems calls it: the JV-Link and NV-Link windows fill their entry when
// they are created and empty it when they go. An empty entry means no link
// window serves the request.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"

struct TSokuhoOddsRequest {
    // The real-time odds of one race into the odds day files; 0, or the
    // link's code.
    std::function<int(const std::string& jyoCd, uint8_t raceNum, TDateTime date)> RequestSokuhoOdds;
    // The code with its message, as the window shows it.
    std::function<std::string(int code)> GetErrorText;
    const void* Owner = nullptr;  // the window that filled the entry
};

TSokuhoOddsRequest& JVSokuhoOddsRequest();
TSokuhoOddsRequest& NVSokuhoOddsRequest();

// Fills the entry from a link window (RequestSokuhoOdds, GetErrorText).
template <typename TWindow>
void ServeSokuhoOdds(TSokuhoOddsRequest& request, TWindow* window) {
    request.RequestSokuhoOdds = [window](const std::string& jyoCd, uint8_t raceNum, TDateTime date) {
        return window->RequestSokuhoOdds(jyoCd, raceNum, date);
    };
    request.GetErrorText = [window](int code) { return window->GetErrorText(code); };
    request.Owner = window;
}

// Empties the entry when that window filled it.
void ReleaseSokuhoOdds(TSokuhoOddsRequest& request, const void* window);
