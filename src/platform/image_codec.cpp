/*
 * Turns encoded picture bytes into RGBA pixels and pixels back into PNG bytes, and shrinks
 * pictures. Decoding goes by the leading bytes: PNG is read here through libpng, and the rest goes
 * to a decoder held in one namespace-level pointer, which has to be installed before the first
 * such picture is decoded. PNG and JPEG headers are measured before pixel memory is claimed.
 * Failures come back as nullopt with no reason attached, while the shrinking step hands back its
 * input when it has nothing to do.
 */
#include "platform/image_codec.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "platform/files.h"

namespace fh {

namespace {

// Null until a decoder is installed; DecodeImage then answers nullopt for bytes that aren't PNG.
OtherFormatDecoder otherFormats = nullptr;

// png_sig_cmp gives 0 on a match. The length test has to come first, as the comparison reads all 8
// signature bytes.
bool IsPng(const std::string& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) == 0;
}

// Every picture the game ships is a PNG: libpng reads them straight into RGBA.
std::optional<PixelData> DecodePng(const std::string& bytes) {
    // libpng's simplified API wants the struct zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads the header only: the size is checked before the pixels are allocated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide ||
        image.height > kMaxPictureSide) {
        // A successful begin leaves reader state attached to the image. Finishing the read
        // releases it, so leaving before that has to free it by hand.
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    PixelData out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which matches the width × height × 4 bytes just
    // allocated.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
    return out;
}

bool WithinSide(ImageSize size) {
    return size.width > 0 && size.height > 0 && size.width <= kMaxPictureSide &&
           size.height <= kMaxPictureSide;
}

// The cast matters where char is signed: 0xFF would otherwise read as -1 and match no marker.
// Callers check the index.
int Byte(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

bool LooksLikeJpeg(const std::string& bytes) {
    return bytes.size() >= 3 && Byte(bytes, 0) == 0xFF && Byte(bytes, 1) == 0xD8 && Byte(bytes, 2) == 0xFF;
}

// Walks the segments from just after the two-byte start marker until a frame header turns up. With
// FF D8 FF E0 00 10, the marker E0 is read, its length is 16, and the next marker is expected 16
// bytes after the start of that length field.
std::optional<ImageSize> JpegSize(const std::string& bytes) {
    if (!LooksLikeJpeg(bytes)) return std::nullopt;
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (Byte(bytes, at) != 0xFF) return std::nullopt;           // not a marker where one must be
        while (at < bytes.size() && Byte(bytes, at) == 0xFF) ++at;  // fill bytes
        if (at >= bytes.size()) return std::nullopt;
        const int marker = Byte(bytes, at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // markers without a length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the end, or the data, before a frame
        if (at + 2 > bytes.size()) return std::nullopt;
        const std::size_t length = std::size_t(Byte(bytes, at) << 8 | Byte(bytes, at + 1));
        // The length counts its own two bytes, so less than 2 is malformed.
        if (length < 2) return std::nullopt;
        // The start-of-frame markers (C4 defines tables, C8 is reserved, CC sets coding conditions).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // From the length field on: two bytes of length, one of sample precision, two of
            // height, two of width, high byte first. Height comes before width; width bytes 01 2C
            // give 300.
            if (length < 7 || at + 7 > bytes.size()) return std::nullopt;
            return ImageSize{Byte(bytes, at + 5) << 8 | Byte(bytes, at + 6),
                             Byte(bytes, at + 3) << 8 | Byte(bytes, at + 4)};
        }
        at += length;
    }
    return std::nullopt;
}

std::optional<PixelData> DecodeImage(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return std::nullopt;
    if (IsPng(bytes)) return DecodePng(bytes);
    // A JPEG's decoder allocates the whole picture from its header: that size is judged first.
    if (LooksLikeJpeg(bytes)) {
        auto size = JpegSize(bytes);
        if (!size || !WithinSide(*size)) return std::nullopt;
    }
    // Anything not PNG lands here, including formats this function doesn't recognise; the
    // installed decoder decides.
    return otherFormats ? otherFormats(bytes) : std::nullopt;
}

std::optional<PixelData> DecodeImageFile(const std::string& path) {
    auto bytes = ReadFile(path, kMaxPictureFileBytes);
    if (!bytes) return std::nullopt;
    return DecodeImage(*bytes);
}

PixelData ScaleDownToFit(const PixelData& pixels, int maxSide) {
    const int w = pixels.width, h = pixels.height;
    // A buffer that doesn't match its stated size is returned untouched too, since the loops below
    // index it by width and height.
    if (maxSide <= 0 || (w <= maxSide && h <= maxSide) ||
        pixels.rgba.size() != std::size_t(w) * std::size_t(h) * 4)
        return pixels;
    const double scale = double(maxSide) / double(std::max(w, h));
    PixelData out;
    // The lower bound of 1 keeps very thin pictures alive: 1000 × 2 at 100 would round to a height
    // of 0.
    out.width = std::clamp(int(std::lround(w * scale)), 1, maxSide);
    out.height = std::clamp(int(std::lround(h * scale)), 1, maxSide);
    out.rgba.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    // Each target pixel averages the source pixels of its box, colours weighted by their alpha so
    // that clear pixels lend no colour to an edge.
    for (int y = 0; y < out.height; ++y) {
        // Integer box edges meet without gaps or overlap: 300 columns onto 128 give 0–2, 2–4, 4–7
        // and so on, the end excluded. The max guarantees at least one source row, so the count is
        // never 0.
        const int y0 = y * h / out.height, y1 = std::max(y0 + 1, (y + 1) * h / out.height);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = x * w / out.width, x1 = std::max(x0 + 1, (x + 1) * w / out.width);
            double sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p =
                        &pixels.rgba[(std::size_t(sy) * std::size_t(w) + std::size_t(sx)) * 4];
                    const double a = p[3];
                    sum[0] += p[0] * a;
                    sum[1] += p[1] * a;
                    sum[2] += p[2] * a;
                    sum[3] += a;
                }
            const double count = double((y1 - y0) * (x1 - x0));
            std::uint8_t* q = &out.rgba[(std::size_t(y) * std::size_t(out.width) + std::size_t(x)) * 4];
            // An opaque red pixel averaged with a clear one stays full red at alpha 128. A wholly
            // clear box has no weight to divide by and becomes black.
            for (int c = 0; c < 3; ++c) q[c] = sum[3] > 0 ? std::uint8_t(std::lround(sum[c] / sum[3])) : 0;
            q[3] = std::uint8_t(std::lround(sum[3] / count));
        }
    }
    return out;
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
    // First pass: with no buffer given, libpng only works out the size needed.
    if (!png_image_write_get_memory_size(image, size, 0, pixels.rgba.data(), 0, nullptr)) return std::nullopt;
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.rgba.data(), 0, nullptr))
        return std::nullopt;
    // The write stores the number of bytes it really used in size, so the string is cut to that.
    png.resize(size);
    return png;
}

}  // namespace fh
