#pragma once
#include "core/records.h"
#include "platform/node.h"

namespace fh {

// Per-seat hand state the table keeps beside the rules engine's hand record.
struct TablePlayerInfo {
    int desideCardCount = 0;  // cards this seat is dealt: 10 at every seat once the fee is in
};

// One seat display: picture, name, chips, card count and the turn highlight, with the seat's
// auction labels and trick counters placed towards the middle of the table.
class PlayerRend : public Node {
public:
    explicit PlayerRend(int seat);

    int seat = 0;
    Node* glowObj = nullptr;
    Node* profileImage = nullptr;
    Node* NameText = nullptr;
    Node* coinText = nullptr;
    Node* CardCountText = nullptr;

    // Auction labels (the seat's bid picture, its pass label, its misère label and the letter of
    // its last bid) and the trick counters.
    Node* selectedBidImage = nullptr;
    Node* passMsg = nullptr;
    Node* miseres = nullptr;
    Node* joker = nullptr;
    Node* handCount = nullptr;
    Node* BidHandCount = nullptr;

    void SetData(const TablePlayerUIInfo& info);
    void playerCardCounter(int n);
    void SetGlow(bool on);
};

}  // namespace fh
