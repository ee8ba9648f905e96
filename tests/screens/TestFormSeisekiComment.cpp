// The results window's comment tab offscreen on the demo JRA day: typing a
// comment and a mark, saving on 次, seeing them again on 前, the memo caught
// on closing, a failed save keeping the window, the mark menus and a race
// mark reloading the race card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "ScreensTestSupport.h"
#include "platform/RichGridQt.h"
#include "platform/TextQt.h"
#include "race/ClassMarkHorse.h"
#include "screens/FormDenma.h"
#include "screens/FormSeiseki.h"

namespace {

// Drives the results window's comment tab with simulated clicks and key presses, then checks the
// grids, the message boxes and the tables of the custom database. A test opens the window with
// OpenTokyo, types through TypeCell and reads the stored result back through a table of its own,
// not through the window. The answer to a question has to stand in Ui.Answers before the action
// that raises the box. A closed window goes away by a deferred delete, so the tests flush those
// before they look at frmSeiseki.
const TDateTime kDay = EncodeDate(2024, 6, 2);

class SeisekiCommentWindow : public TScreensFixture {
protected:
    // These settings are in place before OpenTokyo creates the window. 0x00FF00 sets the middle
    // byte alone, so the colour reads the same whichever end holds red.
    SeisekiCommentWindow() {
        Config->SelectSisuCode = "VMRJRA";
        Config->MarkRankColorB = 0x00FF00;
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 18, 0, 0);
    }
    // A test that closed its window leaves frmSeiseki null, and deleting null does nothing. This
    // body runs before the base fixture's destructor.
    ~SeisekiCommentWindow() override {
        delete frmSeiseki;
        if (frmDenma) delete frmDenma.data();
    }

