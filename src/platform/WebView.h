#pragma once
// A browser without a window, for the web-voting steps: a view navigates
// (GET, or POST with a body), tells when its document has loaded, and lets
// the steps read the loaded document. The pages come through a transport:
// libcurl for the real site, or an in-process site for tests and the
// simulator. One engine holds one transport and so one cookie jar, shared by
// all its views, so later windows ride on the login session.
//
// Completions come from the event loop (a posted event), never from inside
// Navigate. Nothing here keeps or reports a request body, a query or a cookie.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/HtmlDocument.h"

struct TWebRequest {
    std::string Method = "GET";        // "GET" or "POST"
    std::string Url{};
    std::vector<std::string> Headers{};  // "Name: value" lines as the caller gave them
    std::string Body{};
    bool NoCache = false;              // ask every cache for a fresh answer
};

struct TWebResponse {
    bool Ok = false;  // an answer arrived, whatever its status
    int Status = 0;
    std::string Url{};  // the address that answered, after redirects
    std::vector<std::pair<std::string, std::string>> Headers{};
    std::string Body{};
    std::string Error{};  // why it failed; never a query, a body or a cookie
    std::string Header(const std::string& name) const;
};

class TWebTransport {
public:
    using TDone = std::function<void(TWebResponse)>;
    virtual ~TWebTransport() = default;
    // Starts a request; done runs later from the event loop unless the
    // request is cancelled first. Returns the request's id.
    virtual uint64_t Start(const TWebRequest& request, TDone done) = 0;
    // After Cancel the request's done never runs.
    virtual void Cancel(uint64_t id) = 0;
};

// The real site over libcurl (TLS verification always on), with the
// desktop's proxy settings and an in-memory cookie jar. Transfers move on in
// ticks of the event loop, so a wait that pumps stays in charge of its time-out.
class TCurlWebTransport : public TWebTransport {
public:
    TCurlWebTransport();
    ~TCurlWebTransport() override;
    uint64_t Start(const TWebRequest& request, TDone done) override;
    void Cancel(uint64_t id) override;

private:
    struct TState;
    std::shared_ptr<TState> state_;
};

// A site inside the process: Site answers a request at once, or returns
// nothing to hold it until AnswerHeld. Cookies set by its answers are kept
// and sent back as a browser does (names and values only, one jar per transport).
class TInProcessWebTransport : public TWebTransport {
public:
    TInProcessWebTransport();
    ~TInProcessWebTransport() override;
    std::function<std::optional<TWebResponse>(const TWebRequest&)> Site;
    uint64_t Start(const TWebRequest& request, TDone done) override;
    void Cancel(uint64_t id) override;
    // Answers the oldest request that is still held; false when none is.
    bool AnswerHeld(TWebResponse response);
    size_t HeldCount() const;
    std::vector<TWebRequest> Requests;  // every request, in order, as the site saw it

private:
    struct TState;
    std::shared_ptr<TState> state_;
    void Deliver(uint64_t id, TWebResponse response);
};

class TWebEngine {
public:
    // Without a transport the engine reaches the real site over libcurl.
    explicit TWebEngine(std::unique_ptr<TWebTransport> transport = nullptr);
    TWebTransport& Transport() { return *transport_; }

private:
    std::unique_ptr<TWebTransport> transport_;
};

// Navigation flags as the voting steps pass them.
enum : int {
    navNoHistory = 2,
    navNoReadFromCache = 4,
    navNoWriteToCache = 8,
};

// A view lives no longer than its engine.
class TWebView {
public:
    explicit TWebView(TWebEngine& engine);
    ~TWebView();
    TWebView(const TWebView&) = delete;
    TWebView& operator=(const TWebView&) = delete;

    // Loads an address: a POST when postData holds bytes, else a GET. headers:
    // lines ending with CR LF. The navigation before it stops. target names a
    // frame; this view loads no frames, so every target is the view itself.
    void Navigate(const std::string& url, int flags, const std::string& target, const std::string& postData,
                  const std::string& headers);
    // Stops the navigation under way; its completion is never reported.
    void Stop();
    bool Busy() const { return pending_ != 0; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }

    // Raised from the event loop when the top-level document has loaded,
    // also after a failed transfer (with an empty document, as a browser's error page).
    std::function<void(TWebView&)> OnDocumentComplete;

    const THtmlDocument& Document() const { return document_; }
    const std::string& Title() const { return document_.Title(); }
    const std::string& BodyInnerHtml() const { return document_.BodyInnerHtml(); }
    const std::string& BodyOuterHtml() const { return document_.BodyOuterHtml(); }
    const std::string& DocumentInnerHtml() const { return document_.DocumentInnerHtml(); }
    std::optional<std::string> FormValue(const std::string& form, const std::string& field) const {
        return document_.FormValue(form, field);
    }
    // The address of the loaded document (after redirects).
    const std::string& LocationUrl() const { return location_; }
    // Why the last navigation failed ("" when it did not): for the run log.
    const std::string& LastError() const { return error_; }

private:
    TWebEngine& engine_;
    uint64_t pending_ = 0;
    bool enabled_ = true;
    THtmlDocument document_;
    std::string location_ = "about:blank";
    std::string requested_;
    std::string error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    void Completed(TWebResponse response);
};
