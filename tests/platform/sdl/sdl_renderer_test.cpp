/*
 * Draws small node trees and reads the captured 1280 by 720 frame back to check colours, positions
 * and the extent of what was drawn. Layout coordinates start at the middle of the screen with y
 * upwards, so a layout point (x, y) is looked up at (640 + x, 360 - y). The fixture keeps the last
 * captured frame for its pixel helpers, so a changed tree must be drawn again before it is
 * inspected. Later tests compare a frame redrawn in part with the same state drawn whole,
 * offscreen and in real windows.
 */
#include "platform/sdl/sdl_renderer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/node.h"

namespace fh::test {

namespace {

// The text checks need this font installed: without it a renderer is still made but draws no text.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Ink counts a pixel as drawn when its channels do not add up to zero, so its callers need this
// background.
const Color kBlack{0, 0, 0, 1};

struct Rgb {
    int r, g, b;
};

// Pixels are listed row by row from the top left, w * h of them. Each call makes a buffer of its
// own; nodes share one when they are given the same Picture.
Picture MakePicture(int w, int h, const std::vector<std::array<std::uint8_t, 4>>& pixels) {
    auto data = std::make_shared<PixelData>();
    data->width = w;
    data->height = h;
    for (const auto& p : pixels) data->rgba.insert(data->rgba.end(), p.begin(), p.end());
    return Picture("test", data);
}

Picture Solid(int w, int h, std::array<std::uint8_t, 4> rgba) {
    return MakePicture(w, h, std::vector<std::array<std::uint8_t, 4>>(size_t(w) * h, rgba));
}

// Screen rectangle (top-left origin) of the pixels that differ from the background.
struct InkBox {
    // The start values make the first pixel found set both edges. Both ends are inclusive, hence
    // the + 1: columns 290 to 389 are 100 wide. With no ink the sizes are 0 instead of a
    // difference of start values.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
    int Width() const { return count ? x1 - x0 + 1 : 0; }
    int Height() const { return count ? y1 - y0 + 1 : 0; }
};

// The test framework makes a new fixture for each test, so the tree is empty and the renderer has
// drawn nothing when a test starts.
class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = SdlRenderer::CreateOffscreen(kFont);
        // A fatal failure here keeps the test body from running with a null renderer.
        ASSERT_NE(renderer, nullptr);
    }

    // Draws the tree and stores the capture in the frame member, which At and Ink read. The
    // returned reference is to that member, so the next call changes what it shows.
    const PixelData& Frame(Color clear = kBlack) {
        renderer->Draw(root, clear);
        auto captured = renderer->Capture();
        EXPECT_TRUE(captured.has_value());
        frame = captured.value_or(PixelData{});
        EXPECT_EQ(frame.width, 1280);
        EXPECT_EQ(frame.height, 720);
        return frame;
    }

