// Frames drawn by redrawing only what changed look exactly like frames drawn whole, through a
// whole hand on autoplay: the deal, the auction, every trick and the score card.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/keyboard.h"
#include "platform/sdl/sdl_renderer.h"
#include "table/bid_selection.h"
#include "table/table_automation.h"
#include "table/table_fixture.h"

namespace fh::test {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The first differing pixel, or -1.
long FirstDifference(const PixelData& a, const PixelData& b) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 0;
    if (std::memcmp(a.rgba.data(), b.rgba.data(), a.rgba.size()) == 0) return -1;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (a.rgba[i] != b.rgba[i]) return long(i / 4);
    return -1;
}

}  // namespace

class DirtyFramesTest : public TableTest {
protected:
    void SetUp() override {
        incremental = SdlRenderer::CreateOffscreen(kFont);
        whole = SdlRenderer::CreateOffscreen(kFont);
        ASSERT_NE(incremental, nullptr);
        ASSERT_NE(whole, nullptr);
        whole->SetDirtyRects(false);
        services.renderer = incremental.get();
    }
    void TearDown() override { services.renderer = nullptr; }

    // Draws the frame both ways when something changed, as the window host does; when they differ,
    // fails with the first differing pixel, the rectangles redrawn and the nodes under that pixel.
    ::testing::AssertionResult DrawBoth() {
        if (!runtime->NeedsRedraw()) return ::testing::AssertionSuccess();
        incremental->Draw(runtime->Root(), runtime->clearColor);
        whole->Draw(runtime->Root(), runtime->clearColor);
        runtime->MarkDrawn();
        ++frames;
        if (incremental->LastDirtyRects().size() > 0) ++partial;
        auto a = incremental->Capture(), b = whole->Capture();
        if (!a || !b) return ::testing::AssertionFailure() << "no capture";
        const long at = FirstDifference(*a, *b);
        if (at < 0) return ::testing::AssertionSuccess();
        const std::uint8_t *pa = &a->rgba[size_t(at) * 4], *pb = &b->rgba[size_t(at) * 4];
        auto failure = ::testing::AssertionFailure();
        failure << "frame " << frames << " differs at (" << at % 1280 << ", " << at / 1280
                << "): " << int(pa[0]) << "," << int(pa[1]) << "," << int(pa[2]) << " against " << int(pb[0])
                << "," << int(pb[1]) << "," << int(pb[2]) << "; redrawn:";
        for (const SDL_Rect& r : incremental->LastDirtyRects())
            failure << " " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        VisitDrawOrder(runtime->Root(), [&](const Node& n) {
            if (n.ActiveInHierarchy() && n.ScreenRect().Contains({float(at % 1280), float(at / 1280)}))
                failure << "\n  under it: " << n.Path();
        });
        return failure;
    }

    std::unique_ptr<SdlRenderer> incremental, whole;
    int frames = 0, partial = 0;
};

TEST_F(DirtyFramesTest, EveryFrameOfAnAutoplayedHandEqualsAWholeRedraw) {
    SeatTable();
    SetAutoplay(true);
    // Frames of a tenth of a second: every tween and fade is caught part way, as on screen.
    bool handDone = false;
    for (int i = 0; i < 3000 && !handDone; ++i) {
        runtime->Step(0.1);
        ASSERT_TRUE(DrawBoth());
        handDone = ScoreCardOpen();
    }
    ASSERT_TRUE(handDone) << "the hand did not end";
    for (int i = 0; i < 30; ++i) {  // the score card opening
        runtime->Step(0.1);
        ASSERT_TRUE(DrawBoth());
    }
    SetAutoplay(false);
    // The deal and the tricks move cards over much of the table; still, many frames are partial.
    EXPECT_GT(partial, frames / 5) << partial << " of " << frames;
}

// The focus ring moving over the table and the bid box, and going with a pointer press, is
// redrawn where it was and where it goes.
TEST_F(DirtyFramesTest, TheFocusRingMovingEqualsAWholeRedraw) {
    SeatTable();
    const Key cycle[] = {Key::Tab, Key::Right, Key::Down, Key::Left, Key::Up, Key::ShiftTab, Key::Tab};
    int shown = 0;
    for (int i = 0; i < 240; ++i) {
        if (i % 3 == 0) DeliverKey(*runtime, KeyStroke{cycle[(i / 3) % std::size(cycle)]});
        if (i == 199) runtime->GetInput().PointerDown(LayoutToScreen({600, -340}));  // on the frame
        if (i == 200) runtime->GetInput().PointerUp(LayoutToScreen({600, -340}));
        runtime->Step(0.1);
        ASSERT_TRUE(DrawBoth());
        const bool ring = runtime->Keys().Ring() && runtime->Keys().Ring()->ActiveInHierarchy();
        if (ring) ++shown;
        if (i == 200) {
            EXPECT_FALSE(ring) << "the pointer took the ring away";
        }
    }
    EXPECT_GT(shown, 100);
    EXPECT_NE(BidSelection::Inst, nullptr) << "the keys moved over the bid box too";
}

}  // namespace fh::test
