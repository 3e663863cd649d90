#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/automation.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/image_codec.h"
#include "platform/json_record.h"
#include "platform/keyboard.h"
#include "platform/line_reader.h"
#include "platform/log.h"
#include "platform/opener.h"
#include "platform/renderer.h"
#include "platform/runtime.h"
#include "platform/sdl/process_probe.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/wallclock.h"

namespace fh {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// The keys the game answers, as SDL names them, read both ways: from the keyboard, and for the
// protocol's keys (F11 is the window's own; Shift+Tab is Tab with Shift held).
struct SymKey {
    SDL_Keycode sym;
    Key key;
};
constexpr SymKey kSymKeys[] = {{SDLK_ESCAPE, Key::Back},  {SDLK_TAB, Key::Tab},     {SDLK_LEFT, Key::Left},
                               {SDLK_RIGHT, Key::Right},  {SDLK_UP, Key::Up},       {SDLK_DOWN, Key::Down},
                               {SDLK_RETURN, Key::Enter}, {SDLK_SPACE, Key::Space}, {SDLK_F11, Key::F11}};

std::optional<KeyStroke> StrokeOf(const SDL_Keysym& k) {
    if (k.sym == SDLK_AC_BACK) return KeyStroke{Key::Back};
    if (k.sym == SDLK_KP_ENTER) return KeyStroke{Key::Enter};
    if (k.sym == SDLK_TAB) return KeyStroke{(k.mod & KMOD_SHIFT) ? Key::ShiftTab : Key::Tab};
    for (const SymKey& entry : kSymKeys)
        if (entry.sym == k.sym && entry.key != Key::F11) return KeyStroke{entry.key};
    if (k.sym >= SDLK_0 && k.sym <= SDLK_9) return KeyStroke{Key::Digit, int(k.sym - SDLK_0)};
    if (k.sym >= SDLK_KP_1 && k.sym <= SDLK_KP_9) return KeyStroke{Key::Digit, int(k.sym - SDLK_KP_1) + 1};
    if (k.sym == SDLK_KP_0) return KeyStroke{Key::Digit, 0};
    return std::nullopt;
}

SDL_Keycode SymOf(const KeyStroke& stroke) {
    if (stroke.key == Key::Digit) return SDL_Keycode(SDLK_0 + stroke.digit);
    const Key key = stroke.key == Key::ShiftTab ? Key::Tab : stroke.key;
    for (const SymKey& entry : kSymKeys)
        if (entry.key == key) return entry.sym;
    return SDLK_UNKNOWN;
}

// SDL starts the opener as a child of this process: it must not inherit standard input and
// output, which belong to the automation protocol (a browser reading or writing them would corrupt
// it). One thread, so swapping them for /dev/null around the call is safe.
bool OpenUrlDetached(const std::string& url) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const int savedIn = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int savedOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (null < 0 || savedIn < 0 || savedOut < 0) {
        for (int fd : {null, savedIn, savedOut})
            if (fd >= 0) ::close(fd);
        return false;
    }
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    const bool opened = SDL_OpenURL(url.c_str()) == 0;
    ::dup2(savedIn, STDIN_FILENO);
    ::dup2(savedOut, STDOUT_FILENO);
    for (int fd : {null, savedIn, savedOut}) ::close(fd);
    return opened;
}

class DesktopDevice final : public Device {
public:
    DesktopDevice(std::string name, const Settings& settings) : name_(std::move(name)), settings_(settings) {}
    std::string DeviceName() const override { return name_; }
    int PlatformNumber() const override { return 3; }
    void Buzz() override { LogInfo("vibrate"); }
    void Share(const std::string& text, std::function<void(const std::string&)> done) override {
        // A desktop has no share sheet: the text goes to the clipboard.
        SDL_SetClipboardText(text.c_str());
        if (done) done("shared");
    }
    bool OpenAddress(const std::string& address) override {
        return OpenAddressOnDesktop(address, settings_, OpenUrlDetached);
    }
    void PickPicture(const PictureRequest&, PictureAnswer done) override {
        // Answered by the next picture file dropped on the window.
        WaitForPicture(std::move(done));
        LogInfo("drop a picture file on the window to choose it");
    }
    // A desktop has no camera.
    void CapturePicture(const PictureRequest&, PictureAnswer done) override { done(std::nullopt); }

    void FileDropped(const std::string& path) { AnswerPicture(path); }

private:
    std::string name_;
    const Settings& settings_;
};

void LogFirstFrame(const std::string& scene) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    char line[160];
    std::snprintf(
        line, sizeof line, "first frame of %s presented %.1f ms after the process started (at %lld.%06ld)",
        scene.c_str(), SecondsSinceProcessStart() * 1000, (long long)wall.tv_sec, wall.tv_nsec / 1000);
    LogInfo(line);
}

