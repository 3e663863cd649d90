#pragma once
#include <string>

#include "platform/geometry.h"
#include "platform/picture.h"

namespace fh::art {

// Pictures of the lobby drawn in code, one pixel per layout unit, kept for the whole run.
// Colours are straight RGBA; every edge is anti-aliased.

// A rounded rectangle with a vertical gradient and an optional inner border.
Picture Panel(Vec2 size, float radius, Color top, Color bottom, Color border = {0, 0, 0, 0},
              float borderWidth = 0);
// A disc with a vertical gradient and a rim.
Picture Disc(float diameter, Color top, Color bottom, Color rim = {0, 0, 0, 0}, float rimWidth = 0);
// A casino chip: a body with eight edge notches and a dashed inner ring.
Picture Chip(float diameter, Color body, Color notch);
// The felt, tinted, under a soft white light: an ellipse of `radii` round `centre` (layout units
// of a picture drawn at `size`, y up), `strength` at its centre and gone at its rim. One opaque
// picture made when first drawn: a translucent light over the felt would be blended over the
// whole screen at every redraw.
Picture LitFelt(const Picture& felt, Color tint, Vec2 size, Vec2 centre, Vec2 radii, float strength);
// The backdrop of the splash and the lobby: the screen's felt with a wide light above its middle.
Picture LobbyFelt(const Picture& felt, Color tint);

}  // namespace fh::art
