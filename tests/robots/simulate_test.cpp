/*
 * Checks the simulation both as functions that return a JSON summary and as a command that prints
 * one. The functions must repeat themselves for a seed and their counts must add up; the command
 * must print the same summary, or one record a hand when asked, and refuse bad arguments.
 * RunSimulate stands in for a shell, passing in the arguments and handing back both outputs and
 * the exit code.
 */
#include "robots/simulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace fh {
namespace {

// The summary without its timing fields, which differ between runs.
nlohmann::ordered_json Untimed(nlohmann::ordered_json j) {
    // The summary comes in by value, so the caller's own still has its timing fields.
    j.erase("seconds");
    j.erase("hands_per_second");
    return j;
}

TEST(Simulate, SameSeedSameSummaryAndTheCountsAddUp) {
    const auto a = SimulateHands(3000, 7);
    EXPECT_EQ(Untimed(a), Untimed(SimulateHands(3000, 7)));
    // Another seed has to change the result, or a seed that was ignored would pass the line above.
    EXPECT_NE(Untimed(a), Untimed(SimulateHands(3000, 8)));
    EXPECT_EQ(a["hands"], 3000);
    // Every hand ends in exactly one of three ways: all pass, contract made or contract failed.
    EXPECT_EQ(a["all_pass"].get<int>() + a["contracts_made"].get<int>() + a["contracts_failed"].get<int>(),
              3000);
    EXPECT_EQ(a["refused_moves"], 0);
    EXPECT_GT(a["hands_per_second"].get<double>(), 0.0);

    const auto g = SimulateGames(20, 3);
    EXPECT_EQ(Untimed(g), Untimed(SimulateGames(20, 3)));
    EXPECT_EQ(g["games"], 20);
    EXPECT_EQ(g["us_wins"].get<int>() + g["them_wins"].get<int>(), 20);
    EXPECT_EQ(g["unfinished"], 0);
    EXPECT_EQ(g["refused_moves"], 0);
}

int RunSimulate(std::vector<std::string> args, std::string& out, std::string& err) {
    args.insert(args.begin(), {"fivehundred", "simulate"});
    std::vector<char*> argv;
    // The pointers stay good because args is not changed again before the command returns.
    for (std::string& a : args) argv.push_back(a.data());
    std::ostringstream o, e;
    const int code = RunSimulateCommand(int(argv.size()), argv.data(), o, e);
    out = o.str();
    err = e.str();
    return code;
}

TEST(Simulate, CommandPrintsOneJsonLineOrRefusesBadArguments) {
    std::string out, err;
    ASSERT_EQ(RunSimulate({"--hands", "200", "--seed", "1"}, out, err), 0);
    EXPECT_TRUE(err.empty());
    ASSERT_FALSE(out.empty());
    // The first line break is also the last character, so the output is a single line. The check
    // for empty output comes first because size() - 1 would wrap around at zero.
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    const auto j = nlohmann::ordered_json::parse(out);
    EXPECT_EQ(j["hands"], 200);
    EXPECT_EQ(j["seed"], 1);
    EXPECT_EQ(Untimed(j), Untimed(SimulateHands(200, 1)));

    ASSERT_EQ(RunSimulate({"--seed", "2", "--games", "2"}, out, err), 0);
    EXPECT_EQ(nlohmann::ordered_json::parse(out)["games"], 2);

    // --records: a record a hand in place of the summary, anywhere on the line; a game's carry
    // its running totals, the last of them the game's end.
    ASSERT_EQ(RunSimulate({"--records", "--hands", "5", "--seed", "1"}, out, err), 0);
    std::istringstream lines(out);
    int hands = 0;
    for (std::string line; std::getline(lines, line); ++hands)
        EXPECT_TRUE(nlohmann::ordered_json::parse(line).contains("deal")) << line;
    EXPECT_EQ(hands, 5);
    ASSERT_EQ(RunSimulate({"--games", "1", "--seed", "3", "--records"}, out, err), 0);
    // The output ends in a line break, so the search starts one character before it and finds the
    // end of the line before. With a single line nothing is found, and npos + 1 wraps to 0, the
    // start of the output.
    const auto last = nlohmann::ordered_json::parse(out.substr(out.rfind('\n', out.size() - 2) + 1));
    const auto totals = last["totals"];
    ASSERT_TRUE(totals.is_array()) << last.dump();
    // A game ends when a side reaches 500 or falls to -500, so the last totals must show one of
    // these.
    EXPECT_TRUE(std::max(totals[0].get<int>(), totals[1].get<int>()) >= 500 ||
                std::min(totals[0].get<int>(), totals[1].get<int>()) <= -500)
        << totals.dump();

    // The rows cover a missing mode, a missing, non-numeric, negative or zero value, both modes at
    // once, a repeated option and an unknown one.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--hands"},
        {"--hands", "x"},
        {"--hands", "-3"},
        {"--hands", "0"},
        {"--hands", "5", "--games", "5"},
        {"--hands", "5", "--hands", "6"},
        {"--hands", "5", "--seed"},
        {"--hands", "5", "--speed", "1"},
        {"--hands", "5", "--records", "--records"},
        {"--records"},
    };
    for (const auto& args : bad) {
        // A refusal means exit code 2, nothing on the normal output and the usage text on the
        // error output.
        EXPECT_EQ(RunSimulate(args, out, err), 2) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(out.empty());
        EXPECT_NE(err.find("usage"), std::string::npos);
    }
}

}  // namespace
}  // namespace fh
