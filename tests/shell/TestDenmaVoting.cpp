// The race card's vote buttons through the calls the shell installs: the
// real navigation window opens on the card's race and forgets the card when
// it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "../screens/ScreensTestSupport.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/TextQt.h"
#include "race/ClassRace.h"
#include "screens/FormDenma.h"
#include "shell/UnitDenmaVotingQt.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/FormBakenNavi.h"
#include "voting/FormIpatStandard.h"

namespace {

class DenmaVoting : public TScreensFixture {
protected:
    DenmaVoting() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        area.resize(1200, 800);
        ChildWindowHooks().AddMdiChild = [this](QWidget* form) { area.addSubWindow(form)->show(); };
        InstallDenmaVoting();
    }
    ~DenmaVoting() override {
        RemoveDenmaVoting();
        ChildWindowHooks() = TChildWindowHooks{};
    }
    QMdiArea area;
};

TEST_F(DenmaVoting, TohyoOpensTheNavigationOnTheCardsRace) {
    ASSERT_TRUE(DenmaVotingHooks().CallBakenNavi);
    auto* card = new TfrmDenma;
    ChildWindowHooks().AddMdiChild(card);
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    ASSERT_TRUE(card->btnTohyo1->isEnabled());
    for (int row : {1, 2}) {
        card->Check().SetTick(3, row, true);
        card->Check().grdDenmaMainCheckBoxClick(3, row, true);
    }
    card->btnTohyo1->click();

    TfrmBakenNavi* navi = area.findChild<TfrmBakenNavi*>(QStringLiteral("frmBakenNavi"));
    ASSERT_NE(navi, nullptr);
    const TBakenNavi& n = navi->Navi();
    ASSERT_EQ(n.SetCount, 3);
    EXPECT_EQ(n.Sets[1].Kakeshiki, 1);
    EXPECT_EQ(n.Sets[2].Kakeshiki, 6);
    EXPECT_EQ(n.Sets[2].Hoshiki, 19);
    EXPECT_EQ(n.Sets[3].Kakeshiki, 8);
    EXPECT_EQ(n.RaceInfo.RaceNo, 11);
    EXPECT_EQ(n.RaceInfo.KeibajoCode, "05");
    EXPECT_EQ(n.KaimeCount, 2);  // the two 単勝 of row 1
    ASSERT_NE(NaviRaceCard(), nullptr);
    // Opened active; both windows take the race's title, the window menu's
    // texts keep them apart.
    EXPECT_EQ(area.activeSubWindow(), navi->parentWidget());
    ASSERT_TRUE(Config->DenmaWindowTitle);
    EXPECT_EQ(navi->windowTitle(), card->windowTitle());
    EXPECT_EQ(QStringToCp932(ChildMenuText(card)), "出馬表 - " + QStringToCp932(card->windowTitle()));
    EXPECT_EQ(QStringToCp932(ChildMenuText(navi)), "voreゲーション - " + QStringToCp932(navi->windowTitle()));

    // The next hand-over reuses the window with its list emptied first.
    card->Check().SetTick(3, 2, false);
    card->Check().grdDenmaMainCheckBoxClick(3, 2, false);
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(card->parentWidget()));
    navi->parentWidget()->showMinimized();
    card->btnTohyo2->click();
    EXPECT_EQ(area.findChildren<TfrmBakenNavi*>().size(), 1);
    EXPECT_FALSE(navi->parentWidget()->isMinimized());  // brought back as the active child
    EXPECT_EQ(area.activeSubWindow(), navi->parentWidget());
    EXPECT_EQ(navi->Navi().SetCount, 3);
    EXPECT_EQ(navi->Navi().Sets[1].Kakeshiki, 6);  // 投票→ puts 馬単 first

    // A closed window still waiting for its deletion is not used again.
    QPointer<TfrmBakenNavi> closed = navi;
    navi->parentWidget()->close();
    card->btnTohyo2->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    const auto open = area.findChildren<TfrmBakenNavi*>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->Navi().Sets[1].Kakeshiki, 6);

    delete card;
    EXPECT_EQ(NaviRaceCard(), nullptr);
}

TEST_F(DenmaVoting, NothingTickedOpensAUsableIpatPadOwnedByTheCard) {
    auto* card = new TfrmDenma;
    ChildWindowHooks().AddMdiChild(card);
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1540", 11, EncodeDate(2024, 6, 2));
    card->ShowRace(0);
    bool seen = false, enabled = false;
    QObject* owner = nullptr;
    QTimer::singleShot(0, [&] {
        auto* pad = qobject_cast<TfrmIpatStandard*>(QApplication::activeModalWidget());
        ASSERT_NE(pad, nullptr);
        seen = true;
        enabled = pad->isEnabled();
        owner = pad->parent();
        pad->reject();
    });
    card->btnTohyo1->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(enabled);  // the hand-over disables the card, not its pad
    EXPECT_EQ(owner, card);
    EXPECT_TRUE(card->isEnabled());
    EXPECT_TRUE(card->findChildren<TfrmIpatStandard*>().isEmpty());  // freed when it closed
    delete card;
}

}  // namespace
