#pragma once

namespace fh {

// SIGTERM and SIGINT end a headless run the way the end of its input does: saved, exit 0. The
// handler only records the signal and wakes a waiting `poll` through a pipe; the host does the rest.
// (Windowed, SDL turns the same signals into its quit event.)
void InstallQuitSignals();
bool QuitSignalled();
// Readable once a quit signal has arrived; -1 before InstallQuitSignals.
int QuitSignalFd();

}  // namespace fh
