/*
 * Shows the offered version over the whole screen and reports the player's answer through one
 * callback. Open builds the screen in the persistent layer; both buttons and the back action pass
 * through OnUpdateButtonClick, which hands the outcome to Close. The callback is emptied as it is
 * taken, in Close or in the destructor, so it runs at most once.
 */
#include "services/update_flow.h"

#include <utility>

#include "core/gs.h"
#include "platform/runtime.h"
#include "platform/tween.h"
#include "screens/fit_text.h"

namespace fh {

UpdateFlow* UpdateFlow::Inst = nullptr;

UpdateFlow* UpdateFlow::Open(const UpdateInfo& info, const std::string& runningVersion,
                             std::function<void(UpdateFlowOutcome)> done) {
    return Runtime::Get().Persistent().AddChild<UpdateFlow>(info, runningVersion, std::move(done));
}

UpdateFlow::UpdateFlow(UpdateInfo info, const std::string& runningVersion,
                       std::function<void(UpdateFlowOutcome)> done)
    : Popup("UpdateFlow", Inst, this), info_(std::move(info)), done_(std::move(done)) {
    _blurBG->Image().tint = look::kPanel;  // the whole screen: nothing of the game shows or answers
    _rect = AddChild("_rect");
    _rect->size = {kLogicalWidth, kLogicalHeight};
    // Starts unseen; the fade at the end of the constructor brings it in.
    _rect->OpacityGroup().alpha = 0;

    Node* badge = _rect->AddChild("badge");
    badge->position = {0, 150};
    badge->size = {120, 120};
    badge->Image().tint = look::kButton;
    badge->Image().cornerRadius = 60;
    AddLabel(*badge, "arrow", "↓", 64, {0, 4}, {120, 120}, {1, 1, 1, 1})->Text().bold = true;

    AddLabel(*_rect, "title", "A new version is ready", look::kTitle, {0, 50}, {900, 52}, look::kGold)
        ->Text()
        .bold = true;
    Node* versions = AddLabel(*_rect, "versions", "", look::kBody, {0, -10}, {900, 34});
    // `info` has been moved from by now, so the text has to come from info_.
    SetFittedText(*versions, "Version " + info_.version + " · you have " + runningVersion, {look::kBody, 14});
    AddLabel(*_rect, "msg", "Update now for the newest tables, fixes and improvements.", look::kBody,
             {0, -56}, {900, 34}, Color{1, 1, 1, 0.75f});

    auto click = [this](const std::string& id) { OnUpdateButtonClick(id); };
    AddButton(*_rect, "updateNow", "Update now", {130, -170}, {230, 68}, look::kButton, click);
    AddButton(*_rect, "updateLater", "Later", {-130, -170}, {230, 68}, look::kButtonQuiet, click);

    _rect->DOFade(1, 0.3);
    // Leaving this way takes the same path as the Later button, so it too answers Declined.
    OpenScreen([this] { OnUpdateButtonClick("updateLater"); });
}

UpdateFlow::~UpdateFlow() {
    // A flow that goes with the run still answers once.
    if (auto done = std::exchange(done_, nullptr)) done(UpdateFlowOutcome::Declined);
}

void UpdateFlow::OnUpdateButtonClick(const std::string& id) {
    if (!IsOpen() || IsClosing()) return;  // answered already
    if (id == "updateNow") {
        if (GS::Inst) GS::Inst->PlaySFX(0);
        Runtime::Get().OpenAddress(info_.url);
        // Accepted means that the player chose the update; whether the address opened is not
        // looked at.
        Close(UpdateFlowOutcome::Accepted);
    } else if (id == "updateLater") {
        if (GS::Inst) GS::Inst->PlaySFX(0);
        Close(UpdateFlowOutcome::Declined);
    }
}

void UpdateFlow::Close(UpdateFlowOutcome outcome) {
    if (!BeginClose()) return;
    // done_ is empty before the callback runs, so a nested call cannot answer a second time. The
    // answer does not wait for the fade.
    if (auto done = std::exchange(done_, nullptr)) done(outcome);
    _blurBG->DOFade(0, 0.25);
    EndAfter(_rect->DOFade(0, 0.25));
}

}  // namespace fh
