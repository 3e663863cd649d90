#include "platform/sdl/texture_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/sdl/stretch.h"

namespace fh {

namespace {

constexpr int kUploadPixels = 32 * 1024;           // the band of a texture converted at a time
constexpr std::uint64_t kPictureIdleFrames = 600;  // a picture unseen this long gives its texture back

// Bytes R, G, B, A to the texture's 32-bit ARGB words: SDL's general converter takes several times
// as long over a full-screen picture, and every picture of the first frames comes through here.
void RgbaToArgb(const std::uint8_t* rgba, std::size_t count, std::uint32_t* argb) {
    for (std::size_t i = 0; i < count; ++i, rgba += 4)
        argb[i] = std::uint32_t(rgba[3]) << 24 | std::uint32_t(rgba[0]) << 16 | std::uint32_t(rgba[1]) << 8 |
                  rgba[2];
}

// Samples of the pixel buffer, so that a new picture decoded at a freed picture's address is
// not drawn with the old texture.
std::uint64_t Fingerprint(const PixelData& p) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(std::uint64_t(p.width));
    mix(std::uint64_t(p.height));
    mix(reinterpret_cast<std::uintptr_t>(p.rgba.data()));
    size_t pixels = p.rgba.size() / 4;
    if (pixels > 0) {
        for (int i = 0; i < 16; ++i) {
            size_t at = (pixels - 1) * size_t(i) / 15 * 4;
            std::uint32_t v;
            std::memcpy(&v, p.rgba.data() + at, 4);
            mix(v);
        }
    }
    return h;
}

}  // namespace

