/*
 * Plays an SMTP server whose replies come from a script, so a test can steer a mail client into
 * success, refusal, a dropped connection or silence. A background thread accepts connections and
 * serves them one after the other. Serve reads a command line, records it, and answers from the
 * script, while TSession hides whether the bytes travel in the clear or over TLS. The transcript,
 * the mails and the connection count are shared with the test's thread under mutex_, and the
 * getters return copies. The certificate is shared by the servers of the process.
 */
#include "LoopbackSmtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr size_t kMaxLineBytes = 64 * 1024;
// Counted from the start of the session and not renewed by traffic, so a muted session also ends
// after 15 seconds if the client stays.
constexpr int kSessionCapMs = 15000;

uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Collects 6 bits per character and emits a byte whenever 8 are there. For "TWFu" the values 19
// and 22 make 1238 in 12 bits; shifted right by 4 that is 77, "M", and 4 bits stay for the next
// byte. Characters outside the alphabet, "=" among them, are skipped, and leftover bits at the end
// are dropped.
std::string Base64Decode(const std::string& in) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        int v = value(c);
        if (v < 0) continue;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// "MAIL FROM:<>" has its brackets at 10 and 11 and gives an empty string, the same result as a
// line without brackets.
std::string AddressIn(const std::string& line) {
    size_t lt = line.find('<');
    size_t gt = line.find('>', lt == std::string::npos ? 0 : lt);
    if (lt == std::string::npos || gt == std::string::npos) return {};
    return line.substr(lt + 1, gt - lt - 1);
}

// Decides whether a scripted reply changes the server's state: "250 ..." counts as accepted, while
// "550 ...", "354 ..." and an empty reply don't.
bool IsPositive(const std::string& reply) { return !reply.empty() && reply[0] == '2'; }

// The certificate for 127.0.0.1, made once per test run: no key is kept in
// the source tree and none can expire there.
struct TTestCertificate {
    EVP_PKEY* Key = nullptr;
    X509* Cert = nullptr;
    SSL_CTX* Ctx = nullptr;
    std::string Pem;

