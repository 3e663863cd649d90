// The card engine on screen: the user's taps, swipes and choices, driven through the input path on
// a fixed deal.
#include "table/card_distribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/helpers.h"
#include "engine/bid.h"
#include "robots/robot_bid.h"
#include "table/table_automation.h"
#include "table/table_fixture.h"

namespace fh::test {

namespace {
Color TintOf(CardCell* cell) {
    return cell->card_img->Image().tint;
}
}  // namespace

class TableFlowTest : public TableTest {
protected:
    void SetUp() override {
        SeatTable();
        UseDeck(kFixedDeal);
    }
    // The user passes whenever the bid box opens, until `done`.
    bool PassUntil(const std::function<bool()>& done, double seconds = 60) {
        return AdvanceUntil(
            [&] {
                if (BidBoxOpen()) Tap("pass");
                return done();
            },
            seconds);
    }
    // Bids `bid` at the next bid box and waits for the kitty choice.
    // 9 no trumps: no robot rule bids above it but a misère, and a failed one does not end the game.
    void WinTheContract(int bid = 19) {
        ASSERT_TRUE(AdvanceUntil([&] { return BidBoxOpen(); }));
        Tap("bid_" + std::to_string(bid));
        ASSERT_TRUE(AdvanceUntil([&] { return Engine().isCardThrown; }));
    }
};

TEST_F(TableFlowTest, UnplayableCardsIgnoreTapsAndADoubleTapMustBeQuick) {
    ASSERT_TRUE(PassUntil([&] { return Table().isMyTurn; }));
    ASSERT_FALSE(Trick().empty());
    const CARD led = Engine()._DeckCARDCELLlist.front()->_card;
    // The user holds every suit and no joker: a suit lead must be followed.
    ASSERT_NE(led.card_type, CardType::N);
    // The first card played refreshed every seat's card counter.
    const int leader = led._deckindex;
    EXPECT_EQ(Table().fourPlayers[std::size_t(leader)]->CardCountText->Text().text, "9");

    std::string playable, unplayable, unplayableTrump;
    for (CardCell* c : Engine().UserCards) {
        const bool follows = c->_card.card_type == led.card_type;
        const bool trump = IsTrumpColoured(c->_card, Engine().Joker());
        EXPECT_EQ(c->card_btn, follows) << CardName(c->_card);
        const Color tint = follows ? (trump ? HexToColor("8FE6FFFF") : Color{1, 1, 1, 1})
                                   : (trump ? HexToColor("67A5B7FF") : HexToColor("B8B8B8FF"));
        EXPECT_EQ(TintOf(c), tint) << CardName(c->_card);
        if (follows && playable.empty()) playable = CardName(c->_card);
        if (!follows && !trump && unplayable.empty()) unplayable = CardName(c->_card);
        if (!follows && trump) unplayableTrump = CardName(c->_card);
    }
    ASSERT_FALSE(playable.empty());
    ASSERT_FALSE(unplayable.empty());
    EXPECT_EQ(TableSnapshot()["playable"].size(),
              std::size_t(std::count_if(Engine().UserCards.begin(), Engine().UserCards.end(),
                                        [&](CardCell* c) { return c->card_btn; })));

    // An unplayable card takes neither a double tap nor a swipe.
    Tap("card_" + unplayable);
    Advance(0.1);
    Tap("card_" + unplayable);
    Swipe("card_" + unplayable, {0, 200});
    Advance(0.1);
    const std::size_t before = Trick().size();
    EXPECT_EQ(UserHand().size(), 10u);
    EXPECT_TRUE(Table().isMyTurn);

    // Two taps 0.5 s apart are two single taps; a third 0.3 s after the second plays the card.
    Tap("card_" + playable);
    Advance(0.5);
    Tap("card_" + playable);
    EXPECT_EQ(Trick().size(), before);
    Advance(0.3);
    Tap("card_" + playable);
    ASSERT_EQ(Trick().size(), before + 1);
    EXPECT_EQ(Trick().back(), playable);
    EXPECT_FALSE(Table().isMyTurn);
    EXPECT_EQ(UserHand().size(), 9u);
    Advance(0.02);
    EXPECT_EQ(Find("card_" + playable), nullptr);  // the played card no longer answers
}

TEST_F(TableFlowTest, ASwipeOnAPlayableCardPlaysIt) {
    ASSERT_TRUE(PassUntil([&] { return Table().isMyTurn; }));
    const std::vector<std::string> before = Trick();
    std::string card;
    for (CardCell* c : Engine().UserCards)
        if (c->card_btn) card = CardName(c->_card);
    ASSERT_FALSE(card.empty());
    Swipe("card_" + card, {0, 220});
    ASSERT_EQ(Trick().size(), before.size() + 1);
    EXPECT_EQ(Trick().back(), card);
    EXPECT_FALSE(Table().isMyTurn);
}

TEST_F(TableFlowTest, NoCardGoesBetweenTheContractAndTheFirstLead) {
    WinTheContract();
    EXPECT_FALSE(Table().isMyTurn);  // settled with the user as contractor: still not a turn
    const std::vector<std::string> hand = UserHand();
    ASSERT_EQ(hand.size(), 13u);
    for (int i = 0; i < 3; ++i) Tap("card_" + hand[std::size_t(i)]);
    Tap("throw");
    ASSERT_FALSE(Engine().isCardThrown);

    // Between the throw and the first lead the rules engine already waits for the user's card,
    // but no tap may play it: the lead must come from the turn sequence alone.
    int tries = 0;
    while (!Table().isMyTurn && tries < 40) {
        const std::string card = UserHand().front();
        Tap("card_" + card);
        Advance(0.05);
        Tap("card_" + card);
        Swipe("card_" + UserHand().back(), {0, 200});
        Advance(0.1);
        ++tries;
    }
    ASSERT_TRUE(Table().isMyTurn);
    EXPECT_GT(tries, 10);  // 2.5 s of kitty and 1 s before the lead were tried
    EXPECT_TRUE(Trick().empty());
    EXPECT_EQ(UserHand().size(), 10u);

    const std::string lead = UserHand().front();
    Tap("card_" + lead);
    Advance(0.1);
    Tap("card_" + lead);
    ASSERT_TRUE(AdvanceUntil([&] { return Engine().hand().tricks().size() >= 1 && Trick().empty(); }, 20));
    const TrickRecord& first = Engine().hand().tricks()[0];
    std::set<int> seats;
    for (const CARD& c : first.plays) seats.insert(c._deckindex);
    EXPECT_EQ(first.plays.size(), 4);
    EXPECT_EQ(seats.size(), 4u);
    EXPECT_EQ(CardName(first.plays[0]), lead);
}

TEST_F(TableFlowTest, TheThrowButtonWaitsForExactlyThreeRaisedCards) {
    WinTheContract();
    Node* button = Find("throw");
    ASSERT_NE(button, nullptr);
    std::vector<std::string> hand = UserHand();
    ASSERT_EQ(hand.size(), 13u);
    EXPECT_FALSE(button->Button().interactable);

    // Only the user's own hand answers during the choice.
    Engine().OnCardTap(*Engine().RoboCards1.front());
    EXPECT_TRUE(Engine().SelectedCards.empty());
    EXPECT_FALSE(Gs()._tableInfo._isbided);

    Tap("card_" + hand[0]);
    EXPECT_TRUE(Gs()._tableInfo._isbided);
    EXPECT_FALSE(button->Button().interactable);
    Tap("throw");  // one raised card is not a discard
    EXPECT_TRUE(Engine().isCardThrown);
    EXPECT_EQ(Engine().hand().player_cards(0).size(), 13);

    Tap("card_" + hand[1]);
    Tap("card_" + hand[2]);
    EXPECT_TRUE(button->Button().interactable);
    Tap("card_" + hand[3]);  // a fourth raise is refused
    EXPECT_EQ(Engine().SelectedCards.size(), 3u);
    EXPECT_FALSE(UserCell(hand[3])->isUp);
    Tap("card_" + hand[1]);  // lowering one takes the button away again
    EXPECT_FALSE(button->Button().interactable);
    Tap("card_" + hand[4]);
    EXPECT_TRUE(button->Button().interactable);
    Tap("throw");
    EXPECT_FALSE(Engine().isCardThrown);
    EXPECT_FALSE(button->active);
    EXPECT_EQ(Engine().hand().player_cards(0).size(), 10);
    const auto discards = Engine().hand().discards();
    EXPECT_EQ(CardName(discards[0]), hand[0]);
    EXPECT_EQ(CardName(discards[1]), hand[2]);
    EXPECT_EQ(CardName(discards[2]), hand[4]);

    // The next contract of the user starts the choice afresh: one raised card cannot be thrown.
    SetAutoplay(true);
    ASSERT_TRUE(AdvanceUntil([&] { return Table().PlayingRound == 1; }, 200, 0.1));
    SetAutoplay(false);  // the score card still closes itself, as asked before
    ASSERT_TRUE(AdvanceUntil([&] { return BidBoxOpen(); }, 30));
    Tap("bid_19");
    ASSERT_TRUE(AdvanceUntil([&] { return Engine().isCardThrown; }));
    hand = UserHand();
    EXPECT_FALSE(Find("throw")->Button().interactable);
    Tap("card_" + hand[5]);
    Tap("throw");
    EXPECT_TRUE(Engine().isCardThrown);
    EXPECT_EQ(Engine().hand().player_cards(0).size(), 13);
    EXPECT_EQ(Engine().SelectedCards.size(), 1u);
}

TEST_F(TableFlowTest, TheBidBoxTakesOneChoiceFromTheAwaitedSeatOnly) {
    ASSERT_TRUE(AdvanceUntil([&] { return BidBoxOpen(); }));
    BidSelection* box = BidSelection::Inst;
    EXPECT_EQ(box->Offered().size(), 25u);
    EXPECT_TRUE(box->MisereAllowed());

    Engine().BidSelected(5, 2);  // seat 2 is not awaited
    EXPECT_TRUE(Engine().hand().bids().empty());

    Tap("bid_10");
    // Whatever reaches the closing box, or the table, is not a second bid.
    box->OnClickBid(24);
    box->OnClickBtn("pass");
    Engine().BidSelected(24, 0);
    ASSERT_EQ(Engine().hand().bids().size(), 1u);
    EXPECT_EQ(Engine().hand().bids()[0].bid, 10);

    ASSERT_TRUE(PassUntil([&] { return Engine().hand().phase() != Phase::Auction; }));
    // One turn sequence: the seats bid in turn, never twice in a row.
    const auto bids = Engine().hand().bids();
    for (std::size_t i = 1; i < bids.size(); ++i) EXPECT_EQ(bids[i].seat, (bids[i - 1].seat + 1) % 4) << i;
    Advance(0.5);
    EXPECT_EQ(Engine().hand().bids().size(), bids.size());
}

TEST_F(TableFlowTest, AUserMisereSendsThePartnersHandAwayAndTricksGoRoundThreeSeats) {
    ASSERT_TRUE(AdvanceUntil([&] { return BidBoxOpen(); }));
    Tap("misere");
    Tap("playMisere");
    ASSERT_TRUE(AdvanceUntil([&] { return Engine().isCardThrown; }));
    EXPECT_TRUE(Engine().isMisere());
    EXPECT_EQ(Engine().Joker(), CardType::N);
    EXPECT_EQ(Engine().contractBid(), 0);
    EXPECT_EQ(Table().fourPlayers[0]->miseres->Text().text, "Misère");
    EXPECT_EQ(Table().fourPlayers[0]->joker->Text().text, "NT");
    const std::vector<std::string> hand = UserHand();
    for (int i = 0; i < 3; ++i) Tap("card_" + hand[std::size_t(i)]);
    Tap("throw");
    EXPECT_TRUE(Engine().RoboCards2.empty());
    EXPECT_TRUE(Engine().hand().player_cards(2).empty());

    SetAutoplay(true);
    ASSERT_TRUE(AdvanceUntil([&] { return Table().PlayingRound == 1; }, 200, 0.1));
    const auto tricks = Engine().hand().tricks();
    ASSERT_FALSE(tricks.empty());
    for (const TrickRecord& t : tricks) {
        EXPECT_EQ(t.plays.size(), 3);
        for (const CARD& c : t.plays) EXPECT_NE(c._deckindex, 2);
    }
    const bool failed = tricks.back().winner == 0;
    EXPECT_EQ(Gs().RoundScore.back().score, (std::vector<int>{failed ? -250 : 250, 0}));
    // A misère ends with its contractor's first trick, or goes all ten.
    for (std::size_t i = 0; i + 1 < tricks.size(); ++i) {
        EXPECT_NE(tricks[i].winner, 0) << i;
    }
    if (!failed) {
        EXPECT_EQ(tricks.size(), 10u);
    }
    EXPECT_FALSE(Engine().isMisere());  // cleared with the hand
}

// Every seat passes on this deal, however often it is dealt again.
const std::vector<std::string> kAllPassDeal = {
    "K_11", "L_14", "L_11", "F_6",  "F_12", "L_13", "K_9",  "S_14", "F_13", "L_9",  "J_15",
    "F_14", "S_9",  "F_11", "F_10", "L_12", "S_6",  "K_10", "S_4",  "F_8",  "S_10", "L_5",
    "L_7",  "K_5",  "S_8",  "K_8",  "L_6",  "S_7",  "S_13", "S_12", "L_4",  "K_13", "L_10",
    "F_5",  "F_9",  "L_8",  "K_7",  "S_11", "K_12", "K_6",  "F_7",  "S_5",  "K_14"};

TEST_F(TableTest, FourPassesClearTheHandsAfterASecondAndDealAgainAfterAnother) {
    SeatTable();
    UseDeck(kAllPassDeal);
    const auto& toasts = runtime->Events().toasts;
    const std::string kNewDeal = "All passed: new deal";
    ASSERT_TRUE(AdvanceUntil([&] {
        if (BidBoxOpen()) Tap("pass");
        if (Engine().HasHand() && Engine().hand().phase() == Phase::Auction) {
            EXPECT_EQ(std::count(toasts.begin(), toasts.end(), kNewDeal), 0);
        }
        return Engine().HasHand() && Engine().hand().phase() == Phase::Redeal;
    }));
    Advance(0.05);
    // The table says why the hands go, once.
    EXPECT_EQ(std::count(toasts.begin(), toasts.end(), kNewDeal), 1);
    EXPECT_EQ(Engine().Bidder_Turn, 0);
    const auto records = TableHands();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0]["contract"].is_null());
    for (PlayerRend* rend : Table().fourPlayers) EXPECT_EQ(rend->passMsg->Text().text, "Pass");

    Advance(0.9);
    EXPECT_EQ(UserHand().size(), 10u);
    Advance(0.2);
    EXPECT_TRUE(UserHand().empty());
    for (int seat = 1; seat < 4; ++seat) EXPECT_TRUE(Engine().SeatCards(seat).empty());
    for (PlayerRend* rend : Table().fourPlayers) {
        EXPECT_FALSE(rend->passMsg->active);
        EXPECT_EQ(rend->passMsg->Text().text, "pass");
    }
    EXPECT_EQ(Engine().HighestBid(), -1);
    Advance(1.0);
    EXPECT_EQ(Engine().Bidder_Turn, 1);  // the first bidder moves on
    EXPECT_EQ(Engine().hand().phase(), Phase::Auction);
    EXPECT_FALSE(Engine().userTempCard.empty());  // the deal is under way
}

