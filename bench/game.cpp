// A whole game to 500 as the headless binding runs it: the splash, the lobby's quick play, the
// table with the user's seat on autoplay, every timer, sequence and tween on the virtual clock,
// driven through the automation protocol in-process. The figure is the median of whole games.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app/game.h"
#include "base/random.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_services.h"
#include "platform/http.h"
#include "platform/renderer.h"
#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/wallclock.h"

namespace fh {
namespace {

// What a process keeps from game to game: settings, decoded assets, the font and its glyphs.
struct Process {
    Process()
        : settings(Settings::Load(Settings::ShippedDefaultsPath())),
          renderer(CreateOffscreenRenderer(settings.GetString("font_path"))),
          resources(FH_ASSET_DIR, &audio) {
        char pattern[] = "/tmp/bench_game_XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
        dataDir = pattern;
        SetDataFolder(dataDir);
    }
    ~Process() { std::remove((dataDir + "/hands.jsonl").c_str()); }

    Settings settings;
    SilentAudio audio;
    HeadlessDevice device{"bench"};
    std::unique_ptr<Renderer> renderer;
    Resources resources;
    std::string dataDir;
};

constexpr int kGames = 16;

Process& TheProcess() {
    static Process process;
    return process;
}

// A fresh start of the game (a first-time player, an empty store) in this process, spoken to through
// the automation protocol.
struct Session {
    explicit Session(std::uint64_t seed) : random(seed) {
        services.store = &store;
        services.settings = &p.settings;
        services.clock = &clock;
        services.http = &http;
        services.audio = &p.audio;
        services.device = &p.device;
        services.renderer = p.renderer.get();
        services.resources = &p.resources;
        services.random = &random;
        clock.UseVirtualTime();
        runtime = std::make_unique<Runtime>(services);
        hooks = InstallGame(*runtime);
        runtime->Step(0);
        host = std::make_unique<HeadlessHost>(*runtime, p.renderer.get());
        automation =
            std::make_unique<Automation>(*runtime, *host, [this](const std::string& line) { answer = line; });
        automation->Install(hooks);
    }
    void Send(const char* line) {
        automation->Feed(line);
        if (answer.find("\"ok\":true") == std::string::npos)
            throw std::runtime_error(std::string(line) + ": " + answer);
    }
    void Draw() { p.renderer->Draw(runtime->Root(), runtime->clearColor); }

