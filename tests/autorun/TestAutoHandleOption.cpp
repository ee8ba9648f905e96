// The options dialog's rules without the window: the checks of OK in their
// order with the tab and control each failure names, the copy into the
// settings, and the test mail's parameters.
#include <gtest/gtest.h>

#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/UnitAutoHandleOption.h"
#include "platform/Cp932.h"

namespace {

// Inputs OK accepts: mail off, hit judgement 5 / 10.
TAutoHandleOptionValues Valid() {
    // Each case starts from these values and changes what it tests. The four times must lie in 0
    // to 59 and the two hit judgement values in 1 to 59; the addresses may stay empty while mail
    // is off.
    TAutoHandleOptionValues v;
    v.ShoriTimeNNVMR = "1";
    v.ShoriTimeSSVMR = "30";
    v.ShoriTimeNN = "2";
    v.ShoriTimeSS = "0";
    v.TekichuHanteiStart = "5";
    v.TekichuHanteiSpan = "10";
    v.MailSmtpPort = "25";
    return v;
}

// Adds the least that OK wants once mail is on: a server, a sender and a recipient. A case then
// clears or spoils what it needs to.
void Mail(TAutoHandleOptionValues& v) {
    v.MailEnabled = true;
    v.MailServer = "smtp.example.jp";
    v.MailFrom = "qv@example.jp";
    v.MailTo = "me@example.jp";
}

}  // namespace

