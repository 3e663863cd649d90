#pragma once
#include <functional>
#include <string>

#include "platform/geometry.h"
#include "platform/node.h"

namespace fh {

// The look shared by every popup: colours, text sizes and the builder pieces of their templates.
namespace look {
inline const Color kGold = Color::Rgb(0xF2C14E);
inline const Color kPanel = Color::Rgb(0x1D2633);
inline const Color kPanelEdge = Color::Rgb(0x2E3B4E);
inline const Color kBackdrop{0, 0, 0, 0.6f};
inline const Color kButton = Color::Rgb(0x2F7D4F);
inline const Color kButtonQuiet = Color::Rgb(0x3A4556);
inline constexpr float kTitle = 34, kBody = 22, kSmall = 16;
}  // namespace look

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
