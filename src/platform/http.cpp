/*
 * Runs web requests without blocking the caller, on one libcurl multi handle that is driven from
 * Poll(). Request() checks a request and starts it; Poll() moves the transfers on, sorts the
 * finished ones into outcomes, follows redirects hop by hop and then runs the callbacks. Results,
 * refusals included, pass through the due_ queue, so a callback does not run inside Request().
 * SetReachable(false) ends what is in flight through the same queue. Nothing here takes a lock, so
 * calls on one client must not overlap between threads.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/log.h"
#include "platform/settings.h"
#include "platform/shared_library.h"

namespace fh {

// The part of libcurl the client uses, bound at the first request: linked, libcurl and its TLS,
// LDAP and Kerberos libraries would load at every start for requests that may never be made.
struct CurlApi {
    // Each type is taken from curl.h with decltype, so the header is needed to build although the
    // library is only looked up at run time.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
};

namespace {

// libcurl's functions once it is loaded and set up, or nullptr (the reason logged once).
const CurlApi* LoadCurl() {
    // The initialiser runs once, and its result is kept whether good or bad: after a failure later
    // calls return nullptr without another attempt. The library object is static as well, because
    // the table's pointers are only valid while it stays loaded.
    static const CurlApi* const api = []() -> const CurlApi* {
        static SharedLibrary library({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"});
        static CurlApi table;
        // The chain stops at the first function that is missing. A partly filled table is not
        // handed out, so whoever holds a CurlApi may call any entry without a null check.
        const bool bound = library.Bind(table.globalInit, "curl_global_init") &&
                           library.Bind(table.easyInit, "curl_easy_init") &&
                           library.Bind(table.easyCleanup, "curl_easy_cleanup") &&
                           library.Bind(table.easySetopt, "curl_easy_setopt") &&
                           library.Bind(table.easyGetinfo, "curl_easy_getinfo") &&
                           library.Bind(table.easyStrerror, "curl_easy_strerror") &&
                           library.Bind(table.slistAppend, "curl_slist_append") &&
                           library.Bind(table.slistFreeAll, "curl_slist_free_all") &&
                           library.Bind(table.multiInit, "curl_multi_init") &&
                           library.Bind(table.multiCleanup, "curl_multi_cleanup") &&
                           library.Bind(table.multiAddHandle, "curl_multi_add_handle") &&
                           library.Bind(table.multiRemoveHandle, "curl_multi_remove_handle") &&
                           library.Bind(table.multiPerform, "curl_multi_perform") &&
                           library.Bind(table.multiInfoRead, "curl_multi_info_read") &&
                           library.Bind(table.multiPoll, "curl_multi_poll");
        if (!bound) {
            LogError("http: libcurl cannot be loaded (" + library.Error() + ")");
            return nullptr;
        }
        if (table.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            LogError("http: libcurl cannot be set up");
            return nullptr;
        }
        return &table;
    }();
    return api;
}

// The casts to unsigned char matter: std::tolower is undefined for the negative values a plain
// char may hold.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(std::string s) {
    auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && space(s[i])) ++i;
    return s.substr(i);
}

// The characters HTTP allows in a method or a header name. A space, a colon or a line break in
// either would change how the request is split into its parts.
bool IsToken(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (!std::isalnum(c) && std::string_view("!#$%&'*+-.^_`|~").find(char(c)) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// A line break inside a header value would start a new header line, and a zero byte would cut the
// text short where it is passed on as a C string.
bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos || s.find('\0') != std::string::npos;
}

// "scheme://host:port" of a web address, lower-cased, the port always written; the user part
// dropped. Empty for anything else.
std::string OriginOf(const std::string& url) {
    if (!IsHttpUrl(url)) return "";
    const size_t colon = url.find("://");
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const size_t start = colon + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Cut at the last '@', so that what remains is the host even when the user part holds an '@'
    // itself.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::transform(authority.begin(), authority.end(), authority.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // An IPv6 host has colons of its own inside its brackets: in "[::1]" the last colon is no port
    // separator, in "[::1]:8080" it is, because it comes after the bracket.
    const size_t bracket = authority.rfind(']');
    const size_t portColon = authority.rfind(':');
    const bool hasPort =
        portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket);
    if (!hasPort) authority += scheme == "https" ? ":443" : ":80";
    return scheme + "://" + authority;
}

// What a log line may say of an address: its scheme and host. The path and query (which may hold
// a key) and any user part stay out of the log.
std::string LoggedAddress(const std::string& url) {
    if (IsHttpUrl(url)) {
        std::string origin = OriginOf(url);
        const bool https = origin.rfind("https://", 0) == 0;
        const std::string defaultPort = https ? ":443" : ":80";
        if (origin.size() > defaultPort.size() &&
            origin.compare(origin.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
            origin.resize(origin.size() - defaultPort.size());
        return origin;
    }
    const size_t colon = url.find(':');
    const bool scheme = colon != std::string::npos && colon > 0 &&
                        std::all_of(url.begin(), url.begin() + long(colon), [](unsigned char c) {
                            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                        });
    return scheme ? url.substr(0, colon + 1) + " address" : "an address without a scheme";
}

// libcurl's own error text without the parts of `url` after its host, should it quote them.
std::string WithoutPath(std::string detail, const std::string& url) {
    const size_t colon = url.find("://");
    // Without "://" the whole text is treated as path and hidden; with a host and nothing after it
    // there is nothing to hide.
    const size_t pathStart = colon == std::string::npos ? 0 : url.find_first_of("/?#", colon + 3);
    if (pathStart == std::string::npos) return detail;
    // The full address goes first. Were the path replaced before it, the full address would no
    // longer be found in the text.
    for (const std::string& part : {url, url.substr(pathStart)}) {
        // A path of just "/" is skipped, or every slash in the message would turn into dots.
        if (part.size() < 2) continue;
        for (size_t at = detail.find(part); at != std::string::npos; at = detail.find(part, at))
            detail.replace(at, part.size(), "...");
    }
    return detail;
}

// Other 3xx answers, such as 304, are not followed and reach the caller like any other answer.
bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResponse Failure(HttpOutcome outcome, std::string error) {
    HttpResponse r;
    r.outcome = outcome;
    r.error = std::move(error);
    return r;
}

}  // namespace

const char* HttpOutcomeName(HttpOutcome outcome) {
    switch (outcome) {
        case HttpOutcome::Ok:
            return "ok";
        case HttpOutcome::CouldNotConnect:
            return "could not connect";
        case HttpOutcome::NoAnswer:
            return "no answer";
        case HttpOutcome::TooLarge:
            return "answer too large";
        case HttpOutcome::BadScheme:
            return "not an http or https address";
        case HttpOutcome::Failed:
            return "failed";
    }
    // The switch has no default, so a compiler can warn when a new outcome is left out of it; this
    // line serves a value outside the enumeration.
    return "failed";
}

// Names are compared without regard to case, and the first match wins when a header is repeated.
// The pointer leads into this response, so it is valid only while the response and its header list
// are left unchanged.
const std::string* HttpResponse::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCase(key, name)) return &value;
    }
    return nullptr;
}

// Looks at the scheme alone, in either case; whether a usable host follows is left to libcurl.
bool IsHttpUrl(const std::string& url) {
    size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    return EqualsIgnoreCase(scheme, "http") || EqualsIgnoreCase(scheme, "https");
}

// Each built-in limit is passed along as the fallback for its setting. The limit on header bytes
// has no setting here and keeps its built-in value.
HttpLimits HttpLimits::FromSettings(const Settings& settings) {
    HttpLimits limits;
    limits.timeoutSeconds = settings.GetDouble("http_timeout_seconds", limits.timeoutSeconds);
    limits.connectTimeoutSeconds =
        settings.GetDouble("http_connect_timeout_seconds", limits.connectTimeoutSeconds);
    limits.maxBodyBytes = settings.GetInt("http_max_body_bytes", int(limits.maxBodyBytes));
    limits.maxRedirects = settings.GetInt("http_max_redirects", limits.maxRedirects);
    return limits;
}

// One request from Request() to Finish(), with all its redirects. It lives behind a unique_ptr
// because libcurl is given its address and that of its error buffer: the pointer may change owner,
// but the object must not move while the handle exists.
struct HttpClient::Transfer {
    explicit Transfer(const CurlApi& api) : curl(api) {}
    const CurlApi& curl;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpCallback callback;
    // The request as it stands at this hop: redirects change the address, and may change the
    // method and drop the body.
    std::string method;
    std::string url;
    HttpHeaders headers;
    std::string requestBody;  // libcurl reads it in place
    std::string origin;       // of the first address: our headers go to it only
    // Set once, in Request(), and not renewed by redirects. On the steady clock a change of the
    // system time cannot shorten or stretch it.
    std::chrono::steady_clock::time_point deadline;
    int hops = 0;
    HttpResponse response;
    long maxBody = 0;
    long maxHeaders = 0;
    // Counts status lines and the headers of interim answers too, and starts from zero at each
    // hop.
    long headerBytes = 0;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() { Release(); }
    // The handle must be out of the multi handle before this is called. It is cleaned up before
    // the header list and the request body go, since libcurl uses both in place.
    void Release() {
        if (easy) curl.easyCleanup(easy);
        easy = nullptr;
        curl.slistFreeAll(headerList);
        headerList = nullptr;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        // A body of exactly `maxBody` bytes still passes: with a limit of 100 and 90 bytes held, a
        // piece of 10 is taken and one of 11 ends the transfer. The flag lets Classify() tell this
        // from other write errors.
        if (long(t->response.body.size() + n) > t->maxBody) {
            t->tooLarge = true;
            return 0;  // makes libcurl abandon the transfer
        }
        t->response.body.append(data, n);
        return n;
    }

    // libcurl calls this once for each complete header line, the status line and the closing blank
    // line included; the blank one has no colon and is dropped.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        t->headerBytes += long(n);
        if (t->headerBytes > t->maxHeaders) {
            t->tooLarge = true;
            return 0;
        }
        std::string line(data, n);
        if (line.rfind("HTTP/", 0) == 0) {
            t->response.headers.clear();  // a new answer (after "100 Continue"): keep the final one's only
        } else if (size_t colon = line.find(':'); colon != std::string::npos) {
            // Split at the first colon only, so a value with colons in it, such as a web address,
            // stays whole.
            t->response.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        return n;
    }
};

HttpClient::HttpClient(HttpLimits limits) : limits_(limits) {}

void HttpClient::SetUp() {
    // At the first request, not at start-up: libcurl's TLS set-up costs milliseconds and megabytes.
    if (setUp_) return;
    // Set before the attempt, so a failed set-up is neither repeated nor logged again; later
    // requests are turned away by the check of multi_ in Request().
    setUp_ = true;
    curl_ = LoadCurl();
    multi_ = curl_ ? curl_->multiInit() : nullptr;
    if (!multi_) LogError("http: cannot set up libcurl; every request will fail");
}

HttpClient::~HttpClient() {
    // Handles leave the multi handle before they are cleaned up, and the multi handle goes last.
    // An entry in active_ implies that curl_ and multi_ are set. The callbacks of unfinished and
    // undelivered requests are not called.
    for (auto& t : active_) curl_->multiRemoveHandle(multi_, t->easy);
    active_.clear();
    if (multi_) curl_->multiCleanup(multi_);
}

int HttpClient::InFlight() const {
    // Results waiting in due_ count as well, so a caller that polls until this is zero has also
    // had their callbacks run.
    return int(active_.size() + due_.size());
}

void HttpClient::Request(HttpRequest request, HttpCallback callback) {
    // Moves the callback away, so each use has to leave Request() at once. The caller hears of the
    // refusal at the next Poll(), just as it would of a network failure.
    auto refuse = [&](HttpOutcome outcome, std::string error) {
        LogWarning("http: " + request.method + " " + LoggedAddress(request.url) + ": " + error);
        due_.emplace_back(std::move(callback), Failure(outcome, std::move(error)));
    };
    if (!IsHttpUrl(request.url))
        return refuse(HttpOutcome::BadScheme, "only http and https addresses are allowed");
    if (!reachable_)
        return refuse(HttpOutcome::CouldNotConnect, "could not connect: the network is unreachable");
    std::string method = request.method.empty() ? "GET" : request.method;
    // Launch() and FollowRedirect() compare the method with upper-case names, so "post" has to
    // become "POST" here.
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (!IsToken(method) || HasLineBreak(request.url))
        return refuse(HttpOutcome::Failed, "malformed request");
    for (const auto& [name, value] : request.headers) {
        if (!IsToken(name) || HasLineBreak(value))
            return refuse(HttpOutcome::Failed, "malformed header " + name);
    }
    // Comes after the checks, so a request that is refused for its form does not load libcurl.
    SetUp();
    if (!multi_) return refuse(HttpOutcome::Failed, "no HTTP client");

    auto t = std::make_unique<Transfer>(*curl_);
    // The method and address are copied, not moved, because `refuse` still logs them if the launch
    // fails.
    t->method = method;
    t->url = request.url;
    t->origin = OriginOf(request.url);
    t->headers = std::move(request.headers);
    t->requestBody = std::move(request.body);
    t->maxBody = std::max(0L, limits_.maxBodyBytes);
    // A request can lower the limit but not raise it: under a limit of 1000, asking for 200 gives
    // 200 and asking for 5000 gives 1000.
    if (request.maxBodyBytes > 0) t->maxBody = std::min(t->maxBody, request.maxBodyBytes);
    t->maxHeaders = std::max(1024L, limits_.maxHeaderBytes);
    const double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : limits_.timeoutSeconds;
    // Seconds become whole milliseconds, 2.5 giving 2500. The minimum of 1 matters, since libcurl
    // takes a timeout of 0 to mean none.
    t->deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(1L, long(timeout * 1000)));
    if (!Launch(*t)) return refuse(HttpOutcome::Failed, "cannot start the request");
    // Handed over only after Launch() has succeeded; until then `refuse` needs the callback.
    t->callback = std::move(callback);
    active_.push_back(std::move(t));
}

// Starts the transfer's current hop on a new handle, for the first address and for each redirect
// alike. What the last hop received is discarded, while the deadline, hop count and callback carry
// on. On false the caller still owns the transfer and has to report the failure.
bool HttpClient::Launch(Transfer& t) {
    t.Release();
    t.easy = curl_->easyInit();
    if (!t.easy) return false;
    t.response = HttpResponse{};
    t.headerBytes = 0;
    t.tooLarge = false;
    t.errorBuffer[0] = '\0';

    // The whole exchange, every hop of it, ends by the request's deadline.
    const long timeoutMs = std::max(1L, long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 t.deadline - std::chrono::steady_clock::now())
                                                 .count()));
    // Connecting may not take longer than the time left: with a connect limit of 10 s and 3 s to
    // the deadline, it gets 3000 ms.
    const long connectMs = std::clamp(long(limits_.connectTimeoutSeconds * 1000), 1L, timeoutMs);

    CURL* e = t.easy;
    curl_->easySetopt(e, CURLOPT_URL, t.url.c_str());
    curl_->easySetopt(e, CURLOPT_PRIVATE, &t);
    curl_->easySetopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    // Keeps libcurl from using signals for its timeouts, as those would act on the whole process.
    curl_->easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_->easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, so that our headers go to the first host only:
    // libcurl would send them all to wherever the server points, and strips Authorization alone.
    curl_->easySetopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_->easySetopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate be issued for the very host contacted; the option
    // above checks that its chain leads to a trusted issuer.
    curl_->easySetopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_->easySetopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_->easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // Ends a transfer early when the server announces a length over the limit. OnBody() covers
    // answers that announce none.
    curl_->easySetopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxBody));
    curl_->easySetopt(e, CURLOPT_ACCEPT_ENCODING, "");
    // A local test server is never reached through a proxy from the environment.
    curl_->easySetopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_->easySetopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_->easySetopt(e, CURLOPT_WRITEDATA, &t);
    curl_->easySetopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_->easySetopt(e, CURLOPT_HEADERDATA, &t);

    if (t.method == "GET") {
        curl_->easySetopt(e, CURLOPT_HTTPGET, 1L);
    } else if (t.method == "HEAD") {
        // A HEAD answer may announce a length but brings no body; without this libcurl would wait
        // for one.
        curl_->easySetopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // libcurl does not copy the body, so `requestBody` must stay unchanged while this handle
        // is in use. The size is given separately so that a body may contain zero bytes. A body
        // supplied with GET or HEAD is not sent.
        curl_->easySetopt(e, CURLOPT_POSTFIELDS, t.requestBody.data());
        curl_->easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.requestBody.size()));
        // Changes only the method's name, so PUT, DELETE and the rest are sent the way a POST is,
        // body included.
        if (t.method != "POST") curl_->easySetopt(e, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }

    // Without this libcurl holds a large POST back for a second waiting for "100 Continue".
    t.headerList = curl_->slistAppend(t.headerList, "Expect:");
    // Scheme and port are part of the comparison: a redirect from http to https on the same host
    // already counts as another origin and goes without the caller's headers. The headers stay in
    // the transfer, so a later hop back to the first origin carries them again.
    if (OriginOf(t.url) == t.origin) {
        for (const auto& [name, value] : t.headers)
            t.headerList = curl_->slistAppend(t.headerList, (name + ": " + value).c_str());
    }
    curl_->easySetopt(e, CURLOPT_HTTPHEADER, t.headerList);
    return curl_->multiAddHandle(multi_, e) == CURLM_OK;
}

namespace {

// Turns libcurl's result into an outcome, and has to run while the handle still exists. Ok means
// that an answer arrived in full, whatever its status, so a 404 is Ok here. Headers and body are
// left for Poll() to fill in.
HttpResponse Classify(const CurlApi& curl, CURL* e, CURLcode code, bool tooLarge, const char* errorBuffer) {
    long status = 0;
    curl.easyGetinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // The buffer's text is specific to this transfer; the general text for the code is used when
    // the buffer is empty.
    std::string detail = errorBuffer && errorBuffer[0] ? errorBuffer : curl.easyStrerror(code);
    if (code == CURLE_OK) {
        HttpResponse r;
        r.outcome = HttpOutcome::Ok;
        r.status = int(status);
        return r;
    }
    // Tested before the code itself: a transfer stopped by OnBody() or OnHeader() ends with a
    // write error, which the switch would report as a plain failure.
    if (tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return Failure(HttpOutcome::TooLarge, "answer too large");
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return Failure(HttpOutcome::CouldNotConnect, "could not connect: " + detail);
        case CURLE_OPERATION_TIMEDOUT: {
            // A timeout is split by how far it got. A connect time of zero means that no
            // connection came about; otherwise the server was reached but did not finish in time.
            curl_off_t connectUs = 0;
            curl.easyGetinfo(e, CURLINFO_CONNECT_TIME_T, &connectUs);
            if (connectUs <= 0) return Failure(HttpOutcome::CouldNotConnect, "could not connect: " + detail);
            return Failure(HttpOutcome::NoAnswer, "connected, no answer: " + detail);
        }
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
            return Failure(HttpOutcome::NoAnswer, "connected, no answer: " + detail);
        default:
            return Failure(HttpOutcome::Failed, detail);
    }
}

}  // namespace

// Ends a transfer whose handle is already out of the multi handle, and frees it on return. The
// error text is shortened before it is logged or handed to the caller, as libcurl may quote the
// address in it.
void HttpClient::Finish(std::unique_ptr<Transfer> t, HttpResponse response) {
    if (!response.Ok()) {
        response.error = WithoutPath(std::move(response.error), t->url);
        LogWarning("http: " + t->method + " " + LoggedAddress(t->url) + ": " + response.error);
    }
    due_.emplace_back(std::move(t->callback), std::move(response));
}

// The next hop of a transfer whose answer sent it elsewhere; false when it ends here with `failure`.
bool HttpClient::FollowRedirect(Transfer& t, long status, const std::string& next, HttpResponse& failure) {
    // With a limit of 5, five redirects are followed and the sixth fails. A limit of 0 does not
    // get here: Poll() then returns the redirect answer itself.
    if (t.hops >= limits_.maxRedirects) {
        failure = Failure(HttpOutcome::Failed, "too many redirects");
        return false;
    }
    if (!IsHttpUrl(next) || HasLineBreak(next)) {
        failure = Failure(HttpOutcome::BadScheme, "redirect refused: not an http or https address");
        return false;
    }
    ++t.hops;
    t.url = next;
    // As browsers do: 303 asks for a GET, and so do 301 and 302 after a POST; 307 and 308 repeat.
    if ((status == 303 && t.method != "HEAD") || ((status == 301 || status == 302) && t.method == "POST")) {
        // A PUT becomes a GET after 303 but stays a PUT after 301 or 302. The change lasts, so a
        // 307 on a later hop repeats the GET and not the original method.
        t.method = "GET";
        t.requestBody.clear();
    }
    if (!Launch(t)) {
        failure = Failure(HttpOutcome::Failed, "cannot start the request");
        return false;
    }
    return true;
}

// Does one round of work without waiting for the network, and is the only place where callbacks
// run. It must be called regularly, since transfers advance only here.
void HttpClient::Poll() {
    if (multi_ && !active_.empty()) {
        int running = 0;
        curl_->multiPerform(multi_, &running);
        int left = 0;
        struct Hop {
            std::unique_ptr<Transfer> transfer;
            long status;
            std::string next;
        };
        std::vector<Hop> hops;
        while (CURLMsg* msg = curl_->multiInfoRead(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* e = msg->easy_handle;
            CURLcode code = msg->data.result;  // read before the handle is removed
            auto it =
                std::find_if(active_.begin(), active_.end(), [e](const auto& t) { return t->easy == e; });
            // The handle has to be taken out before the transfer is finished or launched again, as
            // both clean it up. `msg` is no longer valid after this call.
            curl_->multiRemoveHandle(multi_, e);
            if (it == active_.end()) continue;
            std::unique_ptr<Transfer> t = std::move(*it);
            active_.erase(it);
            HttpResponse response = Classify(*curl_, e, code, t->tooLarge, t->errorBuffer);
            if (response.Ok() && limits_.maxRedirects > 0 && IsRedirectStatus(response.status)) {
                char* location = nullptr;  // libcurl's resolution of the Location header
                curl_->easyGetinfo(e, CURLINFO_REDIRECT_URL, &location);
                if (location) {
                    // `location` belongs to the handle, which the next Launch() frees, so the hop
                    // keeps its own copy as a string.
                    hops.push_back({std::move(t), long(response.status), location});
                    continue;
                }
            }
            // Only a complete answer passes on what was received; the bytes of a broken one are
            // dropped with the transfer.
            if (response.Ok()) {
                response.headers = std::move(t->response.headers);
                response.body = std::move(t->response.body);
            }
            Finish(std::move(t), std::move(response));
        }
        // New hops start once libcurl's list of finished transfers has been read through.
        for (Hop& hop : hops) {
            HttpResponse failure;
            if (FollowRedirect(*hop.transfer, hop.status, hop.next, failure))
                active_.push_back(std::move(hop.transfer));
            else
                Finish(std::move(hop.transfer), std::move(failure));
        }
    }
    // Callbacks may start new requests; those wait for the next Poll().
    std::vector<std::pair<HttpCallback, HttpResponse>> due;
    // Emptying the member first also keeps the loop valid when a callback calls Request() and that
    // adds a refusal to due_.
    due.swap(due_);
    for (auto& [callback, response] : due) {
        if (callback) callback(response);
    }
}

void HttpClient::Wait(int ms) {
    // With a result already due there is nothing to wait for, since the next Poll() can deliver
    // it.
    if (!multi_ || active_.empty() || !due_.empty() || ms <= 0) return;
    // Sleeps until a transfer has something to do or `ms` have passed. It moves no data itself, so
    // a Poll() has to follow.
    curl_->multiPoll(multi_, nullptr, 0, ms, nullptr);
}

// While false, Request() turns new requests away. Going false also cuts off the running transfers,
// whose callbacks get their failure at the next Poll(); results already in due_ keep their
// outcome.
void HttpClient::SetReachable(bool reachable) {
    reachable_ = reachable;
    if (reachable) return;
    std::vector<std::unique_ptr<Transfer>> cut;
    cut.swap(active_);
    for (auto& t : cut) {
        curl_->multiRemoveHandle(multi_, t->easy);
        Finish(std::move(t),
               Failure(HttpOutcome::CouldNotConnect, "could not connect: the network is unreachable"));
    }
}

}  // namespace fh
