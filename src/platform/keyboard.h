#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/geometry.h"

namespace fh {

class Node;
class Runtime;

// The keys the game answers. Every binding maps its own keys onto these; so does the protocol.
enum class Key { Back, Tab, ShiftTab, Left, Right, Up, Down, Enter, Space, F11, Digit };

struct KeyStroke {
    Key key = Key::Back;
    int digit = 0;  // 0..9, for Key::Digit
};

// The protocol's key names: "back", "tab", "shift+tab", "left", "right", "up", "down", "enter",
// "space", "f11", "0" ... "9".
std::optional<KeyStroke> KeyFromName(std::string_view name);
// The text a key types into a focused text input ("" for none).
std::string KeyText(const KeyStroke& stroke);

// A key as a device without key events of its own gives it (headless, the protocol): the key,
// then the text it types into a text input that had the focus.
void DeliverKey(Runtime& runtime, const KeyStroke& stroke);

// A digit pressed while a screen that asked for digits is the top-most: the node to focus, and
// whether to press it as Enter would (null: the digit does nothing).
struct DigitAnswer {
    Node* node = nullptr;
    bool press = false;
};

// The keyboard focus: Tab, Shift+Tab and the arrows move it over what the top-most screen lets the
// user press, Enter and Space press it as a tap at its centre would, and a ring shows where it is.
// Nothing of this runs, and no ring shows, until a key moves the focus; the pointer hides it again.
class Keyboard {
public:
    explicit Keyboard(Runtime& runtime) : runtime_(runtime) {}

    // A key from the device. False when the key is not one the keyboard answers (F11 is the host's).
    bool Press(const KeyStroke& stroke);

    // What Tab and the arrows may reach now, in reading order (rows top to bottom, then left to right).
    std::vector<Node*> Candidates() const;
    Node* Focused() const { return focused_; }
    bool RingShown() const { return shown_; }
    Node* Ring() const { return ring_; }
    // Gives the focus to a node (null: none) and shows the ring.
    void SetFocus(Node* node);

    // Digits go to `fn` while `owner` is in the top-most screen.
    void SetDigitHandler(Node* owner, std::function<DigitAnswer(int digit, Node* focused)> fn);

    // The pointer was used: the ring goes until the next key.
    void PointerUsed();
    // Once a frame, after everything moved: the focus follows what the screen offers, the ring the node.
    void Update();
    void Forget(Node* node);

    Color ringColor = Color::Rgb(0xFFFFFF);  // the game gives its own
    Color haloColor{0, 0, 0, 0.45f};         // around the ring, so that it reads on light buttons too

private:
    bool Candidate(Node& node, Node& screen) const;
    void Move(const KeyStroke& stroke);
    void Activate(Node& node);
    void Adjust(Node& slider, float direction);
    Node* DefaultFocus(const std::vector<Node*>& candidates) const;
    Node* FirstCard(const std::vector<Node*>& candidates) const;
    Node* Nearest(const std::vector<Node*>& candidates, Vec2 from, bool preferredOnly) const;
    void PlaceRing();

    Runtime& runtime_;
    Node* focused_ = nullptr;
    Node* screen_ = nullptr;  // the top-most screen the focus was taken in
    Node* ring_ = nullptr;    // the halo, with the ring inside it
    bool shown_ = false;
    bool pending_ = false;         // a new screen, no key used on it yet: the focus follows its default
    Node* pendingBack_ = nullptr;  // what had it when the user was last on this screen
    Node* coveredFrom_ = nullptr;  // what had it when a panel of the screen covered it
    std::vector<std::pair<Node*, Node*>> remembered_;  // screen, its focus, for screens under a popup
    bool pressing_ = false;                            // our own taps are not the pointer's
    bool hadPreferred_ = false;
    Vec2 lastAt_;           // layout point of the last focused node
    Vec2 lastPreferredAt_;  // and of the last preferred one
    bool lastWasPreferred_ = false;
    bool havePreferredAt_ = false;
    Node* digitOwner_ = nullptr;
    std::function<DigitAnswer(int, Node*)> digits_;
};

}  // namespace fh
