/*
 * Paints a portrait for each robot of the roster from flat vector shapes and saves it as a PNG.
 * The robot's place in the file is turned into a set of colours and features by fixed arithmetic,
 * with no random source, so the same place and count give the same picture. The parts are then
 * filled one over another from back to front, and that order decides what hides what. The drawing
 * helpers share one design grid, with the face centred on kCx and kHeadY, so moving a feature in
 * one helper may mean moving its partner in another.
 */
#include <cmath>
#include <filesystem>

#include "assets.h"

namespace assets {

namespace {

constexpr int kSize = 128;
constexpr float kCx = 64, kHeadY = 60, kHeadRx = 25, kHeadRy = 30;

// LookOf writes the lengths of these four lists out as 12, 7, 8 and 8, so a colour added or
// removed here needs its modulus changed there.
const std::uint32_t kBackgrounds[] = {0x8EC5E8, 0xF4B183, 0xA8D5A2, 0xC9B6E4, 0xF7D774, 0x9AD0C2,
                                      0xF2A7B5, 0xB7C7D9, 0xE8C39E, 0x94B8F0, 0xD7E38C, 0xE6A0C4};
const std::uint32_t kSkins[] = {0xFBD9C4, 0xF1C27D, 0xE0AC69, 0xC68642, 0x8D5524, 0xFFE0BD, 0xA96E45};
const std::uint32_t kHairs[] = {0x1E1A18, 0x4A2C17, 0x7A5230, 0x8E3B1F,
                                0xD9B45F, 0x9A9A9A, 0xB5562A, 0x2B2F3A};
const std::uint32_t kShirts[] = {0x2E6DB4, 0xC0392B, 0x27AE60, 0x8E44AD,
                                 0xE67E22, 0x16A085, 0x34495E, 0xD35400};

// The first five styles are for girls and have a part behind the head; the last five are for boys
// and are drawn in front only.
enum class Hair { Long, Bob, Bun, Ponytail, Curly, Crop, SidePart, Quiff, Bald, Short };

struct Look {
    Color background, skin, hair, shirt;
    Hair style;
    bool glasses, beard, moustache, earrings;
};

// Features go round their lists at different strides, so no two robots of the file look alike.
Look LookOf(int index, bool girl) {
    Look look;
    // Each stride shares no factor with its list's length, so a list is used up before it repeats.
    // Index 1 takes background 7, skin 3, hair 6 and shirt 5.
    look.background = Color::Hex(kBackgrounds[(index * 7) % 12]);
    look.skin = Color::Hex(kSkins[(index * 3) % 7]);
    look.hair = Color::Hex(kHairs[(index * 5 + 1) % 8]);
    look.shirt = Color::Hex(kShirts[(index * 3 + 2) % 8]);
    static const Hair girls[] = {Hair::Long, Hair::Bob, Hair::Bun, Hair::Ponytail, Hair::Curly};
    static const Hair boys[] = {Hair::Crop, Hair::SidePart, Hair::Quiff, Hair::Bald, Hair::Short};
    look.style = girl ? girls[index % 5] : boys[index % 5];
    // Only 0x9A9A9A passes all three tests, at about 0.60 a channel; the blond 0xD9B45F fails on
    // blue. The replacement comes from the first five colours, which hold no grey: index 4 lands
    // on grey and gets entry 1 instead.
    if (girl && look.hair.r > 0.55f && look.hair.g > 0.55f && look.hair.b > 0.55f)
        look.hair = Color::Hex(kHairs[(index + 2) % 5]);  // grey hair suits the gentlemen only
    // Hair about as light as the skin would melt into the face.
    auto light = [](Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
    // Runs after the grey swap, so it judges the final colour. Hair 0xD9B45F on skin 0xE0AC69 is
    // about 0.71 against 0.71 and turns to entry 0, which is far darker than every skin listed.
    if (std::fabs(light(look.hair) - light(look.skin)) < 0.12f) look.hair = Color::Hex(kHairs[0]);
    look.glasses = index % 4 == 1 || index % 7 == 3;
    // Needs the style chosen above, since a bald head gets a beard at any index. The moustache
    // flag excludes the beard: index 9 is odd but bearded, so its flag stays false.
    look.beard = !girl && (look.style == Hair::Bald || index % 3 == 0);
    look.moustache = !girl && !look.beard && index % 2 == 1;
    look.earrings = girl && index % 3 != 1;
    return look;
}

// y grows downwards, so a positive slope lowers the hairline on the right and a positive bulge
// lowers it at both sides. Long hair has 46 at the centre, about 58 at the head's right edge and
// 46 at its left.
Shape HeadCap(float hairlineAt, float slope, float bulge) {
    // The hair over the head: an ellipse a little larger than the head, above a hairline that may
    // slope (a side parting) and curve (a fringe).
    const Shape outer = Ellipse(kCx, kHeadY - 3, kHeadRx + 3.5f, kHeadRy + 3);
    // The shape outlives this call, so the test captures by value. The ellipse's bounds still
    // hold, because the hairline only takes area away.
    return {outer.bounds, [=, in = outer.inside](float x, float y) {
                const float dx = (x - kCx) / kHeadRx;
                return in(x, y) && y < hairlineAt + slope * (x - kCx) + bulge * dx * dx;
            }};
}

void DrawHairBehind(Canvas& c, const Look& look) {
    const Color hair = look.hair;
    switch (look.style) {
        case Hair::Long:
            c.Fill(RoundedRect(kCx - 33, kHeadY - 30, 66, 72, 26), hair);
            break;
        case Hair::Bob:
            c.Fill(RoundedRect(kCx - 32, kHeadY - 32, 64, 56, 24), hair);
            break;
        case Hair::Bun:
            c.Fill(Circle(kCx, kHeadY - 35, 12), hair);
            break;
        case Hair::Ponytail:
            c.Fill(Ellipse(kCx + 27, kHeadY - 4, 9, 20, -20), hair);
            break;
        case Hair::Curly:
            for (int i = 0; i < 11; ++i) {
                // Eleven curls from 165 to 375 degrees in steps of 21. With y downwards 270 is the
                // top, so they run from one ear over the crown to the other.
                const float a = (165 + i * 21) * 3.14159f / 180;
                c.Fill(Circle(kCx + 30 * std::cos(a), kHeadY - 2 + 32 * std::sin(a), 10), hair);
            }
            c.Fill(RoundedRect(kCx - 36, kHeadY - 4, 72, 34, 14), hair);
            break;
        default:
            break;
    }
}

void DrawHairFront(Canvas& c, const Look& look) {
    const Color hair = look.hair;
    switch (look.style) {
        case Hair::Long:
            c.Fill(HeadCap(kHeadY - 14, 0.25f, 6), hair);
            break;
        case Hair::Bob:
            c.Fill(HeadCap(kHeadY - 13, 0, -2), hair);
            break;
        case Hair::Bun:
            c.Fill(HeadCap(kHeadY - 16, 0, 8), hair);
            break;
        case Hair::Ponytail:
            c.Fill(HeadCap(kHeadY - 15, -0.3f, 6), hair);
            break;
        case Hair::Curly:
            c.Fill(HeadCap(kHeadY - 15, 0, 4), hair);
            for (int i = 0; i < 5; ++i) c.Fill(Circle(kCx - 16 + i * 8, kHeadY - 25, 5.5f), hair);
            break;
        case Hair::Crop:
            c.Fill(HeadCap(kHeadY - 16, 0, 5), hair);
            break;
        case Hair::SidePart:
            c.Fill(HeadCap(kHeadY - 15, 0.3f, 4), hair);
            c.Fill(Ellipse(kCx - 10, kHeadY - 24, 15, 7, -12), hair);
            break;
        case Hair::Quiff:
            c.Fill(HeadCap(kHeadY - 16, 0, 4), hair);
            c.Fill(Ellipse(kCx + 2, kHeadY - 30, 18, 8, -8), hair);
            break;
        case Hair::Bald:  // only a fringe of hair above the ears
            // The flat cap keeps only what lies within the hair outline and above y 62, and the
            // two ellipses limit that to the sides, leaving the crown bare.
            c.Fill(Intersect(HeadCap(kHeadY + 2, 0, 0), Union(Ellipse(kCx - 25, kHeadY - 4, 4.5f, 8),
                                                              Ellipse(kCx + 25, kHeadY - 4, 4.5f, 8))),
                   hair);
            break;
        case Hair::Short:
            c.Fill(HeadCap(kHeadY - 18, -0.1f, 3), hair);
            break;
    }
}

void DrawFace(Canvas& c, const Look& look) {
    const Color shade = Darken(look.skin, 0.12f);
    const Color ink = Color::Hex(0x2B1D16);
    // Eyes with a glint, friendly brows, a small nose and a smile.
    for (float side : {-1.f, 1.f}) {
        const float ex = kCx + side * 10;
        c.Fill(Ellipse(ex, kHeadY + 2, 3, 3.6f), ink);
        // The offset is not multiplied by side, so both glints sit to the right, as from one
        // light.
        c.Fill(Circle(ex + 1, kHeadY + 0.8f, 1.1f), Color::Hex(0xFFFFFF));
        c.Fill(Capsule(ex - 4.5f, kHeadY - 7 + side * 0.3f, ex + 4.5f, kHeadY - 8 - side * 0.3f, 1.3f),
               Darken(look.hair, 0.1f));
        c.Fill(Circle(ex + side * 3, kHeadY + 12, 4.5f), Color::Hex(0xF06A6A, 0.22f));
    }
    c.Fill(Ellipse(kCx, kHeadY + 9, 2.6f, 2), shade);
    // Look carries no girl flag, so the redder lips go by earrings or long hair.
    const Color lips =
        look.earrings || look.style == Hair::Long ? Color::Hex(0xB5454A) : Color::Hex(0x8A3B32);
    c.Fill(Arc(kCx, kHeadY + 13, 8, 5, 2.2f, 20, 160), lips);
}

// The jaw reaches y 94, four below the head's chin, and one unit past it on each side, so no skin
// shows round the beard. The hole leaves room for the mouth.
void DrawBeard(Canvas& c, const Look& look) {
    const Shape jaw = Ellipse(kCx, kHeadY + 6, kHeadRx + 1, kHeadRy - 2);
    const Shape below = RoundedRect(kCx - 30, kHeadY + 6, 60, 40, 2);
    c.Fill(Subtract(Intersect(jaw, below), Ellipse(kCx, kHeadY + 16, 9, 5)), look.hair);
    c.Fill(Ellipse(kCx, kHeadY + 15, 6.5f, 2.2f), Darken(look.skin, 0.35f));
}

void DrawMoustache(Canvas& c, const Look& look) {
    c.Fill(Ellipse(kCx - 5, kHeadY + 12.5f, 6, 2.4f, -10), look.hair);
    c.Fill(Ellipse(kCx + 5, kHeadY + 12.5f, 6, 2.4f, 10), look.hair);
}

// The rings share their centres with the eyes in DrawFace, and the bridge runs from 61 to 67 to
// overlap both rims.
void DrawGlasses(Canvas& c) {
    const Color frame = Color::Hex(0x2D2D35);
    c.Fill(Ring(kCx - 10, kHeadY + 2, 7.5f, 1.8f), frame);
    c.Fill(Ring(kCx + 10, kHeadY + 2, 7.5f, 1.8f), frame);
    c.Fill(Capsule(kCx - 3, kHeadY + 1, kCx + 3, kHeadY + 1, 0.9f), frame);
}

void DrawEarrings(Canvas& c) {
    c.Fill(Circle(kCx - kHeadRx - 1, kHeadY + 12, 2.6f), Color::Hex(0xF2C14E));
    c.Fill(Circle(kCx + kHeadRx + 1, kHeadY + 12, 2.6f), Color::Hex(0xF2C14E));
}

}  // namespace

Canvas Avatar(int index, int count) {
    const bool girl = index <= count / 2;  // the roster gives the first half of the file girls' names
    const Look look = LookOf(index, girl);
    Canvas c(kSize, kSize);
    // Drawn a little larger than the design grid so that the face fills a round seat.
    constexpr float kZoom = 1.18f;
    // Must come before the fills. The shifts keep x 64 in place and move y 64 to 66. A zoom below
    // 1 would leave the background short of the canvas edges.
    c.SetView(kZoom, 64 - 64 * kZoom, 66 - 64 * kZoom);
    // The background lightens towards the top, so the face reads well inside a round frame.
    c.Fill(RoundedRect(0, 0, kSize, kSize, 0),
           [&](float, float y) { return Mix(Lighten(look.background, 0.25f), look.background, y / kSize); });
    c.Fill(Circle(kCx, kHeadY + 6, 56), look.background.WithAlpha(0.35f));

    DrawHairBehind(c, look);
    // Shoulders and neck, with a collar opening.
    c.Fill(Ellipse(kCx, 136, 48, 40), look.shirt);
    // The neck spans y 78 to 102, under the chin at 90 and over the shirt's top at 96, so no gap
    // opens at either end.
    c.Fill(RoundedRect(kCx - 9, kHeadY + 18, 18, 24, 6), Darken(look.skin, 0.1f));
    c.Fill(Polygon({{kCx - 11, 97}, {kCx + 11, 97}, {kCx, 110}}), Darken(look.skin, 0.1f));
    c.Fill(Arc(kCx, 97, 12, 4, 2.5f, 0, 180), Lighten(look.shirt, 0.25f));
    // Ears, then the head.
    c.Fill(Ellipse(kCx - kHeadRx, kHeadY + 3, 5, 7.5f), Darken(look.skin, 0.06f));
    // Both ears are centred on the head's edge; the head, filled next, hides their inner halves.
    c.Fill(Ellipse(kCx + kHeadRx, kHeadY + 3, 5, 7.5f), Darken(look.skin, 0.06f));
    c.Fill(Ellipse(kCx, kHeadY, kHeadRx, kHeadRy), look.skin);
    // The beard goes under the face so that its fill does not cover the lips and cheeks.
    if (look.beard) DrawBeard(c, look);
    DrawFace(c, look);
    // A beard brings the moustache with it, although LookOf leaves that flag false for bearded
    // robots.
    if (look.moustache || look.beard) DrawMoustache(c, look);
    DrawHairFront(c, look);
    if (look.glasses) DrawGlasses(c);
    if (look.earrings) DrawEarrings(c);
    return c;
}

bool WriteAvatars(const std::string& root) {
    std::filesystem::create_directories(root + "/Avatar");
    const std::vector<Robot> robots = Roster();
    // A failed save does not stop the loop: the other avatars are still written and the result is
    // false. The look follows the place in the roster but the file name follows the id, so
    // reordering the roster changes faces under the same names.
    bool ok = true;
    for (std::size_t i = 0; i < robots.size(); ++i)
        ok &= Save(Avatar(int(i), int(robots.size())),
                   root + "/Avatar/U_" + std::to_string(robots[i].id) + ".png");
    return ok;
}

}  // namespace assets
