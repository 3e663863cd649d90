#include <algorithm>
#include <cmath>
#include <filesystem>

#include "assets.h"

namespace assets {

namespace {

constexpr float kW = kCardWidth, kH = kCardHeight;
constexpr float kCorner = 12;
constexpr float kPi = 3.14159265358979f;

const Color kRed = Color::Hex(0xC62828);
const Color kBlack = Color::Hex(0x1B1B1B);
const Color kEdge = Color::Hex(0x9A9A9A);
const Color kPaper = Color::Hex(0xFFFFFF);
const Color kGold = Color::Hex(0xE0A526);
const Color kGoldDark = Color::Hex(0x8A6212);

struct Suit {
    char letter;
    const char* symbol;
    Color color;
    int lowest;  // the deck's smallest card of the suit
};

// The one table from letters to symbols and colours: S diamonds, F clubs, L hearts, K spades.
constexpr int kSuitCount = 4;
const Suit kSuits[kSuitCount] = {{'S', "\u2666", kRed, 4},
                                 {'F', "\u2663", kBlack, 5},
                                 {'L', "\u2665", kRed, 4},
                                 {'K', "\u2660", kBlack, 5}};

const Suit& SuitOf(char letter) {
    for (const Suit& s : kSuits)
        if (s.letter == letter) return s;
    return kSuits[0];
}

std::string RankText(int value) {
    switch (value) {
        case 11:
            return "J";
        case 12:
            return "Q";
        case 13:
            return "K";
        case 14:
            return "A";
        default:
            return std::to_string(value);
    }
}

// The white card with its grey edge; faces and backs share it.
Canvas BlankCard() {
    Canvas card(kCardWidth, kCardHeight);
    card.Fill(RoundedRect(0.5f, 0.5f, kW - 1, kH - 1, kCorner), kEdge);
    card.Fill(RoundedRect(1.7f, 1.7f, kW - 3.4f, kH - 3.4f, kCorner - 1.2f), kPaper);
    return card;
}

// The corner index: a large bold rank over its suit symbol, sized to be read when only the left
// strip of a card shows in a fanned hand.
struct Index {
    Mask rank, suit;
};

constexpr float kIndexCentreX = 22, kIndexTop = 9, kIndexGap = 5, kRankHeight = 32;

Index MakeIndex(Fonts& fonts, const CardName& card) {
    constexpr float kSuitHeight = 21, kMaxRankWidth = 38;
    const int size = fonts.SizeForHeight(Face::CondensedBold, kRankHeight, "0");
    Index index;
    const std::string rank = RankText(card.value);
    if (rank.size() == 2) {
        // "10" with the font's spacing would crowd the pips; set the two digits close together.
        index.rank = Join({fonts.Render(Face::CondensedBold, size, rank.substr(0, 1)),
                           fonts.Render(Face::CondensedBold, size, rank.substr(1))},
                          1);
        if (index.rank.width > kMaxRankWidth)
            index.rank = Resize(index.rank, int(kMaxRankWidth), index.rank.height);
    } else {
        // Letters are sized by their own ink: the tails of J and Q would otherwise reach the suit.
        index.rank = fonts.RenderHeight(Face::CondensedBold, kRankHeight, rank);
    }
    index.suit = fonts.RenderHeight(Face::Sans, kSuitHeight, SuitOf(card.suit).symbol);
    return index;
}

void DrawIndex(Canvas& card, const Index& index, Color color) {
    const float rankX = kIndexCentreX - index.rank.width / 2.f;
    const float suitTop = kIndexTop + kRankHeight + kIndexGap;
    DrawMask(card, index.rank, rankX, kIndexTop, color);
    DrawMask(card, index.suit, kIndexCentreX - index.suit.width / 2.f, suitTop, color);
    // The opposite corner: the same index turned half round about the card's centre.
    const Mask rank = Rotate180(index.rank), suit = Rotate180(index.suit);
    DrawMask(card, rank, kW - rankX - rank.width, kH - kIndexTop - rank.height, color);
    DrawMask(card, suit, kW - (kIndexCentreX + suit.width / 2.f), kH - suitTop - suit.height, color);
}

// Pips on the classic grid: three columns, rows given as a fraction of the pip area's height.
struct Pip {
    int column;  // 0 left, 1 centre, 2 right
    float row;   // 0 top .. 1 bottom
};

std::vector<Pip> PipLayout(int value) {
    const float third = 1.f / 3, sixth = 1.f / 6;
    switch (value) {
        case 4:
            return {{0, 0}, {2, 0}, {0, 1}, {2, 1}};
        case 5:
            return {{0, 0}, {2, 0}, {1, 0.5f}, {0, 1}, {2, 1}};
        case 6:
            return {{0, 0}, {2, 0}, {0, 0.5f}, {2, 0.5f}, {0, 1}, {2, 1}};
        case 7:
            return {{0, 0}, {2, 0}, {1, 0.25f}, {0, 0.5f}, {2, 0.5f}, {0, 1}, {2, 1}};
        case 8:
            return {{0, 0}, {2, 0}, {1, 0.25f}, {0, 0.5f}, {2, 0.5f}, {1, 0.75f}, {0, 1}, {2, 1}};
        case 9:
            return {{0, 0},         {2, 0},         {0, third}, {2, third}, {1, 0.5f},
                    {0, 2 * third}, {2, 2 * third}, {0, 1},     {2, 1}};
        case 10:
            return {{0, 0},         {2, 0},         {1, sixth},     {0, third}, {2, third},
                    {0, 2 * third}, {2, 2 * third}, {1, 1 - sixth}, {0, 1},     {2, 1}};
        default:
            return {};
    }
}

void DrawPips(Fonts& fonts, Canvas& card, const Suit& suit, int value) {
    constexpr float kColumns[3] = {56, kW / 2, kW - 56};
    constexpr float kTop = 38, kBottom = kH - 38;
    const Mask pip = fonts.RenderHeight(Face::Sans, value >= 9 ? 23 : 25, suit.symbol);
    const Mask turned = Rotate180(pip);
    for (const Pip& p : PipLayout(value)) {
        const float y = kTop + (kBottom - kTop) * p.row;
        // Pips of the lower half point the other way, as on a printed deck.
        DrawMaskCentred(card, p.row > 0.5f ? turned : pip, kColumns[p.column], y, suit.color);
    }
}

void DrawAce(Fonts& fonts, Canvas& card, const Suit& suit) {
    const Mask pip = fonts.RenderHeight(Face::Sans, 74, suit.symbol);
    // A fine ring sets the ace apart from the small cards at a glance.
    card.Fill(Ring(kW / 2, kH / 2, 46, 1.5f), Mix(suit.color, kPaper, 0.55f));
    DrawMaskCentred(card, pip, kW / 2, kH / 2, suit.color);
}

using Points = std::vector<std::pair<float, float>>;

// Points given about (0, 0) placed at (cx, cy), turned upside down when flipped.
Points Place(const Points& points, float cx, float cy, bool flip) {
    Points out;
    for (auto [x, y] : points) out.emplace_back(cx + x, cy + (flip ? -y : y));
    return out;
}

// The crowns of the court cards, drawn about their centre in a box of about 44 x 28.
void DrawCrown(Canvas& card, int value, float cx, float cy, bool flip, Color accent) {
    Points outline, jewels;
    if (value == 13) {  // the king: three tall points
        outline = {{-21, 11}, {-21, -9}, {-11, 1}, {0, -15}, {11, 1}, {21, -9}, {21, 11}};
        jewels = {{-21, -11}, {0, -17}, {21, -11}};
    } else if (value == 12) {  // the queen: five points, rounded tips
        outline = {{-20, 11}, {-22, -6}, {-13, 2}, {-9, -10}, {-3, 1}, {0, -13},
                   {3, 1},    {9, -10},  {13, 2},  {22, -6},  {20, 11}};
        jewels = {{-22, -8}, {-9, -12}, {0, -15}, {9, -12}, {22, -8}};
    } else {  // the jack: a low circlet with one gem
        outline = {{-19, 11}, {-19, 0}, {-8, -3}, {0, -11}, {8, -3}, {19, 0}, {19, 11}};
        jewels = {{0, -12}};
    }
    const Points shape = Place(outline, cx, cy, flip);
    card.Fill(Polygon(shape), [&](float, float y) {
        const float t = std::clamp((y - (cy - 14)) / 28, 0.f, 1.f);
        return Mix(Lighten(kGold, 0.35f), kGold, flip ? 1 - t : t);
    });
    StrokePolygon(card, shape, 1.3f, kGoldDark);
    // A band across the crown's foot in the suit's colour.
    const float bandY = cy + (flip ? -6 : 6);
    card.Fill(RoundedRect(cx - 19, bandY - 2.5f, 38, 5, 2), accent);
    for (auto [x, y] : Place(jewels, cx, cy, flip)) {
        card.Fill(Circle(x, y, 3.2f), kGoldDark);
        card.Fill(Circle(x, y, 2.2f), Lighten(accent, 0.15f));
    }
}

void DrawCourt(Fonts& fonts, Canvas& card, const Suit& suit, int value) {
    constexpr float kFx = 43, kFy = 14, kFw = kW - 2 * kFx, kFh = kH - 2 * kFy;
    const Color tint = Mix(suit.color, kPaper, 0.9f);
    const Color line = Mix(suit.color, kPaper, 0.78f);
    // A pale panel with a fine lattice, framed by the suit colour and a gold rule.
    card.Fill(RoundedRect(kFx, kFy, kFw, kFh, 6), [&](float x, float y) {
        const float u = std::fmod(x + y + 400, 12.f), v = std::fmod(x - y + 400, 12.f);
        const float d = std::min(std::min(u, 12 - u), std::min(v, 12 - v));
        return Mix(tint, line, std::clamp(1.2f - d, 0.f, 1.f));
    });
    card.Fill(RoundedFrame(kFx, kFy, kFw, kFh, 6, 1.8f), suit.color);
    card.Fill(RoundedFrame(kFx + 3.5f, kFy + 3.5f, kFw - 7, kFh - 7, 4, 1.2f), kGold);

    const Mask pip = fonts.RenderHeight(Face::Sans, 22, suit.symbol);
    DrawMaskCentred(card, pip, kW / 2, kFy + 23, suit.color);
    DrawMaskCentred(card, Rotate180(pip), kW / 2, kH - kFy - 23, suit.color);
    DrawCrown(card, value, kW / 2, kFy + 56, false, suit.color);
    DrawCrown(card, value, kW / 2, kH - kFy - 56, true, suit.color);

    // The letter on a white medallion at the centre.
    card.Fill(Ellipse(kW / 2, kH / 2, 25, 27), kGold);
    card.Fill(Ellipse(kW / 2, kH / 2, 23, 25), kPaper);
    const Mask letter = fonts.RenderHeight(Face::SerifBold, 30, RankText(value));
    DrawMaskCentred(card, letter, kW / 2, kH / 2 + (value == 12 ? 2 : 0), suit.color);
}

void DrawJoker(Fonts& fonts, Canvas& card) {
    const Color purple = Color::Hex(0x6A1B9A);
    const Color deep = Color::Hex(0xB71C1C);
    auto goldStar = [&](float cx, float cy, float r) {
        const Points points = StarPoints(cx, cy, r, r * 0.45f, 5);
        card.Fill(Polygon(points),
                  [&](float, float y) { return Mix(Lighten(kGold, 0.45f), kGold, (y - cy + r) / (2 * r)); });
        StrokePolygon(card, points, std::max(1.f, r / 18), kGoldDark);
    };

    // Corner: a star where the rank would be, then the word read downwards.
    auto corner = [&](Canvas& target) {
        goldStar(kIndexCentreX, kIndexTop + 17, 19);
        const int size = fonts.SizeForHeight(Face::CondensedBold, 15, "O");
        float y = kIndexTop + 42;
        for (const char* letter : {"J", "O", "K", "E", "R"}) {
            const Mask m = fonts.Render(Face::CondensedBold, size, letter);
            DrawMask(target, m, kIndexCentreX - m.width / 2.f, y, purple);
            y += 19;
        }
    };
    corner(card);
    Canvas turned(kCardWidth, kCardHeight);
    corner(turned);
    card.Draw(turned, kW / 2, kH / 2, 180);

    // Centre: a large gold star in a ring of small ones, the word beneath.
    const float cx = kW / 2, cy = kH / 2 - 14;
    card.Fill(Circle(cx, cy, 40), Mix(purple, kPaper, 0.88f));
    card.Fill(Ring(cx, cy, 40, 1.6f), purple);
    for (int i = 0; i < 8; ++i) {
        const float a = (i * 45 - 90) * kPi / 180;
        card.Fill(Star(cx + 33 * std::cos(a), cy + 33 * std::sin(a), 4.5f, 2, 5), i % 2 ? deep : purple);
    }
    goldStar(cx, cy + 2, 27);
    const Mask word = fonts.RenderHeight(Face::SerifBold, 15, "JOKER");
    const Mask rim = Dilate(word, 1);
    DrawMaskCentred(card, rim, cx, kH / 2 + 44, Lighten(kGold, 0.2f));
    DrawMaskCentred(card, word, cx, kH / 2 + 44, deep);
}

// A soft line pattern value: 1 on the line, 0 away from it, smooth over one pixel.
float LineCoverage(float distance, float halfWidth) {
    return std::clamp(halfWidth + 0.5f - distance, 0.f, 1.f);
}

float Periodic(float v, float period) {
    float m = std::fmod(v, period);
    if (m < 0) m += period;
    return std::min(m, period - m);
}

enum class BackPatternKind { Lattice, Checker, Argyle, Rays, Hexes, Scales };

struct BackStyle {
    BackPatternKind pattern;
    Color base, light, accent;
};

// The pattern inside the back's panel; x and y are relative to the card's centre. Every pattern
// looks the same after a half turn, so a back shows no way up.
Color BackPattern(const BackStyle& s, float x, float y) {
    switch (s.pattern) {
        case BackPatternKind::Lattice: {  // a diamond lattice, a dot in every diamond
            const float d = std::min(Periodic(x + y, 14), Periodic(x - y, 14));
            Color c = Mix(s.base, s.light, LineCoverage(d, 0.8f));
            const float u = std::round((x + y - 7) / 14), v = std::round((x - y - 7) / 14);
            const float dot = std::hypot(x - 7 * (u + v) - 7, y - 7 * (u - v));
            return Mix(c, s.accent, LineCoverage(dot, 1.3f));
        }
        case BackPatternKind::Checker: {  // a checker of small squares with fine light rules
            const int cx = int(std::floor((x + 300) / 10)), cy = int(std::floor((y + 300) / 10));
            Color c = (cx + cy) % 2 ? s.base : Darken(s.base, 0.18f);
            const float d = std::min(Periodic(x, 20), Periodic(y, 20));
            return Mix(c, s.light, LineCoverage(d, 0.6f) * 0.8f);
        }
        case BackPatternKind::Argyle: {  // alternating diamonds crossed by thin gold lines
            const float u = (x / 22 + y / 32), v = (x / 22 - y / 32);
            const int iu = int(std::floor(u + 100)), iv = int(std::floor(v + 100));
            Color c = (iu + iv) % 2 ? s.base : Lighten(s.base, 0.12f);
            const float d =
                std::min(Periodic(x * 32 / 22 + y + 16, 64), Periodic(x * 32 / 22 - y + 16, 64)) * 0.57f;
            return Mix(c, s.accent, LineCoverage(d, 0.55f));
        }
        case BackPatternKind::Rays: {  // rays from the centre inside nested frames
            const float angle = std::atan2(y, x) * 180 / kPi + 360;
            const float rayDistance = Periodic(angle, 15) * kPi / 180 * std::hypot(x, y);
            Color c = Mix(s.base, s.light, LineCoverage(rayDistance, 0.5f) * 0.7f);
            const float box = std::max(std::fabs(x) * 1.4f, std::fabs(y));
            return Mix(c, s.accent, LineCoverage(Periodic(box, 18), 0.7f));
        }
        case BackPatternKind::Hexes: {  // polished stone: nested hexagons from the centre, veined
            const float ax = std::fabs(x), ay = std::fabs(y);
            const float hex = std::max(ax * 0.866f + ay * 0.5f, ay);
            Color c = Mix(s.base, s.light, 0.5f + 0.5f * std::cos(hex / 9 * kPi) * 0.35f);
            c = Mix(c, s.accent, LineCoverage(Periodic(hex, 12), 0.6f) * 0.85f);
            const float spoke =
                std::min(Periodic(std::atan2(ay, ax) * 180 / kPi, 60) * kPi / 180 * hex, 99.f);
            return Mix(c, s.light, LineCoverage(spoke, 0.4f) * 0.5f);
        }
        case BackPatternKind::Scales: {  // overlapping rows of rings, mirrored about the middle
            const float ay = std::fabs(y);
            const float row = std::floor((ay + 400) / 10);
            const float shift = std::fmod(row, 2.f) * 10;
            const float lx = Periodic(x + shift + 400, 20), ly = std::fmod(ay + 400, 10.f);
            const float d = std::fabs(std::hypot(lx, 10 - ly) - 10);
            return Mix(Mix(s.base, s.light, ly / 20), s.accent, LineCoverage(d, 0.7f));
        }
    }
    return s.base;
}

// In shop order: Classic Red, Navy, Emerald, Gold Deco, Onyx, Violet.
const BackStyle kBackStyles[kCardBackCount] = {
    {BackPatternKind::Checker, Color::Hex(0xA31D1D), Color::Hex(0xF3B7B0), Color::Hex(0xFFFFFF)},
    {BackPatternKind::Lattice, Color::Hex(0x163A7A), Color::Hex(0x3465B8), Color::Hex(0xA9C6F5)},
    {BackPatternKind::Argyle, Color::Hex(0x1D5E35), Color::Hex(0x2F8050), Color::Hex(0xE2B84A)},
    {BackPatternKind::Rays, Color::Hex(0x1F1F26), Color::Hex(0x5A4A26), Color::Hex(0xD9A93A)},
    {BackPatternKind::Hexes, Color::Hex(0x101114), Color::Hex(0x2C2F36), Color::Hex(0xB8BEC8)},
    {BackPatternKind::Scales, Color::Hex(0x4A2A7A), Color::Hex(0x6E4BA8), Color::Hex(0xC9B3F0)},
};

}  // namespace

void StrokePolygon(Canvas& canvas, const std::vector<std::pair<float, float>>& points, float width,
                   Color color) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto [x0, y0] = points[i];
        auto [x1, y1] = points[(i + 1) % points.size()];
        canvas.Fill(Capsule(x0, y0, x1, y1, width / 2), color);
    }
}

