/*
 * Runs one update check from the lobby to the offer. The constructor waits for the lobby,
 * StartCheck sends the request, and OnInfo turns the answer into the final state and, for an
 * available version, starts the service's flow. Without a service or network the state stays Idle.
 */
#include "services/update_checker.h"

#include "core/gs.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace fh {

UpdateChecker* UpdateChecker::Inst = nullptr;

UpdateChecker::UpdateChecker(std::unique_ptr<UpdateService> service)
    : Node("UpdateChecker"), appUpdateManager_(std::move(service)) {
    Inst = this;
    AfterLobbyDrawn(*this, [this] { StartCheck(); });
}

UpdateChecker::~UpdateChecker() {
    *alive_ = false;
    // Another checker may have taken Inst since, and its pointer must survive this destructor.
    if (Inst == this) Inst = nullptr;
}

const char* UpdateChecker::StateName(State state) {
    switch (state) {
        case State::Idle:
            return "idle";
        case State::Checking:
            return "checking";
        case State::Offered:
            return "offered";
        case State::None:
            return "none";
        case State::Failed:
            return "failed";
    }
    return "idle";
}

void UpdateChecker::StartCheck() {
    const bool reachable =
        GS::Inst ? GS::Inst->internetAvail() : Runtime::Get().GetServices().device->IsReachable();
    if (!appUpdateManager_ || !reachable) return;  // not this run
    // Set before the request goes out, since OnInfo drops an answer that finds another state, even
    // one given inside the call.
    state_ = State::Checking;
    // The callback holds its own share of the flag, so it can test it after this node is gone.
    appUpdateManager_->RequestUpdateInfo([this, alive = alive_](const UpdateInfo& info) {
        if (*alive) OnInfo(info);
    });
}

void UpdateChecker::OnInfo(const UpdateInfo& info) {
    if (state_ != State::Checking) return;  // one answer a run
    if (!info.success) {
        state_ = State::Failed;
        LogWarning("update check failed: " + info.error);
        return;
    }
    if (info.availability != UpdateAvailability::Available) {
        state_ = State::None;
        return;
    }
    state_ = State::Offered;
    offer_ = info;
    // What the player chose is not looked at: the flow opened the address or it did not.
    appUpdateManager_->StartImmediateUpdate(info, [](UpdateFlowOutcome) {});
}

}  // namespace fh
