#include "core/game.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/resources.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace fh {

namespace {

const Color kGold = Color::Rgb(0xF2C14E);
const Color kPanel = Color::Rgb(0x1D2633);

// The felt: deep green with a lighter centre, made once in code.
Picture FeltPicture() {
    static Picture felt = [] {
        auto pixels = std::make_shared<PixelData>();
        pixels->width = 320;
        pixels->height = 180;
        pixels->rgba.resize(std::size_t(320 * 180 * 4));
        const Color base = Color::Rgb(0x0E5A36), centre = Color::Rgb(0x1B7A4C);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x) {
                float dx = (x - 160) / 160.f, dy = (y - 90) / 90.f;
                float t = std::clamp(1 - std::sqrt(dx * dx + dy * dy) / 1.2f, 0.f, 1.f);
                auto mix = [&](float a, float b) { return std::uint8_t(255 * (a + (b - a) * t * t)); };
                std::uint8_t* p = &pixels->rgba[std::size_t((y * 320 + x) * 4)];
                p[0] = mix(base.r, centre.r), p[1] = mix(base.g, centre.g), p[2] = mix(base.b, centre.b), p[3] = 255;
            }
        return Picture("felt", std::move(pixels));
    }();
    return felt;
}

Node* AddFelt(Node& parent) {
    Node* felt = parent.AddChild("felt");
    felt->size = {kLogicalWidth, kLogicalHeight};
    felt->Image().picture = FeltPicture();
    return felt;
}

Node* AddText(Node& parent, const std::string& name, const std::string& text, float size, Vec2 at, Color color = {}) {
    Node* node = parent.AddChild(name);
    node->position = at;
    node->size = {900, size * 1.6f};
    node->Text().text = text;
    node->Text().size = size;
    node->Text().color = color;
    return node;
}

void BuildSplash(Node& scene) {
    Runtime& rt = Runtime::Get();
    Node* splash = scene.AddChild("Splash");
    AddFelt(*splash);
    Node* logo = splash->AddChild("logo");
    logo->Image().picture = rt.GetServices().resources->LoadPicture("splash/logo.png");
    logo->size = {220, 220};
    logo->position = {0, 60};
    logo->scale = {0.8f, 0.8f};
    logo->DOScale({1, 1}, 0.5).SetEase(Ease::OutBack);
    AddText(*splash, "title", "Five Hundred", 34, {0, -100}, kGold);
    AddText(*splash, "loading", "Loading…", 16, {0, -150});
    splash->Invoke("LoadDashboard", 1.0, [] { Runtime::Get().LoadScene("Dashboard"); });
}

void BuildDashboard(Node& scene) {
    Node* lobby = scene.AddChild("Dashboard");
    AddFelt(*lobby);
    AddText(*lobby, "title", "Five Hundred", 34, {0, 120}, kGold);
    Node* play = lobby->AddChild("playNow");
    play->size = {280, 84};
    play->position = {0, -20};
    play->Image().tint = kPanel;
    play->Image().cornerRadius = 18;
    play->Button().id = "playNow";
    // The player dies with the button, before the audio device does.
    std::shared_ptr<AudioSource> sfx = Runtime::Get().GetServices().audio->CreateSource();
    play->Button().onClick = [sfx] {
        Runtime& rt = Runtime::Get();
        sfx->Play(rt.GetServices().resources->Sound("sounds/click.wav"));
        rt.ShowToast("Tables open soon.");
    };
    AddText(*play, "label", "Play", 34, {0, 0}, kGold)->size = play->size;
}

}  // namespace

AutomationGameHooks InstallGame(Runtime& runtime) {
    runtime.RegisterScene("Splash", BuildSplash);
    runtime.RegisterScene("Dashboard", BuildDashboard);
    runtime.LoadScene("Splash");
    return {};
}

}  // namespace fh
