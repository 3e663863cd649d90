#pragma once
#include <functional>
#include <string>

namespace fh {

// What the application store's update service says about a newer version.
enum class UpdateAvailability { Unknown, NotAvailable, Available };

struct UpdateInfo {
    bool success = false;  // false: the request failed, and `error` says why
    UpdateAvailability availability = UpdateAvailability::Unknown;
    std::string version;  // the version on offer
    std::string url;      // where it is got
    std::string error;
};

// How the immediate (full-screen, blocking) update flow ended.
enum class UpdateFlowOutcome { Accepted, Declined, Failed };

// The application store's in-app update service, as a binding supplies it. Answers come later, on
// the main thread, never inside the call that asked.
class UpdateService {
public:
    virtual ~UpdateService() = default;
    virtual void RequestUpdateInfo(std::function<void(const UpdateInfo&)> done) = 0;
    virtual void StartImmediateUpdate(const UpdateInfo& info,
                                      std::function<void(UpdateFlowOutcome)> done) = 0;
};

}  // namespace fh
