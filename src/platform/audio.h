#pragma once
#include <functional>
#include <memory>
#include <string>

namespace fh {

// A loaded sound; opaque to game code.
struct SoundClip {
    std::string name;
    std::shared_ptr<void> data;  // the binding's decoded sound, null when it could not be loaded
};

class Audio;

// One voice: the effect player, or a player owned by an object (one per card).
class AudioSource {
public:
    explicit AudioSource(Audio& audio) : audio_(audio) {}
    virtual ~AudioSource() = default;
    void Play(const SoundClip& clip);  // recorded for tools, then played by the binding
    virtual void Stop() = 0;
    float volume = 1;

protected:
    virtual void PlayClip(const SoundClip& clip) = 0;

private:
    Audio& audio_;
};

class Audio {
public:
    virtual ~Audio() = default;
    // Loads a sound file (WAV or OGG); a file that cannot be read gives a clip without data.
    virtual SoundClip Load(const std::string& path) = 0;
    virtual std::unique_ptr<AudioSource> CreateSource() = 0;
    // Every clip played goes here first (the automation snapshot lists them).
    std::function<void(const std::string&)> onPlayed;

    // The one music player: `clip` over and over until stopped; playing another replaces it.
    void PlayMusic(const SoundClip& clip) {
        music_ = clip.name;
        StartMusic(clip);
    }
    // Silent at once; nothing when no music plays.
    void StopMusic() {
        if (music_.empty()) return;
        music_.clear();
        HaltMusic();
    }
    // The name of the loop playing, empty when none (for tools and tests).
    const std::string& Music() const { return music_; }

protected:
    virtual void StartMusic(const SoundClip& clip) = 0;
    virtual void HaltMusic() = 0;

private:
    std::string music_;
};

inline void AudioSource::Play(const SoundClip& clip) {
    if (audio_.onPlayed) audio_.onPlayed(clip.name);
    PlayClip(clip);
}

}  // namespace fh
