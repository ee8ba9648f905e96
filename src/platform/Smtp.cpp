#include "platform/Smtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/Cp932.h"
#include "platform/MailMessage.h"
#include "platform/UiServices.h"

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A host name or an address: letters, digits, ".", "-", "_", or an IPv6
// address in brackets. Anything else could change the meaning of the URL.
bool IsHostText(const std::string& host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
        });
    }
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

struct TUpload {
    const std::string* Data = nullptr;
    size_t Pos = 0;
};

size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<TUpload*>(user);
    const size_t n = std::min(size * count, up->Data->size() - up->Pos);
    std::copy_n(up->Data->data() + up->Pos, n, buffer);
    up->Pos += n;
    return n;
}

// Discards the transfer's output (SMTP has none; a stray byte must not reach stdout).
size_t OnWrite(char*, size_t size, size_t count, void*) { return size * count; }

TSmtpResult Failure(std::string error) {
    TSmtpResult r;
    r.Error = std::move(error);
    return r;
}

struct TCurl {
    CURL* H = nullptr;
    CURLM* M = nullptr;
    curl_slist* Rcpt = nullptr;
    ~TCurl() {
        if (M && H) curl_multi_remove_handle(M, H);
        if (H) curl_easy_cleanup(H);
        if (M) curl_multi_cleanup(M);
        curl_slist_free_all(Rcpt);
    }
};

}  // namespace

TSmtpResult SmtpSend(const TSmtpSend& send, const TSmtpOptions& options) {
    const std::string where = send.Host + ":" + std::to_string(send.Port);
    if (!IsHostText(send.Host)) return Failure("SMTP server name is not valid (" + EscapeControlBytes(send.Host) + ")");
    if (send.Port < 1 || send.Port > 65535) return Failure("SMTP port is not valid (" + where + ")");
    const std::string from = MailAddressOf(send.From);
    if (from.empty() || !IsMailHeaderSafe(from)) return Failure("Sender address is not valid (" + where + ")");
    if (send.Recipients.empty()) return Failure("No recipient (" + where + ")");
    for (const std::string& r : send.Recipients)
        if (MailAddressOf(r).empty() || !IsMailHeaderSafe(r))
            return Failure("Recipient address is not valid (" + where + ")");

    GlobalInit();
    TCurl c;
    c.H = curl_easy_init();
    c.M = curl_multi_init();
    if (!c.H || !c.M) return Failure("SMTP client could not start");
    for (const std::string& r : send.Recipients) {
        curl_slist* n = curl_slist_append(c.Rcpt, MailAddressOf(r).c_str());
        if (!n) return Failure("SMTP client could not start");
        c.Rcpt = n;
    }

    const bool implicitTls = send.Port == 465;
    const bool withAccount = !send.Account.empty();
    const std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + send.Host + ":" + std::to_string(send.Port);
    char errbuf[CURL_ERROR_SIZE] = {0};
    TUpload upload{&send.Message, 0};
    CURL* h = c.H;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(implicitTls || withAccount ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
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
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(options.ConnectTimeoutMs, 1)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(options.TotalTimeoutMs, 1)));
    curl_multi_add_handle(c.M, h);

    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        const CURLMcode mc = curl_multi_perform(c.M, &running);
        if (mc != CURLM_OK) return Failure(std::string(curl_multi_strerror(mc)) + " (" + where + ")");
        if (running == 0) break;
        curl_multi_poll(c.M, nullptr, 0, std::max(options.PumpIntervalMs, 1), nullptr);
        UiServices().ProcessMessages();
    }
    bool finished = false;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(c.M, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
            code = msg->data.result;
            finished = true;
        }
    if (!finished) return Failure("SMTP transfer ended without a result (" + where + ")");
    if (code == CURLE_OK) {
        TSmtpResult r;
        r.Ok = true;
        return r;
    }
    TSmtpResult r;
    r.TimedOut = code == CURLE_OPERATION_TIMEDOUT;
    if (code == CURLE_USE_SSL_FAILED && withAccount && !implicitTls)
        r.Error = "The SMTP server offers no STARTTLS; the account is never sent without encryption (" + where + ")";
    else
        r.Error = (errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code))) + " (" + where + ")";
    return r;
}
