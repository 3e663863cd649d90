#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace fh {

class Node;

enum class Ease {
    Linear,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    OutBounce,
    Spring,
    OutQuad,
    InOutQuad
};

float Evaluate(Ease ease, float t);

// One animation of a node property (or of a plain value) over time. Configure it right after
// creating it; the manager owns it, and it dies with its node without completing.
class Tween {
public:
    Tween& SetDelay(double seconds) {
        delay_ = seconds;
        return *this;
    }
    Tween& SetEase(Ease ease) {
        ease_ = ease;
        return *this;
    }
    // -1 loops for ever; yoyo runs every second loop backwards.
    Tween& SetLoops(int loops, bool yoyo = false) {
        loops_ = loops;
        yoyo_ = yoyo;
        return *this;
    }
    // A decorative, endless motion: it does not keep a headless run from skipping idle time.
    Tween& SetDecorative(bool on = true) {
        decorative_ = on;
        return *this;
    }
    Tween& OnComplete(std::function<void()> fn) {
        onComplete_ = std::move(fn);
        return *this;
    }
    void Kill(bool complete = false);
    bool IsActive() const { return !killed_ && !finished_; }
    Node* Owner() const { return owner_; }

private:
    friend class TweenManager;
    Node* owner_ = nullptr;
    double duration_ = 0, delay_ = 0, elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    int loops_ = 1;
    bool yoyo_ = false, decorative_ = false;
    bool started_ = false, killed_ = false, finished_ = false, completeOnKill_ = false;
    std::uint64_t seq_ = 0;
    std::function<void()> begin_;       // captures the start value
    std::function<void(float)> apply_;  // eased progress 0..1 (may overshoot)
    std::function<void()> onComplete_;
};

class TweenManager {
public:
    // `begin` runs when the delay is over and captures the start value; `apply` sets the value.
    Tween& Add(Node* owner, double duration, std::function<void()> begin, std::function<void(float)> apply);
    void KillOwner(Node* owner, bool complete);
    // Advances every tween by game time; completions run in order of their end time, then of creation.
    // Returns true when any tween ran.
    bool Update(double gameDt);
    bool HasActive(bool includeDecorative) const;
    std::size_t Count() const { return tweens_.size(); }

private:
    std::list<std::unique_ptr<Tween>> tweens_;
    std::uint64_t nextSeq_ = 0;
};

}  // namespace fh
