// One mail over libcurl's SMTP against the loopback server: delivery,
// STARTTLS and the account, refusals, time-outs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "LoopbackSmtpServer.h"
#include "TestSupport.h"
#include "platform/Smtp.h"

namespace {

// Builds a valid mail and matching options; a test then changes just the part it is about. The
// base fixture supplies Ui, whose pump count shows whether the user interface was kept alive
// during a wait.
class Smtp : public TUiClockFixture {
protected:
    TSmtpSend Mail(const TLoopbackSmtpServer& server) const {
        TSmtpSend s;
        s.Host = "127.0.0.1";
        // The port belongs to the given server, so a mail has to be built anew for each server.
        s.Port = server.Port();
        s.From = "qv@example.jp";
        s.Recipients = {"a@x.jp"};
        // A line with a single dot ends the message in SMTP. This text has two such lines and one
        // that begins with two dots, so missing or doubled stuffing would cut or alter it.
        s.Message = "Subject: t\r\n\r\nline 1\r\n.\r\n..two dots\r\n.\r\n";
        return s;
    }
    TSmtpOptions Options() const {
        TSmtpOptions o;
        // Makes the loopback server's own certificate acceptable; without it the send ends with a
        // Tls failure.
        o.CaPem = TLoopbackSmtpServer::CertificatePem();
        o.ConnectTimeoutMs = 2000;
        o.TotalTimeoutMs = 5000;
        return o;
    }
    static bool Has(const std::vector<std::string>& verbs, const std::string& verb) {
        return std::find(verbs.begin(), verbs.end(), verb) != verbs.end();
    }
};

TEST_F(Smtp, DeliversTheMessageAsWrittenWithoutAccount) {
    TSmtpScript script;
    // With neither STARTTLS nor an account the mail goes in plain text, which is allowed only
    // because there is no login to protect.
    script.OfferStartTls = false;
    TLoopbackSmtpServer server(script);
    TSmtpSend s = Mail(server);
    // Only the address between the brackets goes into the envelope; the name in front is left out.
    s.Recipients = {"a@x.jp", "山田 <b@x.jp>", "c@x.jp"};
    const TSmtpResult r = SmtpSend(s, Options());
    ASSERT_TRUE(r.Ok) << r.Error;
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].From, "qv@example.jp");
    EXPECT_EQ(mails[0].Recipients, (std::vector<std::string>{"a@x.jp", "b@x.jp", "c@x.jp"}));
    // Lines "." and ".." survive the dot-stuffing on the way.
    EXPECT_EQ(mails[0].Data, s.Message);
    EXPECT_FALSE(mails[0].Tls);
    const auto verbs = server.Verbs();
    EXPECT_FALSE(Has(verbs, "AUTH"));
    // Three recipients share one mail on one connection, with one RCPT for each.
    EXPECT_EQ(std::count(verbs.begin(), verbs.end(), "RCPT"), 3);
    EXPECT_EQ(server.Connections(), 1);
}

// An account goes only over TLS: after STARTTLS, or not at all.
TEST_F(Smtp, AccountOnlyAfterStartTls) {
    {
        TLoopbackSmtpServer server;
        TSmtpSend s = Mail(server);
        s.Account = "user";
        s.Password = "secret";
        const TSmtpResult r = SmtpSend(s, Options());
        ASSERT_TRUE(r.Ok) << r.Error;
        // Follows the transcript in order: no MAIL may come before STARTTLS, and each AUTH line
        // must have arrived encrypted.
        bool tlsSeen = false;
        for (const TSmtpCommand& c : server.Transcript()) {
            if (c.Line.rfind("AUTH", 0) == 0) { EXPECT_TRUE(c.Tls) << c.Line; }
            if (c.Line == "STARTTLS") tlsSeen = true;
            if (!tlsSeen) { EXPECT_EQ(c.Line.find("MAIL"), std::string::npos); }
        }
        // Needed besides the loop, whose checks would also pass on an empty transcript.
        EXPECT_TRUE(tlsSeen);
        ASSERT_EQ(server.Mails().size(), 1u);
        EXPECT_TRUE(server.Mails()[0].Tls);
        EXPECT_EQ(server.Mails()[0].AuthUser, "user");
    }
    {
        TSmtpScript script;
        script.OfferStartTls = false;
        TLoopbackSmtpServer server(script);
        TSmtpSend s = Mail(server);
        s.Account = "user";
        s.Password = "secret";
        const TSmtpResult r = SmtpSend(s, Options());
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Failure, TSmtpFailure::NoStartTls) << r.Error;
        EXPECT_NE(r.Error.find("STARTTLSに対応していない"), std::string::npos) << r.Error;
        // The send must stop before AUTH and MAIL, so that neither the login nor the mail goes out
        // unencrypted.
        const auto verbs = server.Verbs();
        EXPECT_FALSE(Has(verbs, "AUTH"));
        EXPECT_FALSE(Has(verbs, "MAIL"));
        EXPECT_TRUE(server.Mails().empty());
    }
}