// What the table shows of an auction that everybody passed, as the protocol reads it: the rules
// engine clears the auction at the fourth pass, the table a second later.
TEST_F(TableTest, FourPassesShowTheLastPassAsTheHighestBidderUntilTheSeatsClear) {
    SeatTable();
    UseDeck(kAllPassDeal);
    auto shown = [] {
        const auto t = TableSnapshot();
        return std::vector<nlohmann::ordered_json>{t["HighestBid"],  t["HighestBidderId"], t["Joker"],
                                                   t["contractBid"], t["isMisere"],        t["isOpenMisere"]};
    };
    using J = nlohmann::ordered_json;
    ASSERT_TRUE(AdvanceUntil([&] { return Engine().HasHand(); }, 10));
    EXPECT_EQ(shown(), (std::vector<J>{-1, -1, int(CardType::N), 0, false, false}));
    ASSERT_TRUE(AdvanceUntil([&] {
        if (BidBoxOpen()) Tap("pass");
        return Engine().hand().bids().size() == 1;
    }));
    // Nobody has bid: the opening pass is recorded as the highest bidder, with no bid.
    EXPECT_EQ(shown(), (std::vector<J>{-1, 0, int(CardType::N), 0, false, false}));
    ASSERT_TRUE(AdvanceUntil([&] {
        if (BidBoxOpen()) Tap("pass");
        return Engine().hand().phase() == Phase::Redeal;
    }));
    EXPECT_EQ(Engine().hand().HighestBidderId(), -1);
    EXPECT_EQ(shown(), (std::vector<J>{-1, 3, int(CardType::N), 0, false, false}));
    Advance(1.1);  // the seats cleared, the next deal not yet begun
    EXPECT_TRUE(UserHand().empty());
    EXPECT_EQ(shown(), (std::vector<J>{-1, -1, int(CardType::N), 0, false, false}));
}

