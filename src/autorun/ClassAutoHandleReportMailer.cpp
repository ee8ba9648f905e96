/*
 * Sends a run's mails by building a fresh TAutoHandleMail for each call from the run's settings,
 * with the mail's log lines passed on to the run's own log.
 */
#include "autorun/ClassAutoHandleReportMailer.h"

#include "autorun/ClassAutoHandle.h"
#include "autorun/ClassAutoHandleConfig.h"

namespace {

class TRunLog : public TReportMailLog {
public:
    explicit TRunLog(TAutoHandle& run) : run_(run) {}
    void AddScreenLog(const std::string& text, uint8_t blankLines, uint8_t withTime, uint8_t indent) override {
        // Only the value 1 switches the time or the indent on; any other number counts as off.
        run_.AddScreenLog(text, blankLines, withTime == 1, indent == 1);
    }
    void SaveScreenLog() override { run_.SaveScreenLog(); }

private:
    TAutoHandle& run_;
};

}  // namespace

TReportMailRun ReportMailRunOf(TAutoHandle& run) {
    TReportMailRun r;
    r.KaisaiDate = run.KaisaiDate;
    r.RunMode = run.RunMode;
    r.TestMode = run.MailTestMode();
    return r;
}

TAutoHandleKaimeText KaimeTextOf(TAutoHandle& run) {
    TAutoHandleKaimeText t;
    t.MailKetaKubun = run.Config().MailKetaKubun;
    // Points at the run's own list, so the returned object must not outlive the run.
    t.KekkaList = &run.KekkaList;
    return t;
}

void TAutoHandleReportMailer::SendReportMail(TAutoHandle& run, uint8_t kind, const std::string& label,
                                             const std::string& body) {
    TRunLog log(run);
    TAutoHandleMail mail(run.Config(), log);
    mail.Smtp = Smtp;
    // The deadline must be set before sending; SendMail below sets none.
    mail.Deadline = run.MailDeadline();
    mail.SendReportMail(ReportMailRunOf(run), kind, label, body);
}

int TAutoHandleReportMailer::SendMail(TAutoHandle& run, const std::string& host, const std::string& from,
                                      const std::string& account, const std::string& password,
                                      const std::string& recipients, const std::string& subject,
                                      const std::string& body, int port, std::string* why) {
    TRunLog log(run);
    TAutoHandleMail mail(run.Config(), log);
    mail.Smtp = Smtp;
    const int rc = mail.SendMail(host, from, account, password, recipients, subject, body, port);
    // The mail object is local, so its error text is copied out before it disappears; callers that
    // do not need it pass null.
    if (why) *why = mail.LastError;
    return rc;
}
