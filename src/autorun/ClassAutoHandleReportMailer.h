#pragma once
// The report mails as the automatic run's mailer: the sender of
// ClassAutoHandleMail over the run's state (race day, mode, the window's test
// mode) and its run log. The window installs it with
// TAutoHandle::SetReportMailer.
#include <cstdint>
#include <string>

#include "autorun/ClassAutoHandleMail.h"
#include "autorun/UnitAutoHandleKaimeText.h"
#include "autorun/UnitAutoHandleServices.h"

class TAutoHandle;

// What the mails read of a run.
TReportMailRun ReportMailRunOf(TAutoHandle& run);
// The ticket texts over the run's vote results and the mail's line width.
TAutoHandleKaimeText KaimeTextOf(TAutoHandle& run);

class TAutoHandleReportMailer : public TAutoReportMailer {
public:
    TSmtpOptions Smtp;  // time-outs; tests add the trust anchor of their server

    // Bounded by the run's MailDeadline while the run sends its queue.
    void SendReportMail(TAutoHandle& run, uint8_t kind, const std::string& label, const std::string& body) override;
    // The test mail of the options dialog: its own values, the run's log.
    // 0 sent, -999 failed with the reason (Japanese) in why.
    int SendMail(TAutoHandle& run, const std::string& host, const std::string& from, const std::string& account,
                 const std::string& password, const std::string& recipients, const std::string& subject,
                 const std::string& body, int port, std::string* why = nullptr);
};
