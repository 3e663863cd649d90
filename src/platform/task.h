#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace fh {

// A timed sequence: a coroutine that waits with co_await WaitSeconds(t), WaitRealtime(t),
// NextFrame(), NextFixedStep() or on another Task. It is lazy: it runs once a node starts it
// (Node::StartCoroutine) or a running sequence awaits it, and it dies with its owner node.
class [[nodiscard]] Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Task() { Reset(); }

    bool Done() const { return !handle_ || handle_.done(); }
    std::coroutine_handle<promise_type> Handle() const { return handle_; }

    // Awaiting a task runs it inside the awaiting sequence.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        handle_.promise().continuation = parent;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    std::coroutine_handle<promise_type> handle_;
};

enum class WaitKind { None, GameTime, RealTime, NextFrame, FixedStep };

// The awaitables. They register their wait with the sequence that is running them.
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

inline WaitAwaiter WaitSeconds(double seconds) {
    return {WaitKind::GameTime, seconds};
}
inline WaitAwaiter WaitRealtime(double seconds) {
    return {WaitKind::RealTime, seconds};
}
inline WaitAwaiter NextFrame() {
    return {WaitKind::NextFrame, 0};
}
inline WaitAwaiter NextFixedStep() {
    return {WaitKind::FixedStep, 0};
}

}  // namespace fh