// Seat 1 bids first and opens with a misère; the user's seat holds nothing above a nine, so the
// robot rule answers it with an open misère, which the bid box does not offer after a misère.
const std::vector<std::string> kMisereThenOpenMisereDeal = {
    "F_5",  "F_6",  "F_7",  "F_8",  "F_9",  "L_5",  "L_6",  "L_7",  "L_8",  "L_9",  "S_4",
    "S_5",  "S_6",  "S_7",  "S_8",  "S_9",  "S_10", "F_10", "L_10", "K_10", "S_12", "F_12",
    "L_12", "K_12", "S_11", "L_11", "K_11", "L_4",  "K_5",  "K_6",  "S_13", "S_14", "F_13",
    "F_14", "L_13", "L_14", "K_13", "K_14", "J_15", "F_11", "K_7",  "K_8",  "K_9"};

TEST_F(TableTest, AutoplayPassesWhenTheBidBoxRefusesTheRobotRulesSecondMisere) {
    SeatTable();
    UseDeck(kMisereThenOpenMisereDeal);
    Engine().game = Game(Engine().game.deck(), 0, Gs()._tableInfo.points);  // seat 1 bids first
    SetAutoplay(true);
    ASSERT_TRUE(AdvanceUntil([&] { return BidBoxOpen(); }, 20));
    const Hand& hand = Engine().hand();
    ASSERT_EQ(hand.bids().size(), 3u);
    EXPECT_EQ(hand.bids()[0].seat, 1);
    EXPECT_EQ(hand.bids()[0].bid, kMisere);
    EXPECT_FALSE(BidSelection::Inst->MisereAllowed());
    EXPECT_EQ(RoboSelectBid(hand, 0), kOpenMisere);

    ASSERT_TRUE(AdvanceUntil([&] { return hand.phase() != Phase::Auction; }, 10)) << "the box waits";
    ASSERT_EQ(hand.bids().size(), 4u);
    EXPECT_EQ(hand.bids()[3].seat, 0);
    EXPECT_EQ(hand.bids()[3].bid, kPass);
    EXPECT_EQ(hand.HighestBidderId(), 1);
    // The misère is played out without the user.
    ASSERT_TRUE(AdvanceUntil([&] { return ScoreCardOpen(); }, 120));
}

