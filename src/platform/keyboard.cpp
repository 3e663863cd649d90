#include "platform/keyboard.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/input.h"
#include "platform/node.h"
#include "platform/runtime.h"

namespace fh {

namespace {
constexpr float kRingGap = 6;    // layout units between the node and the ring's outer edge
constexpr float kRingWidth = 4;  // the ring itself
constexpr float kHaloWidth = 8;  // the dark rim under it, 2 units either side

bool Within(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->Parent())
        if (n == ancestor) return true;
    return false;
}

bool Shown(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent())
        if (!n->active || (n->opacityGroup() && n->opacityGroup()->alpha <= 0)) return false;
    return true;
}

bool Blocks(const Node& n) {
    const OpacityGroupPart* g = n.opacityGroup();
    return !n.active || (g && (!g->interactable || g->alpha <= 0));
}

Vec2 CentreLayout(const Node& node) {
    return node.WorldMatrix().Apply({0, 0});
}

Vec2 CentreScreen(const Node& node) {
    return LayoutToScreen(CentreLayout(node));
}

// The rounding of what the ring goes round: its own, or that of a picture filling it.
float CornerOf(const Node& node) {
    if (node.image() && node.image()->cornerRadius > 0) return node.image()->cornerRadius;
    for (auto& child : node.Children())
        if (child->image() && child->image()->cornerRadius > 0 && child->size.x >= node.size.x * 0.8f &&
            child->size.y >= node.size.y * 0.8f)
            return child->image()->cornerRadius;
    return 8;
}

KeyPress PressOf(const Node& node) {
    if (node.focus() && node.focus()->press) return node.focus()->press();
    return KeyPress::Tap;
}

bool Preferred(const Node* node) {
    return node && node->focus() && node->focus()->preferred;
}

// Whether a button's id names a way out: an alert's default is its action, not its close.
bool WayOut(const Node& node) {
    if (!node.button()) return false;
    const std::string& id = node.button()->id;
    return id == "close" || id == "back" || id == "bg" || id == "exit";
}
}  // namespace

std::optional<KeyStroke> KeyFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, Key> kNames[] = {
        {"back", Key::Back},   {"tab", Key::Tab}, {"shift+tab", Key::ShiftTab}, {"left", Key::Left},
        {"right", Key::Right}, {"up", Key::Up},   {"down", Key::Down},          {"enter", Key::Enter},
        {"space", Key::Space}, {"f11", Key::F11},
    };
    for (auto [text, key] : kNames)
        if (name == text) return KeyStroke{key};
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return KeyStroke{Key::Digit, name[0] - '0'};
    return std::nullopt;
}

std::string KeyText(const KeyStroke& stroke) {
    if (stroke.key == Key::Space) return " ";
    if (stroke.key == Key::Digit) return std::string(1, char('0' + stroke.digit));
    return "";
}

void DeliverKey(Runtime& runtime, const KeyStroke& stroke) {
    Input& input = runtime.GetInput();
    const bool typing = input.FocusedTextInput() != nullptr;
    runtime.Keys().Press(stroke);
    if (const std::string text = KeyText(stroke); typing && !text.empty()) input.TypeMore(text);
}

bool Keyboard::Candidate(Node& node, Node& screen) const {
    if (!node.TakesInput() || !Within(&node, &screen)) return false;
    const bool custom = node.focus() && node.focus()->press;
    if (!custom && !(node.button() || node.toggle() || node.slider() || node.textInput())) return false;
    if (PressOf(node) == KeyPress::None) return false;
    if (!node.InteractableInHierarchy() || !Shown(node) || node.size.x <= 0 || node.size.y <= 0) return false;
    // What Enter presses is a tap at the centre: it must reach this node, on the screen.
    const Vec2 c = CentreScreen(node);
    if (c.x < 0 || c.y < 0 || c.x > kLogicalWidth || c.y > kLogicalHeight) return false;
    return runtime_.GetInput().HitTest(c) == &node;
}

