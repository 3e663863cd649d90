#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/analytics_service.h"
#include "platform/node.h"
#include "services/analytics_log.h"

namespace fh {

class HttpClient;
class WallClock;

// How the desktop's prerequisite check answers: on the next frame, or (for tests) failing, or 5 s late.
enum class AnalyticsCheck { Answer, Fail, Late };

// The installation's random id, kept in `path`: read when it is there and well formed, else made
// and written (an atomic write). A run that cannot write it keeps the new one for itself.
std::string LoadInstallationId(const std::string& path);

// The analytics service on the desktop: every delivered event is a line of the log in the data
// folder. With an upload address, the unsent lines go to it as POST {"events":[...]} in batches of
// at most kBatch, one request at a time, once kBatchWaiting lines wait or the oldest has waited
// kBatchSeconds; only a 2xx answer counts them sent. A failure is tried again after 30, 60, then
// 120 s, kTriesPerRun times a run; what is left goes with the next run. Nothing waits at quit.
class DesktopAnalytics : public Node, public AnalyticsService {
public:
    static constexpr std::size_t kBatch = 50;
    static constexpr std::size_t kBatchWaiting = 20;
    static constexpr double kBatchSeconds = 30;
    static constexpr int kTriesPerRun = 5;
    static constexpr double kLateSeconds = 5;

    struct Config {
        std::string logPath, sentPath;
        std::string uploadUrl;  // empty: no uploads
        AnalyticsCheck check = AnalyticsCheck::Answer;
    };
    DesktopAnalytics(HttpClient& http, WallClock& clock, Config config);
    ~DesktopAnalytics() override;

    void CheckAndFixDependencies(std::function<void(AnalyticsDependencyStatus)> done) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override { collecting_ = enabled; }
    void SetUserProperty(const std::string& name, const std::string& value) override { props_[name] = value; }
    void SetUserId(const std::string& id) override { userId_ = id; }
    void SetSessionTimeout(double seconds) override { sessionTimeout_ = seconds; }
    void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) override;

    // Lets the uploads begin (the composition calls it after the lobby's first frame, so that
    // nothing of HTTP costs the start).
    void StartUploads();
    AnalyticsLog& Log() { return log_; }
    bool UploadsStopped() const { return failures_ >= kTriesPerRun; }
    std::size_t Waiting() const { return queue_.size(); }

private:
    struct Pending {
        nlohmann::ordered_json line;
        double since;  // the runtime's real seconds when it was written
    };
    void Kick();
    void WakeAt(double realTime);
    void Send();
    void OnAnswer(std::size_t count, std::int64_t lastSeq, bool ok, const std::string& why);
    std::string Session();

    HttpClient& http_;
    WallClock& clock_;
    Config config_;
    AnalyticsLog log_;
    bool collecting_ = false;
    std::map<std::string, std::string> props_;
    std::string userId_;
    double sessionTimeout_ = 30 * 60;
    std::string session_;
    std::optional<std::int64_t> lastEventAt_;
    std::optional<std::int64_t> firstSeqThisRun_;
    double firstWrittenAt_ = 0;

    bool uploading_ = false, inFlight_ = false;
    std::deque<Pending> queue_;
    int failures_ = 0;
    double retryAt_ = 0;
    std::optional<double> wakeAt_;
    std::uint64_t wakeGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fh
