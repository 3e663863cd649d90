#pragma once
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/automation.h"

namespace fh {

class Runtime;
class Renderer;

// Runs the game on the virtual clock: nothing happens between commands, and `advance` runs every
// timer, sequence and tween in order, in frames of at most 1/60 s, skipping idle stretches.
class HeadlessHost final : public AutomationHost {
public:
    HeadlessHost(Runtime& runtime, Renderer* renderer) : runtime_(runtime), renderer_(renderer) {}

    void Advance(double seconds);
    // Reads protocol lines until "quit", the end of input, or SIGTERM / SIGINT (see quit_signal.h).
    void Serve(int input, std::ostream& out, AutomationGameHooks hooks);

    bool IsHeadless() const override { return true; }
    void RunFor(double seconds, std::function<void()> then) override;
    bool Screenshot(const std::string& path, std::string& error) override;
    void Quit() override { quit_ = true; }
    bool QuitRequested() const { return quit_; }

private:
    Runtime& runtime_;
    Renderer* renderer_;
    bool quit_ = false;
};

}  // namespace fh
