// Race videos: the one state routine of both race windows over a scripted
// JV-Link and a fixed clock, and the race card's play, archive and
// past-race services on the demo days.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "DenmaTestSupport.h"
#include "ScreensTestSupport.h"
#include "race/ClassRace.h"
#include "screens/UnitRaceVideo.h"

namespace {

// Drives the video state routine with a view and a link that record what they are told, so the
// tests can read the outcome from the button, the timer and the call counts. A race's asked and
// available bytes belong to the caller: the first tests keep them as locals and hand them from
// call to call, while the race card tests find them in the presenter's race keys. Showing a race
// either settles the button or starts the timer, and the timer's check then asks the link. Both
// fixtures set the clock to 09:30 on this day, which makes its races today's.
const TDateTime kToday = EncodeDate(2024, 6, 2);

// The video button and timer of a window.
class TFakeVideoView : public TRaceVideoView {
public:
    std::optional<bool> Button;  // unset: never touched
    bool TimerRunning = false;
    // Counts calls, not changes: stopping a timer that is not running counts too, so a test can
    // tell that a stop was requested whatever the timer's state.
    int VideoTimerStops = 0;
    void SetVideoButtonEnabled(bool enabled) override { Button = enabled; }
    void StartVideoTimer() override { TimerRunning = true; }
    void StopVideoTimer() override {
        TimerRunning = false;
        ++VideoTimerStops;
    }
};

// JV-Link as the video routines see it.
struct TFakeLink {
    bool Installed = true;
    bool Video = false;
    bool Throw = false;
    int Checks = 0;
    std::vector<std::string> Plays;  // course, race, date, high
    // Runs inside the play call, before the play is recorded, so a test can look at the card's
    // state while a video is being started.
    std::function<void()> DuringPlay;

    // The lambdas keep this object's address and read its fields at each call. A test can
    // therefore change Installed, Video or Throw after the routine was built, but the object must
    // stay in place for as long as the link is used.
    TRaceVideoLink Link() {
        TRaceVideoLink l;
        l.Available = [this] { return Installed; };
        l.CheckRacingViewer = [this](const std::string&, uint8_t, TDateTime) {
            // Counted before the throw, so a check that fails still shows up in Checks.
            ++Checks;
            if (Throw) throw std::runtime_error("viewer");
            return Video;
        };
        l.PlayRacingViewer = [this](const std::string& code, uint8_t no, TDateTime date, uint8_t high) {
            if (DuringPlay) DuringPlay();
            Plays.push_back(code + " " + std::to_string(no) + " " + FormatDateTime("yyyymmdd", date) + " " +
                            std::to_string(high));
            return 0;
        };
        return l;
    }
};

class RaceVideo : public TAppFixture {
protected:
    RaceVideo() {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 30, 0);
        Config->RacingViewerUse = true;
    }
    TFakeVideoView View;
    TFakeLink Jv;
    // Declared last because its initialiser uses View and Jv, which must exist by then. The config
    // is set afterwards in the constructor's body and changed between calls by the tests, so its
    // values have to be read when a routine runs.
    TRaceVideo Video{View, Jv.Link()};
};

