#pragma once
#include <array>
#include <string>

#include "engine/card.h"
#include "platform/geometry.h"
#include "platform/node.h"
#include "screens/popup.h"

namespace fh {

// Where things sit on the table and how they look. Layout units: origin at the screen's centre,
// y up; seat 0 at the bottom, 1 on the left, 2 at the top, 3 on the right.
namespace table {

inline const Color kWood = Color::Rgb(0x5A3A1E);
inline const Color kWoodDark = Color::Rgb(0x3B2411);
inline const Color kBadge = Color::Rgb(0x10241A, 0.82f);
inline const Color kGlow = Color::Rgb(0xFFFFFF);

// Card objects, as the hand layout counts them; the face is fitted inside at its own aspect.
inline constexpr Vec2 kUserCardSize{80, 110};
inline constexpr Vec2 kRobotCardSize{70, 72};
inline constexpr Vec2 kPlayedCardSize{80, 100};
inline constexpr float kFaceAspect = 150.f / 210.f;

// Seat orientation about the screen axis.
inline constexpr std::array<float, 4> kSeatAngle{0, -90, 180, 90};
// Each seat's hand container (the deal's target) and its seat display.
inline constexpr std::array<Vec2, 4> kHandAt{Vec2{0, -252}, Vec2{-452, 28}, Vec2{0, 262}, Vec2{452, 28}};
// The top seat sits low enough that its turn halo stays on the table, under the header.
inline constexpr std::array<Vec2, 4> kSeatAt{Vec2{-548, -262}, Vec2{-574, 60}, Vec2{178, 254}, Vec2{574, 60}};
// The user's hand is drawn larger than the layout counts, so the faces read well.
inline constexpr float kUserHandScale = 1.32f;

// The table area where tricks land, and each seat's landing spot inside it.
inline constexpr Vec2 kTrickAreaAt{0, 24};
inline constexpr float kTrickAreaScale = 1.12f;
inline constexpr std::array<Vec2, 4> kThrowAt{Vec2{0, -68}, Vec2{-108, 4}, Vec2{0, 78}, Vec2{108, 4}};

inline constexpr Vec2 kDeckAt{0, 24};         // the deck pile
inline constexpr Vec2 kDiscardAt{-268, 150};  // where put-away cards go
inline constexpr Vec2 kPotAt{0, 196};         // the pot, where the entry-fee chips gather

// Suit symbols for the faces and the bid pictures: S ♦, F ♣, L ♥, K ♠ (red S and L).
const char* SuitSymbol(CardType suit);
bool IsRedSymbol(CardType suit);
// A bid as a picture text: "7♥", "9NT", "Misère", "Open Misère", "Pass".
std::string BidText(int bid);
// The suit a bid's denomination names (N for no trumps and misère).
CardType BidSuit(int bid);
// A card for people: "Q♦", "10♣", "Joker".
std::string CardLabel(const CARD& card);

// The face picture of a card, and the chosen card back.
Picture CardFace(const CARD& card);
Picture CardBack();

// A round chip picture.
Node* AddChip(Node& parent, const std::string& name, float diameter);
// A small rounded badge with a text, for counters and bid bubbles.
Node* AddBadge(Node& parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
               Color fill = kBadge, Color textColor = {1, 1, 1, 1}, float textSize = 18);

}  // namespace table
}  // namespace fh
