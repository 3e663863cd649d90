// A seat display: its turn halo stays on the table and off its name; outside data fits its plate.
#include "table/player_rend.h"

#include <gtest/gtest.h>

#include "../platform/runtime_fixture.h"
#include "screens/fit_text.h"
#include "table/table_look.h"

namespace fh::test {

namespace {
bool Overlap(Rect a, Rect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// The felt's rim, below the table's header bar (as the table scene builds them), in screen units.
const Rect kUnderHeader{640 - 634, 360 - 312, 2 * 634, 312 + 357};
bool Inside(Rect r, Rect in) {
    return r.x >= in.x && r.y >= in.y && r.x + r.w <= in.x + in.w && r.y + r.h <= in.y + in.h;
}
}  // namespace

class PlayerRendTest : public RuntimeTest {
protected:
    PlayerRend& Seat(int seat) {
        PlayerRend* rend = scene->AddChild<PlayerRend>(seat);
        rend->position = table::kSeatAt[std::size_t(seat)];
        return *rend;
    }
};

TEST_F(PlayerRendTest, TheTurnHaloStaysOnTheTableAndOffTheName) {
    for (int seat = 0; seat < 4; ++seat) {
        PlayerRend& rend = Seat(seat);
        rend.SetGlow(true);
        const Rect halo = rend.glowObj->ScreenRect();
        EXPECT_TRUE(Inside(halo, kUnderHeader)) << seat;
        // The white name never lies on the white halo: name and chips sit on a dark plate drawn over it.
        const Node* plate = rend.Child("namePlate");
        ASSERT_NE(plate, nullptr);
        EXPECT_GT(plate->SiblingIndex(), rend.glowObj->SiblingIndex()) << seat;
        EXPECT_LT(plate->SiblingIndex(), rend.NameText->SiblingIndex()) << seat;
        EXPECT_GE(plate->image()->tint.a, 0.8f) << seat;
        for (const Node* label : {rend.NameText, rend.coinText}) {
            const Rect r = label->ScreenRect();
            if (Overlap(r, halo)) {
                EXPECT_TRUE(Inside(r, plate->ScreenRect())) << seat << " " << label->Name();
            }
        }
        // The halo stays around the picture's frame, clear of most of the plate.
        EXPECT_LT(halo.y + halo.h, plate->ScreenRect().y + plate->ScreenRect().h / 2) << seat;
        // Nor is the name cut at the table's edge.
        EXPECT_TRUE(Inside(rend.NameText->ScreenRect(), kUnderHeader)) << seat;
        EXPECT_TRUE(Inside(rend.coinText->ScreenRect(), kUnderHeader)) << seat;
    }
}

TEST_F(PlayerRendTest, ALongRobotNameAndAHugeBalanceFitTheirPlate) {
    TablePlayerUIInfo info;
    info.info->username = "Bartholomew Featherstonehaugh-Cholmondeley";
    info.info->chip = 1e18;
    PlayerRend& rend = Seat(1);
    rend.SetData(info);
    for (Node* label : {rend.NameText, rend.coinText}) {
        EXPECT_LE(TextWidth(label->Text()), label->size.x) << label->Name();
        EXPECT_FALSE(label->Text().text.empty()) << label->Name();
    }
    EXPECT_EQ(rend.NameText->Text().text.rfind("Bartholomew", 0), 0u) << rend.NameText->Text().text;
}

}  // namespace fh::test
