// The main window's bet-history commands each open their one window.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "../platform/DatabaseTestSupport.h"
#include "ShellTestSupport.h"
#include "app/DataModuleQV.h"
#include "import/LinkWindowHooks.h"
#include "platform/TextQt.h"
#include "shell/FormMain.h"

namespace {

// Opens the bet-history windows through the main window's commands and checks that a repeated
// command reuses the window at the top left. The test prepares the databases and the data module,
// then walks a table of command, form name and caption. Clean-up takes the main window first, then
// the hooks and dmdQV, because the module itself is freed only after the destructor's body.
class BetHistoryCommand : public TShellFixture {
protected:
    ~BetHistoryCommand() override {
        Main.reset();
        LinkWindowHooks() = {};
        dmdQV = nullptr;
    }
    std::unique_ptr<TdmdQV> Dm;
    std::unique_ptr<TfrmMain> Main;
};

TEST_F(BetHistoryCommand, OpensOneWindowAtTheTopLeft) {
    CreateMissingDatabases(Config->DbDir, SchemaDir());
    TConfig* config = gConfig;
    gConfig = nullptr;  // the data module exists before the settings
    Dm = std::make_unique<TdmdQV>();
    gConfig = config;
    ASSERT_EQ(Dm->SetupDatabase(Config->DbDir), 0);
    dmdQV = Dm.get();
    Main = std::make_unique<TfrmMain>("", TfrmMain::DefaultWiring());
    TfrmMain& m = *Main;
    m.resize(1200, 900);
    m.show();
    struct Command {
        const char* Action;
        const char* Form;
        const char* Caption;
    };
    for (const Command& c : {Command{"actShushiKanriShow", "frmShushiKanri", "投票履歴"},
                             Command{"actShushiKanriWin5Show", "frmShushiKanriWin5", "投票履歴WIN5"}}) {
        ASSERT_TRUE(m.Action(c.Action)->isEnabled()) << c.Action;
        m.Action(c.Action)->trigger();
        m.Action(c.Action)->trigger();
        const auto subs = m.mdiArea->subWindowList();
        ASSERT_EQ(subs.size(), 1);
        EXPECT_EQ(subs[0]->widget()->objectName(), c.Form);
        EXPECT_EQ(QStringToCp932(subs[0]->widget()->windowTitle()), c.Caption);
        EXPECT_EQ(subs[0]->pos(), QPoint(0, 0));
        // The list must be empty straight after close(), without any event processing; the next
        // row's count of one relies on it.
        subs[0]->close();
        EXPECT_TRUE(m.mdiArea->subWindowList().isEmpty());
    }
}

}  // namespace
