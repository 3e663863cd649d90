#pragma once
#include <array>

#include "lobby/lobby_rules.h"
#include "platform/node.h"
#include "screens/popup.h"

namespace fh {

// The stake screen: a deck, a mode and one of eight fixed stakes.
class PlayOnTableScript : public Popup {
public:
    static PlayOnTableScript* Inst;
    PlayOnTableScript();

    static PlayOnTableScript* Open(Node& layer);

    void SelectDeck(int value);
    void SelectMode(int value);
    void SelectTable(int index);
    void onCloseScreen();

    static constexpr const std::array<long long, 8>& bootList = kStakeBoots;
    std::array<Node*, 2> deckButtonsLine{};
    std::array<Node*, 2> modeBUttonsLine{};
    Node* closeBtn = nullptr;
    Node* _rect = nullptr;
    int mode = 0;  // the marked mode; nothing else reads it

private:
    void SetCloseAnchor(float anchor);
};

}  // namespace fh
