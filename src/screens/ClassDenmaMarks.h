#pragma once
// The race card's rank marks: horse, jockey, trainer, a past race and the
// shown race, set from the card's pop-up menus. Each stores the mark through
// the race model's mark classes and recolours what the card shows at once.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"

class TDenmaPages;
class TDenmaPresenter;
class TDenmaView;

// What the marks need beyond the card's view and pages.
struct TDenmaMarkHooks {
    // Every past-performance column fitted to its content.
    std::function<void()> FitSeisekiColumns;
    // The results window's RegisterMarkRace when that window is open.
    std::function<void(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate, const std::string& rank,
                       bool noReload)>
        SeisekiRegisterMarkRace;
};

class TDenmaMarks {
public:
    TDenmaMarks(TDenmaPresenter& presenter, TDenmaView& view, TDenmaPages& pages, TDenmaMarkHooks hooks = {});

    // Each answers 0, or -999 when the mark could not be stored (reported;
    // the display stays as it was). An empty rank deletes the mark.
    int32_t RegisterMarkHorse(int32_t row, const std::string& rank, int64_t kettoTorokuBango);
    int32_t RegisterMarkKishu(int32_t kishuCode, int32_t row, const std::string& rank);
    int32_t RegisterMarkChokyoshi(int32_t chokyoshiCode, const std::string& rank);
    int32_t RegisterMarkRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate,
                             const std::string& rank);
    // The results window may reload the card from here: callers touch
    // nothing of the card after it returns.
    int32_t RegisterCurrentMarkRace(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate,
                                    const std::string& rank);

private:
    int32_t Fail(const char* operation, const std::exception& e) const;

    TDenmaPresenter& presenter_;
    TDenmaView& view_;
    TDenmaPages& pages_;
    TDenmaMarkHooks hooks_;
};