TEST(AutoHandleOption, CheckInputRefusesInOrderNamingTabAndControl) {
    using F = TOptionField;
    // The two address messages differ in one point: recipients may be a list, while the sender
    // must be one address, so a comma in MailFrom is refused.
    const char* const ToForm =
        "送信先メールアドレスが正しくありません。\r\n"
        "空白・「<」・「>」を含まない254文字以内の半角のアドレスを指定してください（複数のときは「,」で区切ります）";
    const char* const FromForm =
        "送信元メールアドレスが正しくありません。\r\n"
        "空白・「<」・「>」を含まない254文字以内の半角のアドレスを一つ指定してください";
    using Edit = void (*)(TAutoHandleOptionValues&);
    // Where two inputs are wrong, the first in checking order is reported: ShoriTimeNN at 60
    // before ShoriTimeSS at 99, and the server before the recipient. An empty time passes as 0,
    // but an empty span fails because 0 lies outside 1 to 59. For the length limit, 249 letters
    // and the 5 of @x.jp make 254 and pass, while 248 and 7 make 255 and fail. Tab is compared for
    // refused cases alone, so its value in accepted rows means nothing.
    const struct {
        const char* Name;
        Edit Change;
        int Result;
        F Field;
        TOptionTab Tab;
        const char* Message;
    } cases[] = {
        {"valid", [](TAutoHandleOptionValues&) {}, 0, F::None, TOptionTab::Kihon, ""},
        {"empty time reads 0", [](TAutoHandleOptionValues& v) { v.ShoriTimeNNVMR = ""; }, 0, F::None, TOptionTab::Kihon, ""},
        {"60", [](TAutoHandleOptionValues& v) { v.ShoriTimeSSVMR = "60"; }, -900, F::ShoriTimeSSVMR, TOptionTab::Kihon,
         "処理時刻は0～59の範囲で設定してください。"},
        {"times in order", [](TAutoHandleOptionValues& v) { v.ShoriTimeSS = "99"; v.ShoriTimeNN = "60"; }, -900,
         F::ShoriTimeNN, TOptionTab::Kihon, "処理時刻は0～59の範囲で設定してください。"},
        {"span 0", [](TAutoHandleOptionValues& v) { v.TekichuHanteiSpan = "0"; }, -900, F::TekichuHanteiSpan,
         TOptionTab::Kihon, "的中判定は1～59の範囲で設定してください。"},
        {"span empty", [](TAutoHandleOptionValues& v) { v.TekichuHanteiSpan = " "; }, -900, F::TekichuHanteiSpan,
         TOptionTab::Kihon, "的中判定は1～59の範囲で設定してください。"},
        {"start 60", [](TAutoHandleOptionValues& v) { v.TekichuHanteiStart = "60"; }, -900, F::TekichuHanteiStart,
         TOptionTab::Kihon, "的中判定は1～59の範囲で設定してください。"},
        {"mail off, no addresses", [](TAutoHandleOptionValues& v) { v.MailPutSeisekiInfo = true; }, 0, F::None,
         TOptionTab::Kihon, ""},
        {"server", [](TAutoHandleOptionValues& v) { Mail(v); v.MailServer.clear(); v.MailTo.clear(); }, -900,
         F::MailServer, TOptionTab::Mail, "メール送信指定時は、メールサーバーを指定する必要があります"},
        {"from", [](TAutoHandleOptionValues& v) { Mail(v); v.MailFrom.clear(); v.MailTo.clear(); }, -900, F::MailFrom,
         TOptionTab::Mail, "メール送信指定時は、送信元メールアドレスを指定する必要があります"},
        {"to", [](TAutoHandleOptionValues& v) { Mail(v); v.MailTo.clear(); }, -900, F::MailTo, TOptionTab::Mail,
         "メール送信指定時は、送信先メールアドレスを指定する必要があります"},
        {"results without content", [](TAutoHandleOptionValues& v) { Mail(v); v.MailAllSeisekiInfo = true; }, -900,
         F::MailSeisekiInfoPay, TOptionTab::Mail, "成績情報を送信する場合は、その内容を指定する必要があります"},
        {"results with 着順", [](TAutoHandleOptionValues& v) {
             // Asking for results needs at least one choice of content; the finishing order alone
             // is enough.
             Mail(v);
             v.MailPutSeisekiInfo = true;
             v.MailSeisekiInfoChakujun = true;
         }, 0, F::None, TOptionTab::Kihon, ""},
        {"advanced, empty port", [](TAutoHandleOptionValues& v) { v.MailSmtp = true; v.MailSmtpPort = "  "; }, -900,
         F::MailSmtpPort, TOptionTab::Mail, "高度な設定を行う場合は、ポート番号を指定する必要があります"},
        {"port empty while basic", [](TAutoHandleOptionValues& v) { v.MailSmtpPort = ""; }, 0, F::None,
         TOptionTab::Kihon, ""},
        // An address reaches the SMTP envelope as typed: only a plain one is taken, mail on or off.
        {"a list of plain addresses", [](TAutoHandleOptionValues& v) { Mail(v); v.MailTo = "a@x.jp, b@x.jp;c@x.jp"; },
         0, F::None, TOptionTab::Kihon, ""},
        {"to with a parameter", [](TAutoHandleOptionValues& v) { Mail(v); v.MailTo = "a@x.jp> NOTIFY=SUCCESS"; }, -900,
         F::MailTo, TOptionTab::Mail, ToForm},
        {"to with a blank", [](TAutoHandleOptionValues& v) { v.MailTo = "a @x.jp"; }, -900, F::MailTo,
         TOptionTab::Mail, ToForm},
        {"to in brackets", [](TAutoHandleOptionValues& v) { Mail(v); v.MailTo = "me <a@x.jp>"; }, -900, F::MailTo,
         TOptionTab::Mail, ToForm},
        {"to of 255 bytes", [](TAutoHandleOptionValues& v) { Mail(v); v.MailTo = std::string(248, 'a') + "@x.jp.j"; },
         -900, F::MailTo, TOptionTab::Mail, ToForm},
        {"to of 254 bytes", [](TAutoHandleOptionValues& v) { Mail(v); v.MailTo = std::string(249, 'a') + "@x.jp"; },
         0, F::None, TOptionTab::Kihon, ""},
        {"from with >", [](TAutoHandleOptionValues& v) { Mail(v); v.MailFrom = "qv@example.jp>"; }, -900, F::MailFrom,
         TOptionTab::Mail, FromForm},
        {"two senders", [](TAutoHandleOptionValues& v) { v.MailFrom = "a@x.jp,b@x.jp"; }, -900, F::MailFrom,
         TOptionTab::Mail, FromForm},
        {"from with a full-width blank", [](TAutoHandleOptionValues& v) { Mail(v); v.MailFrom = "qv@example.jp　"; },
         -900, F::MailFrom, TOptionTab::Mail, FromForm},
    };
    for (const auto& c : cases) {
        // A fresh copy each time, since CheckOptionInput takes the values by reference and trims
        // some of them. On success Field must be None and Message empty.
        TAutoHandleOptionValues v = Valid();
        c.Change(v);
        TOptionFailure f;
        EXPECT_EQ(CheckOptionInput(v, f), c.Result) << c.Name;
        EXPECT_EQ(f.Field, c.Field) << c.Name;
        EXPECT_EQ(f.Message, c.Message) << c.Name;
        if (c.Result != 0) {
            EXPECT_EQ(f.Tab, c.Tab) << c.Name;
            EXPECT_TRUE(f.ShowTab) << c.Name;
        }
    }
}

