#pragma once
// Steps through the lobby by the protocol that several end-to-end tests share.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/game_process.h"
#include "platform/store.h"

namespace fh::test {

inline std::vector<std::string> LobbyArgs(const TempDir& dir, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "--headless", "--automation",  "--data-dir", dir.Path(), "--seed",
        "3",          "--device-name", "tester",     "--clock",  "2026-12-22 10:00:00"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// A settings file in the folder, for --config.
inline std::string WriteConfig(const TempDir& dir, const nlohmann::json& settings) {
    const std::string path = dir.Path() + "/config.json";
    std::ofstream(path) << settings.dump();
    return path;
}

inline double ChipsOf(const nlohmann::json& state) {
    return state["profile"]["myInfo"]["chip"].get<double>();
}

inline nlohmann::json NodeOf(GameProcess& game, const std::string& path) {
    return game.Ok({{"cmd", "node"}, {"path", path}})["node"];
}

// A stored profile changed by `change` for the next run: the game saves its profile once, then the
// test rewrites it in the store file while the game is not running.
template <class Change>
void StoreProfile(const TempDir& dir, Change change) {
    {
        GameProcess game(LobbyArgs(dir));
        game.Advance(2);
        ASSERT_EQ(game.State()["scene"], "Dashboard");
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    auto store = SqliteStore::Open(dir.Path() + "/store.db");
    ASSERT_TRUE(store);
    nlohmann::json profile = nlohmann::json::parse(store->GetString("playerInfo"));
    change(profile);
    store->SetString("playerInfo", profile.dump());
    ASSERT_TRUE(store->Flush());
}

// The free-chips offer that a lobby opening may show covers the lobby: closed when it is open.
inline void CloseFreeChipsOffer(GameProcess& game) {
    const nlohmann::json screens = game.State()["screens"];
    if (std::find(screens.begin(), screens.end(), "EarnFreeChips") == screens.end()) return;
    game.Ok({{"cmd", "key"}, {"key", "back"}});  // its close button may still be growing
    game.Advance(0.6);
}

// Leaves the lobby for a quick table and comes back: the lobby opens again, not the first time.
inline void ReopenLobby(GameProcess& game) {
    CloseFreeChipsOffer(game);
    game.Tap("playNow");
    game.Advance(1.5);
    ASSERT_EQ(game.State()["scene"], "Playing");
    game.Tap("exit");
    game.Advance(0.6);
    game.Tap("yes");
    game.Advance(0.2);
}

}  // namespace fh::test
