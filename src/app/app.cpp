/*
 * Takes a run from its parsed options to its exit code. RunGame chooses the asset and data
 * folders, locks the data folder, then builds settings, store, clock and HTTP client, and after
 * them either a window or the headless renderer, audio and device. Services gathers plain pointers
 * to these locals, the Runtime is built on it, and InstallGame puts the game into that runtime.
 * Since locals go in reverse order, the runtime is destroyed before the services it points to.
 * PrintVersion shares just the asset and settings steps.
 */
#include "app/app.h"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "app/game.h"
#include "base/random.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "platform/font_lookup.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_services.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/quit_signal.h"
#include "platform/renderer.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_image_codec.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/wallclock.h"
#include "services/games_standin.h"

namespace fh {

namespace {
// The size passed is one less than the zero-filled buffer, so a name cut short still ends in a
// zero byte. A failed call or an empty name gives "Desktop".
std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "Desktop";
    return name;
}

// Does not return null, so RunGame uses the store without a check. DataPath needs the data folder
// to be set first.
std::unique_ptr<KeyValueStore> OpenStore() {
    std::string path = DataPath("store.db");
    if (auto store = SqliteStore::Open(path)) return store;
    LogError("the store " + path + " cannot be opened; this run keeps its data in memory only");
    return std::make_unique<MemoryStore>();
}
// --assets, else the folder beside the executable; false (with the reason told) when neither holds
// the game's assets: a lobby without its texts and pictures is no game.
bool UseAssetFolder(const Options& options) {
    // A folder named by the option is final: if it lacks config.json the run ends, even when a
    // usable folder lies beside the executable.
    if (!options.assetsDir.empty()) {
        if (!FileExists(options.assetsDir + "/config.json")) {
            std::cerr << "fivehundred: no game assets in " << options.assetsDir << " (config.json is missing)"
                      << std::endl;
            return false;
        }
        SetAssetFolder(options.assetsDir);
        return true;
    }
    const std::string exeFolder = ExecutableFolder();
    if (std::optional<std::string> found = FindAssetFolder(exeFolder)) {
        SetAssetFolder(*found);
        return true;
    }
    std::cerr << "fivehundred: the game's assets are not beside the executable (" << exeFolder
              << "/assets or " << exeFolder << "/../share/fivehundred); run with --assets DIR" << std::endl;
    return false;
}
}  // namespace

// Takes no instance lock and opens no store, so it can answer while a game holds the profile.
// Returns 1 when no asset folder is found.
int PrintVersion(const Options& options) {
    if (!UseAssetFolder(options)) return 1;
    Settings settings = Settings::Load(Settings::ShippedDefaultsPath(), options.configPath);
    std::cout << "fivehundred " << settings.GetString("app_version", "unknown") << std::endl;
    return 0;
}

int RunGame(const Options& options) {
    if (!UseAssetFolder(options)) return 1;
    // Seeds the same shared generator that services.random points to below, before anything of the
    // game can draw from it.
    if (options.seed) Random::Shared().Seed(*options.seed);
    UseSdlImageForOtherFormats();
    // Must come before the first DataPath call: the lock file, the store and the analytics files
    // are placed by it. The folder must also exist before the lock file can be made in it.
    if (!options.dataDir.empty()) SetDataFolder(options.dataDir);
    CreateDirectories(DataFolder());
    // BindGamesService reads this folder back when the splash scene is built, so it is set before
    // InstallGame.
    SetGamesCloudFolder(options.cloudDir);
    // Two runs on one data folder would each save their whole profile over the other's.
    const FileLock folderLock = FileLock::Acquire(DataPath("instance.lock"));
    // The lock is held until RunGame returns. It is declared before the store, so it is released
    // after the store has closed.
    if (folderLock.GetState() == FileLock::State::Busy) {
        std::cerr << "Five Hundred is already running with this profile." << std::endl;
        return 1;
    }
    if (folderLock.GetState() == FileLock::State::Unavailable)
        LogWarning("the data folder cannot be locked; another run on it would not be noticed");

    Settings settings = Settings::Load(Settings::ShippedDefaultsPath(), options.configPath);
    std::unique_ptr<KeyValueStore> store = OpenStore();
    WallClock clock;
    if (options.headless) clock.UseVirtualTime();
    // A time that does not parse brings a warning, not an end: the run goes on with the clock as
    // it stands.
    if (options.clock && !clock.Set(*options.clock)) LogWarning("--clock needs \"YYYY-MM-DD HH:MM:SS\"");
    HttpClient http(HttpLimits::FromSettings(settings));
    const std::string deviceName = options.deviceName.empty() ? HostName() : options.deviceName;
    const std::string fontPath = FindFont(AssetPath(settings.GetString("font_path")));
    if (fontPath.empty()) {
        std::cerr << "fivehundred: no font: " << AssetPath(settings.GetString("font_path"))
                  << " is missing and fontconfig names none (install fonts-dejavu-core)" << std::endl;
        return 1;
    }

    // The binding supplies the renderer, the audio and the device.
    std::unique_ptr<SdlHost> window;
    std::unique_ptr<Renderer> offscreen;
    std::unique_ptr<Audio> silentAudio;
    std::unique_ptr<Device> headlessDevice;
    // The branches below fill in the same three pointers from different owners. Those owners are
    // declared outside the branches because they must live as long as the runtime.
    Services services;
    if (options.headless) {
        offscreen = CreateOffscreenRenderer(fontPath);
        silentAudio = std::make_unique<SilentAudio>();
        headlessDevice = std::make_unique<HeadlessDevice>(deviceName);
        services.renderer = offscreen.get();
        services.audio = silentAudio.get();
        services.device = headlessDevice.get();
    } else {
        window = SdlHost::Create({"Five Hundred", deviceName, fontPath, options.automation,
                                  options.logFirstFrame, store->GetString("window"), AssetPath("icon.png")},
                                 settings);
        if (!window) return 1;
        services.renderer = &window->GetRenderer();
        services.audio = &window->GetAudio();
        services.device = &window->GetDevice();
    }
    // Takes the audio chosen above, so it cannot be built before the branch.
    Resources resources(AssetFolder(), services.audio);
    services.store = store.get();
    services.settings = &settings;
    services.clock = &clock;
    services.http = &http;
    services.resources = &resources;
    services.random = &Random::Shared();
    // The device and the HTTP client keep separate switches; setting one alone would leave the two
    // disagreeing about the network.
    if (options.offline) {
        services.device->SetReachable(false);
        http.SetReachable(false);
    }

    Runtime runtime(services);
    // A headless run counts as automated even without the automation option, so test ads and the
    // other protocol settings apply to it too.
    AutomationGameHooks hooks = InstallGame(runtime, {.automation = options.automation || options.headless,
                                                      .trackingUrl = options.trackingUrl,
                                                      .analyticsUrl = options.analyticsUrl,
                                                      .analyticsCheck = options.analyticsCheck});
    // The cast gives null for the window's device, so the share command exists in headless runs
    // alone.
    if (auto* device = dynamic_cast<HeadlessDevice*>(services.device)) AddShareCommand(hooks, *device);
    runtime.Step(0);  // the start scene is there before the first command

    int code = 0;
    if (options.headless) {
        HeadlessHost host(runtime, offscreen.get());
        InstallQuitSignals();
        host.Serve(STDIN_FILENO, std::cout, hooks);
    } else {
        code = window->Run(runtime, hooks);
    }
    store->Flush();
    return code;
}

}  // namespace fh
