#pragma once
#include <functional>
#include <string>

#include "platform/geometry.h"
#include "platform/node.h"
#include "platform/picture.h"
#include "screens/look.h"

namespace fh {

class Tween;

// One life for every popup: made, it is its class's `Inst` (until the node is removed) over a dimmed
// backdrop; OpenScreen() puts it on top of the back-key stack; BeginClose() takes it off once and
// says no to every later call; the closing tween given to EndAfter() then ends it (destroyed, unless
// OnEnd() says otherwise). For example:
//
//   Shop::Shop() : Popup("Shop", Inst, this) { ...; OpenScreen([this] { Close(); }); }
//   void Shop::Close() {
//       if (!BeginClose()) return;
//       EndAfter(_rect->DOScale({0, 0}, 0.2).SetEase(Ease::InBack));
//   }
class Popup : public Node {
public:
    ~Popup() override;

    // Opened and not yet ended, closing included.
    bool IsOpen() const { return state_ != State::Shut; }
    bool IsClosing() const { return state_ == State::Closing; }

    Node* _blurBG = nullptr;  // the backdrop, full screen and first of the children; it takes every tap

protected:
    // `inst` is the class's `Inst`: set to `self` now, cleared when this popup goes (if still it).
    template <class Self>
    Popup(std::string name, Self*& inst, Self* self) : Popup(std::move(name)) {
        inst = self;
        releaseInst_ = [&inst, self] {
            if (inst == self) inst = nullptr;
        };
    }
    explicit Popup(std::string name);

    // Puts the popup on top of the back-key stack, under its node's name; reopens one that is closing.
    void OpenScreen(std::function<void()> onBack);
    // Takes the popup off the stack and returns true; false, doing nothing, when it is not open or
    // already closing.
    bool BeginClose();
    // Ends the popup when `closing` completes (dropped if it has been reopened meanwhile)...
    void EndAfter(Tween& closing);
    // ... or at once.
    void End();
    // Ending destroys the popup; one kept for opening again hides itself instead.
    virtual void OnEnd();
    // For a popup that stops being `Inst` as soon as it starts closing.
    void ReleaseInst();

private:
    enum class State { Shut, Open, Closing };
    State state_ = State::Shut;
    int closings_ = 0;  // tells a stale closing tween from the current one
    std::function<void()> releaseInst_;
};

// The popup layer of the current scene (its "popups" node), made on first use.
Node& PopupLayer();

// A full-screen dimmed backdrop that takes every tap beneath the popup.
Node* AddBackdrop(Node& popup);
// A rounded panel of the given size.
Node* AddPanel(Node& parent, const std::string& name, Vec2 size);
Node* AddLabel(Node& parent, const std::string& name, const std::string& text, float size, Vec2 at, Vec2 box,
               Color color = {});
// A rounded button named by its id, with a label; `onClick` gets the id.
Node* AddButton(Node& parent, const std::string& id, const std::string& label, Vec2 at, Vec2 size, Color fill,
                std::function<void(const std::string&)> onClick);

// A round button's looks: a flat disc of `tint`, or the `face` picture tinted by it (white: as drawn).
struct RoundButtonLook {
    Color tint = look::kButtonQuiet;
    Picture face;
    float glyphSize = look::kBody;
    float glyphLift = 0;  // glyphs that sit low in their line are raised by this much
};
// A round button named by its id: the glyph in the disc (its "label") and, when given, a caption
// under it; `onClick` gets the id.
Node* AddRoundButton(Node& parent, const std::string& id, const std::string& glyph, Vec2 at, float diameter,
                     std::function<void(const std::string&)> onClick, const RoundButtonLook& looks = {},
                     const std::string& caption = "");

}  // namespace fh
