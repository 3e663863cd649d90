// The table through the real executable and the automation protocol: a hand played by taps, and a
// whole game on autoplay.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/game_process.h"
#include "platform/files.h"

namespace fh::test {

namespace {
using nlohmann::json;

// The seed and the clock are fixed, so the deal and the robots' bids repeat from run to run. The
// checks on bids and discards below rest on seed 3, and another seed may need other expectations.
std::vector<std::string> Args(const TempDir& dir, int seed) {
    return {"--headless",         "--automation",  "--data-dir", dir.Path(), "--seed",
            std::to_string(seed), "--device-name", "tester",     "--clock",  "2026-12-22 10:00:00"};
}

// From the lobby's quick play to the table's first frame.
json QuickPlay(GameProcess& game) {
    game.Send({{"cmd", "advance"}, {"seconds", 2}});
    EXPECT_EQ(game.Send({{"cmd", "tap"}, {"path", "playNow"}})["ok"], true);
    // The scene changes while virtual time runs, so the state is read only after this wait; read
    // at once, it could still name the lobby.
    game.Send({{"cmd", "advance"}, {"seconds", 1.2}});
    json state = game.Send({{"cmd", "state"}});
    EXPECT_EQ(state["scene"], "Playing");
    return state;
}

// A linear search by JSON equality. A null list has nothing to iterate, so it gives false rather
// than an error.
bool Has(const json& list, const json& name) {
    for (const auto& item : list)
        if (item == name) return true;
    return false;
}
}  // namespace

TEST(TableE2E, AUserBidsDiscardsAndPlaysByTapsToTheScoreCard) {
    TempDir dir;
    GameProcess game(Args(dir, 3));
    QuickPlay(game);
    bool bid = false, discarded = false, swiped = false;
    int played = 0;
    json table;
    // The step count is only a bound: 4000 passes of 0.25 seconds are 1000 virtual seconds. If
    // they run out, the loop ends quietly and the ScoreCard check after it fails.
    for (int step = 0; step < 4000; ++step) {
        json state = game.Send({{"cmd", "state"}});
        table = state["table"];
        // Stops here when there is no table, because indexing a null value of a non-const json by
        // key would turn it into an object.
        ASSERT_TRUE(table.is_object()) << state;
        if (Has(state["screens"], "ScoreCard")) break;
        if (!table["bidBox"].is_null()) {
            // 9 no trumps: above every robot bid but a misère.
            bool offered = false;
            for (const auto& b : table["bidBox"]["offered"]) offered |= b == 19;
            // Bid 19 is tried at the first box only. The flag is set there whichever button was
            // tapped, so each later box is passed.
            ASSERT_EQ(game.Send({{"cmd", "tap"}, {"path", !bid && offered ? "bid_19" : "pass"}})["ok"], true);
            bid = true;
        } else if (table["isCardThrown"] == true) {
            const json hand = table["seats"][0]["cards"];
            // Ten dealt cards and the three of the kitty; three must go before play starts.
            ASSERT_EQ(hand.size(), 13u);
            // The names come from the copy taken before the first tap, so the loop does not depend
            // on how the taps change the live hand.
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(game.Send({{"cmd", "tap"},
                                     {"path", "card_" + hand[std::size_t(i)].get<std::string>()}})["ok"],
                          true);
            ASSERT_EQ(game.Send({{"cmd", "node"}, {"path", "throw"}})["node"]["interactable"], true);
            ASSERT_EQ(game.Send({{"cmd", "tap"}, {"path", "throw"}})["ok"], true);
            discarded = true;
        } else if (table["isMyTurn"] == true) {
            const std::string card = "card_" + table["playable"][0].get<std::string>();
            // Plays alternate, the first by double tap and the second by drag, so the swipe check
            // after the loop needs at least two turns of the user in this hand.
            if (played % 2 == 0) {
                ASSERT_EQ(game.Send({{"cmd", "doubletap"}, {"path", card}})["ok"], true);
            } else {
                ASSERT_EQ(game.Send({{"cmd", "drag"}, {"path", card}, {"to", {640, 300}}})["ok"], true);
                swiped = true;
            }
            ++played;
            // Read without advancing the clock: the turn must pass and the card leave the hand at
            // once. The one is added to the smaller side, as in 9 + 1 against 10.
            json after = game.Send({{"cmd", "state"}})["table"];
            EXPECT_EQ(after["isMyTurn"], false);
            EXPECT_EQ(after["seats"][0]["cards"].size() + 1, table["seats"][0]["cards"].size());
        }
        game.Send({{"cmd", "advance"}, {"seconds", 0.25}});
    }
    EXPECT_TRUE(bid);
    EXPECT_TRUE(discarded) << "with this seed the user's 9 no trumps takes the contract";
    EXPECT_TRUE(swiped);
    EXPECT_GE(played, 1);

    json state = game.Send({{"cmd", "state"}});
    ASSERT_TRUE(Has(state["screens"], "ScoreCard")) << state;
    table = state["table"];
    EXPECT_EQ(table["RoundScore"].size(), 1u);
    EXPECT_EQ(table["PlayingRound"], 1);
    // Equal to four stakes of 500, the stake that the autoplay test below subtracts from the
    // user's chips.
    EXPECT_EQ(table["pot"], 2000);
    json hands = game.Send({{"cmd", "hands"}})["hands"];
    ASSERT_FALSE(hands.empty());
    const json& last = hands.back();
    EXPECT_EQ(last["totals"], table["RoundScore"][0]);
    bool userBid = false;
    for (const auto& b : last["bids"]) userBid |= b["seat"] == 0 && b["bid"] == 19;
    // The discard record is checked only when the user both bid 19 and holds the contract.
    if (userBid && last["contract"]["seat"] == 0) {
        EXPECT_TRUE(discarded);
        EXPECT_EQ(last["discards"].size(), 3u);
    }
    // The card closes and the next hand is dealt.
    EXPECT_EQ(game.Send({{"cmd", "tap"}, {"path", "close"}})["ok"], true);
    game.Send({{"cmd", "advance"}, {"seconds", 4}});
    state = game.Send({{"cmd", "state"}});
    EXPECT_EQ(state["screens"], json::array());
    EXPECT_EQ(state["table"]["seats"][0]["cards"].size(), 10u);
    EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
}

TEST(TableE2E, AWholeGameOnAutoplayPaysTheWinnersAndKeepsTheSheet) {
    TempDir dir;
    GameProcess game(Args(dir, 3));
    QuickPlay(game);
    EXPECT_EQ(game.Send({{"cmd", "autoplay"}, {"on", true}})["ok"], true);
    json state;
    // At most 200 x 30 = 6000 virtual seconds, left as soon as the game is over.
    for (int i = 0; i < 200; ++i) {
        game.Send({{"cmd", "advance"}, {"seconds", 30}});
        state = game.Send({{"cmd", "state"}});
        if (state["table"]["isGameOver"] == true) break;
    }
    // This refers into state, as do totals and stats below, so none of them may be read once state
    // is assigned again near the end.
    const json& table = state["table"];
    ASSERT_EQ(table["isGameOver"], true) << state;
    EXPECT_TRUE(Has(state["screens"], "ScoreCard"));
    const json& totals = table["RoundScore"].back();
    const bool usWon = table["winner"] == 0;
    const int us = totals[0], them = totals[1];
    // THEM's test comes second: THEM win when both sides end the game.
    EXPECT_EQ(usWon, !(them >= 500 || them <= -500));
    EXPECT_TRUE(us >= 500 || us <= -500 || them >= 500 || them <= -500);

    const json& stats = state["profile"]["userStatistic"];
    EXPECT_EQ(stats["totalGamePlay"], 1);
    EXPECT_EQ(stats["totalGameWon"], usWon ? 1 : 0);
    EXPECT_EQ(stats["totalGameLoss"], usWon ? 0 : 1);
    // From 50000 chips, a loss leaves 49500 and a win 50500: the stake is gone either way and the
    // winner is paid 1000.
    EXPECT_EQ(state["profile"]["myInfo"]["chip"], usWon ? 50000 - 500 + 1000 : 50000 - 500);
    // Already in the store: a killed application keeps the result.
    const json stored = json::parse(state["store"]["playerInfo"].get<std::string>());
    EXPECT_EQ(stored["myInfo"]["chip"], state["profile"]["myInfo"]["chip"]);
    EXPECT_EQ(stored["userStatistic"]["totalGameWon"], stats["totalGameWon"]);

    // The records add up to the sheet, and hands.jsonl holds the same lines.
    const json hands = game.Send({{"cmd", "hands"}})["hands"];
    std::size_t scored = 0;
    for (const auto& h : hands) {
        // A record without a score has no row on the sheet, so the row counter stands still.
        // Scored, null, scored is compared with rows 0 and 1.
        if (h["score"].is_null()) continue;
        EXPECT_EQ(h["totals"], table["RoundScore"][scored++]);
    }
    EXPECT_EQ(scored, table["RoundScore"].size());
    auto text = ReadFile(dir.Path() + "/hands.jsonl");
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) EXPECT_EQ(json::parse(line), hands[n++]);
    // The loop compares only the lines it finds; this count catches a file that ends before the
    // list does.
    EXPECT_EQ(n, hands.size());

    // Autoplay leaves the game's end to the user: the card stays until leave.
    game.Send({{"cmd", "advance"}, {"seconds", 10}});
    EXPECT_TRUE(Has(game.Send({{"cmd", "state"}})["screens"], "ScoreCard"));
    EXPECT_EQ(game.Send({{"cmd", "tap"}, {"path", "leave"}})["ok"], true);
    game.Send({{"cmd", "advance"}, {"seconds", 1.5}});
    state = game.Send({{"cmd", "state"}});
    EXPECT_EQ(state["scene"], "Dashboard");
    EXPECT_TRUE(state["table"].is_null());
    EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

}  // namespace fh::test