std::vector<Node*> Keyboard::Candidates() const {
    std::vector<Node*> found;
    Node* screen = runtime_.TopScreen();
    if (!screen || !Shown(*screen)) return found;
    auto walk = [&](auto&& self, Node& n) -> void {
        if (Blocks(n)) return;
        if (Candidate(n, *screen)) found.push_back(&n);
        for (auto& child : n.Children()) self(self, *child);
    };
    walk(walk, *screen);
    // Reading order: rows by their centres, a node joining the row of one it overlaps by half.
    struct Item {
        Node* node;
        Vec2 c;
        float h;
    };
    std::vector<Item> items;
    for (Node* n : found) items.push_back({n, CentreScreen(*n), n->ScreenRect().h});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.c.y < b.c.y; });
    std::vector<Node*> ordered;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i + 1;
        while (j < items.size() && items[j].c.y - items[i].c.y <= std::min(items[i].h, items[j].h) / 2) ++j;
        std::stable_sort(items.begin() + long(i), items.begin() + long(j),
                         [](const Item& a, const Item& b) { return a.c.x < b.c.x; });
        for (std::size_t k = i; k < j; ++k) ordered.push_back(items[k].node);
        i = j;
    }
    return ordered;
}

Node* Keyboard::DefaultFocus(const std::vector<Node*>& candidates) const {
    if (Node* card = FirstCard(candidates)) return card;
    // A question's default is its safe answer: Enter twice must not leave a table.
    for (Node* n : candidates)
        if (n->button() && (n->button()->id == "cancel" || n->button()->id == "no")) return n;
    for (Node* n : candidates)
        if (!WayOut(*n)) return n;
    return candidates.empty() ? nullptr : candidates.front();
}

Node* Keyboard::Nearest(const std::vector<Node*>& candidates, Vec2 from, bool preferredOnly) const {
    Node* best = nullptr;
    float bestDistance = 0;
    for (Node* n : candidates) {
        if (preferredOnly && !Preferred(n)) continue;
        const Vec2 d = CentreLayout(*n) - from;
        const float distance = std::hypot(d.x, d.y);
        if (!best || distance < bestDistance) best = n, bestDistance = distance;
    }
    return best;
}

// Of the preferred nodes, the one nearest to the last that had the focus, or the first.
Node* Keyboard::FirstCard(const std::vector<Node*>& candidates) const {
    if (havePreferredAt_) return Nearest(candidates, lastPreferredAt_, true);
    const auto first = std::find_if(candidates.begin(), candidates.end(), Preferred);
    return first == candidates.end() ? nullptr : *first;
}

void Keyboard::SetFocus(Node* node) {
    focused_ = node;
    shown_ = true;
    screen_ = runtime_.TopScreen();
    PlaceRing();
}

void Keyboard::SetDigitHandler(Node* owner, std::function<DigitAnswer(int, Node*)> fn) {
    digitOwner_ = owner;
    digits_ = std::move(fn);
}

bool Keyboard::Press(const KeyStroke& stroke) {
    if (stroke.key == Key::F11) return false;
    if (stroke.key == Key::Back) {
        runtime_.Back();
        return true;
    }
    runtime_.RequestRedraw();
    Input& input = runtime_.GetInput();
    if (Node* typing = input.FocusedTextInput()) {
        // The keys are the input's while it has the focus; what they type comes as text.
        if (stroke.key == Key::Enter) input.TypeText(typing->TextInput().text, true);
        return true;
    }
    if (shown_) Update();                                    // a popup may have opened since the last frame
    if (focused_) pending_ = false, pendingBack_ = nullptr;  // from here on the keys say where it goes
    Node* screen = runtime_.TopScreen();
    const std::vector<Node*> candidates = Candidates();
    const bool valid =
        focused_ && std::find(candidates.begin(), candidates.end(), focused_) != candidates.end();
    if (!valid) focused_ = nullptr;
    if (stroke.key == Key::Digit) {
        if (!digits_ || !Within(digitOwner_, screen)) return true;
        const DigitAnswer answer = digits_(stroke.digit, focused_);
        if (!answer.node || !screen || !Candidate(*answer.node, *screen)) return true;
        SetFocus(answer.node);
        if (answer.press) Activate(*answer.node);
        return true;
    }
    // The first key shows where the focus is; the next ones move or press it.
    if (!shown_ || !focused_) {
        Node* back = std::find(candidates.begin(), candidates.end(), pendingBack_) != candidates.end()
                         ? pendingBack_
                         : nullptr;
        SetFocus(focused_ ? focused_ : back ? back : DefaultFocus(candidates));
        pending_ = focused_ == nullptr;
        return true;
    }
    switch (stroke.key) {
        case Key::Enter:
            Activate(*focused_);
            break;
        case Key::Space:
            // Space types: it presses everything but a text input, which Enter opens for typing.
            if (!focused_->textInput()) Activate(*focused_);
            break;
        case Key::Left:
        case Key::Right:
            if (focused_->slider()) {
                Adjust(*focused_, stroke.key == Key::Left ? -1.f : 1.f);
                break;
            }
            [[fallthrough]];
        default:
            Move(stroke);
            break;
    }
    Update();  // a press may have opened a popup or taken the node away
    return true;
}

