/*
 * Plays sound effects on mixer channels and one looping music track through SDL_mixer, which is
 * loaded when something first plays. Load only reads a file into a MixerClip; the first play opens
 * the device and decodes the clip, whose chunk later plays share. Sources ask SdlAudio for a free
 * channel and remember what they started there, so that Stop can find it. Without a library or a
 * device the calls do nothing, and callers need no check of their own.
 */
#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/shared_library.h"

namespace fh {

// The part of SDL_mixer the game uses, bound when the first sound plays.
struct MixerApi {
    decltype(&Mix_Init) init = nullptr;
    decltype(&Mix_Quit) quit = nullptr;
    decltype(&Mix_OpenAudio) openAudio = nullptr;
    decltype(&Mix_CloseAudio) closeAudio = nullptr;
    decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) loadWavRw = nullptr;
    decltype(&Mix_FreeChunk) freeChunk = nullptr;
    decltype(&Mix_PlayChannelTimed) playChannelTimed = nullptr;
    decltype(&Mix_HaltChannel) haltChannel = nullptr;
    decltype(&Mix_Playing) playing = nullptr;
    decltype(&Mix_GetChunk) getChunk = nullptr;
    decltype(&Mix_Volume) volume = nullptr;
    decltype(&Mix_LoadMUS_RW) loadMusRw = nullptr;
    decltype(&Mix_FreeMusic) freeMusic = nullptr;
    decltype(&Mix_PlayMusic) playMusic = nullptr;
    decltype(&Mix_HaltMusic) haltMusic = nullptr;
    decltype(&Mix_PlayingMusic) playingMusic = nullptr;
};

namespace {

constexpr int kInitialChannels = 16;
constexpr int kMaxChannels = 64;
constexpr std::uint32_t kClipMagic = 0x4D495843;  // tells our clips from another binding's

// The library's functions, or nullptr (with the reason logged once) when it cannot be had.
const MixerApi* LoadMixer() {
    // Tried once per process, and the outcome, good or bad, is kept. The library object is static
    // too, so the bound functions stay valid as long as the table does.
    static const MixerApi* const api = []() -> const MixerApi* {
        static SharedLibrary library({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"});
        static MixerApi table;
        const bool bound =
            library.Bind(table.init, "Mix_Init") && library.Bind(table.quit, "Mix_Quit") &&
            library.Bind(table.openAudio, "Mix_OpenAudio") &&
            library.Bind(table.closeAudio, "Mix_CloseAudio") &&
            library.Bind(table.allocateChannels, "Mix_AllocateChannels") &&
            library.Bind(table.loadWavRw, "Mix_LoadWAV_RW") &&
            library.Bind(table.freeChunk, "Mix_FreeChunk") &&
            library.Bind(table.playChannelTimed, "Mix_PlayChannelTimed") &&
            library.Bind(table.haltChannel, "Mix_HaltChannel") &&
            library.Bind(table.playing, "Mix_Playing") && library.Bind(table.getChunk, "Mix_GetChunk") &&
            library.Bind(table.volume, "Mix_Volume") && library.Bind(table.loadMusRw, "Mix_LoadMUS_RW") &&
            library.Bind(table.freeMusic, "Mix_FreeMusic") &&
            library.Bind(table.playMusic, "Mix_PlayMusic") &&
            library.Bind(table.haltMusic, "Mix_HaltMusic") &&
            library.Bind(table.playingMusic, "Mix_PlayingMusic");
        if (bound) return &table;
        LogWarning("no sound: SDL_mixer cannot be loaded (" + library.Error() + ")");
        return nullptr;
    }();
    return api;
}

struct MixerClip {
    std::uint32_t magic = kClipMagic;
    std::string bytes;  // the file, decoded at the first play
    Mix_Chunk* chunk = nullptr;
    const MixerApi* mixer = nullptr;  // the mixer that decoded it
    bool undecodable = false;

    ~MixerClip() {
        if (chunk) mixer->freeChunk(chunk);  // the mixer halts any channel still playing it
    }
};

MixerClip* HeldClip(const SoundClip& clip) {
    // A clip whose file could not be read has no data and gives null here, which callers take as
    // nothing to play.
    auto* held = static_cast<MixerClip*>(clip.data.get());
    return held && held->magic == kClipMagic ? held : nullptr;
}

class MixerSource final : public AudioSource {
public:
    explicit MixerSource(SdlAudio& audio) : AudioSource(audio), audio_(audio) {}
    ~MixerSource() override { Stop(); }

    void Stop() override {
        const MixerApi* mixer = audio_.Mixer();
        // The sound may have ended and FreeChannel given its channel to another clip, so the
        // channel is halted only while it still holds this source's chunk.
        if (mixer && channel_ >= 0 && mixer->playing(channel_) && mixer->getChunk(channel_) == chunk_)
            mixer->haltChannel(channel_);
        channel_ = -1;
        chunk_ = nullptr;
    }

protected:
    void PlayClip(const SoundClip& clip) override {
        MixerClip* held = HeldClip(clip);
        if (!held || !audio_.Open()) return;
        const MixerApi& mixer = *audio_.Mixer();
        // Decoding is tried once per clip: success leaves the chunk for later plays, and failure
        // sets undecodable, so a bad file is neither decoded nor logged again.
        if (!held->chunk && !held->undecodable) {
            // Closed here, not by the mixer: it leaves the stream open when the header is bad.
            SDL_RWops* source = SDL_RWFromConstMem(held->bytes.data(), int(held->bytes.size()));
            held->chunk = source ? mixer.loadWavRw(source, 0) : nullptr;
            if (source) SDL_RWclose(source);
            held->mixer = &mixer;
            held->undecodable = !held->chunk;
            if (held->undecodable) LogWarning("cannot decode the sound " + clip.name + ": " + SDL_GetError());
        }
        // When all channels are busy and no more can be had, the sound is dropped without a
        // message.
        int channel = held->chunk ? audio_.FreeChannel() : -1;
        if (channel < 0) return;
        // Volume belongs to the channel and would otherwise carry over from its previous sound, so
        // it is set before playing starts. With MIX_MAX_VOLUME at 128, a volume of 0.5 gives 64.
        mixer.volume(channel, int(std::lround(std::clamp(volume, 0.f, 1.f) * MIX_MAX_VOLUME)));
        // 0 means no repeats and -1 no time limit.
        if (mixer.playChannelTimed(channel, held->chunk, 0, -1) < 0) return;
        channel_ = channel;
        chunk_ = held->chunk;
    }

private:
    SdlAudio& audio_;
    int channel_ = -1;
    Mix_Chunk* chunk_ = nullptr;
};

}  // namespace

bool SdlAudio::Open() {
    // One attempt only: after a failure each later call returns at once, without another warning.
    if (tried_) return IsOpen();
    tried_ = true;
    const MixerApi* mixer = LoadMixer();
    if (!mixer) return false;
    // The audio subsystem is started, and later shut down by the destructor, only if nobody else
    // had it running.
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            LogWarning(std::string("no sound: ") + SDL_GetError());
            return false;
        }
        subsystemStarted_ = true;
    }
    mixer->init(MIX_INIT_OGG);
    // 44100 Hz stereo with a buffer of 1024 sample frames, about 23 ms of sound.
    if (mixer->openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogWarning(std::string("no sound: ") + SDL_GetError());
        mixer->quit();
        return false;
    }
    // Set only once the device is open, so a non-null mixer_ tells the other methods that they may
    // call it.
    mixer_ = mixer;
    channels_ = mixer->allocateChannels(kInitialChannels);
    return true;
}