    // The point must lie inside the frame; nothing is checked. Rows are stored one after another
    // with four bytes a pixel, so (340, 160) starts at byte (160 * 1280 + 340) * 4 = 820560.
    Rgb At(int x, int y) const {
        const std::uint8_t* p = &frame.rgba[(size_t(y) * frame.width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // The rectangle is half open, as x + w and y + h are not visited, and it must lie inside the
    // frame.
    InkBox Ink(Rect within = {0, 0, 1280, 720}) const {
        InkBox box;
        for (int y = int(within.y); y < int(within.y + within.h); ++y)
            for (int x = int(within.x); x < int(within.x + within.w); ++x) {
                Rgb c = At(x, y);
                if (c.r + c.g + c.b == 0) continue;
                box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
                ++box.count;
            }
        return box;
    }

    // Lets a table of cases share one renderer and its caches. It relies on Detach taking the node
    // out of Children(), as the loop ends when that is empty.
    void ClearRoot() {
        while (!root.Children().empty()) root.Children().back()->Detach();
    }

    Node* Box(Node& parent, Vec2 position, Vec2 size, Color tint) {
        Node* n = parent.AddChild();
        n->position = position;
        n->size = size;
        n->Image().tint = tint;
        return n;
    }

    std::unique_ptr<SdlRenderer> renderer;
    Node root{"root"};
    PixelData frame;
};

bool IsRed(Rgb c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}

}  // namespace

TEST_F(SdlRendererTest, ARedPictureShowsWhereItsNodeIsAndNowhereElse) {
    // Layout (-300, 200) is screen (340, 160): the node covers x 290..389, y 130..189.
    Node* n = root.AddChild("card");
    n->position = {-300, 200};
    n->size = {100, 60};
    n->Image().picture = Solid(4, 4, {255, 0, 0, 255});
    Frame();
    // The middle, then one pixel inside each corner: 291 is 290 + 1 and 388 is 389 - 1.
    for (auto [x, y] : {std::pair{340, 160}, {291, 131}, {388, 188}, {291, 188}, {388, 131}})
        EXPECT_TRUE(IsRed(At(x, y))) << x << "," << y;
    // An edge that is one pixel off changes the box, and a hole or a stray pixel changes the
    // count, which must be the full 6000.
    InkBox ink = Ink();
    EXPECT_EQ(ink.x0, 290);
    EXPECT_EQ(ink.y0, 130);
    EXPECT_EQ(ink.Width(), 100);
    EXPECT_EQ(ink.Height(), 60);
    EXPECT_EQ(ink.count, 100 * 60);
}

TEST_F(SdlRendererTest, APictureKeepsItsOrientationUnderEveryTurn) {
    // Red top-left, green top-right, blue bottom-left, white bottom-right. Quadrant centres on
    // the screen: (560, 280) top-left ... (720, 440) bottom-right.
    std::vector<std::array<std::uint8_t, 4>> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool right = x >= 32, bottom = y >= 32;
            // Bottom right gets all three channels and is white; bottom left gets blue alone, top
            // right green alone and top left red alone.
            std::uint8_t r = !bottom ? (right ? 0 : 255) : (right ? 255 : 0);
            std::uint8_t g = right ? 255 : 0;
            std::uint8_t b = bottom ? 255 : 0;
            pixels.push_back({r, g, b, 255});
        }
    Picture quads = MakePicture(64, 64, pixels);
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    struct Case {
        const char* what;
        Vec3 rotation;
        Vec2 scale;
        std::array<Rgb, 4> seen;  // top-left, top-right, bottom-left, bottom-right
    };
    // A positive turn is anticlockwise: at 90 degrees the green top right quarter comes to the top
    // left, and the red one goes from there to the bottom left. With four different colours, no
    // two of these cases look alike.
    for (const Case& c : {Case{"upright", {}, {1, 1}, {red, green, blue, white}},
                          Case{"a quarter left", {0, 0, 90}, {1, 1}, {green, white, red, blue}},
                          Case{"upside down", {0, 0, 180}, {1, 1}, {white, blue, green, red}},
                          Case{"a quarter right", {0, 0, -90}, {1, 1}, {blue, red, white, green}},
                          Case{"mirrored", {}, {-1, 1}, {green, red, white, blue}},
                          Case{"flipped", {}, {1, -1}, {blue, white, red, green}}}) {
        ClearRoot();
        Node* n = root.AddChild();
        n->size = {200, 200};
        n->rotation = c.rotation;
        n->scale = c.scale;
        n->Image().picture = quads;
        Frame();
        auto near = [](Rgb got, Rgb want) {
            return std::abs(got.r - want.r) < 30 && std::abs(got.g - want.g) < 30 &&
                   std::abs(got.b - want.b) < 30;
        };
        // These points are 80 pixels from the node's middle both ways, clear of the seams where
        // stretching the picture may blend two quarters.
        EXPECT_TRUE(near(At(560, 280), c.seen[0])) << c.what;
        EXPECT_TRUE(near(At(720, 280), c.seen[1])) << c.what;
        EXPECT_TRUE(near(At(560, 440), c.seen[2])) << c.what;
        EXPECT_TRUE(near(At(720, 440), c.seen[3])) << c.what;
    }
}

TEST_F(SdlRendererTest, LaterNodesCoverEarlierOnesAndInactiveSubtreesAreSkipped) {
    Node* parent = Box(root, {0, 0}, {200, 200}, Color::Rgb(0x0000FF));
    Box(*parent, {0, 0}, {50, 50}, Color::Rgb(0x00FF00));
    // The two cover x 190 to 290 and 210 to 310, so x 245 lies in both and shows which was drawn
    // last.
    Node* left = Box(root, {-400, 0}, {100, 100}, Color::Rgb(0xFF0000));
    Node* over = Box(root, {-380, 0}, {100, 100}, Color::Rgb(0x00FF00));
    Node* hidden = root.AddChild();
    // The box under it stays active itself; that nothing shows at x 990 to 1090 proves the
    // parent's flag is enough.
    hidden->active = false;
    Box(*hidden, {400, 0}, {100, 100}, Color::Rgb(0xFFFFFF));
    Frame();
    EXPECT_EQ(At(640, 360).g, 255);  // the child over its parent
    EXPECT_EQ(At(640, 360).b, 0);
    EXPECT_EQ(At(640 + 60, 360).b, 255);
    EXPECT_EQ(At(640 - 400 + 5, 360).g, 255);  // the later sibling on top
    EXPECT_EQ(Ink({980, 300, 120, 120}).count, 0);

    // Taking the index of left puts the green box before it, so the red one is now drawn later and
    // covers it.
    over->SetSiblingIndex(left->SiblingIndex());
    Frame();
    EXPECT_EQ(At(640 - 400 + 5, 360).r, 255);
}

TEST_F(SdlRendererTest, OpacityGroupsFadeWhatIsUnderThem) {
    struct Case {
        std::vector<float> groups;  // from the outer group in
        int expected;
    };
    // Nested groups multiply: 0.5 * 0.5 * 255 is 63.75, near 64. With a white box on black the
    // channel value is the opacity itself, scaled to 255.
    for (const Case& c :
         {Case{{0.5f}, 128}, Case{{0.5f, 0.5f}, 64}, Case{{1.f, 0.25f}, 64}, Case{{0.f}, 0}}) {
        ClearRoot();
        Node* at = &root;
        for (float a : c.groups) {
            at = at->AddChild();
            at->OpacityGroup().alpha = a;
        }
        Box(*at, {0, 0}, {100, 100}, Color{1, 1, 1, 1});
        Frame();
        Rgb p = At(640, 360);
        EXPECT_NEAR(p.r, c.expected, 2) << c.groups.size() << " groups";
        EXPECT_NEAR(p.g, c.expected, 2);
    }
}

TEST_F(SdlRendererTest, TextDrawsInsideItsRectangleOnly) {
    struct Case {
        std::string text;
        HAlign align;
        bool shadow;
    };
    for (const Case& c : {Case{"Misère ♠ ♥ ♦ ♣", HAlign::Center, true},
                          Case{"Five Hundred", HAlign::Left, false}, Case{"500", HAlign::Right, true}}) {
        ClearRoot();
        Node* label = root.AddChild("label");
        label->position = {100, -100};  // screen rectangle 540..940 x 430..490
        label->size = {400, 60};
        TextPart& t = label->Text();
        t.text = c.text;
        t.size = 34;
        t.color = Color::Rgb(0xF2C14E);
        t.align = c.align;
        t.shadow = c.shadow;
        Frame();
        Rect inside{540, 430, 400, 60};
        InkBox in = Ink(inside);
        EXPECT_GT(in.count, 150) << c.text;
        EXPECT_EQ(Ink().count, in.count) << c.text << ": ink outside the rectangle";
        // Gold, not white or grey: the colour reaches the glyphs.
        Rgb centre{0, 0, 0};
        // Glyph edges are blended with the black behind them, so the brightest pixel is taken as
        // the text's true colour: for F2C14E red 242 and blue 78, while white would have blue 255.
        for (int y = in.y0; y <= in.y1; ++y)
            for (int x = in.x0; x <= in.x1; ++x)
                if (At(x, y).r > centre.r) centre = At(x, y);
        EXPECT_GT(centre.r, 200);
        EXPECT_LT(centre.b, 120);
        if (c.align == HAlign::Left) {
            EXPECT_LT(in.x0, 540 + 6);
        } else if (c.align == HAlign::Right) {
            EXPECT_GT(in.x1, 940 - 8);
        } else {
            EXPECT_NEAR((in.x0 + in.x1) / 2.0, 740, 4);
        }
    }
}

TEST_F(SdlRendererTest, SuitSymbolsAndAccentsHaveTheirOwnGlyphs) {
    // U+E000 is not in the font: whatever stands in for it must differ from every real glyph.
    Node* label = root.AddChild();
    label->size = {200, 100};
    label->Text().shadow = false;
    label->Text().size = 40;
    // Returns the label's 200 by 100 pixels as lit or not, row by row, so shapes can be compared
    // without regard to faint edges.
    auto shape = [&](const std::string& s) {
        label->Text().text = s;
        Frame();
        std::vector<bool> mask;
        for (int y = 310; y < 410; ++y)
            for (int x = 540; x < 740; ++x) mask.push_back(At(x, y).r > 128);
        return mask;
    };
    auto missing = shape("\xEE\x80\x80");
    std::vector<std::vector<bool>> seen;
    for (const std::string s : {"♠", "♥", "♦", "♣", "è", "e"}) {
        auto m = shape(s);
        // Some ink is asked for as well, since a blank label could also differ from the other
        // shapes.
        EXPECT_GT(std::count(m.begin(), m.end(), true), 20) << s;
        EXPECT_NE(m, missing) << s;
        // Comparing with those before finds two characters that share a glyph, such as an accented
        // letter drawn without its accent.
        for (const auto& other : seen) EXPECT_NE(m, other) << s;
        seen.push_back(m);
    }
}

TEST_F(SdlRendererTest, WrappedTextStaysWithinTheWidth) {
    TextPart t;
    t.text = "The bidder names a trump and a number of tricks to win with the kitty";
    t.size = 22;
    // A width of 0 means no limit, so this is the size of one line.
    Vec2 one = renderer->MeasureText(t, 0);
    Vec2 wrapped = renderer->MeasureText(t, 200);
    // More than 400 wide, the text cannot fit into two lines of 200, so wrapping must give at
    // least three; that is where the factor below comes from.
    EXPECT_GT(one.x, 400);
    EXPECT_LE(wrapped.x, 200);
    EXPECT_GE(wrapped.y, one.y * 3);

    Node* label = root.AddChild();
    label->size = {200, 300};  // screen 540..740
    label->Text() = t;
    label->Text().wrap = true;
    label->Text().shadow = false;
    Frame();
    InkBox ink = Ink();
    EXPECT_GE(ink.x0, 540);
    EXPECT_LE(ink.x1, 740);
    // The drawing has to wrap as the measuring does: text cut to one line would stay within the
    // width as well, but not reach this height.
    EXPECT_GT(ink.Height(), int(one.y * 3));
}

TEST_F(SdlRendererTest, TransformsReachTheDrawing) {
    struct Case {
        const char* what;
        Vec3 rotation;
        Vec2 scale;
        int width, height;
    };
    // The sizes follow from the 200 by 20 bar: a tilt of 60 degrees on y narrows it by cos 60 =
    // 0.5 to 100 with no change of height, and the scale gives 200 * 0.5 by 20 * 2.
    for (const Case& c :
         {Case{"turned a quarter", {0, 0, 90}, {1, 1}, 20, 200},
          Case{"tilted on y", {0, 60, 0}, {1, 1}, 100, 20}, Case{"scaled", {0, 0, 0}, {0.5f, 2}, 100, 40}}) {
        ClearRoot();
        Node* holder = root.AddChild();
        holder->position = {100, 50};
        Node* bar = Box(*holder, {0, 0}, {200, 20}, Color{1, 1, 1, 1});
        bar->rotation = c.rotation;
        bar->scale = c.scale;
        Frame();
        InkBox ink = Ink();
        EXPECT_NEAR(ink.Width(), c.width, 2) << c.what;
        EXPECT_NEAR(ink.Height(), c.height, 2) << c.what;
        // ScreenRect must describe the same box as the pixels, including the offset inherited from
        // the holder, for a turned or tilted node as well.
        Rect expected = bar->ScreenRect();
        EXPECT_NEAR(ink.x0, expected.x, 1.5) << c.what;
        EXPECT_NEAR(ink.y0, expected.y, 1.5) << c.what;
    }
}

TEST_F(SdlRendererTest, FillAmountsShowTheirPart) {
    // A 200 x 200 image at the centre: quadrant centres at +-50 px from (640, 360).
    struct Case {
        FillMethod method;
        float amount;
        bool topLeft, topRight, bottomLeft, bottomRight;
    };
    for (bool picture : {false, true}) {
        // Horizontal grows from the left and Vertical from the bottom. Radial360 starts at the top
        // and goes clockwise, so 0.25 lights the top right quarter and 0.75 leaves the top left
        // dark. None ignores the amount: at 0 the image is still whole.
        for (const Case& c : {Case{FillMethod::Horizontal, 0.5f, true, false, true, false},
                              Case{FillMethod::Vertical, 0.5f, false, false, true, true},
                              Case{FillMethod::Radial360, 0.25f, false, true, false, false},
                              Case{FillMethod::Radial360, 0.75f, false, true, true, true},
                              Case{FillMethod::Horizontal, 0.f, false, false, false, false},
                              Case{FillMethod::None, 0.f, true, true, true, true}}) {
            ClearRoot();
            Node* n = Box(root, {0, 0}, {200, 200}, Color{1, 1, 1, 1});
            if (picture) n->Image().picture = Solid(8, 8, {255, 255, 255, 255});
            n->Image().fill = c.method;
            n->Image().fillAmount = c.amount;
            Frame();
            auto lit = [&](int x, int y) { return At(x, y).r > 128; };
            std::string what =
                std::to_string(int(c.method)) + " " + std::to_string(c.amount) + (picture ? " picture" : "");
            EXPECT_EQ(lit(590, 310), c.topLeft) << what;
            EXPECT_EQ(lit(690, 310), c.topRight) << what;
            EXPECT_EQ(lit(590, 410), c.bottomLeft) << what;
            EXPECT_EQ(lit(690, 410), c.bottomRight) << what;
        }
    }
}

TEST_F(SdlRendererTest, RoundedPanelsHaveRoundCorners) {
    Node* panel = Box(root, {0, 0}, {300, 200}, Color::Rgb(0x1D2633));
    // The corner starts at (490, 260) and its arc is centred at (514, 284). The pixel (491, 261)
    // is about 32 away, beyond the radius of 24, and (507, 277) is about 10 away.
    panel->Image().cornerRadius = 24;
    Frame();
    // Screen 490..790 x 260..460.
    EXPECT_EQ(At(491, 261).b, 0);     // the corner is cut
    EXPECT_EQ(At(640, 360).b, 0x33);  // the middle is the panel
    EXPECT_EQ(At(640, 261).b, 0x33);  // so are the sides
    EXPECT_EQ(At(491, 360).b, 0x33);
    EXPECT_EQ(At(507, 277).b, 0x33);  // inside the corner's arc
    InkBox ink = Ink();
    EXPECT_EQ(ink.Width(), 300);
    EXPECT_EQ(ink.Height(), 200);
}

TEST_F(SdlRendererTest, AButtonThatCannotBePressedIsDimmed) {
    Node* button = Box(root, {-200, 0}, {100, 50}, Color{1, 1, 1, 1});
    button->Button().interactable = true;
    Node* label = Box(*button, {0, 0}, {20, 20}, Color::Rgb(0xFF0000));
    Frame();
    // The button spans x 390 to 490 and its label 430 to 450, so x 400 is the bare button and x
    // 440 the label.
    Rgb bright = At(440 - 40, 360), brightLabel = At(440, 360);
    button->Button().interactable = false;
    Frame();
    EXPECT_EQ(bright.r, 255);
    EXPECT_LT(At(440 - 40, 360).r, 180);
    EXPECT_LT(At(440, 360).r, brightLabel.r * 0.8);  // its children too
    (void)label;
}

TEST_F(SdlRendererTest, WarmCachesMakeNoTexturesPerFrame) {
    Picture card = Solid(16, 24, {255, 255, 255, 255});
    for (int i = 0; i < 20; ++i) {
        Node* n = root.AddChild();
        n->position = {float(i * 30 - 300), 0};
        n->size = {60, 90};
        n->Image().picture = card;  // one pixel buffer shared by twenty nodes
    }
    Node* panel = Box(root, {0, 200}, {300, 100}, Color::Rgb(0x1D2633));
    panel->Image().cornerRadius = 16;
    panel->Text().text = "Dashboard ♠";
    Node* sparks = root.AddChild();
    sparks->Particles().live.push_back(Particle{{0, 0}, {0, 0}, 0.2f, 1, 0, 0, 12});

    int before = renderer->TexturesCreated();
    Frame();
    int warm = renderer->TexturesCreated();
    EXPECT_LE(warm - before, 4);  // the card, the atlas, a disc or two
    for (int i = 0; i < 30; ++i) {
        // Moving the panel keeps the frames from being equal, so the renderer has something to
        // redraw and its caches are used.
        panel->position.x = float(i);
        renderer->Draw(root, kBlack);
    }
    EXPECT_EQ(renderer->TexturesCreated(), warm);

    // A new picture is one more texture (and, drawn in software at another size, its stretched
    // copy), once; and it is the new picture that shows, not the copy of the old one.
    root.Children()[0]->Image().picture = Solid(16, 24, {0, 255, 0, 255});
    Frame();
    const int withNew = renderer->TexturesCreated();
    EXPECT_GT(withNew, warm);
    EXPECT_LE(withNew, warm + 2);
    for (int i = 0; i < 5; ++i) renderer->Draw(root, kBlack);
    EXPECT_EQ(renderer->TexturesCreated(), withNew);
    // Cards stand 30 apart and are 60 wide: the first covers x 310 to 370 and the second starts at
    // 340, so 320 belongs to the first alone.
    Rgb first = At(320, 360);  // the first card (layout -300, 0) where the second does not cover it
    EXPECT_EQ(first.r, 0);
    EXPECT_EQ(first.g, 255);
}

TEST_F(SdlRendererTest, ControlsDrawWithinTheirNodes) {
    Node* slider = root.AddChild();
    slider->position = {-300, 0};
    slider->size = {200, 30};
    slider->Slider().value = 0.25f;
    Node* toggle = root.AddChild();
    toggle->size = {40, 40};
    toggle->Toggle().isOn = true;
    Node* input = root.AddChild();
    input->position = {300, 0};
    input->size = {240, 44};
    input->TextInput().placeholder = "Your name";
    input->TextInput().focused = true;
    Frame();
    // The three rectangles do not overlap, so their ink adds up to the whole frame's only when
    // nothing is drawn outside the nodes.
    EXPECT_EQ(Ink().count, Ink({240, 345, 200, 30}).count + Ink({620, 340, 40, 40}).count +
                               Ink({820, 338, 240, 44}).count);
    // The slider's fill reaches a quarter of the way, the track goes on.
    Rgb filled = At(240 + 30, 360), track = At(240 + 150, 360);
    EXPECT_GT(filled.r, 200);
    EXPECT_LT(track.r, 100);
    // The toggle shows a check mark: the box is not one flat colour.
    InkBox box = Ink({620, 340, 40, 40});
    EXPECT_GT(box.count, 1000);
    // The placeholder is dim text on the white box.
    InkBox field = Ink({820, 338, 240, 44});
    EXPECT_GT(field.count, 240 * 40);
    bool darkInk = false;
    for (int x = 832; x < 950; ++x) darkInk = darkInk || At(x, 360).r < 200;
    EXPECT_TRUE(darkInk);
}

// The renderer has no colours of its own for the controls: each piece takes its part's.
TEST_F(SdlRendererTest, ControlsDrawInTheColoursTheirPartsCarry) {
    // Pure colours, given out so that the pieces of one control have different ones: a piece drawn
    // in its neighbour's colour misses by about 510 against the limit of 60.
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    Node* slider = root.AddChild();
    slider->size = {200, 30};
    SliderPart& s = slider->Slider();
    s.value = 0.5f;
    s.fillColor = red;
    s.trackColor = blue;
    s.knobColor = green;
    Node* toggle = root.AddChild();
    toggle->position = {-300, 0};
    toggle->size = {40, 40};
    TogglePart& t = toggle->Toggle();
    t.isOn = true;
    t.boxColor = green;
    t.onColor = red;
    t.checkColor = blue;
    Node* input = root.AddChild();
    input->position = {300, 0};
    input->size = {240, 44};
    TextInputPart& in = input->TextInput();
    in.focused = true;
    in.boxColor = red;
    in.focusRingColor = blue;
    in.caretColor = green;
    Frame();
    // The points follow from the layout: the slider spans x 540 to 740 and at 0.5 its knob sits at
    // 640; the toggle starts at x 320 and the input at 820, so 321 and 820 lie on their edges.
    struct Case {
        const char* piece;
        int x, y;
        Rgb want;
    } cases[] = {
        {"slider fill", 560, 360, {255, 0, 0}},   {"slider track", 720, 360, {0, 0, 255}},
        {"slider knob", 640, 360, {0, 255, 0}},   {"toggle rim", 321, 360, {0, 255, 0}},
        {"toggle inside", 330, 345, {255, 0, 0}}, {"toggle check", 338, 366, {0, 0, 255}},
        {"input box", 900, 375, {255, 0, 0}},     {"input ring", 820, 360, {0, 0, 255}},
        {"input caret", 830, 360, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        Rgb got = At(c.x, c.y);
        EXPECT_LT(std::abs(got.r - c.want.r) + std::abs(got.g - c.want.g) + std::abs(got.b - c.want.b), 60)
            << c.piece << ": " << got.r << "," << got.g << "," << got.b;
    }
}

// A turned text keeps the look of the upright one: every stroke is still there (a text turned by
// resampling upright glyphs loses thin ones, like the middle bar of an E).
TEST_F(SdlRendererTest, ATurnedTextKeepsItsThinStrokes) {
    for (float degrees : {-18.f, 33.f, 161.f}) {
        ClearRoot();
        auto label = [&](Vec2 at, float turn) {
            Node* n = root.AddChild();
            n->position = at;
            n->size = {120, 30};
            n->rotation.z = turn;
            n->Text().text = "MASTER EEE";
            n->Text().size = 14;
            n->Text().bold = true;
            n->Text().shadow = false;
            return n;
        };
        // The upright copy is centred at (340, 360) and the turned one at (940, 360), so both come
        // from one frame.
        label({-300, 0}, 0);
        label({300, 0}, degrees);
        Frame();
        auto red = [&](float x, float y) {  // bilinear, as a reader of the turned text would see it
            const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
            const float fx = x - float(x0), fy = y - float(y0);
            auto at = [&](int px, int py) { return float(At(px, py).r); };
            return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                   (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
        };
        // Screen y goes down while a positive turn is anticlockwise, hence the signs in the
        // lookup: at 90 degrees the offset (60, 0) would be read at (0, -60), above the centre.
        const float r = degrees * 3.14159265f / 180, cs = std::cos(r), sn = std::sin(r);
        // The turned text brought back upright, pixel by pixel against the upright one.
        double sumU = 0, sumT = 0, sumUU = 0, sumTT = 0, sumUT = 0;
        int n = 0;
        for (int sy = -15; sy <= 15; ++sy)
            for (int sx = -60; sx <= 60; ++sx) {
                const double u = At(340 + sx, 360 + sy).r;
                const double t =
                    red(940 + float(sx) * cs + float(sy) * sn, 360 - float(sx) * sn + float(sy) * cs);
                sumU += u, sumT += t, sumUU += u * u, sumTT += t * t, sumUT += u * t;
                ++n;
            }
        const double cov = sumUT - sumU * sumT / n;
        // The correlation of the two sets of brightness values. The sums are not divided by n,
        // since that factor cancels out. If the turned text were missing it would be 0 / 0, not a
        // number, and the comparison with 0.8 would fail.
        const double correlation = cov / std::sqrt((sumUU - sumU * sumU / n) * (sumTT - sumT * sumT / n));
        EXPECT_GT(correlation, 0.8) << degrees;  // about 0.85 outlined turned, 0.5 to 0.7 resampled
        // Correlation does not notice a text that is evenly fainter; the ratio of total brightness
        // does.
        EXPECT_NEAR(sumT / sumU, 1, 0.1) << degrees;
    }
}

TEST(SdlRendererFont, AMissingFontDrawsNoTextButEverythingElse) {
    auto renderer = SdlRenderer::CreateOffscreen("/nonexistent/font.ttf");
    ASSERT_NE(renderer, nullptr);
    Node root;
    Node* n = root.AddChild();
    n->size = {100, 100};
    n->Image().tint = Color{1, 0, 0, 1};
    n->Text().text = "still here";
    renderer->Draw(root, kBlack);
    auto frame = renderer->Capture();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->rgba[(size_t(360) * 1280 + 640) * 4], 255);
    // Text still has a width without a font, so code that lays out by it does not get 0.
    EXPECT_GT(renderer->MeasureText(n->Text(), 0).x, 0);
}

// A FIFO named as the font would block its opening until something writes to it: it is refused
// as unreadable instead. Should the opening block, the guard below ends it so the test fails.
TEST(SdlRendererFont, AFifoInPlaceOfTheFontIsRefusedWithoutWaiting) {
    // mkdtemp writes the chosen name over the X's, so this has to be an array and not a pointer to
    // a literal.
    char folder[] = "/tmp/fh_font_fifo_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/font.ttf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Starts before the other thread does, so that the complaint about the font is caught.
    testing::internal::CaptureStderr();
    // The opening runs on its own thread, because a block on this one could not be timed or ended.
    auto made = std::async(std::launch::async, [&] { return SdlRenderer::CreateOffscreen(fifo); });
    const bool waited = made.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
    if (waited) {
        // Opening for writing succeeds when a reader is waiting on the FIFO; closing at once gives
        // that reader the end of the file. Without it made.get() could wait without end.
        // O_NONBLOCK makes the open fail, instead of blocking here, when nothing is reading.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    auto renderer = made.get();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(waited);
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(log.find("cannot read the font"), std::string::npos) << log;
    std::remove(fifo.c_str());
    rmdir(folder);
}

// Runs only under the Xvfb test of CTest: windows smaller, larger and of another shape than the
// logical screen, each captured back at 1280 x 720 with things where the layout put them.
TEST(WindowedSdlRenderer, CaptureScalesTheWindowToTheLogicalScreen) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Half size, one and a half times, and a window 140 pixels too tall for the shape, which
    // leaves a bar of 70 above and below.
    for (auto [w, h] : {std::pair{640, 360}, {1920, 1080}, {1280, 860}}) {
        SDL_Window* window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, 0);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(sdl, 1280, 720);
        {
            // The inner scope ends the SdlRenderer before the SDL renderer it draws with is
            // destroyed.
            SdlRenderer renderer(sdl, kFont);
            Node root;
            Node* n = root.AddChild();
            n->position = {-300, 200};  // screen 290..390 x 130..190
            n->size = {100, 60};
            n->Image().tint = Color{1, 0, 0, 1};
            Node* label = root.AddChild();
            label->position = {200, -100};  // screen 690..990 x 430..490
            label->size = {300, 60};
            label->Text().text = "Five Hundred";
            renderer.Draw(root, kBlack);
            // Captured before Present, after which SDL no longer guarantees the back buffer's
            // contents.
            auto frame = renderer.Capture();
            renderer.Present();
            ASSERT_TRUE(frame.has_value());
            ASSERT_EQ(frame->width, 1280);
            ASSERT_EQ(frame->height, 720);
            auto at = [&](int x, int y) { return &frame->rgba[(size_t(y) * 1280 + x) * 4]; };
            EXPECT_GT(at(340, 160)[0], 200) << w << "x" << h;
            EXPECT_LT(at(340, 160)[1], 40) << w << "x" << h;
            EXPECT_LT(at(340 + 70, 160)[0], 40) << w << "x" << h;
            EXPECT_LT(at(340, 160 - 40)[0], 40) << w << "x" << h;
            int inside = 0, outside = 0;
            for (int y = 0; y < 720; ++y)
                for (int x = 600; x < 1280; ++x) {
                    bool in = x >= 690 && x < 990 && y >= 430 && y < 490;
                    (in ? inside : outside) += at(x, y)[0] > 100;
                }
            EXPECT_GT(inside, 100) << w << "x" << h;
            EXPECT_EQ(outside, 0) << w << "x" << h;
        }
        SDL_DestroyRenderer(sdl);
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace fh::test

namespace fh::test {

namespace {

// A still scene: a felt panel, a picture, labels and a rounded button.
struct DirtyScene {
    Node root{"root"};
    Node *panel, *picture, *label, *other, *button;
    DirtyScene() {
        panel = root.AddChild("panel");
        panel->size = {1000, 600};
        panel->Image().tint = Color{0.1f, 0.4f, 0.2f, 1};
        picture = panel->AddChild("picture");
        picture->position = {-300, 100};
        picture->size = {120, 170};
        // A gradient that SDL stretches as a blit (a filled picture has no stretched copy).
        std::vector<std::array<std::uint8_t, 4>> pixels;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 7; ++x)
                pixels.push_back({std::uint8_t(200 + x * 7), std::uint8_t(y * 25), 30, 255});
        picture->Image().picture = MakePicture(7, 9, pixels);
        picture->Image().fill = FillMethod::Horizontal;
        label = panel->AddChild("label");
        label->position = {200, 150};
        label->size = {200, 40};
        label->Text().text = "10";
        other = panel->AddChild("other");
        other->position = {-100, -200};
        other->size = {300, 50};
        other->Text().text = "Five Hundred";
        button = root.AddChild("button");
        button->position = {300, -150};
        button->size = {200, 70};
        // Partly transparent, so drawing it a second time over its own old pixels would give
        // another colour than one drawing from the background.
        button->Image().tint = Color{0.9f, 0.8f, 0.3f, 0.8f};
        button->Image().cornerRadius = 20;
        button->AddChild("caption")->Text().text = "Play";
        button->Children().back()->size = {200, 70};
    }
};

}  // namespace

// Every kind of change, drawn over the kept frame, looks as the same state drawn whole.
TEST(DirtyRects, EveryKindOfChangeLooksAsAWholeRedraw) {
    // Each change is applied to a new scene, so an entry must not count on an earlier one; its
    // name is for the failure message.
    const std::vector<std::pair<const char*, std::function<void(DirtyScene&)>>> changes = {
        {"moved", [](DirtyScene& s) { s.picture->position.x += 37; }},
        {"faded", [](DirtyScene& s) { s.button->OpacityGroup().alpha = 0.4f; }},
        {"turned", [](DirtyScene& s) { s.picture->rotation.z = 17; }},
        {"tilted", [](DirtyScene& s) { s.picture->rotation.y = 40; }},
        {"scaled",
         [](DirtyScene& s) {
             s.button->scale = {1.3f, 1.3f};
         }},
        {"text", [](DirtyScene& s) { s.label->Text().text = "11"; }},
        {"longer text", [](DirtyScene& s) { s.label->Text().text = "a much longer text than its box"; }},
        {"picture",
         [](DirtyScene& s) {
             s.picture->Image().picture = Solid(4, 4, {20, 20, 220, 255});
         }},
        {"tint",
         [](DirtyScene& s) {
             s.button->Image().tint = Color{0.2f, 0.3f, 0.9f, 1};
         }},
        {"fill",
         [](DirtyScene& s) {
             s.picture->Image().fill = FillMethod::Radial360;
             s.picture->Image().fillAmount = 0.3f;
         }},
        {"size",
         [](DirtyScene& s) {
             s.button->size = {260, 90};
         }},
        {"inactive", [](DirtyScene& s) { s.picture->active = false; }},
        // Across the rounded button's top side, one texel of its corner disc drawn long.
        {"on a rounded side",
         [](DirtyScene& s) {
             Node* n = s.root.AddChild();
             // The button covers screen x 840 to 1040 and y 475 to 545; this box covers y 473 to
             // 479 and so straddles its top side.
             n->position = {300, -116};
             n->size = {6, 6};
             n->Image().tint = Color{1, 1, 1, 1};
         }},
        {"over a stretched picture",
         [](DirtyScene& s) {
             Node* n = s.root.AddChild();
             n->position = {-303, 107};
             n->size = {5, 5};
             n->Image().tint = Color{1, 1, 1, 1};
         }},
        // Cuts through the rounded button's corner, a picture SDL stretches as a blit.
        {"by a rounded corner",
         [](DirtyScene& s) {
             Node* n = s.root.AddChild();
             n->position = {204, -118};
             n->size = {6, 6};
             n->Image().tint = Color{1, 1, 1, 1};
         }},
        {"appeared",
         [](DirtyScene& s) {
             Node* n = s.panel->AddChild();
             n->size = {80, 80};
             n->Image().tint = Color{1, 1, 1, 0.5f};
         }},
        {"went", [](DirtyScene& s) { s.other->Detach(); }},
        {"reordered", [](DirtyScene& s) { s.picture->SetAsLastSibling(); }},
        {"reparented", [](DirtyScene& s) { s.picture->SetParent(&s.root, true); }},
        {"overlap swapped",
         [](DirtyScene& s) {
             // Both are children of the panel, so index 0 puts the label behind the picture, which
             // now covers part of it.
             s.label->position = s.picture->position;
             s.label->SetSiblingIndex(0);
         }},
        {"particles",
         [](DirtyScene& s) {
             s.button->Particles().color = Color{1, 1, 1, 1};
             s.button->Particles().live.push_back({{30, 60}, {0, 0}, 0, 1, 0, 0, 24});
         }},
        {"text input",
         [](DirtyScene& s) {
             s.label->TextInput().text = "Ann";
             s.label->TextInput().focused = true;
         }},
    };
    // Both renderers live through all the changes, so the incremental one also has to move from
    // one changed scene to the next new one.
    auto incremental = SdlRenderer::CreateOffscreen(kFont);
    auto whole = SdlRenderer::CreateOffscreen(kFont);
    ASSERT_NE(incremental, nullptr);
    ASSERT_NE(whole, nullptr);
    whole->SetDirtyRects(false);
    for (const auto& [name, change] : changes) {
        DirtyScene scene;
        // The first draw brings the kept frame to the new scene and the second finds nothing to
        // do, so the area measured later comes from the change alone.
        incremental->Draw(scene.root, kBlack);
        incremental->Draw(scene.root, kBlack);
        EXPECT_EQ(incremental->LastDrawnArea(), 0) << name << ": nothing changed";
        change(scene);
        incremental->Draw(scene.root, kBlack);
        whole->Draw(scene.root, kBlack);
        EXPECT_GT(incremental->LastDrawnArea(), 0) << name;
        // Looking right is not enough: a renderer that drew everything again would pass the
        // comparison, so the area must stay below 60 percent of the screen.
        EXPECT_LT(incremental->LastDrawnArea(), 1280 * 720 * 0.6f) << name;
        auto a = incremental->Capture(), b = whole->Capture();
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->rgba == b->rgba) << name;
    }
}

// Sixty cards moving at once, in two hands far apart: two boxes, not one round both.
TEST(DirtyRects, TwoHandsOfManyMovingCardsAreRedrawnApartAndLikeWhole) {
    auto incremental = SdlRenderer::CreateOffscreen(kFont);
    auto whole = SdlRenderer::CreateOffscreen(kFont);
    ASSERT_TRUE(incremental && whole);
    whole->SetDirtyRects(false);
    Node root{"root"};
    Node* felt = root.AddChild("felt");
    felt->size = {1280, 720};
    felt->Image().tint = Color{0.05f, 0.35f, 0.2f, 1};
    std::vector<Node*> cards;
    for (int hand = 0; hand < 2; ++hand)
        for (int i = 0; i < 30; ++i) {  // 120 changed boxes in all, each hand's overlapping
            Node* card = root.AddChild("card");
            // The hands span layout x -565 to -359 and 355 to 561. After the move each needs about
            // 206 by 133 pixels, together near 55000 and below the limit of 138240; one box round
            // both would take 1126 * 133 = 149758 and fail.
            card->position = {(hand ? 400.f : -520.f) + float(i) * 4, -200};
            card->size = {90, 126};
            card->Image().tint = Color{0.9f, 0.9f - float(i) * 0.02f, 0.8f, 1};
            cards.push_back(card);
        }
    incremental->Draw(root, kBlack);
    for (Node* card : cards) card->position.y += 7;
    incremental->Draw(root, kBlack);
    whole->Draw(root, kBlack);
    EXPECT_EQ(incremental->LastDirtyRects().size(), 2u);
    EXPECT_LT(incremental->LastDrawnArea(), 0.15f * 1280 * 720);
    auto a = incremental->Capture(), b = whole->Capture();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->rgba == b->rgba);
}

// A countdown's tick redraws around its label only, and a screenshot still shows everything.
TEST(DirtyRects, AChangedLabelRedrawsOnlyAroundIt) {
    auto renderer = SdlRenderer::CreateOffscreen(kFont);
    ASSERT_NE(renderer, nullptr);
    DirtyScene scene;
    renderer->Draw(scene.root, kBlack);
    EXPECT_EQ(renderer->LastDrawnArea(), 1280 * 720) << "the first frame is whole";
    const Rect box = scene.label->ScreenRect();
    scene.label->Text().text = "9";
    renderer->Draw(scene.root, kBlack);
    ASSERT_EQ(renderer->LastDirtyRects().size(), 1u);
    const SDL_Rect r = renderer->LastDirtyRects().front();
    // Within the label's box, give or take the shadow and a rounding margin.
    EXPECT_GE(r.x, box.x - 6);
    EXPECT_GE(r.y, box.y - 6);
    EXPECT_LE(r.x + r.w, box.x + box.w + 6);
    EXPECT_LE(r.y + r.h, box.y + box.h + 6);
    // With a box of 200 by 40 the limit is 212 * 52 = 11024 pixels out of 921600.
    EXPECT_LE(renderer->LastDrawnArea(), (box.w + 12) * (box.h + 12));
    auto shot = renderer->Capture();
    ASSERT_TRUE(shot);
    // The picture, far from the label, is still on the screenshot.
    const Rect pic = scene.picture->ScreenRect();
    // The middle of the picture, where the gradient's red is between 200 and 242; 150 tells it
    // from the green felt.
    const std::uint8_t* p = &shot->rgba[(size_t(pic.y + pic.h / 2) * 1280 + size_t(pic.x + pic.w / 2)) * 4];
    EXPECT_GT(p[0], 150);
    // A new clear colour is a whole frame.
    renderer->Draw(scene.root, Color{0.2f, 0.2f, 0.2f, 1});
    EXPECT_EQ(renderer->LastDrawnArea(), 1280 * 720);
}

}  // namespace fh::test

