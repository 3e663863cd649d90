#pragma once
#include <string>
#include <vector>

#include "canvas.h"
#include "text.h"

// One function per kind of asset; each writes its files below the assets folder and reports
// problems on standard error. Every picture is drawn from fixed seeds, so reruns give the same bytes.
namespace assets {

constexpr int kCardWidth = 150;
constexpr int kCardHeight = 210;

struct CardName {
    char suit;  // 'S', 'F', 'L', 'K', or 'J' for the joker
    int value;  // 4 .. 14, 15 for the joker
    std::string Text() const { return std::string(1, suit) + "_" + std::to_string(value); }
};

// The 43 cards of the deck, suit by suit, in ascending value, the joker last.
std::vector<CardName> DeckCards();
Canvas CardFace(Fonts& fonts, const CardName& card);
constexpr int kCardBackCount = 6;
Canvas CardBack(Fonts& fonts, int style);
bool WriteCards(Fonts& fonts, const std::string& root);

struct Robot {
    int id;
    long long chip;
};
// The robots of the roster file, in file order.
std::vector<Robot> Roster();
bool WriteRoster(const std::string& root);
// The avatar of the robot at `index` in the roster file (the first half of the file gets girls' names).
Canvas Avatar(int index, int count);
bool WriteAvatars(const std::string& root);

bool WritePictures(Fonts& fonts, const std::string& root);  // icon, default picture, splash, felt, frame
// A gold ring to lay over a round seat picture of 128 x 128 (the frame is 144 x 144).
Canvas AvatarFrame();
// The felt as the table shows it: the picture multiplied by the table colour.
Canvas TintedFelt(Color tint);
bool WriteSounds(const std::string& root);

// Contact sheets for looking at the results; not shipped.
bool WritePreviews(Fonts& fonts, const std::string& folder);

// Shared drawing helpers.
bool Save(const Canvas& canvas, const std::string& path, Packing packing = Packing::Deflated);
void StrokePolygon(Canvas& canvas, const std::vector<std::pair<float, float>>& points, float width,
                   Color color);

}  // namespace assets
