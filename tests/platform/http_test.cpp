#include "platform/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/settings.h"
#include "support/local_server.h"

namespace fh {
namespace {

constexpr long kCap = 4000;

// A tiny HTTP server on 127.0.0.1 that answers by path, one connection at a time.
class TestServer {
public:
    TestServer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 16) != 0) {
            ADD_FAILURE() << "cannot listen";
        }
        socklen_t len = sizeof addr;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        if (pipe(wake_) != 0) ADD_FAILURE() << "no pipe";
        thread_ = std::thread([this] { Loop(); });
    }
    ~TestServer() {
        stop_ = true;
        char b = 0;
        (void)!write(wake_[1], &b, 1);
        thread_.join();
        for (int fd : silent_) close(fd);
        close(listen_);
        close(wake_[0]);
        close(wake_[1]);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Connections() const { return connections_; }
    std::string LastRequest() {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    void Loop() {
        while (!stop_) {
            pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, 1000) <= 0 || !(fds[0].revents & POLLIN)) continue;
            int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            if (Handle(fd)) close(fd);
        }
    }

    // Reads one request; answers it. False when the connection is kept open unanswered.
    bool Handle(int fd) {
        std::string request;
        size_t bodyStart = std::string::npos;
        size_t length = 0;
        while (bodyStart == std::string::npos || request.size() < bodyStart + length) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) return true;
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
            request.append(buffer, size_t(n));
            if (bodyStart == std::string::npos &&
                (bodyStart = request.find("\r\n\r\n")) != std::string::npos) {
                bodyStart += 4;
                size_t at = request.find("Content-Length: ");
                if (at != std::string::npos && at < bodyStart) length = std::stoul(request.substr(at + 16));
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last_ = request;
        }
        const std::string method = request.substr(0, request.find(' '));
        const size_t pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);

        if (path == "/json") {
            Answer(fd, "200 OK", "Content-Type: application/json\r\n", R"({"count":3,"location":"IN"})");
        } else if (path == "/fail") {
            Answer(fd, "500 Internal Server Error", "", "oops");
        } else if (path == "/garbage") {
            Send(fd, "this is not an HTTP answer at all\r\n\r\nreally\r\n");
        } else if (path == "/silent") {
            silent_.push_back(fd);
            return false;
        } else if (path == "/hangup") {
            // closes without a word
        } else if (path == "/big") {
            Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(kCap * 3, 'b'));
        } else if (path == "/big-declared") {
            Answer(fd, "200 OK", "", std::string(kCap + 1, 'b'));
        } else if (path == "/exact") {
            Answer(fd, "200 OK", "", std::string(kCap, 'e'));
        } else if (path == "/echo") {
            Answer(fd, "201 Created", "X-Method: " + method + "\r\n", request.substr(bodyStart));
        } else if (path.rfind("/hop/", 0) == 0) {
            int left = std::stoi(path.substr(5));
            Answer(fd, "302 Found",
                   "Location: " + (left > 0 ? "/hop/" + std::to_string(left - 1) : "/json") + "\r\n", "");
        } else if (path == "/to-file") {
            Answer(fd, "302 Found", "Location: file:///etc/passwd\r\n", "");
        } else {
            Answer(fd, "404 Not Found", "", "no");
        }
        return true;
    }

    static void Send(int fd, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client gave up
            sent += size_t(n);
        }
    }
    static void Answer(int fd, const std::string& status, const std::string& headers,
                       const std::string& body) {
        Send(fd, "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body);
    }

    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::vector<int> silent_;
    std::mutex mutex_;
    std::string last_;
    std::thread thread_;
};

class Http : public ::testing::Test {
protected:
    static HttpLimits TestLimits() {
        HttpLimits limits;
        limits.timeoutSeconds = 3;
        limits.maxBodyBytes = kCap;
        return limits;
    }

