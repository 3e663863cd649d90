/*
 * Hands game events to the analytics service and notes with GS whether each was delivered. Start
 * asks for the prerequisites; the answer reaches OnDependencies, which either initialises the
 * service or leaves it unused for the run. CustomeEvents parks events in held_ until then, and
 * afterwards sends them straight to Deliver or, as dropped, to Record.
 */
#include "services/analytics_manager.h"

#include "core/gs.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace fh {

AnalyticsManager* AnalyticsManager::Inst = nullptr;

std::vector<AnalyticsParameter> EventParameters(const nlohmann::ordered_json& obj) {
    std::vector<AnalyticsParameter> parameters;
    if (!obj.is_object()) return parameters;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        parameters.emplace_back(it.key(), JsonText(it.value()));
    return parameters;
}

AnalyticsManager::AnalyticsManager(AnalyticsService& service, std::string productName, std::string userId)
    : Node("AnalyticsManager"),
      service_(service),
      productName_(std::move(productName)),
      userId_(std::move(userId)) {
    Inst = this;
}

AnalyticsManager::~AnalyticsManager() {
    *alive_ = false;
    // Cleared only while it still points here, so a newer instance that took Inst over stays
    // reachable.
    if (Inst == this) Inst = nullptr;
}

void AnalyticsManager::Start() {
    // The lambda shares the alive_ flag, which outlives the manager: an answer that comes after
    // the destructor reads false and touches no member.
    service_.CheckAndFixDependencies([this, alive = alive_](AnalyticsDependencyStatus status) {
        if (*alive) OnDependencies(status);
    });
}

void AnalyticsManager::OnDependencies(AnalyticsDependencyStatus status) {
    if (checked_) return;  // one answer a run
    checked_ = true;
    dependencyStatus_ = status;
    if (status == AnalyticsDependencyStatus::Available) {
        InitializeFirebase();
    } else {
        LogError(std::string("analytics: could not resolve all dependencies: ") +
                 AnalyticsDependencyStatusName(status));
    }
    // What waited for the answer goes out in the order it came, or is dropped with the service.
    auto held = std::exchange(held_, {});
    // Reachability is not asked again: these events passed that test when they were held.
    for (auto& [name, obj] : held) {
        if (isInitialised_)
            Deliver(name, obj);
        else
            Record(name, obj, false);
    }
}

void AnalyticsManager::InitializeFirebase() {
    LogInfo("Enabling data collection.");
    service_.SetAnalyticsCollectionEnabled(true);
    LogInfo("Set user properties.");
    service_.SetUserProperty(kUserPropertySignUpMethod, productName_);
    service_.SetUserId(userId_);
    service_.SetSessionTimeout(kSessionTimeoutSeconds);
    // Set last, so collection, user id and session timeout are in place before Deliver is used.
    isInitialised_ = true;
}

void AnalyticsManager::CustomeEvents(const std::string& ename, const nlohmann::ordered_json& obj) {
    const bool reachable = Runtime::Get().GetServices().device->IsReachable();
    // Being offline counts first: such an event is dropped even while the answer is pending, not
    // held.
    if (!reachable || (checked_ && !isInitialised_)) return Record(ename, obj, false);
    if (!checked_) {
        // When full, the newcomer is dropped and the 100 held earlier keep their places.
        if (held_.size() >= kMaxHeld) return Record(ename, obj, false);
        held_.emplace_back(ename, obj);
        return;
    }
    Deliver(ename, obj);
}

void AnalyticsManager::Deliver(const std::string& ename, const nlohmann::ordered_json& obj) {
    service_.LogEvent(ename, EventParameters(obj));
    Record(ename, obj, true);
}

void AnalyticsManager::Record(const std::string& ename, const nlohmann::ordered_json& obj, bool delivered) {
    GS::RecordEvent(ename, obj.is_object() ? obj : nlohmann::ordered_json::object(), delivered);
}

}  // namespace fh
