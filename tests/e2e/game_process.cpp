/*
 * Starts the game executable as a child process and exchanges text with it through pipes, either
 * as a session that answers command by command or as a single run whose output is collected to its
 * end. A session writes one line, then reads into a buffer kept between calls until a whole answer
 * line is there, so each command should have its answer read before the next is sent. Both ways
 * turn the forked child into the game through one shared function and read its output against a
 * deadline. The screenshot, pixel and folder helpers support the tests built on these runs.
 */
#include "e2e/game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/image_codec.h"

namespace fh::test {

namespace {
// In the forked child: becomes the game with these arguments.
[[noreturn]] void ExecGame(std::vector<std::string>& args) {
    // The pointers refer to the strings themselves, so those must stay alive and unchanged until
    // execv, which also needs the closing null.
    std::vector<char*> argv;
    std::string exe = FH_EXE_PATH;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and the parent sees 127.
    _exit(127);
}
}  // namespace

GameProcess::GameProcess(std::vector<std::string> args) {
    int toChild[2], fromChild[2];
    // On failure pid_ and in_ keep their -1, so sending gives a discarded value and waiting gives
    // -1.
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // If the child kept its copy of this writing end, it would never see the end of its input
        // when the test closes the other copy.
        close(toChild[1]);
        close(fromChild[0]);
        ExecGame(args);
    }
    close(toChild[0]);
    // With the parent's copy closed, reading reports the end of the stream once the game has gone.
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    // Writing to a game that has ended then fails with an error instead of killing the test
    // process. The setting holds for the whole process.
    signal(SIGPIPE, SIG_IGN);
}

GameProcess::~GameProcess() {
    if (pid_ > 0) CloseAndWait(5);
    if (out_ >= 0) close(out_);
}

nlohmann::json GameProcess::SendLine(const std::string& line, double timeoutSeconds) {
    std::string data = line + "\n";
    if (in_ < 0 || write(in_, data.data(), data.size()) != ssize_t(data.size()))
        return nlohmann::json::value_t::discarded;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        // The buffer is searched before reading, since one read can bring more than a line. With
        // {"ok":true}, a newline and {"o in it, the first 11 characters are returned and {"o stays
        // for the next call.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string answer = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return nlohmann::json::parse(answer, nullptr, false);
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return nlohmann::json::value_t::discarded;
        pollfd fd{out_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides.
        if (poll(&fd, 1, int(left.count())) <= 0) continue;
        char chunk[65536];
        ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return nlohmann::json::value_t::discarded;
        buffer_.append(chunk, std::size_t(n));
    }
}

int GameProcess::CloseAndWait(double timeoutSeconds) {
    // Closing the input tells the game that no more commands will come. The -1 prevents a second
    // close of a number that may by then belong to another file.
    if (in_ >= 0) close(in_), in_ = -1;
    return WaitForExit(timeoutSeconds);
}

void GameProcess::Signal(int signal) {
    // The guard matters because kill with -1 would signal every process the user may signal.
    if (pid_ > 0) kill(pid_, signal);
}

int GameProcess::WaitForExit(double timeoutSeconds) {
    if (pid_ <= 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // Even a killed child must be waited for, or it would remain as a zombie.
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        usleep(10000);
    }
    // The system may reuse the number once the child is reaped, so it is forgotten here; later
    // calls return -1.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json GameProcess::Ok(const nlohmann::json& command) {
    nlohmann::json answer = Send(command);
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << command << " -> " << answer;
    return answer;
}

PixelData GameProcess::Screenshot(const std::string& path) {
    Ok({{"cmd", "screenshot"}, {"path", path}});
    auto bytes = ReadFile(path);
    auto pixels = bytes ? DecodeImage(*bytes) : std::nullopt;
    EXPECT_TRUE(pixels) << "no picture at " << path;
    return pixels ? *pixels : PixelData{};
}

void ExpectHttpLoadsAfterTheFirstLobbyFrame(std::vector<std::string> args, const std::string& what) {
    args.insert(args.begin(), "--log-first-frame");
    // The loader's messages go to standard error, beside the game's own. The variable is set only
    // around this run, because later children would inherit it too.
    setenv("LD_DEBUG", "files", 1);
    FinishedRun run = RunToExit(std::move(args), 5);
    unsetenv("LD_DEBUG");
    const std::string& log = run.standardError;
    const auto lobby = log.find("first frame of Dashboard presented");
    const auto curl = log.find("libcurl");  // its first mention is its loading
    ASSERT_NE(lobby, std::string::npos) << log.substr(0, 2000);
    ASSERT_NE(curl, std::string::npos) << what;
    // Both messages are in one text, so the smaller offset is the earlier event. The exit code
    // isn't checked, as the run may be ended by its time limit.
    EXPECT_LT(lobby, curl);
}

FinishedRun RunToExit(std::vector<std::string> args, double timeoutSeconds) {
    FinishedRun run;
    int err[2], out[2];
    if (pipe(err) != 0) return run;
    if (pipe(out) != 0) {
        close(err[0]), close(err[1]);
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(out[0]);
        ExecGame(args);
    }
    close(err[1]);
    close(out[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    bool killed = false;
    // Both pipes are watched together: draining one to its end first could leave the game blocked
    // on the other once that was full.
    pollfd fds[2] = {{err[0], POLLIN, 0}, {out[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.standardError, &run.standardOutput};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (poll(fds, 2, int(left.count())) <= 0) continue;
        for (int k = 0; k < 2; ++k) {
            // A hang-up counts as readable, because only the read that returns 0 closes the pipe
            // and lets the loop end. A closed entry holds -1, which poll ignores.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            ssize_t n = read(fds[k].fd, chunk, sizeof chunk);
            if (n <= 0) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
                continue;
            }
            sinks[k]->append(chunk, std::size_t(n));
        }
    }
    for (pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!killed && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

// The rectangle is clipped to the picture, and each channel must differ by less than 40: a wanted
// 200 accepts 161 to 239.
int CountNear(const PixelData& px, int x0, int y0, int x1, int y1, int r, int g, int b) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(px.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(px.width, x1); ++x) {
            const std::uint8_t* p = &px.rgba[std::size_t((y * px.width + x) * 4)];
            if (std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) ++count;
        }
    return count;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fivehundred-XXXXXX").string();
    // mkdtemp writes the chosen name into the pattern itself; on failure the path stays empty.
    if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace fh::test