    // Race numbers are the key index plus one, so index 0 is race 1. With three keys 次 has a race
    // to go to. Tab 1 is the comment tab, and it is opened after the window is shown.
    TfrmSeiseki* OpenTokyo(int races = 3) {
        TfrmSeiseki* form = TfrmSeiseki::FindOrCreate();
        form->SetRaceKeyCount(races);
        for (int i = 0; i < races; ++i) form->SetRaceKey(i, "05", static_cast<uint8_t>(i + 1), kDay);
        form->ShowRaceIndex(0);
        form->show();
        form->pagSeiseki->setCurrentIndex(1);
        return form;
    }
    // Types into a comment-grid cell through its editor and presses Enter.
    static void TypeCell(TfrmSeiseki* form, int col, int row, const std::string& text) {
        // The grid's model takes the row first, while this helper and Cells() take the column
        // first.
        TRichGrid* grid = form->grdSeisekiComment;
        const QModelIndex index = grid->model()->index(row, col);
        grid->setCurrentIndex(index);
        grid->edit(index);
        QWidget* editor = grid->indexWidget(index);
        // The editor is a line edit or a combo box depending on the column, so the viewport is
        // searched for both when the index yields no widget.
        if (editor == nullptr) editor = grid->viewport()->findChild<QLineEdit*>();
        if (editor == nullptr) editor = grid->viewport()->findChild<QComboBox*>();
        // A failed ASSERT leaves this helper only; the calling test goes on with nothing typed.
        ASSERT_NE(editor, nullptr);
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentIndex(box->findText(Cp932ToQString(text)));
        else
            qobject_cast<QLineEdit*>(editor)->setText(Cp932ToQString(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the delegate commits queued
    }
    // Opens the table anew on each call, so it sees what is stored and not what the grid shows.
    // "(none)" tells an absent row from a stored empty comment.
    std::string StoredComment(int raceNo, int umaban) {
        TTable t(Dm->conCustom, "馬コメント", "PrimaryKey");
        t.Open();
        return t.Seek({kDay, "05", raceNo, umaban}, TSeekOption::FirstEq) ? t.GetString("コメント") : "(none)";
    }
    // Comparing the whole list checks the order of the boxes and also that no further box came up.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }
    static constexpr const char* kQuestion = "「競走成績」\r\n\r\n変更されたデータを保存しますか？";
};

TEST_F(SeisekiCommentWindow, TypedCommentIsStoredOnNextAndShownAgain) {
    TfrmSeiseki* form = OpenTokyo();
    const TGridCells& comment = form->grdSeisekiComment->Cells();
    // The horse number is read from the row, because row 1 need not be horse 1, and the stored
    // comment is looked up by it.
    const int umaban = static_cast<int>(comment.Cell(1, 1).Number());
    ASSERT_GT(umaban, 0);
    form->resize(1100, 600);  // the comment column fills the grid's width
    QApplication::processEvents();
    int width = 0;
    for (int c = 0; c < comment.ColCount(); ++c) width += comment.ColWidth(c);
    EXPECT_EQ(width, form->grdSeisekiComment->viewport()->width());
    EXPECT_GT(comment.ColWidth(5), 511);

    TypeCell(form, 5, 1, "直線で外から伸びた");
    EXPECT_EQ(form->grdSeisekiComment->currentIndex().row(), 2);  // Enter went on to the next row
    TypeCell(form, 6, 1, "B");
    EXPECT_EQ(comment.Text(5, 1), "直線で外から伸びた");
    // A mark typed on the comment tab reaches the results grid at once: its mark column, and the
    // colour of the horse's name in column 2.
    EXPECT_EQ(form->grdSeisekiMain->Cells().Text(10, 1), "B");
    EXPECT_EQ(form->grdSeisekiMain->Cells().Cell(2, 1).FontColor, 0x00FF00);
    // The comment, though shown in the grid, is not in the database before the question is
    // answered.
    EXPECT_EQ(StoredComment(1, umaban), "(none)");

    Ui.Answers = {TMsgResult::Yes};
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(form->Presenter.RaceInfo().RaceNo, 2);
    EXPECT_EQ(StoredComment(1, umaban), "直線で外から伸びた");
    // Row 1 now belongs to a horse of race 2, so its comment must be that race's own and not the
    // text typed for race 1.
    EXPECT_EQ(comment.Text(5, 1), form->Presenter.Seiseki(static_cast<int>(comment.Cell(1, 1).Number())).Comment);

    QTest::mouseClick(form->btnPrior, Qt::LeftButton);
    EXPECT_EQ(BoxTexts().size(), 1u);  // nothing left to ask about
    EXPECT_EQ(comment.Text(5, 1), "直線で外から伸びた");
    EXPECT_EQ(comment.Text(6, 1), "B");

    // The memo edited and not left: closing catches it and asks.
    EXPECT_FALSE(form->memRaceComment->isReadOnly());
    form->memRaceComment->setFocus();
    form->memRaceComment->setPlainText(Cp932ToQString("ペース速い\r\n前崩れ"));
    Ui.Boxes.clear();
    Ui.Answers = {TMsgResult::Yes};
    QPointer<TfrmSeiseki> guard(form);
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    // No event loop is running here, so the posted delete is carried out by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(frmSeiseki, nullptr);
    TTable t(Dm->conCustom, "レースコメント", "PrimaryKey");
    t.Open();
    ASSERT_TRUE(t.Seek({kDay, "05", 1}, TSeekOption::FirstEq));
    // A plain text edit gives its lines back parted by a bare \n, so the \r\n expected here has to
    // be restored on the way to the table.
    EXPECT_EQ(t.GetString("レースコメント"), "ペース速い\r\n前崩れ");
}

TEST_F(SeisekiCommentWindow, FailedSaveKeepsTheWindowOpen) {
    TfrmSeiseki* form = OpenTokyo();
    TypeCell(form, 5, 1, "保存できない");
    // The trigger aborts inserts into the comment table, so the save fails inside the database,
    // after the user has answered Yes.
    Dm->conCustom.ExecSQL(R"(CREATE TRIGGER f BEFORE INSERT ON "馬コメント" BEGIN SELECT RAISE(ABORT, 'x'); END)");
    Ui.Answers = {TMsgResult::Yes};
    form->btnCloseClick();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kQuestion, "コメントを保存できませんでした"}));
    ASSERT_EQ(frmSeiseki, form);
    EXPECT_TRUE(form->isVisible());
    // The comment still counts as changed, so the failed save has not dropped what was typed.
    EXPECT_TRUE(form->Comment.CommentsChanged());
    EXPECT_FALSE(Logged("[競走成績] 終了"));

    Ui.Answers = {TMsgResult::No};  // No closes without saving
    form->btnCloseClick();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSeiseki, nullptr);
    EXPECT_TRUE(Logged("[競走成績] 終了"));
}

