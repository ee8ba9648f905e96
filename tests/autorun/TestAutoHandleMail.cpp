// Report mails of the automatic mode against the loopback SMTP server:
// subjects, bodies, recipients, the TLS rule for accounts, retries with their
// run-log lines and waits, and the notice of a cancelled or failed vote.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppFixture.h"
#include "LoopbackSmtpServer.h"
#include "MailTestSupport.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleMail.h"
#include "autorun/ClassAutoHandleReportMailer.h"
#include "platform/Cp932.h"
#include "platform/Files.h"

namespace {

// Holds the mailer's log lines in memory. The override checks the layout arguments of each call:
// no blank lines, a time stamp, no indent. SavedLines against Lines.size() tells whether a save
// followed the last line.
class TRecordedLog : public TReportMailLog {
public:
    std::vector<std::string> Lines;
    size_t SavedLines = 0;  // lines added up to the last save
    void AddScreenLog(const std::string& text, uint8_t blankLines, uint8_t withTime, uint8_t indent) override {
        EXPECT_EQ(blankLines, 0);
        EXPECT_EQ(withTime, 1);
        EXPECT_EQ(indent, 0);
        Lines.push_back(text);
    }
    void SaveScreenLog() override { SavedLines = Lines.size(); }
};

class AutoHandleMail : public TAppFixture {
protected:
    // The clock is fixed at 10:31:05, the time that the notices and the run's log lines below
    // show. MailTo mixes both separators to give three recipients. MailSmtp must be on, or the
    // mailer would use port 25 and not the loopback server's.
    AutoHandleMail() : Config(Home.Dir()) {
        FixedClock.Current = EncodeDateTime(2024, 6, 2, 10, 31, 5);
        Run.KaisaiDate = EncodeDate(2024, 6, 2);
        Config.MailEnabled = true;
        Config.MailServer = "127.0.0.1";
        Config.MailFrom = "qv@example.jp";
        Config.MailTo = "a@x.jp, b@x.jp;c@x.jp";
        Config.MailSmtp = true;
    }
    // Points Config at the server before building the mailer. The mailer goes on reading this same
    // Config, so a test can change the settings afterwards. CaPem lets the mailer accept the
    // server's own certificate for STARTTLS, and the time limits keep a stuck session from holding
    // up the test.
    TAutoHandleMail Mailer(const TLoopbackSmtpServer& server, int totalTimeoutMs = 5000) {
        Config.MailSmtpPort = server.Port();
        TAutoHandleMail m(Config, RunLog);
        m.Smtp.CaPem = TLoopbackSmtpServer::CertificatePem();
        m.Smtp.ConnectTimeoutMs = 2000;
        m.Smtp.TotalTimeoutMs = totalTimeoutMs;
        return m;
    }
    // Counts entries of the application's error log, which is separate from RunLog. Whole lines
    // are compared, so メール送信 and メール送信サブ are counted apart.
    size_t ErrorEntries(const std::string& operation) const {
        return std::count_if(Log->Lines.begin(), Log->Lines.end(), [&](const std::string& l) {
            return l == "処理 : " + operation;
        });
    }
    // Joins line blocks so that an expected log can be written as its stages in order.
    static std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Logged once per SendReportMail that gets past the mail switches, even when no try can start.
    // Retries repeat the session lines but not these.
    const std::vector<std::string> Prologue{"メール件名設定", "ポート番号設定", "メール本文エンコード開始",
                                            "メール本文エンコード終了", "メール送信処理開始"};
    const std::vector<std::string> Try{"SMTP接続", "メール送信", "SMTP切断"};
    TAutoHandleConfig Config;
    TRecordedLog RunLog;
    TReportMailRun Run;
};

TEST_F(AutoHandleMail, SubjectsAndBodyAsTheRecipientReadsThem) {
    // The subject is the day, the label, then a word for the kind: 2 with 東京11R gives 06/02東京11R
    // 投票. Kinds 1 and 4 are used without a label here, and test mode adds テスト at the end.
    const struct {
        uint8_t Kind;
        const char* Label;
        bool TestMode;
        const char* Subject;
    } cases[] = {
        {2, "東京11R", false, "06/02東京11R 投票"},
        {1, "", true, "06/02自動運転　テスト"},
        {3, "中山01R", false, "06/02中山01R 成績"},
        {4, "", false, "06/02成績情報"},
        {4, "", true, "06/02成績情報　テスト"},
    };
    // In SMTP a line holding just a dot ends the message, so the sender has to double that dot and
    // the receiver remove one. The other lines mix full-width and plain characters to test the
    // encoding there and back.
    const std::string body = "馬連　03-05 (300)円 ○\r\n.\r\n払戻計   (1200)円";
    TLoopbackSmtpServer server;
    TAutoHandleMail mailer = Mailer(server);
    for (const auto& c : cases) {
        Run.TestMode = c.TestMode;
        mailer.SendReportMail(Run, c.Kind, c.Label, body);
    }
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), std::size(cases));
    for (size_t i = 0; i < mails.size(); ++i) {
        EXPECT_EQ(DecodeMailWords(MailHeaderValue(mails[i].Data, "Subject")), cases[i].Subject);
        // Exactly one CRLF added by the sender; the "." line survives.
        EXPECT_EQ(MailBodyCp932(mails[i].Data), body + "\r\n");
        EXPECT_EQ(mails[i].Recipients, (std::vector<std::string>{"a@x.jp", "b@x.jp", "c@x.jp"}));
        EXPECT_EQ(mails[i].From, "qv@example.jp");
        EXPECT_TRUE(mails[i].AuthUser.empty());
    }
    const auto verbs = server.Verbs();
    EXPECT_EQ(std::count(verbs.begin(), verbs.end(), "AUTH"), 0);
    // Three recipients for each of five mails, each mail over its own connection. No account is
    // set, so no AUTH is sent.
    EXPECT_EQ(std::count(verbs.begin(), verbs.end(), "RCPT"), 3 * 5);
    EXPECT_EQ(server.Connections(), 5);
    const auto once = Concat({Prologue, Try, {"メール送信処理正常終了"}});
    ASSERT_EQ(RunLog.Lines.size(), once.size() * 5);
    // One mail logs 5 + 3 + 1 = 9 lines, 45 for the five. The first 9 are compared text by text,
    // and the save count shows that the last line was saved too.
    EXPECT_EQ(std::vector<std::string>(RunLog.Lines.begin(), RunLog.Lines.begin() + once.size()), once);
    EXPECT_EQ(RunLog.SavedLines, RunLog.Lines.size());
    EXPECT_TRUE(Log->Lines.empty());
}

