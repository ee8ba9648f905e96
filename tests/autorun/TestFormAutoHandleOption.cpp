// The options dialog of the automatic mode on the offscreen platform: opened
// by 設定, its tabs and enable rules, OK and キャンセル against the settings
// and their file, and the test mail to the loopback SMTP server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "../screens/ScreensTestSupport.h"
#include "LoopbackSmtpServer.h"
#include "MailTestSupport.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "autorun/FormAutoHandle.h"
#include "autorun/FormAutoHandleOption.h"
#include "platform/IniFile.h"
#include "platform/TextQt.h"

namespace {

// The narrow literals here are compared as CP932 bytes, so widget text is converted first; where
// both sides stay QString, QStringLiteral is used instead.
std::string T(const QString& s) { return QStringToCp932(s); }

class FormAutoHandleOption : public TScreensFixture {
protected:
    FormAutoHandleOption() {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 9, 0, 0);
        Area.resize(1400, 1000);
        Area.show();
        Form = new TfrmAutoHandle;
        // The area takes over the window, and with delete-on-close set, closing the subwindow also
        // ends Form. Form is a raw pointer and must not be used after that.
        Sub = Area.addSubWindow(Form);
        Sub->setAttribute(Qt::WA_DeleteOnClose);
        Sub->show();
        // The mailer must accept the loopback server's own certificate for the TLS step to
        // succeed. Dialogs built on *Form send through this same mailer unless a test replaces
        // SendTestMail. The short timeouts bound how long a failing connection can hold up a test.
        Form->Mailer().Smtp.CaPem = TLoopbackSmtpServer::CertificatePem();
        Form->Mailer().Smtp.ConnectTimeoutMs = 2000;
        Form->Mailer().Smtp.TotalTimeoutMs = 5000;
    }
    ~FormAutoHandleOption() override {
        // The QPointer turns null once the subwindow is destroyed, so a test that has already
        // closed the window leaves no dangling pointer here.
        if (Sub) Sub->close();
    }
    // Presses 設定 and runs `act` on the dialog while it is shown.
    void WithDialog(const std::function<void(TfrmAutoHandleOption&)>& act) {
        bool seen = false;
        // The click below returns only when the modal dialog has ended, so the work is queued
        // first and runs inside the dialog's own event loop. That is also why the lambda may
        // capture the locals by reference.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmAutoHandleOption*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
            // An open dialog would keep the click from returning, so it is cancelled even when an
            // assertion made `act` return early. Tests that leave the dialog open therefore end as
            // if キャンセル had been pressed.
            if (d->isVisible()) d->reject();
        });
        ASSERT_TRUE(Form->btnAutoHandleOption->isEnabled());
        Form->btnAutoHandleOption->click();
        // Fails when no dialog of the expected type came up, as the checks in `act` would then
        // have been skipped silently.
        EXPECT_TRUE(seen);
    }
    std::string IniValue(const char* section, const char* key) {
        TIniFile ini(Config->AppDir + "/qvvalmorauto.ini");
        // The default "?" stands for a missing file, section or key, so an unwritten setting can
        // be told from a stored one.
        return ini.ReadString(section, key, "?");
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : Ui.Boxes) out.push_back(b.Text);
        return out;
    }

    QMdiArea Area;
    TfrmAutoHandle* Form = nullptr;
    QPointer<QMdiSubWindow> Sub;
};

