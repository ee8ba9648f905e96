// The race card's vote buttons through the calls the shell installs: the
// real navigation window opens on the card's race and forgets the card when
// it closes; under the main window a window opened over the maximised card
// takes its first click and hands back to the card when it closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "../screens/ScreensTestSupport.h"
#include "app/UnitChildPlacementQt.h"
#include "app/UnitChildWindowHooks.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassRace.h"
#include "screens/FormDenma.h"
#include "screens/FormRaceSearch.h"
#include "screens/FormSeiseki.h"
#include "shell/FormMain.h"
#include "shell/UnitDenmaVotingQt.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/FormBakenNavi.h"
#include "voting/FormIpatStandard.h"
#include "voting/FormPackTohyo.h"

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

// The card as a user opens it from the race search of the main window, on
// a small screen, and maximises it.
class VoteOverMaximisedCard : public TScreensFixture {
protected:
    VoteOverMaximisedCard() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        Ui.Answers = {TMsgResult::No};  // the offer of the regional link's installer
        Main = std::make_unique<TfrmMain>("");
        Main->show();
        Main->setWindowState(Qt::WindowNoState);
        Main->resize(1366, 768);
        Main->setEnabled(true);  // as once the splash has closed
        QApplication::setActiveWindow(Main.get());
    }
    ~VoteOverMaximisedCard() override {
        Main.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TfrmDenma* OpenMaximisedCard() {
        Main->Action("actRaceSearchShow")->trigger();
        auto* search = qobject_cast<TfrmRaceSearch*>(Frame("frmRaceSearch")->widget());
        const TGridCells& days = search->grdKaisaibiInfo->Cells();
        for (int r = 1; r < days.RowCount(); ++r)
            if (days.Text(0, r).rfind("24年 06月 02日", 0) == 0) search->grdKaisaibiInfo->selectRow(r);
        search->btnDenmaShow->click();
        if (!frmDenma) return nullptr;
        ChildFrame(frmDenma)->showMaximized();
        QApplication::processEvents();
        return frmDenma;
    }
    struct TClick {
        QWidget* Control;
        QPoint At;
    };
    // A click as the screen delivers it: press and release go to whatever
    // lies under the pointer at that moment.
    void Click(QWidget* control, QPoint at) {
        const QPoint p = control->mapTo(Main.get(), at);
        QTest::mousePress(Main->windowHandle(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(Main->windowHandle(), Qt::LeftButton, {}, p);
    }
    QMdiSubWindow* Frame(const char* formName) const {
        for (QMdiSubWindow* sub : Main->MdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->objectName() == QLatin1String(formName)) return sub;
        return nullptr;
    }

    std::unique_ptr<TfrmMain> Main;
};

TEST_F(VoteOverMaximisedCard, TheWindowOpenedOverItTakesTheFirstClickAndHandsBackToTheCard) {
    struct TCase {
        const char* Name;
        std::function<void(TfrmDenma* card)> Open;
        const char* FormName;
        // Where the first click goes, and whether it did what it is for
        // (the frame is gone once closed).
        std::function<TClick(QWidget* form)> First;
        std::function<bool(QMdiSubWindow* frame)> Operated;
    };
    const auto closeButton = [](QWidget* form) -> TClick {
        auto* b = form->findChild<QPushButton*>(QStringLiteral("btnClose"));
        return {b, b->rect().center()};
    };
    const auto closed = [](QMdiSubWindow* frame) { return !frame || !frame->isVisible(); };
    // 投票 with a method and runners ticked in the 1着 column.
    const auto vote = [this](int method, std::vector<int> rows) {
        return [this, method, rows](TfrmDenma* card) {
            card->cboHoshiki->setCurrentIndex(method);
            card->cboHoshikiChange();
            for (int row : rows) {
                card->Check().SetTick(3, row, true);
                card->Check().grdDenmaMainCheckBoxClick(3, row, true);
            }
            Click(card->btnTohyo1, card->btnTohyo1->rect().center());
        };
    };
    const TCase cases[] = {
        {"通常: the navigation, a stake method", vote(TDenmaCheck::Tsujo, {1, 2}), "frmBakenNavi",
         [](QWidget* form) -> TClick {
             QRadioButton* r = static_cast<TfrmBakenNavi*>(form)->radHaibunTekichuRitsu;
             return {r, QPoint(r->sizeHint().width() / 2, r->height() / 2)};  // on its caption
         },
         [](QMdiSubWindow* frame) {
             return static_cast<TfrmBakenNavi*>(frame->widget())->radHaibunTekichuRitsu->isChecked();
         }},
        {"通常: the navigation, 閉じる", vote(TDenmaCheck::Tsujo, {1, 2}), "frmBakenNavi", closeButton, closed},
        {"ボックス: the box list, a line's 選択", vote(TDenmaCheck::Box, {1, 2, 3}), "frmPackTohyo",
         [](QWidget* form) -> TClick {
             TRichGrid* grid = static_cast<TfrmPackTohyo*>(form)->grdList;
             return {grid->viewport(), grid->CheckBoxRect(PackColSelect, 1).center()};
         },
         [](QMdiSubWindow* frame) {
             return !static_cast<TfrmPackTohyo*>(frame->widget())->grdList->Cells().Cell(PackColSelect, 1).Checked;
         }},
        {"ボックス: the box list, 閉じる", vote(TDenmaCheck::Box, {1, 2, 3}), "frmPackTohyo", closeButton, closed},
        {"競走成績: the results, a page",
         [this](TfrmDenma* card) { Click(card->btnCallFormSeiseki, card->btnCallFormSeiseki->rect().center()); },
         "frmSeiseki",
         [](QWidget* form) -> TClick {
             QTabBar* tabs = static_cast<TfrmSeiseki*>(form)->pagSeiseki->tabBar();
             return {tabs, tabs->tabRect(1).center()};
         },
         [](QMdiSubWindow* frame) {
             return static_cast<TfrmSeiseki*>(frame->widget())->pagSeiseki->currentIndex() == 1;
         }},
    };
    TfrmDenma* card = OpenMaximisedCard();
    ASSERT_NE(card, nullptr);
    QMdiSubWindow* cardFrame = Frame("frmDenma");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Main->MdiArea()->activeSubWindow(), cardFrame);
        ASSERT_TRUE(cardFrame->isMaximized());
        c.Open(card);
        QPointer<QMdiSubWindow> frame = Frame(c.FormName);
        ASSERT_NE(frame, nullptr);

        // Opened in the state the first click finds: active, over the card,
        // at its own size.
        EXPECT_EQ(Main->MdiArea()->activeSubWindow(), frame);
        EXPECT_FALSE(frame->isMaximized());
        EXPECT_TRUE(cardFrame->isMaximized());
        const QRect opened = frame->geometry();
        const TClick first = c.First(frame->widget());
        ASSERT_TRUE(frame->geometry().contains(first.Control->mapTo(frame->parentWidget(), first.At)));
        Click(first.Control, first.At);
        EXPECT_TRUE(c.Operated(frame));
        if (frame && frame->isVisible()) {
            EXPECT_EQ(frame->geometry(), opened);
            EXPECT_FALSE(frame->isMaximized());
            const TClick close = closeButton(frame->widget());
            Click(close.Control, close.At);
        }

        // Closed, it hands back to the card it came from, still maximised.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Frame(c.FormName), nullptr);
        EXPECT_EQ(Main->MdiArea()->activeSubWindow(), cardFrame);
        EXPECT_TRUE(cardFrame->isMaximized());
    }
}

}  // namespace
