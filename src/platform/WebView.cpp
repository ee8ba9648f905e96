/*
 * Loads web pages without a window: a view sends a request through its engine's transport and
 * parses the answer into a document. One transport steps real HTTP transfers from timer ticks, the
 * other asks a function in the process; both run the completion later from the Qt event loop, so a
 * QCoreApplication must exist before a request starts. Each transport keeps its requests and
 * cookies in a shared state object, which lets an event still queued find out that its request or
 * transport is gone.
 */
#include "platform/WebView.h"

#include <QCoreApplication>
#include <QTimer>

#include <stdexcept>

#include "platform/Http.h"

namespace {

// Folds ASCII letters only and leaves other bytes alone, so header names compare the same under
// any locale.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    // Text of blanks alone has no first character to keep; the npos test stops the length from
    // being computed out of it.
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

// Runs fn from the event loop, after the caller has returned.
void Post(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) throw std::logic_error("The web view needs the application's event loop");
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

THttpOptions BrowserOptions() {
    THttpOptions o;
    o.UserAgent = "Mozilla/5.0 (X11; Linux x86_64) QVVALMOR";
    o.Accept = "text/html, application/xhtml+xml, */*";
    o.Headers = {"Accept-Language: ja-JP"};
    o.Cookies = true;
    o.SystemProxy = true;
    o.MaxRedirects = 10;
    // A page never takes longer than the library waits for it.
    o.TotalTimeoutMs = 120000;
    return o;
}

}  // namespace

std::string TWebResponse::Header(const std::string& name) const {
    std::string key = Lower(name);
    // The first header of that name wins. A missing header and an empty one both give an empty
    // string.
    for (const auto& [n, v] : Headers)
        if (Lower(n) == key) return v;
    return {};
}

// ---- libcurl ----

// Transfers run in steps from the event loop: a tick every few milliseconds
// while any is under way, so nothing waits inside another loop's pumping.
struct TCurlWebTransport::TState : std::enable_shared_from_this<TState> {
    static constexpr int kTickMs = 10;
    struct TActive {
        uint64_t Id;
        std::unique_ptr<THttpTransfer> Transfer;
        TDone Done;
    };
    std::shared_ptr<THttpCookieJar> Jar = std::make_shared<THttpCookieJar>();
    std::vector<TActive> Active;
    uint64_t NextId = 0;
    bool TickPlanned = false;

    // At most one tick is ever planned. If one is already due in 10 ms, a call with 0 does not
    // bring it forward, so a new transfer may wait that long for its first step.
    void PlanTick(int ms) {
        if (TickPlanned) return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) throw std::logic_error("The web view needs the application's event loop");
        TickPlanned = true;
        // The timer holds only a weak reference: once the transport is destroyed, a late tick
        // finds no state and does nothing.
        std::weak_ptr<TState> self = weak_from_this();
        QTimer::singleShot(ms, app, [self] {
            if (auto state = self.lock()) state->Tick();
        });
    }

    void Tick() {
        TickPlanned = false;
        // One finished transfer at a time: its completion may start, stop or
        // end anything, this transport included.
        for (size_t i = 0; i < Active.size(); ++i) {
            if (!Active[i].Transfer->Step()) continue;
            // Taken out of the list before its completion runs, since that may call Start or
            // Cancel and so change Active under the loop.
            TActive done = std::move(Active[i]);
            Active.erase(Active.begin() + static_cast<std::ptrdiff_t>(i));
            // Planned before the completion is called. Transfers behind this one were not stepped
            // in this pass and get their turn at once.
            if (!Active.empty()) PlanTick(0);
            THttpResult& r = done.Transfer->Result();
            TWebResponse response;
            response.Ok = r.Ok;
            response.Status = r.Status;
            response.Url = r.EffectiveUrl;
            response.Headers = std::move(r.Headers);
            response.Body = std::move(r.Body);
            response.Error = std::move(r.Error);
            done.Done(std::move(response));
            return;
        }
        if (!Active.empty()) PlanTick(kTickMs);
    }
};

