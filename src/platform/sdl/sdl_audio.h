#pragma once
#include <memory>
#include <string>

#include "platform/audio.h"

namespace fh {

struct MixerApi;

// Sound on SDL_mixer, opened by the first sound played: sound starts switched off, and the mixer,
// its decoders and the sound server's client cost a run nothing until then. Clips keep their file's
// bytes and decode when first played. A device that cannot open is one warning, and every sound then
// plays as silence. Each source plays on whichever mixer channel is free, at its own volume; the
// mixer grows its channels when all are busy, up to a cap, and beyond it a sound is dropped. The
// music loop plays on the mixer's music stream, apart from the channels.
class SdlAudio final : public Audio {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    SoundClip Load(const std::string& path) override;
    std::unique_ptr<AudioSource> CreateSource() override;

    // Opens the device unless that was tried already; true when sound can play.
    bool Open();
    bool IsOpen() const { return mixer_ != nullptr; }
    // A free channel, growing the mixer when every one is busy; -1 when none can be had.
    int FreeChannel();
    int ChannelsPlaying() const;
    bool MusicPlaying() const;
    const MixerApi* Mixer() const { return mixer_; }

protected:
    void StartMusic(const SoundClip& clip) override;
    void HaltMusic() override;

private:
    const MixerApi* mixer_ = nullptr;  // set once the device is open
    void* music_ = nullptr;            // Mix_Music* of the loop playing
    std::shared_ptr<void> musicBytes_;
    bool tried_ = false;
    bool subsystemStarted_ = false;
    int channels_ = 0;
};

}  // namespace fh
