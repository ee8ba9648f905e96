/*
 * Fetches http, https and file URLs with libcurl, one hop at a time, so that each redirect can be
 * checked before it is followed. THttpClient::Send drives a THttpTransfer: it calls Step until the
 * result is ready and, between steps, waits briefly and lets the user interface handle its
 * messages. Inside the transfer BeginHop sets up the curl handles, the callbacks fill the hop's
 * result, and EndOfHop either finishes or prepares the next request. Cookies live in a jar that
 * outlasts single hops and can be shared between clients. The URL functions at the end serve log
 * texts, redirect checks and encoding.
 */
#include "platform/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/Files.h"
#include "platform/UiServices.h"

namespace {

// libcurl's global setup has to come before its other calls and should run once. The cookie jar
// and each hop both call this, so whichever comes first does the work.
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

// Returns the scheme in lower case, or an empty string if the text before the first colon is not a
// proper scheme. "FILE:" gives "file"; "/a:b" gives nothing, because a scheme must begin with a
// letter.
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

// Two URLs share an origin when all three parts are equal. BeginHop uses that to decide about the
// login.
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
        // curl_free accepts null, so a part that the URL does not have needs no special case.
        curl_free(v);
    };
    if (ok) {
        part(CURLUPART_SCHEME, 0, o.Scheme);
        part(CURLUPART_HOST, 0, o.Host);
        // The default port is filled in when the URL names none, so an https URL without a port
        // equals the same one with :443.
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
    // The part between "?" and "#" is what gets replaced in the message: for a URL ending in
    // ?id=7#x that is "id=7".
    std::string query(url.substr(q + 1));
    size_t h = query.find('#');
    if (h != std::string::npos) query.resize(h);
    if (query.empty()) return text;
    for (size_t at; (at = text.find(query)) != std::string::npos;) text.replace(at, query.size(), "...");
    return text;
}

// Applies to transfers whose options set no limit of their own. It is read when a hop begins, so a
// change does not touch a hop already under way.
int64_t gBodyLimit = 256LL * 1024 * 1024;

// Tells OnBody where to put the data and how much may come. TooLarge lets EndOfHop tell a reached
// limit from other write errors, as curl reports the same code for both.
struct TBodySink {
    std::string* Body = nullptr;
    int64_t Limit = 0;
    bool TooLarge = false;
};

// Called by curl for each piece of the body. A result other than the number of bytes offered makes
// curl abort. An answer of exactly the limit is accepted: with a limit of 10 and 8 bytes held, 2
// more fit and 3 do not.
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
    auto* r = static_cast<THttpResult*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // Each answer (a redirect or an interim 100) starts its own header block.
        r->StatusLine = std::string(line);
        // Without this, the headers of an interim answer would mix with those of the final one.
        r->Headers.clear();
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        // Repeated headers are all kept, in the order they came. Lines without a colon, such as
        // the blank one that ends the block, are ignored.
        r->Headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    // The full size must be returned even for ignored lines, or curl would abort the transfer.
    return size * count;
}

bool IsRedirectStatus(long s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

THttpResult Failure(std::string error) {
    THttpResult r;
    r.Error = std::move(error);
    return r;
}

}  // namespace

