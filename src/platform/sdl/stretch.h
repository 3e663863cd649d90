#pragma once
#include <cstdint>

namespace fh {

// A 32-bit picture (four 8-bit channels, any order) stretched to dw x dh by bilinear filtering, as
// SDL's own linear stretch does it (pixel centres on pixel centres, edges clamped), in a fraction
// of its time; pitches in bytes.
void StretchBilinear(const std::uint8_t* src, int sw, int sh, int spitch, std::uint8_t* dst, int dw, int dh,
                     int dpitch);

}  // namespace fh
