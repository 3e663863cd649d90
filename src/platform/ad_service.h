#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fh {

// The kinds of advertisement a service offers; each full-screen kind is one slot of the game's.
enum class AdKind { Banner, Interstitial, InterstitialOnly, Rewarded, AppOpen };
inline constexpr AdKind kAdKinds[] = {AdKind::Banner, AdKind::Interstitial, AdKind::InterstitialOnly,
                                      AdKind::Rewarded, AdKind::AppOpen};

// The slot's name for tools and logs: "banner", "interstitial", "interstitialOnly", "rewarded", "appOpen".
inline const char* AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Banner:
            return "banner";
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::InterstitialOnly:
            return "interstitialOnly";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::AppOpen:
            return "appOpen";
    }
    return "";
}

// What a load asks the service for: targeting keywords and extra key-value pairs.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
};

enum class AdPosition { Bottom, Top };
enum class AdOrientation { Landscape, Portrait };

struct AdParams {
    AdKind kind = AdKind::Interstitial;
    std::string unitId{};
    AdRequest request{};
    AdPosition position = AdPosition::Bottom;              // banners
    AdOrientation orientation = AdOrientation::Landscape;  // app-open ads
};

// What an ad tells its owner. Every event arrives on the main thread, from the frame loop, and none
// after the ad is destroyed. For an app-open ad, opened is "presented", closed "dismissed" and
// failedToShow "failed to present".
struct AdEvents {
    std::function<void()> loaded;
    std::function<void(const std::string& error)> failedToLoad;
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void(double amount, const std::string& type)> earned;  // rewarded videos
    std::function<void(const std::string& error)> failedToShow;
};

// One advertisement of the service: created loading, shown once loaded. Destroying it takes it off
// the screen and silences it.
class Ad {
public:
    virtual ~Ad() = default;
    virtual AdKind Kind() const = 0;
    virtual bool IsLoaded() const = 0;
    // Full-screen kinds take the screen until closed; a banner shows (again) where it was made.
    virtual void Show() = 0;
    // Banners only: off the screen, kept.
    virtual void Hide() = 0;
};

// An advertising service as a binding or a stand-in supplies it.
class AdService {
public:
    virtual ~AdService() = default;
    virtual void Initialize(std::function<void()> done) = 0;
    // A new ad of `params.kind`, loading from now on; a banner shows itself once loaded.
    virtual std::unique_ptr<Ad> Load(const AdParams& params, AdEvents events) = 0;
    // The unit ids the service publishes for testing, which never pay anyone.
    virtual std::string TestUnitId(AdKind kind) const = 0;
};

}  // namespace fh