TEST_F(SeisekiCommentWindow, MarkMenus) {
    TfrmSeiseki* form = OpenTokyo();
    form->pagSeiseki->setCurrentIndex(0);
    TRichGrid* grid = form->grdSeisekiMain;
    const TGridCells& main = grid->Cells();
    const std::string name = main.Text(2, 2);
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(grid->model()->index(2, 2)).center());
    ASSERT_EQ(grid->PopupMenu, form->popMarkHorse);
    // An open popup menu takes the mouse, so it is closed before the next click; its action is
    // triggered directly.
    form->popMarkHorse->hide();
    EXPECT_EQ(QStringToCp932(form->pmnMarkHorse[1]->text()), name + "をランクBに設定");
    form->pmnMarkHorse[1]->trigger();
    EXPECT_TRUE(Ui.Boxes.empty());
    std::string rank;
    // The rank is read through a separate object by the horse's number in column 8. It is stored
    // without a question, unlike a comment.
    TMarkHorse().GetRank(static_cast<int64_t>(main.Cell(8, 2).Number()), rank);
    EXPECT_EQ(rank, "B");
    EXPECT_EQ(main.Cell(2, 2).FontColor, 0x00FF00);
    EXPECT_EQ(form->grdSeisekiComment->Cells().Text(6, 2), "B");

    // Other columns show the race-mark menu of the panel under the grid.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(grid->model()->index(2, 5)).center());
    EXPECT_EQ(grid->PopupMenu, form->popMarkRace);
    form->popMarkRace->hide();
    EXPECT_EQ(QStringToCp932(form->mnuRaceRank[5]->text()), "マーク解除");
}

TEST_F(SeisekiCommentWindow, RaceMarkReloadsTheRaceCardOnTheSameRace) {
    // The card shows race 1 before the mark is set and starts without a rank, so the A expected
    // later has to come from a reread.
    QPointer<TfrmDenma> card = new TfrmDenma(nullptr, TDenmaHooks{});
    card->SetRaceKeyCount(1);
    card->SetRaceKey(0, "05", "1000", 1, kDay);
    card->ShowRace(0);
    ASSERT_EQ(card->Race().RaceNo, 1);
    EXPECT_EQ(card->Race().RaceMarkRank, "");

    TfrmSeiseki* form = OpenTokyo();
    form->mnuRaceRank[0]->trigger();  // Aランク on the race on show
    EXPECT_EQ(form->Presenter.RaceInfo().RaceMark, "A");
    EXPECT_EQ(card->Race().RaceMarkRank, "A");  // the card reread its race

    // With the no-reload flag the card is left as it is.
    EXPECT_EQ(form->RegisterMarkRace("05", 1, kDay, "C", true), 0);
    EXPECT_EQ(form->Presenter.RaceInfo().RaceMark, "C");
    EXPECT_EQ(card->Race().RaceMarkRank, "A");
    // Race 2 is among the window's keys, but race 1 is on show, and the call is refused with -900.
    EXPECT_EQ(form->RegisterMarkRace("05", 2, kDay, "C", false), -900);
}

// A race switch that is not paging (here a race mark) asks about a comment
// still in the open cell editor, and stores it on Yes.
TEST_F(SeisekiCommentWindow, OpenEditorIsAskedForOnARaceMark) {
    TfrmSeiseki* form = OpenTokyo();
    TRichGrid* grid = form->grdSeisekiComment;
    const QModelIndex index = grid->model()->index(1, 5);
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText(Cp932ToQString("まだ編集中"));
    Ui.Answers = {TMsgResult::Yes};
    // Enter was not pressed, so the text exists only in the editor and has to be taken over before
    // the race is read again.
    form->mnuRaceRank[1]->trigger();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(StoredComment(1, static_cast<int>(form->grdSeisekiComment->Cells().Cell(1, 1).Number())), "まだ編集中");
}

}  // namespace
