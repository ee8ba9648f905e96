#pragma once
// One mail sent over libcurl's SMTP, on the window thread: the transfer
// pumps pending events while it waits, as the HTTP layer does. Every send
// opens its own connection and closes it, within its total time-out.
//
// Credentials never travel in clear: port 465 is TLS from the start; on any
// other port STARTTLS is required when an account is set (a server without
// it fails the send before anything is sent) and used when offered when none
// is set. Certificates are always verified. Addresses reach the envelope only
// in their plain form (MailEnvelopeAddress). Nothing here logs; the error
// text says in Japanese why the mail did not go and never carries the
// password.
#include <string>
#include <vector>

struct TSmtpOptions {
    int ConnectTimeoutMs = 30000;
    int TotalTimeoutMs = 120000;  // the whole send, closing included
    int PumpIntervalMs = 50;      // longest wait between two event pumps
    std::string CaPem{};          // trust anchors (PEM) in place of the system's; empty: the system's
};

struct TSmtpSend {
    std::string Host;
    int Port = 25;
    std::string Account, Password;        // AUTH only when Account is set
    std::string From;                     // envelope sender address
    std::vector<std::string> Recipients;  // addresses, one RCPT each
    std::string Message;                  // header and body, CRLF lines (BuildMailMessage)
};

// Why a send failed, as the user can act on it.
enum class TSmtpFailure {
    None,
    Setting,           // server name, port or an address not usable as given
    NoStartTls,        // an account and a server without STARTTLS
    Unreachable,       // name not found or connection refused
    TimedOut,          // no answer in time
    Tls,               // the encrypted connection failed (certificate, handshake)
    LoginDenied,       // the account or password was refused
    SenderRefused,     // MAIL FROM refused
    RecipientRefused,  // RCPT TO refused
    Refused,           // the server refused the mail otherwise
    Other,
};

struct TSmtpResult {
    bool Ok = false;
    bool TimedOut = false;
    TSmtpFailure Failure = TSmtpFailure::None;
    std::string Error;  // why it failed, in Japanese, with host and port
};

TSmtpResult SmtpSend(const TSmtpSend& send, const TSmtpOptions& options = {});
