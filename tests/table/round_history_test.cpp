// The round history panel: opening, paging by swipe and buttons, and the strip position.
#include "table/round_history.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../platform/runtime_fixture.h"

namespace fh::test {

// Puts the panel alone in a scene, with no table around it. Tricks go in through addRoundCard,
// swipes through the runtime's real input, and the results are read from the panel's own fields.
class RoundHistoryTest : public RuntimeTest {
protected:
    RoundHistoryTest() { history = scene->AddChild<RoundHistory>(); }

    // Trick i is led by seat i % 4 and its cards follow in seat order. The first trick is F 5, 6,
    // 7, 8 from seats 0 to 3; the second is F 6 to 9 starting at seat 1. A second call starts
    // again from the same cards.
    void AddTricks(int n) {
        for (int i = 0; i < n; ++i) {
            std::vector<CARD> trick;
            for (int seat = 0; seat < 4; ++seat) {
                CARD c = MakeCard(CardType::F, 5 + i % 5 + seat);
                c._deckindex = std::int8_t((seat + i) % 4);
                trick.push_back(c);
            }
            history->addRoundCard(trick, trick[0]._deckindex);
        }
    }
    void Open() {
        // The slide takes time, so the wait lets the panel come to rest before a test swipes or
        // reads it.
        history->OpenPopup();
        Advance(0.5);
    }
    // Touch-down and touch-up across the screen's middle, `dx` screen units apart.
    void Swipe(float dx) {
        runtime->GetInput().PointerDown({640, 360});
        runtime->GetInput().PointerMove({640 + dx / 2, 360});
        runtime->GetInput().PointerUp({640 + dx, 360});
        Advance(0.3);
    }
    std::string PageText() { return history->roundText->Text().text; }

