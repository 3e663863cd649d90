#include "platform/picture.h"

#include "platform/log.h"

namespace fh {

Picture::Picture(std::string name, int width, int height, Maker make)
    : name_(std::move(name)), deferred_(std::make_shared<Deferred>()) {
    deferred_->make = std::move(make);
    auto pixels = std::make_shared<PixelData>();
    pixels->width = width;
    pixels->height = height;
    pixels_ = std::move(pixels);
}

// Every copy shares the one buffer, made here (not const) at construction.

// Pixels from the maker, held to the size the picture promised.
std::optional<PixelData> Picture::Made() const {
    std::optional<PixelData> made = deferred_->make ? deferred_->make() : std::nullopt;
    if (made && made->width == Width() && made->height == Height() &&
        made->rgba.size() == std::size_t(made->width) * std::size_t(made->height) * 4)
        return made;
    return std::nullopt;
}

void Picture::MakePixels() const {
    deferred_->made = true;  // a maker that fails is not asked again
    std::optional<PixelData> made = Made();
    auto& pixels = const_cast<PixelData&>(*pixels_);
    if (made) {
        pixels.rgba = std::move(made->rgba);
    } else {
        LogWarning("picture " + name_ + " has no pixels");
        deferred_->make = nullptr;
    }
}

std::optional<PixelData> Picture::FreshPixels() const {
    if (deferred_ && !deferred_->made && deferred_->make) return Made();
    const PixelData* pixels = Pixels();
    if (!pixels || pixels->rgba.empty()) return std::nullopt;
    return *pixels;
}

void Picture::ReleasePixels() const {
    if (!deferred_ || !deferred_->made || !deferred_->make) return;
    std::vector<std::uint8_t>().swap(const_cast<PixelData&>(*pixels_).rgba);
    deferred_->made = false;
}

}  // namespace fh