TEST_F(FormAutoHandleOption, SettingOpensTheDialogCancelKeepsOkStoresAndClosingWrites) {
    gAutoHandleConfig->ShoriTimeNNVMR = 3;
    gAutoHandleConfig->TekichuHanteiStart = 5;
    gAutoHandleConfig->TekichuHanteiSpan = 10;
    gAutoHandleConfig->MailServer = "smtp.example.jp";
    gAutoHandleConfig->MailPass = "secret";
    WithDialog([&](TfrmAutoHandleOption& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("frmAutoHandleOption"));
        EXPECT_EQ(T(d.windowTitle()), "自動運転 設定");
        ASSERT_EQ(d.pgcOption->count(), 3);
        EXPECT_EQ(T(d.pgcOption->tabText(0)), "基本設定");
        EXPECT_EQ(T(d.pgcOption->tabText(1)), "買い目オプション");
        EXPECT_EQ(T(d.pgcOption->tabText(2)), "メール設定");
        EXPECT_EQ(d.pgcOption->currentIndex(), 0);
        EXPECT_EQ(T(d.edtShoriTimeNNVMR->text()), "3");
        EXPECT_EQ(T(d.edtMailServer->text()), "smtp.example.jp");
        EXPECT_EQ(d.edtMailPass->echoMode(), QLineEdit::Password);
        // Five digits are enough for the highest port, 65535; the single digit of the retry count
        // limits it to 0-9.
        EXPECT_EQ(d.edtMailSmtpPort->maxLength(), 5);
        EXPECT_EQ(d.edtTohyoRetryCount->maxLength(), 1);
        // Letters do not reach a digit box.
        d.edtShoriTimeSS->clear();
        d.edtShoriTimeSS->setFocus();
        // Key events pass through the edit's input filtering, which setText would bypass: of a, 4
        // and b only the 4 arrives.
        QTest::keyClicks(d.edtShoriTimeSS, QStringLiteral("a4b"));
        EXPECT_EQ(d.edtShoriTimeSS->text(), QStringLiteral("4"));
        d.edtShoriTimeNNVMR->setText(QStringLiteral("9"));
        d.edtMailServer->clear();
        // One number and one text have been changed by now, so both kinds of field are shown to be
        // dropped on cancel.
        d.btnCancel->click();
    });
    EXPECT_EQ(gAutoHandleConfig->ShoriTimeNNVMR, 3);
    EXPECT_EQ(gAutoHandleConfig->MailServer, "smtp.example.jp");

    WithDialog([&](TfrmAutoHandleOption& d) {
        // The leading blank is deliberate: setText lets it in, and OK must still store the number
        // 9.
        d.edtShoriTimeNNVMR->setText(QStringLiteral(" 9"));
        // 2 is the button's id in the group and is the value stored as HaibunTekichuRitsuKubun.
        d.radHaibunTekichuRitsu->button(2)->setChecked(true);
        // The array counts from 0 and the settings from 1, so index 2 is DaiyoEnabled3.
        d.chkDaiyo[2]->setChecked(true);
        d.btnOK->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(gAutoHandleConfig->ShoriTimeNNVMR, 9);
    EXPECT_EQ(gAutoHandleConfig->HaibunTekichuRitsuKubun, 2);
    EXPECT_TRUE(gAutoHandleConfig->DaiyoEnabled3);
    // The file is written when the window closes, not before.
    EXPECT_NE(IniValue("Kihon", "ShoriTimeNNVMR"), "9");
    // The close event is handled before close() returns, so the file can be read on the next line.
    // A key missing until now reads as "?", which also passes the check above.
    Sub->close();
    EXPECT_EQ(IniValue("Kihon", "ShoriTimeNNVMR"), "9");
    EXPECT_EQ(IniValue("Option", "HaibunTekichuRitsuKubun"), "2");
}

TEST_F(FormAutoHandleOption, OkRefusalShowsTheTabAndKeepsTheDialogOpen) {
    gAutoHandleConfig->TekichuHanteiStart = 5;
    gAutoHandleConfig->TekichuHanteiSpan = 10;
    WithDialog([&](TfrmAutoHandleOption& d) {
        // Starting on the last tab makes the later index 0 proof that the refusal itself switched
        // the tab.
        d.pgcOption->setCurrentIndex(2);
        // 60 is the first value past the range and 59, set further down, the last one inside it.
        // With 59 the time check passes and the second OK gets as far as the mail settings.
        d.edtShoriTimeSSVMR->setText(QStringLiteral("60"));
        d.btnOK->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.pgcOption->currentIndex(), 0);
        // The dialog's own focusWidget() is asked because it does not depend on the window being
        // active, unlike QApplication's.
        EXPECT_EQ(d.focusWidget(), d.edtShoriTimeSSVMR);
        d.edtShoriTimeSSVMR->setText(QStringLiteral("59"));
        d.chkMailEnabled->click();
        d.btnOK->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.pgcOption->currentIndex(), 2);
        EXPECT_EQ(d.focusWidget(), d.edtMailServer);
    });
    // Two presses of OK give exactly two boxes: a refusal stops at the first fault instead of
    // listing several.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"処理時刻は0～59の範囲で設定してください。",
                                                   "メール送信指定時は、メールサーバーを指定する必要があります"}));
    // The 59 was valid by itself, but the missing mail server refused the whole dialog. OK stores
    // either all fields or none.
    EXPECT_EQ(gAutoHandleConfig->ShoriTimeSSVMR, 0);
    EXPECT_FALSE(gAutoHandleConfig->MailEnabled);
}

