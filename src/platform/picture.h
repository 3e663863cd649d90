#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fh {

// Decoded RGBA pixels (8 bits a channel, rows top to bottom, no padding).
struct PixelData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// A picture is shared, immutable pixel data with a name. Renderers keep one texture per pixel
// buffer, so copying a Picture never copies or re-uploads pixels.
class Picture {
public:
    Picture() = default;
    Picture(std::string name, std::shared_ptr<const PixelData> pixels)
        : name_(std::move(name)), pixels_(std::move(pixels)) {}

    const std::string& Name() const { return name_; }
    const PixelData* Pixels() const { return pixels_.get(); }
    int Width() const { return pixels_ ? pixels_->width : 0; }
    int Height() const { return pixels_ ? pixels_->height : 0; }
    explicit operator bool() const { return pixels_ && pixels_->width > 0 && pixels_->height > 0; }
    friend bool operator==(const Picture& a, const Picture& b) { return a.pixels_ == b.pixels_; }

private:
    std::string name_;
    std::shared_ptr<const PixelData> pixels_;
};

}  // namespace fh
