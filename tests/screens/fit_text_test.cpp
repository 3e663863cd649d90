// Outside data in a box of our own: shrunk to a floor, then cut with "…", measured by the renderer.
#include "screens/fit_text.h"

#include <gtest/gtest.h>

#include <string>

#include "../platform/runtime_fixture.h"
#include "platform/renderer.h"

namespace fh::test {
namespace {

// Every code point is half the text size wide, so the expected cuts can be counted.
class CountingRenderer : public Renderer {
public:
    void Draw(const Node&, Color) override {}
    void Present() override {}
    std::optional<PixelData> Capture() override { return std::nullopt; }
    Vec2 MeasureText(const TextPart& text, float) override {
        ++measures;
        float codePoints = 0;
        for (char c : text.text) codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return {codePoints * text.size * 0.5f, text.size};
    }
    int measures = 0;
};

class FitTextTest : public RuntimeTest {
protected:
    FitTextTest() { services.renderer = &renderer; }
    Node& Label(float width) {
        Node* label = scene->AddChild("label");
        label->size = {width, 30};
        return *label;
    }
    CountingRenderer renderer;
};

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST_F(FitTextTest, ATextShrinksToItsBoxThenIsCutAtTheFloor) {
    struct Case {
        const char* what;
        std::string text;
        float size;         // expected
        std::string shown;  // expected
    };
    // A box 100 wide, text of 20 shrinking to 10: 10 code points fit at 20, 20 at the floor.
    const Case cases[] = {
        {"fits as it is", "Ann", 20, "Ann"},
        {"exactly the box", Repeat("a", 10), 20, Repeat("a", 10)},
        {"shrinks, whole", Repeat("b", 15), 13, Repeat("b", 15)},
        {"at the floor, whole", Repeat("c", 20), 10, Repeat("c", 20)},
        {"cut at the floor", Repeat("d", 40), 10, Repeat("d", 19) + "…"},
        {"cut between code points", Repeat("Å", 30), 10, Repeat("Å", 19) + "…"},
        {"no space before the ellipsis", Repeat("e", 18) + " Longname", 10, Repeat("e", 18) + "…"},
        {"nothing to show", "", 20, ""},
    };
    for (const Case& c : cases) {
        Node& label = Label(100);
        SetFittedText(label, c.text, {20, 10});
        EXPECT_EQ(label.Text().text, c.shown) << c.what;
        EXPECT_FLOAT_EQ(label.Text().size, c.size) << c.what;
        EXPECT_LE(renderer.MeasureText(label.Text(), 0).x, 100) << c.what;
        EXPECT_FALSE(label.Text().wrap) << c.what;
    }
}

TEST_F(FitTextTest, ALaterShortTextGoesBackToTheFullSize) {
    // A chip counter: a long amount shrinks it, a short one after it is drawn at full size again.
    Node& label = Label(100);
    SetFittedText(label, Repeat("9", 40), {20, 10});
    ASSERT_FLOAT_EQ(label.Text().size, 10);
    SetFittedText(label, "500", {20, 10});
    EXPECT_EQ(label.Text().text, "500");
    EXPECT_FLOAT_EQ(label.Text().size, 20);
}

TEST_F(FitTextTest, ABoxTooNarrowForTheEllipsisShowsNothing) {
    Node& label = Label(4);
    SetFittedText(label, "Ann", {20, 10});
    EXPECT_EQ(label.Text().text, "");
}

TEST_F(FitTextTest, AFittedLabelIsMeasuredByTheRenderer) {
    Node* label = AddFittedLabel(*scene, "name", Repeat("f", 40), {20, 10}, {0, 0}, {100, 30});
    EXPECT_GT(renderer.measures, 0);
    EXPECT_EQ(label->Text().text, Repeat("f", 19) + "…");
}

TEST(FitTextWithoutScreen, AnEstimateStillKeepsTheTextInItsBox) {
    Node label;
    label.size = {100, 30};
    SetFittedText(label, Repeat("g", 40), {20, 10});
    EXPECT_LE(TextWidth(label.Text()), 100);
    EXPECT_NE(label.Text().text.find("…"), std::string::npos);
}

}  // namespace
}  // namespace fh::test