    // Polls as the frame loop would until every callback ran (or a generous guard passes).
    void Drain() {
        auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client_.InFlight() > 0 && std::chrono::steady_clock::now() < guard) {
            client_.Wait(20);
            client_.Poll();
        }
        ASSERT_EQ(client_.InFlight(), 0);
    }

    HttpResponse Fetch(HttpRequest request) {
        HttpResponse result;
        int calls = 0;
        client_.Request(std::move(request), [&](const HttpResponse& r) {
            result = r;
            ++calls;
        });
        Drain();
        EXPECT_EQ(calls, 1);
        return result;
    }
    HttpResponse Get(const std::string& url, double timeout = 0) {
        return Fetch({"GET", url, {}, "", timeout});
    }

    TestServer server_;
    HttpClient client_{TestLimits()};
};

TEST_F(Http, AnswersCarryStatusHeadersAndBody) {
    HttpResponse ok = Get(server_.Url("/json"));
    ASSERT_EQ(ok.outcome, HttpOutcome::Ok) << ok.error;
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"count":3,"location":"IN"})");
    ASSERT_NE(ok.Header("content-type"), nullptr);
    EXPECT_EQ(*ok.Header("content-type"), "application/json");

    HttpResponse fail = Get(server_.Url("/fail"));
    EXPECT_EQ(fail.outcome, HttpOutcome::Ok);  // the server answered; the status says how
    EXPECT_EQ(fail.status, 500);
    EXPECT_EQ(fail.body, "oops");

    HttpResponse exact = Get(server_.Url("/exact"));
    EXPECT_EQ(exact.outcome, HttpOutcome::Ok);
    EXPECT_EQ(exact.body.size(), size_t(kCap));
}

TEST_F(Http, PostSendsMethodHeadersAndBody) {
    const std::string body = R"({"version":"1.0",)" + std::string(3000, ' ') + "}";
    HttpResponse r = Fetch({"post", server_.Url("/echo"), {{"Content-Type", "application/json"}}, body, 0});
    ASSERT_EQ(r.outcome, HttpOutcome::Ok) << r.error;
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(*r.Header("X-Method"), "POST");
    EXPECT_EQ(r.body, body);
    EXPECT_NE(server_.LastRequest().find("Content-Type: application/json\r\n"), std::string::npos);

    HttpResponse put = Fetch({"PUT", server_.Url("/echo"), {}, "x=1", 0});
    EXPECT_EQ(*put.Header("X-Method"), "PUT");
    EXPECT_EQ(put.body, "x=1");

    // A header that would smuggle a second line is never sent.
    HttpResponse bad = Fetch({"GET", server_.Url("/echo"), {{"X-A", "1\r\nX-B: 2"}}, "", 0});
    EXPECT_EQ(bad.outcome, HttpOutcome::Failed);
}

