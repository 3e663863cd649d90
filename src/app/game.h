#pragma once
#include <string>

#include "platform/automation.h"

namespace fh {

class Runtime;

// How the run was started, as far as the game cares.
struct GameSetup {
    bool automation = false;     // driven by the protocol: outside services are stand-ins
    std::string trackingUrl;     // --tracking-url: the install-tracking server's base, over the settings'
    std::string analyticsUrl;    // overrides the setting analytics_url
    std::string analyticsCheck;  // "", "fail" or "late"
};

// Registers the game's scenes with the runtime, loads the start scene and returns the game's
// answers to the automation protocol.
AutomationGameHooks InstallGame(Runtime& runtime, const GameSetup& setup = {});

}  // namespace fh
