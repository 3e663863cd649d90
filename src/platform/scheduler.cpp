/*
 * Keeps named timers and coroutine sequences in two lists and runs what is due once per call of
 * Run. Run takes the new clocks, gathers due entries into one sorted list, calls or resumes them,
 * and lets Sweep erase the dead ones. Resume publishes the running sequence in two statics, which
 * is how an awaiter, knowing only its coroutine handle, reaches RegisterWait and records when to
 * wake. Cancelling just marks entries, so callbacks may cancel or start anything while Run still
 * holds pointers into the lists.
 */
#include "platform/scheduler.h"

#include <algorithm>
#include <limits>

#include "platform/log.h"

namespace fh {

Scheduler::Sequence* Scheduler::current_ = nullptr;
Scheduler* Scheduler::currentScheduler_ = nullptr;

void Task::promise_type::unhandled_exception() {
    // A failing sequence ends; the game goes on.
    try {
        // The coroutine machinery calls this from inside its own catch block, so a bare throw
        // brings the exception back to be sorted by type.
        throw;
    } catch (const std::exception& e) {
        LogError(std::string("timed sequence failed: ") + e.what());
    } catch (...) {
        LogError("timed sequence failed");
    }
}

void WaitAwaiter::await_suspend(std::coroutine_handle<> h) const {
    Scheduler::RegisterWait(h, kind, seconds);
}

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::Invoke(Node* owner, const std::string& name, double delay, double interval,
                       std::function<void()> fn, bool quiet) {
    // Times count from the clock of the latest Run, and a negative delay counts as zero. With
    // gameNow_ at 10, a delay of 2 is due at 12.
    timers_.push_back(Timer{owner, name, gameNow_ + std::max(0.0, delay), interval, std::move(fn), nextSeq_++,
                            false, quiet});
}

void Scheduler::CancelInvoke(Node* owner, const std::string* name) {
    for (auto& t : timers_)
        if (t.owner == owner && (!name || t.name == *name)) t.cancelled = true;
}

bool Scheduler::IsInvoking(const Node* owner, const std::string& name) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return t.owner == owner && !t.cancelled && t.name == name; });
}

void Scheduler::Start(Node* owner, Task task) {
    if (task.Done()) return;
    // Taken before the task is moved into the list entry.
    auto h = task.Handle();
    sequences_.push_back(Sequence{owner, std::move(task), h, WaitKind::None, 0, nextSeq_++});
    // The list keeps this reference valid even if the body starts further sequences.
    Resume(sequences_.back());  // runs at once up to its first wait
}

void Scheduler::StopCoroutines(Node* owner) {
    for (auto& s : sequences_) {
        if (s.owner != owner || s.cancelled) continue;
        s.cancelled = true;
        if (!s.running) s.root = Task{};  // destroys the frames now; a running one goes when it yields
    }
}

void Scheduler::Forget(Node* owner) {
    CancelInvoke(owner, nullptr);
    StopCoroutines(owner);
    // The entries stay until the next Sweep, but the callbacks and whatever they captured are
    // released now, before the node is gone.
    for (auto& t : timers_)
        if (t.owner == owner) t.fn = nullptr;
}

void Scheduler::RegisterWait(std::coroutine_handle<> h, WaitKind kind, double seconds) {
    Sequence* s = current_;
    Scheduler* self = currentScheduler_;
    if (!s || !self) {
        LogError("a timed sequence waited outside of its scheduler");
        return;
    }
    // The handle that waited need not be the root's, so the wake-up goes to this one.
    s->resumePoint = h;
    s->wait = kind;
    s->seq = self->nextSeq_++;
    s->due = kind == WaitKind::RealTime ? self->realNow_ + seconds : self->gameNow_ + seconds;
}

void Scheduler::Resume(Sequence& s) {
    // A running sequence may start another, which nests Resume; the outer values are put back
    // afterwards so that its next wait registers with the right sequence.
    Sequence* previous = current_;
    Scheduler* previousScheduler = currentScheduler_;
    current_ = &s;
    currentScheduler_ = this;
    s.running = true;
    s.wait = WaitKind::None;
    s.resumePoint.resume();
    s.running = false;
    current_ = previous;
    currentScheduler_ = previousScheduler;
    // A sequence that suspended without registering a wait has nothing to wake it, so it ends like
    // a finished or cancelled one. Its entry stays for Sweep, since Run may still point at it.
    if (s.root.Done() || s.cancelled || s.wait == WaitKind::None) {
        s.finished = true;
        s.root = Task{};
    }
}