TEST_F(Smtp, WithoutAccountStartTlsIsUsedWhenOfferedAndTheCertificateChecked) {
    {
        TLoopbackSmtpServer server;
        const TSmtpResult r = SmtpSend(Mail(server), Options());
        ASSERT_TRUE(r.Ok) << r.Error;
        ASSERT_EQ(server.Mails().size(), 1u);
        EXPECT_TRUE(server.Mails()[0].Tls);
        // Encryption does not bring a login with it: without an account no AUTH is sent.
        EXPECT_FALSE(Has(server.Verbs(), "AUTH"));
    }
    {
        // A certificate nobody vouches for ends the send: nothing is delivered.
        TLoopbackSmtpServer server;
        TSmtpOptions o = Options();
        // The server is the same as before; only the trust in its certificate is taken away.
        o.CaPem.clear();
        const TSmtpResult r = SmtpSend(Mail(server), o);
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Failure, TSmtpFailure::Tls) << r.Error;
        EXPECT_TRUE(server.Mails().empty());
        EXPECT_FALSE(Has(server.Verbs(), "MAIL"));
    }
}

TEST_F(Smtp, RefusalsDropsAndSilenceFailTheSend) {
    struct TCase {
        const char* Name;
        TSmtpScript Script;
        TSmtpFailure Failure;
        const char* Says;  // the reason as the user reads it
    };
    std::vector<TCase> cases;
    // Each spoil function changes one field of a default script, so a case differs from a working
    // server in one point and its failure can be put down to that.
    auto add = [&](const char* name, auto spoil, TSmtpFailure failure, const char* says) {
        TSmtpScript s;
        spoil(s);
        cases.push_back({name, s, failure, says});
    };
    using F = TSmtpFailure;
    add("554 greeting", [](TSmtpScript& s) { s.Greeting = "554 5.3.2 No service"; }, F::Refused,
        "SMTPサーバーがメールを受け付けません（127.0.0.1:");
    add("535 on AUTH", [](TSmtpScript& s) { s.AuthReply = "535 5.7.8 Authentication failed"; }, F::LoginDenied,
        "SMTPサーバーがアカウントまたはパスワードを受け付けません");
    add("550 on MAIL", [](TSmtpScript& s) { s.MailReply = "550 5.1.0 Sender refused"; }, F::SenderRefused,
        "SMTPサーバーが送信元メールアドレスを拒否しました");
    add("550 on RCPT", [](TSmtpScript& s) { s.RcptReply = "550 5.1.1 No such user"; }, F::RecipientRefused,
        "SMTPサーバーが送信先メールアドレスを拒否しました");
    add("554 on DATA end", [](TSmtpScript& s) { s.DataReply = "554 5.7.1 Rejected"; }, F::Refused,
        "SMTPサーバーがメールを受け付けません");
    add("dropped at MAIL", [](TSmtpScript& s) { s.DropAt = "MAIL"; }, F::Unreachable,
        "SMTPサーバーとの接続が途中で切れました");
    add("silent", [](TSmtpScript& s) { s.Silent = true; }, F::TimedOut, "SMTPサーバーから時間内に応答がありません");
    for (const TCase& c : cases) {
        TLoopbackSmtpServer server(c.Script);
        TSmtpSend s = Mail(server);
        s.Account = "user";
        s.Password = "pa55word";
        TSmtpOptions o = Options();
        // Kept short because the silent server uses up the whole budget. The other cases answer or
        // drop the connection at once.
        o.TotalTimeoutMs = 400;
        const int pumpsBefore = Ui.Pumps;
        const TSmtpResult r = SmtpSend(s, o);
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_EQ(r.Failure, c.Failure) << c.Name << ": " << r.Error;
        // The flag and the failure code report the same thing and must agree in each case, not
        // just in the silent one.
        EXPECT_EQ(r.TimedOut, c.Failure == F::TimedOut) << c.Name << ": " << r.Error;
        EXPECT_NE(r.Error.find(c.Says), std::string::npos) << c.Name << ": " << r.Error;
        EXPECT_EQ(r.Error.find("pa55word"), std::string::npos) << c.Name;
        EXPECT_TRUE(server.Mails().empty()) << c.Name;
        // Asked only of the time-out, the one case sure to wait long enough for the user interface
        // to need pumping.
        if (r.TimedOut) { EXPECT_GT(Ui.Pumps, pumpsBefore) << c.Name; }
    }

    // A port nobody listens on any more.
    TSmtpSend s;
    {
        // The server ends with this scope, which leaves s with a port that was in use a moment ago
        // and now has no listener.
        TLoopbackSmtpServer gone;
        s = Mail(gone);
    }
    const TSmtpResult r = SmtpSend(s, Options());
    EXPECT_EQ(r.Failure, F::Unreachable) << r.Error;
    EXPECT_NE(r.Error.find("SMTPサーバーに接続できません（127.0.0.1:" + std::to_string(s.Port) + "）"),
              std::string::npos)
        << r.Error;
}

