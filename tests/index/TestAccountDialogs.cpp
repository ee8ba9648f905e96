/*
 * Exercises the account entry and provider choice dialogs against the fixture's settings, message
 * boxes and log. Most tests call the click handlers directly and read the outcome from the dialog
 * result, the settings fields and the recorded boxes, so no event loop is needed. The last one
 * goes through the engine instead and answers a dialog that is really shown. The tests that reach
 * the per-user store clean it up themselves, because it outlives a single test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "AppFixture.h"
#include "index/ClassDownload.h"
#include "index/FormEntryID.h"
#include "index/FormSelectDataProvider.h"
#include "index/IndexDialogsQt.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/TextQt.h"

namespace {

using AccountDialogs = TAppFixture;

// Widget text is converted to CP932 before comparing, so the expected literals must hold CP932
// bytes as well.
std::string Text(const QLabel* l) { return QStringToCp932(l->text()); }
std::string Text(const QLineEdit* e) { return QStringToCp932(e->text()); }
std::string Text(const QPushButton* b) { return QStringToCp932(b->text()); }
std::string Title(const QGroupBox* g) { return QStringToCp932(g->title()); }
// Overload resolution picks the version above for a group box; a dialog pointer converts to
// QWidget and gives its window title.
std::string Title(const QWidget* w) { return QStringToCp932(w->windowTitle()); }

}  // namespace

TEST_F(AccountDialogs, EntryKindsShowTheirAccount) {
    Config->BrennID = "brenn-id";
    Config->BrennPass = "bpass";
    Config->CorvaneID = "user@example.jp";
    Config->CorvanePass = "cpass";
    TfrmEntryID dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("frmEntryID"));
    EXPECT_EQ(Title(&dlg), "認証ID登録");
    dlg.SetEntryKind(1);
    EXPECT_EQ(Title(dlg.grpID), "BrennhallWEB IDの登録");
    EXPECT_EQ(Text(dlg.edtID), "brenn-id");
    EXPECT_EQ(Text(dlg.edtPass), "bpass");
    // The same dialog object is switched over, so the password field still holds "bpass" at this
    // point and the empty check below proves that it gets cleared.
    dlg.SetEntryKind(2);
    EXPECT_EQ(Title(dlg.grpID), "Corvane-IDの登録");
    EXPECT_EQ(Text(dlg.lblID), "メールアドレス：");
    EXPECT_EQ(Text(dlg.edtPass), "");  // never shown: the user enters it again
    EXPECT_EQ(dlg.edtPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dlg.edtPass->maxLength(), 12);
    EXPECT_EQ(dlg.edtID->maxLength(), 80);
    // An unknown kind is reported once when it is set, and ShowModal then returns Cancel instead
    // of waiting for input.
    dlg.SetEntryKind(4);
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "登録ID処理区分の指定が不正");
    EXPECT_EQ(dlg.ShowModal(), TMsgResult::Cancel);
}

TEST_F(AccountDialogs, LengthsAreCheckedBeforeTheAccountIsStored) {
    struct Case {
        uint8_t Kind;
        const char *Id, *Pass;
        const char* Warning;  // "" stored
    };
    // The pairs sit around the limits: an ID of 3 characters is refused and 4 pass, while a
    // password of 5 is too short for kind 2 but enough for kind 1. The accepted rows also supply
    // the values checked after the loop.
    const Case cases[] = {
        {1, "abc", "pass", "IDの桁数が不正です"},       {1, "abcd", "pas", "パスワードの桁数が不正です"},
        {2, "abcd", "12345", "パスワードの桁数が不正です"}, {2, "abcd", "123456", ""},
        {1, "abcd", "12345", ""},                        {3, "dunm", "1234", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + " " + c.Id + " " + c.Pass);
        TfrmEntryID dlg;
        dlg.SetEntryKind(c.Kind);
        dlg.edtID->setText(Cp932ToQString(c.Id));
        dlg.edtPass->setText(Cp932ToQString(c.Pass));
        Ui.Boxes.clear();
        dlg.btnTorokuClick();
        if (*c.Warning) {
            ASSERT_EQ(Ui.Boxes.size(), 1u);
            EXPECT_EQ(Ui.Boxes[0].Text, c.Warning);
            // A refused entry leaves the result at 0, so the dialog has not been accepted and the
            // user can correct the input.
            EXPECT_EQ(dlg.result(), 0);
            continue;
        }
        EXPECT_TRUE(Ui.Boxes.empty());
        EXPECT_EQ(dlg.result(), static_cast<int>(TMsgResult::OK));
    }
    // Stored in the settings fields and, protected, in the per-user store.
    EXPECT_EQ(Config->DunmoreID, "dunm");
    EXPECT_EQ(Config->DunmorePass, "1234");
    EXPECT_EQ(Config->CorvanePass, "123456");
    // A second settings object has to get the values from the store, which shows they were written
    // and not just kept in Config's fields.
    TConfig reread;
    reread.Load();
    EXPECT_EQ(reread.DunmorePass, "1234");
    EXPECT_EQ(reread.BrennID, "abcd");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(RegistryKeyQV));
    // The raw stored value differs from the password, although loading it through TConfig above
    // gives "1234" back.
    EXPECT_NE(reg.ReadString("DunmorePass"), "1234");
    // The store is the test run's own; leave it empty for the other tests.
    std::error_code ec;
    std::filesystem::remove_all(ToPath(reg.Folder()), ec);
}

TEST_F(AccountDialogs, AStoreThatCannotBeWrittenIsAFailure) {
    // The per-user store's folder is a file: nothing can be written there.
    TRegistry reg;
    const std::string folder = reg.Folder();
    std::error_code ec;
    // An existing folder would keep the file of the same name from being created, and the parent
    // may not exist yet.
    std::filesystem::remove_all(ToPath(folder), ec);
    std::filesystem::create_directories(ToPath(folder).parent_path(), ec);
    WriteFileBytes(ToPath(folder), "not a folder");
    const std::string before = Config->DunmoreID;
    TfrmEntryID dlg;
    // This ID and password pass the length checks for kind 3, so the failure can come only from
    // storing.
    dlg.SetEntryKind(3);
    dlg.edtID->setText("dunm");
    dlg.edtPass->setText("1234");
    Log->ShowDialog = false;
    EXPECT_EQ(dlg.StoreAccount(), -900);
    dlg.btnTorokuClick();
    EXPECT_EQ(dlg.result(), 0);
    // The settings field must keep its old value when the store fails, or the two would disagree.
    EXPECT_EQ(Config->DunmoreID, before);
    // Removes the blocking file so that later tests can create the store's folder again.
    std::filesystem::remove(ToPath(folder), ec);
    bool logged = false;
    for (const std::string& l : LogTexts()) logged |= l.find("認証ID登録 - 認証IDレジストリ登録") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(AccountDialogs, ProviderChoiceByFamily) {
    struct Case {
        const char* Code;
        bool Brenn;
        const char* Title;
        const char* QvCaption;
        const char* Stored;  // ValmorDataProvider / GaibuSisuDataProvider after the click
        bool Cancelled;
    };
    const Case cases[] = {
        {"VMRJRA", false, "QV☆Valmor!データ取得先選択", "Haldenサイト", "2", false},
        {"KWXJRA", false, "BrennQLL指数データ取得先選択", "Dunmoreサイト", "3", false},
        {"QLLJRA", false, "BrennQLL指数データ取得先選択", "Dunmoreサイト", "3", false},
        {"QTPNAN", true, "QV☆Valmor!データ取得先選択", "Haldenサイト", "1", false},
        {"GS1JRA", false, "BrennQLL指数データ取得先選択", "Dunmoreサイト", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        // Config is shared by all rows, so a value left by the previous row could pass for this
        // one's result.
        Config->ValmorDataProvider.clear();
        Config->GaibuSisuDataProvider.clear();
        Config->NinshoBrenn = false;
        TfrmSelectDataProvider dlg;
        EXPECT_EQ(dlg.objectName(), QStringLiteral("frmSelectDataProvider"));
        dlg.SetIndexCode(c.Code);
        EXPECT_EQ(Title(&dlg), c.Title);
        EXPECT_EQ(Text(dlg.btnQV), c.QvCaption);
        c.Brenn ? dlg.btnBrennClick() : dlg.btnQVClick();
        // Only QLL codes are read from GaibuSisuDataProvider. KWXJRA shows the same title as
        // QLLJRA, yet its "3" is expected in ValmorDataProvider.
        const std::string stored =
            std::string(c.Code).substr(0, 3) == "QLL" ? Config->GaibuSisuDataProvider : Config->ValmorDataProvider;
        EXPECT_EQ(stored, c.Stored);
        EXPECT_EQ(dlg.WasCancelled(), c.Cancelled);
        EXPECT_EQ(Config->NinshoBrenn, c.Brenn);
    }
    TfrmSelectDataProvider dlg;
    dlg.SetIndexCode("VMRJRA");
    dlg.btnCancelClick();
    EXPECT_TRUE(dlg.WasCancelled());
}

// The engine's provider question runs the real dialog.
TEST_F(AccountDialogs, TheEngineAsksThroughTheInstalledDialogs) {
    InstallIndexDialogs();
    TDownload engine;
    engine.SisuCode = "VMRJRA";
    // Queued before the call because SelectDataProvider blocks while the dialog is open; the timer
    // fires once the dialog's event loop runs, and clicks the visible one.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TfrmSelectDataProvider*>(w); d && d->isVisible()) d->btnQV->click();
    });
    EXPECT_EQ(engine.SelectDataProvider(), 0);
    EXPECT_EQ(engine.Provider, "2");
    RemoveIndexDialogs();
}
