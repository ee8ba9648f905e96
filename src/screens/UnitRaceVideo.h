#pragma once
// Race videos of the race card and the results window. TRaceVideo is the one
// routine both windows run for a race-key entry: whether "映像表示" is
// enabled, the one-second check on the race day, and playing through
// JV-Link's racing viewer. TDenmaVideo adds what only the race card does:
// the busy guard, the regional archive page of a NAR race and the past race
// of a past-performance cell.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"

class TDenmaPresenter;

// What the video routines ask of JV-Link. An empty function is a missing
// control: not available, no video, nothing played (-1).
struct TRaceVideoLink {
    std::function<bool()> Available;
    std::function<bool(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate)> CheckRacingViewer;
    std::function<int(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate, uint8_t high)>
        PlayRacingViewer;
};

// What the video routines ask of their window: the button and the one-shot
// timer timCheckRV (1,000 ms).
class TRaceVideoView {
public:
    virtual ~TRaceVideoView() = default;
    virtual void SetVideoButtonEnabled(bool enabled) = 0;
    virtual void StartVideoTimer() = 0;
    virtual void StopVideoTimer() = 0;
};

struct TRaceVideoRace {
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    std::string GradeCode;
    TDateTime RaceDate;  // no time part
};

// The two video flags of a race-key entry.
struct TRaceVideoFlags {
    uint8_t& Asked;
    uint8_t& Available;
};

class TRaceVideo {
public:
    TRaceVideo(TRaceVideoView& view, TRaceVideoLink link) : view_(view), link_(std::move(link)) {}

    bool LinkAvailable() const { return link_.Available && link_.Available(); }

    // The button of a JRA race: settled entries keep their answer; a race
    // that cannot have a video is disabled, a past race enabled; on the race
    // day or later RacingViewerAuto leaves the button as it is and starts the
    // timer, which decides.
    void ShowState(TRaceVideoFlags flags, const TRaceVideoRace& race);
    // Asks JV-Link; without a video on the race day the entry stays unasked
    // so that the next showing asks again. Any exception enables the button.
    void Check(TRaceVideoFlags flags, const TRaceVideoRace& race);
    // timCheckRVTimer: the timer is stopped before and after the check.
    void TimerCheck(TRaceVideoFlags flags, const TRaceVideoRace& race);
    // Plays with RacingViewerHigh; the link reports its own failures.
    int Play(const std::string& keibajoCode, uint8_t raceNo, TDateTime raceDate);
    // mnuRV of a past race: JV-Link available, RacingViewerUse on and a race
    // that can have a video.
    bool MenuVisible(const std::string& keibajoCode, const std::string& gradeCode, TDateTime raceDate) const;

private:
    TRaceVideoView& view_;
    TRaceVideoLink link_;
};

// The address of the regional operator's archive page of a race: base
// (without a trailing "/") + "/archivemovie/RACEID/" + date, archive code of
// the course, meeting round, meeting day and race number. Empty when the
// course has no archive code.
std::string RaceMovieArchiveUrl(const std::string& base, TDateTime raceDate, const std::string& keibajoCode,
                                uint8_t kaiji, uint8_t nichiji, uint8_t raceNo);
// An http or https address with a host.
bool IsWebAddress(const std::string& url);

// The past race of the last right-clicked past-performance cell.
struct _RacingViewerKey {
    TDateTime RaceDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    std::string GradeCode;
};

// The race card's video services over its presenter (the shown race, its
// key entry and the busy state).
class TDenmaVideo {
public:
    TDenmaVideo(TDenmaPresenter& presenter, TRaceVideoView& view, TRaceVideoLink link);

    // Load step of a JRA race.
    void ShowRaceVideoState();
    // JRA races only: a NAR race's button opens the archive page whatever
    // JV-Link answers.
    void CheckRaceVideo();
    void timCheckRVTimer();
    void btnRacingViewerClick();
    void PlayRaceVideo();
    void OpenRaceMovieArchive();
    void actRacingViewerExecute();

    void SetRacingViewerKey(const _RacingViewerKey& key) { key_ = key; }
    const _RacingViewerKey& RacingViewerKey() const { return key_; }
    bool MenuVisible(const std::string& keibajoCode, const std::string& gradeCode, TDateTime raceDate) const {
        return video_.MenuVisible(keibajoCode, gradeCode, raceDate);
    }

private:
    TRaceVideoRace ShownRace() const;
    bool CurrentFlags(uint8_t*& asked, uint8_t*& available);

    TDenmaPresenter& presenter_;
    TRaceVideoView& view_;
    TRaceVideo video_;
    _RacingViewerKey key_;
};
