#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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

private:
    int pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
};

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
