/*
 * Records events in a local log and uploads them in batches. LogEvent appends to the log first and
 * queues the line only once uploads have begun; StartUploads queues what the log still holds
 * unsent. Kick alone decides whether to send now, wake later or do nothing, and it runs again
 * after each new line, wake and answer. Lines leave the queue only when the server has accepted
 * them, and one request at most is in flight.
 */
#include "services/analytics_desktop.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "base/random.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/task.h"
#include "platform/wallclock.h"

namespace fh {

namespace {
// Exactly 32 characters, digits or lower-case a to f; an upper-case letter makes the id
// unreadable.
bool IsInstallationId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

constexpr double kRetrySeconds[] = {30, 60, 120};
}  // namespace

// A kept id is returned without its line ending. A missing file brings a new id without a warning,
// a malformed one with it. If the new id cannot be written it still serves this run, and the next
// run makes another.
std::string LoadInstallationId(const std::string& path) {
    if (auto text = ReadFile(path, 256)) {
        std::string_view kept = *text;
        while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.remove_suffix(1);
        if (IsInstallationId(kept)) return std::string(kept);
        LogWarning("analytics: the installation id is unreadable; a new one is made");
    }
    const std::string id = EntropyHex(32);
    std::string line = id;
    line.push_back('\n');
    if (!WriteFileAtomic(path, line)) LogWarning("analytics: the installation id could not be kept");
    return id;
}

// The log takes its paths from `config_`, not from the parameter, which has been moved from by
// then; `config_` must therefore stay declared before `log_`.
DesktopAnalytics::DesktopAnalytics(HttpClient& http, WallClock& clock, Config config)
    : Node("DesktopAnalytics"),
      http_(http),
      clock_(clock),
      config_(std::move(config)),
      log_(config_.logPath, config_.sentPath) {}

DesktopAnalytics::~DesktopAnalytics() {
    *alive_ = false;
}

void DesktopAnalytics::CheckAndFixDependencies(std::function<void(AnalyticsDependencyStatus)> done) {
    // The check and callback are passed as arguments so that the coroutine keeps its own copies;
    // captures would die with the temporary lambda at the first wait. The answer comes after a
    // frame or a delay, never inside this call.
    StartCoroutine([](AnalyticsCheck check, std::function<void(AnalyticsDependencyStatus)> answer) -> Task {
        if (check == AnalyticsCheck::Late)
            co_await WaitRealtime(kLateSeconds);
        else
            co_await NextFrame();
        answer(check == AnalyticsCheck::Fail ? AnalyticsDependencyStatus::UnavailableOther
                                             : AnalyticsDependencyStatus::Available);
    }(config_.check, std::move(done)));
}

// The timeout measures silence, not length, as each call renews the last time. With a timeout of
// 30, events at 0, 20 and 40 share a session, and one at 71 begins another.
std::string DesktopAnalytics::Session() {
    const std::int64_t now = clock_.NowSeconds();
    if (session_.empty() || (lastEventAt_ && double(now - *lastEventAt_) > sessionTimeout_))
        session_ = EntropyHex(16);
    lastEventAt_ = now;
    return session_;
}

void DesktopAnalytics::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    // Leaves before Session is called, so events that are not collected do not prolong a session.
    if (!collecting_) return;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters) params[key] = value;
    nlohmann::ordered_json props = nlohmann::ordered_json::object();
    for (const auto& [key, value] : props_) props[key] = value;
    std::string time = clock_.Now();
    // Index 10 is the separator after the ten characters of the date; a shorter text is left as it
    // is.
    if (time.size() > 10) time[10] = 'T';  // ISO 8601, local time
    const nlohmann::ordered_json fields{{"time", time},   {"session", Session()}, {"user", userId_},
                                        {"props", props}, {"name", name},         {"params", params}};
    std::optional<nlohmann::ordered_json> line = log_.Append(fields);
    if (!line) {
        LogWarning("analytics: an event could not be written to the log");
        return;
    }
    const double now = Runtime::Get().RealTime();
    // Noted even before uploads begin, so that StartUploads can tell this run's lines from older
    // ones.
    if (!firstSeqThisRun_) {
        firstSeqThisRun_ = (*line)["seq"].get<std::int64_t>();
        firstWrittenAt_ = now;
    }
    if (!uploading_) return;  // the uploads read the file when they begin
    queue_.push_back({std::move(*line), now});
    Kick();
}

