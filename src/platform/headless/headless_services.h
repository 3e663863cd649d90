#pragma once
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/automation.h"
#include "platform/services.h"

namespace fh {

// No audio device: clips are named and recorded, never played; the music player keeps only the
// name of its loop (Music()).
class SilentAudio final : public Audio {
public:
    SoundClip Load(const std::string& path) override;
    std::unique_ptr<AudioSource> CreateSource() override;

protected:
    void StartMusic(const SoundClip&) override {}
    void HaltMusic() override {}
};

// A device for tests: every outside effect is recorded instead of happening.
class HeadlessDevice final : public Device {
public:
    explicit HeadlessDevice(std::string name) : name_(std::move(name)) {}
    std::string DeviceName() const override { return name_; }
    int PlatformNumber() const override { return 0; }
    void Share(const std::string& text, std::function<void(const std::string&)> done) override;
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    // Both wait for the protocol's `pick`; the last request is kept for tests to read.
    void PickPicture(const PictureRequest& request, PictureAnswer done) override {
        lastPictureRequest = request;
        WaitForPicture(std::move(done));
    }
    void CapturePicture(const PictureRequest& request, PictureAnswer done) override {
        lastPictureRequest = request;
        WaitForPicture(std::move(done));
    }

    std::vector<std::string> shared, opened;
    PictureRequest lastPictureRequest;
    // What the share sheet answers: "shared", "cancelled", or "none" (it never answers).
    std::string shareAnswer = "shared";

protected:
    void Buzz() override {}  // counted by Vibrate()

private:
    std::string name_;
};

// The protocol's "share" command: the answer of the share sheet from now on.
void AddShareCommand(AutomationGameHooks& hooks, HeadlessDevice& device);

}  // namespace fh
