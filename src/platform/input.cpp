/*
 * Routes pointer, wheel and typed input to the nodes of a tree. A press picks the topmost node
 * that takes or blocks input and remembers it; later moves may turn that press into a drag, and
 * the release ends the drag or counts as a tap. The same press settles which text input has focus,
 * and typing goes there. Watchers hear of each pointer phase after the nodes have been served.
 * Pressed, focused and watcher owners are raw pointers, so Forget has to be called for a node
 * before it goes away.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/node.h"
#include "platform/runtime.h"

namespace fh {

namespace {
// A blocking group shuts out its whole subtree, because the walk below stops at it before looking
// at the children.
bool GroupBlocks(const Node& n) {
    const OpacityGroupPart* g = n.opacityGroup();
    return g && (!g->interactable || g->alpha <= 0);
}

// Children last to first, then the node itself: the reverse of drawing order.
template <class Fn>
bool VisitTopMostFirst(Node& node, Fn&& fn) {
    // Returning true ends the whole walk at once; a visitor that wants to see further nodes
    // returns false.
    if (!node.active || GroupBlocks(node)) return false;
    const auto& children = node.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (VisitTopMostFirst(**it, fn)) return true;
    return fn(node);
}

// Unlike GroupBlocks, this ignores whether a group is interactable: a disabled but drawn group
// still counts as visible.
bool Visible(const Node& n) {
    if (!n.active) return false;
    for (const Node* p = &n; p; p = p->Parent())
        if (!p->active || (p->opacityGroup() && p->opacityGroup()->alpha <= 0)) return false;
    return true;
}

// Counts UTF-8 lead bytes so that a character is never split; a max of 0 or less means no limit.
// With max 2, "aéb" is cut at the third lead byte, leaving the three bytes of "aé".
std::string TruncateCodePoints(const std::string& s, int max) {
    if (max <= 0) return s;
    int seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((s[i] & 0xC0) != 0x80 && seen++ == max) return s.substr(0, i);
    return s;
}

// A text input holds one line of printable text: control characters (line breaks, tabs, the C1
// range) and the Unicode line and paragraph separators are dropped, however they come in.
std::string WithoutControls(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // U+0080 to U+009F are encoded as C2 followed by 80 to 9F. Both bytes must go, or a stray
        // half would remain.
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            ++i;
            continue;
        }
        // E2 80 A8 and E2 80 A9 are the two separators; other characters starting with E2 pass
        // through.
        if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
            i += 2;
            continue;
        }
        out += char(c);
    }
    return out;
}
}  // namespace

// Whether the node is interactable through its parents isn't asked here, so a node disabled that
// way still takes the hit and shields what lies beneath it.
Node* Input::HitTest(Vec2 screen) const {
    Node* hit = nullptr;
    VisitTopMostFirst(root_, [&](Node& n) {
        if ((n.TakesInput() || n.blocksInput) && n.ContainsScreenPoint(screen)) {
            hit = &n;
            return true;
        }
        return false;
    });
    return hit;
}

std::vector<Node*> Input::InteractiveNodes() const {
    std::vector<Node*> nodes;
    VisitTopMostFirst(root_, [&](Node& n) {
        if (n.TakesInput() && Visible(n)) nodes.push_back(&n);
        return false;
    });
    return nodes;
}

void Input::PointerDown(Vec2 screen) {
    // Input works without a runtime as well; then there is nothing to redraw.
    if (Runtime* rt = Runtime::TryGet()) {
        rt->RequestRedraw();
        rt->Keys().PointerUsed();
    }
    pressed_ = HitTest(screen);
    downAt_ = screen;
    dragging_ = false;
    // Pressing anything other than a text input, empty space included, drops the focus.
    Node* focus = pressed_ && pressed_->textInput() ? pressed_ : nullptr;
    if (focused_ && focused_ != focus) focused_->TextInput().focused = false;
    focused_ = focus;
    if (focused_) focused_->TextInput().focused = true;
    // A slider jumps to the pressed point straight away, without waiting for a drag.
    if (pressed_ && pressed_->slider() && pressed_->InteractableInHierarchy())
        SetSliderFromPoint(*pressed_, screen);
    Notify(PointerPhase::Down, screen);
}

void Input::PointerMove(Vec2 screen) {
    if (pressed_) {
        // Once past the threshold the press remains a drag until release, so moving back to the
        // start doesn't make it a tap again.
        if (!dragging_ && std::hypot(screen.x - downAt_.x, screen.y - downAt_.y) > kDragThreshold) {
            dragging_ = true;
            if (pressed_->pointer() && pressed_->pointer()->onDragBegin)
                pressed_->pointer()->onDragBegin(downAt_);
        }
        // Tested again because onDragBegin may have led to Forget clearing the pressed node.
        if (dragging_ && pressed_) {
            if (pressed_->slider() && pressed_->InteractableInHierarchy())
                SetSliderFromPoint(*pressed_, screen);
            if (pressed_->pointer() && pressed_->pointer()->onDragMove)
                pressed_->pointer()->onDragMove(screen);
        }
        if (Runtime* rt = Runtime::TryGet()) rt->RequestRedraw();
    }
    Notify(PointerPhase::Move, screen);
}

void Input::PointerUp(Vec2 screen) {
    if (Runtime* rt = Runtime::TryGet()) rt->RequestRedraw();
    // Cleared before any handler runs, so a handler that looks at or changes the input state finds
    // no press in progress.
    Node* target = std::exchange(pressed_, nullptr);
    if (target && dragging_) {
        if (target->pointer() && target->pointer()->onDragEnd) target->pointer()->onDragEnd(screen);
    } else if (target && target->ContainsScreenPoint(screen) && target->InteractableInHierarchy()) {
        // A tap: the parts answer in a fixed order; each handler is copied as it may destroy the node.
        if (target->toggle()) target->SetToggle(!target->toggle()->isOn);
        if (target->button())
            if (auto fn = target->button()->onClick) fn();
        if (target->pointer())
            if (auto fn = target->pointer()->onTap) fn();
    }
    dragging_ = false;
    Notify(PointerPhase::Up, screen);
}

// Climbs from the hit node to the nearest one with a wheel handler. If that one is disabled the
// search ends there, and an outer handler doesn't get the notches instead.
bool Input::Wheel(Vec2 screen, float notches) {
    for (Node* n = HitTest(screen); n; n = n->Parent())
        if (n->pointer() && n->pointer()->onWheel) {
            if (!n->InteractableInHierarchy()) return false;
            auto fn = n->pointer()->onWheel;  // copied: the handler may destroy its node
            fn(notches);
            if (Runtime* rt = Runtime::TryGet()) rt->RequestRedraw();
            return true;
        }
    return false;
}

// Replaces the whole text rather than adding to it. False means that no text input has focus.
bool Input::TypeText(const std::string& text, bool confirm) {
    if (!focused_) return false;
    TextInputPart& input = focused_->TextInput();
    // Controls are dropped before counting, so they use up none of the length: "a", a tab and "b"
    // with a limit of 2 gives "ab".
    input.text = TruncateCodePoints(WithoutControls(text), input.maxLength);
    if (Runtime* rt = Runtime::TryGet()) rt->RequestRedraw();
    if (confirm) {
        // Focus is given up before onSubmit runs, so a handler that focuses another input keeps
        // its choice.
        focused_ = nullptr;
        input.focused = false;
        if (auto fn = input.onSubmit) fn(input.text);
    }
    return true;
}

// Goes through the full replacement so that the limit applies to the joined text: "abcd" plus "ef"
// with a limit of 5 gives "abcde".
bool Input::TypeMore(const std::string& text) {
    return focused_ && TypeText(focused_->TextInput().text + text, false);
}

// A node without a text input part is treated as null, which clears the focus.
void Input::Focus(Node* textInput) {
    if (textInput && !textInput->textInput()) textInput = nullptr;
    if (focused_ && focused_ != textInput) focused_->TextInput().focused = false;
    focused_ = textInput;
    if (focused_) focused_->TextInput().focused = true;
    if (Runtime* rt = Runtime::TryGet()) rt->RequestRedraw();
}

// Removes one code point: trailing continuation bytes go until a lead byte has been removed too.
// For "é" that is A9, then C3.
void Input::Backspace() {
    if (!focused_) return;
    std::string& s = focused_->TextInput().text;
    while (!s.empty()) {
        bool lead = (s.back() & 0xC0) != 0x80;
        s.pop_back();
        if (lead) break;
    }
}

void Input::Watch(Node* owner, Watcher fn) {
    watchers_.push_back({owner, std::move(fn)});
}

// Drops all references to the owner, including several watchers registered under it.
void Input::Forget(Node* owner) {
    if (pressed_ == owner) pressed_ = nullptr;
    if (focused_ == owner) focused_ = nullptr;
    std::erase_if(watchers_, [&](const WatcherEntry& w) { return w.owner == owner; });
}

void Input::Notify(PointerPhase phase, Vec2 p) {
    // A watcher may add or remove watchers, or destroy another watcher's owner.
    auto copy = watchers_;
    for (auto& w : copy) {
        // An owner forgotten by an earlier watcher in this round is skipped, while watchers added
        // during the round first hear the next event.
        bool alive =
            std::any_of(watchers_.begin(), watchers_.end(), [&](auto& e) { return e.owner == w.owner; });
        if (alive && w.fn) w.fn(phase, p);
    }
}

// Local x runs from the node's centre, hence the added half. At width 200, x = -50 gives 0.25,
// which on a range of 0 to 10 sets 2.5. Points beyond the ends clamp to them, and a node without
// width gives the minimum.
void Input::SetSliderFromPoint(Node& node, Vec2 screen) {
    Affine inv = node.WorldMatrix().Inverse();
    Vec2 local = inv.Apply(ScreenToLayout(screen));
    float t = node.size.x > 0 ? std::clamp(local.x / node.size.x + 0.5f, 0.f, 1.f) : 0.f;
    const SliderPart& s = *node.slider();
    node.SetSliderValue(s.min + (s.max - s.min) * t);
}

}  // namespace fh
