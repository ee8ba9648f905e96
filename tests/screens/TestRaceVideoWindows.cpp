// Race video and course picture on the two race windows offscreen: the
// results window's button, its one-second check and the timer stopped by
// paging and closing, the stored course picture; the race card's timer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "screens/FormCourse.h"
#include "screens/FormDenma.h"
#include "screens/FormSeiseki.h"

namespace {

// Runs the real results window and race card with a scripted link in place of JV-Link. The tests
// show a race, call the timer's slot directly instead of waiting a second, and then read the
// widgets and the timer. The link must be set before the first race is shown, because showing a
// race on its day starts the check. Closing may delete a window, so timers are watched through
// guarded pointers.
const TDateTime kJraDay = EncodeDate(2024, 6, 2);

class RaceVideoWindows : public TScreensFixture {
protected:
    RaceVideoWindows() {
        Config->SelectSisuCode = "VMRJRA";
        Config->RacingViewerUse = true;
        Config->RacingViewerAuto = true;
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 30, 0);
    }
    ~RaceVideoWindows() override {
        // The hooks are global and would carry over into the next test. Windows waiting for
        // deferred deletion are destroyed here, while the fixture's members, which the link's
        // lambdas refer to, still exist.
        ChildWindowHooks() = TChildWindowHooks{};
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TRaceVideoLink Link() {
        TRaceVideoLink l;
        l.Available = [] { return true; };
        // Video is read at each call, so a test can let the video "arrive" between two checks.
        l.CheckRacingViewer = [this](const std::string&, uint8_t, TDateTime) {
            ++Checks;
            return Video;
        };
        l.PlayRacingViewer = [this](const std::string& code, uint8_t no, TDateTime, uint8_t) {
            Plays.push_back(code + std::to_string(no));
            return 0;
        };
        return l;
    }
    // The file name joins course, distance, track and date without separators: "44", 1600, 24 and
    // "20240101" give 4416002420240101.gif.
    void StorePicture(const std::string& course, int kyori, int track, const std::string& date) {
        ForceDirectories(Config->AppDir + "/CourseImage");
        WriteFileBytes(Config->AppDir + "/CourseImage/" + course + std::to_string(kyori) + std::to_string(track) +
                           date + ".gif",
                       SolidGif(30, 20));
    }

    bool Video = false;
    int Checks = 0;
    std::vector<std::string> Plays;
};

TEST_F(RaceVideoWindows, ResultsWindowVideoAndTimer) {
    TfrmSeiseki* form = TfrmSeiseki::FindOrCreate();
    form->SetRaceVideoLink(Link());
    form->show();
    // Turns null if the window deletes its timer, so the check after closing does not touch a dead
    // object.
    QPointer<QTimer> timer = form->timCheckRV;
    // Race 11 of today, then a race missing from the database.
    form->SetRaceKeyCount(2);
    form->SetRaceKey(0, "05", 11, kJraDay);
    form->SetRaceKey(1, "05", 11, EncodeDate(2024, 6, 9));
    form->ShowRaceIndex(0);
    EXPECT_FALSE(form->btnRacingViewer->isHidden());
    EXPECT_FALSE(form->btnRacingViewer->isEnabled());
    ASSERT_TRUE(timer->isActive());

    // No video yet: disabled, asked again on the next showing.
    form->timCheckRVTimer();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(form->btnRacingViewer->isEnabled());
    form->Redisplay();
    EXPECT_TRUE(timer->isActive());
    Video = true;
    form->timCheckRVTimer();
    EXPECT_TRUE(form->btnRacingViewer->isEnabled());
    form->Redisplay();
    // The "yes" is stored with the list entry, so showing the race again enables the button
    // without a further check.
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(form->btnRacingViewer->isEnabled());
    EXPECT_EQ(Checks, 2);
    form->btnRacingViewer->click();
    EXPECT_EQ(Plays, std::vector<std::string>{"0511"});

    // Paging stops a pending check.
    form->SetRaceKey(0, "05", 11, kJraDay);
    form->ShowRaceIndex(0);
    ASSERT_TRUE(timer->isActive());
    // Leads to the race that is not in the database: the stop must not depend on a successful
    // load. The unchanged count shows that the pending check was dropped, not run early.
    form->btnNext->click();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Checks, 2);

    // Closing stops it too.
    form->ShowRaceIndex(0);
    ASSERT_TRUE(timer->isActive());
    form->btnCloseClick();
    EXPECT_TRUE(timer.isNull() || !timer->isActive());
}

TEST_F(RaceVideoWindows, ResultsWindowNarRaceAndStoredPicture) {
    Config->SelectSisuCode = "VMRNAN";
    TfrmSeiseki* form = TfrmSeiseki::FindOrCreate();
    form->SetRaceVideoLink(Link());
    form->show();
    form->SetRaceKeyCount(1);
    form->SetRaceKey(0, "44", 1, EncodeDate(2024, 6, 3));
    form->ShowRaceIndex(0);
    EXPECT_TRUE(form->btnRacingViewer->isHidden());
    EXPECT_FALSE(form->imgCourse->isVisible());
    const TSeisekiRaceInfo& info = form->Presenter.RaceInfo();
    // The picture's name is built from these values, so the race must really have been read.
    ASSERT_GT(info.Kyori, 0);
    // A picture dated after the race is not taken; one before is.
    StorePicture("44", info.Kyori, info.TrackCode, "20240604");
    // Showing the race again searches the picture folder anew. The race is on 3 June, so the file
    // of 4 June is one day too late.
    form->Redisplay();
    EXPECT_FALSE(form->imgCourse->isVisible());
    StorePicture("44", info.Kyori, info.TrackCode, "20240101");
    form->Redisplay();
    EXPECT_TRUE(form->imgCourse->isVisible());
    // The stored picture is 30 by 20, so this size is the window's and not the file's.
    EXPECT_EQ(form->imgCourse->size(), QSize(50, 38));
    form->ShowLocalCourseImage();
    EXPECT_TRUE(form->imgCourse->isVisible());
    EXPECT_EQ(Checks, 0);
    form->btnCloseClick();
}

TEST_F(RaceVideoWindows, RaceCardTimerStopsOnClosing) {
    // Created without a parent; the guarded pointer covers a card that deletes itself on closing.
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->SetRaceVideoLink(Link());
    card->show();
    QPointer<QTimer> timer = card->timCheckRV;
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, kJraDay);
    card->ShowRace(0);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(card->btnRacingViewer->isEnabled());
    card->timCheckRVTimer();
    EXPECT_FALSE(timer->isActive());
    // The tick found no video, so the race is still open and the timer runs again, ready for the
    // closing test at the end.
    card->ShowRace(0);
    ASSERT_TRUE(timer->isActive());
    // A past race of the menu, and the menu's item.
    EXPECT_TRUE(card->RacingViewerMenuVisible("05", " ", EncodeDate(2024, 5, 26)));
    // The menu plays the race of this key, not race 11 on the card; course and number are joined
    // without padding, giving "059".
    card->SetRacingViewerKey({EncodeDate(2024, 5, 26), "05", 9, " "});
    card->mnuRV->trigger();
    EXPECT_EQ(Plays, std::vector<std::string>{"059"});
    card->close();
    EXPECT_TRUE(timer.isNull() || !timer->isActive());
}

}  // namespace
