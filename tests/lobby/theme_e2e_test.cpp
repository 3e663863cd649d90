// The themes screen through the automation protocol: the real executable, headless and seeded.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/game_process.h"
#include "e2e/lobby_steps.h"
#include "platform/store.h"

namespace fh::test {

namespace {
using nlohmann::json;

std::vector<bool> Owned(const json& state, const char* page) {
    std::vector<bool> owned;
    for (const json& item : state["themes"][page]) owned.push_back(item["owned"].get<bool>());
    return owned;
}
std::string Picture(GameProcess& game, const std::string& path) {
    const json node = NodeOf(game, path);
    return node["picture"].is_string() ? node["picture"].get<std::string>() : "";
}
// Which tile of the page carries the selection mark.
int MarkedTile(GameProcess& game, const std::string& prefix) {
    int marked = -1;
    for (int i = 0; i < 6; ++i)
        if (Picture(game, prefix + std::to_string(i) + "/choose/mark") == "theme_mark_on") {
            EXPECT_EQ(marked, -1) << "two marks on " << prefix;
            marked = i;
        }
    return marked;
}
void OpenThemes(GameProcess& game) {
    game.Tap("footer_5");
    game.Advance(0.5);
    ASSERT_EQ(game.State()["screens"].back(), "Theme");
}
void CloseAlert(GameProcess& game) {
    game.Tap("AlertUI/_rect/ok");
    game.Advance(0.5);
}
// Sound effects on from the start, so that the choice's effect 5 is heard.
void SoundOn(const TempDir& dir) {
    auto store = SqliteStore::Open(dir.Path() + "/store.db");
    ASSERT_TRUE(store);
    store->SetInt("sound", 1);
    ASSERT_TRUE(store->Flush());
}
void ExpectFooterClickable(GameProcess& game) {
    for (int k : {0, 2, 3, 4, 5})
        EXPECT_EQ(NodeOf(game, "footer_" + std::to_string(k))["interactable"], true) << k;
}
}  // namespace

TEST(ThemeE2E, BuyingChoosingAndPlayingOnThemesAcrossARestart) {
    TempDir dir;
    SoundOn(dir);
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        json fresh = game.State();
        ASSERT_EQ(fresh["scene"], "Dashboard");
        EXPECT_EQ(ChipsOf(fresh), 50000);
        EXPECT_EQ(fresh["theme"], json({{"table", 0}, {"cardBack", 0}}));
        const std::vector<bool> onlyFirst = {true, false, false, false, false, false};
        EXPECT_EQ(Owned(fresh, "tables"), onlyFirst);
        EXPECT_EQ(Owned(fresh, "cardBacks"), onlyFirst);
        EXPECT_EQ(fresh["themes"]["tables"][3],
                  json({{"index", 3}, {"name", "Midnight"}, {"price", 25000}, {"owned", false}}));

        OpenThemes(game);
        EXPECT_EQ(MarkedTile(game, "theme_"), 0);
        game.State();  // the flushes of the start and the opening are behind us
        game.Tap("theme_3/buy");
        game.Advance(0.6);
        json bought = game.State();
        EXPECT_EQ(ChipsOf(bought), 25000);
        EXPECT_EQ(bought["store"]["table_3"], 1);
        EXPECT_FALSE(bought["store"].contains("tablecard_3"));
        EXPECT_EQ(bought["alerts"],
                  json::array({{{"title", "Success"}, {"msg", "Theme purchase successfully."}}}));
        EXPECT_EQ(bought["theme"]["table"], 3);
        // The purchase's one flush holds the balance and the key; the quest's report is its own.
        const json& flushed = bought["flushed"];
        ASSERT_GE(flushed.size(), 1u) << flushed;
        auto holds = [](const json& keys, const char* key) {
            return std::find(keys.begin(), keys.end(), key) != keys.end();
        };
        EXPECT_TRUE(holds(flushed[0], "playerInfo") && holds(flushed[0], "table_3")) << flushed;
        for (std::size_t i = 1; i < flushed.size(); ++i)
            EXPECT_FALSE(holds(flushed[i], "playerInfo") || holds(flushed[i], "table_3")) << flushed;
        EXPECT_EQ(bought["sounds"], json::array());  // a purchase is not a choice: no effect 5
        CloseAlert(game);
        EXPECT_EQ(MarkedTile(game, "theme_"), 3);

        // Card back 3 at exactly its price: refused, nothing changes.
        game.Tap("tab_1");
        game.State();
        game.Tap("cardback_3/buy");
        game.Advance(0.6);
        json refused = game.State();
        EXPECT_EQ(ChipsOf(refused), 25000);
        EXPECT_FALSE(refused["store"].contains("tablecard_3"));
        // Nothing of the refusal is stored; the bonus countdown's tick stores its seconds meanwhile.
        json others = json::array();
        for (const json& keys : refused["flushed"])
            if (keys != json::array({"time"})) others.push_back(keys);
        EXPECT_EQ(others, json::array());
        EXPECT_EQ(
            refused["alerts"],
            json::array({{{"title", "Alert"}, {"msg", "You do not have enough coins to purchase a card."}}}));
        EXPECT_EQ(refused["theme"]["cardBack"], 0);
        CloseAlert(game);
        game.Tap("cardback_2/buy");
        game.Advance(0.6);
        EXPECT_EQ(ChipsOf(game.State()), 15000);
        CloseAlert(game);
        EXPECT_EQ(MarkedTile(game, "cardback_"), 2);

        game.Tap("Theme/close");
        game.Advance(0.5);
        EXPECT_EQ(game.State()["screens"], json::array());
        ExpectFooterClickable(game);

        // The next table: its felt and every back it draws, mid-deal and later.
        game.Tap("playNow");
        game.Advance(2.5);
        json table = game.State();
        ASSERT_EQ(table["scene"], "Playing");
        EXPECT_EQ(table["table"]["feltColor"], "1C2438FF");
        EXPECT_EQ(table["table"]["cardBacks"], json::array({"back_2"}));
        game.Advance(4);
        EXPECT_EQ(game.State()["table"]["cardBacks"], json::array({"back_2"}));
        EXPECT_EQ(game.CloseAndWait(), 0);
    }

