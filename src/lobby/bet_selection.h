#pragma once
#include <array>
#include <string>

#include "platform/node.h"
#include "screens/popup.h"

namespace fh {

// The private table: a stake chosen freely from the bet ladder.
class BetSelection : public Popup {
public:
    static BetSelection* Inst;
    BetSelection();

    static BetSelection* Open(Node& layer);

    void OnValueUpdate();
    void SelectPlayer(int option);
    // "play" and "close"; anything else does nothing.
    void OnBetCreateBtnClick(const std::string& id);
    // The bet at the slider's position.
    double SelectedBet() const;

    Node* betSlider = nullptr;
    Node* bootVaueText = nullptr;
    static constexpr std::array<int, 4> playerArr = {3, 4, 5, 6};
    std::array<Node*, 4> Mode{};
    std::array<Picture, 2> CheckAndUnCheck;
    Node* popup = nullptr;
    Node* closeBtn = nullptr;
};

}  // namespace fh