TEST_F(FormAutoHandleOption, EnableRulesFollowTheTicks) {
    gAutoHandleConfig->MailSmtp = false;
    gAutoHandleConfig->MailEnabled = false;
    // The dialog is built directly and never shown. isEnabled() does not depend on visibility, so
    // the rules can be checked without a modal loop.
    TfrmAutoHandleOption d(*Form, *gAutoHandleConfig);
    EXPECT_FALSE(d.edtMailSmtpPort->isEnabled());
    EXPECT_FALSE(d.lblMailSmtpPort->isEnabled());
    for (QCheckBox* c : {d.chkMailTohyoCancel, d.chkMailTekichuHantei, d.chkMailPutSeisekiInfo,
                         d.chkMailAllSeisekiInfo, d.chkMailRetry})
        EXPECT_FALSE(c->isEnabled());
    // click() acts as the user does and emits clicked, which setChecked() would not; rules tied to
    // either signal are exercised.
    d.chkMailSmtp->click();
    EXPECT_TRUE(d.edtMailSmtpPort->isEnabled() && d.lblMailSmtpPort->isEnabled());
    d.chkMailSmtp->click();
    EXPECT_FALSE(d.edtMailSmtpPort->isEnabled() || d.lblMailSmtpPort->isEnabled());

    d.chkMailEnabled->click();
    for (QCheckBox* c : {d.chkMailTohyoCancel, d.chkMailTekichuHantei, d.chkMailPutSeisekiInfo,
                         d.chkMailAllSeisekiInfo, d.chkMailRetry})
        EXPECT_TRUE(c->isEnabled());
    // 的中判定 unticked by a click: its results box goes grey; ticked: back.
    d.chkMailTekichuHantei->click();
    // The box starts unticked, so the first click ticks it and this one unticks it. The results
    // box was enabled above although 的中判定 was unticked then: it goes grey on the unticking click,
    // not from the state alone.
    d.chkMailTekichuHantei->click();
    EXPECT_FALSE(d.chkMailTekichuHantei->isChecked());
    EXPECT_FALSE(d.chkMailPutSeisekiInfo->isEnabled());
    // This is also needed for the steps below, since click() does nothing on a disabled box.
    d.chkMailTekichuHantei->click();
    EXPECT_TRUE(d.chkMailPutSeisekiInfo->isEnabled());

    // The two result options are never both ticked.
    d.chkMailPutSeisekiInfo->click();
    // chkMailPutSeisekiInfo is ticked at this point, and ticking the other box must clear it. The
    // click on it afterwards checks the same rule in the other direction.
    d.chkMailAllSeisekiInfo->click();
    EXPECT_TRUE(d.chkMailAllSeisekiInfo->isChecked());
    EXPECT_FALSE(d.chkMailPutSeisekiInfo->isChecked());
    d.chkMailPutSeisekiInfo->click();
    EXPECT_TRUE(d.chkMailPutSeisekiInfo->isChecked());
    EXPECT_FALSE(d.chkMailAllSeisekiInfo->isChecked());
}