    Process& p = TheProcess();
    MemoryStore store;
    WallClock clock;
    HttpClient http{HttpLimits::FromSettings(p.settings)};
    Random random;
    Services services;
    std::unique_ptr<Runtime> runtime;
    AutomationGameHooks hooks;
    std::unique_ptr<HeadlessHost> host;
    std::string answer;
    std::unique_ptr<Automation> automation;
};

// One game from a fresh start; returns the hands played.
int PlayOneGame(std::uint64_t seed) {
    Session game(seed);
    game.Send(R"({"cmd":"advance","seconds":5})");  // the splash to the lobby
    game.Send(R"({"cmd":"tap","path":"playNow"})");
    game.Send(R"({"cmd":"advance","seconds":5})");  // the loading overlay to the table
    game.Send(R"({"cmd":"autoplay","on":true})");
    // A game lasts some 500 s of game time; at its end the score card waits and the host skips
    // the idle rest in one step.
    game.Send(R"({"cmd":"advance","seconds":3600})");
    game.Send(R"({"cmd":"hands"})");
    const auto snapshot = nlohmann::json::parse(game.answer)["hands"];
    nlohmann::ordered_json state;
    game.hooks.fillSnapshot(state);
    if (!state["table"].is_object() || !state["table"]["isGameOver"].get<bool>())
        throw std::runtime_error("the game did not end: " + state.dump().substr(0, 400));
    return int(snapshot.size());
}

void BM_WholeGameHeadless(benchmark::State& state) {
    std::uint64_t seed = 0;
    std::int64_t hands = 0;
    try {
        PlayOneGame(99);  // decode the assets and warm the glyph cache once, as a process does
        for (auto _ : state) hands += PlayOneGame(1 + seed++ % kGames);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.counters["hands_per_game"] = benchmark::Counter(double(hands) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
// Each repetition plays the same sixteen seeded games; the figure is the median repetition.
BENCHMARK(BM_WholeGameHeadless)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kGames)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A redraw of a scene that stands still, offscreen in software as the headless binding draws (and
// as the window does without a graphics device): what the idle loop pays when something changes.
// `textures_per_frame` must stay 0: every picture and glyph is cached after the first frame. The
// scene: the lobby after its opening, or the table with the user's bid box waiting.
struct StillScene : Session {
    explicit StillScene(bool atTable) : Session(1) {
        Send(R"({"cmd":"advance","seconds":5})");
        if (atTable) {
            Send(R"({"cmd":"tap","path":"playNow"})");
            Send(R"({"cmd":"advance","seconds":60})");  // robots bid; the user's bid box waits
        }
        for (int i = 0; i < 3; ++i) Draw();
    }
};

void BM_StillFrame(benchmark::State& state) {
    StillScene scene(state.range(0) == 1);
    auto* sdl = dynamic_cast<SdlRenderer*>(scene.p.renderer.get());
    const int before = sdl ? sdl->TexturesCreated() : 0;
    for (auto _ : state) scene.Draw();
    const int made = sdl ? sdl->TexturesCreated() - before : 0;
    state.counters["textures_per_frame"] = double(made) / double(state.iterations());
    state.SetLabel(state.range(0) == 1 ? "table" : "lobby");
}
BENCHMARK(BM_StillFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same still scene with one small label changing every frame, as a countdown ticks: what
// redrawing only around it costs. `drawn_area` is the share of the screen redrawn.
void BM_StillFrameOneLabel(benchmark::State& state) {
    StillScene scene(state.range(0) == 1);
    Node* label = nullptr;
    VisitDrawOrder(scene.runtime->Root(), [&](const Node& n) {
        if (!label && n.text() && !n.text()->text.empty() && n.ActiveInHierarchy() && n.size.x < 300 &&
            n.size.y < 80)
            label = const_cast<Node*>(&n);
    });
    if (!label) {
        state.SkipWithError("no label");
        return;
    }
    auto* sdl = dynamic_cast<SdlRenderer*>(scene.p.renderer.get());
    double area = 0;
    int tick = 0;
    for (auto _ : state) {
        label->Text().text = std::to_string(10 + tick++ % 2);
        scene.Draw();
        area += sdl ? sdl->LastDrawnArea() : 0;
    }
    state.counters["drawn_area"] = area / double(state.iterations()) / (1280.0 * 720.0);
    state.SetLabel(label->Path());
}
BENCHMARK(BM_StillFrameOneLabel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Frames while the table moves (the deal, the auction, the first tricks on autoplay), each one
// stepped and drawn as the window host does: what a frame of animation costs in software, and how
// many textures appear (each card face once, when first shown; never one per frame).
void BM_TableAnimationFrames(benchmark::State& state) {
    constexpr int kSteps = 240;
    double textures = 0, frames = 0, seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StillScene scene(false);
        scene.Send(R"({"cmd":"tap","path":"playNow"})");
        scene.Send(R"({"cmd":"autoplay","on":true})");
        auto* sdl = dynamic_cast<SdlRenderer*>(scene.p.renderer.get());
        const int before = sdl ? sdl->TexturesCreated() : 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i) {
            scene.runtime->Step(1.0 / 60);
            if (scene.runtime->NeedsRedraw()) {
                scene.Draw();
                scene.runtime->MarkDrawn();
                ++frames;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        textures += sdl ? sdl->TexturesCreated() - before : 0;
    }
    const double runs = double(state.iterations());
    state.counters["drawn_frames"] = frames / runs;
    state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000 / frames : 0;
    state.counters["new_textures"] = textures / runs;  // card faces first shown in this run
}
BENCHMARK(BM_TableAnimationFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace fh
