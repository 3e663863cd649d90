#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fh {

class Settings;
struct CurlApi;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    double timeoutSeconds = 0;  // the whole exchange; 0 or less: the client's default
    long maxBodyBytes = 0;      // a smaller cap than the client's for this answer; 0 or less: the client's
};

enum class HttpOutcome {
    Ok,               // an answer arrived: see status (a 500 is an answer too)
    CouldNotConnect,  // no name, connection refused or unreachable, network switched off
    NoAnswer,         // connected, but no complete answer: timed out, or closed by the server
    TooLarge,         // the answer passed the size cap and was abandoned
    BadScheme,        // not http/https (or a redirect to another scheme); nothing was sent
    Failed,           // anything else: not HTTP, TLS not verified, too many redirects...
};

const char* HttpOutcomeName(HttpOutcome outcome);

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;       // the final HTTP status, 0 without an answer
    HttpHeaders headers;  // of the final answer, in order received
    std::string body;
    std::string error;  // a readable reason when outcome != Ok

    bool Ok() const { return outcome == HttpOutcome::Ok; }
    // The first header of that name, ignoring case; nullptr when absent.
    const std::string* Header(const std::string& name) const;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

struct HttpLimits {
    double timeoutSeconds = 10;        // default for requests that name none
    double connectTimeoutSeconds = 5;  // never more than the request's own timeout
    long maxBodyBytes = 1 << 20;
    long maxHeaderBytes = 64 << 10;
    int maxRedirects = 3;

    // "http_timeout_seconds", "http_connect_timeout_seconds", "http_max_body_bytes", "http_max_redirects".
    static HttpLimits FromSettings(const Settings& settings);
};

// The one HTTP client, on libcurl's multi interface: nothing blocks, no threads of its own. The
// runtime calls Poll() once a frame; every callback runs inside Poll(), never inside Request(),
// even for a request refused at once. A request's own headers go to its first host (scheme, host
// and port) only, never along a redirect to another; the log names a failed request's scheme and
// host, never its path, query, headers or body.
class HttpClient {
public:
    explicit HttpClient(HttpLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void Request(HttpRequest request, HttpCallback callback);
    // Moves the transfers on and runs the callbacks of those that ended.
    void Poll();
    // Waits up to `ms` milliseconds of real time for network activity (headless runs only); returns at
    // once when nothing is in flight or a callback is already due.
    void Wait(int ms);
    // Requests whose callback has not run yet.
    int InFlight() const;

    // Unreachable: new requests and those in flight end with CouldNotConnect.
    void SetReachable(bool reachable);
    bool Reachable() const { return reachable_; }

    const HttpLimits& Limits() const { return limits_; }

private:
    struct Transfer;
    void Finish(std::unique_ptr<Transfer> transfer, HttpResponse response);
    bool Launch(Transfer& transfer);
    bool FollowRedirect(Transfer& transfer, long status, const std::string& next, HttpResponse& failure);
    void SetUp();

    HttpLimits limits_;
    bool reachable_ = true;
    const CurlApi* curl_ = nullptr;  // libcurl, loaded by the first request
    void* multi_ = nullptr;          // CURLM*, made by the first request
    bool setUp_ = false;
    std::vector<std::unique_ptr<Transfer>> active_;
    std::vector<std::pair<HttpCallback, HttpResponse>> due_;
};

// True for "http://..." and "https://..." (scheme in any case).
bool IsHttpUrl(const std::string& url);

}  // namespace fh