TEST_F(FormAutoHandleOption, TestMailReachesTheServerThroughTheWindowsMailer) {
    TLoopbackSmtpServer server;
    // The test mail must go out even while mail reports are switched off.
    gAutoHandleConfig->MailEnabled = false;
    TfrmAutoHandleOption d(*Form, *gAutoHandleConfig);
    d.edtMailServer->setText(QStringLiteral("127.0.0.1"));
    d.edtMailFrom->setText(QStringLiteral("qv@example.jp"));
    d.edtMailTo->setText(QStringLiteral("me@example.jp"));
    d.edtMailAccount->setText(QStringLiteral("user"));
    d.edtMailPass->setText(QStringLiteral("pa55word"));
    d.chkMailSmtp->setChecked(true);
    // The trailing blank must be trimmed before the port is used, and the trimmed number written
    // back to the box, as is checked after the sending.
    d.edtMailSmtpPort->setText(QString::number(server.Port()) + QStringLiteral(" "));

    // Cancel at the question sends nothing.
    Ui.Answers = {TMsgResult::Cancel};
    d.btnMailTest->click();
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text, TestMailQuestion);
    EXPECT_EQ(Ui.Boxes[0].Buttons, TMsgButtons::OKCancel);
    EXPECT_EQ(Ui.Boxes[0].Icon, TMsgIcon::Information);
    // No connection at all, not merely no mail: the question comes before the mailer is started.
    EXPECT_EQ(server.Connections(), 0);

    Ui.Answers = {TMsgResult::OK};
    d.btnMailTest->click();
    // The click returns only after the sending is over, so the box, the server's mails and the
    // enabled state can be read without waiting.
    EXPECT_EQ(d.edtMailSmtpPort->text(), QString::number(server.Port()));
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    // The subject travels as encoded words and the body in its transfer form, so both are decoded
    // before they are compared.
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(mails[0].Data, "Subject")), "Corvaneメール送信テスト");
    EXPECT_EQ(MailBodyCp932(mails[0].Data),
              "これはQV☆Valmorからのテスト送信です。\r\n正しく送信されているかをご確認下さい。\r\n");
    EXPECT_EQ(mails[0].Recipients, std::vector<std::string>{"me@example.jp"});
    EXPECT_EQ(mails[0].AuthUser, "user");
    // Together with AuthUser this shows that the login took place in a session that was encrypted.
    EXPECT_TRUE(mails[0].Tls);
    // The dialog is disabled during the sending and has to be usable again afterwards.
    EXPECT_TRUE(d.isEnabled() && d.btnMailTest->isEnabled());
    // The outcome is told in a box.
    ASSERT_EQ(Ui.Boxes.size(), 3u);
    // Boxes is not cleared between the two clicks: 0 is the cancelled question, 1 the accepted one
    // and 2 the outcome.
    EXPECT_EQ(Ui.Boxes[2].Text, "テストメールを送信しました。\r\n届いているかをご確認下さい。");
    EXPECT_EQ(Ui.Boxes[2].Icon, TMsgIcon::Information);
    // The settings are not touched by the test.
    EXPECT_NE(gAutoHandleConfig->MailServer, "127.0.0.1");
    // The password shows nowhere.
    for (const std::string& line : Log->Lines) EXPECT_EQ(line.find("pa55word"), std::string::npos);
    // The application log and the window's own log are separate outputs, so both are searched.
    EXPECT_EQ(T(Form->memLog->toPlainText()).find("pa55word"), std::string::npos);
}

