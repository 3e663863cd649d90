/*
 * Picks the font file to draw with, asking fontconfig's command-line tool when the shipped one
 * cannot be read. FontconfigMatch runs the tool as a child process and takes the path it prints
 * from a pipe; FindFont calls it with one pattern after the other until one gives a file. No child
 * is started while the shipped font is readable.
 */
#include "platform/font_lookup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/log.h"

extern char** environ;

namespace fh {

std::string FontconfigMatch(const std::string& pattern) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "fc-match", dashF = "-f", format = "%{file}", query = pattern;
    char* argv[] = {program.data(), dashF.data(), format.data(), query.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "fc-match", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the reading starts: while it is open,
    // read() would not see the end of the output when the child exits.
    close(out[1]);
    std::string file;
    if (spawned == 0) {
        char chunk[4096];
        // A hung fontconfig must not hang the start: a few seconds, then whatever came.
        pollfd fd{out[0], POLLIN, 0};
        while (file.size() < 4096 && poll(&fd, 1, 5000) > 0) {
            ssize_t n = read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            file.append(chunk, std::size_t(n));
        }
        // Until waitpid() collects it, an exited child keeps its pid, so the kill cannot hit
        // another process; for a hung child it is what lets waitpid() return.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    while (!file.empty() && (file.back() == '\n' || file.back() == ' ')) file.pop_back();
    return FileExists(file) ? file : std::string();
}

std::string FindFont(const std::string& shipped) {
    if (FileExists(shipped) && access(shipped.c_str(), R_OK) == 0) return shipped;
    for (const char* pattern : {"DejaVu Sans:style=Book", "sans-serif"}) {
        std::string found = FontconfigMatch(pattern);
        if (!found.empty()) {
            LogWarning("the font " + shipped + " is missing; drawing with " + found);
            return found;
        }
    }
    return {};
}

}  // namespace fh
