// The main window's back-test command opens its window, and the program
// refuses to end while a back-test runs in it.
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

namespace {

class BakenSimulationCommand : public TShellFixture {
protected:
    BakenSimulationCommand() {
        CreateMissingDatabases(Config->DbDir, SchemaDir());
        TConfig* config = gConfig;
        gConfig = nullptr;  // the data module exists before the settings
        Dm = std::make_unique<TdmdQV>();
        gConfig = config;
        EXPECT_EQ(Dm->SetupDatabase(Config->DbDir), 0);
        dmdQV = Dm.get();
    }
    ~BakenSimulationCommand() override {
        Main.reset();
        LinkWindowHooks() = {};
        dmdQV = nullptr;
    }
    std::unique_ptr<TdmdQV> Dm;
    std::unique_ptr<TfrmMain> Main;
};

// A running back-test pumps events with its window's objects in use: neither
// the main window's close nor 終了 nor the window's own close ends it.
TEST_F(BakenSimulationCommand, TheProgramDoesNotEndWhileABackTestRuns) {
    Main = std::make_unique<TfrmMain>("", TfrmMain::DefaultWiring());
    TfrmMain& m = *Main;
    m.resize(1200, 900);
    m.show();
    // The splash's end enables the main window.
    ASSERT_NE(frmSplash, nullptr);
    frmSplash->timSplashTimer();
    ASSERT_TRUE(m.isEnabled());
    ASSERT_TRUE(m.Action("actBakenSimulationShow")->isEnabled());
    m.Action("actBakenSimulationShow")->trigger();
    m.Action("actBakenSimulationShow")->trigger();
    ASSERT_EQ(m.mdiArea->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> sub = m.mdiArea->subWindowList().front();
    auto* form = qobject_cast<TfrmBakenSimulation*>(sub->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(QStringToCp932(form->windowTitle()), "馬券シミュレーション");
    form->cboKakeshiki->setCurrentIndex(0);
    form->edtHaibunKingaku->setText(QStringLiteral("100"));
    bool ran = false;
    form->Runner = [&](const TBakenSimulationRunJoken&, TBakenSimulationView&) {
        ran = true;
        EXPECT_FALSE(m.isEnabled());
        Ui.Boxes.clear();
        EXPECT_FALSE(m.close());
        m.actTerminateExecute();
        EXPECT_FALSE(m.Terminated());
        EXPECT_FALSE(m.Life().Closed());
        EXPECT_FALSE(sub->close());
        EXPECT_EQ(Ui.Boxes.size(), 2u);
        for (const auto& box : Ui.Boxes) EXPECT_EQ(box.Text, "馬券シミュレーション実行中は終了できません。");
        return 0;
    };
    Ui.Boxes.clear();
    form->btnSimulate->click();
    ASSERT_TRUE(ran) << (Ui.Boxes.empty() ? "" : Ui.Boxes.back().Text);
    EXPECT_TRUE(m.isEnabled());
    ASSERT_TRUE(sub);
    // Idle again: the program ends as usual.
    EXPECT_TRUE(m.close());
    EXPECT_TRUE(m.Life().Closed());
}

}  // namespace
