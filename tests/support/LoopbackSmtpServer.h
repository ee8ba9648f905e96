#pragma once
// A small SMTP server on 127.0.0.1 for tests: an ephemeral port, scripted
// replies, a transcript of every command and the mails it took. After
// STARTTLS it speaks TLS with a certificate for 127.0.0.1 made at start
// (CertificatePem is what the client must trust). It serves one connection
// at a time on its own thread and stops when destroyed or after its
// lifetime cap.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TSmtpScript {
    std::string Greeting = "220 127.0.0.1 ESMTP sink";
    bool OfferStartTls = true;
    bool OfferAuth = true;                      // "AUTH PLAIN LOGIN" in the EHLO answer
    std::string AuthReply = "235 2.7.0 Authentication successful";
    std::string MailReply = "250 2.1.0 Ok";
    std::string RcptReply = "250 2.1.5 Ok";
    std::string DataReply = "250 2.0.0 Ok: queued";
    std::string DropAt{};  // a command verb ("MAIL", "RCPT", ...): the connection is closed without answer
    bool Silent = false;   // accepts and never answers
    // A command verb, or "." for the end of the message: from there on the
    // server reads on and never answers.
    std::string MuteAt{};
};

struct TSmtpCommand {
    int Connection = 0;  // 1 for the first connection
    bool Tls = false;    // received over TLS
    std::string Line;    // without CRLF; AUTH answers as received (base64)
};

struct TSmtpMail {
    int Connection = 0;
    bool Tls = false;
    std::string AuthUser;  // empty when the session did not authenticate
    std::string From;      // MAIL FROM address without <>
    std::vector<std::string> Recipients;
    std::string Data;  // the message as the client meant it (dot-stuffing undone), CRLF lines
};

class TLoopbackSmtpServer {
public:
    explicit TLoopbackSmtpServer(TSmtpScript script = {}, int lifetimeMs = 30000);
    ~TLoopbackSmtpServer();
    TLoopbackSmtpServer(const TLoopbackSmtpServer&) = delete;
    TLoopbackSmtpServer& operator=(const TLoopbackSmtpServer&) = delete;

    int Port() const { return port_; }
    static const std::string& CertificatePem();

    int Connections() const;
    std::vector<TSmtpCommand> Transcript() const;
    // The verbs of the transcript in order ("EHLO", "STARTTLS", "AUTH", ...).
    std::vector<std::string> Verbs() const;
    std::vector<TSmtpMail> Mails() const;

private:
    struct TSession;
    void Run();
    void Serve(int fd, int connection);

    TSmtpScript script_;
    int listenFd_ = -1;
    int port_ = 0;
    int lifetimeMs_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    int connections_ = 0;
    std::vector<TSmtpCommand> transcript_;
    std::vector<TSmtpMail> mails_;
    std::thread thread_;
};
