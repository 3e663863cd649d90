/*
 * Splits the bytes of a descriptor into lines. Next serves what the buffer already holds and turns
 * to Fill only when no newline is in it, so several lines read in one go are handed out without
 * another poll, and the end is reported only once the buffer is drained.
 */
#include "platform/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace fh {

LineReader::Result LineReader::Next(std::string& line, int timeoutMs) {
    while (true) {
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            line.assign(buffer_, 0, nl);
            buffer_.erase(0, nl + 1);
            return Result::Line;
        }
        if (ended_) {
            if (buffer_.empty()) return Result::Ended;
            line = std::exchange(buffer_, {});
            return Result::Line;
        }
        if (!Fill(timeoutMs)) return Result::Waiting;
    }
}

bool LineReader::Fill(int timeoutMs) {
    // Both entries start with revents 0, so the wake test below stays false when only the first is
    // polled.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int n = poll(fds, wakeFd_ >= 0 ? 2 : 1, timeoutMs);
    if (n < 0) {
        if (errno == EINTR) return timeoutMs != 0;  // a signal: the caller looks at what it meant
        ended_ = true;
        return true;
    }
    if (fds[1].revents != 0 || fds[0].revents == 0) return false;  // woken, or nothing came
    char chunk[4096];
    const ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got > 0)
        buffer_.append(chunk, std::size_t(got));
    else if (got == 0 || (errno != EINTR && errno != EAGAIN))
        ended_ = true;
    return true;
}

}  // namespace fh