void Keyboard::Move(const KeyStroke& stroke) {
    const std::vector<Node*> candidates = Candidates();
    auto at = std::find(candidates.begin(), candidates.end(), focused_);
    if (at == candidates.end()) return;
    const long i = at - candidates.begin(), n = long(candidates.size());
    if (stroke.key == Key::Tab || stroke.key == Key::ShiftTab) {
        const long step = stroke.key == Key::Tab ? 1 : -1;
        focused_ = candidates[std::size_t((i + step + n) % n)];
        return;
    }
    // Screen directions, y down.
    const Vec2 dir = stroke.key == Key::Left    ? Vec2{-1, 0}
                     : stroke.key == Key::Right ? Vec2{1, 0}
                     : stroke.key == Key::Up    ? Vec2{0, -1}
                                                : Vec2{0, 1};
    const Vec2 from = CentreScreen(*focused_);
    // Whether a node lies wholly past the focused one's centre, that way (dir) or the other (-1).
    const auto past = [&](const Node& n, float side) {
        const Rect r = n.ScreenRect();
        const Vec2 d = dir * side;
        return d.x > 0   ? r.x > from.x
               : d.x < 0 ? r.x + r.w < from.x
               : d.y > 0 ? r.y > from.y
                         : r.y + r.h < from.y;
    };
    // The nearest that way, a step aside counting twice a step ahead; with none there, the way
    // wraps round to the far end of the same line.
    Node* best = nullptr;
    float bestScore = 0;
    Node* wrap = nullptr;
    float wrapScore = 0;
    for (Node* c : candidates) {
        if (c == focused_) continue;
        const Vec2 d = CentreScreen(*c) - from;
        const float ahead = d.x * dir.x + d.y * dir.y;
        const float aside = std::fabs(d.x * dir.y - d.y * dir.x);
        if (past(*c, 1)) {
            const float score = ahead + 2 * aside;
            if (!best || score < bestScore) best = c, bestScore = score;
        } else if (past(*c, -1)) {
            const float score = 2 * aside + ahead;  // farther back is better
            if (!wrap || score < wrapScore) wrap = c, wrapScore = score;
        }
    }
    if (best || wrap) focused_ = best ? best : wrap;
}

void Keyboard::Activate(Node& node) {
    const KeyPress how = PressOf(node);
    // A tap in a slider's middle would move its knob there: the arrows move it instead.
    if (how == KeyPress::None || (how == KeyPress::Tap && node.slider())) return;
    Input& input = runtime_.GetInput();
    const Vec2 c = CentreScreen(node);
    pressing_ = true;
    input.PointerDown(c);
    if (how == KeyPress::Swipe) {
        // Up the screen, past the drag threshold, in a few moves as a finger goes.
        const Vec2 to = c + Vec2{0, -3 * Input::kDragThreshold};
        constexpr int kSteps = 4;
        for (int i = 1; i <= kSteps; ++i) input.PointerMove(c + (to - c) * (float(i) / kSteps));
        input.PointerUp(to);
    } else {
        input.PointerUp(c);
    }
    pressing_ = false;
}

void Keyboard::Adjust(Node& node, float direction) {
    const SliderPart& s = *node.slider();
    const float step = s.wholeNumbers ? 1.f : (s.max - s.min) / 20;
    node.SetSliderValue(s.value + direction * step);
}

void Keyboard::PointerUsed() {
    if (pressing_ || !shown_) return;
    shown_ = false;
    if (ring_ && ring_->active) {
        ring_->active = false;
        runtime_.RequestRedraw();
    }
}

