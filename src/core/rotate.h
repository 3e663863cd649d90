#pragma once

namespace fh {

class Node;

// Turns a decorative element for as long as it lives: 100 degrees a second at speed 1, growing
// about x and y, falling about z (clockwise on screen). Angles stay within one turn.
void Rotate(Node& node, bool isXAxis, bool isYAxis, bool isZAxis, float speed = 1);

}  // namespace fh
