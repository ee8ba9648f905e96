// The race card's expected-value tab offscreen on a demo race, with the
// extraction panel and the navigation the program installs: the tab fills,
// 買い目抽出 picks 単勝 rows and 投票 hands them with their stakes to the
// navigation window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "../screens/ScreensTestSupport.h"
#include "app/RightEditQt.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "screens/FormDenma.h"
#include "screens/FormDenmaKitaichi.h"
#include "shell/DenmaStrategyHooksQt.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/FormBakenNavi.h"
#include "strategy/FrameChushutsuJoken.h"

namespace {

// Takes the expected-value tab of a race card from display to the hand-over of a vote, with the
// clock set to the morning of the race day. The fixture installs the strategy hooks and removes
// them again, while the test supplies AddMdiChild so that a plain QMdiArea hosts the windows.
// Showing the race and turning to the page fills the tab, extraction selects rows, and the vote
// button opens the navigation window, whose rows must match the selected count.
class DenmaKitaichiWindow : public TScreensFixture {
protected:
    DenmaKitaichiWindow() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        InstallDenmaStrategyHooks();
    }
    ~DenmaKitaichiWindow() override {
        RemoveDenmaStrategyHooks();
        ChildWindowHooks() = TChildWindowHooks{};
    }
    // Searches the widgets of the whole application, so the navigation window is found whatever
    // its parent is. Returns null when none exists.
    static TfrmBakenNavi* OpenNavi() {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* n = qobject_cast<TfrmBakenNavi*>(w)) return n;
        return nullptr;
    }
};

TEST_F(DenmaKitaichiWindow, TabFillsExtractsAndHandsTheStakesToTheNavigation) {
    QMdiArea area;
    area.resize(1400, 900);
    // The lambda refers to the local area, so the hook must not be called once the test body has
    // ended; the fixture's destructor replaces the hooks.
    ChildWindowHooks().AddMdiChild = [&](QWidget* form) { area.addSubWindow(form)->show(); };
    // Set before the card is created, because the tab starts from these values: the 100 comes back
    // in the tab's edit box and as the amount in each navigation row.
    Config->KitaichiTohyoJokenTansho = true;
    Config->KitaichiTohyoHaibunType = 0;
    Config->KitaichiTohyoTanka = 100;

    QPointer<TfrmDenma> card = new TfrmDenma;
    ChildWindowHooks().AddMdiChild(card);
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    ASSERT_GT(card->Race().TorokuTosu, 0);
    card->pagDenma->setCurrentIndex(PageKitaichi);

    TDenmaKitaichiTab& tab = card->KitaichiTab();
    ASSERT_NE(tab.fraKitaichiTohyoJoken, nullptr);
    // The extraction conditions are in view: the frame is as tall as its rows.
    auto* joken = qobject_cast<TfraChushutsuJoken*>(tab.fraKitaichiTohyoJoken);
    ASSERT_NE(joken, nullptr);
    // mapTo gives the bottom edge of edtOdds1 in the frame's own coordinates; a smaller maximum
    // height would cut that row off.
    EXPECT_GE(joken->maximumHeight(), joken->edtOdds1->mapTo(joken, QPoint(0, joken->edtOdds1->height())).y());
    const TGridCells& tansho = tab.grdKitaichiTansho->Cells();
    EXPECT_FALSE(tansho.Text(TDenmaKitaichi::TcUmaban, 2).empty());
    EXPECT_FALSE(tansho.Text(TDenmaKitaichi::TcOdds, 2).empty());  // the demo day's odds were read
    EXPECT_FALSE(tab.grdKitaichiRensho->Cells().Text(TDenmaKitaichi::BlockStart(4), 2).empty());
    EXPECT_TRUE(tab.chkKitaichiJoken[1]->isChecked());
    EXPECT_TRUE(tab.chkKitaichiJoken[1]->isEnabled());
    EXPECT_EQ(QStringToCp932(tab.edtKitaichiTohyoTanka->text()), "100");

    tab.btnKaimeChushutsu->click();
    const int32_t count = tab.Kitaichi().SelectCount();
    // With nothing selected, the loop over the navigation rows would pass without checking
    // anything.
    ASSERT_GT(count, 0);
    EXPECT_EQ(tab.txtKitaichiTohyoSelectCount->text().toInt(), count);
    EXPECT_EQ(tansho.Cell(TDenmaKitaichi::TcTekichu, 2).Background, TDenmaKitaichi::SelectColor);

    tab.btnKitaichiTohyo->click();
    TfrmBakenNavi* navi = OpenNavi();
    ASSERT_NE(navi, nullptr);
    EXPECT_EQ(navi->Navi().NaviKubun, 4);
    ASSERT_EQ(static_cast<int32_t>(navi->Navi().Rows.size()), count);
    for (const TNaviRow& row : navi->Navi().Rows) {
        EXPECT_EQ(row[NcKingaku], "100");
        EXPECT_EQ(row[NcKakeshikiNo], "1");
    }
    EXPECT_TRUE(card->isEnabled());

    // The optimiser at the middle: no subtraction, the borders as set.
    tab.trbOptimize->setValue(20);
    EXPECT_EQ(QStringToCp932(tab.lblKitaichiKyochoBorder1->text()), "200%以上");

    card->close();
    // No event loop runs here, so the deletions that close() left queued are delivered by hand
    // before the card's absence is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(NaviRaceCard(), nullptr);
    // A fresh object loads the settings again, which proves that the values reached storage and do
    // not merely remain in Config.
    TConfig saved;
    saved.Load();
    EXPECT_TRUE(saved.KitaichiTohyoJokenTansho);
    EXPECT_EQ(saved.KitaichiTohyoTanka, 100);
}

}  // namespace
