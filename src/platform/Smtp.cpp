/*
 * Sends one mail with libcurl on the calling thread and turns the outcome into a TSmtpResult.
 * SmtpSend checks host, port and addresses before it touches curl, fills one easy handle, then
 * alternates curl_multi_perform, a bounded poll and an event pump until nothing runs. OnRead feeds
 * the body from the caller's string, and TransferFailure sorts a failed transfer by curl's code
 * and the text in the error buffer. TCurl owns the curl objects, so every return after its
 * construction cleans up through its destructor.
 */
#include "platform/Smtp.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Cp932.h"
#include "platform/MailMessage.h"
#include "platform/UiServices.h"

namespace {

void GlobalInit() {
    // call_once makes a second thread wait until the first has finished, so no handle is created
    // on a half-initialised library.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name or an address: letters, digits, ".", "-", "_", or an IPv6
// address in brackets. Anything else could change the meaning of the URL.
bool IsHostText(const std::string& host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // The brackets need at least one character between them: "[]" is refused, while "[::1]"
        // passes with ":", ":" and "1" checked.
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
        });
    }
    // ":", "/" and "@" fail here, because in a URL they would begin a port, a path or end a user
    // name. The written-out ranges keep the test independent of the locale.
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

// Read position in the caller's message, which is pointed to and not copied. Pos never exceeds
// Data->size(), so the subtraction in OnRead cannot wrap.
struct TUpload {
    const std::string* Data = nullptr;
    size_t Pos = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<TUpload*>(user);
    // A 100000-byte message read into a 65536-byte buffer goes out as 65536, then 34464, then 0
    // bytes; the 0 tells curl that the body has ended.
    const size_t n = std::min(size * count, up->Data->size() - up->Pos);
    std::copy_n(up->Data->data() + up->Pos, n, buffer);
    up->Pos += n;
    return n;
}

// Discards the transfer's output (SMTP has none; a stray byte must not reach stdout).
size_t OnWrite(char*, size_t size, size_t count, void*) { return size * count; }

TSmtpResult Failure(TSmtpFailure kind, std::string error) {
    TSmtpResult r;
    r.Failure = kind;
    // Derived from the kind, so the flag and the enum cannot disagree.
    r.TimedOut = kind == TSmtpFailure::TimedOut;
    r.Error = std::move(error);
    return r;
}

// The SMTP reply code curl names in its message ("RCPT failed: 550"), or empty.
std::string ReplyCodeOf(const std::string& message) {
    // In "RCPT failed: 550" the last ": " is at index 11, so the code is taken from index 13. A
    // tail that is not exactly three digits gives an empty string.
    const size_t colon = message.rfind(": ");
    if (colon == std::string::npos) return {};
    std::string code = message.substr(colon + 2);
    if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    return code;
}

