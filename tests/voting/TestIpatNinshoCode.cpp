/*
 * Drives the IPAT account dialog without a user: helpers fill its fields, the tests click its
 * buttons, and the outcome is read from the recorded message boxes, Config, the registry file and
 * the log. The fixture sends the user store to a temporary folder, so a test sees what its own
 * dialog wrote. Pressing OK checks the fields and the choice, then saves the accounts and updates
 * Config; a refusal leaves the dialog open and the store empty. Rows run from 1 to 5, and slot 6
 * is the UMACA card.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include "AppFixture.h"
#include "app/FormModal.h"
#include "platform/Files.h"
#include "platform/ProtectedValue.h"
#include "platform/Registry.h"
#include "platform/TextQt.h"
#include "voting/FormIpatNinshoCode.h"
#include "voting/UnitIpatUtility.h"

namespace {

// These sample values have the full length their fields ask for, so a case that shortens one of
// them trips that one check. They also differ from one another, so a value found in the wrong
// place can be told apart.
constexpr const char* kInet = "QA7K2M9Z";
constexpr const char* kKanyu = "48215937";
constexpr const char* kPin = "6093";
constexpr const char* kPars = "7718";
constexpr const char* kCard = "604812337519";
constexpr const char* kBirth = "19800314";
constexpr const char* kCardPin = "2751";

// setText cuts the text at the field's maxLength and emits textChanged but not textEdited, so a
// value set here does not count as typing.
void Put(QLineEdit* e, const std::string& text) { e->setText(Cp932ToQString(text)); }

class IpatNinshoCode : public TAppFixture {
protected:
    // Store is a member and so exists before this body runs. The redirect has to be in place
    // before a dialog saves.
    IpatNinshoCode() { SetUserStoreFolder(Store.Dir() + "user"); }
    ~IpatNinshoCode() override {
        // The hooks outlive a test. One test installs a lambda that holds a local counter by
        // reference, so it must be gone before another test can call it.
        IpatUtilityHooks() = {};
        SetUserStoreFolder("");
    }
    // Fills the four credentials of row n, but neither its name nor its radio button: a test that
    // wants the row chosen clicks radUse[n] itself.
    static void FillRow(TfrmIpatNinshoCode& d, int n, const std::string& inet = kInet,
                        const std::string& kanyu = kKanyu, const std::string& pin = kPin,
                        const std::string& pars = kPars) {
        Put(d.edtInetID[n], inet);
        Put(d.edtKanyushaNo[n], kanyu);
        Put(d.edtAnshoNo[n], pin);
        Put(d.edtParsNo[n], pars);
    }
    static void FillCard(TfrmIpatNinshoCode& d, const std::string& card = kCard, const std::string& birth = kBirth,
                         const std::string& pin = kCardPin) {
        Put(d.edtUmacaCardNo, card);
        Put(d.edtUmacaBirthday, birth);
        Put(d.edtUmacaAnshoNo, pin);
    }
    // None while the dialog has not been ended.
    static TMsgResult Result(const TfrmIpatNinshoCode& d) { return static_cast<TMsgResult>(d.result()); }
    // Reads the raw file, so it can show both that nothing was saved (empty) and that a saved
    // value does not stand there in plain text.
    std::string StoreBytes() const { return ReadFileBytes(ToPath(Store.Dir() + "user/registry.txt")); }
    // Opens the registry anew and unprotects the named item. A key that does not open and an item
    // that cannot be unprotected both give an empty vector.
    std::vector<std::string> StoredItems(const std::string& name) const {
        TRegistry reg;
        std::string plain;
        if (!reg.OpenKeyReadOnly(RegistryKeyQV) || ReadProtectedString(reg, name, plain) != TProtectStatus::Ok)
            return {};
        return SplitCommaText(plain);
    }
    TTempDir Store;
};

}  // namespace

TEST_F(IpatNinshoCode, ControlsCarryTheirLengthsAndHideTheSecrets) {
    TfrmIpatNinshoCode d;
    EXPECT_EQ(QStringToCp932(d.windowTitle()), "IPAT認証コード");
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(d.edtInetID[n]->maxLength(), 8);
        EXPECT_EQ(d.edtKanyushaNo[n]->maxLength(), 8);
        EXPECT_EQ(d.edtAnshoNo[n]->maxLength(), 4);
        EXPECT_EQ(d.edtParsNo[n]->maxLength(), 4);
        EXPECT_EQ(d.edtAnshoNo[n]->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.edtParsNo[n]->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(d.edtUmacaCardNo->maxLength(), 12);
    EXPECT_EQ(d.edtUmacaBirthday->maxLength(), 8);
    EXPECT_EQ(d.edtUmacaAnshoNo->maxLength(), 4);
    EXPECT_EQ(d.edtUmacaAnshoNo->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Logged("[IPAT認証コード] 起動"));
}

// Row 1 is complete in each case and the fault lies further on, so the checks have to go past a
// good row. The first five cases choose no account, yet the length message is the sole box:
// lengths are checked before the question about a missing choice.
TEST_F(IpatNinshoCode, LengthChecksStopAtTheFirstFaultWithTheFocusOnItsField) {
    struct Case {
        const char* Name;
        std::function<void(TfrmIpatNinshoCode&)> Fill;
        std::string Message;
        std::function<QLineEdit*(TfrmIpatNinshoCode&)> Field;
    };
    // "PIN alone" shows that one filled credential puts the whole row under the check, which
    // starts at its first field: the empty INET-ID is reported, not the PIN. The last case has a
    // name and no credentials, which is refused once radUse[3] selects the row; no focus is
    // expected there, hence the null.
    const std::vector<Case> cases = {
        {"short INET-ID", [](auto& d) { FillRow(d, 2, "QA7K2M9"); }, "INET-IDは8文字でなければなりません",
         [](auto& d) { return d.edtInetID[2]; }},
        {"short subscriber", [](auto& d) { FillRow(d, 2, kInet, "4821593"); }, "加入者番号は8文字でなければなりません",
         [](auto& d) { return d.edtKanyushaNo[2]; }},
        {"PIN of three", [](auto& d) { FillRow(d, 2, kInet, kKanyu, "609"); }, "暗証番号は4文字でなければなりません",
         [](auto& d) { return d.edtAnshoNo[2]; }},
        {"short P-ARS", [](auto& d) { FillRow(d, 2, kInet, kKanyu, kPin, "77"); }, "P-ARS番号は4文字でなければなりません",
         [](auto& d) { return d.edtParsNo[2]; }},
        {"PIN alone", [](auto& d) { Put(d.edtAnshoNo[4], kPin); }, "INET-IDは8文字でなければなりません",
         [](auto& d) { return d.edtInetID[4]; }},
        {"card number", [](auto& d) { FillCard(d, "60481233751"); d.radUse[6]->click(); },
         "カード番号は12文字でなければなりません", [](auto& d) { return d.edtUmacaCardNo; }},
        {"birth date", [](auto& d) { FillCard(d, kCard, "1980031"); d.radUse[6]->click(); },
         "生年月日は8文字でなければなりません", [](auto& d) { return d.edtUmacaBirthday; }},
        {"card PIN", [](auto& d) { FillCard(d, kCard, kBirth, "27"); d.radUse[6]->click(); },
         "暗証番号は4文字でなければなりません", [](auto& d) { return d.edtUmacaAnshoNo; }},
        {"chosen row empty", [](auto& d) { Put(d.edtName[3], "予備"); d.radUse[3]->click(); },
         "選択された口座の項目に不備があります", [](auto&) { return static_cast<QLineEdit*>(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The fixture lives through the whole loop, so a box from the case before would spoil the
        // count below.
        Ui.Boxes.clear();
        TfrmIpatNinshoCode d;
        d.show();
        FillRow(d, 1);
        c.Fill(d);
        d.btnOK->click();
        // ASSERT leaves the test here, since Boxes[0] does not exist if no box came up.
        ASSERT_EQ(Ui.Boxes.size(), 1u);
        EXPECT_EQ(Ui.Boxes[0].Text, c.Message);
        EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Error);
        if (QLineEdit* f = c.Field(d)) {
            EXPECT_EQ(d.focusWidget(), f);
        }
        EXPECT_EQ(Result(d), TMsgResult::None);  // still open
        EXPECT_TRUE(StoreBytes().empty());
    }
}

TEST_F(IpatNinshoCode, ChosenRowIsSavedProtectedAndComesBackAfterARestart) {
    {
        TfrmIpatNinshoCode d;
        FillRow(d, 2);
        Put(d.edtName[2], "メイン");
        Put(d.edtName[4], "予備");  // a name alone is a valid row
        FillCard(d);
        d.radUse[2]->click();
        d.btnOK->click();
        EXPECT_TRUE(Ui.Boxes.empty());
        EXPECT_EQ(Result(d), TMsgResult::OK);
    }
    // Config is updated by the OK itself, with no reload in between.
    EXPECT_EQ(Config->IpatSelectedSlot, 2);
    EXPECT_EQ(Config->SelectedIpat, (TIpatAccount{kInet, kKanyu, kPin, kPars}));
    // Item 0 is the choice mark, item 1 the name, then come the credentials in the order of the
    // fields. Empty items keep their place, as row 4 shows.
    EXPECT_EQ(StoredItems("IPATCODE2"), (std::vector<std::string>{"1", "メイン", kInet, kKanyu, kPin, kPars}));
    EXPECT_EQ(StoredItems("IPATCODE4"), (std::vector<std::string>{"0", "予備", "", "", "", ""}));
    EXPECT_EQ(StoredItems("UMACA"), (std::vector<std::string>{"0", "", kCard, kBirth, kCardPin}));
    const std::string bytes = StoreBytes();
    // A search in an empty string finds nothing and would pass, so the file must have content
    // first.
    ASSERT_FALSE(bytes.empty());
    for (const char* secret : {kInet, kKanyu, kPin, kPars, kCard, kBirth, kCardPin})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    for (const std::string& line : Log->Lines)
        for (const char* secret : {kInet, kKanyu, kCard}) EXPECT_EQ(line.find(secret), std::string::npos);

    // A new run reads the same accounts; the dialog shows them again.
    TConfig restarted;
    // A separate TConfig has not seen the dialog, so what it holds now came from the store.
    restarted.Load();
    EXPECT_EQ(restarted.IpatSelectedSlot, 2);
    EXPECT_EQ(restarted.SelectedIpat, (TIpatAccount{kInet, kKanyu, kPin, kPars}));
    TfrmIpatNinshoCode again;
    EXPECT_TRUE(again.radUse[2]->isChecked());
    EXPECT_FALSE(again.radUse[6]->isChecked());
    // Row 4 and the card were not the chosen account and still come back.
    EXPECT_EQ(QStringToCp932(again.edtName[4]->text()), "予備");
    EXPECT_EQ(QStringToCp932(again.edtUmacaCardNo->text()), kCard);
}

TEST_F(IpatNinshoCode, ChoosingTheCardClearsTheIpatCredentials) {
    // Starts with credentials in place, so that the test shows them being removed and not merely
    // left unset.
    Config->SelectedIpat = {kInet, kKanyu, kPin, kPars};
    Config->IpatSelectedSlot = 1;
    TfrmIpatNinshoCode d;
    FillRow(d, 1);
    d.radUse[1]->click();
    FillCard(d);
    d.radUse[6]->click();
    // Rows and card form one exclusive choice: slot 6 takes the mark off row 1.
    EXPECT_FALSE(d.radUse[1]->isChecked());
    d.btnOK->click();
    EXPECT_EQ(Result(d), TMsgResult::OK);
    EXPECT_EQ(Config->IpatSelectedSlot, 6);
    EXPECT_EQ(Config->SelectedIpat, TIpatAccount{});
    EXPECT_EQ(Config->SelectedUmaca, (TUmacaAccount{kCard, kBirth, kCardPin}));
    EXPECT_EQ(StoredItems("IPATCODE1")[0], "0");
    EXPECT_EQ(StoredItems("UMACA")[0], "1");
}

TEST_F(IpatNinshoCode, NothingChosenAsksAndYesStoresAllUnmarked) {
    Config->SelectedIpat = {kInet, kKanyu, kPin, kPars};
    TfrmIpatNinshoCode d;
    FillRow(d, 1);
    FillCard(d);
    // Scripts the reply to the question. No returns to the open dialog before anything is saved,
    // and the same dialog then gets Yes.
    Ui.Answers = {TMsgResult::No};
    d.btnOK->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, "使用する口座が選択されていませんが終了しますか？");
    EXPECT_EQ(Result(d), TMsgResult::None);
    EXPECT_TRUE(StoreBytes().empty());

    Ui.Answers = {TMsgResult::Yes};
    d.btnOK->click();
    EXPECT_EQ(Result(d), TMsgResult::OK);
    // Rows 2 to 5 were left empty and are written too; at(0) throws if one is missing.
    for (const char* name : {"IPATCODE1", "IPATCODE2", "IPATCODE3", "IPATCODE4", "IPATCODE5", "UMACA"})
        EXPECT_EQ(StoredItems(name).at(0), "0") << name;
    EXPECT_EQ(Config->IpatSelectedSlot, 0);
    EXPECT_EQ(Config->SelectedIpat, TIpatAccount{});
    // The card stays in Config although it is not chosen, whereas the IPAT credentials are
    // emptied.
    EXPECT_EQ(Config->SelectedUmaca, (TUmacaAccount{kCard, kBirth, kCardPin}));
}

TEST_F(IpatNinshoCode, CancelWritesNothingAndTheHookAnswersWithTheDialogsResult) {
    InstallVotingDialogs();
    ASSERT_TRUE(IpatUtilityHooks().ShowIpatNinshoCode);
    Config->SelectedIpat = {kInet, kKanyu, kPin, kPars};
    // The hook blocks in the dialog's own event loop, so the clicks are queued first and run once
    // that loop has started.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TfrmIpatNinshoCode*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        FillRow(*d, 1);
        d->radUse[1]->click();
        d->btnCancel->click();
    });
    EXPECT_FALSE(IpatUtilityHooks().ShowIpatNinshoCode());
    EXPECT_TRUE(StoreBytes().empty());
    EXPECT_EQ(Config->SelectedIpat, (TIpatAccount{kInet, kKanyu, kPin, kPars}));
    EXPECT_TRUE(Logged("[IPAT認証コード] 「キャンセル」ボタン"));

    int refreshed = 0;
    // Replaces this one member, so the installed ShowIpatNinshoCode stays in place. The accepted
    // dialog must call it exactly once.
    IpatUtilityHooks().RefreshAutoHandleAccount = [&] { ++refreshed; };
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TfrmIpatNinshoCode*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        FillRow(*d, 3);
        d->radUse[3]->click();
        d->btnOK->click();
    });
    EXPECT_TRUE(IpatUtilityHooks().ShowIpatNinshoCode());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(Config->IpatSelectedSlot, 3);
    RemoveVotingDialogs();
    EXPECT_FALSE(IpatUtilityHooks().ShowIpatNinshoCode);
}
