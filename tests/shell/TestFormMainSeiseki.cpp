// Ending the program with unsaved comments in the results window: the window
// asks first, and when their save fails the program stays open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

#include "../screens/ScreensTestSupport.h"
#include "platform/RichGridQt.h"
#include "screens/FormDenma.h"
#include "screens/FormSeiseki.h"
#include "shell/FormMain.h"
#include "strategy/FormBakenNavi.h"
#include "voting/FormShushiKanri.h"
#include "voting/FormShushiKanriWin5.h"

namespace {

class MainWindowSeiseki : public TScreensFixture {
protected:
    MainWindowSeiseki() {
        Config->SelectSisuCode = "VMRJRA";
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 18, 0, 0);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
};

TEST_F(MainWindowSeiseki, UnsavedCommentsAreAskedForAndAFailedSaveKeepsTheProgramOpen) {
    Ui.Answers = {TMsgResult::No};  // the offer of the regional link's installer
    auto main = std::make_unique<TfrmMain>("");
    main->show();
    Ui.Boxes.clear();
    TfrmSeiseki* form = TfrmSeiseki::FindOrCreate();
    ASSERT_NE(form, nullptr);
    form->SetRaceKeyCount(1);
    form->SetRaceKey(0, "05", 1, EncodeDate(2024, 6, 2));
    form->ShowRaceIndex(0);
    form->show();
    form->pagSeiseki->setCurrentIndex(1);
    form->grdSeisekiComment->Cells().SetText(5, 1, "保存できない");
    form->Comment.CellsChanged(5, 1);
    ASSERT_TRUE(form->Comment.CommentsChanged());

    Dm->conCustom.ExecSQL(R"(CREATE TRIGGER f BEFORE INSERT ON "馬コメント" BEGIN SELECT RAISE(ABORT, 'x'); END)");
    Ui.Answers = {TMsgResult::Yes};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"「競走成績」\r\n\r\n変更されたデータを保存しますか？",
                                                  "コメントを保存できませんでした"}));
    EXPECT_EQ(frmSeiseki, form);

    // Answering No lets both close.
    Dm->conCustom.ExecSQL("DROP TRIGGER f");
    Ui.Boxes.clear();
    Ui.Answers = {TMsgResult::No};
    main->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSeiseki, nullptr);
}

// The main window destroyed with a child still open: the MDI area's
// activation signals during the teardown reach no half-destroyed window.
TEST_F(MainWindowSeiseki, DestroyedWithAChildOpen) {
    Ui.Answers = {TMsgResult::No};
    auto main = std::make_unique<TfrmMain>("");
    main->show();
    TfrmSeiseki* form = TfrmSeiseki::FindOrCreate();
    form->SetRaceKeyCount(1);
    form->SetRaceKey(0, "05", 1, EncodeDate(2024, 6, 2));
    form->ShowRaceIndex(0);
    form->show();
    QApplication::processEvents();
    main.reset();
    EXPECT_EQ(frmSeiseki, nullptr);
}

// 閉じる of the MDI children takes their frames along: no empty frame stays.
TEST_F(MainWindowSeiseki, CloseButtonsLeaveNoEmptyFrames) {
    Ui.Answers = {TMsgResult::No};
    auto main = std::make_unique<TfrmMain>("");
    main->show();
    main->setEnabled(true);  // as when the splash has gone
    auto* card = new TfrmDenma;
    auto* navi = new TfrmBakenNavi;
    auto* history = new TfrmShushiKanri;
    auto* win5 = new TfrmShushiKanriWin5;
    const std::vector<std::pair<QWidget*, QPushButton*>> children = {
        {card, card->btnClose}, {navi, navi->btnClose}, {history, history->btnClose}, {win5, win5->btnClose}};
    for (const auto& [form, button] : children) {
        const std::string name = form->objectName().toStdString();
        main->AddChild(form);
        ASSERT_EQ(main->MdiArea()->subWindowList().size(), 1);
        button->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty()) << name;
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList()) delete sub;
    }
}

}  // namespace
