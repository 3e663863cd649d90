// A whole hand played with the keys alone, through the protocol's `key`: from the lobby's quick
// play to the score card, no tap on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "e2e/lobby_steps.h"

namespace fh::test {

namespace {
using nlohmann::json;

void Press(GameProcess& game, const std::string& key) {
    game.Ok({{"cmd", "key"}, {"key", key}});
}

// The ring goes round the focused node a few units out: the node whose rectangle it encloses so.
bool RingAround(GameProcess& game, const std::string& path) {
    const json ring = game.Send({{"cmd", "node"}, {"path", "focusRing"}});
    const json node = game.Send({{"cmd", "node"}, {"path", path}});
    if (!ring["ok"].get<bool>() || !node["ok"].get<bool>() || !ring["node"]["active"].get<bool>())
        return false;
    const json& r = ring["node"]["rect"];
    const json& n = node["node"]["rect"];
    const double inset[4] = {r[0].get<double>() - n[0].get<double>(), r[1].get<double>() - n[1].get<double>(),
                             n[2].get<double>() - r[2].get<double>(),
                             n[3].get<double>() - r[3].get<double>()};
    return std::abs(inset[0] + 6) < 1 && std::abs(inset[1] + 6) < 1 && std::abs(inset[2] + 12) < 1 &&
           std::abs(inset[3] + 12) < 1;
}

// Tab until the ring is round `path`; false when a whole round of the screen did not reach it.
bool TabTo(GameProcess& game, const std::string& path) {
    for (int i = 0; i < 40; ++i) {
        if (RingAround(game, path)) return true;
        Press(game, "tab");
    }
    return false;
}

std::string CardOf(GameProcess& game, const json& cards) {
    for (const json& card : cards)
        if (RingAround(game, "cell_" + card.get<std::string>() + "/card_img")) return card;
    return "";
}

bool Contains(const json& list, const json& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void PlayAHandByKeys(GameProcess& game) {
    game.Advance(3);
    ASSERT_EQ(game.State()["scene"], "Dashboard");
    CloseFreeChipsOffer(game);
    ASSERT_TRUE(TabTo(game, "playNow"));
    Press(game, "enter");
    int plays = 0, bids = 0, discards = 0;
    for (int step = 0; step < 800; ++step) {
        game.Advance(0.5);
        const json state = game.State();
        if (state["scene"] != "Playing") continue;
        const json& table = state["table"];
        const json& screens = state["screens"];
        if (Contains(screens, "BidSelection")) {
            const json& offered = table["bidBox"]["offered"];
            ++bids;
            // Eight diamonds while it is open (seed 3's deal: the user takes the contract and the
            // kitty with it), said as it reads: its tricks, then its column; else a pass.
            const int bid = 11;
            if (Contains(offered, bid)) {
                Press(game, std::to_string(6 + bid / 5));
                Press(game, std::to_string(bid % 5 + 1));
            } else {
                ASSERT_TRUE(TabTo(game, "BidSelection/_rect/pass"));
                Press(game, "enter");
            }
            EXPECT_FALSE(Contains(game.State()["screens"], "BidSelection")) << "the bid was taken";
            continue;
        }
        if (Contains(screens, "ScoreCard")) {
            game.Advance(1);  // grown in: its button can be pressed
            ASSERT_TRUE(RingAround(game, "ScoreCard/_rect/close")) << "the score card opens on its button";
            Press(game, "enter");
            game.Advance(1);
            EXPECT_FALSE(Contains(game.State()["screens"], "ScoreCard"));
            break;
        }
        if (!screens.empty()) continue;
        if (table["isCardThrown"].get<bool>()) {
            const json& selected = table["selected"];
            if (selected.size() < 3) {
                // The ring is on a card of the hand; Enter raises it, and the next card is to the right.
                ASSERT_FALSE(CardOf(game, table["seats"][0]["cards"]).empty());
                Press(game, "enter");
                Press(game, "right");
            } else {
                ASSERT_TRUE(TabTo(game, "throw"));
                Press(game, "enter");
                ++discards;
            }
            continue;
        }
        if (table["isMyTurn"].get<bool>() && !table["playable"].empty()) {
            const std::string card = CardOf(game, table["playable"]);
            ASSERT_FALSE(card.empty()) << "the ring is on a card that may be played";
            const std::size_t held = table["seats"][0]["cards"].size();
            Press(game, "space");
            const json after = game.State()["table"];
            EXPECT_EQ(after["seats"][0]["cards"].size(), held - 1);
            EXPECT_FALSE(Contains(after["seats"][0]["cards"], card)) << card << " was played";
            ++plays;
        }
    }
    EXPECT_GE(bids, 1);
    EXPECT_EQ(plays, 10);
    const json state = game.State();
    EXPECT_EQ(state["table"]["RoundScore"].size(), 1u) << "one hand scored";
    EXPECT_EQ(discards, 1);
}
}  // namespace

TEST(KeyboardPlay, AWholeHandFromTheLobbyByKeysAlone) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    PlayAHandByKeys(game);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

// Runs only under its own Xvfb test of CTest: the keys go through the window's SDL event queue, in
// real time (a minute and more, beside the other windowed tests rather than after them).
TEST(XvfbKeyboardPlay, AWholeHandFromTheLobbyByKeysAlone) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    TempDir dir;
    std::vector<std::string> args = LobbyArgs(dir);
    std::erase(args, std::string("--headless"));
    GameProcess game(args);
    PlayAHandByKeys(game);
    EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

TEST(KeyboardPlay, AnUnknownKeyIsAClearError) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    for (const char* key : {"f12", "Enter", "", "10"}) {
        const json answer = game.Send({{"cmd", "key"}, {"key", key}});
        EXPECT_EQ(answer["ok"], false) << key;
        EXPECT_NE(answer["error"].get<std::string>().find("unknown key"), std::string::npos) << answer;
    }
    EXPECT_EQ(game.CloseAndWait(), 0);
}

}  // namespace fh::test
