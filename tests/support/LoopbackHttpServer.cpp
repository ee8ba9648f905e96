/*
 * Answers HTTP requests on a loopback socket from one background thread, which the constructor
 * starts once the port is known. Run accepts a connection and hands it to Serve, which reads the
 * head and body, records the request, picks the answer by path and writes it before the next
 * connection is accepted. The route tables and the request record are shared with the test's
 * thread and guarded by mutex_. Waits on a socket are cut into polls of at most 20 ms, so that the
 * stop flag set by the destructor is noticed soon and the join ends.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Applied to the head and to the declared body length separately. A request over either limit is
// dropped without an answer and is not recorded.
constexpr size_t kMaxRequestBytes = 64 * 1024;
constexpr int kStallCapMs = 15000;

// Monotonic time, so that a change of the system clock can neither shorten nor stretch the
// deadlines computed from it.
uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const char* Reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 308: return "Permanent Redirect";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// send may take only part of the data, hence the loop from the current offset. MSG_NOSIGNAL turns
// a write to a client that has gone into a false result instead of a SIGPIPE that would end the
// test process.
bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string TLoopbackRequest::Header(const std::string& name) const {
    std::string key = Lower(name);
    for (const auto& [n, v] : Headers)
        if (Lower(n) == key) return v;
    return {};
}

bool TLoopbackRequest::HasHeader(const std::string& name) const {
    std::string key = Lower(name);
    for (const auto& h : Headers)
        if (Lower(h.first) == key) return true;
    return false;
}

TLoopbackHttpServer::TLoopbackHttpServer(int lifetimeMs) : lifetimeMs_(lifetimeMs) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so servers running side by side don't collide.
    // getsockname below reads back which one it was.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("loopback listen failed");
    }
    port_ = ntohs(addr.sin_port);
    // Started last, because Run uses listenFd_ and lifetimeMs_ at once and nothing after this
    // point can throw with the thread running.
    thread_ = std::thread([this] { Run(); });
}

TLoopbackHttpServer::~TLoopbackHttpServer() {
    // The order matters: the flag ends the loops, the join waits for them, and only then is the
    // listening socket closed, so the thread never polls a closed descriptor.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
}

std::string TLoopbackHttpServer::Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

void TLoopbackHttpServer::Route(const std::string& path, TLoopbackRoute route) {
    std::lock_guard lock(mutex_);
    // A path lives in one of the two tables only. The later call of Route or Handle wins, even
    // when the earlier one was of the other kind.
    handlers_.erase(path);
    routes_[path] = std::move(route);
}

void TLoopbackHttpServer::Handle(const std::string& path, THandler handler) {
    std::lock_guard lock(mutex_);
    routes_.erase(path);
    handlers_[path] = std::move(handler);
}

std::vector<TLoopbackRequest> TLoopbackHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int TLoopbackHttpServer::ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // bound but never listening, and now released
    return ntohs(addr.sin_port);
}

void TLoopbackHttpServer::Run() {
    const uint64_t end = NowMs() + static_cast<uint64_t>(lifetimeMs_);
    while (!stop_ && NowMs() < end) {
        pollfd p{listenFd_, POLLIN, 0};
        // A timeout or an interrupted poll simply leads back to the loop condition, where the stop
        // flag and the lifetime are looked at again.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(fd);
        ::close(fd);
    }
}

bool TLoopbackHttpServer::WaitWhileConnected(int fd, int ms) {
    const uint64_t end = NowMs() + static_cast<uint64_t>(ms);
    while (!stop_) {
        uint64_t now = NowMs();
        if (now >= end) return true;
        pollfd p{fd, POLLIN, 0};
        // The last slice is shortened to the time left: with 7 ms to go it polls 7 ms, not 20.
        int n = ::poll(&p, 1, static_cast<int>(std::min<uint64_t>(end - now, 20)));
        if (n > 0) {
            char c;
            if (p.revents & (POLLHUP | POLLERR)) return false;
            // POLLIN is also raised when the client has closed its side. Peeking tells the cases
            // apart: 0 means end of stream, more than 0 means real data.
            if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return false;
            // The client sent more (nothing expected): drop it and go on waiting.
            char buf[512];
            if (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) <= 0) return false;
        }
    }
    return false;
}

void TLoopbackHttpServer::Serve(int fd) {
    std::string data;
    // One limit of 5 seconds for head and body together, so a client that stops halfway can't hold
    // up the connections behind it.
    const uint64_t readEnd = NowMs() + 5000;
    while (data.find("\r\n\r\n") == std::string::npos) {
        if (data.size() > kMaxRequestBytes || stop_ || NowMs() >= readEnd) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
    }

    TLoopbackRequest req;
    std::string head = data.substr(0, data.find("\r\n\r\n"));
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
    // "/a?x=1", split below into Path "/a" and Query "x=1". A line with fewer than two spaces ends
    // the connection without an answer.
    size_t sp1 = first.find(' ');
    size_t sp2 = first.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    req.Method = first.substr(0, sp1);
    std::string target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t q = target.find('?');
    req.Path = target.substr(0, q);
    if (q != std::string::npos) req.Query = target.substr(q + 1);
    // lineEnd stands on the CRLF before the next header. It is npos from the start when the
    // request line has no headers after it, and a line without a colon is skipped.
    while (lineEnd != std::string::npos) {
        size_t next = head.find("\r\n", lineEnd + 2);
        std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos) req.Headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        lineEnd = next;
    }

    size_t length = 0;
    if (std::string cl = req.Header("Content-Length"); !cl.empty()) {
        try {
            length = std::stoul(cl);
        } catch (const std::exception&) {
            return;
        }
    }
    if (length > kMaxRequestBytes) return;
    // The reads above may have fetched part of the body already. Removing the head and its 4
    // closing bytes leaves just that part, and the loop fetches the rest.
    data.erase(0, head.size() + 4);
    while (data.size() < length) {
        if (stop_ || NowMs() >= readEnd) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buf[4096];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
    }
    req.Body = data.substr(0, length);

    TLoopbackRoute route;
    bool found;
    THandler handler;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is sent, so a client that has its answer finds the request in
        // Requests(). Route and handler are copied out under the same lock.
        requests_.push_back(req);
        auto it = routes_.find(req.Path);
        found = it != routes_.end();
        if (found) route = it->second;
        auto h = handlers_.find(req.Path);
        if (h != handlers_.end()) {
            found = true;
            handler = h->second;
        }
    }
    // Called after the lock is released, since mutex_ is not recursive: a handler may itself call
    // Requests() or Route() without a deadlock.
    if (handler) route = handler(req);
    if (!found) route.Status = 404;
    if (!route.RedirectTo.empty() && (route.Status < 300 || route.Status > 399)) route.Status = 302;
    if (route.DelayMs > 0 && !WaitWhileConnected(fd, route.DelayMs)) return;

    std::string out = "HTTP/1.1 " + std::to_string(route.Status) + " " + Reason(route.Status) + "\r\n";
    out += "Content-Length: " + std::to_string(route.Body.size()) + "\r\n";
    out += "Connection: close\r\n";
    if (!route.RedirectTo.empty()) out += "Location: " + route.RedirectTo + "\r\n";
    for (const auto& [n, v] : route.Headers) out += n + ": " + v + "\r\n";
    out += "\r\n";
    // Content-Length above announced the whole body, so the client keeps waiting for the missing
    // part. A body of 5 bytes sends 2.
    if (route.Stall) {
        out += route.Body.substr(0, route.Body.size() / 2);
        if (SendAll(fd, out)) WaitWhileConnected(fd, kStallCapMs);
        return;
    }
    out += route.Body;
    if (!SendAll(fd, out)) return;
    ::shutdown(fd, SHUT_WR);
    // Let the client read to the end before the socket closes.
    WaitWhileConnected(fd, 2000);
}
