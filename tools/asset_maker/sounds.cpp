#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "assets.h"
#include "random.h"

namespace assets {

namespace {

constexpr int kRate = 22050;
constexpr float kTau = 6.2831853f;

// A mono clip being mixed, in seconds and -1..1 samples.
class Clip {
public:
    explicit Clip(float seconds) : samples_(std::size_t(seconds * kRate), 0.f) {}

    int Size() const { return int(samples_.size()); }
    void Add(int i, float v) {
        if (i >= 0 && i < Size()) samples_[std::size_t(i)] += v;
    }
    // Mixes f(t) in from `start` for `length` seconds; t is seconds since that start.
    template <class F>
    void Mix(float start, float length, F f) {
        const int first = int(start * kRate), count = int(length * kRate);
        for (int i = 0; i < count; ++i) Add(first + i, f(float(i) / kRate));
    }
    // The same, wrapping round the end: a loop's last notes ring on into its start.
    template <class F>
    void MixLooped(float start, float length, F f) {
        const int first = int(start * kRate), count = int(length * kRate);
        for (int i = 0; i < count; ++i) samples_[std::size_t((first + i) % Size())] += f(float(i) / kRate);
    }
    void Overlay(const Clip& other, float start) {
        const int first = int(start * kRate);
        for (int i = 0; i < other.Size(); ++i) Add(first + i, other.samples_[std::size_t(i)]);
    }
    // A short fade at the end so that the clip never stops on a click.
    void FadeOut(float seconds) {
        const int n = std::min(Size(), int(seconds * kRate));
        for (int i = 0; i < n; ++i) samples_[std::size_t(Size() - 1 - i)] *= float(i) / n;
    }
    // Scales the clip so that its loudest sample is `peak`: the effects then sit at even levels.
    Clip& Normalise(float peak) {
        float loudest = 0;
        for (float v : samples_) loudest = std::max(loudest, std::fabs(v));
        if (loudest > 0)
            for (float& v : samples_) v *= peak / loudest;
        return *this;
    }
    bool WriteWav(const std::string& path) const;

private:
    std::vector<float> samples_;
};

void PutLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

bool Clip::WriteWav(const std::string& path) const {
    std::string data;
    for (float s : samples_)
        PutLe(data, std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.f, 1.f) * 32767))), 2);
    std::string file = "RIFF";
    PutLe(file, std::uint32_t(36 + data.size()), 4);
    file += "WAVEfmt ";
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);  // PCM
    PutLe(file, 1, 2);  // mono
    PutLe(file, kRate, 4);
    PutLe(file, kRate * 2, 4);
    PutLe(file, 2, 2);
    PutLe(file, 16, 2);
    file += "data";
    PutLe(file, std::uint32_t(data.size()), 4);
    file += data;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), std::streamsize(file.size()));
    return bool(out);
}