TEST_F(Http, FailuresAreToldApart) {
    // A bound port nobody listens on refuses connections.
    int closed = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(closed, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(closed, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    const struct {
        std::string url;
        double timeout;
        HttpOutcome expected;
    } cases[] = {
        {refusedUrl, 0, HttpOutcome::CouldNotConnect},
        {server_.Url("/silent"), 0.5, HttpOutcome::NoAnswer},
        {server_.Url("/hangup"), 0, HttpOutcome::NoAnswer},
        {server_.Url("/garbage"), 0, HttpOutcome::Failed},
        {server_.Url("/big"), 0, HttpOutcome::TooLarge},
        {server_.Url("/big-declared"), 0, HttpOutcome::TooLarge},
        {"file:///etc/passwd", 0, HttpOutcome::BadScheme},
        {"ftp://127.0.0.1/x", 0, HttpOutcome::BadScheme},
        {"127.0.0.1/json", 0, HttpOutcome::BadScheme},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpResponse r = Get(c.url, c.timeout);
        EXPECT_EQ(r.outcome, c.expected) << HttpOutcomeName(r.outcome) << ": " << r.error;
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.empty());
        EXPECT_FALSE(r.error.empty());
    }
    close(closed);
}

TEST_F(Http, ARequestMayCapItsAnswerBelowTheClientsCapButNotAbove) {
    const struct {
        long cap;
        HttpOutcome expected;
    } cases[] = {{kCap - 1, HttpOutcome::TooLarge},
                 {kCap, HttpOutcome::Ok},
                 {kCap * 10, HttpOutcome::Ok},
                 {0, HttpOutcome::Ok}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        HttpRequest request{"GET", server_.Url("/exact"), {}, "", 0};
        request.maxBodyBytes = c.cap;
        EXPECT_EQ(Fetch(request).outcome, c.expected);
    }
    HttpRequest endless{"GET", server_.Url("/big"), {}, "", 0};
    endless.maxBodyBytes = kCap * 10;  // never more than the client allows
    EXPECT_EQ(Fetch(endless).outcome, HttpOutcome::TooLarge);
}

TEST_F(Http, FollowsAFewRedirectsOnlyToWebAddresses) {
    HttpResponse three = Get(server_.Url("/hop/2"));  // hop/2 -> hop/1 -> hop/0 -> json
    ASSERT_EQ(three.outcome, HttpOutcome::Ok) << three.error;
    EXPECT_EQ(three.status, 200);
    EXPECT_EQ(three.body, R"({"count":3,"location":"IN"})");
    EXPECT_EQ(three.Header("Location"), nullptr);  // only the final answer's headers

    EXPECT_EQ(Get(server_.Url("/hop/3")).outcome, HttpOutcome::Failed);  // a fourth redirect
    EXPECT_EQ(Get(server_.Url("/to-file")).outcome, HttpOutcome::BadScheme);
}

// Our headers go to the host the request names; a redirect elsewhere carries none of them, while
// one on the same host keeps them. The method and body follow the redirect's kind.
TEST_F(Http, ARedirectToAnotherHostCarriesNoneOfOurHeaders) {
    test::LocalServer first, other;
    const HttpHeaders ours = {{"X-App-Key", "quellmarch"}, {"Content-Type", "application/json"}};
    const struct {
        std::string status;
        std::string method;
        std::string to;  // the Location, on the first server
        bool sameHost;
        std::string landedMethod;
        std::string landedBody;
    } cases[] = {
        {"302 Found", "GET", other.Url("/land"), false, "GET", ""},
        {"302 Found", "POST", other.Url("/land"), false, "GET", ""},
        {"303 See Other", "POST", other.Url("/land"), false, "GET", ""},
        {"307 Temporary Redirect", "POST", other.Url("/land"), false, "POST", R"({"a":1})"},
        {"308 Permanent Redirect", "POST", other.Url("/land"), false, "POST", R"({"a":1})"},
        // Another name for the same machine is another host too.
        {"307 Temporary Redirect", "POST", "http://localhost:" + std::to_string(first.Port()) + "/land",
         false, "POST", R"({"a":1})"},
        {"307 Temporary Redirect", "POST", "/land", true, "POST", R"({"a":1})"},
        {"301 Moved Permanently", "GET", first.Url("/land"), true, "GET", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status + " " + c.method + " to " + c.to);
        first.Set("/start", test::LocalServer::Answer("", c.status, "Location: " + c.to + "\r\n"));
        first.Set("/land", test::LocalServer::Answer("landed"));
        other.Set("/land", test::LocalServer::Answer("landed"));
        const int before = first.Requests() + other.Requests();
        HttpResponse r = Fetch({c.method, first.Url("/start"), ours, R"({"a":1})", 0});
        ASSERT_EQ(r.outcome, HttpOutcome::Ok) << r.error;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "landed");
        ASSERT_EQ(first.Requests() + other.Requests(), before + 2);

        std::vector<test::LocalServer::Request> atFirst = first.Received();
        const auto asked =
            std::find_if(atFirst.rbegin(), atFirst.rend(),
                         [](const test::LocalServer::Request& q) { return q.path == "/start"; });
        ASSERT_NE(asked, atFirst.rend());
        EXPECT_TRUE(asked->HasHeader("X-App-Key: quellmarch\r\n")) << asked->headers;
        const bool onOther = c.to.rfind(other.Base(), 0) == 0;
        const test::LocalServer::Request landed = onOther ? other.Received().back() : atFirst.back();
        EXPECT_EQ(landed.path, "/land");
        EXPECT_EQ(landed.method, c.landedMethod);
        EXPECT_EQ(landed.body, c.landedBody);
        EXPECT_EQ(landed.HasHeader("X-App-Key"), c.sameHost) << landed.headers;
        EXPECT_EQ(landed.HasHeader("application/json"), c.sameHost) << landed.headers;
    }
}