// What a transfer that ended with code means to the user.
TSmtpResult TransferFailure(CURLcode code, const std::string& message, bool noStartTls, const std::string& where) {
    const std::string reply = ReplyCodeOf(message);
    // For host and port "mail.example:587" and reply 550 this reads "（mail.example:587、応答 550）";
    // without a reply code only host and port stay.
    const std::string at = "（" + where + (reply.empty() ? "" : "、応答 " + reply) + "）";
    switch (code) {
        case CURLE_USE_SSL_FAILED:
            // The caller sets noStartTls when an account is used on a port other than 465; any
            // other failure to start TLS gets the general text.
            if (noStartTls)
                return Failure(TSmtpFailure::NoStartTls,
                               "SMTPサーバーがSTARTTLSに対応していないため送信しませんでした"
                               "（アカウントとパスワードは暗号化なしでは送りません）" + at);
            return Failure(TSmtpFailure::Tls, "SMTPサーバーと暗号化通信を始められません" + at);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Failure(TSmtpFailure::Unreachable, "SMTPサーバーが見つかりません" + at);
        case CURLE_COULDNT_CONNECT:
            return Failure(TSmtpFailure::Unreachable, "SMTPサーバーに接続できません" + at);
        case CURLE_OPERATION_TIMEDOUT:
            return Failure(TSmtpFailure::TimedOut, "SMTPサーバーから時間内に応答がありません" + at);
        case CURLE_PEER_FAILED_VERIFICATION:
            return Failure(TSmtpFailure::Tls, "SMTPサーバーの証明書を確認できません" + at);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return Failure(TSmtpFailure::Tls, "SMTPサーバーと暗号化通信ができません" + at);
        case CURLE_LOGIN_DENIED:
            return Failure(TSmtpFailure::LoginDenied, "SMTPサーバーがアカウントまたはパスワードを受け付けません" + at);
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING:
            // These four codes do not tell which step failed, so the start of curl's message
            // decides. The RCPT and MAIL tests must come before the reply test: "RCPT failed: 550"
            // also carries a reply code and would otherwise end as Refused.
            if (message.rfind("RCPT", 0) == 0)
                return Failure(TSmtpFailure::RecipientRefused, "SMTPサーバーが送信先メールアドレスを拒否しました" + at);
            if (message.rfind("MAIL", 0) == 0)
                return Failure(TSmtpFailure::SenderRefused, "SMTPサーバーが送信元メールアドレスを拒否しました" + at);
            if (!reply.empty() || code == CURLE_WEIRD_SERVER_REPLY)
                return Failure(TSmtpFailure::Refused, "SMTPサーバーがメールを受け付けません" + at);
            return Failure(TSmtpFailure::Unreachable, "SMTPサーバーとの接続が途中で切れました" + at);
        default:
            return Failure(TSmtpFailure::Other,
                           "メールを送信できません（" + where + "、curl コード " + std::to_string(code) + "）");
    }
}

// Owner of the curl objects of one send; any member may still be null when setup stops early. The
// destructor's order matters: the session ends while the handle can still name its socket, the
// easy handle leaves the multi handle before either is freed, and the recipient list goes last
// because curl keeps only a pointer to it.
struct TCurl {
    CURL* H = nullptr;
    CURLM* M = nullptr;
    curl_slist* Rcpt = nullptr;
    bool Delivered = false;
    ~TCurl() {
        if (M && H) {
            EndSession();
            curl_multi_remove_handle(M, H);
        }
        if (H) curl_easy_cleanup(H);
        if (M) curl_multi_cleanup(M);
        curl_slist_free_all(Rcpt);
    }
    // libcurl closes a connection it kept with QUIT and then waits up to two
    // minutes for the answer, past every time-out and without a pump. That
    // answer changes nothing once the transfer is over, so it is not read:
    // after a delivered mail the QUIT still goes out; after a failure the
    // connection may be stuck mid-command and nothing more is said.
    void EndSession() const {
        curl_socket_t fd = CURL_SOCKET_BAD;
        // With no open socket there is nothing to cut. shutdown leaves the descriptor itself open,
        // since curl still owns and closes it.
        if (curl_easy_getinfo(H, CURLINFO_ACTIVESOCKET, &fd) == CURLE_OK && fd != CURL_SOCKET_BAD)
            ::shutdown(fd, Delivered ? SHUT_RD : SHUT_RDWR);
    }
};

}  // namespace

