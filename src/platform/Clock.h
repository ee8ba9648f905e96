#pragma once
// The one source of time. Production uses the system clock, in Japan time
// whatever the machine's zone; tests install a fixed clock and move it by
// hand, so nothing sleeps in a test.
#include <cstdint>

#include "platform/DateTime.h"

// The offset of Japan time (Asia/Tokyo) from UTC at a moment, in seconds;
// +09:00 where the machine has no time-zone data (Japan keeps no summer time).
int JapanUtcOffsetSeconds(int64_t unixSeconds);
// The Japan time of a moment given in seconds since 1970-01-01 UTC.
TDateTime JapanDateTimeOf(int64_t unixSeconds, int msec = 0);

class TClock {
public:
    virtual ~TClock() = default;
    virtual TDateTime Now() = 0;
    // Milliseconds from an arbitrary start, never going back.
    virtual uint64_t TickCount() = 0;
    // Waits while keeping windows alive (pending events are processed).
    virtual void Wait(int ms) = 0;
};

class TSystemClock : public TClock {
public:
    TDateTime Now() override;
    uint64_t TickCount() override;
    void Wait(int ms) override;
};

// The system clock moved to another calendar day, the time of day running
// as it does: under the run command the embedded demo race day is today, so
// its races can be fetched, downloaded and voted as a race day's are.
class TShiftedClock : public TSystemClock {
public:
    explicit TShiftedClock(TDateTime today);
    TDateTime Now() override;

private:
    int Days = 0;
};

// The day named by QVVALMOR_TODAY ("yyyy-mm-dd"); false when it is unset or
// not a date.
bool ClockDayFromEnvironment(TDateTime& day);

class TFixedClock : public TClock {
public:
    explicit TFixedClock(TDateTime start = TDateTime(0.0)) : Current(start) {}
    TDateTime Current;
    uint64_t Ticks = 0;
    int Waits = 0;  // how many waits were asked for

    TDateTime Now() override { return Current; }
    uint64_t TickCount() override { return Ticks; }
    // Advances time by ms and pumps once.
    void Wait(int ms) override;
    void Advance(int64_t ms);
};

TClock& Clock();
// Installs a clock (not owned); nullptr restores the system clock.
void SetClock(TClock* clock);

TDateTime Now();
TDateTime Date();  // today, no time part
// Pumping wait through the installed clock.
void WaitMs(int ms);