// A band-pass filter whose centre may move from sample to sample (for swishes).
class BandPass {
public:
    float Step(float in, float centre, float q) {
        const float w = kTau * centre / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        const float out = (alpha * in - alpha * x2_ + 2 * std::cos(w) * y1_ - (1 - alpha) * y2_) / a0;
        x2_ = x1_, x1_ = in, y2_ = y1_, y1_ = out;
        return out;
    }

private:
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

float Decay(float t, float time) {
    return std::exp(-t / time);
}
float Attack(float t, float time) {
    return std::min(1.f, t / time);
}

// A struck bell or chime: a few partials, the higher ones dying sooner.
float Bell(float t, float f, float decay) {
    return Attack(t, 0.004f) * (0.6f * std::sin(kTau * f * t) * Decay(t, decay) +
                                0.25f * std::sin(kTau * 2.01f * f * t) * Decay(t, decay * 0.5f) +
                                0.1f * std::sin(kTau * 3.98f * f * t) * Decay(t, decay * 0.25f));
}

// A warm brass-like note: falling harmonics, a soft attack and release.
float Brass(float t, float f, float length, float vibrato = 0) {
    const float env =
        Attack(t, 0.02f) * std::clamp((length - t) / 0.08f, 0.f, 1.f) * (0.75f + 0.25f * Decay(t, 0.15f));
    const float phase = f * t + vibrato * std::sin(kTau * 5.5f * t) / 5.5f * std::min(1.f, t / 0.3f);
    float v = 0;
    for (int n = 1; n <= 6; ++n) v += std::sin(kTau * n * phase) / std::pow(float(n), 1.3f);
    return env * v * 0.3f;
}

Clip ButtonClick() {
    Clip clip(0.05f);
    Random random(11);
    clip.Mix(0, 0.05f, [&](float t) {
        return 0.45f * Decay(t, 0.006f) * (std::sin(kTau * 2000 * t) + 0.5f * std::sin(kTau * 3300 * t)) +
               0.3f * Decay(t, 0.012f) * std::sin(kTau * 620 * t) +
               0.12f * Decay(t, 0.002f) * random.Signed();
    });
    clip.FadeOut(0.01f);
    return clip;
}

Clip YourTurn() {
    Clip clip(0.75f);
    clip.Mix(0, 0.75f, [](float t) { return 0.55f * Bell(t, 784, 0.3f); });
    clip.Mix(0.12f, 0.63f, [](float t) { return 0.55f * Bell(t, 1175, 0.35f); });
    clip.FadeOut(0.05f);
    return clip;
}

Clip ChipsClink() {
    Clip clip(0.5f);
    Random random(22);
    for (float start : {0.f, 0.055f, 0.1f, 0.17f, 0.23f, 0.32f}) {
        const float f = 2300 + 900 * random.Unit(), gain = 0.5f - start;
        const float at = start + 0.01f * random.Unit();
        clip.Mix(at, 0.12f, [&](float t) {
            const float ring = std::sin(kTau * f * t) + 0.6f * std::sin(kTau * 1.47f * f * t) +
                               0.4f * std::sin(kTau * 2.09f * f * t) + 0.3f * std::sin(kTau * 2.56f * f * t);
            return gain * (0.45f * ring * Decay(t, 0.03f) + 0.3f * random.Signed() * Decay(t, 0.002f));
        });
    }
    clip.FadeOut(0.03f);
    return clip;
}

// Paper sliding over felt: noise through a band that sweeps upwards.
Clip CardSwish(float length, float from, float to, float gain) {
    Clip clip(length);
    Random random(33);
    BandPass band;
    clip.Mix(0, length, [&](float t) {
        const float u = t / length;
        const float env = std::sin(3.14159f * std::pow(u, 0.6f));
        return gain * env * band.Step(random.Signed(), from + (to - from) * u, 1.2f);
    });
    clip.FadeOut(0.01f);
    return clip;
}

// A card landing on the felt: a short swish, then a papery snap with a little body.
Clip CardThrow() {
    Clip clip(0.16f);
    clip.Overlay(CardSwish(0.07f, 1500, 3500, 0.7f), 0);
    Random random(44);
    BandPass band;
    clip.Mix(0.05f, 0.11f, [&](float t) {
        return 0.8f * Decay(t, 0.018f) * band.Step(random.Signed(), 2200, 0.9f) +
               0.35f * Decay(t, 0.03f) * std::sin(kTau * 170 * t);
    });
    clip.FadeOut(0.01f);
    return clip;
}

Clip WheelSpin() {
    Clip clip(1.5f);
    Random random(55);
    BandPass band;
    // Ticks of the pointer over the pegs, slowing down as the wheel loses speed.
    float t = 0.02f, gap = 0.045f;
    while (t < 1.38f) {
        const float gain = 0.55f - 0.2f * t / 1.4f;
        clip.Mix(t, 0.03f, [&](float s) {
            return gain * Decay(s, 0.006f) * (std::sin(kTau * 1900 * s) + 0.6f * random.Signed());
        });
        t += gap;
        gap *= 1.045f;
    }
    clip.Mix(0, 1.5f,
             [&](float s) { return 0.12f * Decay(s, 0.6f) * band.Step(random.Signed(), 700, 0.8f); });
    clip.FadeOut(0.08f);
    return clip;
}

Clip SelectorPop() {
    Clip clip(0.07f);
    float phase = 0;
    clip.Mix(0, 0.07f, [&](float t) {
        phase += (500 + 450 * Decay(t, 0.012f)) / kRate;
        return 0.6f * Attack(t, 0.002f) * Decay(t, 0.02f) * std::sin(kTau * phase);
    });
    clip.FadeOut(0.01f);
    return clip;
}

Clip WinFanfare() {
    Clip clip(1.4f);
    const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 3; ++i)
        clip.Mix(0.13f * i, 0.16f, [&](float t) { return 0.7f * Brass(t, notes[i], 0.16f); });
    clip.Mix(0.39f, 1.0f, [&](float t) { return 0.7f * Brass(t, notes[3], 1.0f, 5); });
    clip.Mix(0.39f, 1.0f,
             [&](float t) { return 0.35f * Brass(t, notes[2], 1.0f) + 0.3f * Brass(t, notes[1], 1.0f); });
    clip.Mix(0.39f, 0.8f, [](float t) { return 0.18f * Bell(t, 2093, 0.25f); });
    clip.FadeOut(0.05f);
    return clip;
}

