#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, a route
// table, and a record of every request. It answers one connection at a time
// on its own thread, closes each connection after the answer, and stops when
// destroyed or at the latest after its lifetime cap.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct TLoopbackRoute {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers{};
    std::string Body{};
    int DelayMs = 0;          // wait before the answer (ends early when the client leaves)
    std::string RedirectTo{};  // Location; the status becomes 302 unless Status is already 3xx
    bool Stall = false;       // headers and half the body, then silence until the client leaves
};

struct TLoopbackRequest {
    std::string Method, Path, Query;  // Query without the "?"
    std::vector<std::pair<std::string, std::string>> Headers{};
    std::string Body{};  // as received (Content-Length bytes)
    // Value of the first header of that name (any case), or "" when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

class TLoopbackHttpServer {
public:
    explicit TLoopbackHttpServer(int lifetimeMs = 30000);
    ~TLoopbackHttpServer();
    TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
    TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + pathAndQuery.
    std::string Url(const std::string& pathAndQuery) const;
    // Answer for a path (without query); unknown paths get 404 with no body.
    void Route(const std::string& path, TLoopbackRoute route);
    // Answer for a path made by a function of the request (called on the
    // server's thread, so it must only touch what it owns or locks).
    using THandler = std::function<TLoopbackRoute(const TLoopbackRequest&)>;
    void Handle(const std::string& path, THandler handler);
    std::vector<TLoopbackRequest> Requests() const;

    // A loopback port on which nothing listens.
    static int ClosedPort();

private:
    void Run();
    void Serve(int fd);
    // Waits up to ms; false when the client closed the connection or the server stops.
    bool WaitWhileConnected(int fd, int ms);

    int listenFd_ = -1;
    int port_ = 0;
    int lifetimeMs_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, TLoopbackRoute> routes_;
    std::map<std::string, THandler> handlers_;
    std::vector<TLoopbackRequest> requests_;
    std::thread thread_;
};
