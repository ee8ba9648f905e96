/*
 * Supplies the current time, a millisecond counter and a wait through one replaceable clock. The
 * free functions at the end ask Clock(), which hands out the installed clock or else the system
 * one, so a swap with SetClock reaches their callers at once. System time is read in UTC and
 * shifted to Japan time before it becomes a TDateTime.
 */
#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/UiServices.h"

namespace {
TSystemClock gSystemClock;
TClock* gClock = nullptr;

constexpr int kJapanStandardOffset = 9 * 3600;
}  // namespace

int JapanUtcOffsetSeconds(int64_t unixSeconds) {
    // Read once: the zone does not change while the program runs.
    static const QTimeZone tokyo(QByteArray("Asia/Tokyo"));
    if (!tokyo.isValid()) return kJapanStandardOffset;
    return tokyo.offsetFromUtc(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC));
}

TDateTime JapanDateTimeOf(int64_t unixSeconds, int msec) {
    // The offset is added first and the sum broken down as if it were UTC, so the machine's own
    // zone plays no part: second 0 gives 32400, which is 09:00 on 1970-01-01.
    const std::time_t t = static_cast<std::time_t>(unixSeconds + JapanUtcOffsetSeconds(unixSeconds));
    std::tm jst{};
    gmtime_r(&t, &jst);
    return EncodeDateTime(jst.tm_year + 1900, jst.tm_mon + 1, jst.tm_mday, jst.tm_hour, jst.tm_min, jst.tm_sec, msec);
}

// Race data are in Japan time, so the program runs on it whatever zone the
// machine is set to.
TDateTime TSystemClock::Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return JapanDateTimeOf(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

uint64_t TSystemClock::TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void TSystemClock::Wait(int ms) {
    // Sleeps in slices of at most 10 ms so events are handled in between; a wait of 0 or less
    // still pumps once.
    uint64_t end = TickCount() + static_cast<uint64_t>(ms > 0 ? ms : 0);
    do {
        UiServices().ProcessMessages();
        uint64_t now = TickCount();
        if (now >= end) break;
        uint64_t step = std::min<uint64_t>(end - now, 10);
        timespec ts{0, static_cast<long>(step * 1000000)};
        nanosleep(&ts, nullptr);
    } while (true);
}

TShiftedClock::TShiftedClock(TDateTime today) {
    // Both sides are whole days, and rounding keeps a tiny floating-point error from losing a day.
    Days = static_cast<int>(std::llround(DateOf(today).Value - DateOf(TSystemClock::Now()).Value));
}

TDateTime TShiftedClock::Now() { return IncDay(TSystemClock::Now(), Days); }

bool ClockDayFromEnvironment(TDateTime& day) {
    const char* text = std::getenv("QVVALMOR_TODAY");
    if (!text || std::strlen(text) != 10 || text[4] != '-' || text[7] != '-') return false;
    return TryStrToDate(text, day);
}

void TFixedClock::Wait(int ms) {
    ++Waits;
    Advance(ms);
    UiServices().ProcessMessages();
}

void TFixedClock::Advance(int64_t ms) {
    Current = IncMilliSecond(Current, ms);
    Ticks += static_cast<uint64_t>(ms);
}

TClock& Clock() { return gClock ? *gClock : gSystemClock; }
void SetClock(TClock* clock) { gClock = clock; }

TDateTime Now() { return Clock().Now(); }
TDateTime Date() { return DateOf(Clock().Now()); }
void WaitMs(int ms) { Clock().Wait(ms); }
