// Analytics and push messaging through the real executable: what the snapshot lists, the log in
// the data folder, the uploads after the lobby's first frame, and the push command.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "e2e/game_process.h"
#include "support/local_server.h"

namespace fh::test {

namespace {
using nlohmann::json;

// The folder carries the store and the log from one run to the next, so two games started with the
// same `dir` act as two launches of one installation. Seed and clock are fixed to keep runs alike.
std::vector<std::string> Args(const TempDir& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--headless", "--automation", "--data-dir",         dir.Path(), "--seed",
                                     "3",          "--clock",      "2026-12-22 10:00:00"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The events of a snapshot as name and fate.
std::vector<std::pair<std::string, bool>> Fates(const json& state) {
    // A snapshot lists the events settled since the snapshot before, so every call of State uses
    // them up. An event still waiting for its fate is not in it.
    std::vector<std::pair<std::string, bool>> fates;
    for (const json& e : state["analytics"]) fates.emplace_back(e["name"], e["delivered"]);
    return fates;
}

// A missing file gives an empty list, the same as a log without lines.
std::vector<std::string> LoggedNames(const TempDir& dir) {
    std::vector<std::string> names;
    std::ifstream in(dir.Path() + "/analytics.jsonl");
    for (std::string line; std::getline(in, line);) names.push_back(json::parse(line)["name"]);
    return names;
}

// Opens the lobby's settings and closes them again: one lobby event.
void PressSettings(GameProcess& game) {
    // Takes two seconds of game time in all, which the tests below count on.
    game.Tap("settings");
    game.Advance(1);
    game.Ok({{"cmd", "key"}, {"key", "back"}});
    game.Advance(1);
}

// What a child started meanwhile writes to standard error goes to a file.
class CapturedStandardError {
public:
    explicit CapturedStandardError(const std::string& path) {
        // Keeps the real standard error under another number for the destructor to put back.
        saved_ = dup(STDERR_FILENO);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The copy made by dup2 does not inherit close-on-exec, so a child gets the file as its
        // standard error, while the descriptor from open is no longer needed.
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    // A child already started keeps writing to the file, so the capture has to span only its
    // launch.
    ~CapturedStandardError() {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }

private:
    int saved_ = -1;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Fate = std::pair<std::string, bool>;
}  // namespace

TEST(AnalyticsE2E, OfflineEventsAreDroppedAndOnlineOnesDeliveredAndWritten) {
    TempDir dir;
    GameProcess game(Args(dir, {"--offline"}));
    game.Advance(2);
    // Reading the state here also takes the dropped event off the list, which leaves just the new
    // one for the check below.
    EXPECT_EQ(Fates(game.State()), (std::vector<Fate>{{"fresh_installs", false}}));
    game.Ok({{"cmd", "network"}, {"reachable", true}});
    PressSettings(game);
    const json state = game.State();
    EXPECT_EQ(Fates(state), (std::vector<Fate>{{"settings", true}}));
    EXPECT_EQ(state["analytics"][0]["params"], json::object());
    EXPECT_EQ(game.CloseAndWait(), 0);
    // The log holds delivered events only: the dropped one is missing even though the network came
    // back.
    EXPECT_EQ(LoggedNames(dir), std::vector<std::string>{"settings"});
}

TEST(AnalyticsE2E, EventsBeforeTheCheckWaitForItAndGoOutInOrderOrAreDroppedWithIt) {
    for (const char* check : {"late", "fail"}) {
        SCOPED_TRACE(check);
        TempDir dir;
        GameProcess game(Args(dir, {"--analytics-check", check}));
        game.Advance(2);
        if (std::string(check) == "late") {
            // The clock stands at 2 s before this and at 4 s after it. Two more seconds pass the
            // limit of 5 s, and both events go out in the order they were made.
            PressSettings(game);  // still within the check's 5 s
            EXPECT_TRUE(game.State()["analytics"].empty()) << "their fate is not known yet";
            game.Advance(2);
            const json state = game.State();
            EXPECT_EQ(Fates(state), (std::vector<Fate>{{"fresh_installs", true}, {"settings", true}}));
            EXPECT_EQ(state["analytics"][0]["params"],
                      (json{{"user_open", "Yes"}, {"scr_game_fresh", "Yes"}}));
            EXPECT_EQ(game.CloseAndWait(), 0);
            EXPECT_EQ(LoggedNames(dir), (std::vector<std::string>{"fresh_installs", "settings"}));
        } else {
            // Here the check has failed, so an event made afterwards is dropped like the one
            // before it, and nothing reaches the log.
            PressSettings(game);
            EXPECT_EQ(Fates(game.State()),
                      (std::vector<Fate>{{"fresh_installs", false}, {"settings", false}}));
            EXPECT_EQ(game.CloseAndWait(), 0);
            EXPECT_TRUE(LoggedNames(dir).empty());
        }
    }
}

TEST(AnalyticsE2E, NoUploadBeforeTheFirstLobbyFrameAndFailuresLogNoAddress) {
    TempDir dir;
    {
        GameProcess first(Args(dir));  // a run without an upload address leaves its lines unsent
        first.Advance(2);
        EXPECT_EQ(first.CloseAndWait(), 0);
    }
    LocalServer server;
    // The first upload is refused and the second accepted, which forces one retry.
    server.SetSequence("/q7-upload",
                       {LocalServer::Answer("busy", "503 Service Unavailable"), LocalServer::Answer("{}")});
    const std::string log = dir.Path() + "/stderr.txt";
    {
        // Declared outside the inner block, so the game runs on after standard error has been put
        // back.
        std::unique_ptr<GameProcess> game;
        {
            CapturedStandardError capture(log);
            game = std::make_unique<GameProcess>(Args(dir, {"--analytics-url", server.Url("/q7-upload")}));
        }
        const json start = game->State();
        EXPECT_EQ(start["scene"], "Splash");
        // Nothing may be sent while the splash scene is up, although a line from the first run is
        // waiting.
        EXPECT_EQ(server.Requests(), 0);
        game->Advance(1);
        ASSERT_TRUE(server.WaitForRequests(1));
        // Game time has to pass for the retry, and advancing 31 s covers its delay. The server
        // answers in real time, hence the separate wait.
        game->Advance(31);
        ASSERT_TRUE(server.WaitForRequests(2));
        // Lets the game take in the answer before it is closed.
        game->Advance(1);
        EXPECT_EQ(game->CloseAndWait(), 0);
    }
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    // The retry repeats the batch unchanged: the failure neither loses an event nor adds one.
    EXPECT_EQ(received[0].body, received[1].body);
    std::vector<std::string> names;
    const json body = json::parse(received[1].body);
    for (const json& e : body["events"]) names.push_back(e["name"]);
    // One from each of the two runs.
    EXPECT_EQ(names, (std::vector<std::string>{"fresh_installs", "fresh_installs"}));
    // The file counts the lines uploaded so far, here both.
    EXPECT_EQ(ReadText(dir.Path() + "/analytics.sent"), "2\n");

    // The failure is named by its status alone; neither the host nor the path may appear.
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("analytics: upload failed: HTTP 503"), std::string::npos) << text;
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find("q7-upload"), std::string::npos) << text;
}

TEST(AnalyticsE2E, TheEventsOfObjectsMadeBeforeTheGameStateAreDeliveredToo) {
    TempDir dir;
    {
        GameProcess setup(Args(dir));
        setup.Advance(1);
        // Leaves text in the store that does not parse, so the next launch reports an error while
        // it builds its objects, ahead of the usual start event.
        setup.Ok({{"cmd", "setstore"}, {"key", "Quest"}, {"value", "{broken"}});
        EXPECT_EQ(setup.CloseAndWait(), 0);
    }
    GameProcess game(Args(dir));
    game.Advance(2);
    EXPECT_EQ(Fates(game.State()),
              (std::vector<Fate>{{"SearilizationException", true}, {"fresh_installs", true}}));
    EXPECT_EQ(game.CloseAndWait(), 0);
    // The log is appended to across launches: the first entry comes from the setup run, the other
    // two from this one.
    EXPECT_EQ(LoggedNames(dir),
              (std::vector<std::string>{"fresh_installs", "SearilizationException", "fresh_installs"}));
}

TEST(AnalyticsE2E, TheSettingGivesTheUploadAddressAndTheOptionOverridesIt) {
    LocalServer server;
    server.Set("/setting", LocalServer::Answer("{}"));
    server.Set("/option", LocalServer::Answer("{}"));
    for (const bool option : {false, true}) {
        TempDir dir;
        const std::string config = dir.Path() + "/config.json";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the game reads it.
        std::ofstream(config) << json{{"analytics_url", server.Url("/setting")}}.dump();
        std::vector<std::string> more = {"--config", config};
        // The config still names the other address, so a request to /option shows that the option
        // wins.
        if (option) more.insert(more.end(), {"--analytics-url", server.Url("/option")});
        GameProcess game(Args(dir, more));
        // The server serves both rounds, so requests are counted from here.
        const int before = server.Requests();
        game.Advance(31);  // the start's one event waits 30 s for company
        ASSERT_TRUE(server.WaitForRequests(before + 1));
        game.Advance(1);
        EXPECT_EQ(game.CloseAndWait(), 0);
        EXPECT_EQ(server.Received().back().path, option ? "/option" : "/setting");
    }
}

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display).
TEST(WindowedAnalytics, TheHttpLibraryLoadsOnlyAfterTheFirstLobbyFrameEvenWithLinesToUpload) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    TempDir dir;
    {
        // Leaves a line in the log, so the windowed run has something to upload from the start.
        GameProcess first(Args(dir));
        first.Advance(2);
        EXPECT_EQ(first.CloseAndWait(), 0);
    }
    LocalServer server;
    server.Set("/events", LocalServer::Answer("{}"));
    // A fatal failure inside a helper ends only the helper; this macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(ExpectHttpLoadsAfterTheFirstLobbyFrame(
        {"--data-dir", dir.Path(), "--analytics-url", server.Url("/events")}, "the upload ran"));
    EXPECT_GE(server.Requests(), 1);
}

