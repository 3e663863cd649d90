// A whole game to 500 as the headless binding runs it: the splash, the lobby's quick play, the
// table with the user's seat on autoplay, every timer, sequence and tween on the virtual clock,
// driven through the automation protocol in-process. The figure is the median of whole games.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game.h"
#include "base/random.h"
#include "lobby/timer_controller.h"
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
#include "screens/popup.h"
#include "table/card_distribution.h"

namespace fh {
namespace {

// What a process keeps from game to game: settings, decoded assets, the font and its glyphs.
struct Process {
    Process()
        : settings(Settings::Load(Settings::ShippedDefaultsPath())),
          renderer(CreateOffscreenRenderer(AssetPath(settings.GetString("font_path")))),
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
    // A 1920 x 1080 surface showing the same 1280 x 720 layout scaled, as a full-HD window would.
    Renderer* FullHd() {
        if (!fullHd)
            fullHd = SdlRenderer::CreateOffscreen(AssetPath(settings.GetString("font_path")), 1920, 1080);
        return fullHd.get();
    }
    std::unique_ptr<Renderer> fullHd;
};

constexpr int kGames = 16;

Process& TheProcess() {
    static Process process;
    return process;
}

// A fresh start of the game (a first-time player, an empty store) in this process, spoken to through
// the automation protocol.
struct Session {
    explicit Session(std::uint64_t seed, Renderer* drawWith = nullptr)
        : renderer(drawWith ? drawWith : p.renderer.get()), random(seed) {
        services.store = &store;
        services.settings = &p.settings;
        services.clock = &clock;
        services.http = &http;
        services.audio = &p.audio;
        services.device = &p.device;
        services.renderer = renderer;
        services.resources = &p.resources;
        services.random = &random;
        clock.UseVirtualTime();
        runtime = std::make_unique<Runtime>(services);
        hooks = InstallGame(*runtime);
        runtime->Step(0);
        host = std::make_unique<HeadlessHost>(*runtime, renderer);
        automation =
            std::make_unique<Automation>(*runtime, *host, [this](const std::string& line) { answer = line; });
        automation->Install(hooks);
    }
    void Send(const char* line) {
        automation->Feed(line);
        if (answer.find("\"ok\":true") == std::string::npos)
            throw std::runtime_error(std::string(line) + ": " + answer);
    }
    void Draw() { renderer->Draw(runtime->Root(), runtime->clearColor); }

