#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "platform/task.h"

namespace fh {

class Node;

// Delayed and repeating calls by name, and the timed sequences, all owned by nodes.
// Everything due in a frame runs in order of its due time, then of its creation.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();

    // A `quiet` call changes nothing drawn by itself: its running asks for no frame (it asks for
    // one, through the runtime, when it does change what is shown).
    void Invoke(Node* owner, const std::string& name, double delay, double interval, std::function<void()> fn,
                bool quiet = false);
    void CancelInvoke(Node* owner, const std::string* name);  // null name: all of the owner's
    bool IsInvoking(const Node* owner, const std::string& name) const;

    void Start(Node* owner, Task task);
    void StopCoroutines(Node* owner);

    // Forgets everything the node owns (called as the node dies).
    void Forget(Node* owner);

    // Runs what came due by these clocks; `fixedStepCrossed` resumes the NextFixedStep waits.
    // Returns true when anything ran that may have changed what is drawn (quiet calls aside).
    bool Run(double gameTime, double realTime, bool fixedStepCrossed);

    // Seconds until the next due call or wake-up in each clock, if any; frame waits make it busy.
    std::optional<double> NextDue(double gameTime, double realTime) const;
    bool HasFrameWaits() const;
    std::size_t PendingCount() const { return timers_.size() + sequences_.size(); }

    // Used by the awaitables.
    static void RegisterWait(std::coroutine_handle<> h, WaitKind kind, double seconds);

private:
    struct Timer {
        Node* owner;
        std::string name;
        double due;
        double interval;  // < 0: once
        std::function<void()> fn;
        std::uint64_t seq;
        bool cancelled = false;
        bool quiet = false;
    };
    struct Sequence {
        Node* owner;
        Task root;
        std::coroutine_handle<> resumePoint;
        WaitKind wait = WaitKind::None;
        double due = 0;
        std::uint64_t seq;  // renewed at every wait, so equal due times keep the order of waiting
        bool cancelled = false;
        bool running = false;
        bool finished = false;
    };
    void Resume(Sequence& s);
    void Sweep();

    std::list<Timer> timers_;
    std::list<Sequence> sequences_;
    std::uint64_t nextSeq_ = 0;
    double gameNow_ = 0, realNow_ = 0;
    static Sequence* current_;
    static Scheduler* currentScheduler_;
};

}  // namespace fh