TEST_F(FormAutoHandleOption, TestMailUsesPort25WhileBasicAndReenablesAfterAFailure) {
    TSmtpScript script;
    // The server hangs up at the MAIL command. The connection is therefore counted but no mail is
    // completed, which gives a failure in the middle of a session.
    script.DropAt = "MAIL";
    TLoopbackSmtpServer server(script);
    TfrmAutoHandleOption d(*Form, *gAutoHandleConfig);
    d.edtMailServer->setText(QStringLiteral("127.0.0.1"));
    d.edtMailFrom->setText(QStringLiteral("qv@example.jp"));
    d.edtMailTo->setText(QStringLiteral("me@example.jp"));
    d.chkMailSmtp->setChecked(false);
    // A port left in the box while chkMailSmtp is off must be ignored: 25 is expected, not 2525.
    d.edtMailSmtpPort->setText(QStringLiteral("2525"));
    int port = 0;
    bool lockedWhileSending = false;
    // Port 25 cannot be bound here: the sender is redirected to the server
    // after the port the dialog chose was recorded.
    d.SendTestMail = [&](const TTestMail& m, std::string& why) {
        port = m.Port;
        // This runs in the middle of the sending, the only moment at which the lock can be seen.
        lockedWhileSending = !d.isEnabled() && !d.btnMailTest->isEnabled();
        // Everything but the port is passed on as the dialog supplied it, and `why` carries the
        // mailer's reason back for the box.
        return Form->Mailer().SendMail(Form->Run(), m.Host, m.From, m.Account, m.Password, m.To, m.Subject, m.Body,
                                       server.Port(), &why);
    };
    Ui.Answers = {TMsgResult::OK};
    d.btnMailTest->click();
    EXPECT_EQ(port, 25);
    EXPECT_TRUE(lockedWhileSending);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(server.Mails().empty());
    EXPECT_TRUE(d.isEnabled() && d.btnMailTest->isEnabled());
    // The failure is told in a box of its own, in Japanese, with the reason.
    ASSERT_EQ(Ui.Boxes.size(), 2u);
    // rfind with position 0 matches only at the start, so this checks the beginning of the text
    // and leaves open what follows the reason.
    EXPECT_EQ(Ui.Boxes[1].Text.rfind("テストメールを送信できませんでした。\r\n\r\nSMTPサーバーとの接続が途中で切れました", 0),
              0u)
        << Ui.Boxes[1].Text;
    EXPECT_EQ(Ui.Boxes[1].Icon, TMsgIcon::Error);

    // A missing recipient is refused before the question, the tab left as it is.
    d.pgcOption->setCurrentIndex(1);
    d.edtMailTo->clear();
    d.btnMailTest->click();
    EXPECT_EQ(Ui.Boxes.back().Text, "メール送信指定時は、送信先メールアドレスを指定する必要があります");
    EXPECT_EQ(d.pgcOption->currentIndex(), 1);
    // Question, failure and this refusal make three; a question asked before the refusal would
    // have made four.
    EXPECT_EQ(Ui.Boxes.size(), 3u);
}

