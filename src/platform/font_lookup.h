#pragma once
#include <string>

namespace fh {

// The font to draw with: `shipped` when it is a readable file, else DejaVu Sans (or the desktop's
// sans-serif face) as fontconfig's fc-match names it, else empty. Fontconfig is asked only when
// the shipped font is missing, so a normal start never waits on it.
std::string FindFont(const std::string& shipped);

// The file fontconfig matches to `pattern`, empty when fc-match is absent or names nothing readable.
std::string FontconfigMatch(const std::string& pattern);

}  // namespace fh
