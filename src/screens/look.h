#pragma once
#include "platform/geometry.h"

namespace fh::look {

// The game's palette and text sizes: every scene and popup takes its colours from here.
inline const Color kGold = Color::Rgb(0xF2C14E);
inline const Color kGoldLight = Color::Rgb(0xFFE08A);
inline const Color kGoldDeep = Color::Rgb(0xC98E1C);
inline const Color kRed = Color::Rgb(0xC62828);  // red suits, chips
inline const Color kInk = Color::Rgb(0x1B1B1B);  // black suits, dark chips
inline const Color kFeltDark = Color::Rgb(0x083A23);
inline const Color kPanel = Color::Rgb(0x1D2633);
inline const Color kPanelEdge = Color::Rgb(0x2E3B4E);
inline const Color kBackdrop{0, 0, 0, 0.6f};
inline const Color kButton = Color::Rgb(0x2F7D4F);
inline const Color kButtonQuiet = Color::Rgb(0x3A4556);
inline constexpr float kTitle = 34, kBody = 22, kSmall = 16;

}  // namespace fh::look