// hands.jsonl keeps the last 1,000 hands, and is cut back to them only once it holds 1,100: each
// all-passed deal adds its record.
TEST_F(TableTest, HandRecordsKeepTheLastThousandHandsOnceTheFileHoldsElevenHundred) {
    const std::string path = DataPath("hands.jsonl");
    std::string before;
    for (int i = 0; i < 1098; ++i) before += "{\"old\":" + std::to_string(i) + "}\n";
    ASSERT_TRUE(WriteFileAtomic(path, before));
    SeatTable();
    UseDeck(kAllPassDeal);
    auto lines = [&] {
        std::vector<std::string> all;
        std::string text = ReadFile(path).value_or("");
        for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
            all.push_back(text.substr(at, nl - at));
        return all;
    };
    const std::size_t expected[] = {1099, 1100, 1000, 1001};
    for (std::size_t deal = 0; deal < std::size(expected); ++deal) {
        ASSERT_TRUE(AdvanceUntil(
            [&] {
                if (BidBoxOpen()) Tap("pass");
                return TableHands().size() == deal + 2;  // this deal's record and the next one begun
            },
            60))
            << deal;
        const auto now = lines();
        ASSERT_EQ(now.size(), expected[deal]) << deal;
        EXPECT_EQ(nlohmann::ordered_json::parse(now.back()), TableHands()[deal]) << deal;
    }
    // Cut back: the oldest lines went, the newest stayed in order.
    const auto kept = lines();
    EXPECT_EQ(kept.front(), "{\"old\":101}");
}

}  // namespace fh::test
