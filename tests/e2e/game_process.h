#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace fh::test {

// The game executable under the automation protocol: one JSON line out, one answer line back.
class GameProcess {
public:
    explicit GameProcess(std::vector<std::string> args);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Sends a raw line and returns the parsed answer (a discarded value when none came).
    nlohmann::json SendLine(const std::string& line, double timeoutSeconds = 30);
    nlohmann::json Send(const nlohmann::json& command, double timeoutSeconds = 30) {
        return SendLine(command.dump(), timeoutSeconds);
    }
    // Closes standard input and waits for the exit code (-1 when it had to be killed).
    int CloseAndWait(double timeoutSeconds = 30);
    // Waits for the exit code with standard input left open (-1 when it had to be killed).
    int WaitForExit(double timeoutSeconds = 30);
    void Signal(int signal);
    int Pid() const { return pid_; }

    // The same, expecting "ok":true (a test failure otherwise), for the common commands.
    nlohmann::json Ok(const nlohmann::json& command);
    nlohmann::json State() { return Ok({{"cmd", "state"}}); }
    void Tap(const std::string& path) { Ok({{"cmd", "tap"}, {"path", path}}); }
    void Advance(double seconds) { Ok({{"cmd", "advance"}, {"seconds", seconds}}); }
    // Takes a screenshot into `path` and returns its pixels (empty on failure, with a test failure).
    PixelData Screenshot(const std::string& path);

private:
    int pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

// A run of the executable with nothing on its standard input, to its end.
struct FinishedRun {
    int exitCode = -1;  // -1 when it had to be killed
    std::string standardError;
    std::string standardOutput;
};
FinishedRun RunToExit(std::vector<std::string> args, double timeoutSeconds = 30);

// Runs the windowed game (`--log-first-frame` added) for at most 5 s with the dynamic loader
// telling each library it starts, and expects libcurl loaded, only after the first lobby frame;
// `what` names the request that should have loaded it.
void ExpectHttpLoadsAfterTheFirstLobbyFrame(std::vector<std::string> args, const std::string& what);

// Pixels of a screenshot close to a colour inside a screen rectangle [x0, x1) × [y0, y1).
int CountNear(const PixelData& px, int x0, int y0, int x1, int y1, int r, int g, int b);

// A fresh temporary folder, removed when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace fh::test