// A picture's pixels are freed once uploaded; kept in glibc's heap rather than unmapped, their
// pages serve the next picture instead of being faulted in afresh (a few microseconds a page
// here, most of the first frames' cost). ReturnFreedMemory gives them back when the frames stop.
void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

// What a burst of animation freed (a scene, a trick's worth of tweens and pictures) stays in
// glibc's heap until it is told to give it back: a few megabytes at the table.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);  // a fraction of a millisecond, once the frames stop
#endif
}

// The window's size, place and full screen as the `window` key of the store holds them: the
// player's last choice, applied at the next start. A stored size below the minimum is raised to it.
struct WindowState {
    static constexpr int kMinWidth = 640, kMinHeight = 360;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = 1280, h = 720;
    bool full = false;

    static WindowState Parse(const std::string& text) {
        WindowState s;
        if (text.empty()) return s;
        nlohmann::json j = ParseOutsideJson(text);
        if (!j.is_object()) return s;
        auto number = [&](const char* key, int low, int high, int& out) {
            if (j.contains(key) && j[key].is_number_integer()) {
                const auto v = j[key].get<std::int64_t>();
                if (v >= low && v <= high) out = int(v);
            }
        };
        number("w", 1, 16384, s.w);
        number("h", 1, 16384, s.h);
        s.w = std::max(s.w, kMinWidth);
        s.h = std::max(s.h, kMinHeight);
        number("x", -16384, 16384, s.x);
        number("y", -16384, 16384, s.y);
        if (j.contains("full") && j["full"].is_boolean()) s.full = j["full"].get<bool>();
        return s;
    }
    std::string Text() const {
        return nlohmann::json{{"x", x}, {"y", y}, {"w", w}, {"h", h}, {"full", full}}.dump();
    }
};

class WindowHost final : public SdlHost, public AutomationHost {
public:
    WindowHost(SDL_Window* window, SDL_Renderer* sdlRenderer, std::unique_ptr<SdlRenderer> renderer,
               std::string deviceName, const Settings& settings, bool automation, bool logFirstFrame)
        : window_(window),
          sdlRenderer_(sdlRenderer),
          renderer_(std::move(renderer)),
          device_(std::move(deviceName), settings),
          automation_(automation),
          logFirstFrame_(logFirstFrame) {}

    ~WindowHost() override {
        if (handCursor_) SDL_FreeCursor(handCursor_);
        renderer_.reset();
        audio_.reset();
        SDL_DestroyRenderer(sdlRenderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    Renderer& GetRenderer() override { return *renderer_; }
    Audio& GetAudio() override { return *audio_; }
    Device& GetDevice() override { return device_; }

    int Run(Runtime& runtime, const AutomationGameHooks& hooks) override;

    // AutomationHost
    bool IsHeadless() const override { return false; }
    void RunFor(double seconds, std::function<void()> then) override {
        waitUntil_ = runtime_->RealTime() + seconds;
        afterWait_ = std::move(then);
    }
    bool Screenshot(const std::string& path, std::string& error) override {
        return WriteScreenshot(*runtime_, *renderer_, path, error);
    }
    void Quit() override { quit_ = true; }
    bool Key(const std::string& key) override {
        const std::optional<KeyStroke> stroke = KeyFromName(key);
        if (!stroke) return false;
        // Through the event queue, as the keyboard's own keys come: the key, then what it types.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = SymOf(*stroke);
        e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
        e.key.keysym.mod = stroke->key == fh::Key::ShiftTab ? KMOD_LSHIFT : KMOD_NONE;
        if (SDL_PushEvent(&e) != 1) return false;
        if (const std::string text = KeyText(*stroke); !text.empty()) {
            SDL_Event t{};
            t.type = SDL_TEXTINPUT;
            t.text.windowID = e.key.windowID;
            std::snprintf(t.text.text, sizeof t.text.text, "%s", text.c_str());
            SDL_PushEvent(&t);
        }
        // Handled now, so that the protocol's next line sees what the key did.
        while (SDL_PollEvent(&e)) HandleEvent(e);
        return true;
    }

    std::unique_ptr<SdlAudio> audio_ = std::make_unique<SdlAudio>();
    std::string iconPath_;
    int framesPresented_ = 0;  // until the icon is set
    std::string savedState_;   // the `window` key as last stored

private:
    void SaveWindowState();
    void SetIcon();
    void Hover(Node* hit);
    SDL_Cursor* handCursor_ = nullptr;
    bool showingHand_ = false;
    void HandleEvent(const SDL_Event& e);
    int WaitTimeoutMs(bool busy) const;

    SDL_Window* window_;
    SDL_Renderer* sdlRenderer_;
    std::unique_ptr<SdlRenderer> renderer_;
    DesktopDevice device_;
    bool automation_;
    bool logFirstFrame_;
    std::string loggedScene_;  // the scene whose first presented frame was logged last
    Runtime* runtime_ = nullptr;
    bool quit_ = false;
    Vec2 pointerAt_;  // screen units, from the last mouse motion
    std::optional<double> waitUntil_;
    std::function<void()> afterWait_;
};

// Size and place are kept from the window in its normal state: full screen and maximised keep the
// size to come back to.
void WindowHost::SaveWindowState() {
    WindowState state = WindowState::Parse(savedState_);
    const Uint32 flags = SDL_GetWindowFlags(window_);
    state.full = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!(flags & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))) {
        SDL_GetWindowPosition(window_, &state.x, &state.y);
        SDL_GetWindowSize(window_, &state.w, &state.h);
    }
    const std::string text = state.Text();
    if (text == savedState_) return;
    savedState_ = text;
    KeyValueStore& store = *runtime_->GetServices().store;
    store.SetString("window", text);
    store.Flush();
}

