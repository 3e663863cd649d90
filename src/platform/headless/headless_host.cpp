#include "platform/headless/headless_host.h"

#include <algorithm>
#include <iostream>

#include "platform/http.h"
#include "platform/line_reader.h"
#include "platform/quit_signal.h"
#include "platform/renderer.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/wallclock.h"

namespace fh {

void HeadlessHost::Advance(double seconds) {
    Services& services = runtime_.GetServices();
    double remaining = std::max(0.0, seconds);
    while (remaining > 1e-9 && !quit_ && !QuitSignalled()) {
        double dt = std::min(Runtime::kMaxFrame, remaining);
        if (services.http->InFlight() > 0) {
            // Requests run in real time: give the network a moment between frames, never skip.
            services.http->Wait(1);
        } else if (auto idle = runtime_.IdleFor(); !idle) {
            dt = remaining;
        } else if (*idle > dt) {
            dt = std::min(remaining, *idle);
        }
        services.clock->Advance(dt);
        services.http->Poll();
        runtime_.Step(dt);
        remaining -= dt;
    }
}

void HeadlessHost::RunFor(double seconds, std::function<void()> then) {
    Advance(seconds);
    then();
}

bool HeadlessHost::Screenshot(const std::string& path, std::string& error) {
    if (!renderer_) {
        error = "no renderer";
        return false;
    }
    return WriteScreenshot(runtime_, *renderer_, path, error);
}

void HeadlessHost::Serve(int input, std::ostream& out, AutomationGameHooks hooks) {
    Automation automation(runtime_, *this, [&out](const std::string& line) {
        out << line << '\n' << std::flush;
    });
    automation.Install(std::move(hooks));
    // A quit signal wakes the wait for input, so that it ends the run as the end of input does.
    LineReader reader(input, QuitSignalFd());
    std::string line;
    while (!quit_ && !QuitSignalled() && reader.Next(line, -1) == LineReader::Result::Line)
        automation.Feed(line);
    if (!quit_) {  // the end of input, or a quit signal, is a quit
        runtime_.NotifyPause();
        runtime_.GetServices().store->Flush();
    }
}

}  // namespace fh