std::vector<CardName> DeckCards() {
    std::vector<CardName> cards;
    for (const Suit& s : kSuits)
        for (int v = s.lowest; v <= 14; ++v) cards.push_back({s.letter, v});
    cards.push_back({'J', 15});
    return cards;
}

Canvas CardFace(Fonts& fonts, const CardName& card) {
    Canvas canvas = BlankCard();
    if (card.value == 15) {
        DrawJoker(fonts, canvas);
        return canvas;
    }
    const Suit& suit = SuitOf(card.suit);
    DrawIndex(canvas, MakeIndex(fonts, card), suit.color);
    if (card.value == 14)
        DrawAce(fonts, canvas, suit);
    else if (card.value >= 11)
        DrawCourt(fonts, canvas, suit, card.value);
    else
        DrawPips(fonts, canvas, suit, card.value);
    return canvas;
}

Canvas CardBack(Fonts& fonts, int style) {
    const BackStyle& s = kBackStyles[style % kCardBackCount];
    Canvas card = BlankCard();
    constexpr float kInset = 7;
    card.Fill(RoundedRect(kInset, kInset, kW - 2 * kInset, kH - 2 * kInset, kCorner - 5),
              [&](float x, float y) { return BackPattern(s, x - kW / 2, y - kH / 2); });
    card.Fill(RoundedFrame(kInset, kInset, kW - 2 * kInset, kH - 2 * kInset, kCorner - 5, 1.5f), s.base);
    card.Fill(
        RoundedFrame(kInset + 4, kInset + 4, kW - 2 * kInset - 8, kH - 2 * kInset - 8, kCorner - 7, 1.2f),
        s.accent);

    // A medallion with the game's number, the same on every back.
    const float cx = kW / 2, cy = kH / 2;
    card.Fill(Circle(cx, cy, 29), s.accent);
    card.Fill(Circle(cx, cy, 26.5f), s.base);
    card.Fill(Ring(cx, cy, 23.5f, 1), s.accent);
    const Mask number = fonts.RenderHeight(Face::SerifBold, 17, "500");
    DrawMaskCentred(card, number, cx, cy, s.accent);
    return card;
}

bool WriteCards(Fonts& fonts, const std::string& root) {
    namespace fs = std::filesystem;
    fs::create_directories(root + "/NewCards");
    fs::create_directories(root + "/CardBacks");
    bool ok = true;
    for (const CardName& card : DeckCards())
        ok &= Save(CardFace(fonts, card), root + "/NewCards/" + card.Text() + ".png");
    for (int i = 0; i < kCardBackCount; ++i)
        ok &= Save(CardBack(fonts, i), root + "/CardBacks/back_" + std::to_string(i) + ".png");
    return ok;
}

}  // namespace assets
