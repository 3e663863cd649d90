#pragma once
#include "platform/automation.h"

namespace fh {

class Runtime;

// Registers the game's scenes with the runtime, loads the start scene and returns the game's
// answers to the automation protocol.
AutomationGameHooks InstallGame(Runtime& runtime);

}  // namespace fh
