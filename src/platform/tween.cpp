/*
 * Turns elapsed time into eased progress and feeds it to callbacks. Update advances each active
 * tween and applies its value, then runs the completions, then finishes tweens killed with
 * completion, and only at the end removes the dead ones. Kill and KillOwner merely mark tweens, so
 * entries leave the list only in Update.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fh {

namespace {
constexpr float kPi = 3.14159265358979f;

float BounceOut(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
    if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
    return t -= 2.625f / d, n * t * t + 0.984375f;
}
}  // namespace

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    const float back = 1.70158f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InExpo:
            // The formula alone gives 2^-10, about 0.001, at t = 0, so the end is pinned to an
            // exact 0; OutExpo pins its 1 likewise.
            return t <= 0 ? 0 : std::pow(2.f, 10 * (t - 1));
        case Ease::OutExpo:
            return t >= 1 ? 1 : 1 - std::pow(2.f, -10 * t);
        case Ease::InOutExpo:
            if (t <= 0 || t >= 1) return t;
            return t < 0.5f ? 0.5f * std::pow(2.f, 20 * t - 10) : 1 - 0.5f * std::pow(2.f, -20 * t + 10);
        case Ease::InBack:
            // Leaves the 0 to 1 range: t = 0.5 gives about -0.088, and OutBack gives about 1.088
            // there, so apply callbacks must cope with such values.
            return t * t * ((back + 1) * t - back);
        case Ease::OutBack: {
            float u = t - 1;
            return u * u * ((back + 1) * u + back) + 1;
        }
        case Ease::OutBounce:
            return BounceOut(t);
        case Ease::Spring:
            return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) *
                   (1 + 1.2f * (1 - t));
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

void Tween::Kill(bool complete) {
    if (killed_ || finished_) return;
    // The first Kill decides; a later one with another flag returns above. The final apply and
    // onComplete wait for Update.
    killed_ = true;
    completeOnKill_ = complete;
}

Tween& TweenManager::Add(Node* owner, double duration, std::function<void()> begin,
                         std::function<void(float)> apply) {
    auto tween = std::make_unique<Tween>();
    tween->owner_ = owner;
    tween->duration_ = std::max(0.0, duration);
    tween->begin_ = std::move(begin);
    tween->apply_ = std::move(apply);
    tween->seq_ = nextSeq_++;
    tweens_.push_back(std::move(tween));
    return *tweens_.back();
}

void TweenManager::KillOwner(Node* owner, bool complete) {
    for (auto& t : tweens_) {
        if (t->owner_ != owner || !t->IsActive()) continue;
        if (complete) {
            // Jump to the end value and complete now, as if the time had run out.
            if (!t->started_ && t->begin_) t->begin_();
            t->started_ = true;
            if (t->apply_) t->apply_(Evaluate(t->ease_, 1));
            t->finished_ = true;
            if (t->onComplete_) t->onComplete_();
        } else {
            t->killed_ = true;
        }
        // A tween killed from inside its own apply_ still passes the end check in Update; without
        // the callback no completion runs for it.
        t->onComplete_ = nullptr;
    }
}

bool TweenManager::Update(double gameDt) {
    struct Completion {
        double overshoot;  // how long ago, within this frame, the tween ended
        std::uint64_t seq;
        Tween* tween;
    };
    std::vector<Completion> completed;
    bool ran = false;
    const std::uint64_t limit = nextSeq_;  // tweens created during this update start next frame

    for (auto& ptr : tweens_) {
        Tween& t = *ptr;
        if (!t.IsActive() || t.seq_ >= limit) continue;
        // A tween still waiting out its delay counts as run.
        ran = true;
        t.elapsed_ += gameDt;
        if (t.elapsed_ < t.delay_) continue;
        if (!t.started_) {
            t.started_ = true;
            if (t.begin_) t.begin_();
        }
        double intoRun = t.elapsed_ - t.delay_;
        // The floor avoids dividing by zero when the duration is 0.
        double loopLength = std::max(t.duration_, 1e-9);
        bool endless = t.loops_ < 0;
        int totalLoops = std::max(1, t.loops_);
        double runLength = loopLength * totalLoops;
        double local = intoRun;
        if (!endless && intoRun >= runLength) local = runLength;
        // With duration 0.5, two loops and yoyo, 0.7 into the run is loop 1 at progress 0.4, which
        // yoyo turns into 0.6. The cap at totalLoops - 1 makes the exact end read as progress 1 of
        // the last loop, not 0 of another.
        int loopIndex = int(std::min(std::floor(local / loopLength), double(endless ? 1e9 : totalLoops - 1)));
        double progress = std::clamp((local - loopIndex * loopLength) / loopLength, 0.0, 1.0);
        if (t.yoyo_ && loopIndex % 2 == 1) progress = 1 - progress;
        float eased = Evaluate(t.ease_, float(progress));
        if (t.apply_) t.apply_(eased);
        if (!endless && intoRun >= runLength) {
            t.finished_ = true;
            completed.push_back({intoRun - runLength, t.seq_, &t});
        }
    }

    // Earlier ends first: the one that overshot its end by more finished earlier.
    std::sort(completed.begin(), completed.end(), [](const Completion& a, const Completion& b) {
        return a.overshoot != b.overshoot ? a.overshoot > b.overshoot : a.seq < b.seq;
    });
    for (auto& c : completed)
        if (c.tween->onComplete_) {
            // Moved to a local first, so the callback runs once and outlives changes to the
            // tween's member.
            auto fn = std::move(c.tween->onComplete_);
            fn();
        }
    // Runs after the completions, so a Kill(true) made in one of them is finished in this same
    // update.
    for (auto& ptr : tweens_)
        if (ptr->killed_ && ptr->completeOnKill_) {
            ptr->completeOnKill_ = false;
            if (ptr->apply_) ptr->apply_(Evaluate(ptr->ease_, 1));
            if (auto fn = std::move(ptr->onComplete_)) fn();
        }
    // Has to come last, because completed holds plain pointers into the list.
    tweens_.remove_if([](const std::unique_ptr<Tween>& t) { return t->killed_ || t->finished_; });
    return ran;
}

bool TweenManager::HasActive(bool includeDecorative) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const std::unique_ptr<Tween>& t) {
        return t->IsActive() && (includeDecorative || !t->decorative_);
    });
}

}  // namespace fh
