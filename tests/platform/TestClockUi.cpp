#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>

#include "TestSupport.h"
#include "platform/Files.h"
#include "platform/UiServicesQt.h"

using ClockUi = TUiClockFixture;

TEST_F(ClockUi, FixedClockWaitsWithoutSleepingAndPumps) {
    TDateTime start = Now();
    WaitMs(1500);
    EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", Now()), "10:00:01.500");
    EXPECT_EQ(Date(), DateOf(start));
    EXPECT_EQ(Ui.Pumps, 1);
    EXPECT_EQ(FixedClock.Waits, 1);
}

TEST_F(ClockUi, ScriptedBoxesAnswerFromTheQueueThenWithTheDefault) {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        setenv("QVVALMOR_TODAY", c.Text, 1);
        EXPECT_EQ(ClockDayFromEnvironment(day), c.Ok);
    }
    unsetenv("QVVALMOR_TODAY");
    EXPECT_FALSE(ClockDayFromEnvironment(day));

    TSystemClock system;
    TShiftedClock shifted(EncodeDate(2024, 6, 2));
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
    player.Play(a);
    ASSERT_NE(player.Current(), nullptr);
    ASSERT_TRUE(player.Current()->waitForStarted());
    EXPECT_EQ(player.Current()->arguments().last(), QString::fromStdString(a));
    qint64 first = player.Current()->processId();
    player.Play(b);
    EXPECT_NE(::kill(static_cast<pid_t>(first), 0), 0);  // stopped and reaped
    ASSERT_NE(player.Current(), nullptr);
    EXPECT_EQ(player.Current()->arguments().last(), QString::fromStdString(b));
    ASSERT_TRUE(player.Current()->waitForStarted());
    player.Play(dir.Dir() + "missing.wav");
    EXPECT_EQ(player.Current(), nullptr);
}