TEST_F(RaceVideo, ButtonStateOfAJraRace) {
    struct Row {
        const char* Name;
        bool Use, Installed, Auto;
        const char* Grade;
        TDateTime Date;
        uint8_t Asked, Available;          // the entry before
        std::optional<bool> Button;        // unset: left as the switch set it
        bool Timer;
        uint8_t AskedAfter, AvailableAfter;
    };
    const TDateTime y2001 = EncodeDate(2001, 5, 6), past = EncodeDate(2024, 5, 26);
    // A switched-off viewer leaves the entry at 0/0, while a machine without JV-Link settles it at
    // 1/0. Today's race with the automatic check also stays at 0/0, as the timer takes over; with
    // it off, 1/1 is taken without asking. In the last row the stored 1/1 enables the button
    // although Installed is false: a settled entry wins over a new look at the link.
    const std::vector<Row> rows = {
        {"use off", false, true, false, "A", past, 0, 0, false, false, 0, 0},
        {"no JV-Link", true, false, false, "A", past, 0, 0, false, false, 1, 0},
        {"2001 without grade", true, true, false, " ", y2001, 0, 0, false, false, 1, 0},
        {"2001 graded", true, true, false, "A", y2001, 0, 0, true, false, 1, 1},
        {"past race", true, true, true, " ", past, 0, 0, true, false, 1, 1},
        {"today, auto", true, true, true, " ", kToday, 0, 0, std::nullopt, true, 0, 0},
        {"today, auto off", true, true, false, " ", kToday, 0, 0, true, false, 1, 1},
        {"asked, none", true, true, true, " ", kToday, 1, 0, false, false, 1, 0},
        {"asked, available", true, false, true, " ", kToday, 1, 1, true, false, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        Config->RacingViewerUse = r.Use;
        Config->RacingViewerAuto = r.Auto;
        Jv.Installed = r.Installed;
        // A fresh view makes Button unset again; a value left by the row before would hide that
        // the "today, auto" row does not touch it.
        View = TFakeVideoView();
        uint8_t asked = r.Asked, available = r.Available;
        // The braces bind the two locals by reference, so the values checked below are what the
        // routine wrote back.
        Video.ShowState({asked, available}, {"05", 11, r.Grade, r.Date});
        EXPECT_EQ(View.Button, r.Button);
        EXPECT_EQ(View.TimerRunning, r.Timer);
        EXPECT_EQ(asked, r.AskedAfter);
        EXPECT_EQ(available, r.AvailableAfter);
    }
    EXPECT_EQ(Jv.Checks, 0);  // only the timer asks
}

TEST_F(RaceVideo, OneSecondCheckOnTheRaceDay) {
    Config->RacingViewerAuto = true;
    uint8_t asked = 0, available = 0;
    const TRaceVideoRace race{"05", 11, " ", kToday};
    Video.ShowState({asked, available}, race);
    ASSERT_TRUE(View.TimerRunning);
    EXPECT_FALSE(View.Button.has_value());

    // No video yet: disabled, and the next showing asks again.
    View.VideoTimerStops = 0;
    Video.TimerCheck({asked, available}, race);
    EXPECT_EQ(View.Button, false);
    EXPECT_FALSE(View.TimerRunning);
    // One tick stops the timer twice; the second stop finds it already stopped but is counted all
    // the same.
    EXPECT_EQ(View.VideoTimerStops, 2);
    // On the race day a "no" is not final: the entry stays at 0, so the next showing starts the
    // timer instead of taking the "asked, none" way of the table above.
    EXPECT_EQ(asked, 0);
    Video.ShowState({asked, available}, race);
    EXPECT_TRUE(View.TimerRunning);

    // The video came: settled for the list.
    Jv.Video = true;
    Video.TimerCheck({asked, available}, race);
    EXPECT_EQ(View.Button, true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(available, 1);
    // The new view forgets the button, so the state checked next comes from ShowState and the
    // stored 1/1 alone.
    View = TFakeVideoView();
    Video.ShowState({asked, available}, race);
    EXPECT_EQ(View.Button, true);
    EXPECT_FALSE(View.TimerRunning);
    // One for each TimerCheck call; the three showings asked nothing.
    EXPECT_EQ(Jv.Checks, 2);

    // Another day without a video is settled as none.
    Jv.Video = false;
    // A second pair is needed because the first is already settled at 1/1. The date is a week
    // after the fixed clock's day, so the "no" is stored as 1/0 rather than left open.
    uint8_t asked2 = 0, available2 = 0;
    Video.Check({asked2, available2}, {"05", 11, " ", EncodeDate(2024, 6, 9)});
    EXPECT_EQ(asked2, 1);
    EXPECT_EQ(available2, 0);
}

TEST_F(RaceVideo, ExceptionInTheCheckEnablesTheButton) {
    Jv.Throw = true;
    uint8_t asked = 0, available = 0;
    // Set by hand, as no showing came before: the timer must end up stopped even though the link
    // throws. The exception stays inside the routine and counts as "available", so the user can
    // still try the video.
    View.TimerRunning = true;
    Video.TimerCheck({asked, available}, {"05", 11, " ", kToday});
    EXPECT_EQ(View.Button, true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(available, 1);
    EXPECT_FALSE(View.TimerRunning);
}

// The live timer, the fetch buttons and the race list ask too: with the
// viewer link switched off nothing is asked and the button stays off.
TEST_F(RaceVideo, CheckWithTheViewerOff) {
    Config->RacingViewerUse = false;
    uint8_t asked = 0, available = 0;
    // Starts enabled, so the false below must come from Check itself. The entry stays at 0, which
    // leaves the race open for asking once the viewer is switched on again.
    View.Button = true;
    Video.Check({asked, available}, {"05", 11, " ", kToday});
    EXPECT_EQ(View.Button, false);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Jv.Checks, 0);
}

TEST_F(RaceVideo, PastRaceMenuItem) {
    const TDateTime y2001 = EncodeDate(2001, 5, 6);
    EXPECT_TRUE(Video.MenuVisible("05", " ", EncodeDate(2024, 5, 26)));
    EXPECT_FALSE(Video.MenuVisible("05", " ", y2001));
    EXPECT_TRUE(Video.MenuVisible("05", "B", y2001));
    Config->RacingViewerUse = false;
    EXPECT_FALSE(Video.MenuVisible("05", "B", y2001));
    // Switched on again so that the last false is due to Installed alone.
    Config->RacingViewerUse = true;
    Jv.Installed = false;
    EXPECT_FALSE(Video.MenuVisible("05", "B", y2001));
}

TEST(RaceMovieArchive, AddressOfTheArchivePage) {
    const TDateTime day = EncodeDate(2024, 6, 3);
    // The number joins the day, a four-digit code for the course, then meeting, day and race with
    // two digits each: 20240603, 2015 for course 44, 03, 01, 11. The base address gives the same
    // result with or without its closing slash, and a course without a code, such as 99, gives an
    // empty address.
    EXPECT_EQ(RaceMovieArchiveUrl("https://archive.example/", day, "44", 3, 1, 11),
              "https://archive.example/archivemovie/RACEID/202406032015030111");
    EXPECT_EQ(RaceMovieArchiveUrl("https://archive.example", day, "30", 12, 5, 1),
              "https://archive.example/archivemovie/RACEID/202406033601120501");
    EXPECT_EQ(RaceMovieArchiveUrl("https://archive.example", day, "99", 1, 1, 1), "");
    // The scheme is matched regardless of case. An address needs http or https and a host, and a
    // blank in it is refused.
    for (const char* good : {"https://a.example", "HTTP://a.example/x"}) EXPECT_TRUE(IsWebAddress(good)) << good;
    for (const char* bad : {"", "file:///etc/passwd", "https://", "javascript:alert(1)", "https://a b.example",
                            "calc.exe", "https:///path"})
        EXPECT_FALSE(IsWebAddress(bad)) << bad;
}

// ---- The race card ----

class TVideoDenmaView : public TFakeDenmaView, public TFakeVideoView {
public:
    // Filled in by the fixture's constructor, since TDenmaVideo itself needs the view to be built.
    // The overrides below use it unchecked, so it must be set before the presenter shows a race.
    TDenmaVideo* Video = nullptr;
    // Stops the pending check when the presenter begins to load another race; the paging test
    // depends on this link between the two.
    void RaceLoadStarting() override { StopVideoTimer(); }
    void ShowRaceVideoState() override { Video->ShowRaceVideoState(); }
    void CheckRaceVideo() override { Video->CheckRaceVideo(); }
    void SetVideoButtonEnabled(bool enabled) override {
        TFakeVideoView::SetVideoButtonEnabled(enabled);
        // Mirrored into the card's button table, where the tests look up the video button.
        Buttons[TDenmaButton::RacingViewer] = enabled;
    }
};

class DenmaVideo : public TScreensFixture {
protected:
    DenmaVideo() {
        Config->SelectSisuCode = "VMRJRA";
        Config->RacingViewerUse = true;
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 30, 0);
        View.Video = &Video;
    }
    // Fills the race list in the order given, so position 0 is the first number passed.
    void List(const std::string& course, TDateTime day, std::initializer_list<uint8_t> races) {
        P.SetRaceKeyCount(static_cast<int32_t>(races.size()));
        int i = 0;
        for (uint8_t no : races) P.SetRaceKey(i++, course, "1540", no, day);
    }

    TVideoDenmaView View;
    TFakeLink Jv;
    TDenmaPresenter P{View, View};
    // Needs P, View and Jv, so it comes after them.
    TDenmaVideo Video{P, View, Jv.Link()};
};

TEST_F(DenmaVideo, TodayWithAutoCheckAndPaging) {
    Config->RacingViewerAuto = true;
    List("05", kToday, {11, 12});
    P.ShowRace(0);
    EXPECT_TRUE(View.TimerRunning);
    EXPECT_EQ(View.Buttons[TDenmaButton::RacingViewer], false);
    // Paging stops the check of the race left behind.
    View.VideoTimerStops = 0;
    // Moves to race 12 at position 1, whose own check the following tick runs; that is why the
    // entry is read from RaceKeys()[1].
    P.btnNextClick();
    EXPECT_GE(View.VideoTimerStops, 1);
    Video.timCheckRVTimer();
    EXPECT_EQ(Jv.Checks, 1);
    EXPECT_FALSE(View.TimerRunning);
    EXPECT_EQ(P.RaceKeys()[1].VideoAsked, 0);  // no video yet: asked again
    // The live timer asks too.
    Jv.Video = true;
    Config->JVLinkEnabled = true;
    P.timAutoTimer();
    EXPECT_EQ(Jv.Checks, 2);
    EXPECT_EQ(View.Buttons[TDenmaButton::RacingViewer], true);
    EXPECT_EQ(P.RaceKeys()[1].VideoAsked, 1);
}

TEST_F(DenmaVideo, PlayingGuardsTheBusyCard) {
    Config->RacingViewerHigh = true;
    List("05", kToday, {11});
    P.ShowRace(0);
    EXPECT_EQ(View.Buttons[TDenmaButton::RacingViewer], true);

    {
        // Keeps the card busy until the block ends. The click inside is refused with a warning,
        // and the later click needs the scope to be gone.
        TDenmaPresenter::TBusyScope busy(P);
        Video.btnRacingViewerClick();
    }
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "他のデータを取得中です");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_TRUE(Jv.Plays.empty());

    // Both start at the opposite of what is expected, so the test fails if the callback does not
    // run.
    bool busyDuring = false, buttonDuring = true;
    Jv.DuringPlay = [&] {
        busyDuring = P.Busy();
        buttonDuring = View.Buttons[TDenmaButton::RacingViewer];
    };
    Video.btnRacingViewerClick();
    ASSERT_EQ(Jv.Plays.size(), 1u);
    // The closing 1 is the high setting switched on above; the menu test below, which leaves it
    // alone, gets 0.
    EXPECT_EQ(Jv.Plays[0], "05 11 20240602 1");
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(buttonDuring);
    EXPECT_FALSE(P.Busy());
    EXPECT_EQ(View.Buttons[TDenmaButton::RacingViewer], true);
    EXPECT_TRUE(Logged("[出馬表] 「映像表示」ボタン"));

    Jv.Installed = false;
    Ui.Boxes.clear();
    Video.PlayRaceVideo();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "JV-Linkがインストールされていません");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Information);
    EXPECT_EQ(Jv.Plays.size(), 1u);
}

