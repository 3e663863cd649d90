#pragma once
#include <string>

namespace fh {

// Protocol lines from a file descriptor (standard input), split as they arrive. A last line
// without its newline still counts once the input has ended.
class LineReader {
public:
    enum class Result { Line, Waiting, Ended };

    // `wakeFd`, when not -1, ends a wait as soon as it is readable (a quit signal's pipe).
    explicit LineReader(int fd, int wakeFd = -1) : fd_(fd), wakeFd_(wakeFd) {}

    // The next whole line; waits up to `timeoutMs` for more input (0: not at all, -1: until some
    // comes). Waiting: nothing whole yet, the wait is over (or was woken).
    Result Next(std::string& line, int timeoutMs);
    bool Ended() const { return ended_ && buffer_.empty(); }

private:
    // Reads what has arrived, waiting as Next says; false when woken or the wait ran out.
    bool Fill(int timeoutMs);

    int fd_, wakeFd_;
    std::string buffer_;
    bool ended_ = false;
};

}  // namespace fh