TCurlWebTransport::TCurlWebTransport() : state_(std::make_shared<TState>()) {}

TCurlWebTransport::~TCurlWebTransport() = default;

uint64_t TCurlWebTransport::Start(const TWebRequest& request, TDone done) {
    THttpOptions options = BrowserOptions();
    options.NoCache = request.NoCache;
    THttpRequest http;
    http.Url = request.Url;
    http.Method = request.Method;
    http.Body = request.Body;
    for (const std::string& line : request.Headers) {
        size_t colon = line.find(':');
        // On a POST the content type goes into its own field instead of the header list:
        // "Content-Type: text/plain" sets ContentType to "text/plain". Other lines, and any
        // without a colon, pass through unchanged.
        if (request.Method == "POST" && colon != std::string::npos && Lower(Trim(line.substr(0, colon))) == "content-type")
            http.ContentType = Trim(line.substr(colon + 1));
        else
            http.Headers.push_back(line);
    }
    // Ids start at 1, because TWebView takes 0 to mean that nothing is pending.
    uint64_t id = ++state_->NextId;
    state_->Active.push_back({id, std::make_unique<THttpTransfer>(options, state_->Jar, std::move(http)), std::move(done)});
    state_->PlanTick(0);
    return id;
}

void TCurlWebTransport::Cancel(uint64_t id) {
    // Dropping the entry destroys the transfer and its callback together. An id that has already
    // completed matches nothing.
    std::erase_if(state_->Active, [id](const TState::TActive& a) { return a.Id == id; });
}

// ---- in-process site ----

struct TInProcessWebTransport::TState {
    uint64_t NextId = 0;
    std::map<uint64_t, TDone> Pending;
    // Ids in order of arrival. Cancel leaves them here, so an id counts as held only while Pending
    // has it too.
    std::deque<uint64_t> Held;
    std::map<std::string, std::string> Cookies;
};

TInProcessWebTransport::TInProcessWebTransport() : state_(std::make_shared<TState>()) {}

// Deliveries already posted share this state and outlive the transport; with Pending empty they
// find no callback to run.
TInProcessWebTransport::~TInProcessWebTransport() { state_->Pending.clear(); }

uint64_t TInProcessWebTransport::Start(const TWebRequest& request, TDone done) {
    uint64_t id = ++state_->NextId;
    TWebRequest sent = request;
    if (!state_->Cookies.empty()) {
        std::string line = "Cookie: ";
        for (const auto& [name, value] : state_->Cookies) {
            // "Cookie: " is 8 characters long, so a longer line already holds a pair and needs a
            // separator: a=1 and b=2 give "Cookie: a=1; b=2".
            if (line.size() > 8) line += "; ";
            line += name + "=" + value;
        }
        sent.Headers.push_back(line);
    }
    Requests.push_back(sent);
    std::optional<TWebResponse> answer;
    if (Site)
        answer = Site(sent);
    else
        answer = TWebResponse{.Error = "No site answers"};
    // Registered before Deliver, whose posted event looks the callback up by id.
    state_->Pending[id] = std::move(done);
    if (answer) {
        if (answer->Url.empty() && answer->Ok) answer->Url = request.Url;
        Deliver(id, std::move(*answer));
    } else {
        state_->Held.push_back(id);
    }
    return id;
}

void TInProcessWebTransport::Cancel(uint64_t id) { state_->Pending.erase(id); }

bool TInProcessWebTransport::AnswerHeld(TWebResponse response) {
    while (!state_->Held.empty()) {
        uint64_t id = state_->Held.front();
        state_->Held.pop_front();
        // Cancelled while held: skip it and keep the response for the next one waiting.
        if (!state_->Pending.count(id)) continue;
        Deliver(id, std::move(response));
        return true;
    }
    return false;
}

