// The race card's deadline alarm on a fixed clock: the alarm minutes, the
// label, the sound, the timers it starts and the live post-time changes.
#include <gtest/gtest.h>

#include "../race/RaceLogSupport.h"
#include "AppFixture.h"
#include "screens/ClassDenmaAlarm.h"
#include "screens/ClassDenmaPresenter.h"

namespace {

const TDateTime kDay = EncodeDate(2024, 6, 2);

class TFakeAlarmView : public TDenmaAlarmView {
public:
    bool AlarmOn = false, AutoOn = false, RightEnd = false;
    int AlarmInterval = 0, AutoInterval = 0, AlarmStarts = 0;
    std::string Label = "(untouched)", Status = "(untouched)";

    void SetAlarmTimer(bool enabled, int intervalMs) override {
        AlarmOn = enabled;
        if (enabled) {
            AlarmInterval = intervalMs;
            ++AlarmStarts;
        }
    }
    bool AlarmTimerActive() const override { return AlarmOn; }
    void SetAutoTimer(bool enabled, int intervalMs) override {
        AutoOn = enabled;
        if (enabled) AutoInterval = intervalMs;
    }
    void SetAlarmLabel(const std::string& text, bool rightEnd) override {
        Label = text;
        RightEnd = rightEnd;
    }
    void SetTimerStatus(const std::string& text) override { Status = text; }
};

_DenmaRaceKey Key(const std::string& course, const std::string& post, uint8_t raceNo = 11, TDateTime day = kDay) {
    _DenmaRaceKey k;
    k.KeibajoCode = course;
    k.HassoJikoku = post;
    k.RaceNo = raceNo;
    k.RaceDate = day;
    return k;
}

class DenmaAlarm : public TAppFixture {
protected:
    DenmaAlarm() {
        Log->SetShowDialog(false);
        Config->JVLinkEnabled = true;
        Config->DenmaShimekiriAlarm = true;
        At(9, 0);
    }
    void At(int hour, int minute, int second = 0) {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, hour, minute, second);
    }
    // A tick of timAlarm at hh:mm:ss, as the window's timer runs it.
    std::string TickAt(int hour, int minute, int second) {
        At(hour, minute, second);
        if (View.AlarmOn) Alarm.timAlarmTimer();
        return View.Label;
    }

    TFakeAlarmView View;
    TDenmaAlarm Alarm{View};
};