    RoundHistory* history = nullptr;
};

TEST_F(RoundHistoryTest, OpensOnPageOneSlidingInFromTheRight) {
    history->OpenPopup();
    EXPECT_EQ(history->_rect->position.x, 700);
    EXPECT_TRUE(history->scrollView->active);
    Advance(0.45);
    EXPECT_NEAR(history->_rect->position.x, 0, 1e-3);
    EXPECT_EQ(PageText(), "1");
    // noOfPage is the index of the last page, not a count: -1 with no trick, 0 with one.
    EXPECT_EQ(history->noOfPage, -1);
    // With no page nothing turns.
    Swipe(-200);
    history->OnBtnClick("next");
    EXPECT_EQ(history->page, 0);
    EXPECT_EQ(PageText(), "1");
}

TEST_F(RoundHistoryTest, ThePageLineShowsOnlyOnceThereIsATrick) {
    // Before the first trick the panel says so, with no "Trick 1 of 1" beside it.
    struct Case {
        int tricks;
        bool pageLine;
        const char* count;
    };
    const Case cases[] = {{0, false, ""}, {1, true, "of 1"}, {3, true, "of 3"}};
    for (const Case& c : cases) {
        // The cases share one panel, so each must first drop the tricks of the case before.
        history->Reset();
        AddTricks(c.tricks);
        Open();
        // Asks about the whole chain of parents, since a node can be active itself and still be
        // hidden by one above it.
        for (Node* n : {history->_rect->Child("trickWord"), history->roundText, history->pageCountText})
            EXPECT_EQ(n->ActiveInHierarchy(), c.pageLine) << c.tricks << " " << n->Name();
        EXPECT_EQ(history->emptyText->ActiveInHierarchy(), !c.pageLine) << c.tricks;
        if (c.pageLine) {
            EXPECT_EQ(history->pageCountText->Text().text, c.count) << c.tricks;
        }
        EXPECT_EQ(PageText(), "1") << c.tricks;
    }
}

TEST_F(RoundHistoryTest, ResetHidesThePageLineAgain) {
    AddTricks(2);
    Open();
    history->Reset();
    EXPECT_FALSE(history->pageCountText->ActiveInHierarchy());
    EXPECT_TRUE(history->emptyText->ActiveInHierarchy());
}

TEST_F(RoundHistoryTest, OneMappingFromPageToStripAndNoDivisionByZero) {
    // The strip runs from 0 to 1 as page / last page. A last page of 0 or -1 has nothing to divide
    // by and gives 0.
    EXPECT_EQ(RoundHistory::StripValue(0, -1), 0);
    EXPECT_EQ(RoundHistory::StripValue(0, 0), 0);
    EXPECT_EQ(RoundHistory::StripValue(1, 2), 0.5f);
    EXPECT_EQ(RoundHistory::StripValue(3, 3), 1);

    AddTricks(1);
    Open();
    EXPECT_EQ(history->noOfPage, 0);
    EXPECT_FALSE(std::isnan(history->sb));
    EXPECT_EQ(history->sb, 0);
    history->OnBtnClick("back");
    Advance(0.4);

    // Reopened on the third of five pages, the strip stands at 2 / 4, not at the page index.
    AddTricks(4);
    // Opening keeps the page it finds. Five tricks make the last index 4, so page 2 stands at 0.5.
    history->page = 2;
    Open();
    EXPECT_EQ(PageText(), "3");
    EXPECT_FLOAT_EQ(history->sb, 0.5f);
}

// Walks three pages, indexes 0 to 2, to both ends. A swipe must exceed 50 to count, and a step
// past either end leaves the page as it was.
TEST_F(RoundHistoryTest, SwipesOfMoreThan50TurnPagesAndButtonsStopAtTheEnds) {
    AddTricks(3);
    Open();
    Swipe(-50);  // exactly 50: nothing
    EXPECT_EQ(history->page, 0);
    history->OnBtnClick("pre");  // on page 0: nothing
    EXPECT_EQ(history->page, 0);
    Swipe(-51);
    EXPECT_EQ(history->page, 1);
    EXPECT_EQ(PageText(), "2");
    EXPECT_FLOAT_EQ(history->sb, 0.5f);
    history->OnBtnClick("next");
    Advance(0.3);
    EXPECT_EQ(history->page, 2);
    EXPECT_FLOAT_EQ(history->sb, 1.f);
    history->OnBtnClick("next");  // past the last page: nothing
    Swipe(-300);
    EXPECT_EQ(history->page, 2);
    Swipe(120);
    EXPECT_EQ(history->page, 1);
}

// Covers both closed states: never opened, and closed again by "back".
TEST_F(RoundHistoryTest, SwipesCountOnlyWhileThePanelIsOpen) {
    AddTricks(3);
    Swipe(-200);  // closed: the table's own swipes are not the history's
    EXPECT_EQ(history->page, 0);
    Open();
    history->OnBtnClick("back");
    Advance(0.4);
    EXPECT_FALSE(history->scrollView->active);
    Swipe(-200);
    EXPECT_EQ(history->page, 0);
}

TEST_F(RoundHistoryTest, TrickCardsSitWhereTheirSeatsPlayedAndTakeNoInput) {
    AddTricks(2);
    Open();
    ASSERT_EQ(history->roundRendList.size(), 2u);
    int cards = 0;
    for (const auto& child : history->roundRendList[0]->cardContainer->Children()) {
        // rfind with position 0 tests for a prefix, so other children of the container are not
        // counted as cards.
        if (child->Name().rfind("hist_", 0) != 0) continue;
        ++cards;
        EXPECT_FALSE(child->TakesInput());
    }
    EXPECT_EQ(cards, 4);
    for (Node* n : runtime->GetInput().InteractiveNodes())
        EXPECT_EQ(n->Name().rfind("hist_", 0), std::string::npos);
    // The seat-1 card of the first trick lies at seat 1's anchor, turned.
    for (const auto& child : history->roundRendList[0]->cardContainer->Children())
        if (child->Name() == "hist_F_6") {
            // In the first trick seat 1 plays 5 + 0 + 1 = 6, hence the name hist_F_6.
            EXPECT_EQ(child->position, HistoryRendScript::fourCardThrowRef[1].position);
            EXPECT_EQ(child->rotation.z, 90);
        }

    // Reset must restore the page index and its text along with the list, or the next game would
    // open on a page that no longer exists.
    history->Reset();
    Advance(0.1);
    EXPECT_TRUE(history->roundRendList.empty());
    EXPECT_EQ(history->noOfPage, -1);
    EXPECT_EQ(history->page, 0);
    EXPECT_EQ(PageText(), "1");
}

}  // namespace fh::test
