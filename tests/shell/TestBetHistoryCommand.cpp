// The main window's bet-history command opens its one window.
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
    ASSERT_TRUE(m.Action("actShushiKanriShow")->isEnabled());
    m.Action("actShushiKanriShow")->trigger();
    m.Action("actShushiKanriShow")->trigger();
    const auto subs = m.mdiArea->subWindowList();
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(subs[0]->widget()->objectName(), "frmShushiKanri");
    EXPECT_EQ(QStringToCp932(subs[0]->widget()->windowTitle()), "投票履歴");
    EXPECT_EQ(subs[0]->pos(), QPoint(0, 0));
    subs[0]->close();
    EXPECT_TRUE(m.mdiArea->subWindowList().isEmpty());
}

}  // namespace
