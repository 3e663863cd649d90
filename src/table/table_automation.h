#pragma once
#include <nlohmann/json.hpp>

#include "platform/automation.h"

namespace fh {

// The table's answers to the automation protocol.
// The snapshot's "table": null away from the table.
nlohmann::ordered_json TableSnapshot();
// The hand records of the current table, oldest first (the hand in progress last).
nlohmann::ordered_json TableHands();
// The user's seat bids, discards and plays by the robot rules, through the table's own controls.
void SetAutoplay(bool on);
// Adds the table's commands to the protocol: "hands" and "autoplay" {"on": bool}.
void AddTableCommands(AutomationGameHooks& hooks);

}  // namespace fh
