#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fh {

// The command line of the game (simulate has its own).
struct Options {
    std::string dataDir;
    std::optional<std::uint64_t> seed;
    std::string configPath;
    std::string deviceName;
    std::optional<std::string> clock;
    std::string cloudDir;  // the games-service stand-in's cloud (empty: "cloud" in the data folder)
    bool offline = false;
    bool headless = false;
    bool automation = false;
    bool logFirstFrame = false;  // windowed: log when each scene's first frame is on screen
};

// Nullopt with a message in `error` for an unknown flag or a missing or bad value.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace fh