Clip LoseTune() {
    Clip clip(1.3f);
    const float notes[3] = {392.f, 370.f, 349.2f};
    for (int i = 0; i < 3; ++i)
        clip.Mix(0.2f * i, 0.22f, [&](float t) { return 0.55f * Brass(t, notes[i], 0.22f); });
    clip.Mix(0.6f, 0.7f, [](float t) { return 0.55f * Brass(t, 329.6f * (1 - 0.02f * t), 0.7f, 4); });
    clip.FadeOut(0.05f);
    return clip;
}

Clip SwitchToggle() {
    Clip clip(0.09f);
    Random random(77);
    auto tick = [&](float f, float gain) {
        return [&random, f, gain](float t) {
            return gain * Decay(t, 0.004f) * (std::sin(kTau * f * t) + 0.4f * random.Signed());
        };
    };
    clip.Mix(0, 0.03f, tick(3000, 0.5f));
    clip.Mix(0.035f, 0.04f, tick(1500, 0.45f));
    clip.FadeOut(0.01f);
    return clip;
}

// The background music: a calm loop of four soft chords with a slow bell line over them, eight
// seconds that join without a seam.
Clip MusicLoop() {
    constexpr float kChord = 2.0f;
    Clip clip(4 * kChord);
    // C, A minor, F, G: the chords' notes in Hz, and a bell line of their tones.
    const float chords[4][3] = {{261.63f, 329.63f, 392.00f},
                                {220.00f, 261.63f, 329.63f},
                                {174.61f, 220.00f, 261.63f},
                                {196.00f, 246.94f, 293.66f}};
    const float bass[4] = {130.81f, 110.00f, 87.31f, 98.00f};
    const float line[4][4] = {{784.0f, 659.3f, 523.3f, 659.3f},
                              {659.3f, 523.3f, 440.0f, 523.3f},
                              {698.5f, 523.3f, 440.0f, 523.3f},
                              {587.3f, 493.9f, 392.0f, 493.9f}};
    auto pad = [](float f, float length) {
        return [f, length](float t) {
            const float env = std::min(1.f, t / 0.5f) * std::clamp((length - t) / 0.9f, 0.f, 1.f);
            return env * (std::sin(kTau * f * t) + 0.25f * std::sin(kTau * 2 * f * t) +
                          0.15f * std::sin(kTau * 1.003f * f * t));
        };
    };
    for (int c = 0; c < 4; ++c) {
        const float at = c * kChord, length = kChord + 0.6f;  // each chord fades under the next
        for (float f : chords[c])
            clip.MixLooped(at, length, [g = pad(f, length)](float t) { return 0.16f * g(t); });
        clip.MixLooped(at, length, [g = pad(bass[c], length)](float t) { return 0.22f * g(t); });
        for (int n = 0; n < 4; ++n)
            clip.MixLooped(at + n * kChord / 4, 1.6f,
                           [f = line[c][n]](float t) { return 0.1f * Bell(t, f, 0.5f); });
    }
    return clip;
}

}  // namespace

bool WriteSounds(const std::string& root) {
    const std::string dir = root + "/sounds/";
    std::filesystem::create_directories(dir);
    // By index, as the game's screens play them.
    const Clip effects[8] = {
        ButtonClick().Normalise(0.6f),                       // 0 every button tap and screen close
        YourTurn().Normalise(0.6f),                          // 1 the user's turn; a level-up reward
        ChipsClink().Normalise(0.6f),                        // 2 chips paid or won
        CardSwish(0.16f, 1800, 4500, 1.0f).Normalise(0.5f),  // 3 a card dealt
        WheelSpin().Normalise(0.55f),                        // 4 the wheel starts spinning
        SelectorPop().Normalise(0.5f),                       // 5 a choice in a selector
        WinFanfare().Normalise(0.7f),                        // 6 a game won
        SwitchToggle().Normalise(0.5f),                      // 7 a settings switch
    };
    bool ok = true;
    for (int i = 0; i < 8; ++i) ok &= effects[i].WriteWav(dir + "sfx_" + std::to_string(i) + ".wav");
    // Named clips: the tap sound by its older name, a card played, a game lost.
    ok &= effects[0].WriteWav(dir + "click.wav");
    ok &= CardThrow().Normalise(0.6f).WriteWav(dir + "card_throw.wav");
    ok &= LoseTune().Normalise(0.6f).WriteWav(dir + "lose.wav");
    ok &= MusicLoop().Normalise(0.35f).WriteWav(dir + "music_loop.wav");
    if (!ok) std::cerr << "asset_maker: could not write the sounds in " << dir << "\n";
    return ok;
}

}  // namespace assets
