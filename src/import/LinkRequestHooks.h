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
    // The live information of one race day into the live-data tables; 0 or -900.
    std::function<int(TDateTime date)> RequestSokuhoInfo;
    const void* Owner = nullptr;  // the window that filled the entry
};

TSokuhoOddsRequest& JVSokuhoOddsRequest();
TSokuhoOddsRequest& NVSokuhoOddsRequest();

// Fills the entry from a link window (RequestSokuhoOdds, GetErrorText,
// RequestSokuhoInfo).
template <typename TWindow>
void ServeSokuhoOdds(TSokuhoOddsRequest& request, TWindow* window) {
    request.RequestSokuhoOdds = [window](const std::string& jyoCd, uint8_t raceNum, TDateTime date) {
        return window->RequestSokuhoOdds(jyoCd, raceNum, date);
    };
    request.GetErrorText = [window](int code) { return window->GetErrorText(code); };
    request.RequestSokuhoInfo = [window](TDateTime date) { return window->RequestSokuhoInfo(date); };
    request.Owner = window;
}

// Empties the entry when that window filled it.
void ReleaseSokuhoOdds(TSokuhoOddsRequest& request, const void* window);
