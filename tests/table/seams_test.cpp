// The table drawn at window sizes whose scale is no whole number shows no seams: no thin dark line
// through a button, a panel, a frame or a bid label where scaled pieces fail to meet.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/image_codec.h"
#include "platform/sdl/sdl_renderer.h"
#include "table/table_fixture.h"

namespace fh::test {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

int Luma(const std::uint8_t* p) {
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
}

// For each pixel of a w x h frame, the darkest pixel of the 1280 x 720 frame in the area it shows
// (and three pixels around): a scaled frame darker than that has lost what was there.
std::vector<int> DarkestBelow(const PixelData& full, int w, int h) {
    std::vector<int> out(std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int x0 = std::max(0, x * full.width / w - 3),
                      x1 = std::min(full.width, (x + 1) * full.width / w + 3);
            const int y0 = std::max(0, y * full.height / h - 3),
                      y1 = std::min(full.height, (y + 1) * full.height / h + 3);
            int darkest = 255;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    darkest = std::min(darkest, Luma(&full.rgba[std::size_t((sy * full.width + sx) * 4)]));
            out[std::size_t(y * w + x)] = darkest;
        }
    return out;
}

// A seam: a straight run of pixels one pixel thick, each darker than both its neighbours across the
// run and darker than anything the whole frame shows there (where pieces drawn side by side fail
// to meet and let what is below show through). The first found, as text, or empty.
std::string FindSeam(const PixelData& scaled, const PixelData& full, const std::vector<Rect>& skip,
                     int run = 12) {
    const int w = scaled.width, h = scaled.height;
    const float k = float(w) / float(full.width);
    const std::vector<int> darkest = DarkestBelow(full, w, h);
    auto at = [&](int x, int y) { return Luma(&scaled.rgba[std::size_t(y * w + x) * 4]); };
    auto seam = [&](int x, int y, int dx, int dy) {
        for (const Rect& r : skip)
            if (float(x) >= r.x * k && float(x) < (r.x + r.w) * k && float(y) >= r.y * k &&
                float(y) < (r.y + r.h) * k)
                return false;
        const int c = at(x, y);
        return c + 20 < std::min(at(x - dx, y - dy), at(x + dx, y + dy)) &&
               c + 45 < darkest[std::size_t(y * w + x)];
    };
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 0, length = 0; x < w; ++x)
            if ((length = seam(x, y, 0, 1) ? length + 1 : 0) >= run)
                return "a row at y " + std::to_string(y) + " ending at x " + std::to_string(x);
    for (int x = 1; x + 1 < w; ++x)
        for (int y = 0, length = 0; y < h; ++y)
            if ((length = seam(x, y, 1, 0) ? length + 1 : 0) >= run)
                return "a column at x " + std::to_string(x) + " ending at y " + std::to_string(y);
    return {};
}

}  // namespace

class SeamsTest : public TableTest {};

TEST_F(SeamsTest, TheTableAtFiveWindowSizesHasNoSeamLine) {
    SeatTable();
    // The auction: the bid box with its labels over the table, every kind of piece on screen.
    ASSERT_TRUE(AdvanceUntil([] { return BidSelection::Inst != nullptr; }, 60));
    Advance(1);
    auto Render = [&](int w, int h) {
        auto renderer = SdlRenderer::CreateOffscreen(kFont, w, h);
        EXPECT_NE(renderer, nullptr);
        if (!renderer) return PixelData{};
        services.renderer = renderer.get();
        runtime->RequestRedraw();
        renderer->Draw(runtime->Root(), runtime->clearColor);
        // The output's own pixels (Capture() gives the logical screen, scaled back).
        std::optional<PixelData> pixels = PixelData{w, h, std::vector<std::uint8_t>(std::size_t(w * h * 4))};
        if (SDL_RenderReadPixels(renderer->Handle(), nullptr, SDL_PIXELFORMAT_ABGR8888, pixels->rgba.data(),
                                 w * 4) != 0)
            pixels.reset();
        services.renderer = nullptr;
        if (const char* keep = std::getenv("FH_SEAM_SHOTS"); keep && pixels) {
            if (auto png = EncodePng(*pixels))
                WriteFileAtomic(
                    std::string(keep) + "/table_" + std::to_string(w) + "x" + std::to_string(h) + ".png",
                    *png);
        }
        return pixels ? *pixels : PixelData{};
    };
    const PixelData full = Render(1280, 720);
    // The card faces are pictures with fine lines of their own, scaled from their own size: not
    // pieces that meet.
    std::vector<Rect> cards;
    VisitDrawOrder(runtime->Root(), [&](const Node& n) {
        if (n.ActiveInHierarchy() && n.Name().rfind("card_", 0) == 0) cards.push_back(n.ScreenRect());
    });
    ASSERT_FALSE(cards.empty());
    ASSERT_EQ(full.width, 1280);
    const struct { int w, h; } sizes[] = {{960, 540}, {1000, 600}, {1152, 648}, {800, 700}, {800, 450}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const PixelData scaled = Render(size.w, size.h);
        ASSERT_EQ(scaled.width, size.w);
        EXPECT_EQ(FindSeam(scaled, full, cards), "");
    }
}

}  // namespace fh::test
