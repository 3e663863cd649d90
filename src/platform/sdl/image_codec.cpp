/*
 * Turns encoded picture bytes into tightly packed RGBA pixels, and such pixels back into PNG.
 * DecodeImage picks the route by the leading signature, not by a file name: PNG goes to libpng,
 * anything else to SDL_image, which is loaded on first use. Failures come back as an empty
 * optional, and both directions hold to the same limit on the sides.
 */
#include "platform/image_codec.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <png.h>

#include <cstring>

#include "platform/log.h"
#include "platform/shared_library.h"

namespace fh {

namespace {

constexpr int kMaxSide = 16384;  // larger pictures count as missing rather than eat the memory

bool IsPng(const std::string& bytes) {
    // The length is tested first, since the signature comparison reads 8 bytes.
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

// Every picture the game ships is a PNG: libpng reads them straight into RGBA.
std::optional<PixelData> DecodePng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        // Giving up between begin and finish leaves libpng's reading state allocated, so it is
        // freed by hand; png_image_finish_read frees it itself.
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    PixelData out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, which matches the size reserved above.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
    return out;
}

// Other formats (a photo the player chose) through SDL_image, opened when first needed: linked,
// its decoders for a dozen formats would load at every start.
struct ImageApi {
    decltype(&IMG_Init) init = nullptr;
    decltype(&IMG_Load_RW) loadRw = nullptr;
};

const ImageApi* LoadSdlImage() {
    // The static is initialised once, so a failed load is remembered and warned about a single
    // time.
    static const ImageApi* const api = []() -> const ImageApi* {
        static SharedLibrary library({"libSDL2_image-2.0.so.0", "libSDL2_image.so"});
        static ImageApi table;
        if (!library.Bind(table.init, "IMG_Init") || !library.Bind(table.loadRw, "IMG_Load_RW")) {
            LogWarning("only PNG pictures can be read: SDL_image cannot be loaded (" + library.Error() + ")");
            return nullptr;
        }
        // The result is not examined: a format whose decoder is absent fails later, in loadRw.
        table.init(IMG_INIT_JPG | IMG_INIT_WEBP | IMG_INIT_TIF);
        return &table;
    }();
    return api;
}

std::optional<PixelData> DecodeOther(const std::string& bytes) {
    const ImageApi* image = LoadSdlImage();
    SDL_RWops* rw = image ? SDL_RWFromConstMem(bytes.data(), int(bytes.size())) : nullptr;
    if (!rw) return std::nullopt;
    // The 1 hands the stream over to be closed, whether or not decoding succeeds.
    SDL_Surface* decoded = image->loadRw(rw, 1);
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
    const bool read = SDL_LockSurface(rgba) == 0;
    if (read) {
        // Copied row by row because a surface's pitch may be larger than width * 4, while the
        // output has no gaps.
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

std::optional<PixelData> DecodeImage(const std::string& bytes) {
    // SDL_RWFromConstMem takes its length as an int, hence the upper bound.
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return std::nullopt;
    return IsPng(bytes) ? DecodePng(bytes) : DecodeOther(bytes);
}

std::optional<std::string> EncodePng(const PixelData& pixels) {
    // libpng trusts the given dimensions when it reads the buffer, so the buffer must hold exactly
    // width * height * 4 bytes: 2 x 3 pixels need 24.
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxSide || pixels.height > kMaxSide ||
        pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
        return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pixels.width);
    image.height = png_uint_32(pixels.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first pass only measures the encoded size; the second writes into a string of that size.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.rgba.data(), 0, nullptr)) return std::nullopt;
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.rgba.data(), 0, nullptr))
        return std::nullopt;
    png.resize(size);
    return png;
}

}  // namespace fh