TSmtpResult SmtpSend(const TSmtpSend& send, const TSmtpOptions& options) {
    const std::string where = send.Host + ":" + std::to_string(send.Port);
    const auto setting = [](const std::string& text) { return Failure(TSmtpFailure::Setting, text); };
    // This check comes first because the later texts put the host into "where" unescaped.
    if (!IsHostText(send.Host))
        return setting("SMTPサーバー名が正しくありません（" + EscapeControlBytes(send.Host) + "）");
    if (send.Port < 1 || send.Port > 65535) return setting("SMTPポート番号が正しくありません（" + where + "）");
    // curl puts the address between "<" and ">" as it is: only a plain
    // address may get there, so no text can add to the command.
    const std::string from = MailEnvelopeAddress(send.From);
    if (from.empty()) return setting("送信元メールアドレスが正しくありません（" + EscapeControlBytes(send.From) + "）");
    if (send.Recipients.empty()) return setting("送信先メールアドレスがありません（" + where + "）");
    std::vector<std::string> rcpt;
    // One unusable recipient refuses the whole send before any connection, so no mail goes to just
    // a part of the list.
    for (const std::string& r : send.Recipients) {
        rcpt.push_back(MailEnvelopeAddress(r));
        if (rcpt.back().empty()) return setting("送信先メールアドレスが正しくありません（" + EscapeControlBytes(r) + "）");
    }

    GlobalInit();
    TCurl c;
    c.H = curl_easy_init();
    c.M = curl_multi_init();
    if (!c.H || !c.M) return Failure(TSmtpFailure::Other, "メール送信の準備ができません");
    for (const std::string& r : rcpt) {
        // A failed append returns null and leaves the old list intact. Taking the result in n
        // first keeps that list in c.Rcpt, where the destructor frees it.
        curl_slist* n = curl_slist_append(c.Rcpt, r.c_str());
        if (!n) return Failure(TSmtpFailure::Other, "メール送信の準備ができません");
        c.Rcpt = n;
    }

    const bool implicitTls = send.Port == 465;
    const bool withAccount = !send.Account.empty();
    const std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + send.Host + ":" + std::to_string(send.Port);
    // Zeroed because curl may fail without writing a message; TransferFailure then sees an empty
    // text and goes by the code alone.
    char errbuf[CURL_ERROR_SIZE] = {0};
    TUpload upload{&send.Message, 0};
    CURL* h = c.H;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // With ALL, a connection that cannot be encrypted ends in CURLE_USE_SSL_FAILED. TRY goes on
    // unencrypted, and is chosen only without an account on a port other than 465.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(implicitTls || withAccount ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate's name matches the host.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The cast only satisfies the blob's non-const pointer; CURL_BLOB_COPY makes curl take its own
    // copy. The option is left unset for an empty CaPem, so curl's default trust store stays in
    // force.
    curl_blob ca{const_cast<char*>(options.CaPem.data()), options.CaPem.size(), CURL_BLOB_COPY};
    if (!options.CaPem.empty()) curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
    if (withAccount) {
        curl_easy_setopt(h, CURLOPT_USERNAME, send.Account.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, send.Password.c_str());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, c.Rcpt);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    // curl reads 0 as its default connect time-out, and below as no total limit, so 0 or a
    // negative option becomes 1 ms instead.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(options.ConnectTimeoutMs, 1)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(options.TotalTimeoutMs, 1)));
    curl_multi_add_handle(c.M, h);

    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(c.M, &running);
        if (mc != CURLM_OK)
            return Failure(TSmtpFailure::Other,
                           "メールを送信できません（" + where + "、curl コード M" + std::to_string(mc) + "）");
        if (running == 0) break;
        // Returns early on socket activity. The minimum of 1 ms keeps a zero interval from turning
        // the loop into a busy spin.
        curl_multi_poll(c.M, nullptr, 0, std::max(options.PumpIntervalMs, 1), nullptr);
        // Event handlers run here in the middle of the transfer; they must not change or free
        // send.Message, which OnRead is still reading.
        UiServices().ProcessMessages();
    }
    bool finished = false;
    int left = 0;
    // curl_multi_perform reports only the state of the multi handle; the transfer's own result
    // arrives as a DONE message.
    while (CURLMsg* msg = curl_multi_info_read(c.M, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
            code = msg->data.result;
            finished = true;
        }
    if (!finished) return Failure(TSmtpFailure::Other, "メール送信が結果なしで終わりました（" + where + "）");
    if (code == CURLE_OK) {
        // Set before returning, because the destructor of c reads it to choose how the connection
        // is shut down.
        c.Delivered = true;
        TSmtpResult r;
        r.Ok = true;
        return r;
    }
    return TransferFailure(code, errbuf, withAccount && !implicitTls, where);
}
