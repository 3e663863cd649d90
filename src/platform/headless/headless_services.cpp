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
    // The clip's name is the file name without folder and extension, "sounds/win.wav" giving
    // "win"; the file itself is not opened.
    return SoundClip{std::filesystem::path(path).stem().string(), nullptr};
}

std::unique_ptr<AudioSource> SilentAudio::CreateSource() {
    return std::make_unique<SilentSource>(*this);
}

void HeadlessDevice::Share(const std::string& text, std::function<void(const std::string&)> done) {
    shared.push_back(text);
    if (done && shareAnswer != "none") done(shareAnswer);
}

void AddShareCommand(AutomationGameHooks& hooks, HeadlessDevice& device) {
    // The command holds the device by reference, so the device must outlive the hooks.
    hooks.commands.emplace_back("share", [&device](Automation& a, const nlohmann::ordered_json& command) {
        auto answer = command.find("answer");
        if (answer == command.end() || !answer->is_string() ||
            (*answer != "shared" && *answer != "cancelled" && *answer != "none"))
            return a.Fail("share needs \"answer\":\"shared\"|\"cancelled\"|\"none\"");
        device.shareAnswer = answer->get<std::string>();
        a.Answer();
    });
}

}  // namespace fh
