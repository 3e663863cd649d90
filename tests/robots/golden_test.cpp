// Seeded robot play against the hand records kept in tests/golden/ (see its README): any change
// to the deal, the rules or the robots shows here as the first hand that plays differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "robots/simulate.h"

namespace fh {
namespace {

namespace fs = std::filesystem;

// A file is named after the command that made it: hands_8_seed4.jsonl is
// `fivehundred simulate --hands 8 --seed 4 --records`.
struct GoldenRun {
    // The whole path is kept, since the test opens the file by it; only messages shorten it to the
    // file name.
    fs::path file;
    // What follows "fivehundred simulate" on the command line; the test puts those two words in
    // front itself.
    std::vector<std::string> args;
};

// Turns each kept file's name back into its command: hands_8_seed4.jsonl gives --hands 8 --seed 4
// --records, so a new golden file joins the test just by lying in the folder.
std::vector<GoldenRun> GoldenRuns() {
    static const std::regex name(R"((hands|games)_(\d+)_seed(\d+)\.jsonl)");
    std::vector<GoldenRun> runs;
    for (const auto& entry : fs::directory_iterator(fs::path(FH_TEST_DIR) / "golden")) {
        if (entry.path().extension() != ".jsonl") continue;
        std::smatch m;
        const std::string file = entry.path().filename().string();
        // A .jsonl file with another name fails the test instead of being silently skipped, and
        // the files after it still run.
        if (!std::regex_match(file, m, name)) {
            ADD_FAILURE() << file << " is not named mode_count_seedS.jsonl";
            continue;
        }
        runs.push_back({entry.path(), {"--" + m[1].str(), m[2].str(), "--seed", m[3].str(), "--records"}});
    }
    // A directory iterator promises no order; sorting makes failures come in the same order on
    // every machine.
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    return runs;
}

// Empty lines are dropped, so a blank line at the end of a file is not counted as a hand.
std::vector<std::string> Lines(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Command(const std::vector<std::string>& args) {
    std::string text = "fivehundred simulate";
    for (const std::string& a : args) text += " " + a;
    return text;
}

// Where two records part: the first change of a JSON patch from one to the other.
std::string FirstDifference(const std::string& golden, const std::string& fresh) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // turns into a message.
    const auto a = nlohmann::json::parse(golden, nullptr, false);
    const auto b = nlohmann::json::parse(fresh, nullptr, false);
    if (a.is_discarded() || b.is_discarded()) return "a line that is not JSON";
    // The patch compares parsed values, so lines that differ only in spacing or key order give an
    // empty patch.
    const auto patch = nlohmann::json::diff(a, b);
    if (patch.empty()) return "the same values written differently";
    const auto& op = patch[0];
    const std::string path = op["path"].get<std::string>();
    // An added value has a path that the kept record lacks, and at() would throw there; contains()
    // is asked first.
    const auto golden_value = a.contains(nlohmann::json::json_pointer(path))
                                  ? a.at(nlohmann::json::json_pointer(path))
                                  : nlohmann::json("(absent)");
    // A removal carries no "value" in the patch, so the new side is then shown as absent.
    return path + ": kept " + golden_value.dump() + ", now " +
           (op.contains("value") ? op["value"].dump() : std::string("(absent)"));
}

TEST(Golden, SeededPlayRepeatsTheKeptHandRecords) {
    const auto runs = GoldenRuns();
    // With no files the loop would check nothing and the test would pass.
    ASSERT_FALSE(runs.empty()) << "no tests/golden/*.jsonl";
    for (const GoldenRun& run : runs) {
        SCOPED_TRACE(run.file.filename().string() + " (" + Command(run.args) + ")");
        std::ifstream in(run.file);
        ASSERT_TRUE(in) << "cannot read " << run.file;
        const auto golden = Lines(in);

        std::vector<std::string> argv_text = run.args;
        argv_text.insert(argv_text.begin(), {"fivehundred", "simulate"});
        // These pointers reach into the strings of argv_text, so that vector must stay alive and
        // unchanged until the command returns.
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        std::ostringstream out, err;
        ASSERT_EQ(RunSimulateCommand(int(argv.size()), argv.data(), out, err), 0) << err.str();
        std::istringstream fresh_in(out.str());
        const auto fresh = Lines(fresh_in);

        const std::size_t common = std::min(golden.size(), fresh.size());
        std::size_t hand = 0;
        while (hand < common && golden[hand] == fresh[hand]) ++hand;
        if (hand < common) {
            ADD_FAILURE() << "hand " << hand + 1 << " of " << golden.size() << " differs at "
                          << FirstDifference(golden[hand], fresh[hand])
                          << "\n(if the change is meant, regenerate: tools/regenerate_golden.sh)";
        } else {
            // Reached when all the shared lines match; it catches a run that merely stops early or
            // goes on longer.
            EXPECT_EQ(fresh.size(), golden.size()) << "the run and the kept file have different hand counts";
        }
    }
}

}  // namespace
}  // namespace fh
