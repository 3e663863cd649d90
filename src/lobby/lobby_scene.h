#pragma once

namespace fh {

class Node;

// Builds the lobby scene "Dashboard" under its scene root.
void BuildDashboardScene(Node& sceneRoot);

}  // namespace fh
