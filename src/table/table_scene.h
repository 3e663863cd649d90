#pragma once

namespace fh {

class Node;

// Builds the table scene "Playing" under its scene root.
void BuildPlayingScene(Node& sceneRoot);

}  // namespace fh