void SdlAudio::StartMusic(const SoundClip& clip) {
    // The old track stops first, so a new one that cannot be played leaves silence.
    HaltMusic();
    MixerClip* held = HeldClip(clip);
    if (!held || !Open()) return;
    // The music streams from the clip's bytes, so they are held for as long as it plays.
    SDL_RWops* source = SDL_RWFromConstMem(held->bytes.data(), int(held->bytes.size()));
    // The 1 makes the mixer close the stream together with the music.
    Mix_Music* music = source ? mixer_->loadMusRw(source, 1) : nullptr;
    if (!music) {
        LogWarning("cannot play the music " + clip.name + ": " + SDL_GetError());
        return;
    }
    // -1 repeats the track until it is halted.
    if (mixer_->playMusic(music, -1) != 0) {
        mixer_->freeMusic(music);
        return;
    }
    music_ = music;
    // This shares ownership of the clip's data, so the caller may drop its clip while the track
    // goes on.
    musicBytes_ = clip.data;
}

void SdlAudio::HaltMusic() {
    if (!music_) return;
    mixer_->haltMusic();
    // The music is freed before musicBytes_ is released, because its stream still reads from those
    // bytes.
    mixer_->freeMusic(static_cast<Mix_Music*>(music_));
    music_ = nullptr;
    musicBytes_.reset();
}

SdlAudio::~SdlAudio() {
    // Teardown runs opposite to Open: music and channels fall silent, then the device closes, then
    // the library and the subsystem quit.
    HaltMusic();
    if (mixer_) {
        mixer_->haltChannel(-1);
        mixer_->closeAudio();
        mixer_->quit();
    }
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SoundClip SdlAudio::Load(const std::string& path) {
    SoundClip clip;
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.rfind('.');
    // The last extension is cut off: "sfx/door.open.wav" is named "door.open". A name whose only
    // dot comes first, such as ".wav", stays whole.
    clip.name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
    auto bytes = ReadFile(path);
    if (!bytes) {
        LogWarning("cannot read the sound " + path);
        // The clip still carries its name but no data, so playing it does nothing.
        return clip;
    }
    // No decoding here, so loading needs neither the mixer nor an audio device.
    auto held = std::make_shared<MixerClip>();
    held->bytes = std::move(*bytes);
    clip.data = held;
    return clip;
}

std::unique_ptr<AudioSource> SdlAudio::CreateSource() {
    return std::make_unique<MixerSource>(*this);
}

int SdlAudio::FreeChannel() {
    if (!mixer_) return -1;
    for (int i = 0; i < channels_; ++i)
        if (!mixer_->playing(i)) return i;
    if (channels_ >= kMaxChannels) return -1;
    int before = channels_;
    // Doubles the channels, 16 to 32 to 64. The old count is the index of the first new channel,
    // which is returned; if the mixer granted no more, the answer is -1.
    channels_ = mixer_->allocateChannels(std::min(kMaxChannels, channels_ * 2));
    return channels_ > before ? before : -1;
}

bool SdlAudio::MusicPlaying() const {
    return mixer_ && music_ && mixer_->playingMusic();
}

int SdlAudio::ChannelsPlaying() const {
    // Asked about -1, the mixer counts the channels in use; music is not among them.
    return mixer_ ? mixer_->playing(-1) : 0;
}

}  // namespace fh
