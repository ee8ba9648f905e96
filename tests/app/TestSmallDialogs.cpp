/*
 * Drives the date, alarm, confirmation and folder dialogs by filling their fields and pressing
 * their buttons. ShowModal and Execute block until the dialog closes, so a test queues its action
 * with WhenShown first; other tests call the click handlers directly without a modal loop. Message
 * boxes go through the fixture's Ui: Boxes records what was shown, and Answers holds replies that
 * have to be pushed before the code that asks. Texts are compared as CP932 bytes.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "TestSupport.h"
#include "app/FormAlarmDialog.h"
#include "app/FormDateInput.h"
#include "app/FormGetDirectory.h"
#include "app/FormKakuninDialog.h"
#include "platform/TextQt.h"

namespace {

using SmallDialogs = TUiClockFixture;

std::string Text(const QLabel* l) { return QStringToCp932(l->text()); }
std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }
std::string Text(const QPushButton* b) { return QStringToCp932(b->text()); }
std::string Title(const QWidget* w) { return QStringToCp932(w->windowTitle()); }

// Runs the action once the dialog's modal loop has started.
void WhenShown(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

}  // namespace

TEST_F(SmallDialogs, DateInputAcceptsOnlyRealDates) {
    // 2000 is a leap year because 400 divides it, while 1900 is not. A month of one digit is
    // accepted, but an empty field, a sign or a letter is refused.
    struct Case {
        const char *YY, *MM, *DD;
        bool Valid;
    } cases[] = {
        {"2024", "02", "29", true},  {"2023", "02", "29", false}, {"2000", "2", "29", true},
        {"1900", "02", "29", false}, {"", "01", "01", false},     {"2024", "13", "01", false},
        {"2024", "04", "31", false}, {"2024", "-1", "01", false}, {"20a4", "01", "01", false},
    };
    for (const auto& c : cases) {
        // Ui outlives the dialog of each round, so old boxes are dropped to let the count below
        // cover this case alone.
        Ui.Boxes.clear();
        TfrmDateInput dlg;
        dlg.edtYY->setText(Cp932ToQString(c.YY));
        dlg.edtMM->setText(Cp932ToQString(c.MM));
        dlg.edtDD->setText(Cp932ToQString(c.DD));
        dlg.btnOKClick();
        SCOPED_TRACE(std::string(c.YY) + "-" + c.MM + "-" + c.DD);
        if (c.Valid) {
            EXPECT_EQ(dlg.ModalResult(), TMsgResult::OK);
            EXPECT_TRUE(Ui.Boxes.empty());
            // std::stoi would throw on an empty year, but only the valid cases get here.
            EXPECT_EQ(dlg.GetDate(), EncodeDate(std::stoi(c.YY), std::stoi(c.MM), std::stoi(c.DD)));
        } else {
            // Refused input does not set OK, so a caller that looks only at the result will not
            // use the date.
            EXPECT_EQ(dlg.ModalResult(), TMsgResult::Cancel);
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, "入力された日付が不正です");
            EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Warning);
            EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OK);
        }
    }
}

TEST_F(SmallDialogs, DateInputShowsItsTextsAndFillsFromText) {
    TfrmDateInput dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmDateInput"));
    EXPECT_EQ(Title(&dlg), "日付入力");
    EXPECT_EQ(Text(dlg.lblMessage), "買い目シミュレーションを行う開催日付を入力して下さい");
    dlg.SetMessage("開催日付を入力して下さい");
    EXPECT_EQ(Text(dlg.lblMessage), "開催日付を入力して下さい");
    EXPECT_EQ(dlg.size(), QSize(310, 120));

    dlg.SetDate("20240229");
    EXPECT_EQ(Text(dlg.edtYY) + "|" + Text(dlg.edtMM) + "|" + Text(dlg.edtDD), "2024|02|29");
    // Text that is not a full eight-digit date empties all three fields instead of leaving the
    // earlier date standing.
    dlg.SetDate("202402");
    EXPECT_EQ(Text(dlg.edtYY) + "|" + Text(dlg.edtMM) + "|" + Text(dlg.edtDD), "||");
}

TEST_F(SmallDialogs, DateInputAreaChoice) {
    TfrmDateInput dlg;
    // The dialog is not shown here, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the child would appear along with it.
    EXPECT_FALSE(dlg.cmbJyo->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.lblJyo->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.GetJyoKubun(), "");
    dlg.ShowJyoCombo("30");
    EXPECT_TRUE(dlg.cmbJyo->isVisibleTo(&dlg));
    EXPECT_EQ(Text(dlg.lblJyo), "競馬場：");
    ASSERT_EQ(dlg.cmbJyo->count(), 2);
    EXPECT_EQ(QStringToCp932(dlg.cmbJyo->itemText(0)), "南関東");
    EXPECT_EQ(QStringToCp932(dlg.cmbJyo->itemText(1)), "門別");
    EXPECT_EQ(dlg.GetJyoKubun(), "3");
    // The second call has to replace the entries, since appending would make four, and the answer
    // has to change from 3 to 4 with them.
    dlg.ShowJyoCombo("44");
    EXPECT_EQ(dlg.cmbJyo->count(), 2);
    EXPECT_EQ(dlg.GetJyoKubun(), "4");
}

TEST_F(SmallDialogs, DateInputModalRunEndsWithTheButtonsAnswer) {
    TfrmDateInput dlg;
    dlg.SetDate("20240601");
    WhenShown([&] { dlg.btnOK->click(); });
    EXPECT_EQ(dlg.ShowModal(), TMsgResult::OK);
    EXPECT_EQ(dlg.GetDate(), EncodeDate(2024, 6, 1));
    // The dialog is used again after an OK, so the earlier answer must not leak into this run.
    WhenShown([&] { dlg.reject(); });  // Escape or the title bar
    EXPECT_EQ(dlg.ShowModal(), TMsgResult::Cancel);
}

TEST_F(SmallDialogs, AlarmDialogTextsAndAnswers) {
    TfrmAlarmDialog dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmAlarmDialog"));
    // Until SetMessage is called, the title is just the object name.
    EXPECT_EQ(Title(&dlg), "frmAlarmDialog");
    EXPECT_EQ(Text(dlg.btnCancel), "キャンセル");
    EXPECT_EQ(dlg.size(), QSize(346, 128));
    dlg.SetMessage("ダウンロード", "一行目", "二行目", "続行");
    EXPECT_EQ(Title(&dlg), "ダウンロード");
    EXPECT_EQ(Text(dlg.lblMsg1), "一行目");
    EXPECT_EQ(Text(dlg.lblMsg2), "二行目");
    EXPECT_EQ(Text(dlg.btnOK), "続行");
    WhenShown([&] { dlg.btnOK->click(); });
    EXPECT_EQ(dlg.ShowModal(), TMsgResult::OK);
    WhenShown([&] { dlg.btnCancel->click(); });
    EXPECT_EQ(dlg.ShowModal(), TMsgResult::Cancel);
}

TEST_F(SmallDialogs, KakuninDialogButtonsFollowTheMessageAndAnswer) {
    TfrmKakuninDialog dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmKakuninDialog"));
    EXPECT_EQ(Text(dlg.btnLeft), "はい");
    EXPECT_EQ(Text(dlg.btnRight), "いいえ");
    EXPECT_EQ(dlg.btnLeft->geometry(), QRect(88, 92, 105, 25));
    dlg.SetMessage("自動投票の確認", "自動で投票を行いますか？");
    dlg.SetButtons("自動投票", "買い目50点毎に確認して投票", 127, 164);
    EXPECT_EQ(Title(&dlg), "自動投票の確認");
    EXPECT_EQ(Text(dlg.lblMsg1), "自動で投票を行いますか？");
    // The left button starts at the message's left edge and the right one follows after a gap of
    // 6, so it stands 127 + 6 = 133 further right.
    EXPECT_EQ(dlg.btnLeft->geometry(), QRect(dlg.lblMsg1->x(), 92, 127, 25));
    EXPECT_EQ(dlg.btnRight->geometry(), QRect(dlg.lblMsg1->x() + 127 + 6, 92, 164, 25));
    EXPECT_EQ(Text(dlg.btnRight), "買い目50点毎に確認して投票");

    // Dismissing the dialog is told apart from pressing the right button: the first gives Cancel,
    // the second No.
    struct Case {
        std::function<void()> Press;
        TMsgResult Answer;
    } cases[] = {{[&] { dlg.btnLeft->click(); }, TMsgResult::Yes},
                 {[&] { dlg.btnRight->click(); }, TMsgResult::No},
                 {[&] { dlg.reject(); }, TMsgResult::Cancel}};
    for (const auto& c : cases) {
        WhenShown(c.Press);
        EXPECT_EQ(dlg.ShowModal(), c.Answer);
    }
}

// Outer blanks go first, then a single trailing slash, and a non-empty name is joined with one
// slash. So "/a/b//" keeps one of its two and becomes "/a/b//x", while the root alone stays "/".
TEST(GetDirectory, JoinPath) {
    struct Case {
        const char *Folder, *Name, *Joined;
    } cases[] = {
        {"/a/b/", "", "/a/b"},     {"/a/b", "x", "/a/b/x"}, {" /a/b/ ", " x ", "/a/b/x"},
        {"/a/b//", "x", "/a/b//x"}, {"/", "x", "/x"},        {"/", "", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(TfrmGetDirectory::JoinPath(c.Folder, c.Name), c.Joined) << c.Folder;
}

TEST_F(SmallDialogs, FolderPickerStartsFromTheGivenOrTheProgramFolder) {
    TTempDir tmp;
    // This folder is never created: the starting path is shown whether or not it exists.
    const std::string app = tmp.Dir() + "prog";
    // The subfolder name is added only when no folder is given. "/usr/" is shown untouched, its
    // slash included, and "x" is ignored.
    struct Case {
        const char *Caption, *Folder, *Sub;
        std::string Shown, Title;
    } cases[] = {
        {"", "", "backup", app + "/backup", "ディレクトリの設定"},
        {"", "", "", app, "ディレクトリの設定"},
        {"バックアップ先ディレクトリ", "/usr/", "x", "/usr/", "バックアップ先ディレクトリ"},
    };
    for (const auto& c : cases) {
        TfrmGetDirectory dlg;
        dlg.AppDir = app;
        std::string shown, title;
        // The texts are read while the dialog is open and copied out by reference, since Execute
        // returns only after the cancel click.
        WhenShown([&] {
            shown = Text(dlg.edtFullPath);
            title = Title(&dlg);
            dlg.btnCancel->click();
        });
        EXPECT_EQ(dlg.Execute(c.Caption, c.Folder, c.Sub), TMsgResult::Cancel);
        EXPECT_EQ(shown, c.Shown);
        EXPECT_EQ(title, c.Title);
    }
}

TEST_F(SmallDialogs, FolderPickerListJoinsTheSubfolderName) {
    TTempDir tmp;
    std::filesystem::create_directories(tmp.Path() / u8"データ");
    std::filesystem::create_directories(tmp.Path() / ".hidden");
    TfrmGetDirectory dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmGetDirectory"));
    EXPECT_EQ(QStringToCp932(dlg.driveCombo1->itemText(0)), "/");
    WhenShown([&] {
        // Runs after Execute has applied its own start folder, so it shows that "backup" is joined
        // again when the user moves elsewhere.
        dlg.SetDirectory(tmp.Dir());
        dlg.btnCancel->click();
    });
    dlg.Execute("", "/", "backup");
    EXPECT_EQ(Text(dlg.edtFullPath), tmp.Dir() + "backup");
    EXPECT_EQ(dlg.Directory() + "/", tmp.Dir());
    std::vector<std::string> rows;
    for (int i = 0; i < dlg.dirList1->count(); ++i) rows.push_back(QStringToCp932(dlg.dirList1->item(i)->text()));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), "/");
    EXPECT_NE(rows.back().find("データ"), std::string::npos);  // the folder's subfolders follow it
    // Folders whose names start with a dot are left out of the list.
    for (const auto& r : rows) EXPECT_EQ(r.find(".hidden"), std::string::npos);
}

TEST_F(SmallDialogs, FolderPickerCreatesAMissingFolderOnlyWhenAllowed) {
    TTempDir tmp;
    const std::string target = tmp.Dir() + "new/deeper/";
    TfrmGetDirectory dlg;
    // Shown without a modal loop, so the handler can be called directly and the dialog seen to
    // stay open or close.
    dlg.show();
    dlg.edtFullPath->setText(Cp932ToQString(target));

    Ui.Answers.push_back(TMsgResult::No);
    dlg.btnOKClick();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    // The question quotes the path as typed, with its trailing slash; GetPath later returns it
    // without.
    EXPECT_EQ(Ui.Boxes[0].Text, "ディレクトリ " + target + " は存在しません\r\n新しく作成しますか？");
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Question);
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_TRUE(dlg.isVisible());  // stays open
    EXPECT_FALSE(std::filesystem::exists(tmp.Path() / "new"));

    Ui.Answers.push_back(TMsgResult::Yes);
    dlg.btnOKClick();
    // Both missing levels are created by the one confirmation.
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Path() / "new/deeper"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.ModalResult(), TMsgResult::OK);
    EXPECT_EQ(dlg.GetPath(), tmp.Dir() + "new/deeper");

    // An existing folder asks nothing.
    Ui.Boxes.clear();
    // 0 tells the caller to go on.
    EXPECT_EQ(dlg.ConfirmCreate(tmp.Dir()), 0);
    EXPECT_TRUE(Ui.Boxes.empty());
}

TEST_F(SmallDialogs, FolderPickerStaysOpenWhenTheFolderCannotBeMade) {
    TTempDir tmp;
    // A regular file cannot contain a folder, so the creation fails whatever rights the test runs
    // with.
    WriteFileBytes(tmp.Path() / "file", "x");
    TfrmGetDirectory dlg;
    dlg.show();
    dlg.edtFullPath->setText(Cp932ToQString(tmp.Dir() + "file/sub"));
    Ui.Answers.push_back(TMsgResult::Yes);
    dlg.btnOKClick();
    EXPECT_TRUE(dlg.isVisible());
    // The first box is the question answered with Yes, the second reports the failure.
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    EXPECT_EQ(Ui.Boxes[1].Icon, TMsgIcon::Error);
    EXPECT_EQ(dlg.ConfirmCreate(tmp.Dir() + "file/sub"), 99);
}
