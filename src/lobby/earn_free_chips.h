#pragma once
#include <string>

#include "screens/popup.h"

namespace fh {

// The free-chips offer: a small popup inviting the user to watch a rewarded video for the lobby's
// video reward. Its message changes when the last table lowered the balance.
class EarnFreeChips : public Popup {
public:
    static EarnFreeChips* Inst;
    EarnFreeChips();

    // Creates the offer in `layer` (the lobby object itself).
    static EarnFreeChips* Open(Node& layer);
    // The message for a balance `chips` after a table started at `beforeChips`.
    static std::string Message(double beforeChips, double chips);

    // "free" and "close"; anything else only clicks.
    void OnFreeChipsBtnClick(const std::string& id);
    // Closes the offer; the second call does nothing.
    void closeFreeChips();

    Node* popup = nullptr;
    Node* closeBtn = nullptr;
    Node* freeBtn = nullptr;
    Node* msg = nullptr;
};

}  // namespace fh