    TTestCertificate() {
        Key = EVP_EC_gen("P-256");
        Cert = X509_new();
        if (!Key || !Cert) throw std::runtime_error("test certificate: key");
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(Cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(Cert), static_cast<long>(NowMs() & 0x7FFFFFFF));
        // Valid from an hour ago until two days ahead, which leaves room for small clock
        // differences and long runs.
        X509_gmtime_adj(X509_getm_notBefore(Cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(Cert), 2 * 86400);
        X509_set_pubkey(Cert, Key);
        X509_NAME* name = X509_get_subject_name(Cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, which makes the certificate self-signed. Together
        // with CA:TRUE below, a client can load it as its own trust root.
        X509_set_issuer_name(Cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        // The certificate is both issuer and subject here too. The key identifier "hash" is
        // computed from its public key, so the key must be set before this loop runs.
        X509V3_set_ctx(&v3, Cert, Cert, nullptr, nullptr, 0);
        const std::pair<int, const char*> exts[] = {
            {NID_basic_constraints, "critical,CA:TRUE"},
            {NID_key_usage, "critical,digitalSignature,keyCertSign"},
            {NID_subject_key_identifier, "hash"},
            {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
        };
        for (const auto& [nid, value] : exts) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            if (!ext) throw std::runtime_error("test certificate: extension");
            X509_add_ext(Cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signing comes after all fields and extensions, because the signature covers them; a
        // later change would make it invalid.
        if (X509_sign(Cert, Key, EVP_sha256()) == 0) throw std::runtime_error("test certificate: sign");
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, Cert);
        char* data = nullptr;
        long len = BIO_get_mem_data(bio, &data);
        Pem.assign(data, static_cast<size_t>(len));
        BIO_free(bio);
        Ctx = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to certificate and key, so the destructor releases
        // all three separately.
        if (!Ctx || SSL_CTX_use_certificate(Ctx, Cert) != 1 || SSL_CTX_use_PrivateKey(Ctx, Key) != 1)
            throw std::runtime_error("test certificate: context");
    }
    ~TTestCertificate() {
        SSL_CTX_free(Ctx);
        X509_free(Cert);
        EVP_PKEY_free(Key);
    }
};

TTestCertificate& TestCertificate() {
    // Built at the first call and then reused, so CertificatePem() matches what each server in the
    // process presents.
    static TTestCertificate c;
    return c;
}

}  // namespace

// One connection: lines in and out over the plain socket or TLS, every wait
// bounded by the server's stop flag and the session's cap.
struct TLoopbackSmtpServer::TSession {
    const std::atomic<bool>& Stop;
    int Fd;
    SSL* Ssl = nullptr;
    // Bytes received but not yet taken as lines. Commands sent in one packet wait here for later
    // ReadLine calls.
    std::string In;
    uint64_t End = NowMs() + kSessionCapMs;

    TSession(const std::atomic<bool>& stop, int fd) : Stop(stop), Fd(fd) {}
    // Frees the TLS state only. The descriptor belongs to Run, which closes it after Serve has
    // returned and this session is gone.
    ~TSession() { SSL_free(Ssl); }

    bool Alive() const { return !Stop && NowMs() < End; }
    // Poll's result is ignored on purpose: the callers retry their read or write anyway and check
    // Alive() between tries.
    void Wait(short events) {
        pollfd p{Fd, events, 0};
        ::poll(&p, 1, 20);
    }
    // Waits after an SSL call that could not go on; false on a real failure.
    bool WaitSsl(int rc) {
        // TLS may need to write during a read or read during a write, so the direction to wait for
        // comes from OpenSSL, not from the calling method.
        const int e = SSL_get_error(Ssl, rc);
        if (e == SSL_ERROR_WANT_READ) Wait(POLLIN);
        else if (e == SSL_ERROR_WANT_WRITE) Wait(POLLOUT);
        else return false;
        return true;
    }
    bool ReadMore() {
        char buf[4096];
        // Reading is tried before waiting. OpenSSL can hold decrypted bytes that poll on the
        // socket would not report.
        while (Alive()) {
            if (Ssl) {
                const int n = SSL_read(Ssl, buf, sizeof buf);
                if (n > 0) {
                    In.append(buf, static_cast<size_t>(n));
                    return true;
                }
                if (!WaitSsl(n)) return false;
            } else {
                const ssize_t n = ::recv(Fd, buf, sizeof buf, 0);
                if (n > 0) {
                    In.append(buf, static_cast<size_t>(n));
                    return true;
                }
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
                Wait(POLLIN);
            }
        }
        return false;
    }
    bool ReadLine(std::string& line) {
        size_t at;
        while ((at = In.find("\r\n")) == std::string::npos) {
            // The limit applies while no CRLF has been found. False also covers a closed
            // connection, the stop flag and the session's cap, and each of them ends the session.
            if (In.size() > kMaxLineBytes || !ReadMore()) return false;
        }
        line = In.substr(0, at);
        In.erase(0, at + 2);
        return true;
    }
    bool Write(const std::string& text) {
        size_t sent = 0;
        while (sent < text.size() && Alive()) {
            if (Ssl) {
                // After a wait the call is repeated with the same pointer and length, as OpenSSL
                // requires, because sent moves only on success.
                const int n = SSL_write(Ssl, text.data() + sent, static_cast<int>(text.size() - sent));
                if (n > 0) sent += static_cast<size_t>(n);
                else if (!WaitSsl(n)) return false;
            } else {
                const ssize_t n = ::send(Fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n > 0) sent += static_cast<size_t>(n);
                else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) Wait(POLLOUT);
                else return false;
            }
        }
        return sent == text.size();
    }
    bool StartTls() {
        Ssl = SSL_new(TestCertificate().Ctx);
        if (!Ssl) return false;
        SSL_set_fd(Ssl, Fd);
        // Bytes that arrived in the clear after the STARTTLS line are discarded, so they can't be
        // taken for commands received over TLS.
        In.clear();
        while (Alive()) {
            const int rc = SSL_accept(Ssl);
            if (rc == 1) return true;
            if (!WaitSsl(rc)) return false;
        }
        return false;
    }
};

TLoopbackSmtpServer::TLoopbackSmtpServer(TSmtpScript script, int lifetimeMs)
    : script_(std::move(script)), lifetimeMs_(lifetimeMs) {
    // Makes the certificate here, on the caller's thread, before a socket exists. A failure then
    // reaches the test as an exception; thrown on the server's thread it would end the process.
    TestCertificate();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("loopback listen failed");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Run(); });
}

