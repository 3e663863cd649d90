/*
 * Covers the screen with a dark layer and a ring of four turning card suits. It is built hidden,
 * and PreloaderOnOff switches the scale, the input-blocking child and the endless spin together.
 */
#include "lobby/preloader.h"

#include "lobby/lobby_art.h"
#include "platform/tween.h"
#include "screens/popup.h"

namespace fh {

Preloader* Preloader::Inst = nullptr;

Preloader::Preloader() : Node("Preloader") {
    Inst = this;
    size = {kLogicalWidth, kLogicalHeight};
    scale = {0, 0};
    child = AddChild("child");
    child->size = size;
    child->Image().tint = Color{0, 0, 0, 0.72f};
    child->blocksInput = true;  // nothing beneath may be tapped while the table is seated
    child->active = false;

    Node* ring = child->AddChild("spinner");
    ring->position = {0, 40};
    ring->size = {150, 150};
    const char* suits[4] = {"♠", "♥", "♣", "♦"};
    for (int i = 0; i < 4; ++i) {
        const Vec2 at[4] = {{0, 52}, {52, 0}, {0, -52}, {-52, 0}};
        Node* s = AddLabel(*ring, std::string("suit_") + char('0' + i), suits[i], 46, at[i], {60, 60},
                           i % 2 ? look::kRed : Color{1, 1, 1, 1});
        s->Text().bold = true;
    }
    AddLabel(*child, "message", "Finding players for your table…", look::kBody, {0, -80}, {700, 40},
             look::kGold)
        ->Text()
        .bold = true;
}

Preloader::~Preloader() {
    // A newer overlay may already have taken Inst, and its pointer must survive this one's end.
    if (Inst == this) Inst = nullptr;
}

void Preloader::PreloaderOnOff(bool isOn) {
    // Nodes added since the last call would otherwise sit above the overlay.
    SetAsLastSibling();
    scale = isOn ? Vec2{1, 1} : Vec2{0, 0};
    child->active = isOn;
    // The spinner turns only while shown: a hidden overlay must not keep the screen redrawing.
    Node* ring = child->Child("spinner");
    // Killing the old spin first keeps a repeated switch-on from running two endless tweens on one
    // ring.
    ring->KillTweens();
    ring->rotation = {};
    if (isOn) ring->DORotate({0, 0, -360}, 1.6).SetEase(Ease::Linear).SetLoops(-1).SetDecorative();
}

}  // namespace fh
