#pragma once
#include <memory>
#include <string>

#include "platform/node.h"
#include "platform/update_service.h"

namespace fh {

// Asks the update service once a run whether a newer version is out and, if so, starts its
// immediate update flow. The question waits until the lobby's first frame is on screen, so that
// nothing it loads (the HTTP library) slows the start; without network it is not asked this run.
// Every failure ends the check quietly, with one line in the log.
class UpdateChecker : public Node {
public:
    enum class State { Idle, Checking, Offered, None, Failed };
    static UpdateChecker* Inst;

    explicit UpdateChecker(std::unique_ptr<UpdateService> service);
    ~UpdateChecker() override;

    State GetState() const { return state_; }
    static const char* StateName(State state);
    // The version and address on offer (empty unless offered).
    const UpdateInfo& Offer() const { return offer_; }

private:
    void StartCheck();
    void OnInfo(const UpdateInfo& info);

    std::unique_ptr<UpdateService> appUpdateManager_;
    State state_ = State::Idle;
    UpdateInfo offer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fh
