#include "core/rotate.h"

#include "platform/node.h"
#include "platform/tween.h"

namespace fh {

void Rotate(Node& node, bool isXAxis, bool isYAxis, bool isZAxis, float speed) {
    if (speed <= 0 || !(isXAxis || isYAxis || isZAxis)) return;
    const Vec3 start = node.rotation;
    const Vec3 turn{isXAxis ? 360.f : 0.f, isYAxis ? 360.f : 0.f, isZAxis ? -360.f : 0.f};
    // One turn a loop, restarting from the start angles: the angle never runs away.
    node.DOValue(0, 1, 3.6 / speed, [&node, start, turn](float t) { node.rotation = start + turn * t; })
        .SetEase(Ease::Linear)
        .SetLoops(-1)
        .SetDecorative();
}

}  // namespace fh
