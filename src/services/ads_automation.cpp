#include "services/ads_automation.h"

#include <optional>
#include <string>

#include "services/ads_network_manager.h"
#include "services/ads_stand_in.h"

namespace fh {

namespace {
using Json = nlohmann::ordered_json;

std::optional<AdKind> KindNamed(const std::string& name) {
    for (AdKind kind : kAdKinds)
        if (name == AdKindName(kind)) return kind;
    return std::nullopt;
}
}  // namespace

Json AdsSnapshot() {
    AdStandIn* standIn = AdStandIn::Inst;
    AdNetworkManager* network = AdNetworkManager::Inst;
    Json loaded = Json::array(), shown = Json::array();
    if (network)
        for (AdKind kind : network->LoadedKinds()) loaded.push_back(AdKindName(kind));
    // Stays a JSON null when no advertisement is on screen, so the key is present in either case.
    Json showing = nullptr;
    if (standIn) {
        if (auto kind = standIn->Showing()) showing = AdKindName(*kind);
        // Taking the list has an effect: what one snapshot reports as shown is not reported by the
        // next.
        for (AdKind kind : standIn->TakeShown()) shown.push_back(AdKindName(kind));
    }
    return Json{{"adapter", network && standIn ? "stand-in" : "none"},
                {"loaded", loaded},
                {"showing", showing},
                {"banner", standIn && standIn->BannerOnScreen()},
                {"shown", shown},
                {"rewards", network ? network->rewardsHandedOver : 0}};
}

void AddAdsCommands(AutomationGameHooks& hooks) {
    hooks.commands.emplace_back("ads", [](Automation& a, const Json& command) {
        // The type is checked first because converting a value that is not a boolean would throw.
        if (!command.contains("fill") || !command["fill"].is_boolean())
            return a.Fail("ads needs \"fill\":true|false");
        AdStandIn* standIn = AdStandIn::Inst;
        if (!standIn) return a.Fail("no advertising stand-in in this run");
        const bool fill = command["fill"];
        if (!command.contains("slot")) {
            standIn->SetFill(fill);
            return a.Answer();
        }
        std::optional<AdKind> kind =
            command["slot"].is_string() ? KindNamed(command["slot"].get<std::string>()) : std::nullopt;
        // Catches an unknown name as well as a "slot" that is not a string.
        if (!kind)
            return a.Fail("ads \"slot\" is one of banner, interstitial, interstitialOnly, rewarded, appOpen");
        standIn->SetFill(*kind, fill);
        a.Answer();
    });
}

}  // namespace fh
