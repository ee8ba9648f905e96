/*
 * Sends the run's report mails and turns failures into log entries. NotifyTohyoChushi builds the
 * notice of a stopped vote and hands it to SendReportMail, which makes the subject, encodes the
 * body and calls SendMail. SendMail builds the message once and then tries the SMTP send,
 * repeating it if retries are on and Deadline leaves time. Smtp and Deadline are read at each try,
 * so they have to be set before the send.
 */
#include "autorun/ClassAutoHandleMail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/ClassErrorLog.h"
#include "app/UnitGeneralCodes.h"
#include "autorun/ClassAutoHandleConfig.h"
#include "autorun/UnitAutoHandleKaimeText.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Exceptions.h"
#include "platform/MailMessage.h"

namespace {

void ReportError(const std::string& operation, const std::string& message) {
    if (gErrorLog) gErrorLog->ErrorNoDialog(-999, operation, message, "");
}

// Failures after the server took the connection: it answered, then
// refused (or the encryption failed). Otherwise no session came about.
bool ServerAnswered(TSmtpFailure failure) {
    // The result only picks the wording of the log. A failure kind not listed here is logged as a
    // connection error.
    switch (failure) {
        case TSmtpFailure::NoStartTls:
        case TSmtpFailure::Tls:
        case TSmtpFailure::LoginDenied:
        case TSmtpFailure::SenderRefused:
        case TSmtpFailure::RecipientRefused:
        case TSmtpFailure::Refused: return true;
        default: return false;
    }
}

std::string RaceLabel(const std::string& courseCode, uint8_t raceNo) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", raceNo);
    return KeibajoName(courseCode) + buf + "R";
}

}  // namespace

// The label appears only for kinds 2 and 3; the other two ignore it. An unknown kind raises, which
// SendReportMail catches and logs, so that mail is dropped.
std::string ReportMailSubject(const TReportMailRun& run, uint8_t kind, const std::string& label) {
    const std::string day = FormatDateTime("mm/dd", run.KaisaiDate);
    std::string subject;
    switch (kind) {
        case ReportMailEnd: subject = day + "自動運転"; break;
        case ReportMailTohyo: subject = day + label + " " + "投票"; break;
        case ReportMailSeiseki: subject = day + label + " " + "成績"; break;
        case ReportMailSeisekiInfo: subject = day + "成績情報"; break;
        default: throw ERangeError("メールの種類が不正です : " + std::to_string(kind));
    }
    if (run.TestMode) subject += "　テスト";
    return subject;
}

int ReportMailPort(const TAutoHandleConfig& config) { return config.MailSmtp ? config.MailSmtpPort : 25; }

TAutoHandleMail::TAutoHandleMail(const TAutoHandleConfig& config, TReportMailLog& log) : config_(config), log_(log) {}

// Saves at once, so the log on disk already names the step if a slow send hangs or breaks off.
void TAutoHandleMail::Line(const std::string& text) {
    log_.AddScreenLog(text, 0, 1, 0);
    log_.SaveScreenLog();
}

// The subject and encoding steps can raise and end in the catch below; SendMail reports its own
// failures, so its return code only chooses the closing log line. LastError is reset inside
// SendMail, so a failure before that call leaves the old text in it.
void TAutoHandleMail::SendReportMail(const TReportMailRun& run, uint8_t kind, const std::string& label,
                                     const std::string& body) {
    if (!config_.MailEnabled || run.RunMode == 2) return;
    try {
        Line("メール件名設定");
        const std::string subject = ReportMailSubject(run, kind, label);
        Line("ポート番号設定");
        const int port = ReportMailPort(config_);
        Line("メール本文エンコード開始");
        const std::string jis = Cp932ToIso2022Jp(body + "\r\n");
        Line("メール本文エンコード終了");
        Line("メール送信処理開始");
        const int rc = SendMail(config_.MailServer, config_.MailFrom, config_.MailAccount, config_.MailPass,
                                config_.MailTo, subject, jis, port);
        Line(rc != 0 ? "メール送信処理エラー" : "メール送信処理正常終了");
    } catch (const std::exception& e) {
        ReportError("自動運転 - メール送信", e.what());
    }
}

