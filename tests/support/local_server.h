#pragma once
// An HTTP server on 127.0.0.1 (an ephemeral port) for tests of what the game sends: each path
// answers as it was told, in turn when given several answers, and every request is kept.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fh::test {

class LocalServer {
public:
    struct Route {
        std::string status = "200 OK";
        std::string headers;  // extra header lines, each ending in \r\n
        std::string body;
        bool endless = false;  // streams the body for ever, without a length
        bool held = false;     // answers only once Release() is called
        bool silent = false;   // keeps the connection open and never answers
        bool hangUp = false;   // closes without a word
        bool garbage = false;  // answers bytes that are not HTTP
    };
    static Route Answer(std::string body, std::string status = "200 OK", std::string headers = "") {
        Route r;
        r.body = std::move(body);
        r.status = std::move(status);
        r.headers = std::move(headers);
        return r;
    }
    static Route Redirect(const std::string& to) {
        return Answer("", "302 Found", "Location: " + to + "\r\n");
    }
    static Route Silent() {
        Route r;
        r.silent = true;
        return r;
    }
    static Route HangUp() {
        Route r;
        r.hangUp = true;
        return r;
    }
    static Route Garbage() {
        Route r;
        r.garbage = true;
        return r;
    }

    struct Request {
        std::string method;
        std::string target;   // the path with its query, as sent
        std::string path;     // without the query
        std::string headers;  // the header lines as sent
        std::string body;
        bool HasHeader(const std::string& line) const { return headers.find(line) != std::string::npos; }
    };

    LocalServer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) listen(listen_, 16);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Loop(); });
    }
    ~LocalServer() {
        stop_ = true;
        Release();
        thread_.join();
        for (int fd : silent_) close(fd);
        close(listen_);
    }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Every request to the path (its query aside) gets this answer from now on.
    void Set(const std::string& path, Route route) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = {std::move(route)};
    }
    // The path's next requests get these answers one by one; the last one stays.
    void SetSequence(const std::string& path, std::vector<Route> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::deque<Route>(answers.begin(), answers.end());
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Url(const std::string& path) const { return Base() + path; }
    int Port() const { return port_; }

    int Requests() const { return count_; }
    std::vector<Request> Received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Waits in real time until n requests arrived (or the guard passes); true when they did.
    bool WaitForRequests(int n, double seconds = 10) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (count_ < n && std::chrono::steady_clock::now() < guard)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return count_ >= n;
    }
    // Lets the held answers go.
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }

private:
    void Loop() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            if (Handle(fd)) close(fd);
        }
    }

    // Reads one request and answers it; false when the connection is kept open unanswered.
    bool Handle(int fd) {
        std::string bytes;
        std::size_t bodyStart = std::string::npos;
        std::size_t length = 0;
        while (bodyStart == std::string::npos || bytes.size() < bodyStart + length) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return true;
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
            bytes.append(buffer, std::size_t(n));
            if (bodyStart == std::string::npos && (bodyStart = bytes.find("\r\n\r\n")) != std::string::npos) {
                bodyStart += 4;
                length = ContentLength(bytes.substr(0, bodyStart));
            }
        }
        Request request;
        const std::size_t methodEnd = bytes.find(' ');
        const std::size_t targetEnd = bytes.find(' ', methodEnd + 1);
        request.method = bytes.substr(0, methodEnd);
        request.target = bytes.substr(methodEnd + 1, targetEnd - methodEnd - 1);
        request.path = request.target.substr(0, request.target.find('?'));
        const std::size_t headersStart = bytes.find("\r\n") + 2;
        request.headers = bytes.substr(headersStart, bodyStart - headersStart);
        request.body = bytes.substr(bodyStart, length);

        Route route;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            received_.push_back(request);
            ++count_;
            auto it = routes_.find(request.path);
            if (it == routes_.end() || it->second.empty()) {
                route = Answer("no", "404 Not Found");
            } else {
                route = it->second.front();
                if (it->second.size() > 1) it->second.pop_front();
            }
            if (route.held) wake_.wait(lock, [this] { return released_ || stop_.load(); });
        }
        if (route.silent) {
            std::lock_guard<std::mutex> lock(mutex_);
            silent_.push_back(fd);
            return false;
        }
        if (route.hangUp) return true;
        if (route.garbage) {
            Send(fd, "this is not an HTTP answer at all\r\n\r\nreally\r\n");
            return true;
        }
        if (route.endless) {
            Send(fd, "HTTP/1.1 " + route.status + "\r\nConnection: close\r\n" + route.headers + "\r\n");
            const std::string chunk(4096, ' ');
            while (!stop_ && Send(fd, chunk)) {
            }
            return true;
        }
        Send(fd, "HTTP/1.1 " + route.status + "\r\nContent-Length: " + std::to_string(route.body.size()) +
                     "\r\nConnection: close\r\n" + route.headers + "\r\n" + route.body);
        return true;
    }

    static std::size_t ContentLength(const std::string& head) {
        for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
            const std::size_t at = head.find(name);
            if (at != std::string::npos)
                return std::stoul(head.substr(at + std::char_traits<char>::length(name)));
        }
        return 0;
    }

    static bool Send(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += std::size_t(n);
        }
        return true;
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::map<std::string, std::deque<Route>> routes_;
    std::vector<Request> received_;
    std::vector<int> silent_;
    std::thread thread_;
};

}  // namespace fh::test
