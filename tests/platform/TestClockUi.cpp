/*
 * Checks the clock, message-box, busy-cursor and mail-date code and the sound player. Tests on the
 * ClockUi fixture use its fixed clock and scripted answers; the ClockUiDefaults tests run without
 * it, on the default services or on objects they build themselves. Two tests change the process
 * environment, QVVALMOR_TODAY and TZ, and must restore or unset it, because later tests in the
 * same process read it too. The player test starts real child processes and follows them by
 * process id.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "TestSupport.h"
#include "platform/Files.h"
#include "platform/MailMessage.h"
#include "platform/UiServicesQt.h"

using ClockUi = TUiClockFixture;

TEST_F(ClockUi, FixedClockWaitsWithoutSleepingAndPumps) {
    TDateTime start = Now();
    WaitMs(1500);
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", Now()), "10:00:01.500");
    EXPECT_EQ(Date(), DateOf(start));
    // One wait pumps once, however long it is.
    EXPECT_EQ(Ui.Pumps, 1);
    EXPECT_EQ(FixedClock.Waits, 1);
}

TEST_F(ClockUi, ScriptedBoxesAnswerFromTheQueueThenWithTheDefault) {
    // One answer is queued, so the first box uses it up. The second falls back to button index 1
    // of Yes/No, which is No, and the third, given no index, to the first button, OK.
    Ui.Answers.push_back(TMsgResult::No);
    EXPECT_EQ(UiServices().MessageBox("q1", "c", TMsgIcon::Question, TMsgButtons::YesNo), TMsgResult::No);
    EXPECT_EQ(UiServices().MessageBox("q2", "c", TMsgIcon::Question, TMsgButtons::YesNo, 1), TMsgResult::No);
    EXPECT_EQ(UiServices().MessageBox("q3", "c", TMsgIcon::Question, TMsgButtons::OKCancel), TMsgResult::OK);
    ASSERT_EQ(Ui.Boxes.size(), 3u);
    EXPECT_EQ(Ui.Boxes[0].Text, "q1");
    {
        TBusyCursor busy;
        EXPECT_EQ(Ui.BusyDepth, 1);
    }
    EXPECT_EQ(Ui.BusyDepth, 0);
}

TEST(ClockUiDefaults, SystemClockAndSilentUi) {
    TDateTime a = Now();
    EXPECT_GT(a.Value, EncodeDate(2020, 1, 1).Value);
    EXPECT_EQ(UiServices().MessageBox("x", "y", TMsgIcon::None, TMsgButtons::YesNoCancel, 2), TMsgResult::Cancel);
}

TEST(ClockUiDefaults, ShiftedClockRunsOnTheNamedDayAtTheTimeOfDay) {
    TDateTime day;
    const struct {
        const char* Text;
        bool Ok;
    } cases[] = {{"2024-06-02", true}, {"2024/06/02", false}, {"", false}, {"2024-02-30", false}, {"2024-6-2", false}};
    // Just a zero-padded yyyy-mm-dd of a real day passes; February 2024 ends on the 29th.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        setenv("QVVALMOR_TODAY", c.Text, 1);
        EXPECT_EQ(ClockDayFromEnvironment(day), c.Ok);
    }
    unsetenv("QVVALMOR_TODAY");
    EXPECT_FALSE(ClockDayFromEnvironment(day));

    TSystemClock system;
    TShiftedClock shifted(EncodeDate(2024, 6, 2));
    // The shifted reading is taken between two system readings, so its time of day must lie
    // between theirs. The slack of 1e-9 day is about 0.09 ms, for floating-point rounding.
    const TDateTime before = system.Now();
    const TDateTime now = shifted.Now();
    const TDateTime after = system.Now();
    EXPECT_EQ(DateOf(now), EncodeDate(2024, 6, 2));
    // The time of day is the system's (unless midnight passed in between).
    if (DateOf(before) == DateOf(after)) {
        EXPECT_GE(TimeOf(now).Value, TimeOf(before).Value - 1e-9);
        EXPECT_LE(TimeOf(now).Value, TimeOf(after).Value + 1e-9);
    }
}

namespace {

// Sets the process's zone for the scope and puts the old one back.
class TZoneScope {
public:
    explicit TZoneScope(const char* zone) {
        // Copied, because setenv may invalidate the pointer getenv gave. An empty optional means
        // TZ was unset, which differs from set to empty.
        if (const char* old = std::getenv("TZ")) Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TZoneScope() {
        if (Old)
            setenv("TZ", Old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> Old;
};

// UTC seconds as Japan time, with the nine hours added by hand.
TDateTime NineHoursAhead(time_t utc, long nsec) {
    // Shifting before the UTC breakdown keeps the machine's zone out and carries the date:
    // 23:59:59 on 31 December becomes 08:59:59 on 1 January.
    const time_t t = utc + 9 * 3600;
    std::tm p{};
    gmtime_r(&t, &p);
    return EncodeDateTime(p.tm_year + 1900, p.tm_mon + 1, p.tm_mday, p.tm_hour, p.tm_min, p.tm_sec,
                          static_cast<int>(nsec / 1000000));
}

}  // namespace

TEST(ClockUiDefaults, SystemClockKeepsJapanTimeWhateverTheMachineZone) {
    for (const char* zone : {"UTC", "America/New_York", "Europe/London", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        TZoneScope scope(zone);
        TSystemClock clock;
        timespec before{}, after{};
        clock_gettime(CLOCK_REALTIME, &before);
        const TDateTime now = clock.Now();
        clock_gettime(CLOCK_REALTIME, &after);
        EXPECT_GE(now.Value, NineHoursAhead(before.tv_sec, before.tv_nsec).Value - 1e-9);
        EXPECT_LE(now.Value, NineHoursAhead(after.tv_sec, after.tv_nsec).Value + 1e-9);

        // 2024-06-02 01:31:05 UTC, in winter as in summer.
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss", JapanDateTimeOf(1717291865)), "2024/06/02 10:31:05");
        EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss", JapanDateTimeOf(1735689599)), "2025/01/01 08:59:59");
        EXPECT_EQ(JapanUtcOffsetSeconds(1717291865), 9 * 3600);
        EXPECT_EQ(MailDateText(EncodeDateTime(2024, 6, 2, 10, 31, 5)), "Sun, 02 Jun 2024 10:31:05 +0900");
        EXPECT_EQ(MailDateText(EncodeDateTime(2024, 12, 31, 23, 59, 59)), "Tue, 31 Dec 2024 23:59:59 +0900");
    }
}

TEST(ClockUiDefaults, QtServicesPumpWithoutAWindow) {
    TUiServicesQt ui;
    ui.ProcessMessages();
    ui.SetBusyCursor(true);
    ui.SetBusyCursor(false);
    SUCCEED();
}

TEST(WavePlayer, ANewSoundStopsTheOneStillPlayingAndAMissingFilePlaysNothing) {
    TTempDir dir;
    std::string a = dir.Dir() + "a.wav", b = dir.Dir() + "b.wav";
    WriteFileBytes(ToPath(a), "RIFF");
    WriteFileBytes(ToPath(b), "RIFF");
    // A stand-in player that lasts until it is stopped.
    TWavePlayer player(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 60"), QStringLiteral("sh")});
    // Play appends the path as the script's unused $1. Through exec the process id is that of
    // sleep itself, not of a shell around it.
    player.Play(a);
    ASSERT_NE(player.Current(), nullptr);
    ASSERT_TRUE(player.Current()->waitForStarted());
    EXPECT_EQ(player.Current()->arguments().last(), QString::fromStdString(a));
    qint64 first = player.Current()->processId();
    player.Play(b);
    // Signal 0 only asks whether the process exists. A killed child not yet waited for would still
    // count as existing.
    EXPECT_NE(::kill(static_cast<pid_t>(first), 0), 0);  // stopped and reaped
    ASSERT_NE(player.Current(), nullptr);
    EXPECT_EQ(player.Current()->arguments().last(), QString::fromStdString(b));
    ASSERT_TRUE(player.Current()->waitForStarted());
    player.Play(dir.Dir() + "missing.wav");
    // The second sound was stopped as well.
    EXPECT_EQ(player.Current(), nullptr);
}
