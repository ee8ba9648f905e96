#pragma once
// The race card's deadline alarm: one entry per race of the race-key list
// whose alarm is still ahead, a 10-second tick that shows "東京11R 締切5分前"
// at the alarm minute, post-time changes from the live data, and the start of
// the live-data timer. Times come from the clock; the window's timers tick it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

struct _DenmaRaceKey;

// One alarm.
struct _TimerWork {
    TDateTime RaceDate;
    std::string KeibajoCode;
    uint8_t RaceNo = 0;
    TDateTime HassoJikoku;  // race date plus the post time
    uint8_t Active = 0;     // 1 until it fired or its minute passed
};

// What the alarm asks of the window: its two timers, the label
// lblShimekiriAlarm and status panel 2.
class TDenmaAlarmView {
public:
    virtual ~TDenmaAlarmView() = default;
    // Starts (with the interval) or stops timAlarm and timAuto.
    virtual void SetAlarmTimer(bool enabled, int intervalMs) = 0;
    virtual bool AlarmTimerActive() const = 0;
    virtual void SetAutoTimer(bool enabled, int intervalMs) = 0;
    // At left 4, or at the right end of the status bar.
    virtual void SetAlarmLabel(const std::string& text, bool rightEnd) = 0;
    virtual void SetTimerStatus(const std::string& text) = 0;
};

class TDenmaAlarm {
public:
    static constexpr int AlarmIntervalMs = 10000;

    explicit TDenmaAlarm(TDenmaAlarmView& view) : view_(view) {}

    // Stops both timers, builds the list and starts what the settings ask
    // for; nothing starts without a link control.
    void SetupTimers(const std::vector<_DenmaRaceKey>& keys);
    void MakeAlarmList(const std::vector<_DenmaRaceKey>& keys);
    void timAlarmTimer();
    void ReflectHassoJikokuChange(const std::string& keibajoCode, uint8_t raceNo, uint8_t hour, uint8_t minute,
                                  TDateTime raceDate);
    void Stop();

    const std::vector<_TimerWork>& AlarmList() const { return list_; }
    bool AlarmsFinished() const { return finished_; }
    bool Built() const { return built_; }
    // The latest post time of the list, at least the moment it was built.
    TDateTime LatestPostTime() const { return latest_; }
    // The list holds a JRA race of today or later / a NAR race of today.
    bool JraFlag() const { return jra_; }
    bool NarTodayFlag() const { return narToday_; }
    const std::string& LabelText() const { return label_; }

    // The deadline is the post time less this many minutes.
    static int32_t ShimekiriOffset(const std::string& keibajoCode);
    static TDateTime AlarmTime(const _TimerWork& entry);

private:
    void ShowLabel(const std::string& text);

    TDenmaAlarmView& view_;
    std::vector<_TimerWork> list_;
    TDateTime latest_;
    std::string label_;
    bool finished_ = false;
    bool built_ = false;
    bool jra_ = false;
    bool narToday_ = false;
};