// Credentials only over TLS: AUTH after STARTTLS, never without it.
TEST_F(AutoHandleMail, AccountGoesOnlyOverStartTls) {
    Config.MailAccount = "user";
    Config.MailPass = "pa55word";
    {
        // The server offers STARTTLS by default. The loop below checks each AUTH command in the
        // transcript, since one sent in the clear would already give the password away.
        TLoopbackSmtpServer server;
        Mailer(server).SendReportMail(Run, 2, "東京11R", "本文");
        ASSERT_EQ(server.Mails().size(), 1u);
        EXPECT_EQ(server.Mails()[0].AuthUser, "user");
        EXPECT_TRUE(server.Mails()[0].Tls);
        for (const TSmtpCommand& c : server.Transcript())
            if (c.Line.rfind("AUTH", 0) == 0) { EXPECT_TRUE(c.Tls); }
        EXPECT_EQ(RunLog.Lines.back(), "メール送信処理正常終了");
    }
    RunLog.Lines.clear();
    {
        TSmtpScript script;
        script.OfferStartTls = false;
        TLoopbackSmtpServer server(script);
        Mailer(server).SendReportMail(Run, 2, "東京11R", "本文");
        const auto verbs = server.Verbs();
        EXPECT_EQ(std::count(verbs.begin(), verbs.end(), "AUTH"), 0);
        // The try stops before MAIL: with an account set, the mailer gives up rather than send the
        // mail without logging in.
        EXPECT_EQ(std::count(verbs.begin(), verbs.end(), "MAIL"), 0);
        EXPECT_TRUE(server.Mails().empty());
        EXPECT_EQ(RunLog.Lines.back(), "メール送信処理エラー");
        // Log is not cleared between the two halves, so one entry also shows that the first half
        // made none. It must name STARTTLS as the cause and must not contain the password.
        ASSERT_EQ(ErrorEntries("自動運転 - メール送信サブ"), 1u);
        for (const std::string& l : Log->Lines) EXPECT_EQ(l.find("pa55word"), std::string::npos);
        EXPECT_TRUE(std::any_of(Log->Lines.begin(), Log->Lines.end(), [](const std::string& l) {
            return l.rfind("内容 : ", 0) == 0 && l.find("STARTTLS") != std::string::npos;
        }));
    }
}

