#pragma once
#include <memory>
#include <string>

#include "platform/audio.h"

namespace fh {

// Sound on SDL_mixer. The device opens in the constructor; when it cannot (no sound card, no
// server), that is one warning and every clip then loads without data and plays as silence.
// Each source plays on whichever mixer channel is free, at its own volume; the mixer grows its
// channels when all are busy, up to a cap, and beyond it a sound is dropped.
class SdlAudio final : public Audio {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    SoundClip Load(const std::string& path) override;
    std::unique_ptr<AudioSource> CreateSource() override;

    bool IsOpen() const { return open_; }
    // A free channel, growing the mixer when every one is busy; -1 when none can be had.
    int FreeChannel();

private:
    bool open_ = false;
    bool subsystemStarted_ = false;
    int channels_ = 0;
};

}  // namespace fh
