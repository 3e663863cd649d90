#pragma once
#include <nlohmann/json.hpp>

#include "platform/automation.h"

namespace fh {

// The snapshot's "ads": the adapter, the loaded slots, the ad on screen, the banner, the slots
// shown since the previous snapshot and the rewards handed over since start.
nlohmann::ordered_json AdsSnapshot();

// The protocol's "ads" command: fill for every slot, or for one, of the stand-in.
void AddAdsCommands(AutomationGameHooks& hooks);

}  // namespace fh
