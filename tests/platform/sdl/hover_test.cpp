// The button under the mouse is drawn a little lighter; one that cannot be pressed is not, and the
// tint goes with the mouse (redrawn by the dirty rectangles as any other change).
#include <gtest/gtest.h>

#include "platform/node.h"
#include "platform/sdl/sdl_renderer.h"

namespace fh {

namespace {
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int RedAt(SdlRenderer& renderer, const Node& root, int x, int y) {
    renderer.Draw(root, Color{0, 0, 0, 1});
    auto frame = renderer.Capture();
    EXPECT_TRUE(frame);
    return frame ? frame->rgba[std::size_t((y * frame->width + x) * 4)] : -1;
}
}  // namespace

TEST(Hover, TheButtonUnderTheMouseIsTintedLightAndOnlyWhilePressable) {
    auto renderer = SdlRenderer::CreateOffscreen(kFont);
    ASSERT_NE(renderer, nullptr);
    Node root{"root"};
    Node* button = root.AddChild("button");
    button->size = {200, 80};
    button->Image().tint = Color{0.5f, 0.2f, 0.2f, 1};
    button->Button().interactable = true;
    Node* other = root.AddChild("other");
    other->position = {0, 200};
    other->size = {200, 80};
    other->Image().tint = Color{0.5f, 0.2f, 0.2f, 1};

    const int plain = RedAt(*renderer, root, 640, 360);
    renderer->SetHovered(button);
    const int hovered = RedAt(*renderer, root, 640, 360);
    EXPECT_GT(hovered, plain + 10) << "lighter under the mouse";
    EXPECT_EQ(RedAt(*renderer, root, 640, 160), plain) << "the other node keeps its colour";
    button->Button().interactable = false;
    EXPECT_LT(RedAt(*renderer, root, 640, 360), plain) << "greyed, not tinted, when it cannot be pressed";
    button->Button().interactable = true;
    renderer->SetHovered(nullptr);
    EXPECT_EQ(RedAt(*renderer, root, 640, 360), plain) << "the tint leaves with the mouse";
}

}  // namespace fh
