#include "platform/resources.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/log.h"

namespace fh {

namespace {
Picture Decode(const std::string& path, const std::string& name) {
    auto bytes = ReadFile(path);
    if (!bytes) return {};
    auto pixels = DecodeImage(*bytes);
    if (!pixels) {
        LogWarning("picture does not decode: " + path);
        return {};
    }
    return Picture(name, std::make_shared<const PixelData>(std::move(*pixels)));
}
}  // namespace

const std::vector<Picture>& Resources::Pictures(const std::string& folder) {
    auto found = folders_.find(folder);
    if (found != folders_.end()) return found->second;
    std::vector<Picture>& list = folders_[folder];
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::directory_iterator(root_ + "/" + folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (auto& file : files)
        if (Picture p = Decode(file.string(), file.stem().string())) list.push_back(std::move(p));
    if (ec) LogWarning("no picture folder " + folder);
    return list;
}

Picture Resources::LoadPicture(const std::string& path) {
    auto found = pictures_.find(path);
    if (found != pictures_.end()) return found->second;
    Picture p = Decode(root_ + "/" + path, std::filesystem::path(path).stem().string());
    pictures_[path] = p;
    return p;
}

std::optional<std::string> Resources::Text(const std::string& path) const { return ReadFile(root_ + "/" + path); }

SoundClip Resources::Sound(const std::string& path) {
    auto found = sounds_.find(path);
    if (found != sounds_.end()) return found->second;
    SoundClip clip = audio_ ? audio_->Load(root_ + "/" + path) : SoundClip{};
    clip.name = std::filesystem::path(path).stem().string();
    sounds_[path] = clip;
    return clip;
}

}  // namespace fh
