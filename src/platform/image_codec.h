#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "platform/picture.h"

namespace fh {

// PNG (and whatever else the decoder knows) to RGBA, and RGBA to PNG bytes.
// A picture that does not decode is nullopt: callers treat it as missing.
std::optional<PixelData> DecodeImage(const std::string& bytes);
std::optional<std::string> EncodePng(const PixelData& pixels);

// Pictures are decoded by libpng here; a binding that can read other formats (a player's photo
// may be a JPEG) installs a decoder for them. Without one, only PNG pictures decode.
using OtherFormatDecoder = std::optional<PixelData> (*)(const std::string& bytes);
void SetOtherFormatDecoder(OtherFormatDecoder decoder);

// The largest side a decoded picture may have; larger ones count as missing rather than eat memory
// (4096 × 4096 RGBA is 64 MB; the game's own pictures are far smaller). A PNG is judged by its
// or JPEG is judged by its header, before any pixel is allocated.
inline constexpr int kMaxPictureSide = 4096;
// The largest file a picture of outside origin (the player's photo) is read from: larger ones are
// refused before a byte is read.
inline constexpr std::size_t kMaxPictureFileBytes = 32u << 20;

// The size a JPEG's frame header gives, read before any pixel is decoded; nullopt when the bytes
// are not a JPEG or end, or reach the picture data, before the frame header.
struct ImageSize {
    int width = 0, height = 0;
};
std::optional<ImageSize> JpegSize(const std::string& bytes);
bool LooksLikeJpeg(const std::string& bytes);

// A picture file of outside origin decoded within the bounds above: above kMaxPictureFileBytes,
// unreadable, or not a picture within kMaxPictureSide, it is nullopt.
std::optional<PixelData> DecodeImageFile(const std::string& path);

// The picture shrunk, its shape kept, so that its longer side is at most `maxSide` (300 × 200 at
// 128 gives 128 × 85); each pixel averages the ones it covers. Smaller pictures come back as they are.
PixelData ScaleDownToFit(const PixelData& pixels, int maxSide);

// The largest side a picture may be written with (a screenshot of a large window).
inline constexpr int kMaxEncodedSide = 16384;

}  // namespace fh
