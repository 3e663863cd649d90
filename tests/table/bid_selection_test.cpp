// The bid box on its own: what it offers above the highest bid, and its single choice.
#include "table/bid_selection.h"

#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "../platform/runtime_fixture.h"
#include "table/player_rend.h"
#include "table/round_history.h"
#include "table/table_look.h"

namespace fh::test {

class BidBoxTest : public RuntimeTest {
protected:
    BidSelection* Open(int highest) {
        return scene->AddChild<BidSelection>(highest, "", [this](int bid) { chosen.push_back(bid); });
    }
    std::vector<int> chosen;
};

TEST_F(BidBoxTest, OnlyHigherBidsAreOfferedAndMisereOnlyUntilOneIsBid) {
    struct Case {
        int highest;
        std::vector<int> offered;
        bool misere;
    };
    const Case cases[] = {
        {-1, {}, true},  // filled below: all 25
        {19, {20, 21, 22, 23, 24}, true},
        {24, {}, true},
        {25, {}, false},
        {26, {}, false},
    };
    for (Case c : cases) {
        if (c.highest == -1)
            for (int i = 0; i < 25; ++i) c.offered.push_back(i);
        BidSelection* box = Open(c.highest);
        EXPECT_EQ(box->Offered(), c.offered) << c.highest;
        EXPECT_EQ(box->MisereAllowed(), c.misere) << c.highest;
        EXPECT_EQ(box->misereBtn->Button().interactable, c.misere) << c.highest;
        box->Destroy();
        Advance(0.1);
    }
}

TEST_F(BidBoxTest, TakesOneChoiceEvenWhenTappedAgainWhileClosing) {
    BidSelection* box = Open(3);
    Advance(0.4);
    box->OnClickBid(2);  // not offered: nothing
    EXPECT_TRUE(chosen.empty());
    box->OnClickBtn("misere");
    EXPECT_TRUE(box->misereBtnOption->active);
    box->OnClickBtn("bg");
    EXPECT_FALSE(box->misereBtnOption->active);
    box->OnClickBid(7);
    box->OnClickBid(9);
    box->OnClickBtn("pass");
    box->OnClickBtn("playOpenMisere");
    EXPECT_EQ(chosen, std::vector<int>{7});
    EXPECT_EQ(BidSelection::Inst, nullptr);  // closing: no longer the open box
    Advance(0.5);
    EXPECT_TRUE(scene->Children().empty());
}

TEST_F(BidBoxTest, MisereChoicesGiveTheirIndexes) {
    for (auto [id, bid] :
         {std::pair{"playMisere", 25}, std::pair{"playOpenMisere", 26}, std::pair{"pass", -1}}) {
        chosen.clear();
        BidSelection* box = Open(-1);
        if (bid > 0) box->OnClickBtn("misere");
        box->OnClickBtn(id);
        EXPECT_EQ(chosen, std::vector<int>{bid}) << id;
        Advance(0.5);
    }
}

bool Overlap(Rect a, Rect b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(BidBoxTest, EverySeatAndItsBidStayInSightWhileTheBoxIsOpen) {
    std::array<PlayerRend*, 4> seats{};
    for (int seat = 0; seat < 4; ++seat) {
        seats[std::size_t(seat)] = scene->AddChild<PlayerRend>(seat);
        seats[std::size_t(seat)]->position = table::kSeatAt[std::size_t(seat)];
    }
    BidSelection* box = Open(3);
    Advance(0.4);
    const Rect panel = box->Child("_rect")->ScreenRect();
    for (PlayerRend* rend : seats) {
        // Whichever of its labels the seat shows, with its picture, name and chips.
        const std::pair<const char*, Node*> parts[] = {
            {"picture", rend->profileImage}, {"name", rend->NameText},
            {"chips", rend->coinText},       {"bid", rend->selectedBidImage},
            {"pass", rend->passMsg},         {"misère", rend->miseres},
            {"halo", rend->glowObj},         {"bid counter", rend->BidHandCount->Parent()}};
        for (auto [what, node] : parts)
            EXPECT_FALSE(Overlap(node->ScreenRect(), panel)) << rend->seat << " " << what;
    }
    // The user's hand, under the box, stays in sight too.
    const float handTop = table::kHandAt[0].y + table::kUserCardSize.y * table::kUserHandScale / 2;
    EXPECT_GT(LayoutToScreen({0, handTop}).y, panel.y + panel.h);
}

TEST_F(BidBoxTest, AnOpenTrickHistoryClosesBeforeTheBoxOpens) {
    RoundHistory* history = scene->AddChild<RoundHistory>();
    history->OpenPopup();
    Advance(0.5);
    ASSERT_TRUE(history->IsOpen());
    Open(-1);
    EXPECT_TRUE(history->IsClosing());
    Advance(0.5);
    EXPECT_FALSE(history->IsOpen());
    EXPECT_EQ(runtime->ScreenNames(), std::vector<std::string>{"BidSelection"});
}

// The number keys: 6 to 9 and 0 go to the row of that many tricks, 1 to 5 bid that row's columns.
TEST_F(BidBoxTest, NumberKeysBidAsTheBidIsSaid) {
    struct Case {
        int highest;
        std::string keys;
        std::vector<int> chosen;
        const char* focus;  // after the keys, when nothing was chosen
    };
    const Case cases[] = {
        {-1, "75", {9}, ""},       // seven no trumps
        {-1, "1", {0}, ""},        // the row of the focus: the box opens on its lowest bid
        {-1, "03", {22}, ""},      // ten of the third column
        {-1, "896", {}, "bid_0"},  // rows only: the focus moves, nothing is bid
        {7, "71", {}, "bid_8"},    // a bid the box does not offer
        {7, "4", {8}, ""},         // the lowest row open is the sevens
        {7, "6", {}, "bid_8"},     // no six is open: the focus stays on the first bid
        {24, "05", {}, "pass"},    // nothing left to bid
    };
    for (const Case& c : cases) {
        chosen.clear();
        BidSelection* box = Open(c.highest);
        Advance(0.4);  // grown: a tap reaches its buttons
        for (char k : c.keys) DeliverKey(*runtime, KeyStroke{Key::Digit, k - '0'});
        EXPECT_EQ(chosen, c.chosen) << c.highest << " " << c.keys;
        Node* focused = runtime->Keys().Focused();
        if (c.chosen.empty()) {
            EXPECT_EQ(focused ? focused->Name() : "", c.focus) << c.highest << " " << c.keys;
        }
        if (!box->Chosen()) box->OnClickBtn("pass");
        Advance(0.5);
    }
    // The misère choices cover the grid: the number keys reach nothing under them.
    chosen.clear();
    BidSelection* box = Open(-1);
    Advance(0.4);
    box->OnClickBtn("misere");
    DeliverKey(*runtime, KeyStroke{Key::Digit, 1});
    EXPECT_TRUE(chosen.empty());
}

}  // namespace fh::test
