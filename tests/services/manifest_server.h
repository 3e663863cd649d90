/*
 * Serves canned HTTP/1.1 answers from a loopback port to the code under test. One background
 * thread accepts a connection, reads a request, looks its path up in the route table, answers and
 * closes, so connections are served strictly one after another. The test's thread fills the table
 * and reads the request count meanwhile: the table and the release flag are guarded by the mutex,
 * the stop flag and the count are atomics. A path without a route gets a 404.
 */
#pragma once
// A small HTTP server on 127.0.0.1 for the update check's tests: each path answers as it was told.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fh::test {

class ManifestServer {
public:
    struct Route {
        std::string status = "200 OK";
        std::string headers;  // extra header lines, each ending in \r\n
        std::string body;
        // Wins over the length-bearing answer: body is then ignored and blocks of spaces are sent
        // instead.
        bool endless = false;  // streams the body for ever, without a length
        bool held = false;     // answers only once Release() is called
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

    ManifestServer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the kernel picks a free one; getsockname reads it back for Url().
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) listen(listen_, 16);
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, since Loop() uses listen_ as soon as it runs.
        thread_ = std::thread([this] { Loop(); });
    }
    ~ManifestServer() {
        // stop_ is set before the wake-up, so a held answer or an endless one ends too. The join
        // comes before close, because Loop() still polls listen_ until it returns.
        stop_ = true;
        Release();
        thread_.join();
        close(listen_);
    }

    void Set(const std::string& path, Route route) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(route);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_; }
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
            // The 100 ms limit is how soon an idle loop notices stop_.
            if (poll(&p, 1, 100) <= 0) continue;
            int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Handle(fd);
            close(fd);
        }
    }

    void Handle(int fd) {
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            // A client silent for two seconds is dropped unanswered and is not counted.
            if (poll(&p, 1, 2000) <= 0) return;
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, std::size_t(n));
        }
        ++requests_;
        // For "GET /a HTTP/1.1" start is 4 and the next space is at 6, which leaves "/a".
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Route route;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            auto it = routes_.find(path);
            if (it == routes_.end())
                route.status = "404 Not Found";
            else
                route = it->second;
            // The wait gives the mutex up, so Set() and Release() can still get in. The route was
            // copied before it, so a later Set() does not change this answer.
            if (route.held) wake_.wait(lock, [this] { return released_ || stop_.load(); });
        }
        if (route.endless) {
            Send(fd, "HTTP/1.1 " + route.status + "\r\nConnection: close\r\n" + route.headers + "\r\n");
            const std::string chunk(4096, ' ');
            while (!stop_ && Send(fd, chunk)) {
            }
            return;
        }
        Send(fd, "HTTP/1.1 " + route.status + "\r\nContent-Length: " + std::to_string(route.body.size()) +
                     "\r\nConnection: close\r\n" + route.headers + "\r\n" + route.body);
    }

    static bool Send(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // send may take a part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
            // has gone into an error instead of a SIGPIPE that would kill the test.
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += std::size_t(n);
        }
        return true;
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    std::map<std::string, Route> routes_;
    std::thread thread_;
};

}  // namespace fh::test
