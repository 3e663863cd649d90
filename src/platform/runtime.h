#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/node.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace fh {

class Services;

// One analytics event whose fate is known.
struct AnalyticsRecord {
    AnalyticsRecord(std::string eventName, std::string paramsText, bool wasDelivered = true)
        : name(std::move(eventName)), params(std::move(paramsText)), delivered(wasDelivered) {}
    std::string name;
    std::string params;  // as JSON text
    bool delivered;      // false: dropped
};

// What happened since tools last looked (the automation snapshot drains it).
struct EventLog {
    std::vector<std::string> toasts, sounds, opened;
    std::vector<AnalyticsRecord> analytics;
    void Clear() { *this = {}; }
};

// The frame loop shared by every binding: clocks, scenes, the node tree, timers, sequences,
// tweens, input and the popup stack. The binding owns the loop and calls Step() once a frame.
class Runtime {
public:
    explicit Runtime(Services& services);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Get();
    static Runtime* TryGet();

    Services& GetServices() { return services_; }

    // --- clocks (seconds since start)
    double GameTime() const { return gameTime_; }
    double RealTime() const { return realTime_; }
    long Frame() const { return frame_; }
    double timeScale = 1;  // game time runs at this rate of real time
    static constexpr double kFixedStep = 0.02;
    static constexpr double kMaxFrame = 1.0 / 60.0;

    // --- the tree: the scene under everything, then the run-long objects, then the overlay
    Node& Root() { return root_; }
    Node& Persistent() { return *persistent_; }
    Node* Scene() { return scene_; }
    Node& Overlay() { return *overlay_; }
    Color clearColor = Color::Rgb(0x0E5A36);

    using SceneBuilder = std::function<void(Node& sceneRoot)>;
    void RegisterScene(const std::string& name, SceneBuilder build);
    // Loads the scene between frames: the old scene's objects die, the persistent ones stay.
    void LoadScene(const std::string& name);
    const std::string& SceneName() const { return sceneName_; }

    // --- the loop
    // One frame of `realDt` seconds (game time moves by realDt × timeScale).
    void Step(double realDt);
    // Seconds until something is due, when nothing needs every frame; nullopt when idle for ever.
    std::optional<double> IdleFor() const;
    bool Busy() const;       // something needs every frame (decorative motion aside)
    bool Animating() const;  // something moves on screen, decorative motion included
    bool NeedsRedraw() const { return redraw_; }
    void RequestRedraw() { redraw_ = true; }
    void MarkDrawn() { redraw_ = false; }

    Scheduler& GetScheduler() { return scheduler_; }
    TweenManager& Tweens() { return tweens_; }
    Input& GetInput() { return input_; }
    Keyboard& Keys() { return keys_; }
    void AddFrameCallback(Node* owner, std::function<void(double)> fn);
    void AddParticleEmitter(Node* node);
    void Forget(Node* node);        // everything the node owns dies with it
    void DeferDestroy(Node* node);  // removed at the end of the frame

    // --- popups, for the back key (top-most first) and for tools
    void PushScreen(Node* screen, std::string name, std::function<void()> onBack);
    void RemoveScreen(Node* screen);
    std::vector<std::string> ScreenNames() const;  // bottom to top
    Node* TopScreen() const { return screens_.empty() ? scene_ : screens_.back().node; }
    std::function<void()> sceneBack;  // the back key with no popup open
    void Back();

    // The application is paused, loses focus or quits: what must not be lost is written now.
    void AddPauseHandler(Node* owner, std::function<void()> fn);
    void NotifyPause();

    // --- feedback and the outside world
    void ShowToast(const std::string& text, double seconds = 2);
    // Opens an address through the device (recorded for tools first).
    void OpenAddress(const std::string& address);
    // What the screen shows now, 1280 x 720, or nullopt without a renderer.
    std::optional<PixelData> CaptureScreen();
    EventLog& Events() { return events_; }

private:
    void ApplySceneLoad();
    void UpdateParticles(double dt);
    void SweepDestroyed();

    static Runtime* current_;
    Services& services_;
    double gameTime_ = 0, realTime_ = 0, fixedAccumulator_ = 0;
    long frame_ = 0;
    Node root_{"root"};
    Node* scene_ = nullptr;
    Node* persistent_ = nullptr;
    Node* overlay_ = nullptr;
    std::map<std::string, SceneBuilder> scenes_;
    std::string sceneName_, pendingScene_;
    bool redraw_ = true;
    Scheduler scheduler_;
    TweenManager tweens_;
    Input input_;
    Keyboard keys_{*this};
    struct FrameCallback {
        Node* owner;
        std::function<void(double)> fn;
    };
    std::vector<FrameCallback> frameCallbacks_;
    std::vector<FrameCallback> pauseHandlers_;
    std::vector<Node*> emitters_;
    std::vector<Node*> destroyQueue_;
    struct Screen {
        Node* node;
        std::string name;
        std::function<void()> onBack;
    };
    std::vector<Screen> screens_;
    EventLog events_;
    Node* toastNode_ = nullptr;
};

}  // namespace fh
