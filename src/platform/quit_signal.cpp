#include "platform/quit_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace fh {

namespace {
std::atomic<bool> signalled{false};
int wakeRead = -1, wakeWrite = -1;

extern "C" void OnQuitSignal(int) {
    signalled.store(true);
    const char byte = 1;
    if (wakeWrite >= 0) {
        const ssize_t written = write(wakeWrite, &byte, 1);
        (void)written;  // a pipe too full for the byte already wakes the host
    }
}
}  // namespace

void InstallQuitSignals() {
    if (wakeRead >= 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read returns, and the host looks at the flag
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool QuitSignalled() {
    return signalled.load();
}

int QuitSignalFd() {
    return wakeRead;
}

}  // namespace fh
