/*
 * Reports names to a counting server in two steps: a count request asks whether a record exists
 * for the day, version, os and location, then a POST creates that record or patches it, setting
 * each name to 1. submitTrackingQuery collects the names and holds them in waiting_ until the
 * lobby is drawn; Start, OnCount and Post then carry one report through. Names on the pendingNames
 * list join only once a count answer is in, and GiveBack returns them if the POST could not
 * connect. While the object lives, running_ rises once per report and must fall once on each way
 * out.
 */
#include "services/install_tracking.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/utf8.h"
#include "core/gs.h"
#include "platform/http.h"
#include "platform/json_record.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/wallclock.h"

namespace fh {

InstallTracking* InstallTracking::Inst = nullptr;

namespace {

// A count answer is a small object; anything bigger is not one.
constexpr long kCountAnswerMaxBytes = 16 << 10;

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: a space gives
// "%20", "é" (bytes C3 A9) gives "%C3%A9".
std::string PercentEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        // Unsigned, because a negative char would shift to a negative index into kHex below.
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

// 1.5 gives "1.5"; zero, infinity and NaN all give "0". The largest float has 39 digits in fixed
// notation, so the buffer of 64 holds it.
std::string TrackingVersionText(float version) {
    if (!std::isfinite(version) || version == 0) return "0";
    // Fixed notation: a decimal number, never "1e+20"; still the shortest that reads back.
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, version, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    // to_chars writes no terminating zero; `end` is what bounds the text.
    return std::string(text, end);
}

// Accepts 1 to 64 code points without control characters. The limit is on characters, not bytes:
// 64 times "é" is 128 bytes and passes. NextCodePoint moves `i` on, which is why the loop has no
// step of its own.
bool IsUsableLocation(std::string_view location) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < location.size();) {
        char32_t cp = 0;
        if (!NextCodePoint(location, i, cp)) return false;
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
        if (++count > 64) return false;
    }
    return count >= 1;
}

// Each early return leaves before the endpoint is set, and Start sends nothing while the endpoint
// is empty. A given baseOverride replaces the configured list and index, but still has to be an
// http or https address.
TrackingSetup TrackingSetup::FromSettings(const Settings& settings, const std::string& baseOverride) {
    TrackingSetup setup;
    setup.os = settings.GetString("tracking_os", setup.os);
    std::string base = baseOverride;
    if (base.empty()) {
        const std::vector<std::string> bases = settings.GetStringList("tracking_server_urls");
        const int index = settings.GetInt("tracking_server", 0);
        if (bases.empty()) {  // as the game ships: no server of ours to report to
            LogInfo("tracking: no server configured; no reports this run");
            return setup;
        }
        if (index < 0 || index >= int(bases.size())) {
            LogWarning("tracking: setting \"tracking_server\" names no server; no reports this run");
            return setup;
        }
        base = bases[std::size_t(index)];
    }
    if (!IsHttpUrl(base)) {
        LogWarning("tracking: the server is not an http or https address; no reports this run");
        return setup;
    }
    // The two are joined as they are, so any slash between them has to be part of the base.
    setup.endpoint = base + PercentEncode(settings.GetString("tracking_app_key", "quellmarch"));
    return setup;
}

// What one report carries from the count request to the POST. It is shared because the answer
// arrives after Start has returned, and OnCount may still change the location in it.
struct InstallTracking::Report {
    std::vector<std::string> own;
    std::string version, os, location, date;

    // Today's record is found by these four, in this order, wherever the address names them.
    std::string Where() const {
        // Encoding keeps a value from breaking up the query: "A & B" becomes "A%20%26%20B", so its
        // "&" does not begin another parameter.
        return "where[sdate]=" + PercentEncode(date) + "&where[version]=" + PercentEncode(version) +
               "&where[os]=" + PercentEncode(os) + "&where[location]=" + PercentEncode(location);
    }
};

InstallTracking::InstallTracking(HttpClient& http, KeyValueStore& store, const WallClock& clock,
                                 TrackingSetup setup)
    : Node("InstallTracking"), http_(http), store_(store), clock_(clock), setup_(std::move(setup)) {
    Inst = this;
    AfterLobbyDrawn(*this, [this] {
        lobbyDrawn_ = true;
        // The waiting reports start in the order they were submitted; later ones skip the list
        // because lobbyDrawn_ is already set.
        for (std::vector<std::string>& own : std::exchange(waiting_, {})) Start(std::move(own));
    });
}

InstallTracking::~InstallTracking() {
    *alive_ = false;
    if (Inst == this) Inst = nullptr;
}

void InstallTracking::submitTrackingQuery(const std::vector<std::string>& names) {
    std::vector<std::string>* pending = pendingNames ? pendingNames() : nullptr;
    std::vector<std::string> own;
    // A name that is already pending is left out, as it will ride with the report anyway; a
    // repeated one is taken once.
    for (const std::string& name : names)
        if (!(pending && Contains(*pending, name)) && !Contains(own, name)) own.push_back(name);
    // An empty `own` still makes a report when names are pending, since OnCount picks those up.
    if (own.empty() && !(pending && !pending->empty())) return;  // nothing to report
    if (!lobbyDrawn_) {
        waiting_.push_back(std::move(own));
        return;
    }
    Start(std::move(own));
}