void Keyboard::Update() {
    if (!shown_) return;  // nothing to follow until a key is used
    Node* top = runtime_.TopScreen();
    const std::vector<Node*> candidates = Candidates();
    const auto has = [&](Node* n) {
        return n && std::find(candidates.begin(), candidates.end(), n) != candidates.end();
    };
    const bool anyPreferred = std::any_of(candidates.begin(), candidates.end(), Preferred);
    if (top != screen_) {
        // A popup opened or closed: what had the focus when this screen was left, or its default,
        // once they can be reached (a popup scales in, a closing one still covers the screen).
        if (screen_) remembered_.emplace_back(screen_, focused_);
        pendingBack_ = nullptr;
        for (auto it = remembered_.rbegin(); it != remembered_.rend(); ++it)
            if (it->first == top) {
                pendingBack_ = it->second;
                break;
            }
        std::erase_if(remembered_, [&](const auto& r) { return r.first == top; });
        screen_ = top;
        focused_ = nullptr;
        pending_ = true;
    }
    if (pending_) {
        // Until a key is used on the new screen, its focus follows what comes into reach (sliding
        // in, its far side comes first; a way out may be all there is for a moment): what had it
        // when the user was last here, else the screen's default; the cards when they come up.
        Node* card = anyPreferred && !hadPreferred_ ? FirstCard(candidates) : nullptr;
        focused_ = card ? card : has(pendingBack_) ? pendingBack_ : DefaultFocus(candidates);
        if (card) pending_ = false, pendingBack_ = nullptr;
    } else if (focused_ && !has(focused_)) {
        // Gone. Covered by a panel of the same screen (the misère choices): the panel's default,
        // and back to it when the panel goes. A card played: a card beside it, or nothing until
        // the next cards come up. A button switched off: what lies nearest.
        const bool covered = !lastWasPreferred_ && Shown(*focused_) && focused_->InteractableInHierarchy();
        if (has(coveredFrom_)) {
            focused_ = std::exchange(coveredFrom_, nullptr);
        } else if (covered) {
            coveredFrom_ = focused_;
            focused_ = DefaultFocus(candidates);
        } else {
            const bool wasCard = lastWasPreferred_;
            focused_ = Nearest(candidates, lastAt_, true);
            if (!focused_ && !wasCard) focused_ = Nearest(candidates, lastAt_, false);
        }
    } else if (anyPreferred && !hadPreferred_ && !Preferred(focused_)) {
        // The cards came up: the one nearest to the card last played.
        focused_ = FirstCard(candidates);
    }
    hadPreferred_ = anyPreferred;
    PlaceRing();
}

void Keyboard::PlaceRing() {
    if (!ring_) {
        if (!focused_) return;
        // On the root after the overlay: above every layer, popups of the overlay included.
        ring_ = runtime_.Root().AddChild("focusRing");
        ring_->AddChild("ring");
        ring_->active = false;
    }
    Node* gold = ring_->Children().front().get();
    const bool show = shown_ && focused_;
    bool changed = ring_->active != show;
    ring_->active = show;
    if (show) {
        const Node& target =
            focused_->focus() && focused_->focus()->outline ? *focused_->focus()->outline : *focused_;
        const Affine m = target.WorldMatrix();
        const Vec2 ax = m.ApplyVector({1, 0}), ay = m.ApplyVector({0, 1});
        const float sx = std::hypot(ax.x, ax.y), sy = std::hypot(ay.x, ay.y);
        const Vec2 at = m.Apply({0, 0});
        const Vec2 size{target.size.x * sx + 2 * kRingGap, target.size.y * sy + 2 * kRingGap};
        const float turn = std::atan2(ax.y, ax.x) * 180.f / 3.14159265f;
        const float corner = CornerOf(target) * std::min(sx, sy) + kRingGap;
        changed |= ring_->position != at || ring_->size != size || ring_->rotation.z != turn ||
                   ring_->Image().tint != haloColor || gold->Image().tint != ringColor;
        ring_->SetWorldPosition(at);
        ring_->rotation = {0, 0, turn};
        ring_->size = size;
        ImagePart& halo = ring_->Image();
        halo.tint = haloColor;
        halo.cornerRadius = corner;
        halo.outline = kHaloWidth;
        gold->size = {size.x - 4, size.y - 4};
        ImagePart& ring = gold->Image();
        ring.tint = ringColor;
        ring.cornerRadius = corner - 2;
        ring.outline = kRingWidth;
        lastAt_ = CentreLayout(*focused_);
        lastWasPreferred_ = Preferred(focused_);
        if (lastWasPreferred_) lastPreferredAt_ = lastAt_, havePreferredAt_ = true;
    }
    if (changed) runtime_.RequestRedraw();
}

void Keyboard::Forget(Node* node) {
    if (focused_ == node) focused_ = nullptr;
    if (screen_ == node) screen_ = nullptr;
    if (digitOwner_ == node) digitOwner_ = nullptr, digits_ = nullptr;
    if (pendingBack_ == node) pendingBack_ = nullptr;
    if (coveredFrom_ == node) coveredFrom_ = nullptr;
    if (ring_ == node) ring_ = nullptr;
    std::erase_if(remembered_, [&](const auto& r) { return r.first == node; });
    for (auto& r : remembered_)
        if (r.second == node) r.second = nullptr;
}

}  // namespace fh
