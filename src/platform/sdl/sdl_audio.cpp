#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace fh {

namespace {

constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 64;
constexpr std::uint32_t kClipMagic = 0x4D495843;  // tells our clips from another binding's

struct MixerClip {
    std::uint32_t magic = kClipMagic;
    Mix_Chunk* chunk = nullptr;
    ~MixerClip() {
        if (chunk) Mix_FreeChunk(chunk);  // the mixer halts any channel still playing it
    }
};

Mix_Chunk* ChunkOf(const SoundClip& clip) {
    auto* held = static_cast<const MixerClip*>(clip.data.get());
    return held && held->magic == kClipMagic ? held->chunk : nullptr;
}

class MixerSource final : public AudioSource {
public:
    explicit MixerSource(SdlAudio& audio) : AudioSource(audio), audio_(audio) {}
    ~MixerSource() override { Stop(); }

    void Stop() override {
        if (channel_ >= 0 && Mix_Playing(channel_) && Mix_GetChunk(channel_) == chunk_)
            Mix_HaltChannel(channel_);
        channel_ = -1;
        chunk_ = nullptr;
    }

protected:
    void PlayClip(const SoundClip& clip) override {
        Mix_Chunk* chunk = ChunkOf(clip);
        if (!audio_.IsOpen() || !chunk) return;
        int channel = audio_.FreeChannel();
        if (channel < 0) return;
        Mix_Volume(channel, int(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
        if (Mix_PlayChannel(channel, chunk, 0) < 0) return;
        channel_ = channel;
        chunk_ = chunk;
    }

private:
    SdlAudio& audio_;
    int channel_ = -1;
    Mix_Chunk* chunk_ = nullptr;
};

}  // namespace

SdlAudio::SdlAudio() {
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LogWarning(std::string("no sound: ") + SDL_GetError());
            return;
        }
        subsystemStarted_ = true;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogWarning(std::string("no sound: ") + Mix_GetError());
        return;
    }
    open_ = true;
    channels_ = Mix_AllocateChannels(kInitialChannels);
}

SdlAudio::~SdlAudio() {
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
    }
    Mix_Quit();
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SoundClip SdlAudio::Load(const std::string& path) {
    SoundClip clip;
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.rfind('.');
    clip.name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    if (!open_) return clip;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        LogWarning("cannot load the sound " + path + ": " + Mix_GetError());
        return clip;
    }
    auto held = std::make_shared<MixerClip>();
    held->chunk = chunk;
    clip.data = held;
    return clip;
}

std::unique_ptr<AudioSource> SdlAudio::CreateSource() {
    return std::make_unique<MixerSource>(*this);
}

int SdlAudio::FreeChannel() {
    if (!open_) return -1;
    for (int i = 0; i < channels_; ++i)
        if (!Mix_Playing(i)) return i;
    if (channels_ >= kMaxChannels) return -1;
    int before = channels_;
    channels_ = Mix_AllocateChannels(std::min(kMaxChannels, channels_ * 2));
    return channels_ > before ? before : -1;
}

}  // namespace fh