    GameProcess again(LobbyArgs(dir));
    again.Advance(2);
    // The table the quit left is offered again; declined, the lobby is as it was.
    again.Tap("no");
    again.Advance(0.5);
    json state = again.State();
    EXPECT_EQ(state["theme"], json({{"table", 0}, {"cardBack", 0}}));  // the defaults again
    EXPECT_EQ(Owned(state, "tables"), (std::vector<bool>{true, false, false, true, false, false}));
    EXPECT_EQ(Owned(state, "cardBacks"), (std::vector<bool>{true, false, true, false, false, false}));
    OpenThemes(again);
    EXPECT_EQ(MarkedTile(again, "theme_"), 0);
    again.State();
    const std::string greenFelt = Picture(again, "Dashboard");
    again.Tap("theme_3/choose");
    json chosen = again.State();
    EXPECT_EQ(chosen["theme"]["table"], 3);
    EXPECT_EQ(chosen["sounds"], json::array({"sfx_5"}));
    EXPECT_EQ(chosen["flushed"], json::array());  // a choice is not stored
    EXPECT_EQ(MarkedTile(again, "theme_"), 3);
    const std::string midnightFelt = Picture(again, "Dashboard");
    EXPECT_NE(midnightFelt, greenFelt);  // the lobby's felt follows at once
    again.Tap("theme_0/choose");
    EXPECT_EQ(Picture(again, "Dashboard"), greenFelt);  // the same bake again
    again.Tap("theme_3/choose");

    // The back key goes home too.
    again.Ok({{"cmd", "key"}, {"key", "back"}});
    again.Advance(0.5);
    EXPECT_EQ(again.State()["screens"], json::array());
    ExpectFooterClickable(again);
    again.Tap("playNow");
    again.Advance(2.5);
    json table = again.State();
    EXPECT_EQ(table["table"]["feltColor"], "1C2438FF");
    EXPECT_EQ(table["table"]["cardBacks"], json::array({"back_0"}));
}

TEST(ThemeE2E, ABadConfiguredTableGivesTheBuiltInOne) {
    TempDir dir;
    const std::string config =
        WriteConfig(dir, {{"themes", {{"tables", json::array()}, {"cardBacks", json::array()}}}});
    GameProcess game(LobbyArgs(dir, {"--config", config}));
    game.Advance(2);
    OpenThemes(game);
    json state = game.State();
    EXPECT_EQ(state["themes"]["tables"].size(), 6u);
    EXPECT_EQ(state["themes"]["cardBacks"][5]["name"], "Violet");
    EXPECT_EQ(NodeOf(game, "theme_5/buy/pricetext")["text"], "100,000");
    EXPECT_EQ(Picture(game, "cardback_5/Tablecard"), "back_5");
}

}  // namespace fh::test
