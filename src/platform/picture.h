#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
    // Makes the pixels of a deferred picture: nullopt when they cannot be made.
    using Maker = std::function<std::optional<PixelData>()>;

    Picture() = default;
    Picture(std::string name, std::shared_ptr<const PixelData> pixels)
        : name_(std::move(name)), pixels_(std::move(pixels)) {}
    // A picture of a known size whose pixels are made when first asked for (a file decoded when it
    // is first drawn), once for every copy. Pixels that cannot be made, or come in another size,
    // leave it without pixels, which draws as missing.
    Picture(std::string name, int width, int height, Maker make);

    const std::string& Name() const { return name_; }
    const PixelData* Pixels() const {
        if (deferred_ && !deferred_->made) MakePixels();
        return pixels_.get();
    }
    // The pixel buffer's identity for caches, without making deferred pixels; `Owner` expires with
    // the last copy of the picture, so a cache can tell a new buffer at a freed one's address.
    const PixelData* Key() const { return pixels_.get(); }
    std::weak_ptr<const PixelData> Owner() const { return pixels_; }
    bool IsDeferred() const { return deferred_ != nullptr; }
    // A deferred picture gives its pixels' memory back once they live elsewhere (a texture); the
    // next Pixels() makes them again. Other pictures keep theirs.
    void ReleasePixels() const;
    // Pixels for a caller to keep and change: a deferred picture's made afresh, leaving its own
    // unmade, another's copied. Nullopt when there are none.
    std::optional<PixelData> FreshPixels() const;
    int Width() const { return pixels_ ? pixels_->width : 0; }
    int Height() const { return pixels_ ? pixels_->height : 0; }
    explicit operator bool() const { return pixels_ && pixels_->width > 0 && pixels_->height > 0; }
    friend bool operator==(const Picture& a, const Picture& b) { return a.pixels_ == b.pixels_; }

private:
    void MakePixels() const;
    std::optional<PixelData> Made() const;

    struct Deferred {
        Maker make;
        bool made = false;
    };
    std::string name_;
    std::shared_ptr<const PixelData> pixels_;
    std::shared_ptr<Deferred> deferred_;  // shared by the copies
};

}  // namespace fh