TEST(AutoHandleOption, CheckInputTrimsTheTimeAndPortBoxes) {
    TAutoHandleOptionValues v = Valid();
    // The trimmed text is written back into the values, so a later copy into the settings reads
    // bare numbers. A tab counts as a blank too.
    v.ShoriTimeNNVMR = " 7 ";
    v.TekichuHanteiSpan = "\t3";
    v.MailSmtpPort = " 587 ";
    v.MailServer = " host ";
    TOptionFailure f;
    ASSERT_EQ(CheckOptionInput(v, f), 0);
    EXPECT_EQ(v.ShoriTimeNNVMR, "7");
    EXPECT_EQ(v.TekichuHanteiSpan, "3");
    EXPECT_EQ(v.MailSmtpPort, "587");
    EXPECT_EQ(v.MailServer, " host ");  // texts as typed
}

TEST(AutoHandleOption, StoreCopiesWhatDiffersAndRoundTrips) {
    TAutoHandleConfig c;
    c.MailSmtpPort = 25;
    // Values taken from the settings and stored back unchanged make the call return false; the
    // next store, which has differences, returns true.
    const TAutoHandleOptionValues shown = OptionValuesOf(c);
    EXPECT_FALSE(StoreOptionConfig(shown, c));

    TAutoHandleOptionValues v = shown;
    v.ShoriTimeNNVMR = "";  // not a number: 0
    v.ShoriTimeSS = "45";
    v.TekichuHanteiSpan = "12";
    v.TohyoRetryCount = "3";
    // The array counts from 0 and the settings from 1, so Daiyo[6] becomes DaiyoEnabled7. The
    // check on DaiyoEnabled1 shows that an unset one stays off.
    v.Daiyo[6] = true;
    v.Daiyo4_UmaTanOnly = true;
    v.HaibunTekichuRitsuKubun = 2;
    v.TimeAdjust = 1;
    v.MailHoshiki = 1;
    v.MailEnabled = true;
    v.MailServer = "smtp.example.jp";
    v.MailPass = "secret";
    v.MailSmtpPort = "587";
    v.MailSeisekiInfoPayTogaiOnly = true;
    ASSERT_TRUE(StoreOptionConfig(v, c));
    EXPECT_EQ(c.ShoriTimeNNVMR, 0);
    EXPECT_EQ(c.ShoriTimeSS, 45);
    EXPECT_EQ(c.TekichuHanteiSpan, 12);
    EXPECT_EQ(c.TohyoRetryCount, 3);
    EXPECT_TRUE(c.DaiyoEnabled7 && c.Daiyo4_UmaTanOnly && !c.DaiyoEnabled1);
    EXPECT_EQ(c.HaibunTekichuRitsuKubun, 2);
    EXPECT_EQ(c.TimeAdjust, 1);
    EXPECT_EQ(c.MailHoshiki, 1);
    EXPECT_EQ(c.MailServer, "smtp.example.jp");
    EXPECT_EQ(c.MailPass, "secret");
    EXPECT_EQ(c.MailSmtpPort, 587);
    EXPECT_TRUE(c.MailSeisekiInfoPayTogaiOnly);
    // The empty time was stored as 0 and comes back as the text of a number, so that one box is
    // emptied again before the whole sets are compared.
    TAutoHandleOptionValues back = OptionValuesOf(c);
    back.ShoriTimeNNVMR = "";
    EXPECT_EQ(back, v);

    // A port box that is not a number stores 25.
    v.MailSmtpPort = "x";
    // Port and time boxes fall back differently: a time that is no number becomes 0, a port
    // becomes 25.
    StoreOptionConfig(v, c);
    EXPECT_EQ(c.MailSmtpPort, 25);
}