// What the mouse is over: a button that can be pressed is tinted light and shows the hand cursor;
// anything else that takes a tap (a card, a slider) shows the hand only.
void WindowHost::Hover(Node* hit) {
    const bool tappable = hit && hit->TakesInput() && !(hit->button() && !hit->button()->interactable);
    const Node* tinted = tappable && hit->button() ? hit : nullptr;
    if (tinted != renderer_->Hovered()) {
        renderer_->SetHovered(tinted);
        runtime_->RequestRedraw();
    }
    if (tappable == showingHand_) return;
    showingHand_ = tappable;
    if (!handCursor_) handCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    SDL_SetCursor(tappable && handCursor_ ? handCursor_ : SDL_GetDefaultCursor());
}

void WindowHost::SetIcon() {
    const std::string path = std::exchange(iconPath_, "");
    std::optional<PixelData> icon = DecodeImageFile(path);
    if (!icon) {
        LogWarning("the window has no icon: cannot read " + path);
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon->rgba.data(), icon->width, icon->height,
                                                              32, icon->width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void WindowHost::HandleEvent(const SDL_Event& e) {
    Input& input = runtime_->GetInput();
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) input.PointerDown({float(e.button.x), float(e.button.y)});
            break;
        case SDL_MOUSEMOTION:
            pointerAt_ = {float(e.motion.x), float(e.motion.y)};
            if (e.motion.state & SDL_BUTTON_LMASK) input.PointerMove(pointerAt_);
            Hover(input.HitTest(pointerAt_));
            break;
        case SDL_MOUSEWHEEL: {
            // The wheel event carries no point in screen units; the last motion does.
            const float notches = float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            if (notches != 0) input.Wheel(pointerAt_, notches);
            break;
        }
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) input.PointerUp({float(e.button.x), float(e.button.y)});
            break;
        case SDL_KEYDOWN:
            if (const std::optional<KeyStroke> stroke = StrokeOf(e.key.keysym)) {
                runtime_->Keys().Press(*stroke);
            } else if (e.key.keysym.sym == SDLK_F11) {
                bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                SaveWindowState();
            } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
                input.Backspace();
            }
            runtime_->RequestRedraw();
            break;
        case SDL_TEXTINPUT:
            input.TypeMore(e.text.text);
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                device_.FileDropped(e.drop.file);
                SDL_free(e.drop.file);
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                runtime_->NotifyPause();
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) Hover(nullptr);
            // Full screen and maximise change the output without always telling the renderer:
            // the logical screen is fitted to the window again, so it never shows unscaled.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                SDL_RenderSetLogicalSize(sdlRenderer_, 1280, 720);
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED ||
                e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                SaveWindowState();
            // Shown, uncovered or resized: the window may have lost what it showed.
            renderer_->InvalidateAll();
            runtime_->RequestRedraw();
            break;
        case SDL_RENDER_TARGETS_RESET:  // the canvas lost what it held
            renderer_->InvalidateAll();
            runtime_->RequestRedraw();
            break;
        case SDL_RENDER_DEVICE_RESET:  // every texture is gone
            renderer_->ClearCaches();
            runtime_->RequestRedraw();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            runtime_->NotifyPause();
            break;
        default:
            break;
    }
}

int WindowHost::WaitTimeoutMs(bool busy) const {
    if (busy || runtime_->NeedsRedraw()) return 0;
    double wait = 0.1;  // wake now and then for the network and for protocol lines
    if (auto idle = runtime_->IdleFor()) wait = std::min(wait, *idle);
    if (waitUntil_) wait = std::min(wait, std::max(0.0, *waitUntil_ - runtime_->RealTime()));
    if (runtime_->GetServices().http->InFlight() > 0) wait = std::min(wait, kFrameSeconds);
    return int(wait * 1000);
}