namespace fh::test {

// Draws a scene, changes a label and moves a picture, draws again (in part) and compares that
// frame, presented, with the same state drawn whole.
void ExpectPartLikeWhole(SdlRenderer& renderer, const std::string& what) {
    DirtyScene scene;
    renderer.Draw(scene.root, kBlack);
    // The frame is presented before the change, because the part drawn next must land on what is
    // left after a present.
    renderer.Present();
    scene.label->Text().text = "9";
    scene.picture->position.x += 25;
    renderer.Draw(scene.root, kBlack);
    EXPECT_FALSE(renderer.LastDirtyRects().empty()) << what;
    EXPECT_LT(renderer.LastDrawnArea(), 0.6f * 1280 * 720) << what;
    renderer.Present();
    auto part = renderer.Capture();
    // Makes the renderer draw the same state whole; the empty list of rectangles below confirms
    // that it did.
    renderer.InvalidateAll();
    renderer.Draw(scene.root, kBlack);
    EXPECT_TRUE(renderer.LastDirtyRects().empty()) << what;
    renderer.Present();
    auto whole = renderer.Capture();
    ASSERT_TRUE(part && whole) << what;
    EXPECT_TRUE(part->rgba == whole->rgba) << what;
}

// Runs only under the Xvfb test of CTest: a software window keeps its surface between presents, so
// a frame drawn in part over it, at the logical size and scaled, looks as one drawn whole.
TEST(WindowedSdlRenderer, ASoftwareWindowDrawsInPartLikeWhole) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}}) {
        SDL_Window* window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_Renderer* sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        SDL_RenderSetLogicalSize(sdl, 1280, 720);
        {
            SdlRenderer renderer(sdl, kFont);
            ExpectPartLikeWhole(renderer, std::to_string(w) + "x" + std::to_string(h));
        }
        SDL_DestroyRenderer(sdl);
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace fh::test

namespace fh::test {

// An accelerated window's back buffer is undefined after a present: the frame drawn in part goes
// to the canvas, which keeps the previous one, and still looks as one drawn whole, letterboxed too.
TEST(WindowedSdlRenderer, AnAcceleratedWindowDrawsInPartOnItsCanvasLikeWhole) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    int driver = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        // The name is looked for at run time because the order of the drivers depends on how SDL
        // was built.
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl") driver = i;
    }
    // At 1000 by 700 the scale is 1000 / 1280 = 0.78125 and the picture 562.5 high, which leaves
    // bars above and below.
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {1000, 700}}) {
        SDL_Window* window = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // Passing -1 on would let SDL take another driver, so with no OpenGL found the renderer
        // stays null and the test is skipped.
        SDL_Renderer* sdl =
            driver >= 0 ? SDL_CreateRenderer(window, driver, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!sdl) {
            // GTEST_SKIP returns from the test, so the window and the subsystem are given back
            // first.
            SDL_DestroyWindow(window);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            GTEST_SKIP() << "no OpenGL renderer here";
        }
        SDL_RenderSetLogicalSize(sdl, 1280, 720);
        {
            SdlRenderer renderer(sdl, kFont);
            ExpectPartLikeWhole(renderer, std::to_string(w) + "x" + std::to_string(h));
            EXPECT_TRUE(renderer.DrawsOnCanvas());
        }
        SDL_DestroyRenderer(sdl);
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace fh::test
