#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/picture.h"

namespace fh {

// The pictures, texts and sounds that ship in assets/, loaded once and kept by name.
class Resources {
public:
    Resources(std::string root, Audio* audio) : root_(std::move(root)), audio_(audio) {}

    const std::string& Root() const { return root_; }
    // Every picture of a folder (e.g. "NewCards"), named by file name without extension, in name order.
    const std::vector<Picture>& Pictures(const std::string& folder);
    // One picture by path below the root ("splash/logo.png"); an empty picture when it does not decode.
    Picture LoadPicture(const std::string& path);
    std::optional<std::string> Text(const std::string& path) const;
    // A sound by path below the root; a clip without data when it cannot be read.
    SoundClip Sound(const std::string& path);

private:
    std::string root_;
    Audio* audio_;
    std::map<std::string, std::vector<Picture>> folders_;
    std::map<std::string, Picture> pictures_;
    std::map<std::string, SoundClip> sounds_;
};

}  // namespace fh
