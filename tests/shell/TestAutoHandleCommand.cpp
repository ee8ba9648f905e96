// The main window's automatic-operation command opens its window, and the
// program refuses to end while a simulation (or a run) goes on in it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "../platform/DatabaseTestSupport.h"
#include "ShellTestSupport.h"
#include "app/DataModuleQV.h"
#include "app/FormSplash.h"
#include "autorun/ClassAutoHandleJoken.h"
#include "autorun/FormAutoHandle.h"
#include "import/LinkWindowHooks.h"
#include "platform/Files.h"
#include "platform/TextQt.h"
#include "shell/FormMain.h"

namespace {

class AutoHandleCommand : public TShellFixture {
protected:
    AutoHandleCommand() {
        CreateMissingDatabases(Config->DbDir, SchemaDir());
        TConfig* config = gConfig;
        gConfig = nullptr;  // the data module exists before the settings
        Dm = std::make_unique<TdmdQV>();
        gConfig = config;
        EXPECT_EQ(Dm->SetupDatabase(Config->DbDir), 0);
        dmdQV = Dm.get();
    }
    ~AutoHandleCommand() override {
        Main.reset();
        LinkWindowHooks() = {};
        dmdQV = nullptr;
    }
    std::unique_ptr<TdmdQV> Dm;
    std::unique_ptr<TfrmMain> Main;
};

TEST_F(AutoHandleCommand, TheCommandOpensOneWindowAndTheProgramWaitsForItsSimulation) {
    Main = std::make_unique<TfrmMain>("", TfrmMain::DefaultWiring());
    TfrmMain& m = *Main;
    m.resize(1200, 900);
    m.show();
    ASSERT_NE(frmSplash, nullptr);
    frmSplash->timSplashTimer();
    ASSERT_TRUE(m.Action("actAutoHandleShow")->isEnabled());
    Ui.Boxes.clear();
    m.Action("actAutoHandleShow")->trigger();
    m.Action("actAutoHandleShow")->trigger();
    ASSERT_EQ(m.mdiArea->subWindowList().size(), 1);
    // An empty race database: the day box says so, the rest works.
    ASSERT_FALSE(Ui.Boxes.empty());
    EXPECT_EQ(Ui.Boxes.front().Text, "自動運転\r\n本日以降のレースデータが取得されていません");
    QPointer<QMdiSubWindow> sub = m.mdiArea->subWindowList().front();
    auto* form = qobject_cast<TfrmAutoHandle*>(sub->widget());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->btnStart->isEnabled());
    // The settings broadcast reaches it.
    m.actBroadcastConfigChangeExecute();
    // The run-log hook reaches its memo.
    LinkWindowHooks().AutoHandleScreenLog("速報オッズ取得エラー：-1");
    EXPECT_NE(QStringToCp932(form->memLog->toPlainText()).find("速報オッズ取得エラー：-1"), std::string::npos);

    TAutoHandleJoken j;
    j.Clear();
    j.Rec.Enabled = true;
    j.Rec.Kakeshiki = 1;
    std::string line;
    j.GetJokenLine(line);
    form->SetJokenRow(line, 1);
    bool asked = false;
    form->DateAsker = [&](const std::string&, TDateTime& date) {
        asked = true;
        Ui.Boxes.clear();
        EXPECT_FALSE(m.close());
        m.actTerminateExecute();
        EXPECT_FALSE(m.Terminated());
        EXPECT_FALSE(sub->close());
        // 閉じる of the main window, 終了 and the window's own close.
        EXPECT_EQ(Ui.Boxes.size(), 3u);
        for (const auto& box : Ui.Boxes) EXPECT_EQ(box.Text, "自動運転中は終了できません。");
        date = EncodeDate(2024, 6, 2);
        return true;
    };
    form->btnSimulation->click();
    ASSERT_TRUE(asked);
    ASSERT_TRUE(sub);
    EXPECT_FALSE(form->IsRunning());
    // Idle again: the program ends as usual, the window saving as it closes.
    EXPECT_TRUE(m.close());
    EXPECT_TRUE(m.Life().Closed());
    EXPECT_TRUE(FileExists(Config->AppDir + "/AutoHandleJoken.dat"));
}

}  // namespace
