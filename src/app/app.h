#pragma once
#include "app/options.h"

namespace fh {

// Builds the services for the chosen binding, starts the game and runs it to the end.
int RunGame(const Options& options);
// Prints the version the game would show (the shipped app_version, or --config's) and exits 0.
int PrintVersion(const Options& options);

}  // namespace fh
