#include "platform/image_codec.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

namespace fh {

namespace {

constexpr int kMaxSide = 16384;  // larger pictures count as missing rather than eat the memory

void StartDecoders() {
    static const bool started = [] {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    }();
    (void)started;
}

// A write-only SDL_RWops that appends to a string: SDL2 has no growable memory stream.
Sint64 StringSize(SDL_RWops* rw) {
    return Sint64(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}
Sint64 StringSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Only asking where the end is makes sense for an append-only stream.
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return StringSize(rw);
    return SDL_SetError("cannot seek in a PNG being written");
}
size_t StringRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}
size_t StringWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
    return count;
}
int StringClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

std::optional<PixelData> DecodeImage(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return std::nullopt;
    StartDecoders();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return std::nullopt;
    SDL_Surface* decoded = IMG_Load_RW(rw, 1);
    if (!decoded) return std::nullopt;
    SDL_Surface* rgba = nullptr;
    if (decoded->w > 0 && decoded->h > 0 && decoded->w <= kMaxSide && decoded->h <= kMaxSide)
        rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return std::nullopt;

    PixelData out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    if (SDL_LockSurface(rgba) == 0) {
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.rgba.data() + size_t(y) * out.width * 4,
                        static_cast<const std::uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                        size_t(out.width) * 4);
        SDL_UnlockSurface(rgba);
    } else {
        SDL_FreeSurface(rgba);
        return std::nullopt;
    }
    SDL_FreeSurface(rgba);
    return out;
}

std::optional<std::string> EncodePng(const PixelData& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxSide || pixels.height > kMaxSide ||
        pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
        return std::nullopt;
    StartDecoders();
    // The surface only reads the pixels; SDL's signature is not const.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.rgba.data()), pixels.width,
                                           pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return std::nullopt;
    std::string png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        return std::nullopt;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = StringSize;
    rw->seek = StringSeek;
    rw->read = StringRead;
    rw->write = StringWrite;
    rw->close = StringClose;
    rw->hidden.unknown.data1 = &png;
    int result = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (result != 0 || png.empty()) return std::nullopt;
    return png;
}

}  // namespace fh
