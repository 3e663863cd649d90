#include "platform/resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

// Width and height from a PNG file's header (signature, then the IHDR chunk), read without
// decoding the picture; nullopt for anything else.
std::optional<std::pair<int, int>> PngSize(const std::string& path) {
    // One open and one read of 24 bytes a file: start-up sizes every card and avatar this way.
    // Non-blocking, and only a regular file is read: a FIFO there would hang the start.
    unsigned char h[24] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    const bool read24 = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && read(fd, h, sizeof h) == sizeof h;
    close(fd);
    if (!read24) return std::nullopt;
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(kSignature, kSignature + 8, h) || !std::equal(h + 12, h + 16, "IHDR"))
        return std::nullopt;
    auto be32 = [&](int at) {
        return std::uint32_t(h[at]) << 24 | std::uint32_t(h[at + 1]) << 16 | std::uint32_t(h[at + 2]) << 8 |
               h[at + 3];
    };
    const std::uint32_t w = be32(16), ht = be32(20);
    if (w == 0 || ht == 0 || w > kMaxPictureSide || ht > kMaxPictureSide) return std::nullopt;
    return std::pair{int(w), int(ht)};
}

// Shipped pictures are decoded when first drawn: start-up reads headers only, and pictures that
// are never shown (most avatars and card backs) never take memory.
Picture Load(const std::string& path, const std::string& name) {
    auto size = PngSize(path);
    if (!size) return Decode(path, name);
    return Picture(name, size->first, size->second, [path]() -> std::optional<PixelData> {
        auto bytes = ReadFile(path);
        auto pixels = bytes ? DecodeImage(*bytes) : std::nullopt;
        if (!pixels) LogWarning("picture does not decode: " + path);
        return pixels;
    });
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
        if (Picture p = Load(file.string(), file.stem().string())) list.push_back(std::move(p));
    if (ec) LogWarning("no picture folder " + folder);
    return list;
}

Picture Resources::LoadPicture(const std::string& path) {
    auto found = pictures_.find(path);
    if (found != pictures_.end()) return found->second;
    Picture p = Load(root_ + "/" + path, std::filesystem::path(path).stem().string());
    pictures_[path] = p;
    return p;
}

std::optional<std::string> Resources::Text(const std::string& path) const {
    return ReadFile(root_ + "/" + path);
}

SoundClip Resources::Sound(const std::string& path) {
    auto found = sounds_.find(path);
    if (found != sounds_.end()) return found->second;
    SoundClip clip = audio_ ? audio_->Load(root_ + "/" + path) : SoundClip{};
    clip.name = std::filesystem::path(path).stem().string();
    sounds_[path] = clip;
    return clip;
}

}  // namespace fh