THttpCookieJar::THttpCookieJar() {
    GlobalInit();
    CURLSH* h = curl_share_init();
    // No lock callbacks are set, so transfers that share a jar have to run on the same thread.
    if (h) curl_share_setopt(h, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    handle_ = h;
}

THttpCookieJar::~THttpCookieJar() {
    if (handle_) curl_share_cleanup(static_cast<CURLSH*>(handle_));
}

std::string THttpResult::Header(std::string_view name) const {
    std::string key = Lower(name);
    // Names are compared without regard to case, and the first of several equal headers is
    // returned. A missing header and an empty one both give an empty string.
    for (const auto& [n, v] : Headers)
        if (Lower(n) == key) return v;
    return {};
}

int64_t HttpBodyLimit() { return gBodyLimit; }
// Zero and negative values become 1, so a limit is always in force.
void SetHttpBodyLimit(int64_t bytes) { gBodyLimit = std::max<int64_t>(bytes, 1); }

THttpOptions HttpProfileOptions(THttpProfile profile) {
    THttpOptions o;
    // Fields not set in a case keep the defaults of THttpOptions; Service, for one, leaves
    // UserAgent and Accept alone.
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

THttpClient::THttpClient(THttpOptions options)
    : Options(std::move(options)), jar_(std::make_shared<THttpCookieJar>()) {}

THttpClient::~THttpClient() = default;

void THttpClient::UseCookieJar(std::shared_ptr<THttpCookieJar> jar) {
    // A null jar is ignored and the present one stays. Clients given the same jar see each other's
    // cookies.
    if (jar) jar_ = std::move(jar);
}

THttpResult THttpClient::Get(const std::string& url) {
    THttpRequest request;
    request.Url = url;
    return Send(request);
}

THttpResult THttpClient::Send(const THttpRequest& request) {
    // ProcessMessages below can run a handler that calls Send on this same client again. Such a
    // nested call fails here at once instead of starting a second transfer inside the first.
    if (busy_) return Failure("HTTP client busy (" + UrlForLog(request.Url) + ")");
    busy_ = true;
    // Resets the flag on every way out, also when a message handler or CancelRequested throws.
    struct TClear {
        bool& Flag;
        ~TClear() { Flag = false; }
    } clear{busy_};

    THttpTransfer transfer(Options, jar_, request);
    while (!transfer.Step()) {
        // At least 1 ms, so that an interval of zero does not turn the loop into a busy wait.
        transfer.WaitForActivity(std::max(Options.PumpIntervalMs, 1));
        UiServices().ProcessMessages();
        // Asked after the messages were handled, so a cancel click processed just now takes effect
        // in the same round.
        if (CancelRequested && CancelRequested()) {
            // Cancel stores a result too, so the return below is valid whichever way the loop
            // ended.
            transfer.Cancel();
            break;
        }
    }
    return std::move(transfer.Result());
}

// The state of one transfer over all its hops. M is set while a hop is under way and null between
// hops; once Done is true, Final holds the answer. curl keeps pointers to Errbuf, R, Sink and the
// body in Current, so this object must stay at one address, which the transfer ensures by holding
// it through a pointer.
struct THttpTransfer::TImpl {
    THttpOptions Options;
    std::shared_ptr<THttpCookieJar> Jar;
    THttpRequest Current;
    std::string FirstUrl;
    TOrigin First;
    bool FirstParsed = false;
    int Hop = 0;
    bool Done = false;
    THttpResult Final;
    // The hop under way.
    CURL* H = nullptr;
    CURLM* M = nullptr;
    curl_slist* Headers = nullptr;
    char Errbuf[CURL_ERROR_SIZE] = {0};
    THttpResult R;
    TBodySink Sink;
    bool IsFile = false;

    // The destructor's body runs before the members go, so the handle leaves the cookie share
    // while Jar still keeps it alive.
    ~TImpl() { EndHop(); }

    // The one place where a transfer ends. A failed result loses its status, body and headers, so
    // that half an answer cannot pass for a whole one; the error text and the flags remain.
    void Finish(THttpResult r) {
        EndHop();
        if (!r.Ok) {
            r.Status = 0;
            r.Body.clear();
            r.Headers.clear();
        }
        Final = std::move(r);
        Done = true;
    }

    // The order matters: the easy handle leaves the multi handle before either is freed, and the
    // header list goes after the handle that uses it. Setting the pointers to null makes a second
    // call harmless and tells Step that a new hop may begin.
    void EndHop() {
        if (M && H) curl_multi_remove_handle(M, H);
        if (H) curl_easy_cleanup(H);
        if (M) curl_multi_cleanup(M);
        curl_slist_free_all(Headers);
        H = nullptr;
        M = nullptr;
        Headers = nullptr;
    }

    void BeginHop() {
        GlobalInit();
        R = THttpResult();
        // EndOfHop prefers this text whenever it is not empty, so one left from an earlier hop
        // must not remain.
        Errbuf[0] = 0;
        const std::string& url = Current.Url;
        TOrigin here;
        // The login goes only to the origin of the first URL. A redirect to another path on the
        // same host keeps it; another host, port or scheme does not get it.
        const bool withCredentials = FirstParsed && ParseOrigin(url, here) && here == First;
        H = curl_easy_init();
        M = curl_multi_init();
        // One of the two handles may exist; Finish frees whichever does.
        if (!H || !M) return Finish(Failure("HTTP client could not start"));
        IsFile = SchemeOf(url) == "file";
        auto add = [&](const std::string& line) {
            // On failure curl_slist_append returns null and leaves the old list as it was.
            // Assigning the null would lose that list.
            if (curl_slist* n = curl_slist_append(Headers, line.c_str())) Headers = n;
        };
        if (!Options.Accept.empty()) add("Accept: " + Options.Accept);
        if (Options.NoCache) {
            add("Cache-Control: no-cache");
            add("Pragma: no-cache");
        }
        for (const std::string& line : Options.Headers)
            if (!line.empty()) add(line);
        for (const std::string& line : Current.Headers)
            if (!line.empty()) add(line);
        const bool post = Current.Method == "POST";
        if (post) {
            // A header line with nothing after the colon tells curl to leave that header out.
            // Otherwise it would add its own form content type to a POST.
            add("Content-Type:" + (Current.ContentType.empty() ? std::string() : " " + Current.ContentType));
            add("Expect:");  // the body goes at once, without waiting for a 100 answer
        }

        curl_easy_setopt(H, CURLOPT_URL, url.c_str());
        curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(H, CURLOPT_ERRORBUFFER, Errbuf);
        curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, &OnBody);
        // A positive limit in the options wins over the global one.
        Sink = TBodySink{&R.Body, Options.MaxBodyBytes > 0 ? Options.MaxBodyBytes : HttpBodyLimit()};
        curl_easy_setopt(H, CURLOPT_WRITEDATA, &Sink);
        curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(H, CURLOPT_HEADERDATA, &R);
        if (post) {
            curl_easy_setopt(H, CURLOPT_POST, 1L);
            // The size is given explicitly so that the body may contain zero bytes. curl does not
            // copy the body, so Current.Body must not change until EndHop.
            curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Current.Body.size()));
            curl_easy_setopt(H, CURLOPT_POSTFIELDS, Current.Body.data());
        }
        // Redirects are followed hop by hop, each one checked.
        curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 0L);
        // Files are saved byte for byte: nothing may be decompressed on the way.
        curl_easy_setopt(H, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(Options.ConnectTimeoutMs, 0)));
        // The time counts per hop, since each hop has its own handle. Zero means no limit here,
        // while for the connect timeout above it selects curl's default.
        curl_easy_setopt(H, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(Options.TotalTimeoutMs, 0)));
        // Ends a transfer that stays below LowSpeedBytes per second for this many seconds. curl
        // reports that with its timeout code, so TimedOut is set for it as well.
        if (Options.LowSpeedTimeSec > 0) {
            curl_easy_setopt(H, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max(Options.LowSpeedBytes, 1)));
            curl_easy_setopt(H, CURLOPT_LOW_SPEED_TIME, static_cast<long>(Options.LowSpeedTimeSec));
        }
        if (!Options.UserAgent.empty()) curl_easy_setopt(H, CURLOPT_USERAGENT, Options.UserAgent.c_str());
        if (Headers) curl_easy_setopt(H, CURLOPT_HTTPHEADER, Headers);
        // An empty proxy turns off the environment's proxy variables too.
        if (!Options.SystemProxy) curl_easy_setopt(H, CURLOPT_PROXY, "");
        if (Options.Cookies && Jar && Jar->Handle()) {
            // Each hop has a new easy handle; the share carries the cookies from one to the next,
            // so one set by a redirect is known to its target.
            curl_easy_setopt(H, CURLOPT_SHARE, static_cast<CURLSH*>(Jar->Handle()));
            curl_easy_setopt(H, CURLOPT_COOKIEFILE, "");
        }
        if (withCredentials && !Options.UserName.empty()) {
            curl_easy_setopt(H, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(H, CURLOPT_USERNAME, Options.UserName.c_str());
            curl_easy_setopt(H, CURLOPT_PASSWORD, Options.Password.c_str());
        }
        curl_multi_add_handle(M, H);
    }

    // The hop's transfer has ended: its answer, or the next hop of a redirect.
    void EndOfHop(bool finished, CURLcode code) {
        const std::string& url = Current.Url;
        THttpResult& r = R;
        std::string redirect;
        // When finished is false there is no curl result to read; Step has already put the reason
        // into R.Error, and the transfer ends below as a failure.
        if (finished) {
            long status = 0;
            curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &status);
            if (IsFile && code == CURLE_FILE_COULDNT_READ_FILE) {
                // A missing file reads like a server without it.
                r.Ok = true;
                r.Status = 404;
                r.Body.clear();
            } else if (code == CURLE_OK) {
                // Ok means that an answer arrived, not that it was a good one: a 404 or 500 also
                // sets it, so callers must look at Status as well.
                r.Ok = true;
                r.EffectiveUrl = url;
                // curl has no response code for files, so a file that was read counts as 200.
                r.Status = IsFile ? 200 : static_cast<int>(status);
                if (!IsFile && IsRedirectStatus(status)) {
                    char* location = nullptr;
                    curl_easy_getinfo(H, CURLINFO_REDIRECT_URL, &location);
                    // The text belongs to the handle, so it is copied before EndHop frees it. A
                    // redirect status without a target is returned as an ordinary answer.
                    if (location && *location) redirect = location;
                }
                if (r.Status >= 400)
                    r.Error = r.StatusLine.empty() ? "HTTP status " + std::to_string(r.Status) : r.StatusLine;
            } else if (Sink.TooLarge) {
                r.Error = "The answer is larger than " + std::to_string(Sink.Limit) + " bytes (" + UrlForLog(url) + ")";
            } else {
                // Running out of time is flagged apart from the text, so callers need not search
                // the message for it.
                r.TimedOut = code == CURLE_OPERATION_TIMEDOUT;
                std::string text = Errbuf[0] ? std::string(Errbuf) : std::string(curl_easy_strerror(code));
                r.Error = Redact(text, url) + " (" + UrlForLog(url) + ")";
            }
        }
        if (redirect.empty()) return Finish(std::move(r));
        // Hop counts the redirects already followed. With MaxRedirects at 5 the fifth is still
        // taken and the sixth fails; at 0 or below the first one fails.
        if (Hop >= std::max(Options.MaxRedirects, 0))
            return Finish(Failure("Too many redirects (" + UrlForLog(FirstUrl) + ")"));
        if (!IsRedirectAllowed(url, redirect))
            return Finish(Failure("Redirect refused (" + UrlForLog(url) + " -> " + UrlForLog(redirect) + ")"));
        const int status = r.Status;
        // The handle goes before Current changes, because curl may still point to the old
        // request's body.
        EndHop();
        ++Hop;
        Current.Url = redirect;
        // 307 and 308 repeat the request with its method and body; the other redirects go on as a
        // GET without a body. Done stays false and M is null, so Step begins the next hop.
        if (status != 307 && status != 308) {
            Current.Method = "GET";
            Current.Body.clear();
            Current.ContentType.clear();
        }
    }
};

