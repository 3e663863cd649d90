#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fh {

// What the analytics service answers when asked whether its own prerequisites are in place.
enum class AnalyticsDependencyStatus { Available, UnavailableDisabled, UnavailableMissing, UnavailableOther };

inline const char* AnalyticsDependencyStatusName(AnalyticsDependencyStatus status) {
    switch (status) {
        case AnalyticsDependencyStatus::Available:
            return "Available";
        case AnalyticsDependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case AnalyticsDependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case AnalyticsDependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    return "UnavailableOther";
}

// One text parameter of an event: its name and its value.
using AnalyticsParameter = std::pair<std::string, std::string>;

// The user property that tells how the user signed up.
inline constexpr const char* kUserPropertySignUpMethod = "sign_up_method";

// A mobile analytics service as a binding supplies it. The check's answer comes later, on the main
// thread, never inside the call that asked.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Checks, and repairs where it can, what the service needs on this device.
    virtual void CheckAndFixDependencies(std::function<void(AnalyticsDependencyStatus)> done) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void SetSessionTimeout(double seconds) = 0;
    // An event with its text parameters, in order (none: an event without parameters).
    virtual void LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) = 0;
};

}  // namespace fh
