// Advertising through the automation protocol: the real executable, headless and seeded, with the
// stand-in filled by the `ads` command.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/game_process.h"
#include "e2e/lobby_steps.h"
#include "lobby/lobby_rules.h"

namespace fh::test {

namespace {
using nlohmann::json;

json Ads(GameProcess& game) {
    return game.State()["ads"];
}
int Count(const json& list, const std::string& slot) {
    return int(std::count(list.begin(), list.end(), slot));
}
// Waits out a full-screen ad's countdown and closes it.
void CloseAd(GameProcess& game) {
    game.Advance(3.1);
    game.Tap("adClose");
    game.Advance(0.1);
}
// From start to the lobby, every slot filled; the app-open ad shown there is closed.
void ToLobbyFilled(GameProcess& game) {
    game.Ok({{"cmd", "ads"}, {"fill", true}});
    game.Advance(1);
    json ads = Ads(game);
    ASSERT_EQ(ads["showing"], "appOpen") << ads;
    CloseAd(game);
    ASSERT_EQ(game.State()["scene"], "Dashboard");
}
}  // namespace

TEST(AdsE2E, TheCommandFillsTheStandInAndRefusesWhatItDoesNotKnow) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    EXPECT_EQ(Ads(game), json::parse(R"({"adapter":"stand-in","loaded":[],"showing":null,"banner":false,
                                         "shown":[],"rewards":0})"));
    game.Advance(2);
    EXPECT_EQ(Ads(game)["loaded"], json::array());  // no fill until a test gives it
    for (const json& bad : {json{{"cmd", "ads"}}, json{{"cmd", "ads"}, {"fill", 1}},
                            json{{"cmd", "ads"}, {"slot", "popup"}, {"fill", true}}}) {
        EXPECT_EQ(game.Send(bad)["ok"], false) << bad;
    }
    game.Ok({{"cmd", "ads"}, {"slot", "rewarded"}, {"fill", true}});
    // A show request loads the empty slot; the next shows it (the level-up popup's video).
    game.Ok({{"cmd", "setstore"}, {"key", "pendingLevel"}, {"value", 0}});
    ReopenLobby(game);
    game.Advance(1.1);
    game.Tap("2xcollect");
    EXPECT_EQ(Ads(game)["showing"], nullptr);
    game.Advance(0.6);
    EXPECT_EQ(Ads(game)["loaded"], json::array({"rewarded"}));
    game.Tap("2xcollect");
    EXPECT_EQ(Ads(game)["showing"], "rewarded");
}

// The lobby's draws give an interstitial (of either slot) in about half of its openings, but never
// at the first one after start-up, nor when a level-up waits.
TEST(AdsE2E, InterstitialsShowInAboutHalfTheReopenings) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Ok({{"cmd", "ads"}, {"fill", true}});
    game.Advance(1);
    json first = Ads(game);
    EXPECT_EQ(first["showing"], "appOpen");
    EXPECT_EQ(Count(first["shown"], "interstitial") + Count(first["shown"], "interstitialOnly"), 0) << first;
    EXPECT_TRUE(first["banner"]);
    CloseAd(game);

    const int openings = 16;
    int interstitials = 0;
    for (int i = 0; i < openings; ++i) {
        ReopenLobby(game);
        json ads = Ads(game);
        const int shown = Count(ads["shown"], "interstitial") + Count(ads["shown"], "interstitialOnly");
        EXPECT_LE(shown, 1);
        interstitials += shown;
        if (!ads["showing"].is_null()) {
            EXPECT_EQ(game.State()["screens"].back(), "AdPanel");
            CloseAd(game);
        }
        game.Advance(0.6);  // the closed slot loads again
    }
    EXPECT_GE(interstitials, openings / 4);
    EXPECT_LE(interstitials, openings * 3 / 4);

    game.Ok({{"cmd", "setstore"}, {"key", "pendingLevel"}, {"value", 0}});
    for (int i = 0; i < 4; ++i) {
        ReopenLobby(game);
        json state = game.State();
        EXPECT_EQ(
            Count(state["ads"]["shown"], "interstitial") + Count(state["ads"]["shown"], "interstitialOnly"),
            0);
        EXPECT_EQ(state["screens"], json::array({"LevelUpPopup"}));
        game.Advance(1.1);
        game.Tap("collect");
        game.Advance(0.6);
        game.Ok({{"cmd", "setstore"}, {"key", "pendingLevel"}, {"value", 0}});
    }
}

TEST(AdsE2E, WithAdsOffNoBannerInterstitialOrAppOpenYetThePopupsVideoPays) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir, {"--config", WriteConfig(dir, {{"ads_enabled", false}})}));
    game.Ok({{"cmd", "ads"}, {"fill", true}});
    game.Advance(2);
    json ads = Ads(game);
    EXPECT_EQ(ads["shown"], json::array());
    EXPECT_EQ(ads["loaded"], json::array({"interstitial", "interstitialOnly", "rewarded", "appOpen"}));
    EXPECT_EQ(NodeOf(game, "Dashboard")["scale"], json::array({1, 1}));  // no room kept for a banner
    for (int i = 0; i < 8; ++i) {
        if (i == 0) game.Ok({{"cmd", "setstore"}, {"key", "pendingLevel"}, {"value", 0}});
        ReopenLobby(game);
        json state = game.State();
        EXPECT_EQ(state["ads"]["shown"], json::array()) << i;
        EXPECT_FALSE(state["ads"]["banner"]);
        if (i > 0) continue;
        // The level-up popup's doubled reward still plays and pays.
        ASSERT_EQ(state["screens"], json::array({"LevelUpPopup"}));
        const double chips = ChipsOf(state);
        game.Advance(1.1);
        game.Tap("2xcollect");
        EXPECT_EQ(Ads(game)["showing"], "rewarded");
        game.Advance(5.2);
        game.Tap("adClose");
        game.Advance(0.6);
        json paid = game.State();
        EXPECT_EQ(ChipsOf(paid), chips + 1000);
        EXPECT_EQ(paid["ads"]["rewards"], 1);
        EXPECT_FALSE(paid["level"]["pending"]);
        EXPECT_EQ(paid["screens"], json::array());
    }
}

