#pragma once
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
// header, before any pixel is allocated.
inline constexpr int kMaxPictureSide = 4096;
// The largest side a picture may be written with (a screenshot of a large window).
inline constexpr int kMaxEncodedSide = 16384;

}  // namespace fh
