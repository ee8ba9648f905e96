// The race card window offscreen with its deadline alarm and fetch buttons:
// the race search's hand-over starts the timers, a live post-time change
// found by form name reaches the card, the label shows in the status bar,
// and the buttons send their requests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "ScreensTestSupport.h"
#include "app/UnitChildWindowHooks.h"
#include "import/LinkRequestHooks.h"
#include "platform/TextQt.h"
#include "screens/FormDenma.h"
#include "screens/UnitRaceSearch.h"

namespace {

// Drives the race card window with a fixed clock and recording hooks. The fixture points the
// global MDI hook at its own area, so cards opened through it become subwindows that can be looked
// up by object name. The timer test sets the clock, calls the alarm handler by hand and reads the
// label, so it waits for no real time. The button test builds the card itself, because the
// information request hook goes in through the constructor.
const TDateTime kJraDay = EncodeDate(2024, 6, 2);

class FormDenmaTimers : public TScreensFixture {
protected:
    FormDenmaTimers() {
        Config->SelectSisuCode = "VMRJRA";
        Config->JVLinkEnabled = true;
        Config->DenmaShimekiriAlarm = true;
        Config->DenmaTimerAuto = true;
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        area.resize(1200, 800);
        ChildWindowHooks().AddMdiChild = [this](QWidget* form) { area.addSubWindow(form)->show(); };
    }
    ~FormDenmaTimers() override {
        // The MDI hook holds the fixture's pointer and the odds hook may hold references to a
        // test's locals, so both are emptied here and no later test can call into them.
        ChildWindowHooks() = TChildWindowHooks{};
        JVSokuhoOddsRequest() = {};
        area.closeAllSubWindows();
        // Deferred deletes are carried out only when events are processed, so they are flushed
        // while the area still exists.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // As the race search hands its results over.
    TfrmDenma& HandOver(const std::vector<std::pair<int, std::string>>& races) {
        TRaceCardHandOver* card = OpenRaceCard();
        EXPECT_NE(card, nullptr);
        card->SetRaceKeyCount(static_cast<int>(races.size()));
        for (size_t i = 0; i < races.size(); ++i)
            card->SetRaceKey(static_cast<int>(i), "05", races[i].second, static_cast<uint8_t>(races[i].first),
                             kJraDay);
        card->SetupTimers();
        card->ShowRace(0);
        card->ShowCard();
        return *frmDenma;
    }
    // What the main window does with a live post-time change.
    void LiveChange(const THassoJikokuChange& change) {
        // Subwindows with no widget, another name or no receiver interface are passed over
        // silently, so a failed look-up would show only later, as an alarm still at the old time.
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QStringLiteral("frmDenma"))
                if (auto* r = dynamic_cast<TRaceChangeReceiver*>(sub->widget())) r->ReflectHassoJikokuChange(change);
    }

    QMdiArea area;
};

TEST_F(FormDenmaTimers, HandOverStartsTheTimersAndLiveChangesMoveTheAlarm) {
    TfrmDenma& card = HandOver({{10, "1500"}, {11, "1540"}});
    EXPECT_TRUE(card.timAlarm->isActive());
    EXPECT_EQ(card.timAlarm->interval(), 10000);
    EXPECT_TRUE(card.timAuto->isActive());
    EXPECT_EQ(card.timAuto->interval(), 600000);
    EXPECT_EQ(card.StatusText(2), "ﾀｲﾏｰ稼働");
    EXPECT_EQ(card.lblShimekiriAlarm->parentWidget(), card.stbDenma);

    // The alarm falls six minutes before the post, so 15:00 gives 14:54. The clock stands three
    // seconds past that, as it can with a timer that ticks every 10 seconds.
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 14, 54, 3);
    card.timAlarmTimer();
    EXPECT_EQ(QStringToCp932(card.lblShimekiriAlarm->text()), "東京10R 締切5分前");
    EXPECT_FALSE(card.lblShimekiriAlarm->isHidden());
    EXPECT_EQ(card.lblShimekiriAlarm->x(), 4);

    // 11R put back to 16:00: its alarm moves to 15:54, and the live timer runs past 15:40.
    LiveChange({"05", 11, kJraDay, 16, 0});
    // 15:34 is six minutes before the old 15:40 post, so an empty label shows that the old alarm
    // is gone and that the 10R text was cleared.
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 15, 34, 0);
    card.timAlarmTimer();
    EXPECT_EQ(QStringToCp932(card.lblShimekiriAlarm->text()), "");
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 15, 45, 0);
    EXPECT_EQ(card.Presenter().LatestPostTime(), EncodeDateTime(2024, 6, 2, 16, 0, 0));
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 15, 54, 0);
    card.timAlarmTimer();
    EXPECT_EQ(QStringToCp932(card.lblShimekiriAlarm->text()), "東京11R 締切5分前");

    // A settings change rebuilds the timers: the alarm off leaves timAlarm stopped.
    Config->DenmaShimekiriAlarm = false;
    card.ReflectConfigChange();
    EXPECT_FALSE(card.timAlarm->isActive());
    EXPECT_TRUE(card.timAuto->isActive());

    QPointer<TfrmDenma> closing = &card;
    // Both timers are held apart from the card so that they can be read after the close. No
    // deferred delete is processed before those reads.
    QTimer* alarm = card.timAlarm;
    QTimer* live = card.timAuto;
    Config->DenmaShimekiriAlarm = true;
    FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
    card.SetupTimers();
    EXPECT_TRUE(alarm->isActive());
    card.btnCloseClick();
    EXPECT_FALSE(alarm->isActive());
    EXPECT_FALSE(live->isActive());
}

TEST_F(FormDenmaTimers, FetchButtonsSendTheirRequests) {
    std::vector<std::string> requests;
    JVSokuhoOddsRequest().RequestSokuhoOdds = [&](const std::string& course, uint8_t raceNo, TDateTime) {
        requests.push_back("odds " + course + " " + std::to_string(raceNo));
        return 0;
    };
    TfrmDenma* card = new TfrmDenma(nullptr, TDenmaHooks{[&](bool nar, TDateTime) {
                                                            requests.push_back(nar ? "info NAR" : "info JRA");
                                                            return 0;
                                                        },
                                                        {}});
    ChildWindowHooks().AddMdiChild(card);
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, kJraDay);
    card->ShowRace(0);
    card->Race().OddsKubun = "1";
    // click() does nothing on a disabled button, so the test stops here instead of failing later
    // on a missing request.
    ASSERT_TRUE(card->btnOddsGet->isEnabled());
    card->btnOddsGet->click();
    card->btnSokuhoGet->click();
    // Both callbacks write to one list, so this checks the order of the requests and that neither
    // click sent a second one.
    EXPECT_EQ(requests, (std::vector<std::string>{"odds 05 11", "info JRA"}));
    EXPECT_TRUE(card->btnOddsGet->isEnabled());
    EXPECT_TRUE(card->btnSokuhoGet->isEnabled());
    EXPECT_TRUE(card->isEnabled());
    EXPECT_TRUE(Ui.Boxes.empty());
}

}  // namespace
