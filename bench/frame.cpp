// Cost of one frame at the table: the runtime's step (tweens, callbacks) and the offscreen draw of
// a few hundred nodes, pictures and texts, as the headless binding renders them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/random.h"
#include "platform/headless/headless_services.h"
#include "platform/http.h"
#include "platform/node.h"
#include "platform/runtime.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/wallclock.h"

namespace fh {
namespace {

// Times a synthetic table scene as a whole frame, as its step and its draw apart, and as a
// read-back of the finished picture. Each benchmark builds its own Table before the timed loop, so
// scene building and the first draws stay out of the figures. The table owns the services,
// renderer and runtime; the runtime steps the node tree that BuildTable filled, and the renderer
// then draws that same tree. Time comes from a virtual clock and fixed steps of 1/60 s.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Picture Generated(int w, int h, std::uint32_t rgb) {
    auto data = std::make_shared<PixelData>();
    data->width = w;
    data->height = h;
    // Widening w before the multiplication keeps the product out of int arithmetic; 100 x 150
    // gives 60,000 bytes.
    data->rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < data->rgba.size(); i += 4) {
        // The casts keep the low byte after each shift, so 0x0E5A36 becomes 14, 90, 54, with alpha
        // always 255.
        data->rgba[i] = std::uint8_t(rgb >> 16);
        data->rgba[i + 1] = std::uint8_t(rgb >> 8);
        data->rgba[i + 2] = std::uint8_t(rgb);
        data->rgba[i + 3] = 255;
    }
    return Picture("generated", data);
}

// The table with `count` nodes in all: felt, 43 cards (a third of them turning or sliding), seat
// panels with names and chip counts, and labels filling up the rest.
void BuildTable(Node& scene, int count) {
    Picture felt = Generated(256, 144, 0x0E5A36);
    // Built once outside the loop, so the cards take turns with two pictures instead of filling
    // pixels for each card.
    Picture face = Generated(100, 150, 0xFFFFFF);
    Picture back = Generated(100, 150, 0x8B1A1A);
    Node* table = scene.AddChild("felt");
    table->size = {1280, 720};
    table->Image().picture = felt;
    // Starts at 1 because the felt already counts as a node.
    int made = 1;
    for (int i = 0; i < 43 && made < count; ++i, ++made) {
        Node* card = scene.AddChild("card_" + std::to_string(i));
        card->size = {80, 120};
        card->position = {float(i % 11) * 90 - 450, float(i / 11) * 130 - 200};
        card->rotation.z = float(i % 7) * 8 - 24;
        card->Image().picture = i % 2 ? face : back;
        // Of the 43 cards, 15 turn, 14 slide and 14 stand still. The loops don't run out, so late
        // iterations have the same tweens to step as early ones.
        if (i % 3 == 0) card->DORotate({0, 0, card->rotation.z + 360}, 4).SetLoops(-1);
        if (i % 3 == 1) card->DOMove(card->position + Vec2{40, 20}, 2).SetLoops(-1, true);
    }
    // Room is checked once per seat, but each seat adds three nodes, so a count of 45 would end at
    // 47. With 100 or 300, felt, cards and seats make 1 + 43 + 12 = 56 and the labels fill the
    // rest exactly.
    for (int seat = 0; seat < 4 && made < count; ++seat) {
        Node* panel = scene.AddChild("seat_" + std::to_string(seat));
        panel->size = {220, 70};
        panel->position = {float(seat) * 300 - 450, 300};
        panel->Image().tint = Color::Rgb(0x1D2633, 0.9f);
        panel->Image().cornerRadius = 14;
        Node* name = panel->AddChild("name");
        name->size = {200, 30};
        name->position = {0, 14};
        name->Text().text = "Seat " + std::to_string(seat) + " Zoë ♠";
        Node* chips = panel->AddChild("chips");
        chips->size = {200, 30};
        chips->position = {0, -16};
        chips->Text().text = std::to_string(12500 * (seat + 1));
        chips->Text().color = Color::Rgb(0xF2C14E);
        made += 3;
    }
    for (int i = 0; made < count; ++i, ++made) {
        Node* label = scene.AddChild("label_" + std::to_string(i));
        label->size = {160, 24};
        // Eight columns by twenty rows; label 160 lands on label 0 again, so at 300 nodes 84 of
        // the 244 labels overlap earlier ones.
        label->position = {float(i % 8) * 150 - 525, float(i / 8 % 20) * 30 - 330};
        label->Text().text = "Bid " + std::to_string(6 + i % 5) + (i % 2 ? " ♥" : " ♣");
        label->Text().size = 16;
    }
}

struct Table {
    explicit Table(int nodes) {
        clock.UseVirtualTime();
        services.store = &store;
        services.clock = &clock;
        services.http = &http;
        services.audio = &audio;
        services.device = &device;
        services.random = &random;
        renderer = SdlRenderer::CreateOffscreen(kFont);
        services.renderer = renderer.get();
        runtime = std::make_unique<Runtime>(services);
        runtime->RegisterScene("Table", [nodes](Node& root) { BuildTable(root, nodes); });
        runtime->LoadScene("Table");
        runtime->Step(0);
        for (int i = 0; i < 3; ++i) Frame();  // warm the caches
    }
    void Frame() {
        runtime->Step(1.0 / 60);
        renderer->Draw(runtime->Root(), runtime->clearColor);
    }

    // Members are destroyed in reverse order, so the runtime goes first, while the renderer and
    // the services it was given pointers to still exist.
    MemoryStore store;
    WallClock clock;
    HttpClient http;
    SilentAudio audio;
    HeadlessDevice device{"bench"};
    Random random{1};
    Services services;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<Runtime> runtime;
};

void BM_FrameStepAndDraw(benchmark::State& state) {
    Table table(int(state.range(0)));
    for (auto _ : state) table.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameStepAndDraw)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_DrawOnly(benchmark::State& state) {
    Table table(int(state.range(0)));
    // Without a step the tweens stay where the warm-up left them, so every iteration draws the
    // same picture.
    for (auto _ : state) table.renderer->Draw(table.runtime->Root(), table.runtime->clearColor);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawOnly)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_StepOnly(benchmark::State& state) {
    Table table(int(state.range(0)));
    for (auto _ : state) table.runtime->Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepOnly)->Arg(300)->Unit(benchmark::kMicrosecond);

// The screenshot path: read the frame back as 1280 x 720 RGBA.
void BM_Capture(benchmark::State& state) {
    Table table(300);
    // Nothing is drawn in the loop; each call reads back the frame left by the constructor's last
    // warm-up draw.
    for (auto _ : state) benchmark::DoNotOptimize(table.renderer->Capture());
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fh
