#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/Files.h"
#include "platform/UiServices.h"

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string SchemeOf(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return {};
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
    }
    return Lower(url.substr(0, colon));
}

struct TOrigin {
    std::string Scheme, Host, Port;
    bool operator==(const TOrigin&) const = default;
};

bool ParseOrigin(std::string_view url, TOrigin& o) {
    CURLU* u = curl_url();
    if (!u) return false;
    std::string s(url);
    bool ok = curl_url_set(u, CURLUPART_URL, s.c_str(), 0) == CURLUE_OK;
    auto part = [&](CURLUPart p, unsigned flags, std::string& out) {
        char* v = nullptr;
        if (curl_url_get(u, p, &v, flags) == CURLUE_OK && v) out = v;
        curl_free(v);
    };
    if (ok) {
        part(CURLUPART_SCHEME, 0, o.Scheme);
        part(CURLUPART_HOST, 0, o.Host);
        part(CURLUPART_PORT, CURLU_DEFAULT_PORT, o.Port);
        o.Scheme = Lower(o.Scheme);
        o.Host = Lower(o.Host);
    }
    curl_url_cleanup(u);
    return ok && !o.Scheme.empty();
}

// Libcurl's own texts may quote the URL; account values must not leak with it.
std::string Redact(std::string text, std::string_view url) {
    size_t q = url.find('?');
    if (q == std::string_view::npos) return text;
    std::string query(url.substr(q + 1));
    size_t h = query.find('#');
    if (h != std::string::npos) query.resize(h);
    if (query.empty()) return text;
    for (size_t at; (at = text.find(query)) != std::string::npos;) text.replace(at, query.size(), "...");
    return text;
}

int64_t gBodyLimit = 256LL * 1024 * 1024;

struct TBodySink {
    std::string* Body;
    int64_t Limit;
    bool TooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<TBodySink*>(user);
    const size_t n = size * count;
    // A larger answer than the cap is an error, never memory exhaustion.
    if (static_cast<int64_t>(sink->Body->size() + n) > sink->Limit) {
        sink->TooLarge = true;
        return 0;  // aborts the transfer
    }
    sink->Body->append(data, n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        *static_cast<std::string*>(user) = std::string(line);
    }
    return size * count;
}

bool IsRedirectStatus(long s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

THttpResult Failure(std::string error) {
    THttpResult r;
    r.Error = std::move(error);
    return r;
}

}  // namespace

