/*
 * Draws the icon, default profile picture, splash logo, avatar frame and felt, and saves them as
 * PNG files under the root folder. Most pictures are built on a Canvas by filling shapes with a
 * flat colour or with a paint function of the pixel position; DrawFan and DrawTitle serve both the
 * icon and the logo. The felt is made as palette indices instead: WriteFelt saves them with their
 * palette, while TintedFelt turns them into a coloured Canvas. WritePictures makes the folders
 * first and still tries the remaining pictures when one fails.
 */
#include <cmath>
#include <filesystem>

#include "assets.h"
#include "random.h"

namespace assets {

namespace {

const Color kGold = Color::Hex(0xF2C14E);
const Color kGoldDark = Color::Hex(0x9A6B12);
const Color kFelt = Color::Hex(0x0E5A36);
const Color kFeltLight = Color::Hex(0x1E8552);

// Cards fanned about a pivot below them, like a hand held up.
void DrawFan(Fonts& fonts, Canvas& target, const std::vector<CardName>& cards, float pivotX, float pivotY,
             float radius, float spreadDeg, float scale) {
    const int n = int(cards.size());
    for (int i = 0; i < n; ++i) {
        // The angles run evenly from -spreadDeg / 2 to +spreadDeg / 2: three cards over 40 degrees
        // get -20, 0 and 20. A single card stands upright, which also avoids dividing by zero.
        const float angle = n > 1 ? -spreadDeg / 2 + spreadDeg * i / (n - 1) : 0;
        const float a = angle * 3.14159265f / 180;
        // y grows downwards, so subtracting the cosine puts the cards above the pivot. In the icon
        // the middle card lands at (128, 250 - 128) = (128, 122).
        const float cx = pivotX + radius * std::sin(a), cy = pivotY - radius * std::cos(a);
        const Canvas card = CardFace(fonts, cards[std::size_t(i)]);
        const Canvas shadow = card.Shadow(3, 0.35f);
        // Each shadow goes down just before its own card, so it falls on the cards already drawn
        // to the left.
        target.Draw(shadow, cx + 2, cy + 3, angle, scale);
        target.Draw(card, cx, cy, angle, scale);
    }
}

// Gold lettering with a dark rim and a soft shadow, readable on any background.
void DrawTitle(Canvas& target, const Mask& text, float cx, float cy, int rimWidth = 3) {
    const Mask rim = Dilate(text, rimWidth);
    const float x = cx - text.width / 2.f, y = cy - text.height / 2.f;
    // The order matters: shadow, rim, then lettering on top. The rim starts rimWidth further up
    // and left than the text, so that the grown mask stays centred on it.
    DrawMask(target, rim, x - rimWidth + 2, y - rimWidth + 3, Color{0, 0, 0, 0.35f});
    DrawMask(target, rim, x - rimWidth, y - rimWidth, Color::Hex(0x3A2606));
    DrawMask(target, text, x, y, [&](float, float py) {
        // py is a position on the target, so y is taken off to run the gradient from 0 at the top
        // of the text to 1 at its foot.
        return Mix(Lighten(kGold, 0.45f), Darken(kGold, 0.1f), (py - y) / text.height);
    });
}

Paint FeltPaint(float cx, float cy, float reach) {
    // The values are captured by copy because the paint is called after this function has
    // returned. Squaring d keeps the middle light: halfway out, only a quarter of the dark shade
    // is mixed in.
    return [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy) / reach;
        return Mix(kFeltLight, kFelt, std::min(1.f, d * d));
    };
}

Canvas Icon(Fonts& fonts) {
    constexpr float kSize = 256;
    Canvas icon{int(kSize), int(kSize)};
    icon.Fill(RoundedRect(4, 4, kSize - 8, kSize - 8, 46), Darken(kGold, 0.2f));
    // Inset and corner radius change together, 5 px in and 5 px less radius, so the gold border
    // keeps an even width round the corners.
    icon.Fill(RoundedRect(9, 9, kSize - 18, kSize - 18, 41),
              FeltPaint(kSize / 2, kSize * 0.42f, kSize * 0.7f));
    icon.Fill(RoundedFrame(14, 14, kSize - 28, kSize - 28, 36, 1.5f), kGold.WithAlpha(0.6f));
    DrawFan(fonts, icon, {{'L', 14}, {'J', 15}, {'K', 14}}, kSize / 2, 250, 128, 40, 0.76f);
    DrawTitle(icon, fonts.RenderHeight(Face::SansBold, 46, "500"), kSize / 2, 205);
    return icon;
}

Canvas DefaultProfile() {
    constexpr float kSize = 256;
    Canvas pic{int(kSize), int(kSize)};
    const Color top = Color::Hex(0xD5DCE3), bottom = Color::Hex(0xAEB9C4), figure = Color::Hex(0x7C8896);
    pic.Fill(RoundedRect(0, 0, kSize, kSize, 0), [&](float, float y) { return Mix(top, bottom, y / kSize); });
    pic.Fill(Circle(128, 104, 48), figure);
    // The centre lies below the 256 px canvas, so only the top of the ellipse shows, as shoulders
    // starting at y = 172.
    pic.Fill(Ellipse(128, 262, 94, 90), figure);
    return pic;
}

Canvas SplashLogo(Fonts& fonts) {
    constexpr float kSize = 320;
    Canvas logo{int(kSize), int(kSize)};
    // A soft light behind the fan lifts it from the felt of the splash screen.
    logo.Fill(Circle(kSize / 2, 145, 130), [&](float x, float y) {
        const float d = std::hypot(x - kSize / 2, y - 145) / 130;
        // The alpha falls from 0.2 in the middle to 0 at the rim, so the glow ends without a
        // visible edge.
        return Color{1, 0.95f, 0.8f, 0.2f * (1 - d * d)};
    });
    DrawFan(fonts, logo, {{'S', 14}, {'F', 14}, {'J', 15}, {'L', 14}, {'K', 14}}, kSize / 2, 296, 150, 56,
            0.7f);

    // The title on a ribbon across the foot of the fan.
    constexpr float kRibbonY = 256, kRibbonH = 46;
    // The ribbon gets a canvas of its own so that one shadow can be taken from its whole outline.
    // That canvas is as large as the logo, so drawing it at the centre keeps its coordinates
    // unchanged.
    const Canvas ribbon = [&] {
        Canvas r{int(kSize), int(kSize)};
        r.Fill(RoundedRect(8, kRibbonY, kSize - 16, kRibbonH, 10), Darken(kGold, 0.35f));
        r.Fill(RoundedRect(11, kRibbonY + 3, kSize - 22, kRibbonH - 6, 8), [&](float, float y) {
            return Mix(Color::Hex(0xA32020), Color::Hex(0x6E1212), (y - kRibbonY) / kRibbonH);
        });
        r.Fill(RoundedFrame(15, kRibbonY + 7, kSize - 30, kRibbonH - 14, 5, 1), kGold.WithAlpha(0.7f));
        return r;
    }();
    logo.Draw(ribbon.Shadow(4, 0.45f), kSize / 2 + 1, kSize / 2 + 3);
    logo.Draw(ribbon, kSize / 2, kSize / 2);
    Mask title = fonts.RenderHeight(Face::SerifBold, 24, "FIVE HUNDRED");
    // Only the width is squeezed; 262 px leaves 14 px on each side within the 290 px inner frame.
    if (title.width > 262) title = Resize(title, 262, title.height);
    DrawTitle(logo, title, kSize / 2, kRibbonY + kRibbonH / 2, 2);
    return logo;
}

// Neutral felt: a light grey-green that the table colour tints, lighter in the middle, with a fine
// grain. Stored with a palette of shades, which keeps a noisy picture small.
struct Felt {
    static constexpr int kWidth = 640, kHeight = 360;
    std::vector<Color> palette;
    std::vector<std::uint8_t> shades;  // one palette index per pixel
};

Felt MakeFelt() {
    constexpr int kW = Felt::kWidth, kH = Felt::kHeight, kShades = 256;
    const Color edge = Color::Hex(0xA3B0A7), centre = Color::Hex(0xF4F8F5);
    Felt felt;
    for (int i = 0; i < kShades; ++i) felt.palette.push_back(Mix(edge, centre, float(i) / (kShades - 1)));
    Random random(2024);
    // Coarse fibres: a small random grid smoothed by bilinear lookup, plus a per-pixel grain.
    constexpr int kGrid = 81;
    // Grid points lie 8 px apart. The last column, 639, reads points 79 and 80, so 81 points cover
    // the width without wrapping.
    std::vector<float> coarse(kGrid * kGrid);
    // The grid takes its random numbers before the pixels take theirs, row by row; changing this
    // order changes the picture.
    for (float& v : coarse) v = random.Signed();
    auto fibre = [&](float x, float y) {
        const float gx = x / 8, gy = y / 8;
        const int ix = int(gx), iy = int(gy);
        const float fx = gx - ix, fy = gy - iy;
        auto at = [&](int i, int j) { return coarse[std::size_t((j % kGrid) * kGrid + i % kGrid)]; };
        return (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
               (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
    };
    felt.shades.resize(std::size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float dx = (x - kW / 2.f) / (kW / 2.f), dy = (y - kH / 2.f) / (kH / 2.f);
            // Brightness is 1 in the middle and 0 in the corners, where the sum reaches 2 and is
            // capped.
            const float light = 1 - std::min(1.f, (dx * dx + dy * dy) / 1.6f);
            const float grain = 7 * fibre(float(x), float(y)) + 4 * random.Signed();
            // The middle reaches 250 before grain, which can add almost 11; without the clamp, 261
            // would wrap to 5 in a byte.
            const float shade = std::clamp(light * light * 230 + 20 + grain, 0.f, 255.f);
            felt.shades[std::size_t(y) * kW + x] = std::uint8_t(std::lround(shade));
        }
    return felt;
}

bool WriteFelt(const std::string& path) {
    const Felt felt = MakeFelt();
    const std::string temp = path + ".tmp";
    if (!SavePalettePng(Felt::kWidth, Felt::kHeight, felt.shades, felt.palette, temp, Packing::Stored))
        return false;
    std::error_code error;
    // With an error_code, rename reports failure through it instead of throwing, so the caller
    // gets false.
    std::filesystem::rename(temp, path, error);
    return !error;
}

}  // namespace

Canvas AvatarFrame() {
    constexpr float kSize = 144, kC = kSize / 2;
    Canvas frame{int(kSize), int(kSize)};
    frame.Fill(Ring(kC, kC, 71, 9), [&](float x, float y) {
        // Light from the top left across the gold.
        const float t = std::clamp(((x - kC) + (y - kC)) / 200 + 0.5f, 0.f, 1.f);
        return Mix(Lighten(kGold, 0.45f), kGoldDark, t);
    });
    frame.Fill(Ring(kC, kC, 71, 1.2f), Darken(kGoldDark, 0.3f));
    frame.Fill(Ring(kC, kC, 63, 1.5f), Darken(kGoldDark, 0.4f));
    return frame;
}

Canvas TintedFelt(Color tint) {
    const Felt felt = MakeFelt();
    Canvas out(Felt::kWidth, Felt::kHeight);
    for (int y = 0; y < Felt::kHeight; ++y)
        for (int x = 0; x < Felt::kWidth; ++x) {
            const Color c = felt.palette[felt.shades[std::size_t(y) * Felt::kWidth + x]];
            // Multiplying channel by channel lets the felt only darken the tint; a white tint
            // would leave the felt's own shades.
            out.Set(x, y, {c.r * tint.r, c.g * tint.g, c.b * tint.b, 1});
        }
    return out;
}

bool WritePictures(Fonts& fonts, const std::string& root) {
    std::filesystem::create_directories(root + "/splash");
    std::filesystem::create_directories(root + "/ui");
    bool ok = Save(Icon(fonts), root + "/icon.png");
    ok &= Save(DefaultProfile(), root + "/default_profile.png");
    ok &= Save(SplashLogo(fonts), root + "/splash/logo.png", Packing::Stored);
    ok &= Save(AvatarFrame(), root + "/ui/avatar_frame.png");
    ok &= WriteFelt(root + "/felt.png");
    return ok;
}

}  // namespace assets
