#pragma once
#include <functional>
#include <string>

#include "platform/update_service.h"
#include "screens/popup.h"

namespace fh {

// The immediate update flow on the desktop: a full-screen screen over any scene that blocks the
// game until answered. "updateNow" opens the new version's address; "updateLater" and the back key
// close it.
class UpdateFlow : public Popup {
public:
    static UpdateFlow* Inst;
    // Over the scene and whatever it shows, in the run-long layer, so that a scene change keeps it.
    static UpdateFlow* Open(const UpdateInfo& info, const std::string& runningVersion,
                            std::function<void(UpdateFlowOutcome)> done);

    UpdateFlow(UpdateInfo info, const std::string& runningVersion,
               std::function<void(UpdateFlowOutcome)> done);
    ~UpdateFlow() override;

    void OnUpdateButtonClick(const std::string& id);

    Node* _rect = nullptr;

private:
    void Close(UpdateFlowOutcome outcome);

    UpdateInfo info_;
    std::function<void(UpdateFlowOutcome)> done_;
};

}  // namespace fh
