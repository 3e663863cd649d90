// Install tracking in the whole game: the start-up report that GS asks for in the splash goes out
// once the lobby is on the screen, and the location the server sends back is used by the next run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/game_process.h"
#include "support/local_server.h"

namespace fh::test {

namespace {
std::vector<std::string> Args(const TempDir& data, const LocalServer& server) {
    return {"--headless", "--automation",   "--data-dir",      data.Path(), "--seed",
            "5",          "--tracking-url", server.Url("/t/"), "--clock",   "2026-03-04 10:00:00"};
}

// Runs the game's frames until the server has `n` requests (or a real-time guard passes).
void AdvanceUntil(GameProcess& game, LocalServer& server, int n) {
    for (int i = 0; i < 100 && server.Requests() < n; ++i) game.Advance(0.1);
}
}  // namespace

TEST(TrackingE2e, TheStartUpReportLeavesAfterTheLobbyAndItsLocationIsKept) {
    LocalServer server;
    server.Set("/t/quellmarch/count", LocalServer::Answer(R"({"count":0,"location":"IN"})"));
    server.Set("/t/quellmarch", LocalServer::Answer("{}"));
    TempDir data;
    {
        GameProcess game(Args(data, server));
        EXPECT_EQ(server.Requests(), 0);
        AdvanceUntil(game, server, 2);
        EXPECT_EQ(game.State()["scene"], "Dashboard");
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    std::vector<LocalServer::Request> got = server.Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].target,
              "/t/quellmarch/"
              "count?where[sdate]=2026-03-04&where[version]=0&where[os]=Android&where[location]=Others");
    EXPECT_EQ(got[1].target, "/t/quellmarch");
    EXPECT_EQ(got[1].body, R"({"version":"0","os":"Android","location":"IN","sdate":"2026-03-04",)"
                           R"("no_of_first_time_users":1,"signup":1})");

    // The next run: a repeat user, the stored location, the version the lobby saved.
    server.Set("/t/quellmarch/count", LocalServer::Answer(R"({"count":1})"));
    {
        GameProcess game(Args(data, server));
        AdvanceUntil(game, server, 4);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
    got = server.Received();
    ASSERT_EQ(got.size(), 4u);
    const std::string where = got[2].target.substr(got[2].target.find('?') + 1);
    EXPECT_EQ(where.rfind("where[sdate]=2026-03-04&where[version]=", 0), 0u) << where;
    EXPECT_EQ(where.find("where[version]=0&"), std::string::npos) << where;  // the stored version now
    EXPECT_NE(where.find("&where[os]=Android&where[location]=IN"), std::string::npos) << where;
    EXPECT_EQ(got[3].target, "/t/quellmarch?type=patch&" + where);
    EXPECT_EQ(got[3].body, R"({"no_of_repeat_users":1})");
}

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display).
TEST(WindowedTracking, TheHttpLibraryLoadsOnlyAfterTheFirstLobbyFrame) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    LocalServer server;
    server.Set("/quellmarch/count", LocalServer::Answer(R"({"count":0})"));
    server.Set("/quellmarch", LocalServer::Answer("{}"));
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(ExpectHttpLoadsAfterTheFirstLobbyFrame(
        {"--data-dir", dir.Path(), "--tracking-url", server.Url("/")}, "the report was sent"));
    EXPECT_TRUE(server.WaitForRequests(2, 5));
}

}  // namespace fh::test
