#pragma once
// The report mails of the automatic mode: the subject of each kind of
// report, the body in ISO-2022-JP, the send through the user's SMTP server
// with its retries, and the notice of a cancelled or failed vote. Every step
// writes a line to the run log; a failed mail is logged and never stops the
// run. The SMTP send itself is the platform's (TLS rule there).
#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/Smtp.h"

class TAutoHandleConfig;

// What the mails read of the run.
struct TReportMailRun {
    TDateTime KaisaiDate;   // the run's race day, "mm/dd" in every subject
    int RunMode = 1;        // 1 automatic run, 2 past-day simulation (no mail)
    bool TestMode = false;  // "テストモード": "　テスト" after every subject
};

// The run log as the mails use it.
class TReportMailLog {
public:
    virtual ~TReportMailLog() = default;
    virtual void AddScreenLog(const std::string& text, uint8_t blankLines, uint8_t withTime, uint8_t indent) = 0;
    virtual void SaveScreenLog() = 0;
};

// Subject kinds.
enum : uint8_t {
    ReportMailEnd = 1,      // end of the run
    ReportMailTohyo = 2,    // vote, cancelled or failed vote, bet listing
    ReportMailSeiseki = 3,  // hit judgement
    ReportMailSeisekiInfo = 4,  // result information
};

// "mm/dd" + the kind's text; ERangeError for an unknown kind.
std::string ReportMailSubject(const TReportMailRun& run, uint8_t kind, const std::string& label);
// MailSmtpPort with the advanced setting on, else 25.
int ReportMailPort(const TAutoHandleConfig& config);

// The notice of a cancelled or failed vote: whether it is mailed, its body
// (the race heading for kinds 2 and 3, what happened, "事由：" + the text)
// and its label (course name + race number "%.2d" + "R").
bool TohyoChushiMailed(const TAutoHandleConfig& config, uint8_t reason);
std::string TohyoChushiBody(uint8_t kind, uint8_t reason, const std::string& reasonText, uint8_t trackCode,
                            const std::string& courseCode, uint8_t raceNo);
std::string ReportMailRaceLabel(const std::string& courseCode, uint8_t raceNo);

class TAutoHandleMail {
public:
    TAutoHandleMail(const TAutoHandleConfig& config, TReportMailLog& log);

    TSmtpOptions Smtp;  // time-outs; tests add the trust anchor of their server
    static constexpr int RetryWaitMs = 3000;
    // When set, no try runs past it: the run's next race is due then. Each
    // try's time-outs end there, and no try starts after it.
    TDateTime Deadline;
    // Why the last SendMail failed, in Japanese; empty after a success.
    std::string LastError;

    // Nothing when MailEnabled is off or in a simulation; failures are logged.
    void SendReportMail(const TReportMailRun& run, uint8_t kind, const std::string& label, const std::string& body);
    // body already ISO-2022-JP; recipients split at "," and ";". Up to three
    // tries with MailRetry, one connection each. 0 sent, -999 failed.
    int SendMail(const std::string& host, const std::string& from, const std::string& account,
                 const std::string& password, const std::string& recipients, const std::string& subject,
                 const std::string& body, int port);
    // reason 1 and 3 error, 2 vote cancelled (mailed only with MailTohyoCancel).
    void NotifyTohyoChushi(const TReportMailRun& run, uint8_t kind, uint8_t reason, const std::string& reasonText,
                           uint8_t trackCode, uint8_t kakeshiki, const std::string& courseCode, uint8_t raceNo);

private:
    void Line(const std::string& text);
    const TAutoHandleConfig& config_;
    TReportMailLog& log_;
};
