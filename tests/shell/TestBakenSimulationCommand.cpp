// The main window's back-test commands open their windows, and the program
// refuses to end while a back-test runs in one of them.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "../platform/DatabaseTestSupport.h"
#include "ShellTestSupport.h"
#include "app/DataModuleQV.h"
#include "app/FormSplash.h"
#include "app/RightEditQt.h"
#include "import/LinkWindowHooks.h"
#include "platform/TextQt.h"
#include "shell/FormMain.h"
#include "strategy/FormBakenSimulation.h"
#include "strategy/FormBakenSimulationTripleUmatan.h"
#include "strategy/FormBakenSimulationWin5.h"

namespace {

// Opens the back-test windows through the real main window and checks that nothing can end the
// program from inside a run. The tests trigger a command twice to show that one window results,
// then put a lambda into the form's Runner and click btnSimulate. That lambda runs within the
// click, so ExpectEndRefused sees the program while it is busy; afterwards the main window must be
// enabled again and close normally. The fixture owns the data module and the main window and
// publishes the module through dmdQV, so the module is set up before StartMain and released after
// the window.
class BakenSimulationCommand : public TShellFixture {
protected:
    BakenSimulationCommand() {
        // The database files have to exist first, since SetupDatabase below must return 0 on the
        // same directory.
        CreateMissingDatabases(Config->DbDir, SchemaDir());
        TConfig* config = gConfig;
        gConfig = nullptr;  // the data module exists before the settings
        Dm = std::make_unique<TdmdQV>();
        gConfig = config;
        EXPECT_EQ(Dm->SetupDatabase(Config->DbDir), 0);
        dmdQV = Dm.get();
    }
    ~BakenSimulationCommand() override {
        // The window goes first, while dmdQV still points at a live module. Dm is a member and is
        // freed only after this body, so the global is cleared before its object disappears.
        Main.reset();
        LinkWindowHooks() = {};
        dmdQV = nullptr;
    }
    // Brings the main window to the state a user works in: shown at a fixed size and enabled. The
    // splash's timer handler is called directly, so no test waits for the timer. The mode is
    // passed on as the program's start mode.
    TfrmMain& StartMain(const char* mode = "") {
        Main = std::make_unique<TfrmMain>(mode, TfrmMain::DefaultWiring());
        Main->resize(1200, 900);
        Main->show();
        // The splash's end enables the main window.
        EXPECT_NE(frmSplash, nullptr);
        // EXPECT_NE does not stop the method, and ASSERT_NE cannot be used where a value is
        // returned, so null is tested again before the call.
        if (frmSplash) frmSplash->timSplashTimer();
        EXPECT_TRUE(Main->isEnabled());
        return *Main;
    }
    // Inside a run: the main window's close, 終了 and the window's close are all refused.
    void ExpectEndRefused(TfrmMain& m, QMdiSubWindow* sub, const std::string& refusal) {
        EXPECT_FALSE(m.isEnabled());
        // Emptied so that the count below covers just the attempts made here.
        Ui.Boxes.clear();
        EXPECT_FALSE(m.close());
        m.actTerminateExecute();
        EXPECT_FALSE(m.Terminated());
        EXPECT_FALSE(m.Life().Closed());
        EXPECT_FALSE(sub->close());
        // Three attempts are made but two boxes are expected, so one of the refusals is silent.
        EXPECT_EQ(Ui.Boxes.size(), 2u);
        for (const auto& box : Ui.Boxes) EXPECT_EQ(box.Text, refusal);
    }
    std::unique_ptr<TdmdQV> Dm;
    std::unique_ptr<TfrmMain> Main;
};

// A running back-test pumps events with its window's objects in use: neither
// the main window's close nor 終了 nor the window's own close ends it.
TEST_F(BakenSimulationCommand, TheProgramDoesNotEndWhileABackTestRuns) {
    TfrmMain& m = StartMain();
    ASSERT_TRUE(m.Action("actBakenSimulationShow")->isEnabled());
    m.Action("actBakenSimulationShow")->trigger();
    m.Action("actBakenSimulationShow")->trigger();
    ASSERT_EQ(m.mdiArea->subWindowList().size(), 1);
    // QPointer turns null if the sub-window is deleted, which lets the test check after the run
    // that the window survived it.
    QPointer<QMdiSubWindow> sub = m.mdiArea->subWindowList().front();
    auto* form = qobject_cast<TfrmBakenSimulation*>(sub->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(QStringToCp932(form->windowTitle()), "馬券シミュレーション");
    form->cboKakeshiki->setCurrentIndex(0);
    form->edtHaibunKingaku->setText(QStringLiteral("100"));
    bool ran = false;
    form->Runner = [&](const TBakenSimulationRunJoken&, TBakenSimulationView&) {
        ran = true;
        ExpectEndRefused(m, sub, "馬券シミュレーション実行中は終了できません。");
        return 0;
    };
    Ui.Boxes.clear();
    form->btnSimulate->click();
    // If the click ended in a message box instead of a run, the text of the last box is printed as
    // the reason.
    ASSERT_TRUE(ran) << (Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text);
    EXPECT_TRUE(m.isEnabled());
    ASSERT_TRUE(sub);
    // Idle again: the program ends as usual.
    EXPECT_TRUE(m.close());
    EXPECT_TRUE(m.Life().Closed());
}

// Takes the same steps as the test above with the WIN5 form, whose title and refusal text differ.
TEST_F(BakenSimulationCommand, TheWin5BackTestOpensOnceAndHoldsTheProgramWhileItRuns) {
    TfrmMain& m = StartMain();
    ASSERT_TRUE(m.Action("actBakenSimulationWin5Show")->isEnabled());
    m.Action("actBakenSimulationWin5Show")->trigger();
    m.Action("actBakenSimulationWin5Show")->trigger();
    ASSERT_EQ(m.mdiArea->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> sub = m.mdiArea->subWindowList().front();
    auto* form = qobject_cast<TfrmBakenSimulationWin5*>(sub->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(QStringToCp932(form->windowTitle()), "馬券シミュレーションWIN5");
    form->edtHaibunKingaku->setText(QStringLiteral("100"));
    bool ran = false;
    form->Runner = [&](const TBakenSimulationWin5RunJoken&, TBakenSimulationWin5View&) {
        ran = true;
        ExpectEndRefused(m, sub, "馬券シミュレーションWIN5実行中は終了できません。");
        return 0;
    };
    Ui.Boxes.clear();
    form->btnSimulate->click();
    ASSERT_TRUE(ran) << (Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text);
    EXPECT_TRUE(m.isEnabled());
    EXPECT_TRUE(m.close());
}

// The hidden mode's triple-umatan back-test: the same one window and the same hold.
TEST_F(BakenSimulationCommand, TheTripleUmatanBackTestOpensOnceInTheHiddenModeAndHoldsTheProgram) {
    // Start mode 583 is needed here: with the default empty mode the triple-umatan commands are
    // hidden and disabled, and trigger() on a disabled action does nothing.
    TfrmMain& m = StartMain("583");
    ASSERT_TRUE(m.Action("actBakenSimulationTripleUmatanShow")->isEnabled());
    m.Action("actBakenSimulationTripleUmatanShow")->trigger();
    m.Action("actBakenSimulationTripleUmatanShow")->trigger();
    ASSERT_EQ(m.mdiArea->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> sub = m.mdiArea->subWindowList().front();
    auto* form = qobject_cast<TfrmBakenSimulationTripleUmatan*>(sub->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(QStringToCp932(form->windowTitle()), "馬券シミュレーショントリプル馬単");
    form->edtHaibunKingaku->setText(QStringLiteral("100"));
    bool ran = false;
    form->Runner = [&](const TBakenSimulationTripleUmatanRunJoken&, TBakenSimulationTripleUmatanView&) {
        ran = true;
        ExpectEndRefused(m, sub, "馬券シミュレーショントリプル馬単実行中は終了できません。");
        return 0;
    };
    Ui.Boxes.clear();
    form->btnSimulate->click();
    ASSERT_TRUE(ran) << (Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text);
    EXPECT_TRUE(m.isEnabled());
    EXPECT_TRUE(m.close());
}

}  // namespace
