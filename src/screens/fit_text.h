#pragma once
#include <string>

#include "platform/node.h"

namespace fh {

// How a label of outside data (a player's name, a chip amount) keeps to its box: it is drawn at
// `size`, shrunk as far as `floor` when wider than the box, and only then cut with "…".
struct TextFit {
    float size = 22;
    float floor = 14;
};

// Width of a text as the renderer draws it; without a renderer (no screen), an estimate.
float TextWidth(const TextPart& style);

// The longest start of `style.text` that, followed by "…", is at most `width` wide; the whole text
// when it fits, and nothing when not even "…" fits. Cuts fall between code points.
std::string CutToWidth(const TextPart& style, float width);

// Sets the label's text on one line at the largest size of `fit` at which it fits the label's width,
// cut with "…" when it does not fit even at the floor.
void SetFittedText(Node& label, const std::string& text, TextFit fit);

// A label of outside data, fitted as above (bold ones are measured bold); its text changes later
// through SetFittedText.
Node* AddFittedLabel(Node& parent, const std::string& name, const std::string& text, TextFit fit, Vec2 at,
                     Vec2 box, Color color = {}, bool bold = false);

}  // namespace fh