TLoopbackSmtpServer::~TLoopbackSmtpServer() {
    // Flag, join, close, in this order: the thread uses listenFd_ until the join returns.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
}

const std::string& TLoopbackSmtpServer::CertificatePem() { return TestCertificate().Pem; }

int TLoopbackSmtpServer::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::vector<TSmtpCommand> TLoopbackSmtpServer::Transcript() const {
    std::lock_guard lock(mutex_);
    return transcript_;
}

std::vector<std::string> TLoopbackSmtpServer::Verbs() const {
    std::vector<std::string> out;
    // A line without a space is taken whole. Answers given during AUTH are in the transcript too,
    // so they appear here in upper case between the verbs; the lines of a message are not
    // recorded.
    for (const TSmtpCommand& c : Transcript()) out.push_back(Upper(c.Line.substr(0, c.Line.find(' '))));
    return out;
}

std::vector<TSmtpMail> TLoopbackSmtpServer::Mails() const {
    std::lock_guard lock(mutex_);
    return mails_;
}

void TLoopbackSmtpServer::Run() {
    const uint64_t end = NowMs() + static_cast<uint64_t>(lifetimeMs_);
    while (!stop_ && NowMs() < end) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        // Non-blocking, because TSession relies on EAGAIN and OpenSSL's want-read and want-write
        // results to get back to its stop and time checks.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        int connection;
        {
            std::lock_guard lock(mutex_);
            connection = ++connections_;
        }
        Serve(fd, connection);
        ::close(fd);
    }
}

