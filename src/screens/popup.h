#pragma once
#include <functional>
#include <string>

#include "platform/geometry.h"
#include "platform/node.h"
#include "screens/look.h"

namespace fh {

// The popup layer of the current scene (its "popups" node), made on first use.
Node& PopupLayer();

// A full-screen dimmed backdrop that takes every tap beneath the popup.
Node* AddBackdrop(Node& popup);
// A rounded panel of the given size.
Node* AddPanel(Node& parent, const std::string& name, Vec2 size);
Node* AddLabel(Node& parent, const std::string& name, const std::string& text, float size, Vec2 at, Vec2 box,
               Color color = {});
// A rounded button named by its id, with a label; `onClick` gets the id.
Node* AddButton(Node& parent, const std::string& id, const std::string& label, Vec2 at, Vec2 size, Color fill,
                std::function<void(const std::string&)> onClick);

}  // namespace fh
