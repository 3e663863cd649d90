#include "platform/headless/headless_services.h"

#include <filesystem>

namespace fh {

namespace {
class SilentSource final : public AudioSource {
public:
    using AudioSource::AudioSource;
    void Stop() override {}

protected:
    void PlayClip(const SoundClip&) override {}
};
}  // namespace

SoundClip SilentAudio::Load(const std::string& path) {
    return SoundClip{std::filesystem::path(path).stem().string(), nullptr};
}

std::unique_ptr<AudioSource> SilentAudio::CreateSource() {
    return std::make_unique<SilentSource>(*this);
}

void HeadlessDevice::Share(const std::string& text, std::function<void(const std::string&)> done) {
    shared.push_back(text);
    if (done) done("shared");
}

}  // namespace fh