// Nothing is sent yet. A request that fails the checks is finished here already, and the first
// Step then returns true.
THttpTransfer::THttpTransfer(const THttpOptions& options, std::shared_ptr<THttpCookieJar> jar, THttpRequest request)
    : impl_(std::make_unique<TImpl>()) {
    TImpl& t = *impl_;
    t.Options = options;
    t.Jar = std::move(jar);
    t.FirstUrl = request.Url;
    // Both reads of request.Url must come before the request is moved into Current below.
    t.FirstParsed = ParseOrigin(request.Url, t.First);
    t.Current = std::move(request);
    // A line break inside a header line would turn it into two headers, so such a request is
    // refused before anything is sent.
    auto badLine = [](const std::string& h) { return h.find_first_of("\r\n") != std::string::npos; };
    if (std::any_of(options.Headers.begin(), options.Headers.end(), badLine) ||
        std::any_of(t.Current.Headers.begin(), t.Current.Headers.end(), badLine) || badLine(t.Current.ContentType))
        t.Finish(Failure("Invalid request header line"));
    else if (t.Current.Method != "GET" && t.Current.Method != "POST")
        t.Finish(Failure("Unsupported request method"));
}

// Defined here because the unique_ptr needs the complete TImpl to destroy it.
THttpTransfer::~THttpTransfer() = default;