TEST(AnalyticsE2E, APushMessageChangesNothingAndItsWordsAndTheTokenStayOutOfTheLog) {
    TempDir dir;
    const std::string log = dir.Path() + "/stderr.txt";
    std::unique_ptr<GameProcess> game;
    {
        CapturedStandardError capture(log);
        game = std::make_unique<GameProcess>(Args(dir));
    }
    game->Advance(2);
    // Taking this snapshot empties the list of events, so an entry in the later one could only
    // stem from the push.
    const json before = game->State();
    game->Ok(
        {{"cmd", "push"}, {"title", "Chips!"}, {"body", "secret words"}, {"data", {{"k", "hidden value"}}}});
    const json after = game->State();
    EXPECT_EQ(after["store"], before["store"]);
    EXPECT_EQ(after["screens"], before["screens"]);
    EXPECT_EQ(after["profile"], before["profile"]);
    EXPECT_TRUE(after["analytics"].empty());
    // Refused are a title that is no string, data that is no object, and a data value that is no
    // string.
    for (const json& bad : {json{{"cmd", "push"}, {"title", 3}}, json{{"cmd", "push"}, {"data", "x"}},
                            json{{"cmd", "push"}, {"data", {{"k", 1}}}}}) {
        const json answer = game->Send(bad);
        EXPECT_EQ(answer["ok"], false) << bad;
    }
    EXPECT_EQ(game->CloseAndWait(), 0);
    const std::string text = ReadText(log);
    // These two lines must be present, which also proves that the log was captured; the absences
    // below would mean nothing on an empty file.
    EXPECT_NE(text.find("push messaging: a registration token arrived"), std::string::npos) << text;
    EXPECT_NE(text.find("push messaging: a message arrived"), std::string::npos) << text;
    for (const char* secret : {"Chips!", "secret words", "hidden value"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // Any run of 64 lower-case hexadecimal digits counts as a token.
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9a-f]{64}"))) << "a token in the log";
}

TEST(AnalyticsE2E, TheOptionsRefuseBadValuesAndHelpListsThem) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // An empty value and a missing one are both reported as needing a value, while a wrong scheme
    // or an unknown word gets a message of its own.
    const Case cases[] = {
        {{"--analytics-url", ""}, "--analytics-url needs a value"},
        {{"--analytics-url", "ftp://example.com/x"}, "--analytics-url needs an http or https address"},
        {{"--analytics-check", "soon"}, "--analytics-check needs fail or late"},
        {{"--analytics-check"}, "--analytics-check needs a value"},
    };
    for (const Case& c : cases) {
        FinishedRun run = RunToExit(c.args, 10);
        // A bad option ends the program with code 2, and the reason goes to standard error.
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
    }
    FinishedRun help = RunToExit({"--help"});
    for (const char* option : {"--analytics-url URL", "--analytics-check fail|late"})
        EXPECT_NE(help.standardOutput.find(option), std::string::npos) << option;
}

}  // namespace fh::test