TEST_F(Http, ALoggedFailureNamesTheSchemeAndHostOnly) {
    test::LocalServer server;
    server.Set("/loop", test::LocalServer::Redirect("/loop?key=quellmarch"));
    server.Set("/away", test::LocalServer::Redirect("ftp://127.0.0.1/secret-path"));
    server.Set("/quiet", test::LocalServer::Silent());
    const std::string userPart = "http://someone:hunter2@127.0.0.1:" + std::to_string(server.Port());
    const std::string requests[] = {
        server.Url("/loop?key=quellmarch"), server.Url("/away?key=quellmarch"),
        userPart + "/quiet?key=quellmarch", "http://127.0.0.1:1/refused/quellmarch?where[os]=Android",
        "file:///etc/quellmarch",
    };
    for (const std::string& url : requests) {
        SCOPED_TRACE(url);
        testing::internal::CaptureStderr();
        HttpResponse r = Fetch({"POST", url, {{"X-App-Key", "hunter2"}}, R"({"body":"hunter2"})", 0.5});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.Ok() && r.status == 200);
        EXPECT_NE(log.find("http: "), std::string::npos) << log;
        for (const char* secret :
             {"quellmarch", "hunter2", "someone", "/loop", "/away", "secret-path", "where["})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in " << log;
        EXPECT_EQ(r.error.find("quellmarch"), std::string::npos) << r.error;
    }
    testing::internal::CaptureStderr();
    Fetch({"GET", server.Url("/quiet"), {}, "", 0.3});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("http: GET " + server.Base() + ": "),
              std::string::npos);
}

TEST_F(Http, CallbacksRunInPollOnlyAndMayStartTheNextRequest) {
    std::vector<std::string> order;
    client_.Request({"GET", "file:///etc/passwd", {}, "", 0},
                    [&](const HttpResponse&) { order.push_back("refused"); });
    client_.Request({"GET", server_.Url("/json"), {}, "", 0}, [&](const HttpResponse& first) {
        order.push_back("first " + std::to_string(first.status));
        client_.Request({"GET", server_.Url("/fail"), {}, "", 0}, [&](const HttpResponse& second) {
            order.push_back("second " + std::to_string(second.status));
        });
    });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(client_.InFlight(), 2);
    Drain();
    EXPECT_EQ(order, (std::vector<std::string>{"refused", "first 200", "second 500"}));
}

TEST_F(Http, UnreachableNetworkFailsAtOnceWithoutConnecting) {
    std::vector<HttpOutcome> outcomes;
    client_.Request({"GET", server_.Url("/silent"), {}, "", 0},
                    [&](const HttpResponse& r) { outcomes.push_back(r.outcome); });
    client_.Poll();
    client_.SetReachable(false);
    client_.Request({"GET", server_.Url("/json"), {}, "", 0},
                    [&](const HttpResponse& r) { outcomes.push_back(r.outcome); });
    client_.Poll();
    EXPECT_EQ(outcomes,
              (std::vector<HttpOutcome>{HttpOutcome::CouldNotConnect, HttpOutcome::CouldNotConnect}));
    EXPECT_EQ(client_.InFlight(), 0);
    EXPECT_LE(server_.Connections(), 1);  // at most the first one got as far as connecting

    client_.SetReachable(true);
    EXPECT_EQ(Get(server_.Url("/json")).status, 200);
}

TEST(HttpLimits, ComeFromSettings) {
    Settings s(nlohmann::json{{"http_timeout_seconds", 2.5},
                              {"http_connect_timeout_seconds", 1.0},
                              {"http_max_body_bytes", 777},
                              {"http_max_redirects", 1}});
    HttpLimits limits = HttpLimits::FromSettings(s);
    EXPECT_DOUBLE_EQ(limits.timeoutSeconds, 2.5);
    EXPECT_DOUBLE_EQ(limits.connectTimeoutSeconds, 1.0);
    EXPECT_EQ(limits.maxBodyBytes, 777);
    EXPECT_EQ(limits.maxRedirects, 1);
    EXPECT_EQ(HttpLimits::FromSettings(Settings()).maxRedirects, 3);
}

}  // namespace
}  // namespace fh