TEST_F(DenmaAlarm, AlarmMinuteOfJraAndNarRaces) {
    struct Case {
        const char* Course;
        int Hun;
        int Hour, Minute;  // the alarm minute
        const char* Text;
    };
    const Case cases[] = {{"05", 5, 15, 34, "東京11R 締切5分前"},
                          {"44", 5, 15, 33, "大井11R 締切5分前"},
                          {"08", 10, 15, 29, "京都11R 締切10分前"},
                          {"30", 3, 15, 35, "門別11R 締切3分前"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Config->DenmaShimekiriAlarmHun = static_cast<uint8_t>(c.Hun);
        At(9, 0);
        Alarm.SetupTimers({Key(c.Course, "1540")});
        ASSERT_EQ(Alarm.AlarmList().size(), 1u);
        EXPECT_TRUE(View.AlarmOn);
        EXPECT_EQ(View.AlarmInterval, 10000);
        // The tick before the minute shows nothing, any tick within it the text.
        EXPECT_EQ(TickAt(c.Hour, c.Minute - 1, 59), "");
        EXPECT_EQ(TickAt(c.Hour, c.Minute, 9), c.Text);
        EXPECT_FALSE(View.RightEnd);
        // Shown for one tick; then the timer stops itself.
        EXPECT_EQ(TickAt(c.Hour, c.Minute, 19), "");
        EXPECT_TRUE(Alarm.AlarmsFinished());
        EXPECT_EQ(TickAt(c.Hour, c.Minute, 29), "");
        EXPECT_FALSE(View.AlarmOn);
    }
    EXPECT_TRUE(Ui.Sounds.empty());
}

TEST_F(DenmaAlarm, AlarmsOfOneMinuteShareTheLabel) {
    Config->TekichuRitsuChoseiOption = 1;
    Alarm.SetupTimers({Key("05", "1540"), Key("44", "1541", 10), Key("08", "1545")});
    ASSERT_EQ(Alarm.AlarmList().size(), 3u);
    EXPECT_EQ(TickAt(15, 34, 5), "東京11R 締切5分前 大井10R 締切5分前");
    EXPECT_TRUE(View.RightEnd);
    EXPECT_EQ(TickAt(15, 34, 15), "");
    EXPECT_FALSE(Alarm.AlarmsFinished());  // 京都 is still ahead
    EXPECT_EQ(TickAt(15, 39, 0), "京都11R 締切5分前");
}

TEST_F(DenmaAlarm, OnlyAlarmsStillAheadAreListed) {
    At(15, 35);
    // Yesterday's race, a race whose alarm minute has begun, and one ahead.
    Alarm.SetupTimers({Key("05", "1600", 12, IncDay(kDay, -1)), Key("05", "1540"), Key("05", "1550", 12)});
    ASSERT_EQ(Alarm.AlarmList().size(), 1u);
    EXPECT_EQ(Alarm.AlarmList()[0].RaceNo, 12);
    EXPECT_EQ(Alarm.LatestPostTime(), EncodeDateTime(2024, 6, 2, 15, 50, 0));
    EXPECT_TRUE(View.AlarmOn);
    // Only past races: no alarm, the timer off; the latest post time is now.
    View.AlarmOn = true;
    Alarm.SetupTimers({Key("05", "1530"), Key("05", "1000", 1)});
    EXPECT_TRUE(Alarm.AlarmList().empty());
    EXPECT_FALSE(View.AlarmOn);
    EXPECT_EQ(Alarm.LatestPostTime(), FixedClock.Current);
    // The alarm setting off leaves timAlarm stopped whatever the list holds.
    Config->DenmaShimekiriAlarm = false;
    Alarm.SetupTimers({Key("05", "1600", 12)});
    EXPECT_EQ(Alarm.AlarmList().size(), 1u);
    EXPECT_FALSE(View.AlarmOn);
}

TEST_F(DenmaAlarm, NoLinkControlStartsNoTimer) {
    Config->JVLinkEnabled = false;
    Config->NVLinkEnabled = false;
    Config->DenmaTimerAuto = true;
    View.AlarmOn = View.AutoOn = true;
    Alarm.SetupTimers({Key("05", "1540")});
    EXPECT_FALSE(View.AlarmOn);
    EXPECT_FALSE(View.AutoOn);
    EXPECT_TRUE(Alarm.AlarmList().empty());
    EXPECT_EQ(View.Status, "");
    EXPECT_EQ(View.Label, "");
    // NV-Link alone is enough.
    Config->NVLinkEnabled = true;
    Alarm.SetupTimers({Key("05", "1540")});
    EXPECT_TRUE(View.AlarmOn);
    EXPECT_TRUE(View.AutoOn);
}

TEST_F(DenmaAlarm, SoundPlaysOnlyWhenTheFileExists) {
    const std::string wav = Home.Path().string() + "/alarm.wav";
    Config->DenmaShimekiriAlarmWavFileName = wav;
    Alarm.SetupTimers({Key("05", "1540"), Key("05", "1550", 12)});
    EXPECT_EQ(TickAt(15, 34, 0), "東京11R 締切5分前");
    EXPECT_TRUE(Ui.Sounds.empty());
    WriteFileBytes(wav, "RIFF");
    EXPECT_EQ(TickAt(15, 44, 0), "東京12R 締切5分前");
    ASSERT_EQ(Ui.Sounds.size(), 1u);
    EXPECT_EQ(Ui.Sounds[0], wav);
}

TEST_F(DenmaAlarm, LiveTimerStartsForTodaysRaces) {
    Config->DenmaTimerAuto = true;
    Config->DenmaTimerAutoHun = 3;
    struct Case {
        const char* Course;
        TDateTime Day;
        bool Starts;
    };
    // JRA today or later; NAR only today.
    const Case cases[] = {{"05", kDay, true},
                          {"05", IncDay(kDay), true},
                          {"44", kDay, true},
                          {"44", IncDay(kDay), false},
                          {"05", IncDay(kDay, -1), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Course) + " " + DateToStr(c.Day));
        TDenmaAlarm alarm(View);  // the flags last as long as the window
        View.AutoOn = false;
        alarm.SetupTimers({Key(c.Course, "1540", 11, c.Day)});
        EXPECT_EQ(View.AutoOn, c.Starts);
        EXPECT_EQ(View.Status, c.Starts ? "ﾀｲﾏｰ稼働" : "");
        EXPECT_EQ(View.AutoInterval, c.Starts ? 180000 : 0);
        View.AutoInterval = 0;
    }
}

