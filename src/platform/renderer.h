#pragma once
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/node.h"
#include "platform/picture.h"

namespace fh {

// Draws a node tree into the 1280 x 720 logical screen. The windowed binding scales it into the
// window; the headless one draws into an offscreen surface of exactly that size.
class Renderer {
public:
    virtual ~Renderer() = default;
    // Clears to `clear` and draws every active node under `root` in drawing order.
    virtual void Draw(const Node& root, Color clear) = 0;
    // Shows the frame just drawn (a no-op offscreen).
    virtual void Present() = 0;
    // The frame just drawn, 1280 x 720 RGBA, or nullopt when it cannot be read back.
    virtual std::optional<PixelData> Capture() = 0;
    // Width and height of a text as it would be drawn (wrapped at wrapWidth when > 0).
    virtual Vec2 MeasureText(const TextPart& text, float wrapWidth) = 0;
    // A new scene replaced the old one: what the next frame does not draw may be given back.
    virtual void SceneChanged() {}
};

}  // namespace fh
