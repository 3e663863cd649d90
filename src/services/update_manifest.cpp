/*
 * Turns the reply to a manifest request into an UpdateInfo. ReadUpdateManifest runs its checks in
 * order, from transport and status through size and nesting to the fields, and the first that
 * fails ends it with a reason. ParseVersion and CompareVersions decide whether the offered version
 * is newer, and IsSafeUpdateAddress decides whether its address may be passed on. None of the
 * functions keeps state between calls.
 */
#include "services/update_manifest.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/json_record.h"

namespace fh {

namespace {
UpdateInfo Failure(std::string why) {
    UpdateInfo info;
    info.error = std::move(why);
    return info;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The host of an absolute address's authority, without user, port or brackets.
std::string_view HostOf(std::string_view rest) {
    // The path, query and fragment are cut off first, so that the "@" in "host/a@b" is not taken
    // for the end of a user name.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // The user part goes before the port is cut: "localhost:1@host" must give "host", not
    // "localhost".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A bracketed IPv6 host holds colons of its own, so "[::1]:80" gives "::1" here. Without the
    // closing bracket the host is empty and the address is refused.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        return close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8, in four dotted decimal parts.
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    std::size_t at = 0;
    // `<=` gives a trailing dot one more pass: "127.0.0.1." ends on an empty part and is refused.
    // "127.1" passes the loop but has only two parts.
    while (at <= host.size()) {
        std::size_t end = std::min(host.find('.', at), host.size());
        std::string_view part = host.substr(at, end - at);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        at = end + 1;
    }
    return parts == 4;
}

// The deepest nesting of arrays and objects, counted before anything is built from the text.
int NestingDepth(std::string_view text) {
    // Brackets inside strings do not count, and an escaped quote does not end a string: {"a":"[["}
    // has depth 1.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}
}  // namespace

std::optional<std::vector<int>> ParseVersion(std::string_view text) {
    std::vector<int> parts;
    std::size_t at = 0;
    while (true) {
        std::size_t end = std::min(text.find('.', at), text.size());
        std::string_view part = text.substr(at, end - at);
        // The length test comes before std::stoi, so at most six digits are converted and the
        // number fits an int. The empty part refuses "", "1." and "1..2"; a fifth part is refused
        // as well.
        if (part.empty() || part.size() > 6 || !std::all_of(part.begin(), part.end(), ::isdigit) ||
            parts.size() == 4)
            return std::nullopt;
        parts.push_back(std::stoi(std::string(part)));
        if (end == text.size()) return parts;
        at = end + 1;
    }
}

int CompareVersions(const std::vector<int>& a, const std::vector<int>& b) {
    // Parts are compared as numbers from the left: 1.10 is above 1.9, and 1.4 equals 1.4.0.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool IsSafeUpdateAddress(std::string_view url) {
    if (url.empty() || url.size() > kUpdateUrlMaxChars) return false;
    // Printable ASCII only: no spaces, no control characters, nothing a shell or a terminal reads.
    if (!std::all_of(url.begin(), url.end(), [](char c) { return c > 0x20 && c < 0x7F; })) return false;
    if (StartsWithNoCase(url, "https://")) return !HostOf(url.substr(8)).empty();
    if (StartsWithNoCase(url, "http://")) return IsLoopbackHost(HostOf(url.substr(7)));
    return false;
}

UpdateInfo ReadUpdateManifest(const HttpResponse& response, const std::string& appVersion) {
    if (!response.Ok())
        return Failure(std::string(HttpOutcomeName(response.outcome)) + ": " + response.error);
    if (response.status != 200) return Failure("status " + std::to_string(response.status));
    if (response.body.size() > std::size_t(kManifestMaxBytes)) return Failure("the manifest is too large");
    if (NestingDepth(response.body) > kManifestMaxDepth) return Failure("the manifest is nested too deeply");
    const nlohmann::json manifest = ParseOutsideJson(response.body);
    if (manifest.is_discarded() || !manifest.is_object()) return Failure("the manifest is not a JSON object");
    auto version = manifest.find("version");
    auto url = manifest.find("url");
    // The end test has to come first, as the end iterator must not be dereferenced.
    if (version == manifest.end() || !version->is_string())
        return Failure("the manifest has no version text");
    if (url == manifest.end() || !url->is_string()) return Failure("the manifest has no address text");
    const std::string offered = version->get<std::string>();
    const std::string address = url->get<std::string>();
    const auto offeredParts = ParseVersion(offered);
    if (!offeredParts) return Failure("the manifest's version is not a version");
    if (!IsSafeUpdateAddress(address)) return Failure("the manifest's address is not a safe web address");
    const auto running = ParseVersion(appVersion);
    if (!running) return Failure("the running version \"" + appVersion + "\" is not a version");

    UpdateInfo info;
    info.success = true;
    info.version = offered;
    info.url = address;
    // Success only means that the manifest was read: an equal or older version, such as 1.4
    // offered to 1.4.0, is NotAvailable.
    info.availability = CompareVersions(*offeredParts, *running) > 0 ? UpdateAvailability::Available
                                                                     : UpdateAvailability::NotAvailable;
    return info;
}

}  // namespace fh
