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
    std::string cloudDir;   // the games-service stand-in's cloud (empty: "cloud" in the data folder)
    std::string assetsDir;  // empty: found beside the executable
    bool offline = false;
    bool headless = false;
    bool automation = false;
    bool logFirstFrame = false;  // windowed: log when each scene's first frame is on screen
    bool help = false;
    bool version = false;
    // The install-tracking server's base address (empty: the one the settings choose).
    std::string trackingUrl;
    std::string analyticsUrl;    // where analytics events are uploaded (empty: the setting's)
    std::string analyticsCheck;  // "fail" or "late": how the analytics check answers, for tests
};

// Nullopt with a one-line message in `error` for an unknown flag or a missing, empty or bad value
// (an option standing where a value belongs counts as missing).
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

// What --help prints: every option of every command.
const char* UsageText();

}  // namespace fh