struct THttpClient::TShare {
    CURLSH* Handle = nullptr;
    TShare() {
        GlobalInit();
        Handle = curl_share_init();
        if (Handle) curl_share_setopt(Handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    ~TShare() {
        if (Handle) curl_share_cleanup(Handle);
    }
};

int64_t HttpBodyLimit() { return gBodyLimit; }
void SetHttpBodyLimit(int64_t bytes) { gBodyLimit = std::max<int64_t>(bytes, 1); }

THttpOptions HttpProfileOptions(THttpProfile profile) {
    THttpOptions o;
    switch (profile) {
    case THttpProfile::Download:
        o.UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
        o.Accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
        o.Cookies = true;
        break;
    case THttpProfile::YosoOdds:
        o.UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
        o.Accept = "text/html, */*";
        o.Cookies = false;
        break;
    case THttpProfile::Service:
        o.Cookies = true;
        o.NoCache = true;
        o.SystemProxy = true;
        break;
    }
    return o;
}

THttpClient::THttpClient(THttpProfile profile) : THttpClient(HttpProfileOptions(profile)) {}

THttpClient::THttpClient(THttpOptions options) : Options(std::move(options)), share_(std::make_unique<TShare>()) {}

THttpClient::~THttpClient() = default;

THttpResult THttpClient::Get(const std::string& url) {
    if (busy_) return Failure("HTTP client busy (" + UrlForLog(url) + ")");
    for (const std::string& h : Options.Headers)
        if (h.find_first_of("\r\n") != std::string::npos) return Failure("Invalid request header line");
    busy_ = true;
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{busy_};

    TOrigin first;
    bool firstParsed = ParseOrigin(url, first);
    std::string current = url;
    for (int hop = 0;; ++hop) {
        TOrigin here;
        bool sameOrigin = firstParsed && ParseOrigin(current, here) && here == first;
        std::string next;
        THttpResult r = GetOnce(current, sameOrigin, next);
        if (next.empty()) return r;
        if (hop >= std::max(Options.MaxRedirects, 0))
            return Failure("Too many redirects (" + UrlForLog(url) + ")");
        if (!IsRedirectAllowed(current, next))
            return Failure("Redirect refused (" + UrlForLog(current) + " -> " + UrlForLog(next) + ")");
        current = next;
    }
}

THttpResult THttpClient::GetOnce(const std::string& url, bool withCredentials, std::string& redirect) {
    GlobalInit();
    THttpResult r;
    CURL* h = curl_easy_init();
    CURLM* m = curl_multi_init();
    if (!h || !m) {
        if (h) curl_easy_cleanup(h);
        if (m) curl_multi_cleanup(m);
        return Failure("HTTP client could not start");
    }
    const bool isFile = SchemeOf(url) == "file";
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    auto add = [&](const std::string& line) {
        if (curl_slist* n = curl_slist_append(headers, line.c_str())) headers = n;
    };
    if (!Options.Accept.empty()) add("Accept: " + Options.Accept);
    if (Options.NoCache) {
        add("Cache-Control: no-cache");
        add("Pragma: no-cache");
    }
    for (const std::string& line : Options.Headers)
        if (!line.empty()) add(line);

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    TBodySink sink{&r.Body, Options.MaxBodyBytes > 0 ? Options.MaxBodyBytes : HttpBodyLimit()};
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &r.StatusLine);
    // Redirects are followed by Get, which checks each hop.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Files are saved byte for byte: nothing may be decompressed on the way.
    curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(Options.ConnectTimeoutMs, 0)));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(Options.TotalTimeoutMs, 0)));
    if (Options.LowSpeedTimeSec > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max(Options.LowSpeedBytes, 1)));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(Options.LowSpeedTimeSec));
    }
    if (!Options.UserAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, Options.UserAgent.c_str());
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // An empty proxy turns off the environment's proxy variables too.
    if (!Options.SystemProxy) curl_easy_setopt(h, CURLOPT_PROXY, "");
    if (Options.Cookies && share_->Handle) {
        curl_easy_setopt(h, CURLOPT_SHARE, share_->Handle);
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    }
    if (withCredentials && !Options.UserName.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(h, CURLOPT_USERNAME, Options.UserName.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, Options.Password.c_str());
    }

    curl_multi_add_handle(m, h);
    CURLcode code = CURLE_OK;
    bool finished = false;
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(m, &running);
        if (mc != CURLM_OK) {
            r.Error = curl_multi_strerror(mc);
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                    code = msg->data.result;
                    finished = true;
                }
            if (!finished) r.Error = "Transfer ended without a result";
            break;
        }
        curl_multi_poll(m, nullptr, 0, std::max(Options.PumpIntervalMs, 1), nullptr);
        UiServices().ProcessMessages();
        if (CancelRequested && CancelRequested()) {
            r.Cancelled = true;
            r.Error = "Cancelled (" + UrlForLog(url) + ")";
            break;
        }
    }

    if (finished) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (isFile && code == CURLE_FILE_COULDNT_READ_FILE) {
            // A missing file reads like a server without it.
            r.Ok = true;
            r.Status = 404;
            r.Body.clear();
        } else if (code == CURLE_OK) {
            r.Ok = true;
            r.Status = isFile ? 200 : static_cast<int>(status);
            if (!isFile && IsRedirectStatus(status)) {
                char* location = nullptr;
                curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
                if (location && *location) redirect = location;
            }
            if (r.Status >= 400)
                r.Error = r.StatusLine.empty() ? "HTTP status " + std::to_string(r.Status) : r.StatusLine;
        } else if (sink.TooLarge) {
            r.Error = "The answer is larger than " + std::to_string(sink.Limit) + " bytes (" + UrlForLog(url) + ")";
        } else {
            r.TimedOut = code == CURLE_OPERATION_TIMEDOUT;
            std::string text = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
            r.Error = Redact(text, url) + " (" + UrlForLog(url) + ")";
        }
    }
    if (!r.Ok) {
        r.Status = 0;
        r.Body.clear();
    }

    curl_multi_remove_handle(m, h);
    curl_easy_cleanup(h);
    curl_multi_cleanup(m);
    curl_slist_free_all(headers);
    return r;
}

std::string UrlEncode(std::string_view value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string UrlForLog(std::string_view url) {
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    size_t sep = rest.find("://");
    if (sep == std::string_view::npos) return std::string(rest);
    size_t authStart = sep + 3;
    size_t authEnd = rest.find('/', authStart);
    std::string_view authority = rest.substr(authStart, authEnd == std::string_view::npos ? rest.npos : authEnd - authStart);
    size_t at = authority.rfind('@');
    std::string out(rest.substr(0, authStart));
    out += at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (authEnd != std::string_view::npos) out += rest.substr(authEnd);
    return out;
}

bool IsRedirectAllowed(std::string_view fromUrl, std::string_view toUrl) {
    TOrigin from, to;
    if (!ParseOrigin(fromUrl, from) || !ParseOrigin(toUrl, to)) return false;
    if (to.Scheme == "https") return from.Scheme == "http" || from.Scheme == "https";
    if (to.Scheme == "http") return from.Scheme == "http";
    return false;
}

std::string FileUrl(const std::string& cp932Path) {
    std::string native = ToPath(cp932Path).native();
    std::string out = "file://";
    size_t start = 0;
    for (size_t i = 0; i <= native.size(); ++i) {
        if (i == native.size() || native[i] == '/') {
            out += UrlEncode(std::string_view(native).substr(start, i - start));
            if (i < native.size()) out += '/';
            start = i + 1;
        }
    }
    return out;
}