int WindowHost::Run(Runtime& runtime, const AutomationGameHooks& hooks) {
    runtime_ = &runtime;
    Services& services = runtime.GetServices();
    std::optional<Automation> automation;
    // Protocol lines arrive on standard input while the window runs: read without waiting.
    LineReader stdinLines(STDIN_FILENO);
    if (automation_) {
        automation.emplace(runtime, *this, [](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
        automation->Install(hooks);
    }
    SDL_StartTextInput();
    Uint64 last = SDL_GetPerformanceCounter();
    const double frequency = double(SDL_GetPerformanceFrequency());

    bool wasBusy = false;
    while (!quit_) {
        bool busy = runtime.Animating();
        if (wasBusy && !busy) ReturnFreedMemory();  // about to sleep until the next event
        wasBusy = busy;
        SDL_Event event;
        // While animating, the frame pacing below waits; an event wait on top would cost every
        // frame a further millisecond.
        const int timeout = WaitTimeoutMs(busy);
        if (timeout > 0 ? SDL_WaitEventTimeout(&event, timeout) : SDL_PollEvent(&event)) {
            HandleEvent(event);
            while (SDL_PollEvent(&event)) HandleEvent(event);
        }
        if (automation) {
            std::string line;
            while (stdinLines.Next(line, 0) == LineReader::Result::Line) automation->Feed(line);
            if (stdinLines.Ended() && automation->Idle()) quit_ = true;  // the end of input is a quit
        }

        Uint64 now = SDL_GetPerformanceCounter();
        double dt = std::min(0.25, double(now - last) / frequency);  // a stall is not a jump in the game
        last = now;
        services.clock->Advance(dt);
        services.http->Poll();
        runtime.Step(dt);
        if (waitUntil_ && runtime.RealTime() >= *waitUntil_) {
            waitUntil_.reset();
            if (auto then = std::exchange(afterWait_, nullptr)) then();
        }

        if (runtime.NeedsRedraw()) {
            renderer_->Draw(runtime.Root(), runtime.clearColor);
            renderer_->Present();
            runtime.MarkDrawn();
            if (!iconPath_.empty() && ++framesPresented_ >= 2) {
                // Once, after the second frame (the splash's, then the lobby's first): neither
                // waits on them. The window as it opened (a size raised to the minimum, a stored
                // value of another form) is kept.
                SetIcon();
                SaveWindowState();
            }
            if (logFirstFrame_ && runtime.SceneName() != loggedScene_) {
                loggedScene_ = runtime.SceneName();
                LogFirstFrame(loggedScene_);
            }
        }
        // At most 60 frames a second while animating; idle frames sleep in the event wait above.
        double spent = double(SDL_GetPerformanceCounter() - now) / frequency;
        if (runtime.Animating() && spent < kFrameSeconds) SDL_Delay(Uint32((kFrameSeconds - spent) * 1000));
    }
    runtime.NotifyPause();
    services.store->Flush();
    return 0;
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::Create(const Options& options, const Settings& settings) {
    KeepFreedMemoryForReuse();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogError(std::string("no display: set DISPLAY or run with --headless (") + SDL_GetError() + ")");
        return nullptr;
    }
    // SDL falls back to drivers that show nothing; a game nobody can see would run until killed.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        !driver || std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy") {
        LogError("no display: set DISPLAY or run with --headless");
        SDL_Quit();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    const WindowState state = WindowState::Parse(options.windowState);
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), state.x, state.y, state.w, state.h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        LogError(std::string("no window: ") + SDL_GetError());
        SDL_Quit();
        return nullptr;
    }
    // Without a graphics device OpenGL would be emulated on the CPU: SDL's own software renderer
    // starts sooner and idles in less memory. SDL_RENDER_DRIVER still chooses when set.
    const bool software = !HasGraphicsDevice() && !SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    SDL_Renderer* sdlRenderer = software ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!sdlRenderer) {
        // The window's own pixels, not a texture of an emulated OpenGL renderer behind them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (sdlRenderer)
            LogInfo(software ? "drawing in software: no graphics device" : "drawing in software");
    }
    if (!sdlRenderer) {
        LogError(std::string("no renderer: ") + SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return nullptr;
    }
    SDL_RenderSetLogicalSize(sdlRenderer, 1280, 720);
    SDL_SetWindowMinimumSize(window, WindowState::kMinWidth, WindowState::kMinHeight);
    if (state.full) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    auto renderer = std::make_unique<SdlRenderer>(sdlRenderer, options.fontPath);
    auto host = std::make_unique<WindowHost>(window, sdlRenderer, std::move(renderer), options.deviceName,
                                             settings, options.automation, options.logFirstFrame);
    host->iconPath_ = options.iconPath;
    host->savedState_ = options.windowState;
    return host;
}

std::unique_ptr<Renderer> CreateOffscreenRenderer(const std::string& fontPath) {
    return SdlRenderer::CreateOffscreen(fontPath);
}

}  // namespace fh