    Process& p = TheProcess();
    Renderer* renderer;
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
    explicit StillScene(bool atTable, Renderer* drawWith = nullptr) : Session(1, drawWith) {
        Send(R"({"cmd":"autoplay","on":false})");  // the table's autoplay outlives a session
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

double Percentile(std::vector<double> ms, double p) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, std::size_t(p * double(ms.size())))];
}

void ReportFrames(benchmark::State& state, const std::string& what, const std::vector<double>& ms) {
    state.counters[what + "_frames"] = double(ms.size());
    state.counters[what + "_p50_ms"] = Percentile(ms, 0.50);
    state.counters[what + "_p95_ms"] = Percentile(ms, 0.95);
    state.counters[what + "_p99_ms"] = Percentile(ms, 0.99);
}

// Frame times (one step and one draw, as the window host runs a frame at 60 a second) while the
// first hand is dealt and while each of its tricks is collected, on autoplay. Frames between
// those windows are stepped but not drawn, to keep a run short. A first untimed hand warms the
// renderer's caches (every card face), as a player's second hand would find them.
void BM_AnimationFrameTimes(benchmark::State& state) {
    const bool fullHd = state.range(0) == 1080;
    Renderer* renderer = fullHd ? TheProcess().FullHd() : TheProcess().renderer.get();
    if (!renderer) return state.SkipWithError("no offscreen renderer");
    std::vector<double> deal, trick;
    auto playHand = [&](bool record) {
        StillScene scene(false, renderer);
        scene.Send(R"({"cmd":"tap","path":"playNow"})");
        scene.Send(R"({"cmd":"autoplay","on":true})");
        double dealLeft = -1;  // frames still to count after the deal's last card landed
        bool dealt = false, collecting = false;
        int collected = 0;
        for (int i = 0; i < 60 * 240 && collected < 10; ++i) {
            CardDistribution* cd = CardDistribution::Inst;
            // The deal: from its first card to the end of the hands' spreading (0.5 s).
            const bool inDeal = cd && !dealt && cd->totalcard_dist > 0;
            if (inDeal && cd->userTempCard.empty() && dealLeft < 0) dealLeft = 30;
            if (inDeal && dealLeft == 0) dealt = true;
            // A trick's collection: from its cards leaving for the winner until they are gone.
            if (cd && cd->collectedTricks > collected && !cd->_DeckCARDCELLlist.empty()) collecting = true;
            if (collecting && cd && cd->_DeckCARDCELLlist.empty()) {
                collecting = false;
                collected = cd->collectedTricks;
            }
            const bool timed = record && ((inDeal && !dealt) || collecting);
            const auto start = std::chrono::steady_clock::now();
            scene.runtime->Step(1.0 / 60);
            if (timed || (inDeal && !dealt) || collecting) {
                scene.Draw();
                scene.runtime->MarkDrawn();
            }
            if (timed)
                (inDeal && !dealt ? deal : trick)
                    .push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
            if (dealLeft > 0) --dealLeft;
        }
    };
    try {
        playHand(false);
        for (auto _ : state) playHand(true);
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    ReportFrames(state, "deal", deal);
    ReportFrames(state, "trick", trick);
    state.SetLabel(fullHd ? "1920x1080" : "1280x720");
}
BENCHMARK(BM_AnimationFrameTimes)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->Iterations(1);

// The idle lobby or table with the timed bonus counting down: the game's own once-a-second tick,
// which in the lobby changes the bonus button's label and at the table changes nothing drawn (it
// only stores the seconds left). Every step runs as the window host's would; a frame is drawn
// only when one is asked for. The figure is CPU time per simulated second, which is the share of a
// core the countdown costs (1 ms a second is 0.1 %). /0 the lobby, /1 the table, /2 the table with
// the bonus ready (no tick), for scale.
void BM_IdleCountdown(benchmark::State& state) {
    constexpr int kSeconds = 5;
    const bool atTable = state.range(0) >= 1;
    StillScene scene(atTable);
    TimerController* timer = TimerController::Inst;
    if (!timer) return state.SkipWithError("no bonus timer");
    timer->_time = state.range(0) == 2 ? 0 : 3600;  // counting for the whole run, or ready
    timer->StartCollectChipTimer(timer->_time);
    for (int i = 0; i < 3; ++i) scene.Draw();
    scene.runtime->MarkDrawn();
    const std::string before = timer->CollectTimer;
    double cpu = 0, frames = 0;
    for (auto _ : state) {
        timespec c0{}, c1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        for (int step = 0; step < 60 * kSeconds; ++step) {
            scene.runtime->Step(1.0 / 60);
            if (scene.runtime->NeedsRedraw()) {
                scene.Draw();
                scene.runtime->MarkDrawn();
                ++frames;
            }
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        cpu += double(c1.tv_sec - c0.tv_sec) + double(c1.tv_nsec - c0.tv_nsec) * 1e-9;
    }
    if (state.range(0) != 2 && timer->CollectTimer == before)
        return state.SkipWithError("the countdown stood still");
    const double simulated = double(state.iterations()) * kSeconds;
    state.counters["cpu_ms_per_second"] = cpu * 1000 / simulated;
    state.counters["percent_of_a_core"] = cpu * 100 / simulated;
    state.counters["frames_per_second"] = frames / simulated;
    state.SetLabel(state.range(0) == 0 ? "lobby" : state.range(0) == 1 ? "table" : "table, bonus ready");
}
BENCHMARK(BM_IdleCountdown)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace fh
