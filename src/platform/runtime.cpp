/*
 * Advances one shared tree of nodes frame by frame and lets timers, tweens, particles and scene
 * changes act on it in a fixed order. Step moves the clocks, runs the callbacks, and only then
 * destroys queued nodes and swaps the scene, so running code does not lose its nodes to either
 * halfway through. Requests such as LoadScene and DeferDestroy just leave a note for that later
 * stage. Forget is the counterpart of every registration: it removes a dying node from the lists
 * that hold raw pointers to it. The redraw flag and IdleFor tell the owning loop when to draw and
 * how long it may sleep.
 */
#include "platform/runtime.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/renderer.h"
#include "platform/services.h"

namespace fh {

Runtime* Runtime::current_ = nullptr;

Runtime::Runtime(Services& services) : services_(services), input_(root_) {
    current_ = this;
    persistent_ = root_.AddChild("persistent");
    if (services_.audio)
        services_.audio->onPlayed = [this](const std::string& name) { events_.sounds.push_back(name); };
    overlay_ = root_.AddChild("overlay");
}

Runtime::~Runtime() {
    // The tree dies while the runtime can still forget what its nodes own.
    while (!root_.Children().empty()) root_.Children().back()->Detach();
    // A runtime created later may already have taken the slot, and it keeps it.
    if (current_ == this) current_ = nullptr;
}

Runtime& Runtime::Get() {
    return *current_;
}
Runtime* Runtime::TryGet() {
    return current_;
}

void Runtime::RegisterScene(const std::string& name, SceneBuilder build) {
    scenes_[name] = std::move(build);
}

void Runtime::LoadScene(const std::string& name) {
    if (!scenes_.count(name)) {
        LogError("no scene named " + name);
        return;
    }
    // A second request before the swap replaces the first; an unknown name leaves an earlier
    // request standing.
    pendingScene_ = name;
}

void Runtime::ApplySceneLoad() {
    // Emptied before the builder runs, so a builder that calls LoadScene queues another swap for
    // the next Step.
    std::string name = std::exchange(pendingScene_, {});
    if (scene_) scene_->Detach();  // the old scene and everything it owns die here
    scene_ = nullptr;
    // Cleared before the build, because the new scene's builder may set its own handler.
    sceneBack = nullptr;
    scene_ = root_.AddChild("scene");
    scene_->SetSiblingIndex(0);
    sceneName_ = name;
    scenes_[name](*scene_);
    if (services_.renderer) services_.renderer->SceneChanged();
    redraw_ = true;
}

void Runtime::Step(double realDt) {
    realDt = std::max(0.0, realDt);
    const double gameDt = realDt * timeScale;
    realTime_ += realDt;
    gameTime_ += gameDt;
    ++frame_;
    fixedAccumulator_ += gameDt;
    bool fixedStep = false;
    // Several fixed steps in one frame collapse into a single flag: a gameDt of 0.05 from an empty
    // accumulator goes round twice, leaves 0.01 and reports one fixed step.
    while (fixedAccumulator_ >= kFixedStep) {
        fixedAccumulator_ -= kFixedStep;
        fixedStep = true;
    }

    bool ran = false;
    // The count is taken first, so a callback added during the loop waits for the next frame. Each
    // function is copied before the call, since the call may grow the list or clear its own entry.
    const std::size_t callbacks = frameCallbacks_.size();
    for (std::size_t i = 0; i < callbacks && i < frameCallbacks_.size(); ++i)
        if (auto fn = frameCallbacks_[i].fn) fn(gameDt);
    std::erase_if(frameCallbacks_, [](const FrameCallback& c) { return !c.fn; });

    ran |= scheduler_.Run(gameTime_, realTime_, fixedStep);
    ran |= tweens_.Update(gameDt);
    if (!emitters_.empty()) {
        // Only live particles move: an emitter at rest must not cost the idle loop a redraw.
        ran |= std::any_of(emitters_.begin(), emitters_.end(),
                           [](Node* n) { return n->particles() && !n->particles()->live.empty(); });
        // Runs after the check for live particles, so the frame in which the last one dies is
        // still redrawn.
        UpdateParticles(gameDt);
    }
    if (!destroyQueue_.empty()) {
        SweepDestroyed();
        ran = true;
    }
    if (!pendingScene_.empty()) {
        ApplySceneLoad();
        ran = true;
    }
    if (ran) redraw_ = true;
    keys_.Update();  // the focus ring follows what moved this frame
}

bool Runtime::Busy() const {
    bool particles = std::any_of(emitters_.begin(), emitters_.end(),
                                 [](Node* n) { return n->particles() && !n->particles()->live.empty(); });
    return particles || scheduler_.HasFrameWaits() || tweens_.HasActive(false) || !pendingScene_.empty() ||
           !destroyQueue_.empty();
}

bool Runtime::Animating() const {
    return Busy() || tweens_.HasActive(true);
}

void Runtime::AddPauseHandler(Node* owner, std::function<void()> fn) {
    pauseHandlers_.push_back({owner, [fn = std::move(fn)](double) { fn(); }});
}

void Runtime::NotifyPause() {
    for (auto& h : pauseHandlers_)
        if (h.fn) h.fn(0);
}

std::optional<double> Runtime::IdleFor() const {
    // At another time scale a wait in game seconds is not the same wait in real seconds, so the
    // loop keeps stepping.
    if (Busy() || timeScale != 1) return 0.0;
    return scheduler_.NextDue(gameTime_, realTime_);
}

void Runtime::AddFrameCallback(Node* owner, std::function<void(double)> fn) {
    frameCallbacks_.push_back({owner, std::move(fn)});
}

void Runtime::AddParticleEmitter(Node* node) {
    emitters_.push_back(node);
}

void Runtime::UpdateParticles(double dt) {
    for (Node* n : emitters_) {
        ParticlePart* p = n->particles();
        if (!p) continue;
        for (Particle& q : p->live) {
            q.age += float(dt);
            // Velocity changes before position: from rest, with gravity 10 and dt 0.1, velocity
            // becomes 1 and the particle moves 0.1 in the same frame.
            q.velocity.y += p->gravity * float(dt);
            q.position = q.position + q.velocity * float(dt);
            q.rotation += q.spin * float(dt);
        }
        std::erase_if(p->live, [](const Particle& q) { return q.age >= q.life; });
    }
}

void Runtime::Forget(Node* node) {
    scheduler_.Forget(node);
    tweens_.KillOwner(node, false);
    input_.Forget(node);
    keys_.Forget(node);
    for (auto& c : frameCallbacks_)
        if (c.owner == node) c.fn = nullptr;
    std::erase_if(pauseHandlers_, [&](const FrameCallback& c) { return c.owner == node; });
    std::erase(emitters_, node);
    std::erase(destroyQueue_, node);
    std::erase_if(screens_, [&](const Screen& s) { return s.node == node; });
    if (toastNode_ == node) toastNode_ = nullptr;
}

void Runtime::DeferDestroy(Node* node) {
    destroyQueue_.push_back(node);
}

void Runtime::SweepDestroyed() {
    // Destroying one node may destroy others of the queue (its children): take them one by one.
    while (!destroyQueue_.empty()) {
        Node* node = destroyQueue_.back();
        destroyQueue_.pop_back();
        if (node->Parent()) node->Detach();  // the unique_ptr dies here, Forget drops it from the queue
    }
}

void Runtime::PushScreen(Node* screen, std::string name, std::function<void()> onBack) {
    // Pushing a screen again moves it to the top with its new name and handler instead of listing
    // it twice.
    RemoveScreen(screen);
    screens_.push_back({screen, std::move(name), std::move(onBack)});
}

void Runtime::RemoveScreen(Node* screen) {
    std::erase_if(screens_, [&](const Screen& s) { return s.node == screen; });
}

std::vector<std::string> Runtime::ScreenNames() const {
    std::vector<std::string> names;
    for (auto& s : screens_) names.push_back(s.name);
    return names;
}

void Runtime::Back() {
    redraw_ = true;
    if (!screens_.empty()) {
        // The handler is copied because it may remove its own screen. A top screen without one
        // still swallows the key, and sceneBack does not run.
        if (auto fn = screens_.back().onBack) fn();
        return;
    }
    if (auto fn = sceneBack) fn();
}

void Runtime::ShowToast(const std::string& text, double seconds) {
    events_.toasts.push_back(text);
    if (toastNode_) toastNode_->Destroy();
    Node* toast = overlay_->AddChild("toast");
    toastNode_ = toast;
    TextPart label;
    label.text = text;
    label.size = 20;
    // Without a renderer the width is estimated at 10 units a byte: "hello" gives 50, and a box 98
    // wide.
    Vec2 measured{float(text.size()) * 10.f, 24.f};
    if (services_.renderer) measured = services_.renderer->MeasureText(label, 900);
    toast->size = {std::min(measured.x + 48, 960.f), measured.y + 24};
    toast->position = {0, -250};
    toast->Image().tint = Color{0.05f, 0.05f, 0.05f, 0.85f};
    toast->Image().cornerRadius = toast->size.y / 2;
    toast->OpacityGroup().alpha = 0;
    Node* textNode = toast->AddChild("text");
    textNode->size = toast->size;
    textNode->Text() = label;
    textNode->Text().wrap = true;
    toast->DOFade(1, 0.2);
    // The wait is at least 0.3 seconds, so the 0.2 second fade-in finishes before the fade-out
    // starts.
    toast->Invoke("hide", std::max(0.3, seconds),
                  [toast] { toast->DOFade(0, 0.3).OnComplete([toast] { toast->Destroy(); }); });
}

}  // namespace fh

namespace fh {

void Runtime::OpenAddress(const std::string& address) {
    if (services_.device->OpenAddress(address)) {
        // Recorded only once the device accepts the address; a refusal appears among the toasts
        // instead.
        events_.opened.push_back(address);
    } else {
        ShowToast("Could not open the page");
    }
}

std::optional<PixelData> Runtime::CaptureScreen() {
    if (!services_.renderer) return std::nullopt;
    // Draws afresh, so the capture includes changes made since the last frame; the redraw flag
    // stays as it was.
    services_.renderer->Draw(root_, clearColor);
    return services_.renderer->Capture();
}

}  // namespace fh
