#pragma once
#include "app/options.h"

namespace fh {

// Builds the services for the chosen binding, starts the game and runs it to the end.
int RunGame(const Options& options);

}  // namespace fh
