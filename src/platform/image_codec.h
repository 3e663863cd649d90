#pragma once
#include <optional>
#include <string>

#include "platform/picture.h"

namespace fh {

// PNG (and whatever else the decoder knows) to RGBA, and RGBA to PNG bytes.
// A picture that does not decode is nullopt: callers treat it as missing.
std::optional<PixelData> DecodeImage(const std::string& bytes);
std::optional<std::string> EncodePng(const PixelData& pixels);

}  // namespace fh
