#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"
#include "platform/update_service.h"

namespace fh {

// An update manifest is outside input that ends as an address the player is sent to: it is read
// under these bounds, and anything beyond them fails the request.
inline constexpr long kManifestMaxBytes = 64 * 1024;
inline constexpr std::size_t kUpdateUrlMaxChars = 2048;
inline constexpr int kManifestMaxDepth = 4;

// "1", "1.4", "1.4.0", "2.0.13.7": 1 to 4 numeric parts of at most 6 digits; nullopt otherwise.
std::optional<std::vector<int>> ParseVersion(std::string_view text);
// Negative, zero or positive as `a` is below, equal to or above `b`; missing parts count as 0.
int CompareVersions(const std::vector<int>& a, const std::vector<int>& b);
// An absolute https address (plain http only to this machine), of at most 2,048 printable
// characters and no spaces.
bool IsSafeUpdateAddress(std::string_view url);

// The answer to a manifest request, `{"version":"1.4.0","url":"https://..."}`, read against the
// running version: available when the manifest's version is above it.
UpdateInfo ReadUpdateManifest(const HttpResponse& response, const std::string& appVersion);

}  // namespace fh