// Each try's lines say how far it got and why it failed: a server that
// answered and refused is logged as connected, sending and disconnected; one
// that took no session, as a failed connection.
TEST_F(AutoHandleMail, FailuresRetryTwiceAfterWaitsOnTheClock) {
    struct TCase {
        const char* Name;
        TSmtpScript Script;
        const char* Says;
        bool Answered;
    };
    std::vector<TCase> cases;
    // Each case spoils one setting of a script that otherwise works, so the failure has one cause.
    // The dropped case fails at MAIL, after the session has begun, yet is expected as a failed
    // connection and not as a refusal.
    auto add = [&](const char* name, auto spoil, const char* says, bool answered) {
        TSmtpScript s;
        spoil(s);
        cases.push_back({name, s, says, answered});
    };
    add("554 greeting", [](TSmtpScript& s) { s.Greeting = "554 5.3.2 No service"; },
        "SMTPサーバーがメールを受け付けません", true);
    add("535 on AUTH", [](TSmtpScript& s) { s.AuthReply = "535 5.7.8 Authentication failed"; },
        "SMTPサーバーがアカウントまたはパスワードを受け付けません", true);
    add("550 on RCPT", [](TSmtpScript& s) { s.RcptReply = "550 5.1.1 No such user"; },
        "SMTPサーバーが送信先メールアドレスを拒否しました", true);
    add("dropped", [](TSmtpScript& s) { s.DropAt = "MAIL"; }, "SMTPサーバーとの接続が途中で切れました", false);
    add("silent", [](TSmtpScript& s) { s.Silent = true; }, "SMTPサーバーから時間内に応答がありません", false);
    Config.MailRetry = true;
    // The account makes the sessions log in; without it the 535 reply would never be asked for.
    Config.MailAccount = "user";
    Config.MailPass = "pa55word";
    for (const TCase& c : cases) {
        RunLog.Lines.clear();
        Log->Lines.clear();
        FixedClock.Waits = 0;
        FixedClock.Ticks = 0;
        TLoopbackSmtpServer server(c.Script);
        // The 300 ms limit ends each try at the silent server, so its three tries take about a
        // second of real time. The waits between tries are counted by FixedClock.
        TAutoHandleMail mailer = Mailer(server, 300);
        mailer.SendReportMail(Run, 2, "東京11R", "本文");
        EXPECT_EQ(server.Connections(), 3) << c.Name;
        EXPECT_TRUE(server.Mails().empty()) << c.Name;
        // Compared as a prefix, as more text may follow the reason.
        EXPECT_EQ(mailer.LastError.rfind(c.Says, 0), 0u) << c.Name << ": " << mailer.LastError;
        const std::vector<std::string> failed =
            c.Answered ? std::vector<std::string>{"SMTP接続", "メール送信エラー：" + mailer.LastError, "SMTP切断"}
                       : std::vector<std::string>{"SMTP接続", "SMTP接続エラー：" + mailer.LastError};
        // Three tries with a retry line between them and none after the last, then one closing
        // error. The prologue comes once, because the mail is encoded before the first try.
        EXPECT_EQ(RunLog.Lines, Concat({Prologue, failed, {"メール送信リトライ"}, failed, {"メール送信リトライ"}, failed,
                                        {"メール送信処理エラー"}}))
            << c.Name;
        EXPECT_EQ(ErrorEntries("自動運転 - メール送信サブ"), 3u) << c.Name;
        // Why, in the log's own language.
        EXPECT_EQ(std::count_if(Log->Lines.begin(), Log->Lines.end(),
                                [](const std::string& l) { return l.rfind("内容 : SMTPサーバー", 0) == 0; }),
                  3)
            << c.Name;
        // Two waits lie between three tries, 6000 ticks in all; the last failure is not followed
        // by one.
        EXPECT_EQ(FixedClock.Waits, 2) << c.Name;
        EXPECT_EQ(FixedClock.Ticks, 6000u) << c.Name;
    }

    // MailRetry off: one try; a server nobody listens on is never connected.
    Config.MailRetry = false;
    RunLog.Lines.clear();
    Log->Lines.clear();
    FixedClock.Waits = 0;
    int port = 0;
    {
        // Takes a free port and gives it up when the block ends, so nothing listens there
        // afterwards. The port is copied out while the server still exists.
        TLoopbackSmtpServer gone;
        port = gone.Port();
    }
    Config.MailSmtpPort = port;
    TAutoHandleMail mailer(Config, RunLog);
    mailer.SendReportMail(Run, 1, "", "本文");
    EXPECT_EQ(RunLog.Lines,
              Concat({Prologue,
                      {"SMTP接続", "SMTP接続エラー：SMTPサーバーに接続できません（127.0.0.1:" + std::to_string(port) + "）"},
                      {"メール送信処理エラー"}}));
    EXPECT_EQ(ErrorEntries("自動運転 - メール送信サブ"), 1u);
    EXPECT_EQ(FixedClock.Waits, 0);
}