// A server that goes quiet at any step holds the send no longer than its
// budget, the end of the session included.
TEST_F(Smtp, ServerGoingQuietNeverHoldsTheSendPastItsBudget) {
    // Tls says whether STARTTLS is offered, and Delivered whether the mail counts as sent. At
    // "QUIT" the server has already accepted the message, so silence there must not turn success
    // into failure. Silence at the closing "." leaves the mail unconfirmed, and the send times
    // out.
    const struct {
        const char* MuteAt;
        bool Tls;
        bool Delivered;
    } cases[] = {
        {"QUIT", false, true}, {"QUIT", true, true}, {".", false, false},
        {".", true, false},    {"EHLO", false, false}, {"DATA", true, false},
    };
    constexpr int kBudgetMs = 1000;
    for (const auto& c : cases) {
        const std::string name = std::string("quiet at ") + c.MuteAt + (c.Tls ? " over TLS" : "");
        TSmtpScript script;
        script.OfferStartTls = c.Tls;
        script.MuteAt = c.MuteAt;
        TLoopbackSmtpServer server(script);
        TSmtpOptions o = Options();
        o.TotalTimeoutMs = kBudgetMs;
        // A steady clock is not moved by changes of the system time, so the measured span stays
        // right.
        const auto start = std::chrono::steady_clock::now();
        const TSmtpResult r = SmtpSend(Mail(server), o);
        const auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The extra 500 ms allow for start-up and scheduling: a budget of 1000 ms must end in less
        // than 1500 ms.
        EXPECT_LT(tookMs, kBudgetMs + 500) << name;
        EXPECT_EQ(r.Ok, c.Delivered) << name << ": " << r.Error;
        if (!c.Delivered) { EXPECT_EQ(r.Failure, TSmtpFailure::TimedOut) << name << ": " << r.Error; }
        // Must be fatal, since the next check reads the first mail and needs it to exist.
        ASSERT_EQ(server.Mails().size(), c.Delivered ? 1u : 0u) << name;
        if (c.Delivered) { EXPECT_EQ(server.Mails()[0].Tls, c.Tls) << name; }
    }
}

TEST_F(Smtp, BadHostOrAddressIsRefusedBeforeConnecting) {
    TLoopbackSmtpServer server;
    // Each entry breaks one setting of an otherwise valid mail. The function pointer type works
    // because none of the lambdas captures anything.
    const struct {
        const char* Name;
        void (*Spoil)(TSmtpSend&);
    } cases[] = {
        {"host with path", [](TSmtpSend& s) { s.Host = "127.0.0.1/x"; }},
        {"host with user", [](TSmtpSend& s) { s.Host = "u@127.0.0.1"; }},
        {"empty host", [](TSmtpSend& s) { s.Host = ""; }},
        {"port 0", [](TSmtpSend& s) { s.Port = 0; }},
        {"recipient with CRLF", [](TSmtpSend& s) { s.Recipients = {"a@x.jp>\r\nRCPT TO:<evil@x.jp"}; }},
        {"sender with LF", [](TSmtpSend& s) { s.From = "qv@example.jp\nx"; }},
        {"no recipient", [](TSmtpSend& s) { s.Recipients.clear(); }},
        // The envelope takes a plain address only: nothing can be added to RCPT or MAIL.
        {"recipient with a parameter", [](TSmtpSend& s) { s.Recipients = {"a@x.jp> NOTIFY=SUCCESS"}; }},
        {"bracketed recipient with a tail", [](TSmtpSend& s) { s.Recipients = {"<a@x.jp> NOTIFY=SUCCESS"}; }},
        {"recipient with a blank", [](TSmtpSend& s) { s.Recipients = {"a@x.jp", "b @x.jp"}; }},
        {"sender with >", [](TSmtpSend& s) { s.From = "qv@example.jp> SIZE=1"; }},
        {"recipient of 255 bytes", [](TSmtpSend& s) { s.Recipients = {std::string(250, 'a') + "@x.jp"}; }},
        {"recipient beyond ASCII", [](TSmtpSend& s) { s.Recipients = {"山田@x.jp"}; }},
    };
    for (const auto& c : cases) {
        TSmtpSend s = Mail(server);
        c.Spoil(s);
        const TSmtpResult r = SmtpSend(s, Options());
        EXPECT_FALSE(r.Ok) << c.Name;
        EXPECT_EQ(r.Failure, TSmtpFailure::Setting) << c.Name;
        EXPECT_FALSE(r.Error.empty()) << c.Name;
    }
    // Counted once over all the cases: a single connection would show that some setting was
    // checked too late.
    EXPECT_EQ(server.Connections(), 0);

    // 254 bytes and a name before the address still go.
    TSmtpSend s = Mail(server);
    // "@x.jp" has 5 bytes, so 249 letters make 254 bytes, the longest address accepted. The case
    // above with 250 letters makes 255 and is refused.
    s.Recipients = {std::string(249, 'a') + "@x.jp", "山田 <b@x.jp>"};
    const TSmtpResult r = SmtpSend(s, Options());
    ASSERT_TRUE(r.Ok) << r.Error;
    ASSERT_EQ(server.Mails().size(), 1u);
    EXPECT_EQ(server.Mails()[0].Recipients, (std::vector<std::string>{std::string(249, 'a') + "@x.jp", "b@x.jp"}));
}

}  // namespace
