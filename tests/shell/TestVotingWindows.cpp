// The voting windows under the main window: the account command opens the
// account dialog, which the voting calls also use, and the vote list opens
// as a child of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "import/LinkWindowHooks.h"
#include "platform/Registry.h"
#include "shell/FormMain.h"
#include "app/UnitChildWindowHooks.h"
#include "strategy/ClassBakenNavi.h"
#include "strategy/FormBakenNavi.h"
#include "voting/FormIpatNinshoCode.h"
#include "voting/FormPackTohyo.h"
#include "voting/UnitIpatUtility.h"

namespace {

class VotingWindows : public TShellFixture {
protected:
    VotingWindows() { SetUserStoreFolder(Store.Dir() + "user"); }
    ~VotingWindows() override {
        Main.reset();
        LinkWindowHooks() = {};
        SetUserStoreFolder("");
    }
    TTempDir Store;
    std::unique_ptr<TfrmMain> Main;
};

}  // namespace

TEST_F(VotingWindows, TheAccountCommandAndTheVotingCallsOpenTheAccountDialog) {
    Main = std::make_unique<TfrmMain>("");
    QAction* act = Main->findChild<QAction*>(QStringLiteral("actIpatNinshoCodeShow"));
    ASSERT_NE(act, nullptr);
    EXPECT_TRUE(act->isEnabled());
    int seen = 0;
    auto cancelWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmIpatNinshoCode*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            ++seen;
            d->btnCancel->click();
        });
    };
    cancelWhenShown();
    act->trigger();
    ASSERT_TRUE(IpatUtilityHooks().ShowIpatNinshoCode);
    cancelWhenShown();
    EXPECT_FALSE(IpatUtilityHooks().ShowIpatNinshoCode());
    // The navigation's vote asks for the account the same way.
    ASSERT_TRUE(NaviTohyoHooks().EnsureAccount);
    cancelWhenShown();
    EXPECT_FALSE(NaviTohyoHooks().EnsureAccount());
    EXPECT_EQ(seen, 3);
    Main.reset();
    EXPECT_FALSE(IpatUtilityHooks().ShowIpatNinshoCode);
    EXPECT_FALSE(NaviTohyoHooks().Vote);
}

TEST_F(VotingWindows, TheVoteListIsAChildOfTheMainWindow) {
    Main = std::make_unique<TfrmMain>("");
    Main->setEnabled(true);  // as once the splash has closed: a disabled area activates no child
    const std::array<std::string, 3> masks = {std::string(18, '0'), std::string(18, '0'), std::string(18, '0')};
    std::string box = masks[0];
    box[0] = box[1] = box[2] = '1';
    ASSERT_EQ(OpenPackTohyo(true, "20240602", "05", {box, masks[1], masks[2]}, 11, 4, 2, 3, 0, false), 0);
    QMdiArea* area = Main->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow* sub = area->subWindowList()[0];
    EXPECT_EQ(sub->widget(), frmPackTohyo);
    // Opened normal and active, its frame as large as the list's controls
    // need (the list has no layout to size the frame by).
    EXPECT_EQ(area->activeSubWindow(), sub);
    EXPECT_FALSE(sub->isMinimized());
    for (QWidget* w : std::initializer_list<QWidget*>{frmPackTohyo->btnTohyo, frmPackTohyo->btnClose,
                                                       frmPackTohyo->btnZandaka})
        EXPECT_TRUE(sub->rect().contains(QRect(w->mapTo(sub, QPoint(0, 0)), w->size()))) << w->objectName().toStdString();
    sub->showMinimized();
    ASSERT_EQ(OpenPackTohyo(true, "20240602", "05", {box, masks[1], masks[2]}, 11, 4, 2, 3, 0, false), 0);
    EXPECT_EQ(area->subWindowList().size(), 1);
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(area->activeSubWindow(), sub);
    EXPECT_EQ(frmPackTohyo->Pack.Lines.size(), 1u);
    frmPackTohyo->btnCloseClick();  // the main window stays disabled until its splash closes
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmPackTohyo, nullptr);
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

namespace {

// A control the user can reach: inside its window's frame at no less than
// the size it needs, or inside a scroll area that is (reached by scrolling).
bool Reachable(QWidget* control, QWidget* frame) {
    if (control->width() < control->minimumSizeHint().width() ||
        control->height() < control->minimumSizeHint().height())
        return false;
    QWidget* shown = control;
    for (QWidget* p = control->parentWidget(); p && p != frame; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) shown = scroll;
    return frame->rect().contains(QRect(shown->mapTo(frame, QPoint(0, 0)), shown->size()));
}

}  // namespace

// On a 1366x768 screen the vote windows open inside the visible MDI area,
// whatever was open before, each with every control in reach: the box list
// grew after the area had placed it by a smaller size, and the navigation
// squeezed its extraction panel into the height it was given.
TEST_F(VotingWindows, VoteWindowsOpenInsideTheAreaOfASmallScreen) {
    Main = std::make_unique<TfrmMain>("");
    Main->show();
    Main->setWindowState(Qt::WindowNoState);  // as the offscreen screen is smaller
    Main->resize(1366, 768);
    Main->setEnabled(true);
    QMdiArea* area = Main->MdiArea();
    std::string box(18, '0');
    box[0] = box[1] = box[2] = '1';
    struct Window {
        const char* Name;
        std::function<QWidget*()> Open;
        std::vector<const char*> Controls;
    };
    const Window navi{"navigation",
                      [] {
                          auto* form = new TfrmBakenNavi;
                          ChildWindowHooks().AddMdiChild(form);
                          return form;
                      },
                      {"grpChushutsu", "btnKaimeChushutsu", "btnTohyo", "btnClose", "btnGetPatZandaka"}};
    const Window pack{"box, formation and wheel list",
                      [&]() -> QWidget* {
                          OpenPackTohyo(true, "20240602", "05", {box, std::string(18, '0'), std::string(18, '0')}, 11,
                                        4, 2, 3, 0, false);
                          return frmPackTohyo;
                      },
                      {"grdList", "btnZandaka", "btnTohyo", "btnClose"}};
    for (const std::vector<Window>& order : {std::vector<Window>{navi, pack}, std::vector<Window>{pack, navi}}) {
        for (const Window& w : order) {
            SCOPED_TRACE(w.Name);
            QWidget* form = w.Open();
            ASSERT_NE(form, nullptr);
            QApplication::processEvents();
            auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
            ASSERT_NE(sub, nullptr);
            const QRect room(QPoint(0, 0), area->viewport()->size());
            EXPECT_TRUE(room.contains(sub->geometry()))
                << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height();
            EXPECT_GE(sub->width(), sub->minimumSizeHint().width());
            EXPECT_GE(sub->height(), sub->minimumSizeHint().height());
            for (const char* name : w.Controls) {
                auto* c = form->findChild<QWidget*>(QString::fromLatin1(name));
                ASSERT_NE(c, nullptr) << name;
                EXPECT_TRUE(Reachable(c, sub)) << name;
            }
        }
        area->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
