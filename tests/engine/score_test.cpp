/*
 * Checks scoring at three levels: the points of one hand, the end of a game from its running
 * totals, and a whole game played by seeded robots. The first two run on tables of fixed cases.
 * The game tests add up each hand's points themselves and compare the sum with the score sheet,
 * including a sheet carried over from earlier play.
 */
#include "engine/score.h"

#include <gtest/gtest.h>

#include "engine/game.h"
#include "robots/robot_move.h"

namespace fh {
namespace {

TEST(Score, HandScoresForBothSides) {
    struct Case {
        const char* why;
        int bid, contractor;
        // Tricks are counted by seat, and a side's count is seats 0 and 2 or seats 1 and 3. In the
        // first case US have 4 + 3 = 7 and make the contract, while THEM get 10 for each of their
        // 2 + 1 = 3.
        std::array<int, 4> tricks;
        ScorePair score;
    };
    const Case cases[] = {
        {"US make 7 L", 8, 0, {4, 2, 3, 1}, {200, 30}},
        {"US fail 7 L by one", 8, 2, {3, 2, 3, 2}, {-200, 40}},
        {"THEM make 6 F", 2, 3, {2, 3, 2, 3}, {40, 60}},
        {"THEM make 6 C worth more than 6 F", 1, 1, {0, 10, 0, 0}, {0, 80}},
        {"ten no trumps", 24, 0, {6, 0, 4, 0}, {520, 0}},
        {"THEM misère, no trick", kMisere, 1, {5, 0, 5, 0}, {0, 250}},
        {"THEM misère, contractor takes one", kMisere, 1, {1, 1, 0, 0}, {0, -250}},
        {"open misère by the user", kOpenMisere, 0, {0, 6, 0, 4}, {500, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScoreHand(c.bid, c.contractor, ContractTricks(c.bid), IsMisereBid(c.bid), c.tricks),
                  c.score)
            << c.why;
    }
}

TEST(Score, GameEndsAtFiveHundredOrMinusFiveHundredAndTheSecondTestDecides) {
    struct Case {
        ScorePair totals;
        bool over;
        int winner;
    };
    // Both limits are inclusive: 500 ends the game and 499 doesn't. When both sides are past a
    // limit, THEM's total decides: 520/530 goes to THEM, -500/-500 to US.
    const Case cases[] = {
        {{480, 470}, false, -1}, {{500, 0}, true, 0},    {{520, 530}, true, 1},  // both over: THEM
        {{-520, 100}, true, 1},  {{100, -500}, true, 0}, {{-500, -500}, true, 0}, {{499, -499}, false, -1},
    };
    for (const Case& c : cases) {
        const GameEnd end = CheckGameEnd(c.totals);
        EXPECT_EQ(end.isGameOver, c.over) << c.totals.us << "/" << c.totals.them;
        EXPECT_EQ(end.winner, c.winner) << c.totals.us << "/" << c.totals.them;
    }
    // The examples as running totals: 480/470 and THEM make 6 F while US take 4 tricks.
    const ScorePair hand = ScoreHand(2, 1, 6, false, {2, 4, 2, 2});
    EXPECT_EQ(hand, (ScorePair{40, 60}));
    EXPECT_TRUE(CheckGameEnd({480 + hand.us, 470 + hand.them}).isGameOver);
    EXPECT_EQ(CheckGameEnd({480 + hand.us, 470 + hand.them}).winner, 1);
    // US at -480 fail 6 K.
    EXPECT_EQ(CheckGameEnd({-480 + ScoreHand(0, 0, 6, false, {3, 5, 2, 0}).us, 0}).winner, 1);
}

TEST(Game, ScoreSheetAddsEveryScoredHandUntilTheGameEnds) {
    Random random(5);
    Game game;
    ScorePair running;
    // Dealing returns false once the game has ended, and that is what stops this loop.
    while (game.CardassignToPlayer(random)) {
        EXPECT_FALSE(game.CardassignToPlayer(random)) << "a hand is in progress";
        while (!game.hand().over()) ASSERT_TRUE(game.Apply(ChooseRobotMove(game.hand(), random)).ok());
        // A redeal adds no line to the sheet and doesn't count as a round.
        if (game.hand().phase() == Phase::Redeal) continue;
        running.us += game.hand().usPoints();
        running.them += game.hand().themPoints();
        ASSERT_EQ(game.RoundScore().back(), running);
        ASSERT_EQ(int(game.RoundScore().size()), game.PlayingRound());
    }
    ASSERT_TRUE(game.isGameOver());
    EXPECT_EQ(game.winner(), CheckGameEnd(running).winner);
    // Only the last line may be an end. Writing i + 1 < size avoids the unsigned wrap that size -
    // 1 would give on an empty sheet.
    for (std::size_t i = 0; i + 1 < game.RoundScore().size(); ++i)
        EXPECT_FALSE(CheckGameEnd(game.RoundScore()[i]).isGameOver) << "the game went on after its end";
    EXPECT_FALSE(game.CardassignToPlayer(random));
}

TEST(Game, AGameTakenUpAgainGoesOnFromItsSheetAndItsFirstBidder) {
    Random random(9);
    const std::vector<ScorePair> sheet = {{120, -40}, {80, 260}};
    // The 2 is the first bidder of the deal already made, so the next deal starts with seat 3.
    Game game(MakeDeck(), 2, sheet);
    EXPECT_EQ(game.RoundScore(), sheet);
    EXPECT_EQ(game.PlayingRound(), 2);
    EXPECT_FALSE(game.isGameOver());
    ASSERT_TRUE(game.CardassignToPlayer(random));
    EXPECT_EQ(game.Bidder_Turn(), 3) << "the deal after the last one moves the first bidder on";
    while (!game.hand().over()) ASSERT_TRUE(game.Apply(ChooseRobotMove(game.hand(), random)).ok());
    // Four passes would leave the sheet at two lines, so the sums are checked only for a scored
    // hand.
    if (game.hand().phase() != Phase::Redeal) {
        ASSERT_EQ(game.RoundScore().size(), 3u);
        EXPECT_EQ(game.RoundScore().back(),
                  (ScorePair{80 + game.hand().usPoints(), 260 + game.hand().themPoints()}));
    }

    // A sheet that has reached the end is a finished game: it deals nothing.
    Game over(MakeDeck(), 1, {{300, 200}, {520, 230}});
    EXPECT_TRUE(over.isGameOver());
    EXPECT_EQ(over.winner(), 0);
    EXPECT_FALSE(over.CardassignToPlayer(random));
}

}  // namespace
}  // namespace fh
