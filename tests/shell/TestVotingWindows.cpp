// The voting windows under the main window: the account command opens the
// account dialog, which the voting calls also use, and the vote list opens
// as a child of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include "ShellTestSupport.h"
#include "import/LinkWindowHooks.h"
#include "platform/Registry.h"
#include "shell/FormMain.h"
#include "strategy/ClassBakenNavi.h"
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