// Sent while a race is to come: no try runs past that race's processing
// time, and none starts after it.
TEST_F(AutoHandleMail, TheNextRacesTimeBoundsEveryTry) {
    TSmtpScript script;
    script.Silent = true;
    // The server closes after its 30 s: a try the deadline did not cut would end so.
    TLoopbackSmtpServer server(script);
    // Both time limits are raised to 60 s, beyond the server's own 30 s, which leaves the deadline
    // as the one thing that can end the try after 300 ms.
    TAutoHandleMail mailer = Mailer(server, 60000);
    mailer.Smtp.ConnectTimeoutMs = 60000;
    mailer.Deadline = IncMilliSecond(Now(), 300);
    Config.MailRetry = true;
    mailer.SendReportMail(Run, 2, "東京11R", "本文");
    // MailRetry is on, yet there is no second connection and no wait: the deadline has passed when
    // the first try ends.
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(FixedClock.Waits, 0);
    EXPECT_NE(mailer.LastError.find("SMTPサーバーから時間内に応答がありません"), std::string::npos) << mailer.LastError;
    EXPECT_EQ(RunLog.Lines, Concat({Prologue, {"SMTP接続", "SMTP接続エラー：" + mailer.LastError}, {"メール送信処理エラー"}}));
    EXPECT_EQ(ErrorEntries("自動運転 - メール送信サブ"), 2u);

    RunLog.Lines.clear();
    // A deadline already reached stops the mail before it connects: the count stays at 1 and the
    // log goes from the prologue straight to the error.
    mailer.Deadline = Now();
    mailer.SendReportMail(Run, 2, "東京11R", "本文");
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(RunLog.Lines, Concat({Prologue, {"メール送信処理エラー"}}));
    EXPECT_NE(mailer.LastError.find("次のレースの処理時刻"), std::string::npos) << mailer.LastError;
}