size_t TInProcessWebTransport::HeldCount() const {
    size_t n = 0;
    for (uint64_t id : state_->Held) n += state_->Pending.count(id);
    return n;
}

void TInProcessWebTransport::Deliver(uint64_t id, TWebResponse response) {
    // The event keeps its own reference to the state and never touches the transport object.
    Post([state = state_, id, response = std::move(response)]() mutable {
        auto it = state->Pending.find(id);
        // A request can still be cancelled between its answer and this event; its callback must
        // not run then.
        if (it == state->Pending.end()) return;
        TDone done = std::move(it->second);
        state->Pending.erase(it);
        for (const auto& [name, value] : response.Headers) {
            if (Lower(name) != "set-cookie") continue;
            // Attributes after the first semicolon are dropped: "sid=abc; Path=/" stores sid with
            // the value abc. This happens before done, so a request started from there already
            // sends the new cookie.
            std::string pair = value.substr(0, value.find(';'));
            size_t eq = pair.find('=');
            if (eq == std::string::npos) continue;
            std::string key = Trim(pair.substr(0, eq));
            if (!key.empty()) state->Cookies[key] = Trim(pair.substr(eq + 1));
        }
        done(std::move(response));
    });
}

// ---- engine and view ----

TWebEngine::TWebEngine(std::unique_ptr<TWebTransport> transport) : transport_(std::move(transport)) {
    if (!transport_) transport_ = std::make_unique<TCurlWebTransport>();
}

TWebView::TWebView(TWebEngine& engine) : engine_(engine) {}

TWebView::~TWebView() { Stop(); }

void TWebView::Navigate(const std::string& url, int flags, const std::string& target, const std::string& postData,
                        const std::string& headers) {
    Stop();
    TWebRequest request;
    request.Url = url;
    request.Method = postData.empty() ? "GET" : "POST";
    request.Body = postData;
    // Either cache flag asks for a fresh answer; navNoHistory alone (2) does not, as 2 & 12 is 0.
    request.NoCache = (flags & (navNoReadFromCache | navNoWriteToCache)) != 0;
    // Splits at each CR or LF and skips the empty piece between the two, so "A: 1\r\nB: 2\r\n"
    // yields two lines.
    for (size_t start = 0; start < headers.size();) {
        size_t end = headers.find_first_of("\r\n", start);
        if (end == std::string::npos) end = headers.size();
        if (end > start) request.Headers.push_back(headers.substr(start, end - start));
        start = end + 1;
    }
    // No frames are loaded, so every target is this view.
    (void)target;
    requested_ = url;
    // The callback holds a bare this; the weak reference tells it whether the view still exists.
    std::weak_ptr<bool> alive = alive_;
    pending_ = engine_.Transport().Start(request, [this, alive](TWebResponse response) {
        if (alive.lock()) Completed(std::move(response));
    });
}

void TWebView::Stop() {
    if (pending_ == 0) return;
    engine_.Transport().Cancel(pending_);
    pending_ = 0;
}

void TWebView::Completed(TWebResponse response) {
    // Cleared first, so a Navigate from the completion handler does not try to cancel the request
    // that has just ended.
    pending_ = 0;
    error_ = response.Error;
    // A failed transfer, or an answer without an address, leaves the address that was asked for.
    location_ = response.Ok && !response.Url.empty() ? response.Url : requested_;
    try {
        document_ = response.Ok ? THtmlDocument::Parse(response.Body, response.Header("Content-Type")) : THtmlDocument();
    } catch (const std::exception& e) {
        // A page that cannot be parsed ends like a failed transfer, with an empty document and an
        // error text, and the handler below still runs.
        document_ = THtmlDocument();
        error_ = std::string("The page could not be read: ") + e.what();
    }
    // Comes last, so the handler sees document, address and error of the same navigation.
    if (OnDocumentComplete) OnDocumentComplete(*this);
}