void TLoopbackSmtpServer::Serve(int fd, int connection) {
    TSession s(stop_, fd);
    auto record = [&](const std::string& line) {
        std::lock_guard lock(mutex_);
        transcript_.push_back({connection, s.Ssl != nullptr, line});
    };
    auto reply = [&](const std::string& text) { return s.Write(text + "\r\n"); };
    // Keeps reading and discarding, so the client sees an open connection that takes its data but
    // gives no reply.
    auto mute = [&] {
        while (s.ReadMore()) s.In.clear();
    };
    if (script_.Silent) return mute();
    if (!reply(script_.Greeting)) return;
    // After a greeting that is not 2xx the session stays open, but commands other than QUIT get
    // 503.
    const bool refused = !IsPositive(script_.Greeting);

    TSmtpMail mail;
    // Starts a new mail while keeping the login, which belongs to the session and not to one
    // message.
    auto reset = [&] {
        const std::string user = mail.AuthUser;
        mail = TSmtpMail{};
        mail.AuthUser = user;
    };
    std::string line;
    while (s.ReadLine(line)) {
        record(line);
        const std::string verb = Upper(line.substr(0, line.find(' ')));
        // Checked after recording, so the transcript shows the command at which the script cut in.
        // The verb is in upper case here, so the script's value must be too.
        if (!script_.DropAt.empty() && verb == script_.DropAt) return;
        if (!script_.MuteAt.empty() && verb == script_.MuteAt) return mute();
        if (verb == "QUIT") {
            reply("221 2.0.0 Bye");
            return;
        }
        if (refused) {
            reply("503 5.5.1 No service");
        } else if (verb == "EHLO") {
            std::vector<std::string> caps{"127.0.0.1"};
            if (script_.OfferStartTls && !s.Ssl) caps.push_back("STARTTLS");
            if (script_.OfferAuth) caps.push_back("AUTH PLAIN LOGIN");
            caps.push_back("8BITMIME");
            std::string text;
            // "250-" says that more lines follow and "250 " marks the last one. 8BITMIME is always
            // added, so the list never ends on an optional entry.
            for (size_t i = 0; i < caps.size(); ++i) text += (i + 1 < caps.size() ? "250-" : "250 ") + caps[i] + "\r\n";
            if (!s.Write(text)) return;
        } else if (verb == "HELO") {
            reply("250 127.0.0.1");
        } else if (verb == "STARTTLS") {
            if (!script_.OfferStartTls || s.Ssl) {
                reply("502 5.5.1 STARTTLS not offered");
                continue;
            }
            if (!reply("220 2.0.0 Ready to start TLS") || !s.StartTls()) return;
            // Unlike reset(), this also forgets the login: what the client said before TLS no
            // longer counts.
            mail = TSmtpMail{};
        } else if (verb == "AUTH") {
            // Skips "AUTH " with its 5 characters. A bare "AUTH" leaves an empty mechanism and
            // gets 504.
            const std::string rest = line.size() > 5 ? line.substr(5) : std::string();
            const std::string mech = Upper(rest.substr(0, rest.find(' ')));
            std::string user;
            if (mech == "PLAIN") {
                std::string answer = rest.find(' ') == std::string::npos ? std::string() : rest.substr(rest.find(' ') + 1);
                // The client may send its answer with the command or wait for an empty challenge;
                // both forms end in the same decoding.
                if (answer.empty()) {
                    if (!reply("334 ") || !s.ReadLine(answer)) return;
                    record(answer);
                }
                const std::string plain = Base64Decode(answer);
                // The decoded text is an optional identity, NUL, user, NUL, password. With an
                // empty identity and user "bob" the NULs are at 0 and 4, so 3 characters from 1
                // are taken. With fewer than two NULs the user stays empty.
                const size_t first = plain.find('\0');
                const size_t second = first == std::string::npos ? std::string::npos : plain.find('\0', first + 1);
                if (second != std::string::npos) user = plain.substr(first + 1, second - first - 1);
            } else if (mech == "LOGIN") {
                std::string u, p;
                if (!reply("334 VXNlcm5hbWU6") || !s.ReadLine(u)) return;
                record(u);
                if (!reply("334 UGFzc3dvcmQ6") || !s.ReadLine(p)) return;
                record(p);
                user = Base64Decode(u);
            } else {
                reply("504 5.5.4 Unrecognized authentication type");
                continue;
            }
            // The script alone decides the outcome. The credentials are not compared with
            // anything; the user is only noted when the reply is positive.
            reply(script_.AuthReply);
            if (IsPositive(script_.AuthReply)) mail.AuthUser = user;
        } else if (verb == "MAIL") {
            reset();
            reply(script_.MailReply);
            if (IsPositive(script_.MailReply)) mail.From = AddressIn(line);
        } else if (verb == "RCPT") {
            reply(script_.RcptReply);
            // Refused recipients are not kept, so a script that refuses them all makes the
            // following DATA fail with 503.
            if (IsPositive(script_.RcptReply)) mail.Recipients.push_back(AddressIn(line));
        } else if (verb == "DATA") {
            if (mail.Recipients.empty()) {
                reply("503 5.5.1 No valid recipients");
                continue;
            }
            if (!reply("354 End data with <CR><LF>.<CR><LF>")) return;
            std::string data, l;
            for (;;) {
                if (!s.ReadLine(l)) return;
                // Tested before the normal end, so a mail muted at "." is neither stored nor
                // answered, although the client has sent it completely.
                if (l == "." && script_.MuteAt == ".") return mute();
                if (l == ".") break;
                // Clients double a leading dot so that it isn't taken for the end of the message.
                // Removing one turns "..a" back into ".a".
                if (!l.empty() && l[0] == '.') l.erase(0, 1);
                data += l + "\r\n";
            }
            // Kept before the answer: a client that has its 250 finds the mail here.
            if (IsPositive(script_.DataReply)) {
                mail.Connection = connection;
                mail.Tls = s.Ssl != nullptr;
                mail.Data = data;
                std::lock_guard lock(mutex_);
                mails_.push_back(mail);
            }
            reply(script_.DataReply);
            // Done whether the mail was accepted or not, so the next message on this connection
            // needs its own MAIL and RCPT.
            reset();
        } else if (verb == "RSET") {
            reset();
            reply("250 2.0.0 Ok");
        } else if (verb == "NOOP") {
            reply("250 2.0.0 Ok");
        } else {
            reply("502 5.5.2 Command not recognized");
        }
    }
}
