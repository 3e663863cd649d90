#pragma once
#include <memory>
#include <string>

namespace fh {

class Audio;
class Device;
class Renderer;
class Runtime;
class Settings;
struct AutomationGameHooks;

// The desktop binding: a resizable window showing the 1280 x 720 logical screen, real audio,
// the real clock, and (with --automation) the protocol read from standard input between frames.
class SdlHost {
public:
    struct Options {
        std::string title = "Five Hundred";
        std::string deviceName;
        std::string fontPath;
        bool automation = false;
        bool logFirstFrame = false;  // log when each scene's first frame is presented
        std::string windowState;     // the stored `window` key: {"x","y","w","h","full"} (empty: none)
        std::string iconPath;        // the window's icon, set once the first frame is on screen
    };
    // Null (with an error logged) when no window can be opened.
    static std::unique_ptr<SdlHost> Create(const Options& options, const Settings& settings);
    virtual ~SdlHost() = default;

    virtual Renderer& GetRenderer() = 0;
    virtual Audio& GetAudio() = 0;
    virtual Device& GetDevice() = 0;
    // Runs the frame loop until the window closes or the protocol quits; returns the exit code.
    virtual int Run(Runtime& runtime, const AutomationGameHooks& hooks) = 0;
};

// A renderer that draws offscreen into a 1280 x 720 picture (headless runs and tests).
std::unique_ptr<Renderer> CreateOffscreenRenderer(const std::string& fontPath);

}  // namespace fh