// Goes as far as it can without waiting for the network. False means call again, best after
// WaitForActivity; true means Result is ready, and further calls change nothing.
bool THttpTransfer::Step() {
    TImpl& t = *impl_;
    while (!t.Done) {
        if (!t.M) {
            t.BeginHop();
            if (t.Done) break;
        }
        int running = 0;
        CURLMcode mc = curl_multi_perform(t.M, &running);
        if (mc != CURLM_OK) {
            t.R.Error = curl_multi_strerror(mc);
            t.EndOfHop(false, CURLE_OK);
            continue;
        }
        if (running != 0) return false;
        CURLcode code = CURLE_OK;
        bool finished = false;
        int left = 0;
        // The result is copied out of the message because EndOfHop frees the handle that the
        // message belongs to.
        while (CURLMsg* msg = curl_multi_info_read(t.M, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == t.H) {
                code = msg->data.result;
                finished = true;
            }
        if (!finished) t.R.Error = "Transfer ended without a result";
        // After a redirect Done is still false, so the loop starts the next hop within this same
        // call.
        t.EndOfHop(finished, code);
    }
    return true;
}

void THttpTransfer::WaitForActivity(int ms) {
    // Before the first Step there is no handle to wait on, and the call returns at once. During a
    // hop it wakes early when there is traffic.
    if (impl_->M && !impl_->Done) curl_multi_poll(impl_->M, nullptr, 0, std::max(ms, 0), nullptr);
}

void THttpTransfer::Cancel() {
    // A transfer that has ended keeps its result; a late cancel does not replace it.
    if (impl_->Done) return;
    THttpResult r;
    r.Cancelled = true;
    r.Error = "Cancelled (" + UrlForLog(impl_->Current.Url) + ")";
    impl_->Finish(std::move(r));
}

bool THttpTransfer::Finished() const { return impl_->Done; }

// Filled once Step has returned true or Cancel was called. The reference is valid only as long as
// the transfer itself.
THttpResult& THttpTransfer::Result() { return impl_->Final; }

// Works on bytes, whatever the text's encoding: the byte 0x83 becomes %83 and a space %20. The
// cast to unsigned matters, since a negative char would give a negative index into the digits.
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

// Undoes UrlEncode and also reads "+" as a space, as forms write it: "a%2Bb+c" gives "a+b c". A
// "%" without two hex digits after it is kept as it stands.
std::string UrlDecode(std::string_view value) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 && hexValue(value[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Drops the query, the fragment and any login from a URL, since these may carry account data:
// user:pw@host/a?b=1 after the scheme becomes host/a.
std::string UrlForLog(std::string_view url) {
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    size_t sep = rest.find("://");
    if (sep == std::string_view::npos) return std::string(rest);
    size_t authStart = sep + 3;
    size_t authEnd = rest.find('/', authStart);
    std::string_view authority = rest.substr(authStart, authEnd == std::string_view::npos ? rest.npos : authEnd - authStart);
    // The last "@" is the separator, so one inside the password does not leave part of it in the
    // log.
    size_t at = authority.rfind('@');
    std::string out(rest.substr(0, authStart));
    out += at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (authEnd != std::string_view::npos) out += rest.substr(authEnd);
    return out;
}

// Allows http to http or https, and https to https only. A step down from https, a file target and
// a URL that cannot be parsed are refused.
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
    // The loop runs one step past the end so that the last segment is written as well. Segments
    // are encoded one by one, which leaves the slashes as they are: "/a b/c" becomes "/a%20b/c"
    // after the prefix.
    for (size_t i = 0; i <= native.size(); ++i) {
        if (i == native.size() || native[i] == '/') {
            out += UrlEncode(std::string_view(native).substr(start, i - start));
            if (i < native.size()) out += '/';
            start = i + 1;
        }
    }
    return out;
}