void InstallTracking::Start(std::vector<std::string> own) {
    // Must stay ahead of the increment of running_, as no answer would come to lower it again.
    if (setup_.endpoint.empty()) return;
    auto report = std::make_shared<Report>();
    report->own = std::move(own);
    report->location = store_.GetString("location", "Others");
    report->version = TrackingVersionText(storedVersion ? storedVersion() : 0.0f);
    report->os = setup_.os;
    // Taken when the report starts, not when it was submitted. The clock's text has to begin with
    // a ten-character date such as YYYY-MM-DD.
    report->date = clock_.Now().substr(0, 10);

    HttpRequest request;
    request.url = setup_.endpoint + "/count?" + report->Where();
    request.maxBodyBytes = kCountAnswerMaxBytes;
    // Raised before the request goes out, and kept up through both requests until the POST is
    // answered or OnCount gives up.
    ++running_;
    http_.Request(std::move(request), [this, alive = alive_, report](const HttpResponse& r) {
        if (!*alive) return;
        if (!r.Ok()) {
            LogWarning(std::string("tracking: count request: ") + HttpOutcomeName(r.outcome));
            --running_;
            return;
        }
        OnCount(report, r.status, r.body);
    });
}

void InstallTracking::OnCount(const std::shared_ptr<Report>& report, int status, const std::string& body) {
    if (status < 200 || status > 299) {
        LogWarning("tracking: count request: HTTP " + std::to_string(status));
        --running_;
        return;
    }
    const nlohmann::json answer = ParseOutsideJson(body);
    if (!answer.is_object() || !answer.contains("count") || !answer["count"].is_number_integer()) {
        LogWarning("tracking: count answer unreadable");
        --running_;
        return;
    }
    if (answer.contains("location")) {
        const nlohmann::json& location = answer["location"];
        if (location.is_string() && IsUsableLocation(location.get_ref<const std::string&>())) {
            if (location.get<std::string>() != report->location) {
                // Changed before Post runs, so the new record or the patch address already uses
                // the server's location, and so does the next report through the store.
                report->location = location.get<std::string>();
                store_.SetString("location", report->location);
                store_.Flush();
            }
        } else {
            LogWarning("tracking: the count answer's location is not usable; the stored one is kept");
        }
    }

    // The start-up names still waiting ride with this report, ahead of its own.
    std::vector<std::string> taken;
    // Taken only now: a count request that failed has left the list untouched. Emptying it at once
    // keeps another report under way from sending the same names.
    if (std::vector<std::string>* pending = pendingNames ? pendingNames() : nullptr)
        taken = std::exchange(*pending, {});
    std::vector<std::string> names = taken;
    // With pending a, b and own b, c the report names a, b, c, while `taken` remains a, b for
    // GiveBack.
    for (const std::string& name : report->own)
        if (!Contains(names, name)) names.push_back(name);
    if (names.empty()) {
        --running_;
        return;
    }
    // Zero means there is no record for these four values yet; any other count leads to a patch.
    const bool create = answer["count"] == 0;
    Post(report, std::move(taken), std::move(names), create);
}

void InstallTracking::Post(const std::shared_ptr<Report>& report, std::vector<std::string> taken,
                           std::vector<std::string> names, bool create) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (create) {
        body["version"] = report->version;
        body["os"] = report->os;
        body["location"] = report->location;
        body["sdate"] = report->date;
    }
    // A patch carries just these names, because its address already says which record is meant.
    for (const std::string& name : names) body[name] = 1;

    HttpRequest request;
    request.method = "POST";
    request.url = create ? setup_.endpoint : setup_.endpoint + "?type=patch&" + report->Where();
    request.headers = {{"Content-Type", "application/json"}};
    request.body = JsonText(body);
    http_.Request(std::move(request),
                  [this, alive = alive_, taken = std::move(taken)](const HttpResponse& r) {
                      if (!*alive) return;
                      --running_;
                      // The server's answer is not read. Names that never reached it wait for the next
                      // report.
                      if (r.outcome == HttpOutcome::CouldNotConnect) GiveBack(taken);
                  });
}

// Puts names back ahead of those that became pending meanwhile, without doubling: a, b returned to
// a list of b, c gives a, b, c. With no list to return to, they are dropped.
void InstallTracking::GiveBack(const std::vector<std::string>& names) {
    std::vector<std::string>* pending = pendingNames ? pendingNames() : nullptr;
    if (!pending) return;
    std::vector<std::string> back;
    for (const std::string& name : names)
        if (!Contains(*pending, name)) back.push_back(name);
    pending->insert(pending->begin(), back.begin(), back.end());
}

}  // namespace fh
