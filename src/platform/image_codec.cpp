#include "platform/image_codec.h"

#include <png.h>

namespace fh {

namespace {

OtherFormatDecoder otherFormats = nullptr;

bool IsPng(const std::string& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

// Every picture the game ships is a PNG: libpng reads them straight into RGBA.
std::optional<PixelData> DecodePng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads the header only: the size is checked before the pixels are allocated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide ||
        image.height > kMaxPictureSide) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    PixelData out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<PixelData> DecodeImage(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return std::nullopt;
    if (IsPng(bytes)) return DecodePng(bytes);
    return otherFormats ? otherFormats(bytes) : std::nullopt;
}

void SetOtherFormatDecoder(OtherFormatDecoder decoder) {
    otherFormats = decoder;
}

std::optional<std::string> EncodePng(const PixelData& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxEncodedSide ||
        pixels.height > kMaxEncodedSide ||
        pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
        return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pixels.width);
    image.height = png_uint_32(pixels.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, pixels.rgba.data(), 0, nullptr)) return std::nullopt;
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.rgba.data(), 0, nullptr))
        return std::nullopt;
    png.resize(size);
    return png;
}

}  // namespace fh