TEST_F(AutoHandleMail, NoMailWhenOffInSimulationOrForABadAddress) {
    TLoopbackSmtpServer server;
    TAutoHandleMail mailer = Mailer(server);
    // These two sends return before the prologue, so the run log stays empty. One is stopped by
    // the setting, the other by run mode 2.
    Config.MailEnabled = false;
    mailer.SendReportMail(Run, 2, "東京11R", "本文");
    Config.MailEnabled = true;
    Run.RunMode = 2;
    mailer.SendReportMail(Run, 2, "東京11R", "本文");
    EXPECT_TRUE(RunLog.Lines.empty());

    // A recipient or a label that would add a header line: nothing is sent, no retry.
    Run.RunMode = 1;
    Config.MailRetry = true;
    Config.MailTo = "a@x.jp\r\nBcc: evil@x.jp";
    mailer.SendReportMail(Run, 2, "東京11R", "本文");
    Config.MailTo = "a@x.jp";
    mailer.SendReportMail(Run, 2, "東京11R\r\nBcc: evil@x.jp", "本文");
    EXPECT_EQ(server.Connections(), 0);
    // Both are logged under メール送信 and not under メール送信サブ, the name used for a failed try: the input
    // is refused before any connection, and a retry would meet the same input.
    EXPECT_EQ(ErrorEntries("自動運転 - メール送信"), 2u);
    EXPECT_EQ(FixedClock.Waits, 0);
    EXPECT_EQ(RunLog.Lines, Concat({Prologue, {"メール送信処理エラー"}, Prologue, {"メール送信処理エラー"}}));
}

TEST_F(AutoHandleMail, PortIsTheAdvancedSettingsOnlyWhenItIsOn) {
    Config.MailSmtpPort = 587;
    Config.MailSmtp = false;
    EXPECT_EQ(ReportMailPort(Config), 25);
    Config.MailSmtp = true;
    EXPECT_EQ(ReportMailPort(Config), 587);
    // Kinds run from 1 to 4; the next number throws instead of giving a subject.
    EXPECT_THROW(ReportMailSubject(Run, 5, ""), ERangeError);
}

TEST_F(AutoHandleMail, VoteCancelNoticeWithTheRaceHeading) {
    TLoopbackSmtpServer server;
    TAutoHandleMail mailer = Mailer(server);
    // Reason 2 without MailTohyoCancel: logged, not mailed, not saved here.
    mailer.NotifyTohyoChushi(Run, 2, 2, "オッズ取得エラー", 11, 4, "05", 11);
    EXPECT_EQ(RunLog.Lines, std::vector<std::string>{"オッズ取得エラー"});
    EXPECT_EQ(RunLog.SavedLines, 0u);
    EXPECT_EQ(server.Connections(), 0);

    Config.MailTohyoCancel = true;
    // The fifth argument selects the surface in the heading: 11 gives 芝 and 24 gives ダ. Kind 1
    // drops the race heading and the time although a course and race are passed. Reason 2 reports
    // a cancelled vote, reasons 1 and 3 an error.
    mailer.NotifyTohyoChushi(Run, 2, 2, "オッズ取得エラー", 11, 4, "05", 11);
    mailer.NotifyTohyoChushi(Run, 3, 1, "照合エラー", 24, 4, "06", 1);
    mailer.NotifyTohyoChushi(Run, 1, 3, "停止", 11, 4, "05", 11);
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(mails[0].Data, "Subject")), "06/02東京11R 投票");
    EXPECT_EQ(MailBodyCp932(mails[0].Data), "東京11R芝\r\n(10:31)\r\n投票が中止されました\r\n事由：オッズ取得エラー\r\n");
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(mails[1].Data, "Subject")), "06/02中山01R 成績");
    EXPECT_EQ(MailBodyCp932(mails[1].Data), "中山01Rダ\r\n(10:31)\r\nエラーが発生しました\r\n事由：照合エラー\r\n");
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(mails[2].Data, "Subject")), "06/02自動運転");
    EXPECT_EQ(MailBodyCp932(mails[2].Data), "エラーが発生しました\r\n事由：停止\r\n");
}

