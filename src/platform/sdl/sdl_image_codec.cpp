#include "platform/sdl/sdl_image_codec.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

#include "platform/image_codec.h"
#include "platform/log.h"
#include "platform/shared_library.h"

namespace fh {

namespace {

// Other formats (a photo the player chose) through SDL_image, opened when first needed: linked,
// its decoders for a dozen formats would load at every start.
struct ImageApi {
    decltype(&IMG_Init) init = nullptr;
    decltype(&IMG_Load_RW) loadRw = nullptr;
};

const ImageApi* LoadSdlImage() {
    static const ImageApi* const api = []() -> const ImageApi* {
        static SharedLibrary library({"libSDL2_image-2.0.so.0", "libSDL2_image.so"});
        static ImageApi table;
        if (!library.Bind(table.init, "IMG_Init") || !library.Bind(table.loadRw, "IMG_Load_RW")) {
            LogWarning("only PNG pictures can be read: SDL_image cannot be loaded (" + library.Error() + ")");
            return nullptr;
        }
        table.init(IMG_INIT_JPG | IMG_INIT_WEBP | IMG_INIT_TIF);
        return &table;
    }();
    return api;
}

std::optional<PixelData> DecodeOther(const std::string& bytes) {
    if (bytes.size() > size_t(INT32_MAX)) return std::nullopt;
    // libjpeg allocates the whole surface from the frame header, so the header's size is judged
    // before it is asked to decode.
    if (LooksLikeJpeg(bytes)) {
        auto size = JpegSize(bytes);
        if (!size || size->width > kMaxPictureSide || size->height > kMaxPictureSide) return std::nullopt;
    }
    const ImageApi* image = LoadSdlImage();
    SDL_RWops* rw = image ? SDL_RWFromConstMem(bytes.data(), int(bytes.size())) : nullptr;
    if (!rw) return std::nullopt;
    SDL_Surface* decoded = image->loadRw(rw, 1);
    if (!decoded) return std::nullopt;
    SDL_Surface* rgba = nullptr;
    if (decoded->w > 0 && decoded->h > 0 && decoded->w <= kMaxPictureSide && decoded->h <= kMaxPictureSide)
        rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return std::nullopt;

    PixelData out;
    out.width = rgba->w;
    out.height = rgba->h;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    const bool read = SDL_LockSurface(rgba) == 0;
    if (read) {
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.rgba.data() + size_t(y) * out.width * 4,
                        static_cast<const std::uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                        size_t(out.width) * 4);
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    if (!read) return std::nullopt;
    return out;
}

}  // namespace

void UseSdlImageForOtherFormats() {
    SetOtherFormatDecoder(DecodeOther);
}

}  // namespace fh
