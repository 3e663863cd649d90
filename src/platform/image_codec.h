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

// The largest side a decoded picture may have; larger ones count as missing rather than eat memory.
inline constexpr int kMaxPictureSide = 16384;

}  // namespace fh
