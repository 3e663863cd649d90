#pragma once
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics_service.h"
#include "platform/node.h"

namespace fh {

// The parameters an event's record gives: one text parameter per member, in member order, its value
// the member's JSON text (a text keeps its quotes: "Yes" is the five characters `"Yes"`). A missing
// record, one with no members, or anything but an object gives none.
std::vector<AnalyticsParameter> EventParameters(const nlohmann::ordered_json& obj);

// The game's side of analytics, alive for the whole run. It asks the service for its prerequisites
// at start-up and initialises it once they are there; events sent before that answer wait for it
// (at most kMaxHeld), so that the start-up's own events are not lost. Each event is listed for tools
// once its fate is known: delivered to the service, or dropped.
class AnalyticsManager : public Node {
public:
    static AnalyticsManager* Inst;
    static constexpr std::size_t kMaxHeld = 100;
    static constexpr double kSessionTimeoutSeconds = 30 * 60;

    AnalyticsManager(AnalyticsService& service, std::string productName, std::string userId);
    ~AnalyticsManager() override;

    // Asks the service to check its prerequisites; the answer comes on a later frame.
    void Start();
    // Sends the event `ename` with the members of `obj` as parameters (null: none). Dropped while the
    // device reaches no network, or once the service is known to be unavailable.
    void CustomeEvents(const std::string& ename, const nlohmann::ordered_json& obj = nullptr);

    bool IsInitialised() const { return isInitialised_; }
    bool CheckAnswered() const { return checked_; }
    std::size_t Held() const { return held_.size(); }

private:
    void OnDependencies(AnalyticsDependencyStatus status);
    void InitializeFirebase();
    void Deliver(const std::string& ename, const nlohmann::ordered_json& obj);
    static void Record(const std::string& ename, const nlohmann::ordered_json& obj, bool delivered);

    AnalyticsService& service_;
    std::string productName_, userId_;
    bool checked_ = false, isInitialised_ = false;
    AnalyticsDependencyStatus dependencyStatus_ = AnalyticsDependencyStatus::UnavailableOther;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> held_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fh