// Installed as the run's mailer: the run's day, mode and the window's test
// mode make the subject, and the lines go to the run's log and its file.
TEST_F(AutoHandleMail, RunsMailerReadsTheRunAndWritesItsLog) {
    // Answers true for test mode and leaves the rest to the base view, so both subjects below end
    // in テスト.
    class TTestModeView : public TNullAutoHandleView {
    public:
        bool TestMode() override { return true; }
    } view;
    TLoopbackSmtpServer server;
    Config.MailSmtpPort = server.Port();
    Config.MailKetaKubun = 1;
    TAutoHandle run(view, Config);
    TTempDir folder;
    // The run's log file goes here, so the one compared below lies in the test's temporary folder.
    run.AutoFolder = folder.Dir();
    run.RunMode = 1;
    run.RunStartTime = 103105;
    run.KaisaiDate = EncodeDate(2024, 6, 2);
    TAutoHandleReportMailer mailer;
    mailer.Smtp.CaPem = TLoopbackSmtpServer::CertificatePem();
    run.SetReportMailer(&mailer);

    // Sent through the run, which passes it on to the installed mailer. The notice after it is
    // given to the mailer directly, with the run itself in place of a TReportMailRun.
    run.SendReportMail(1, "", "自動運転終了");
    Config.MailTohyoCancel = true;
    mailer.NotifyTohyoChushi(run, 2, 2, "投票実行エラー", 11, 4, "05", 11);
    const auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(mails[0].Data, "Subject")), "06/02自動運転　テスト");
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(mails[1].Data, "Subject")), "06/02東京11R 投票　テスト");
    const std::vector<std::string>& lines = run.ScreenLog.Lines();
    ASSERT_FALSE(lines.empty());
    // The run's own log puts the time in front, which TRecordedLog leaves out. The file holding
    // the same text as the memo shows that it was saved after the last line.
    EXPECT_EQ(lines.front(), "10:31:05 メール件名設定");
    EXPECT_EQ(lines.back(), "10:31:05 メール送信処理正常終了");
    EXPECT_EQ(ReadFileBytes(ToPath(run.AutoLogFile())), run.ScreenLog.Text());

    run.RunMode = 2;
    run.SendReportMail(1, "", "自動運転終了");
    EXPECT_EQ(server.Mails().size(), 2u);

    // The dialog's test mail goes out with its own values, also with mails off.
    Config.MailEnabled = false;
    // This call skips the switches and the subject rules, returns 0 on success and is given a body
    // already in ISO-2022-JP. It logs a single session, so the last line is the disconnect and not
    // メール送信処理正常終了.
    EXPECT_EQ(mailer.SendMail(run, "127.0.0.1", "t@example.jp", "", "", "t@x.jp", "Corvaneメール送信テスト",
                              Cp932ToIso2022Jp("テスト\r\n"), server.Port()),
              0);
    ASSERT_EQ(server.Mails().size(), 3u);
    EXPECT_EQ(server.Mails()[2].Recipients, std::vector<std::string>{"t@x.jp"});
    EXPECT_EQ(DecodeMailWords(MailHeaderValue(server.Mails()[2].Data, "Subject")), "Corvaneメール送信テスト");
    EXPECT_EQ(run.ScreenLog.Lines().back(), "10:31:05 SMTP切断");

    // The result is added before KaimeTextOf reads the run. Code 01 gives ×, and zero bet fields
    // leave just the label and the amount in parentheses.
    run.KekkaList.push_back({0, 0, 0, 0, 0, "01"});
    const TAutoHandleKaimeText text = KaimeTextOf(run);
    EXPECT_EQ(text.GetTohyoKekkaMark(1), "×");
    EXPECT_EQ(text.MakeKaimeText("払戻計", 0, 0, 0, 0, 100, ""), "払戻計   (100)");
}

}  // namespace