bool Scheduler::Run(double gameTime, double realTime, bool fixedStepCrossed) {
    gameNow_ = gameTime;
    realNow_ = realTime;
    const std::uint64_t limit = nextSeq_;  // what is scheduled while running waits for the next frame
    // Frame waits sort behind everything timed, and among themselves by the order in which they
    // began to wait.
    constexpr double kAfterTimed = std::numeric_limits<double>::max();

    struct Due {
        double at;
        std::uint64_t seq;
        Timer* timer;
        Sequence* sequence;
    };
    std::vector<Due> due;
    for (auto& t : timers_)
        if (!t.cancelled && t.seq < limit && t.due <= gameTime) due.push_back({t.due, t.seq, &t, nullptr});
    for (auto& s : sequences_) {
        if (s.cancelled || s.finished || s.running || s.seq >= limit) continue;
        switch (s.wait) {
            case WaitKind::GameTime:
                if (s.due <= gameTime) due.push_back({s.due, s.seq, nullptr, &s});
                break;
            case WaitKind::RealTime:
                if (s.due <= realTime) due.push_back({s.due, s.seq, nullptr, &s});
                break;
            case WaitKind::NextFrame:
                due.push_back({kAfterTimed, s.seq, nullptr, &s});
                break;
            case WaitKind::FixedStep:
                if (fixedStepCrossed) due.push_back({kAfterTimed, s.seq, nullptr, &s});
                break;
            case WaitKind::None:
                break;
        }
    }
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.seq < b.seq; });

    bool loud = false;
    for (const Due& d : due) {
        if (d.timer) {
            Timer& t = *d.timer;
            // Checked again, because a call earlier in this pass may have cancelled it.
            if (t.cancelled || !t.fn) continue;
            loud |= !t.quiet;
            auto fn = t.fn;  // the call may cancel or replace its own timer
            if (t.interval >= 0) {
                // Counted from the old due time, not from now, so late frames cause no drift: due
                // at 1.0 with interval 0.5 and run at 1.2, it is next due at 1.5. After a long gap
                // it catches up by one call per Run.
                t.due += std::max(t.interval, 1e-6);
                t.seq = nextSeq_++;
            } else {
                // Marked before the call, so that inside it IsInvoking no longer counts this timer
                // and the name can be scheduled afresh.
                t.cancelled = true;
            }
            fn();
        } else if (!d.sequence->cancelled && !d.sequence->finished) {
            loud = true;
            Resume(*d.sequence);
        }
    }
    Sweep();
    return loud;
}

void Scheduler::Sweep() {
    timers_.remove_if([](const Timer& t) { return t.cancelled; });
    // A running sequence is kept because a Resume further up the stack still uses it.
    sequences_.remove_if([](const Sequence& s) { return !s.running && (s.finished || s.cancelled); });
}

std::optional<double> Scheduler::NextDue(double gameTime, double realTime) const {
    std::optional<double> best;
    // Both clocks are reduced to seconds left, and overdue entries count as 0. A timer due at 12
    // with game time 10 and a wait due at 100.5 with real time 100 give 0.5.
    auto consider = [&](double seconds) {
        seconds = std::max(0.0, seconds);
        if (!best || seconds < *best) best = seconds;
    };
    for (const auto& t : timers_)
        if (!t.cancelled) consider(t.due - gameTime);
    for (const auto& s : sequences_) {
        if (s.cancelled || s.finished) continue;
        if (s.wait == WaitKind::GameTime) consider(s.due - gameTime);
        if (s.wait == WaitKind::RealTime) consider(s.due - realTime);
    }
    return best;
}

bool Scheduler::HasFrameWaits() const {
    return std::any_of(sequences_.begin(), sequences_.end(), [](const Sequence& s) {
        return !s.cancelled && !s.finished &&
               (s.wait == WaitKind::NextFrame || s.wait == WaitKind::FixedStep);
    });
}

}  // namespace fh