TEST(AdsE2E, OfflineAfterTheLoadsNoBannerOrInterstitialButTheLoadedVideoPlays) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Ok({{"cmd", "ads"}, {"fill", true}});
    game.Ok({{"cmd", "ads"}, {"slot", "banner"}, {"fill", false}});
    game.Advance(1);
    CloseAd(game);  // the app-open ad
    game.Advance(0.6);
    EXPECT_EQ(Ads(game)["loaded"], json::array({"interstitial", "interstitialOnly", "rewarded", "appOpen"}));
    game.Ok({{"cmd", "network"}, {"reachable", false}});
    game.Ok({{"cmd", "ads"}, {"slot", "banner"}, {"fill", true}});
    for (int i = 0; i < 8; ++i) {
        ReopenLobby(game);
        json ads = Ads(game);
        EXPECT_EQ(ads["shown"], json::array()) << i;
        EXPECT_FALSE(ads["banner"]);
    }
    game.Ok({{"cmd", "setstore"}, {"key", "pendingLevel"}, {"value", 0}});
    ReopenLobby(game);
    const double chips = ChipsOf(game.State());
    game.Advance(1.1);
    game.Tap("2xcollect");
    EXPECT_EQ(Ads(game)["showing"], "rewarded");
    game.Advance(5.2);
    game.Tap("adClose");
    game.Advance(0.6);
    EXPECT_EQ(ChipsOf(game.State()), chips + 1000);
}

// The alert's "watch" pays the handler its raiser installed (the lobby's reward), once for a video
// watched to its reward however long after it is closed, and nothing for one closed early.
TEST(AdsE2E, AVideoClosedEarlyPaysNothingAndOneWatchedPaysTheInstalledHandlerOnce) {
    TempDir dir;
    StoreProfile(dir, [](json& profile) { profile["myInfo"]["chip"] = 0; });
    GameProcess game(LobbyArgs(dir));
    ToLobbyFilled(game);
    game.State();  // only what follows

    struct Case {
        double watchFor;
        bool paid;
    };
    int rewards = 0;
    for (Case c : {Case{2, false}, Case{5.2, true}, Case{40, true}}) {  // closed early, watched, closed late
        SCOPED_TRACE(c.watchFor);
        const double chips = ChipsOf(game.State());
        game.Tap("private");
        game.Advance(0.6);
        game.Tap("AlertUI/_rect/watch");
        EXPECT_EQ(Ads(game)["showing"], "rewarded");
        game.Advance(c.watchFor);
        EXPECT_EQ(NodeOf(game, "AdPanel/box/countdown")["text"], c.paid ? "Reward earned" : "Reward in 3");
        game.Tap("adClose");
        game.Advance(1.5);  // the lobby's credit and its toast
        json state = game.State();
        rewards += c.paid;
        EXPECT_EQ(state["ads"]["rewards"], rewards);
        const double gained = ChipsOf(state) - chips;
        if (c.paid) {
            EXPECT_NE(std::find(kRewardAmounts.begin(), kRewardAmounts.end(), gained), kRewardAmounts.end())
                << gained;
        } else {
            EXPECT_EQ(gained, 0);
        }
        int clicks = 0;
        for (const json& e : state["analytics"])
            if (e["name"] == "rewarded_ad_click") {
                EXPECT_EQ(e["params"], json({{"count", 1}}));
                ++clicks;
            }
        EXPECT_EQ(clicks, c.paid ? 1 : 0);
        game.Advance(0.6);  // the next video loads
    }
}

// At most one app-open ad a run; the back key over any ad reaches nothing beneath it, and closes it
// only once its close button shows.
TEST(AdsE2E, OneAppOpenAdARunAndTheBackKeyOverAnAdReachesNothing) {
    TempDir dir;
    GameProcess game(LobbyArgs(dir));
    game.Ok({{"cmd", "ads"}, {"fill", true}});
    game.Advance(1);
    game.State();
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    json state = game.State();
    EXPECT_EQ(state["ads"]["showing"], "appOpen");
    EXPECT_EQ(state["screens"], json::array({"AdPanel"}));
    for (const json& e : state["analytics"]) EXPECT_NE(e["name"], "close");  // the lobby's back
    game.Advance(3.1);
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    state = game.State();
    EXPECT_EQ(state["ads"]["showing"], nullptr);
    for (const json& e : state["analytics"]) EXPECT_NE(e["name"], "close");

    int appOpen = 0;
    for (int i = 0; i < 6; ++i) {
        ReopenLobby(game);
        json ads = Ads(game);
        appOpen += Count(ads["shown"], "appOpen");
        if (!ads["showing"].is_null()) CloseAd(game);
        game.Advance(2);
    }
    EXPECT_EQ(appOpen, 0);
    EXPECT_EQ(Count(Ads(game)["loaded"], "appOpen"), 1);  // loaded again after its close, never shown
}

}  // namespace fh::test
