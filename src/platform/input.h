#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace fh {

class Node;

enum class PointerPhase { Down, Move, Up };

// Turns pointer events (screen space) into taps, drags, slider moves and text-input focus on the
// top-most node that takes input. Every binding feeds it; so does the automation protocol.
class Input {
public:
    explicit Input(Node& root) : root_(root) {}

    void PointerDown(Vec2 screen);
    void PointerMove(Vec2 screen);
    void PointerUp(Vec2 screen);
    // A mouse wheel turned over the point: the first node from the one under it up to the root
    // with a wheel handler takes it. False when none did.
    bool Wheel(Vec2 screen, float notches);
    // Replaces the focused text input's content; `confirm` submits it. False when none is focused.
    bool TypeText(const std::string& text, bool confirm);
    // Adds typed text at the end of the focused text input. False when none is focused.
    bool TypeMore(const std::string& text);
    void Backspace();
    Node* FocusedTextInput() const { return focused_; }
    // Gives a text input the focus for typing, as a tap on it would (null: none has it).
    void Focus(Node* textInput);

    // The top-most node under the point that takes input or blocks it, or null.
    Node* HitTest(Vec2 screen) const;
    // Every visible node that takes input, top-most first.
    std::vector<Node*> InteractiveNodes() const;

    // Raw pointer watchers (swipe areas read touch-down and touch-up wherever they land).
    using Watcher = std::function<void(PointerPhase, Vec2)>;
    void Watch(Node* owner, Watcher fn);
    void Forget(Node* owner);

    static constexpr float kDragThreshold = 10;  // screen units before a press becomes a drag

private:
    void Notify(PointerPhase phase, Vec2 p);
    void SetSliderFromPoint(Node& node, Vec2 screen);

    Node& root_;
    Node* pressed_ = nullptr;
    Vec2 downAt_;
    bool dragging_ = false;
    Node* focused_ = nullptr;
    struct WatcherEntry {
        Node* owner;
        Watcher fn;
    };
    std::vector<WatcherEntry> watchers_;
};

}  // namespace fh
