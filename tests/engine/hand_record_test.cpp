/*
 * Checks the JSON record made of a hand, both through a bare hand and through a game. One test
 * builds an all-pass hand and compares whole fields with literal text. The other lets seeded
 * robots play until a hand is scored, then compares the record with the live hand's own accessors.
 * A second record, taken in mid-trick on the way, shows what stays null until play is done.
 */
#include "engine/hand_record.h"

#include <gtest/gtest.h>

#include "engine/deal_helpers.h"
#include "robots/robot_move.h"

namespace fh {
namespace {

// The JSON type keeps insertion order, so comparing this list checks the order of the keys as well
// as their names.
std::vector<std::string> Keys(const nlohmann::ordered_json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

const std::vector<std::string> kRecordKeys = {"deal",     "kitty",    "first_bidder",           "bids",
                                              "contract", "discards", "misere_partner_dropped", "tricks",
                                              "score",    "totals"};

TEST(HandRecord, AllPassRecordHasNoContractAndNoScore) {
    Hand hand(MakeDeck(), 1);
    // Seat 1 is first bidder, so the turn runs 1, 2, 3, 0. Any other order would be refused.
    for (int s : {1, 2, 3, 0}) ASSERT_TRUE(hand.Bid(s, kPass).ok());
    const auto j = HandRecord(hand);
    EXPECT_EQ(Keys(j), kRecordKeys);
    EXPECT_EQ(j["deal"][0].dump(), R"(["S_4","S_5","S_6","S_7","S_8","S_9","S_10","S_11","S_12","S_13"])");
    EXPECT_EQ(j["kitty"].dump(), R"(["K_13","K_14","J_15"])");
    EXPECT_EQ(j["first_bidder"], 1);
    EXPECT_EQ(j["bids"].dump(), R"([{"seat":1,"bid":-1,"round":1},{"seat":2,"bid":-1,"round":1},)"
                                R"({"seat":3,"bid":-1,"round":1},{"seat":0,"bid":-1,"round":1}])");
    EXPECT_TRUE(j["contract"].is_null());
    EXPECT_TRUE(j["discards"].empty());
    EXPECT_FALSE(j["misere_partner_dropped"].get<bool>());
    EXPECT_TRUE(j["tricks"].empty());
    EXPECT_TRUE(j["score"].is_null());
    EXPECT_TRUE(j["totals"].is_null());
}

TEST(HandRecord, PlayedHandRecordsTheDealAsHeldTheTricksAndTheTotals) {
    Random random(12);
    Game game;
    nlohmann::ordered_json partial;
    // Play until a hand is scored; keep a record taken in the middle of a trick.
    while (true) {
        // An all-pass deal ends in a redeal without a score, so the loop deals again until a hand
        // is scored.
        ASSERT_TRUE(game.CardassignToPlayer(random));
        while (!game.hand().over()) {
            game.Apply(ChooseRobotMove(game.hand(), random));
            // The null check keeps only the first record with two cards on the table; later tricks
            // don't overwrite it.
            if (partial.is_null() && game.hand().DeckCardlist().size() == 2) partial = HandRecord(game);
        }
        if (game.hand().phase() == Phase::Scored) break;
    }
    const Hand& hand = game.hand();
    const auto j = HandRecord(game);
    EXPECT_EQ(Keys(j), kRecordKeys);
    for (int s = 0; s < 4; ++s) {
        ASSERT_EQ(j["deal"][s].size(), 10u);
        CardList dealt;
        // Seat s is dealt deck positions 10s to 10s+9, so seat 2 has 20 to 29. The record lists
        // them sorted, not in dealt order and without the kitty.
        for (int p = 10 * s; p < 10 * s + 10; ++p) dealt.push_back(hand.deck()[p]);
        SortCardList1(dealt);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(j["deal"][s][i], CardName(dealt[i]));
    }
    EXPECT_EQ(j["contract"]["seat"], hand.HighestBidderId());
    EXPECT_EQ(j["contract"]["bid"], hand.HighestBid());
    EXPECT_EQ(j["discards"].size(), 3u);
    EXPECT_EQ(j["tricks"].size(), hand.tricks().size());
    for (std::size_t t = 0; t < hand.tricks().size(); ++t) {
        const auto& tj = j["tricks"][t];
        EXPECT_EQ(Keys(tj), (std::vector<std::string>{"leader", "plays", "winner"}));
        EXPECT_EQ(tj["winner"], hand.tricks()[t].winner);
        EXPECT_EQ(tj["plays"][0]["seat"], tj["leader"]);
        EXPECT_EQ(Keys(tj["plays"][0]), (std::vector<std::string>{"seat", "card"}));
    }
    EXPECT_EQ(j["score"].dump(), nlohmann::ordered_json::array({hand.usPoints(), hand.themPoints()}).dump());
    EXPECT_EQ(j["totals"].dump(),
              nlohmann::ordered_json::array({game.totals().us, game.totals().them}).dump());

    ASSERT_FALSE(partial.is_null());
    EXPECT_TRUE(partial["score"].is_null());
    // The unfinished trick is the last entry, with its two plays and no winner yet.
    const auto& inPlay = partial["tricks"].back();
    EXPECT_EQ(inPlay["plays"].size(), 2u);
    EXPECT_TRUE(inPlay["winner"].is_null());
}

}  // namespace
}  // namespace fh