TEST(AutoHandleOption, TestMailTakesTheDialogsInputsAndPort25UnlessAdvanced) {
    TAutoHandleOptionValues v = Valid();
    Mail(v);
    v.MailEnabled = false;  // the test mail goes whatever the switch says
    v.MailAccount = "user";
    v.MailPass = "pw";
    // With MailSmtp off the typed port is trimmed but not used, so the mail goes to 25; the same
    // values with MailSmtp on give 2525.
    v.MailSmtpPort = " 2525 ";
    TTestMail m;
    TOptionFailure f;
    ASSERT_EQ(TestMailOf(v, m, f), 0);
    EXPECT_EQ(m.Port, 25);
    EXPECT_EQ(v.MailSmtpPort, "2525");
    EXPECT_EQ(m.Host, "smtp.example.jp");
    EXPECT_EQ(m.From, "qv@example.jp");
    EXPECT_EQ(m.To, "me@example.jp");
    EXPECT_EQ(m.Account, "user");
    EXPECT_EQ(m.Password, "pw");
    EXPECT_EQ(m.Subject, "Corvaneメール送信テスト");
    // The body is encoded at this point already, in the form that the mailer's SendMail is given.
    EXPECT_EQ(m.Body, Cp932ToIso2022Jp("これはQV☆Valmorからのテスト送信です。\r\n正しく送信されているかをご確認下さい。\r\n"));

    v.MailSmtp = true;
    ASSERT_EQ(TestMailOf(v, m, f), 0);
    EXPECT_EQ(m.Port, 2525);

    // MailEnabled is still off, where OK would accept empty addresses, but a test mail needs
    // server, sender and recipient in any case. The blank port is refused because MailSmtp was
    // switched on above, and it is the one case here that asks for the tab to be shown.
    const struct {
        void (*Change)(TAutoHandleOptionValues&);
        TOptionField Field;
        bool ShowTab;
    } refused[] = {
        {[](TAutoHandleOptionValues& x) { x.MailServer.clear(); }, TOptionField::MailServer, false},
        {[](TAutoHandleOptionValues& x) { x.MailFrom.clear(); }, TOptionField::MailFrom, false},
        {[](TAutoHandleOptionValues& x) { x.MailTo.clear(); }, TOptionField::MailTo, false},
        {[](TAutoHandleOptionValues& x) { x.MailSmtpPort = " "; }, TOptionField::MailSmtpPort, true},
        {[](TAutoHandleOptionValues& x) { x.MailTo = "a@x.jp> NOTIFY=SUCCESS"; }, TOptionField::MailTo, false},
        {[](TAutoHandleOptionValues& x) { x.MailFrom = "q v@example.jp"; }, TOptionField::MailFrom, false},
    };
    for (const auto& c : refused) {
        // Copied for each case so that one spoiled input does not carry over to the next. What a
        // refused call leaves in the mail is not checked.
        TAutoHandleOptionValues x = v;
        c.Change(x);
        TOptionFailure g;
        EXPECT_EQ(TestMailOf(x, m, g), -900);
        EXPECT_EQ(g.Field, c.Field);
        EXPECT_EQ(g.ShowTab, c.ShowTab);
    }
}
