// The protocol's table of commands: the answers of unknown and game commands, and a command that
// takes game time holding back the lines after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/files.h"
#include "runtime_fixture.h"

namespace fh::test {
namespace {

using Json = nlohmann::ordered_json;

class AutomationTest : public RuntimeTest {
protected:
    AutomationTest()
        : automation(*runtime, *host, [this](const std::string& line) { answers.push_back(line); }) {}

    Json Send(const std::string& line) {
        answers.clear();
        automation.Feed(line);
        EXPECT_EQ(answers.size(), 1u) << line;
        return answers.empty() ? Json() : Json::parse(answers.back());
    }

    std::vector<std::string> answers;
    Automation automation;
};

TEST_F(AutomationTest, UnknownCommandsAndBadLinesAnswerAnErrorAndTheNextLineIsServed) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {R"({"cmd":"fly"})", "unknown command: fly"},
        {R"({"nocmd":1})", "unknown command: "},
        {R"({"cmd":"hands"})", "unknown command: hands"},  // the game has not added it
        {"[1]", "not a JSON object"},
    };
    for (const Case& c : cases) {
        Json answer = Send(c.line);
        EXPECT_EQ(answer, (Json{{"ok", false}, {"error", c.error}})) << c.line;
    }
    EXPECT_EQ(Send(R"({"cmd":"state"})")["scene"], "Test");
}

// Outside the protocol's bounds a command answers an error and changes nothing: no store write,
// no clock move, no game time, no folder made.
TEST_F(AutomationTest, CommandsOutsideTheBoundsAnswerAnErrorAndChangeNothing) {
    ASSERT_TRUE(clock.Set("2026-05-01 12:00:00"));
    const std::string missingFolder = "/tmp/fh-no-such-folder-" + std::to_string(::getpid());
    const char* lines[] = {
        R"({"cmd":"advance","seconds":1000000.5})",
        R"({"cmd":"advance","seconds":1e17})",
        R"({"cmd":"setstore","key":"k","value":1099511627776})",
        R"({"cmd":"setstore","key":"k","value":-2147483649})",
        R"({"cmd":"setstore","key":"k","value":18446744073709551615})",
        R"({"cmd":"clock","shift":1e300})",
        R"({"cmd":"clock","shift":-3200000000})",
        R"({"cmd":"tap","x":1e12,"y":3})",
        R"({"cmd":"tap","x":"left","y":3})",
    };
    for (const char* line : lines) {
        Json answer = Send(line);
        EXPECT_EQ(answer["ok"], false) << line;
        EXPECT_TRUE(answer["error"].is_string()) << line;
    }
    Json shot = Send(R"({"cmd":"screenshot","path":")" + missingFolder + R"(/a.png"})");
    EXPECT_EQ(shot["ok"], false);
    EXPECT_FALSE(FileExists(missingFolder));
    EXPECT_FALSE(store.HasKey("k"));
    EXPECT_EQ(clock.Now(), "2026-05-01 12:00:00");
    EXPECT_EQ(runtime->GameTime(), 0);

    // The edges themselves are inside.
    EXPECT_EQ(Send(R"({"cmd":"setstore","key":"k","value":2147483647})")["ok"], true);
    EXPECT_EQ(store.GetInt("k", 0), 2147483647);
    EXPECT_EQ(Send(R"({"cmd":"clock","shift":86400})")["clock"], "2026-05-02 12:00:00");
}

TEST_F(AutomationTest, AGameCommandIsReachedWithItsFieldsAndAnswersAsItSays) {
    std::vector<Json> seen;
    AutomationGameHooks hooks;
    hooks.commands.emplace_back("echo", [&seen](Automation& a, const Json& command) {
        seen.push_back(command);
        if (!command.contains("n")) return a.Fail("echo needs \"n\"");
        a.Answer(Json{{"n", command["n"]}});
    });
    hooks.fillSnapshot = [](Json& s) { s["table"] = "set by the game"; };
    automation.Install(std::move(hooks));

    EXPECT_EQ(Send(R"({"cmd":"echo","n":7})"), (Json{{"ok", true}, {"n", 7}}));
    EXPECT_EQ(Send(R"({"cmd":"echo"})"), (Json{{"ok", false}, {"error", "echo needs \"n\""}}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["n"], 7);
    EXPECT_EQ(Send(R"({"cmd":"state"})")["table"], "set by the game");
}

TEST_F(AutomationTest, AHandlerThatThrowsAnswersABadCommand) {
    automation.AddCommand("strict", [](Automation& a, const Json& command) {
        a.Answer(Json{{"n", command.at("n").get<int>()}});
    });
    Json answer = Send(R"({"cmd":"strict","n":"seven"})");
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"].get<std::string>().rfind("bad command: ", 0), 0u) << answer;
}

TEST_F(AutomationTest, AWaitingCommandAnswersAfterItsGameTimeAndTheLinesAfterItWait) {
    automation.AddCommand("later", [](Automation& a, const Json&) {
        a.Wait(2, [&a] { a.Answer(Json{{"time", a.GetRuntime().GameTime()}}); });
    });
    answers.clear();
    automation.Feed(R"({"cmd":"later"})");
    automation.Feed(R"({"cmd":"fly"})");
    // Headless, the wait runs at once on the virtual clock; the second line is answered after it.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NEAR(Json::parse(answers[0])["time"].get<double>(), 2.0, 1e-6);
    EXPECT_EQ(Json::parse(answers[1])["ok"], false);
    EXPECT_TRUE(automation.Idle());
}

}  // namespace
}  // namespace fh::test