TEST_F(DenmaVideo, NarRaceOpensTheArchivePage) {
    Config->SelectSisuCode = "VMRNAN";
    Config->RaceMovieArchiveUrl = "https://archive.example/";
    FixedClock.Current = EncodeDateTime(2024, 6, 3, 9, 30, 0);
    List("44", EncodeDate(2024, 6, 3), {11});
    P.ShowRace(0);
    EXPECT_EQ(View.Buttons[TDenmaButton::RacingViewer], true);
    // Meeting and day numbers come from the loaded race, so the expected address follows the demo
    // data; 2015 is again the code of course 44.
    const TRace& race = P.Race();
    char id[32];
    std::snprintf(id, sizeof id, "20240603%s%.2d%.2d11", "2015", race.Kaiji, race.Nichiji);
    Video.btnRacingViewerClick();
    ASSERT_EQ(Ui.Opened.size(), 1u);
    EXPECT_EQ(Ui.Opened[0], std::string("https://archive.example/archivemovie/RACEID/") + id);
    // For this kind of race neither a direct check nor the timer's tick reaches JV-Link.
    Video.CheckRaceVideo();
    Video.timCheckRVTimer();
    EXPECT_EQ(Jv.Checks, 0);
    EXPECT_TRUE(Jv.Plays.empty());

    // Only a web page is opened.
    Config->RaceMovieArchiveUrl = "file:///usr/bin/xterm";
    Video.btnRacingViewerClick();
    EXPECT_EQ(Ui.Opened.size(), 1u);
    ASSERT_FALSE(Ui.Boxes.empty());
    // Finding the text at position 0 tests the beginning of the message and leaves the rest open.
    EXPECT_EQ(Ui.Boxes.back().Text.rfind("レース映像のアドレスが正しくありません", 0), 0u);
}

TEST_F(DenmaVideo, PastRaceOfTheMenu) {
    // No race is shown on the card: the key alone decides what is played.
    Video.SetRacingViewerKey({EncodeDate(2024, 5, 26), "05", 9, " "});
    Video.actRacingViewerExecute();
    ASSERT_EQ(Jv.Plays.size(), 1u);
    EXPECT_EQ(Jv.Plays[0], "05 9 20240526 0");
}

}  // namespace
