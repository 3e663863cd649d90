#pragma once
#include <nlohmann/json.hpp>

#include "platform/automation.h"

namespace fh {

class Runtime;

// The games service of this build (the desktop stand-in) and LeaderboardManager, made once beside
// GS in the persistent root, with GS's sign-in and package query and the lobby's links bound to them.
void BindGamesService(Runtime& runtime);

// The protocol's `games` command, and the snapshot's `games` key (null without the service).
void AddGamesCommands(AutomationGameHooks& hooks);
nlohmann::ordered_json GamesSnapshot();

}  // namespace fh
