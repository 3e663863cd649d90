#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/node.h"

namespace fh {

class HttpClient;
class KeyValueStore;
class Settings;
class WallClock;

// A query value as RFC 3986 wants it: letters, digits and "-._~" kept, every other byte (UTF-8
// ones too) as %XX.
std::string PercentEncode(std::string_view value);
// The stored application version as the reports write it: the shortest decimal that reads back as
// the same float ("1", "1.1"); "0" for a value that is not a finite number.
std::string TrackingVersionText(float version);
// Whether the server's "location" may be kept: 1 to 64 characters of UTF-8, no control characters.
bool IsUsableLocation(std::string_view location);

struct TrackingSetup {
    std::string endpoint;  // the chosen base address followed by the app key; empty: no reports
    std::string os = "Android";

    // `tracking_server` picks the base among `tracking_server_urls`, which `baseOverride` (the
    // command line's) replaces when it is not empty; `tracking_app_key`, `tracking_os`.
    static TrackingSetup FromSettings(const Settings& settings, const std::string& baseOverride = "");
};

// The daily usage counters sent to the install-tracking server, one report per call: a count
// query for today's record, then a POST that creates it or patches it. Nothing leaves before the
// lobby's first frame is drawn, so that the HTTP library does not load during the start; reports
// asked for until then wait. Nothing is retried, and every request ends by the client's timeout.
class InstallTracking : public Node {
public:
    static InstallTracking* Inst;

    InstallTracking(HttpClient& http, KeyValueStore& store, const WallClock& clock, TrackingSetup setup);
    ~InstallTracking() override;

    // The start-up counters still unreported (GS::liststr). Every report takes those still there
    // when its count answer arrives, ahead of its own, so that names of a report that failed go out
    // with the next; they come back to the list if its POST could not connect.
    std::function<std::vector<std::string>*()> pendingNames;
    // The stored application version (GS::version), read when a report starts.
    std::function<float()> storedVersion;

    // Starts a report of `names`; a name still waiting in the pending list goes from there, once.
    void submitTrackingQuery(const std::vector<std::string>& names);

    // Reports started and not yet ended (for tests).
    int Running() const { return running_; }

private:
    struct Report;
    void Start(std::vector<std::string> own);
    void OnCount(const std::shared_ptr<Report>& report, int status, const std::string& body);
    void Post(const std::shared_ptr<Report>& report, std::vector<std::string> taken,
              std::vector<std::string> names, bool create);
    void GiveBack(const std::vector<std::string>& names);

    HttpClient& http_;
    KeyValueStore& store_;
    const WallClock& clock_;
    TrackingSetup setup_;
    bool lobbyDrawn_ = false;
    std::vector<std::vector<std::string>> waiting_;
    int running_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fh
