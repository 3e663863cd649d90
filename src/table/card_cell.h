#pragma once
#include <memory>

#include "engine/card.h"
#include "platform/audio.h"
#include "platform/node.h"

namespace fh {

// One card on the table: in a hand, flying, in the trick or on a history page. Only the user's
// own hand cards take input; every other card object is inert.
class CardCell : public Node {
public:
    static CardCell* Inst;  // the card object created last
    CardCell();
    ~CardCell() override;

    CARD _card;
    Node* card_img = nullptr;  // the face or the back, fitted inside the object's size
    bool card_btn = true;      // the user may play this card now
    bool isUp = false;         // raised while the user chooses kitty discards
    double lastTimeClick = -1e9;
    bool faceUp = false;

    void SetCard(const CARD& card) { _card = card; }
    void SetCardSize(Vec2 objectSize);
    void ShowFace();
    void ShowBack();
    void SetTint(Color tint);

    // The user's hand: taps, swipes and playing. The card answers on the part of it that the next
    // card of the row leaves in sight, `visibleWidth` wide from its left edge.
    void MakeUserCard();
    void SetHitWidth(float visibleWidth);
    void MakeInert();
    Node* hit = nullptr;
    void OnPointerClick();
    void OnEndDrag();
    void ThrowCard();

    // The card's own voice: the deal swish, and the card-play sound.
    void PlayDealSound();
    void PlayThrowSound();

private:
    void PlayOwn(int sfxIndex, const char* path);
    std::unique_ptr<AudioSource> _sound;
    Node* label_ = nullptr;  // drawn only when the face picture is missing
};

}  // namespace fh