// What the box says when the test mail does not go: each reason the user can act on.
TEST_F(FormAutoHandleOption, TestMailTellsWhyItDidNotGo) {
    int closedPort = 0;
    {
        TLoopbackSmtpServer gone;
        // The server goes at the end of the block, which leaves a port number that nothing listens
        // on.
        closedPort = gone.Port();
    }
    struct TCase {
        const char* Name;
        // Each case gets a server of its own with this script. With Closed set it still runs, but
        // the dialog is given the closed port instead.
        TSmtpScript Script;
        bool Closed;
        const char* To;
        const char* Says;
        const char* Logged;  // the window's run log after "SMTP接続"
    };
    TSmtpScript noTls;
    // Without STARTTLS the account and password would have to go unencrypted, so the mailer must
    // give up instead of logging in.
    noTls.OfferStartTls = false;
    TSmtpScript refusing;
    refusing.RcptReply = "550 5.1.1 No such user";
    const TCase cases[] = {
        {"no STARTTLS with an account", noTls, false, "me@example.jp",
         "SMTPサーバーがSTARTTLSに対応していないため送信しませんでした", "メール送信エラー："},
        {"server unreachable", {}, true, "me@example.jp", "SMTPサーバーに接続できません", "SMTP接続エラー："},
        {"address refused by the server", refusing, false, "me@example.jp",
         "SMTPサーバーが送信先メールアドレスを拒否しました", "メール送信エラー："},
    };
    for (const TCase& c : cases) {
        TLoopbackSmtpServer server(c.Script);
        TfrmAutoHandleOption d(*Form, *gAutoHandleConfig);
        d.edtMailServer->setText(QStringLiteral("127.0.0.1"));
        d.edtMailFrom->setText(QStringLiteral("qv@example.jp"));
        d.edtMailTo->setText(Cp932ToQString(c.To));
        d.edtMailAccount->setText(QStringLiteral("user"));
        d.edtMailPass->setText(QStringLiteral("pa55word"));
        d.chkMailSmtp->setChecked(true);
        d.edtMailSmtpPort->setText(QString::number(c.Closed ? closedPort : server.Port()));
        // Form lives through all cases while the dialog and server are new. Clearing the boxes
        // makes index 0 the question and index 1 the outcome each time.
        Ui.Boxes.clear();
        Ui.Answers = {TMsgResult::OK};
        d.btnMailTest->click();
        ASSERT_EQ(Ui.Boxes.size(), 2u) << c.Name;
        const std::string& box = Ui.Boxes[1].Text;
        EXPECT_EQ(box.rfind("テストメールを送信できませんでした。", 0), 0u) << c.Name << ": " << box;
        EXPECT_NE(box.find(c.Says), std::string::npos) << c.Name << ": " << box;
        EXPECT_EQ(box.find("pa55word"), std::string::npos) << c.Name;
        EXPECT_TRUE(server.Mails().empty()) << c.Name;
        // The run log tells the same: how far the try got and why it failed.
        std::vector<std::string> tail;
        for (const std::string& line : Form->Run().ScreenLog.Lines()) {
            // Drops the time stamp up to the first blank. For a line without a blank, npos + 1
            // wraps to 0 and the whole line is kept.
            const std::string text = line.substr(line.find(' ') + 1);
            // The run log still holds the earlier cases. Starting over at each connect line leaves
            // only the last attempt in `tail`.
            if (text == "SMTP接続") tail.clear();
            tail.push_back(text);
        }
        // The reason runs from its first words to the end of the box text, and the log must repeat
        // it word for word after its own prefix.
        const std::string why = box.substr(box.find(c.Says));
        std::vector<std::string> logged{"SMTP接続", c.Logged + why};
        // A disconnect is logged only where there was a connection: the unreachable server leaves
        // two lines, the refused recipient three.
        if (std::string(c.Logged) == "メール送信エラー：") logged.push_back("SMTP切断");
        EXPECT_EQ(tail, logged) << c.Name;
    }

    // An address that would add to the SMTP command is refused before anything is sent.
    TLoopbackSmtpServer server;
    TfrmAutoHandleOption d(*Form, *gAutoHandleConfig);
    d.edtMailServer->setText(QStringLiteral("127.0.0.1"));
    d.edtMailFrom->setText(QStringLiteral("qv@example.jp"));
    // In RCPT TO:<...> the ">" would close the address early, and NOTIFY=SUCCESS would be read as
    // a parameter of the command.
    d.edtMailTo->setText(QStringLiteral("a@x.jp> NOTIFY=SUCCESS"));
    d.chkMailSmtp->setChecked(true);
    d.edtMailSmtpPort->setText(QString::number(server.Port()));
    Ui.Boxes.clear();
    Ui.Answers = {TMsgResult::OK};
    d.btnMailTest->click();
    // The only box is the refusal itself, so the question was never asked and the scripted OK
    // stays unused.
    ASSERT_EQ(Ui.Boxes.size(), 1u);
    EXPECT_EQ(Ui.Boxes[0].Text.rfind("送信先メールアドレスが正しくありません。", 0), 0u);
    EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