int TAutoHandleMail::SendMail(const std::string& host, const std::string& from, const std::string& account,
                              const std::string& password, const std::string& recipients, const std::string& subject,
                              const std::string& body, int port) {
    LastError.clear();
    TSmtpSend send;
    try {
        TMailMessage m;
        m.From = from;
        m.To = SplitMailAddressList(recipients);
        m.Subject = subject;
        m.Body = body;
        m.Date = Now();
        // Built once before the loop, so each retry sends the same message with the same date.
        send.Message = BuildMailMessage(m);
        send.Recipients = m.To;
    } catch (const std::exception& e) {
        // A message that cannot be written is not sent again.
        LastError = e.what();
        ReportError("自動運転 - メール送信", e.what());
        return -999;
    }
    send.Host = host;
    send.Port = port;
    send.Account = account;
    send.Password = password;
    send.From = from;

    // TDateTime counts in days, so the difference is scaled to milliseconds: 0.001 day is 86,400
    // ms. Negative once the deadline has passed.
    const auto msLeft = [this] { return std::llround((Deadline.Value - Now().Value) * MSecsPerDay); };
    for (int tries = 0;;) {
        // A fresh copy for each try, so that cutting the time-outs to the time left does not
        // shorten the settings in Smtp.
        TSmtpOptions options = Smtp;
        // A Deadline of 0 means none is set. The test also covers the first try, so a deadline
        // already passed means no connection at all.
        if (Deadline.Value != 0) {
            const int64_t left = msLeft();
            if (left <= 0) {
                LastError = "次のレースの処理時刻になったため、メール送信を打ち切りました";
                ReportError("自動運転 - メール送信サブ", LastError);
                return -999;
            }
            // Limited to the int range before the cast. With 12,000 ms left, a total time-out of
            // 60,000 becomes 12,000, while a shorter one stays.
            const int cap = static_cast<int>(std::min<int64_t>(left, INT32_MAX));
            options.ConnectTimeoutMs = std::min(options.ConnectTimeoutMs, cap);
            options.TotalTimeoutMs = std::min(options.TotalTimeoutMs, cap);
        }
        Line("SMTP接続");
        const TSmtpResult r = SmtpSend(send, options);
        if (r.Ok) {
            Line("メール送信");
            Line("SMTP切断");
            return 0;
        }
        // The log says how far the try got and why it failed.
        if (ServerAnswered(r.Failure)) {
            Line("メール送信エラー：" + r.Error);
            Line("SMTP切断");
        } else {
            Line("SMTP接続エラー：" + r.Error);
        }
        LastError = r.Error;
        ReportError("自動運転 - メール送信サブ", r.Error);
        // With MailRetry off the first failure ends it, as the counter is not even reached.
        // Otherwise the third failure makes tries 3 and returns, so there are at most two waits.
        if (!config_.MailRetry || ++tries >= 3) return -999;
        // The wait alone would use up the time left: with 3000 ms or less it gives up now.
        // LastError keeps the SMTP error, which is the real cause.
        if (Deadline.Value != 0 && msLeft() <= RetryWaitMs) {
            ReportError("自動運転 - メール送信サブ", "次のレースの処理時刻が近いため、メール送信のリトライを取りやめました");
            return -999;
        }
        WaitMs(RetryWaitMs);
        Line("メール送信リトライ");
    }
}

bool TohyoChushiMailed(const TAutoHandleConfig& config, uint8_t reason) {
    return config.MailEnabled && (reason != 2 || config.MailTohyoCancel);
}

std::string TohyoChushiBody(uint8_t kind, uint8_t reason, const std::string& reasonText, uint8_t trackCode,
                            const std::string& courseCode, uint8_t raceNo) {
    std::string body;
    // Only kinds 2 and 3 concern a single race and get its heading.
    if (kind == 2 || kind == 3) body = MakeRaceHeaderText(courseCode, raceNo, trackCode, 0) + "\r\n";
    // Any other reason adds no sentence, and the body goes on with the 事由 line.
    if (reason == 1 || reason == 3)
        body += "エラーが発生しました";
    else if (reason == 2)
        body += "投票が中止されました";
    body += "\r\n" + std::string("事由：") + reasonText;
    return body;
}

std::string ReportMailRaceLabel(const std::string& courseCode, uint8_t raceNo) { return RaceLabel(courseCode, raceNo); }

void TAutoHandleMail::NotifyTohyoChushi(const TReportMailRun& run, uint8_t kind, uint8_t reason,
                                        const std::string& reasonText, uint8_t trackCode, uint8_t /*kakeshiki*/,
                                        const std::string& courseCode, uint8_t raceNo) {
    // The reason is logged before the mail is decided on, so it is on record even when no mail
    // goes out. It is not saved here; the mail steps save the log when they run.
    log_.AddScreenLog(reasonText, 0, 1, 0);
    if (!TohyoChushiMailed(config_, reason)) return;
    SendReportMail(run, kind, RaceLabel(courseCode, raceNo),
                   TohyoChushiBody(kind, reason, reasonText, trackCode, courseCode, raceNo));
}
