#include "platform/headless/headless_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <utility>

#include "platform/http.h"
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

namespace {

// Protocol lines from a file descriptor, waiting in poll beside the quit signal's pipe, so that
// SIGTERM or SIGINT ends a wait for input as the end of input does.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    bool Next(std::string& line) {
        while (true) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                line.assign(buffer_, 0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            if (ended_) {
                if (buffer_.empty()) return false;
                line = std::exchange(buffer_, {});
                return true;
            }
            if (QuitSignalled()) return false;
            pollfd fds[2] = {{fd_, POLLIN, 0}, {QuitSignalFd(), POLLIN, 0}};
            if (poll(fds, QuitSignalFd() >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                ended_ = true;
                continue;
            }
            if (fds[0].revents == 0) continue;  // the signal's pipe: looked at above
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n > 0)
                buffer_.append(chunk, std::size_t(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                ended_ = true;
        }
    }

private:
    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

}  // namespace

void HeadlessHost::Serve(int input, std::ostream& out, AutomationGameHooks hooks) {
    Automation automation(runtime_, *this, [&out](const std::string& line) {
        out << line << '\n' << std::flush;
    });
    automation.Install(std::move(hooks));
    LineReader reader(input);
    std::string line;
    while (!quit_ && !QuitSignalled() && reader.Next(line)) automation.Feed(line);
    if (!quit_) {  // the end of input, or a quit signal, is a quit
        runtime_.NotifyPause();
        runtime_.GetServices().store->Flush();
    }
}

}  // namespace fh
