#include "platform/Clock.h"

// <chrono> cannot be used: it holds a literal that CP932 cannot encode.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/UiServices.h"

namespace {
TSystemClock gSystemClock;
TClock* gClock = nullptr;
}  // namespace

TDateTime TSystemClock::Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    int ms = static_cast<int>(ts.tv_nsec / 1000000);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, ms);
}

uint64_t TSystemClock::TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void TSystemClock::Wait(int ms) {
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