void DesktopAnalytics::StartUploads() {
    if (config_.uploadUrl.empty() || uploading_) return;
    uploading_ = true;
    // Lines of earlier runs have waited long enough; this run's wait from the first one written.
    for (nlohmann::ordered_json& line : log_.Unsent()) {
        const bool thisRun = firstSeqThisRun_ && line["seq"].get<std::int64_t>() >= *firstSeqThisRun_;
        queue_.push_back(
            {std::move(line), thisRun ? firstWrittenAt_ : -std::numeric_limits<double>::infinity()});
    }
    Kick();
}

// The order matters: a retry delay holds back even a full batch, and a batch goes out early only
// when enough lines wait; otherwise the age of the front line, the oldest, decides.
void DesktopAnalytics::Kick() {
    if (!uploading_ || inFlight_ || UploadsStopped() || queue_.empty()) return;
    Runtime& runtime = Runtime::Get();
    const double now = runtime.RealTime();
    if (now < retryAt_) return WakeAt(retryAt_);
    const double dueAt = queue_.front().since + kBatchSeconds;
    if (queue_.size() < kBatchWaiting && now < dueAt) return WakeAt(dueAt);
    // Offline, no try is spent: the lines wait for the network.
    if (!runtime.GetServices().device->IsReachable()) return WakeAt(now + kBatchSeconds);
    Send();
}

// Keeps one wake in force, the nearest. With one set for 100, a request for 130 is ignored, while
// one for 80 replaces it and the older task finds its generation outdated. Waking early does no
// harm, since Kick tests everything again.
void DesktopAnalytics::WakeAt(double realTime) {
    if (wakeAt_ && *wakeAt_ <= realTime) return;
    wakeAt_ = realTime;
    const std::uint64_t generation = ++wakeGeneration_;
    const double wait = std::max(0.0, realTime - Runtime::Get().RealTime());
    StartCoroutine([](DesktopAnalytics& self, double seconds, std::uint64_t mine) -> Task {
        co_await WaitRealtime(seconds);
        if (self.wakeGeneration_ != mine) co_return;  // a nearer wake took its place
        // Cleared before Kick, or WakeAt would take the wake that has just fired for a pending one
        // and schedule nothing.
        self.wakeAt_.reset();
        self.Kick();
    }(*this, wait, generation));
}

// Needs a queue that is not empty, which Kick has checked. The lines are copied, so a failed
// request leaves them queued for the next try.
void DesktopAnalytics::Send() {
    const std::size_t count = std::min(kBatch, queue_.size());
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < count; ++i) events.push_back(queue_[i].line);
    const std::int64_t lastSeq = queue_[count - 1].line["seq"].get<std::int64_t>();
    HttpRequest request;
    request.method = "POST";
    request.url = config_.uploadUrl;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = JsonText(nlohmann::ordered_json{{"events", events}});
    // Set before the request, so an answer delivered inside that call is not overwritten.
    inFlight_ = true;
    // The flag is held by the callback itself, so it can be read after this object is gone;
    // nothing else here may be touched before that test.
    http_.Request(std::move(request), [this, alive = alive_, count, lastSeq](const HttpResponse& response) {
        if (!*alive) return;
        const bool ok = response.Ok() && response.status >= 200 && response.status < 300;
        OnAnswer(
            count, lastSeq, ok,
            response.Ok() ? "HTTP " + std::to_string(response.status) : HttpOutcomeName(response.outcome));
    });
}

void DesktopAnalytics::OnAnswer(std::size_t count, std::int64_t lastSeq, bool ok, const std::string& why) {
    inFlight_ = false;
    if (ok) {
        if (!log_.MarkSent(lastSeq))
            LogWarning(
                "analytics: the record of sent events could not be written; the next run sends them again");
        // Events logged during the request joined at the back, so the first `count` lines are
        // still those sent. They go even when the record could not be written, so this run does
        // not send them twice.
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(std::min(count, queue_.size())));
        failures_ = 0;
        retryAt_ = 0;
    } else {
        ++failures_;
        if (UploadsStopped()) {
            LogWarning("analytics: upload failed: " + why + "; the events wait for the next run");
        } else {
            LogWarning("analytics: upload failed: " + why);
            // The first failure waits 30 seconds, the second 60, and the third or a later one 120.
            retryAt_ = Runtime::Get().RealTime() + kRetrySeconds[std::min(failures_, 3) - 1];
        }
    }
    // After a success this sends the next batch if it is due; after a failure it sets the wake for
    // the retry, unless uploads have stopped.
    Kick();
}

}  // namespace fh