TEST_F(DenmaAlarm, PostTimeChangesMoveTheAlarm) {
    Alarm.SetupTimers({Key("05", "1540"), Key("05", "1500", 10)});
    // A change for a race the list does not hold changes nothing.
    Alarm.ReflectHassoJikokuChange("05", 9, 16, 30, kDay);
    EXPECT_EQ(Alarm.LatestPostTime(), EncodeDateTime(2024, 6, 2, 15, 40, 0));
    EXPECT_EQ(TickAt(14, 54, 0), "東京10R 締切5分前");
    // The fired race moved later is active again and fires at its new minute.
    At(14, 55);
    Alarm.ReflectHassoJikokuChange("05", 10, 15, 10, kDay);
    EXPECT_EQ(Alarm.AlarmList()[1].Active, 1);
    EXPECT_EQ(TickAt(15, 4, 0), "東京10R 締切5分前");
    // 11R moved later: the latest post time follows.
    Alarm.ReflectHassoJikokuChange("05", 11, 16, 0, kDay);
    EXPECT_EQ(Alarm.LatestPostTime(), EncodeDateTime(2024, 6, 2, 16, 0, 0));
    EXPECT_EQ(TickAt(15, 34, 0), "");
    EXPECT_EQ(TickAt(15, 54, 0), "東京11R 締切5分前");
    EXPECT_EQ(TickAt(15, 54, 10), "");
    EXPECT_EQ(TickAt(15, 54, 20), "");
    EXPECT_FALSE(View.AlarmOn);
    // After the timer stopped, a race moved later restarts it.
    At(15, 56);
    const int starts = View.AlarmStarts;
    Alarm.ReflectHassoJikokuChange("05", 11, 16, 5, kDay);
    EXPECT_TRUE(View.AlarmOn);
    EXPECT_EQ(View.AlarmStarts, starts + 1);
    EXPECT_EQ(TickAt(15, 59, 0), "東京11R 締切5分前");
    // Moved to a time whose alarm has passed: inactive, no restart.
    EXPECT_EQ(TickAt(15, 59, 10), "");
    EXPECT_EQ(TickAt(15, 59, 20), "");
    EXPECT_FALSE(View.AlarmOn);
    Alarm.ReflectHassoJikokuChange("05", 11, 16, 3, kDay);
    EXPECT_EQ(Alarm.AlarmList()[0].Active, 0);
    EXPECT_FALSE(View.AlarmOn);
    // Past the latest post time nothing changes any more.
    At(16, 6);
    Alarm.ReflectHassoJikokuChange("05", 11, 17, 0, kDay);
    EXPECT_EQ(Alarm.LatestPostTime(), EncodeDateTime(2024, 6, 2, 16, 5, 0));
    EXPECT_FALSE(View.AlarmOn);
}

TEST_F(DenmaAlarm, PostTimeNotANumberSkipsOnlyThatRace) {
    Alarm.SetupTimers({Key("05", "1x40"), Key("05", "1550", 12), Key("05", "", 1)});
    ASSERT_EQ(Alarm.AlarmList().size(), 1u);
    EXPECT_EQ(Alarm.AlarmList()[0].RaceNo, 12);
    EXPECT_TRUE(View.AlarmOn);
    const std::vector<std::string> errors = ErrorEntries(*Log);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("出馬表 - タイマー初期設定"), std::string::npos);
    EXPECT_NE(errors[0].find("レース番号 = 11"), std::string::npos);
    EXPECT_EQ(TickAt(15, 44, 0), "東京12R 締切5分前");
}

TEST_F(DenmaAlarm, NewListAfterAllAlarmsFinishedStartsAgain) {
    Alarm.SetupTimers({Key("05", "1540")});
    EXPECT_EQ(TickAt(15, 34, 0), "東京11R 締切5分前");
    EXPECT_EQ(TickAt(15, 34, 10), "");
    EXPECT_EQ(TickAt(15, 34, 20), "");
    EXPECT_FALSE(View.AlarmOn);
    At(15, 35);
    Alarm.SetupTimers({Key("08", "1600", 12)});
    EXPECT_TRUE(View.AlarmOn);
    EXPECT_FALSE(Alarm.AlarmsFinished());
    EXPECT_EQ(TickAt(15, 54, 0), "京都12R 締切5分前");
}

}  // namespace
