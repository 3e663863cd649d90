#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fh::test {

namespace {

// Half a second of a quiet tone, 16-bit mono: long enough to still be playing when looked at.
std::string WriteWav(const std::filesystem::path& path) {
    const std::uint32_t rate = 22050, samples = rate / 2;
    std::vector<std::int16_t> pcm(samples);
    for (std::uint32_t i = 0; i < samples; ++i) pcm[i] = std::int16_t((i % 50) * 40);
    auto u32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    u32(out, 36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(out, 16);
    u16(out, 1);  // PCM
    u16(out, 1);  // mono
    u32(out, rate);
    u32(out, rate * 2);
    u16(out, 2);
    u16(out, 16);
    out.write("data", 4);
    u32(out, samples * 2);
    out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
    return path.string();
}

// Chooses SDL's audio driver for one test and puts the environment back afterwards.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (old_.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
    }

private:
    std::string old_;
};

}  // namespace

TEST(SdlAudio, SourcesPlayTogetherAndStopTheirOwnSound) {
    AudioDriver driver("dummy");
    SdlAudio audio;
    auto dir = std::filesystem::temp_directory_path() / ("fh_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SoundClip clip = audio.Load(WriteWav(dir / "deal.wav"));
    SoundClip missing = audio.Load((dir / "nothing.wav").string());
    std::ofstream(dir / "noise.wav") << "not a sound";
    SoundClip noise = audio.Load((dir / "noise.wav").string());
    std::filesystem::remove_all(dir);
    EXPECT_EQ(clip.name, "deal");
    ASSERT_NE(clip.data, nullptr);
    EXPECT_EQ(missing.data, nullptr);
    auto effects = audio.CreateSource();
    auto card = audio.CreateSource();
    EXPECT_FALSE(audio.IsOpen()) << "loading clips and making players must not open the device";

    std::vector<std::string> played;
    audio.onPlayed = [&](const std::string& name) { played.push_back(name); };
    card->volume = 0.5f;
    effects->Play(clip);
    if (!audio.IsOpen()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    card->Play(clip);
    card->Play(missing);  // silence, but still told
    card->Play(noise);    // decoded at its first play: it fails then, quietly
    EXPECT_EQ(audio.ChannelsPlaying(), 2);
    EXPECT_EQ(played, (std::vector<std::string>{"deal", "deal", "nothing", "noise"}));

    effects->Stop();
    EXPECT_EQ(audio.ChannelsPlaying(), 1);
    card.reset();  // a player dies with its object, and so does its sound
    EXPECT_EQ(audio.ChannelsPlaying(), 0);

    // More voices than the mixer starts with: it grows instead of dropping them.
    std::vector<std::unique_ptr<AudioSource>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(audio.CreateSource());
        crowd.back()->Play(clip);
    }
    EXPECT_EQ(audio.ChannelsPlaying(), 20);
}

TEST(SdlAudio, TheMusicLoopsApartFromTheEffectsUntilStopped) {
    AudioDriver driver("dummy");
    SdlAudio audio;
    auto dir = std::filesystem::temp_directory_path() / ("fh_music_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SoundClip loop = audio.Load(WriteWav(dir / "loop.wav"));
    std::ofstream(dir / "noise.wav") << "not a sound";
    SoundClip noise = audio.Load((dir / "noise.wav").string());
    std::filesystem::remove_all(dir);
    std::vector<std::string> played;
    audio.onPlayed = [&](const std::string& name) { played.push_back(name); };

    audio.PlayMusic(loop);
    if (!audio.IsOpen()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    EXPECT_TRUE(audio.MusicPlaying());
    EXPECT_EQ(audio.Music(), "loop");
    EXPECT_EQ(audio.ChannelsPlaying(), 0) << "the music takes no effect channel";
    EXPECT_TRUE(played.empty()) << "the music is not an effect";
    audio.PlayMusic(loop);  // again: replaced, still one loop
    EXPECT_TRUE(audio.MusicPlaying());

    audio.StopMusic();
    EXPECT_FALSE(audio.MusicPlaying());
    EXPECT_EQ(audio.Music(), "");
    audio.StopMusic();  // twice is nothing

    audio.PlayMusic(noise);  // a file that does not decode is silence, not a failure
    EXPECT_FALSE(audio.MusicPlaying());
    audio.PlayMusic(loop);  // and what plays when the player dies stops with it
}

TEST(SdlAudio, WithoutADeviceEverythingIsSilentAndNothingFails) {
    AudioDriver driver("no-such-driver");
    SdlAudio audio;
    EXPECT_FALSE(audio.Open());
    SoundClip clip = audio.Load("/nonexistent/win.wav");
    EXPECT_EQ(clip.name, "win");
    EXPECT_EQ(clip.data, nullptr);
    int told = 0;
    audio.onPlayed = [&](const std::string&) { ++told; };
    auto source = audio.CreateSource();
    source->Play(clip);
    EXPECT_FALSE(audio.IsOpen());
    source->Play(SoundClip{"foreign", std::make_shared<int>(7)});  // another binding's clip
    source->Stop();
    EXPECT_EQ(told, 2);
    audio.PlayMusic(clip);
    EXPECT_FALSE(audio.MusicPlaying());
    audio.StopMusic();
}

}  // namespace fh::test
