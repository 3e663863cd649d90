#pragma once
#include <string_view>

namespace fh {

// Plain-text lines to the platform log (standard error on desktop), never to standard output,
// which belongs to the automation protocol.
void LogInfo(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

}  // namespace fh
