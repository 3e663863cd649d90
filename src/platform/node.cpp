/*
 * Implements the retained tree: ownership and order of children, transforms, optional parts, and
 * the time-based calls that are passed on to the runtime. A parent owns its children through
 * unique_ptr while parent_ is a plain back pointer, so moving a node means taking its pointer out
 * with Detach and putting it into another list. World values are computed on demand by climbing
 * the parents, and nothing is cached. Most calls put up with a missing runtime, but the tweens
 * created here need a running one.
 */
#include "platform/node.h"

#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/task.h"

namespace fh {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;

// For calls that would otherwise do nothing unnoticed: a missing runtime is logged under the
// caller's name. Teardown and cancelling use TryGet directly, since there is nothing to cancel
// without a runtime.
Runtime* RuntimeFor(const char* what) {
    Runtime* rt = Runtime::TryGet();
    if (!rt) LogError(std::string(what) + " needs a running runtime");
    return rt;
}
}  // namespace

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    // Children go first, so that their handlers never see a half-dead parent.
    children_.clear();
    if (Runtime* rt = Runtime::TryGet()) rt->Forget(this);
}

Node* Node::Adopt(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (child->parent_) {
        LogError("a node was adopted while it still had a parent");
        return nullptr;
    }
    child->parent_ = this;
    children_.push_back(std::move(child));
    if (Runtime* rt = Runtime::TryGet()) rt->RequestRedraw();
    return children_.back().get();
}

// Hands ownership to the caller, so dropping the result deletes the node. A root returns null
// because no list here holds its pointer. The pointer is moved out before the erase, which then
// removes only an empty slot.
std::unique_ptr<Node> Node::Detach() {
    if (!parent_) return nullptr;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    if (Runtime* rt = Runtime::TryGet()) rt->RequestRedraw();
    return self;
}

// Does nothing for a node without a parent, as Detach then has no ownership to pass on. The world
// values have to be read first: they depend on the old chain of parents.
void Node::SetParent(Node* parent, bool keepWorld) {
    if (!parent || parent == parent_) return;
    Vec2 world = WorldPosition();
    Vec2 worldScale = WorldScale();
    auto self = Detach();
    if (!self) return;
    parent->Adopt(std::move(self));
    if (keepWorld) {
        SetWorldPosition(world);
        Vec2 ps = parent->WorldScale();
        // Divides the new parent's scale out per axis: a world scale of 2 under a parent of scale
        // 4 gives 0.5. An axis the parent has flattened to 0 falls back to 1 instead of dividing
        // by zero.
        scale = {ps.x != 0 ? worldScale.x / ps.x : 1, ps.y != 0 ? worldScale.y / ps.y : 1};
    }
}

// Clearing `active` takes the whole subtree out of drawing at once, although the object lives on
// until the deferred removal. A second call returns early, so a node is queued only once.
void Node::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    active = false;
    if (Runtime* rt = Runtime::TryGet())
        rt->DeferDestroy(this);
    else if (parent_)
        Detach();  // no loop to defer to: go now
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return int(std::find_if(s.begin(), s.end(), [&](auto& c) { return c.get() == this; }) - s.begin());
}

// The index counts in the list without this node: moving A to 1 in A, B, C gives B, A, C. The node
// is linked back by hand because Adopt can only append.
void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    Node* parent = parent_;
    auto self = Detach();
    auto& s = parent->children_;
    index = std::clamp(index, 0, int(s.size()));
    self->parent_ = parent;
    s.insert(s.begin() + index, std::move(self));
}

// The size still counts this node, so it is one too many after the Detach; the clamp in
// SetSiblingIndex brings it back to the end.
void Node::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(int(parent_->children_.size()));
}

Node* Node::Child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::FindDescendant(std::string_view name) const {
    for (auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (Node* found = c->FindDescendant(name)) return found;
    }
    return nullptr;
}

std::string Node::Path() const {
    std::string path = name_;
    for (Node* p = parent_; p; p = p->parent_) path = p->name_ + "/" + path;
    return path;
}