TextureCache::TextureCache(SDL_Renderer* renderer, std::function<void()> beforeTargetSwitch)
    : renderer_(renderer), beforeTargetSwitch_(std::move(beforeTargetSwitch)) {
    SDL_RendererInfo info{};
    software_ = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

TextureCache::~TextureCache() {
    Clear();
}

void TextureCache::Clear() {
    for (auto& [key, entry] : scaled_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    scaled_.clear();
    for (auto& [key, entry] : pictures_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    pictures_.clear();
    opaque_.clear();
    DropDiscs();
}

void TextureCache::DropDiscs() {
    for (auto& [key, texture] : discs_) SDL_DestroyTexture(texture);
    discs_.clear();
}

void TextureCache::EndFrame() {
    // A size seen in one frame only (a tween's step) is not worth keeping.
    DropScaledCopies(
        [&](const ScaledKey&, const ScaledEntry& entry) { return entry.lastFrame + 1 < frame_; });
    if (frame_ % 120 == 0 && frame_ > kPictureIdleFrames) EvictPictures(frame_ - kPictureIdleFrames);
}

SDL_Texture* TextureCache::CreateTexture(int w, int h, const std::uint32_t* argb) {
    SDL_Texture* texture = SDL_CreateTexture(
        renderer_, kFormat, software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) {
        LogWarning(std::string("cannot make a texture: ") + SDL_GetError());
        return nullptr;
    }
    ++created_;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    if (argb) SDL_UpdateTexture(texture, nullptr, argb, w * 4);
    return texture;
}

SDL_Texture* TextureCache::CreateTexture(int w, int h,
                                         const std::function<void(int, int, std::uint32_t*)>& rows) {
    SDL_Texture* texture = CreateTexture(w, h, nullptr);
    if (!texture) return nullptr;
    // In software a lock hands over the texture's own pixels: the rows are written straight in,
    // with no copy after them.
    void* own = nullptr;
    int pitch = 0;
    if (software_ && SDL_LockTexture(texture, nullptr, &own, &pitch) == 0) {
        if (pitch == w * 4) rows(0, h, static_cast<std::uint32_t*>(own));
        SDL_UnlockTexture(texture);
        if (pitch == w * 4) return texture;
    }
    // Elsewhere a band of rows at a time through one buffer kept for it: a texture's pixels are
    // then the only fresh memory its upload touches.
    const int band = std::max(1, kUploadPixels / w);
    if (upload_.size() < std::size_t(band) * std::size_t(w))
        upload_.resize(std::size_t(band) * std::size_t(w));
    for (int y = 0; y < h; y += band) {
        const int count = std::min(band, h - y);
        rows(y, count, upload_.data());
        const SDL_Rect area{0, y, w, count};
        SDL_UpdateTexture(texture, &area, upload_.data(), w * 4);
    }
    return texture;
}

SDL_Texture* TextureCache::PictureTexture(const Picture& picture) {
    // A deferred picture gave its pixels back once uploaded: find its texture without remaking them.
    if (picture.IsDeferred()) {
        auto it = pictures_.find(picture.Key());
        if (it != pictures_.end() && it->second.owner.lock().get() == picture.Key()) {
            it->second.lastFrame = frame_;
            return it->second.texture;
        }
    }
    const PixelData* pixels = picture.Pixels();
    std::uint64_t print = Fingerprint(*pixels);
    auto it = pictures_.find(pixels);
    if (it != pictures_.end() && it->second.fingerprint == print) {
        it->second.lastFrame = frame_;
        return it->second.texture;
    }
    if (it != pictures_.end() && it->second.texture) DestroyPictureTexture(it->second.texture);

    PictureEntry entry;
    entry.fingerprint = print;
    entry.lastFrame = frame_;
    int w = pixels->width, h = pixels->height;
    if (w > 0 && h > 0 && pixels->rgba.size() >= size_t(w) * size_t(h) * 4) {
        entry.texture = CreateTexture(w, h, [&](int y, int count, std::uint32_t* argb) {
            RgbaToArgb(&pixels->rgba[std::size_t(y) * std::size_t(w) * 4],
                       std::size_t(w) * std::size_t(count), argb);
        });
        bool opaque = true;
        for (size_t i = 3; i < pixels->rgba.size() && opaque; i += 4) opaque = pixels->rgba[i] == 255;
        if (entry.texture && opaque) opaque_.insert(entry.texture);
    }
    entry.owner = picture.Owner();
    pictures_[pixels] = entry;
    // The texture holds a copy: a picture that can remake its pixels does not keep a second one.
    if (entry.texture) picture.ReleasePixels();
    return entry.texture;
}

void TextureCache::EvictPictures(std::uint64_t drawnSince) {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.lastFrame < drawnSince) {
            if (it->second.texture) DestroyPictureTexture(it->second.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::DestroyPictureTexture(SDL_Texture* texture) {
    DropScaledCopies([&](const ScaledKey& key, const ScaledEntry&) { return key.source == texture; });
    opaque_.erase(texture);
    SDL_DestroyTexture(texture);
}

SDL_Texture* TextureCache::ScaledCopy(SDL_Texture* source, int w, int h) {
    constexpr int kMaxPixels = 2048 * 2048;
    if (std::int64_t(w) * h > kMaxPixels) return nullptr;
    auto [it, fresh] = scaled_.try_emplace(ScaledKey{source, w, h});
    it->second.lastFrame = frame_;
    if (!fresh) return it->second.texture;
    if (SDL_Texture* copy = StretchedInMemory(source, w, h)) {
        if (opaque_.count(source)) opaque_.insert(copy);
        return it->second.texture = copy;
    }
    SDL_Texture* copy = SDL_CreateTexture(renderer_, kFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return nullptr;  // stays null: drawn stretched while it lasts
    ++created_;
    if (beforeTargetSwitch_) beforeTargetSwitch_();  // the batch so far belongs to the screen
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(source, &mode);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_SetRenderTarget(renderer_, copy);
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(source, mode);
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(copy, SDL_ScaleModeLinear);
    if (opaque_.count(source)) opaque_.insert(copy);
    it->second.texture = copy;
    return copy;
}

SDL_Texture* TextureCache::StretchedInMemory(SDL_Texture* source, int w, int h) {
    Uint32 format = 0;
    int access = 0, sw = 0, sh = 0;
    if (!software_ || SDL_QueryTexture(source, &format, &access, &sw, &sh) != 0 ||
        access != SDL_TEXTUREACCESS_STREAMING || format != kFormat || sw <= 0 || sh <= 0)
        return nullptr;
    SDL_Texture* copy = CreateTexture(w, h, nullptr);
    if (!copy) return nullptr;
    void* from = nullptr;
    void* to = nullptr;
    int fromPitch = 0, toPitch = 0;
    // Locking a software texture hands over its own pixels; nothing is uploaded at the unlock.
    if (SDL_LockTexture(source, nullptr, &from, &fromPitch) != 0) {
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    if (SDL_LockTexture(copy, nullptr, &to, &toPitch) == 0) {
        StretchBilinear(static_cast<const std::uint8_t*>(from), sw, sh, fromPitch,
                        static_cast<std::uint8_t*>(to), w, h, toPitch);
        SDL_UnlockTexture(copy);
    } else {
        SDL_DestroyTexture(copy);
        copy = nullptr;
    }
    SDL_UnlockTexture(source);
    return copy;
}

void TextureCache::DropScaledCopies(const std::function<bool(const ScaledKey&, const ScaledEntry&)>& drop) {
    std::erase_if(scaled_, [&](const auto& item) {
        const auto& [key, entry] = item;
        if (!drop(key, entry)) return false;
        if (entry.texture) {
            opaque_.erase(entry.texture);
            SDL_DestroyTexture(entry.texture);
        }
        return true;
    });
}

SDL_Texture* TextureCache::Disc(int radius) {
    radius = std::clamp(radius, 1, kMaxDiscRadius);
    if (auto it = discs_.find(radius); it != discs_.end()) return it->second;
    int size = 2 * radius;
    std::vector<std::uint32_t> argb(size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = float(x) + 0.5f - float(radius), dy = float(y) + 0.5f - float(radius);
            float a = std::clamp(float(radius) + 0.5f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
            argb[size_t(y) * size + x] = std::uint32_t(a * 255.f + 0.5f) << 24 | 0xFFFFFF;
        }
    }
    SDL_Texture* texture = CreateTexture(size, size, argb.data());
    if (texture) discs_[radius] = texture;
    return texture;
}

}  // namespace fh
