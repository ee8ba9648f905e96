#pragma once
// HTTP(S) GET into memory over libcurl, for the index downloads, the
// predicted-odds files and the service requests. Everything runs on the window
// thread: a transfer pumps pending events while it waits, so a cancel button
// stays alive and can stop it. Nothing here logs; error texts never carry a
// URL's query (account values travel there).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How a request presents itself; each kind of caller has its own.
enum class THttpProfile {
    Download,  // index, fill-rate and horse-column files: cookies kept, browser-like Accept
    YosoOdds,  // predicted-odds files: no cookies, basic authentication when a user is set
    Service,   // address file and service requests: no agent, no-cache, the desktop's proxy
};

struct THttpOptions {
    std::string UserAgent;            // empty: no User-Agent header
    std::string Accept;               // empty: "*/*"
    bool Cookies = false;             // cookies kept in memory for the client's lifetime
    bool NoCache = false;             // asks every cache on the way for a fresh answer
    bool SystemProxy = false;         // false: never a proxy; true: the environment's proxy settings
    std::string UserName, Password;   // basic authentication, sent only when UserName is set
    std::vector<std::string> Headers; // extra "Name: value" lines
    int ConnectTimeoutMs = 30000;
    int LowSpeedTimeSec = 60;         // abort when slower than LowSpeedBytes per second this long; 0 off
    int LowSpeedBytes = 1;
    int TotalTimeoutMs = 0;           // whole transfer, per request; 0 none
    int MaxRedirects = 5;
    int PumpIntervalMs = 50;          // longest wait between two event pumps
    int64_t MaxBodyBytes = 0;         // a larger answer fails the request; 0: HttpBodyLimit()
};

// The body size cap of every client whose options leave it at 0; start-up
// sets it from the settings. At least 1 byte; the default is 256 MiB.
int64_t HttpBodyLimit();
void SetHttpBodyLimit(int64_t bytes);

THttpOptions HttpProfileOptions(THttpProfile profile);

// One request. GET when Body is empty and Method is not "POST"; a POST sends
// Body as it stands with ContentType (empty: no Content-Type header).
struct THttpRequest {
    std::string Url;
    std::string Method = "GET";
    std::string Body{};
    std::string ContentType{};
    std::vector<std::string> Headers{};  // extra "Name: value" lines for this request only
};

struct THttpResult {
    bool Ok = false;         // a whole answer arrived, whatever its status
    bool Cancelled = false;  // stopped by the cancel test
    bool TimedOut = false;   // stopped by a time-out (connect, low speed or total)
    int Status = 0;          // HTTP status; file URLs give 200, or 404 for a missing file
    std::string StatusLine;  // "HTTP/1.1 404 Not Found"; empty for file URLs
    std::string Body;        // the bytes as received, never decoded
    std::string Error;       // why it failed, or the status line for a status >= 400; never the query
    std::vector<std::pair<std::string, std::string>> Headers{};  // of the last answer, in order
    std::string EffectiveUrl{};  // the address that gave the answer, after redirects
    // Value of the first answer header of that name (any case), or "".
    std::string Header(std::string_view name) const;
};

// Cookies held in memory, shared by every client that is given the same jar
// (one login session across several windows).
class THttpCookieJar {
public:
    THttpCookieJar();
    ~THttpCookieJar();
    THttpCookieJar(const THttpCookieJar&) = delete;
    THttpCookieJar& operator=(const THttpCookieJar&) = delete;
    void* Handle() const { return handle_; }

private:
    void* handle_ = nullptr;
};

// One client per user object (it owns the cookie jar). Not re-entrant: a Get
// started from an event handler while the same client transfers fails at once.
class THttpClient {
public:
    explicit THttpClient(THttpProfile profile);
    explicit THttpClient(THttpOptions options);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    THttpOptions Options;  // may be changed between requests
    // Asked after every event pump; true aborts the transfer (Cancelled set).
    std::function<bool()> CancelRequested;

    // http, https and file URLs. Redirects are followed up to MaxRedirects,
    // never from https to http and never to another scheme; credentials go
    // only to the origin of the first URL.
    THttpResult Get(const std::string& url);
    // GET or POST under the same rules. After a redirect with 301, 302 or 303
    // a POST goes on as a GET without body, as browsers do; 307 and 308 keep it.
    THttpResult Send(const THttpRequest& request);
    bool Busy() const { return busy_; }
    // Shares a jar with other clients (used when Options.Cookies is set).
    void UseCookieJar(std::shared_ptr<THttpCookieJar> jar);
    const std::shared_ptr<THttpCookieJar>& CookieJar() const { return jar_; }

private:
    std::shared_ptr<THttpCookieJar> jar_;
    bool busy_ = false;
};

// One request under the client's rules that runs in steps, for callers that
// must not wait inside it (a page load driven from the event loop). Nothing
// goes over the network before the first Step.
class THttpTransfer {
public:
    THttpTransfer(const THttpOptions& options, std::shared_ptr<THttpCookieJar> jar, THttpRequest request);
    ~THttpTransfer();
    THttpTransfer(const THttpTransfer&) = delete;
    THttpTransfer& operator=(const THttpTransfer&) = delete;

    // Moves the transfer on without blocking; true once it has finished.
    bool Step();
    // Blocks up to ms until the network has something for Step.
    void WaitForActivity(int ms);
    // Ends the transfer at once; the result is a failure with Cancelled set.
    void Cancel();
    bool Finished() const;
    // The answer, once finished.
    THttpResult& Result();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// Percent-encodes every byte except A-Z a-z 0-9 - . _ ~ (so CP932 text goes
// byte by byte), for query values and path segments.
std::string UrlEncode(std::string_view value);
// The bytes of a percent-encoded form value ("+" a blank); a "%" not
// followed by two hexadecimal digits stays as it is.
std::string UrlDecode(std::string_view value);
// The URL without user info, query and fragment: the only form fit for a log.
std::string UrlForLog(std::string_view url);
// Redirect policy: only to http or https, and never from https to http.
bool IsRedirectAllowed(std::string_view fromUrl, std::string_view toUrl);
// file:// URL of a local CP932 path ("/" separated, absolute).
std::string FileUrl(const std::string& cp932Path);