void Node::DestroyChildren() {
    // Without a running loop Destroy() detaches at once: walk a copy.
    std::vector<Node*> children;
    for (auto& c : children_) children.push_back(c.get());
    for (Node* c : children) c->Destroy();
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active) return false;
    return true;
}

// A tilt scales the other axis by its cosine: 60 degrees about y halves the width, and past 90 the
// factor turns negative and mirrors the node.
Affine Node::LocalMatrix() const {
    // Tilts about x and y are drawn as foreshortening: a card turning on y narrows to nothing.
    Vec2 s{scale.x * std::cos(rotation.y * kDegToRad), scale.y * std::cos(rotation.x * kDegToRad)};
    // The rightmost factor acts first: scale, then turn, then move. In another order the position
    // would itself be scaled or turned.
    return Affine::Translate(position) * Affine::RotateDegrees(rotation.z) * Affine::Scale(s);
}

Affine Node::WorldMatrix() const {
    return parent_ ? parent_->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

// The parent's matrix is enough, because a node's own scale and rotation leave its centre in
// place.
Vec2 Node::WorldPosition() const {
    return parent_ ? parent_->WorldMatrix().Apply(position) : position;
}

void Node::SetWorldPosition(Vec2 world) {
    position = parent_ ? parent_->WorldMatrix().Inverse().Apply(world) : world;
}

// Measures the lengths of the transformed axes, so the result includes tilts and parent scales and
// is never negative.
Vec2 Node::WorldScale() const {
    Affine m = WorldMatrix();
    return {std::hypot(m.a, m.b), std::hypot(m.c, m.d)};
}

// All four corners are needed because a turned node's extremes can lie at any of them; 100 by 50
// turned by 90 degrees covers 50 by 100 in layout units. The bounds are taken after the conversion
// to the screen, so they hold whichever way its y axis runs.
Rect Node::ScreenRect() const {
    Affine m = WorldMatrix();
    Vec2 h{size.x / 2, size.y / 2};
    Vec2 corners[4] = {m.Apply({-h.x, -h.y}), m.Apply({h.x, -h.y}), m.Apply({h.x, h.y}),
                       m.Apply({-h.x, h.y})};
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (Vec2 c : corners) {
        Vec2 s = LayoutToScreen(c);
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool Node::ContainsScreenPoint(Vec2 screen) const {
    // Exact for rotated nodes: test in the node's own space.
    Affine inv = WorldMatrix().Inverse();
    // With a zero determinant no screen point can be mapped into the node, so nothing hits it.
    if (inv.Determinant() == 0) return false;
    Vec2 local = inv.Apply(ScreenToLayout(screen));
    return std::fabs(local.x) <= size.x / 2 && std::fabs(local.y) <= size.y / 2;
}

float Node::EffectiveAlpha() const {
    float alpha = 1;
    for (const Node* n = this; n; n = n->parent_)
        if (n->group_) alpha *= n->group_->alpha;
    return alpha;
}

// Groups count on the whole way up, and one faded to 0 blocks input like an uninteractable one.
// The button, slider and toggle flags count only on this node, not on its ancestors.
bool Node::InteractableInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->group_ && (!n->group_->interactable || n->group_->alpha <= 0)) return false;
    if (button_ && !button_->interactable) return false;
    if (slider_ && !slider_->interactable) return false;
    if (toggle_ && !toggle_->interactable) return false;
    return true;
}

// These getters create the part when it is absent, so even a read through them changes the node:
// calling Button() on a plain node makes TakesInput true. Use the lower-case accessors, which may
// return null, to look without creating.
#define FH_PART(Type, field, Getter)                  \
    Type& Node::Getter() {                            \
        if (!field) field = std::make_unique<Type>(); \
        return *field;                                \
    }
FH_PART(ImagePart, image_, Image)
FH_PART(TextPart, text_, Text)
FH_PART(ButtonPart, button_, Button)
FH_PART(SliderPart, slider_, Slider)
FH_PART(TogglePart, toggle_, Toggle)
FH_PART(TextInputPart, textInput_, TextInput)
FH_PART(OpacityGroupPart, group_, OpacityGroup)
FH_PART(PointerPart, pointer_, Pointer)
FH_PART(FocusPart, focus_, Focus)
#undef FH_PART

ParticlePart& Node::Particles() {
    // The emitter is registered only by the call that creates the part, so later calls do not add
    // it twice.
    if (!particles_) {
        particles_ = std::make_unique<ParticlePart>();
        if (Runtime* rt = RuntimeFor("particles")) rt->AddParticleEmitter(this);
    }
    return *particles_;
}

bool Node::TakesInput() const {
    return button_ || slider_ || toggle_ || textInput_ || pointer_;
}

void Node::SetSliderValue(float value, bool notify) {
    SliderPart& s = Slider();
    // The bounds are sorted because std::clamp needs the lower one first; a slider with min above
    // max still works.
    value = std::clamp(value, std::min(s.min, s.max), std::max(s.min, s.max));
    if (s.wholeNumbers) value = std::round(value);
    if (value == s.value) return;
    // Stored before the callback runs, so a handler that reads the slider sees the new value, and
    // one that sets the same value again stops at the comparison above.
    s.value = value;
    if (notify && s.onValueChanged) s.onValueChanged(value);
}

void Node::SetToggle(bool on, bool notify) {
    TogglePart& t = Toggle();
    if (t.isOn == on) return;
    t.isOn = on;
    if (notify && t.onValueChanged) t.onValueChanged(on);
}

// Directions are spread over the full circle and lifetimes over 70 to 100 percent of `life`: a
// value of 2 gives 1.4 to 2. New particles join those still live. A node without a width emits
// them at size 16.
void Node::Burst(int count, float minSpeed, float maxSpeed, float life) {
    ParticlePart& p = Particles();
    Random& random = Random::Shared();
    for (int i = 0; i < count; ++i) {
        float angle = random.Range(0.f, 360.f) * kDegToRad;
        float speed = random.Range(minSpeed, maxSpeed);
        Particle q;
        q.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        q.life = life * random.Range(0.7f, 1.f);
        q.spin = random.Range(-360.f, 360.f);
        q.size = size.x > 0 ? size.x : 16;
        p.live.push_back(q);
    }
}

void Node::Invoke(const std::string& name, double delay, std::function<void()> fn) {
    if (Runtime* rt = RuntimeFor("Invoke")) rt->GetScheduler().Invoke(this, name, delay, -1, std::move(fn));
}

void Node::InvokeRepeating(const std::string& name, double delay, double interval, std::function<void()> fn) {
    if (Runtime* rt = RuntimeFor("InvokeRepeating"))
        rt->GetScheduler().Invoke(this, name, delay, interval, std::move(fn));
}

void Node::InvokeRepeatingQuietly(const std::string& name, double delay, double interval,
                                  std::function<void()> fn) {
    if (Runtime* rt = RuntimeFor("InvokeRepeatingQuietly"))
        rt->GetScheduler().Invoke(this, name, delay, interval, std::move(fn), true);
}

// Both overloads share one scheduler call with this node as the owner; a null name marks the one
// that names no call.
void Node::CancelInvoke(const std::string& name) {
    if (Runtime* rt = Runtime::TryGet()) rt->GetScheduler().CancelInvoke(this, &name);
}

void Node::CancelInvoke() {
    if (Runtime* rt = Runtime::TryGet()) rt->GetScheduler().CancelInvoke(this, nullptr);
}

bool Node::IsInvoking(const std::string& name) const {
    Runtime* rt = Runtime::TryGet();
    return rt && rt->GetScheduler().IsInvoking(this, name);
}

void Node::StartCoroutine(Task task) {
    if (Runtime* rt = RuntimeFor("StartCoroutine")) rt->GetScheduler().Start(this, std::move(task));
}

void Node::StopAllCoroutines() {
    if (Runtime* rt = Runtime::TryGet()) rt->GetScheduler().StopCoroutines(this);
}

void Node::OnFrame(std::function<void(double)> fn) {
    if (Runtime* rt = RuntimeFor("OnFrame")) rt->AddFrameCallback(this, std::move(fn));
}

namespace {
// `t` is not clamped: from 0 to 10, a `t` of 1.1 gives 11.
template <class T>
T Lerp(T a, T b, float t) {
    return a + (b - a) * t;
}

// A reference has to be returned, so there is no quiet way out as in the calls above.
Tween& AddTween(Node* node, double duration, std::function<void()> begin, std::function<void(float)> apply) {
    return Runtime::Get().Tweens().Add(node, duration, std::move(begin), std::move(apply));
}
}  // namespace

// The two closures share the start value through the shared_ptr: the first writes it when the
// tween begins, the second reads it at each step. They hold a plain `this`, so the tween must not
// outlive the node.
Tween& Node::DOMove(Vec2 to, double duration) {
    auto from = std::make_shared<Vec2>();
    return AddTween(
        this, duration, [this, from] { *from = position; },
        [this, from, to](float t) { position = Lerp(*from, to, t); });
}

// Each step converts the world point afresh, so the path stays straight in layout space even while
// the parent moves.
Tween& Node::DOMoveWorld(Vec2 to, double duration) {
    auto from = std::make_shared<Vec2>();
    return AddTween(
        this, duration, [this, from] { *from = WorldPosition(); },
        [this, from, to](float t) { SetWorldPosition(Lerp(*from, to, t)); });
}

Tween& Node::DOScale(Vec2 to, double duration) {
    auto from = std::make_shared<Vec2>();
    return AddTween(
        this, duration, [this, from] { *from = scale; },
        [this, from, to](float t) { scale = Lerp(*from, to, t); });
}

Tween& Node::DORotate(Vec3 to, double duration) {
    auto from = std::make_shared<Vec3>();
    return AddTween(
        this, duration, [this, from] { *from = rotation; },
        [this, from, to](float t) { rotation = Lerp(*from, to, t); });
}

Tween& Node::DOFade(float to, double duration) {
    auto from = std::make_shared<float>(1.f);
    // Looked up again at each step, so a group created during the fade takes over from the image
    // or text. Without a group only the node's own tint or text colour fades, not its children; a
    // node with none of the three gets a group.
    auto target = [this]() -> float* {
        if (group_) return &group_->alpha;
        if (image_) return &image_->tint.a;
        if (text_) return &text_->color.a;
        return &OpacityGroup().alpha;
    };
    return AddTween(
        this, duration, [from, target] { *from = *target(); },
        [from, target, to](float t) { *target() = Lerp(*from, to, t); });
}

Tween& Node::DOValue(float from, float to, double duration, std::function<void(float)> onValue) {
    return AddTween(this, duration, nullptr, [from, to, fn = std::move(onValue)](float t) {
        if (fn) fn(Lerp(from, to, t));
    });
}

void Node::KillTweens(bool complete) {
    if (Runtime* rt = Runtime::TryGet()) rt->Tweens().KillOwner(this, complete);
}

// A text input ends the search even when it is empty, so its children are not asked. Inactive
// children are skipped, though this node's own flag is not checked.
std::string Node::Label() const {
    if (text_ && !text_->text.empty()) return text_->text;
    if (textInput_) return textInput_->text;
    for (auto& c : children_)
        if (c->active) {
            std::string label = c->Label();
            if (!label.empty()) return label;
        }
    return {};
}

// An inactive node cuts off its whole subtree, whatever the flags of the nodes below it.
void VisitDrawOrder(const Node& root, const std::function<void(const Node&)>& fn) {
    if (!root.active) return;
    fn(root);
    for (auto& c : root.Children()) VisitDrawOrder(*c, fn);
}

}  // namespace fh
