// The executable as a desktop program: its command line, and what it does without a display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/store.h"

namespace fh::test {

namespace {
using nlohmann::json;

// Counts line ends, not lines: "a\nb" gives 1. A message therefore counts as one line only if it
// ends with a newline.
int Lines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}
// Sets (or, with nullopt, unsets) environment variables for the life of the object.
class ScopedEnvironment {
public:
    // The environment belongs to the whole process and is inherited when a game is started, so the
    // object must be alive at that moment. Changing it later doesn't affect a game already
    // running.
    ScopedEnvironment(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            // The old value is copied before the change, because setenv or unsetenv may invalidate
            // the pointer that getenv returned.
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    // Puts back what was saved. A variable that was absent is unset again and not left empty,
    // since programs can tell the two apart.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
}  // namespace

TEST(CommandLine, HelpListsEveryOptionAndExitsZero) {
    FinishedRun run = RunToExit({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardError, "");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the usage line.
    EXPECT_EQ(run.standardOutput.rfind("usage: fivehundred", 0), 0u) << run.standardOutput;
    for (const char* option :
         {"--help", "--version", "--data-dir DIR", "--assets DIR", "--config FILE", "--headless",
          "--automation", "--seed N", "--clock", "--device-name NAME", "--cloud-dir DIR", "--offline",
          "--log-first-frame", "--tracking-url URL", "simulate", "savedata"})
        EXPECT_NE(run.standardOutput.find(option), std::string::npos) << option;
}

TEST(CommandLine, VersionIsTheBuildsAndConfigStillOverridesIt) {
    FinishedRun run = RunToExit({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, "fivehundred " FH_VERSION_TEXT "\n");

    TempDir dir;
    const std::string config = dir.Path() + "/config.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game reads it.
    std::ofstream(config) << R"({"app_version":"7.3-test"})";
    run = RunToExit({"--config", config, "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, "fivehundred 7.3-test\n");
}

TEST(CommandLine, UnknownOptionsAndBadValuesSayWhyInOneLineAndExitTwo) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The cases cover a value missing at the end of the line, an empty value, and another option
    // standing where the value should be. In the case with --version first, the later mistake
    // still wins and no version is printed, so the whole line has to be checked before any of it
    // is acted on.
    const Case cases[] = {
        {{"--fly"}, "unknown argument --fly"},
        {{"--headless", "--data-dir"}, "--data-dir needs a value"},
        {{"--data-dir", "", "--headless"}, "--data-dir needs a value, not an empty one"},
        {{"--data-dir", "--headless"}, "--data-dir needs a value, not the option --headless"},
        {{"--config", "--automation", "--headless"}, "--config needs a value, not the option --automation"},
        {{"--assets", ""}, "--assets needs a value"},
        {{"--cloud-dir", ""}, "--cloud-dir needs a value"},
        {{"--seed", "12x"}, "--seed needs a whole number"},
        {{"--version", "--clock"}, "--clock needs a value"},
        {{"--tracking-url", ""}, "--tracking-url needs a value"},
        {{"--tracking-url", "ftp://127.0.0.1/"}, "--tracking-url needs an http or https address"},
        {{"--tracking-url", "http:///key"}, "--tracking-url needs an http or https address"},
        {{"--tracking-url", "http://127.0.0.1/a b"}, "--tracking-url needs an http or https address"},
    };
    for (const Case& c : cases) {
        // A run that accepted the arguments and stayed up would be killed after 10 seconds and
        // give -1, which fails the check for 2.
        FinishedRun run = RunToExit(c.args, 10);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
        EXPECT_EQ(Lines(run.standardError), 1) << run.standardError;
        EXPECT_EQ(run.standardOutput, "") << c.says;
    }
}

// Without a display SDL would pick a driver that shows nothing; the game says so and stops instead.
TEST(NoDisplay, TheWindowedGameExitsOneWithTheReasonAndHeadlessIsUnchanged) {
    TempDir dir;
    // A display no X server holds: the windowed tests running beside this one take low numbers.
    auto taken = [](int number) {
        // An X server marks its display number with a socket and a lock file. Either one is enough
        // to count the number as taken.
        char socket[64], lock[64];
        std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", number);
        std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", number);
        return std::filesystem::exists(socket) || std::filesystem::exists(lock);
    };
    // Counts up from 4000 to the first free number: if display 4000 has a lock file, 4001 is tried
    // next.
    int nowhere = 4000;
    while (taken(nowhere)) ++nowhere;
    char noDisplay[16];
    std::snprintf(noDisplay, sizeof noDisplay, ":%d", nowhere);
    struct Case {
        const char* what;
        std::optional<std::string> display, driver;
    };
    // The last two cases name SDL drivers that can start without a display but show nothing.
    // Asking for one must not get round the refusal, so all four cases expect the same message and
    // exit code.
    const Case cases[] = {
        {"DISPLAY unset", std::nullopt, std::nullopt},
        {"DISPLAY pointing nowhere", std::string(noDisplay), std::nullopt},
        {"the offscreen driver asked for", std::nullopt, "offscreen"},
        {"the dummy driver asked for", std::nullopt, "dummy"},
    };
    for (const Case& c : cases) {
        // The D-Bus client SDL starts before it finds no display keeps an allocation to the end:
        // not the game's leak, and the sanitizers' leak report would change the exit code.
        ScopedEnvironment env{{"DISPLAY", c.display},
                              {"WAYLAND_DISPLAY", std::nullopt},
                              {"SDL_VIDEODRIVER", c.driver},
                              {"ASAN_OPTIONS", std::string("detect_leaks=0")}};
        FinishedRun run = RunToExit({"--data-dir", dir.Path()}, 20);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_NE(run.standardError.find("no display: set DISPLAY or run with --headless"), std::string::npos)
            << c.what << ": " << run.standardError;
    }
    // Neither display variable is set here, yet the headless game has to start and answer
    // commands.
    ScopedEnvironment env{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
    GameProcess game({"--headless", "--automation", "--data-dir", dir.Path()});
    EXPECT_EQ(game.State()["scene"], "Splash");
    EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display).
TEST(WindowedAddresses, MoreGamesGoesToXdgOpenAndWithoutItSaysSo) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    TempDir dir;
    // Each folder replaces the whole PATH, so an xdg-open installed on the machine can't be found:
    // one run sees only the fake, the other sees none.
    const std::string withOpener = dir.Path() + "/bin", without = dir.Path() + "/empty";
    std::filesystem::create_directories(withOpener);
    std::filesystem::create_directories(without);
    const std::string log = dir.Path() + "/opened.txt";
    const std::string fake = withOpener + "/xdg-open";
    // The script writes its first argument to the log. It names /bin/sh in full and uses just
    // echo, which the shell has built in, so it works even though PATH holds nothing else.
    std::ofstream(fake) << "#!/bin/sh\necho \"$1\" > '" << log << "'\n";
    // Without the execute bit the fake could not be run as a program.
    chmod(fake.c_str(), 0755);

    // Both rounds use the same data folder, so the game of the first must have ended before the
    // second starts; CloseAndWait at the end of the loop sees to that.
    for (const std::string& path : {withOpener, without}) {
        SCOPED_TRACE(path);
        ScopedEnvironment env{{"PATH", path}};
        GameProcess game({"--automation", "--data-dir", dir.Path() + "/data", "--seed", "5"});
        game.Advance(1.5);
        ASSERT_EQ(game.State()["scene"], "Dashboard");
        game.Tap("moregame");
        game.Advance(0.2);
        const json state = game.State();
        if (path == withOpener) {
            EXPECT_EQ(state["opened"].size(), 1u) << state["opened"];
            EXPECT_EQ(state["toasts"], json::array());
            std::optional<std::string> opened;
            // The opener is a process of its own and may write its log after the game has
            // answered, so the file is polled for up to 100 × 20 ms = 2 seconds. The loop stops at
            // the first successful read and keeps that text.
            for (int i = 0; i < 100 && !(opened = ReadFile(log)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(opened) << "xdg-open was not run";
            EXPECT_EQ(*opened, "https://play.google.com/store/apps/developer?id=Five+Hundred+Games\n");
        } else {
            EXPECT_EQ(state["opened"], json::array());
            EXPECT_EQ(state["toasts"], json::array({"Could not open the page"}));
        }
        EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
        EXPECT_EQ(game.CloseAndWait(), 0);
    }
}

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display).
TEST(WindowedWindow, ItsSizeIsRememberedAndNeverBelowTheMinimum) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    TempDir dir;
    // Runs the game once and returns the window record it reports. The data folder is shared by
    // all calls, so an empty argument means "start from what is there", while any other text
    // replaces the stored record first.
    auto run = [&](const std::string& stored) {
        if (!stored.empty()) {
            // The store lives only inside this block and is closed before the game opens the same
            // file.
            auto store = SqliteStore::Open(dir.Path() + "/store.db");
            EXPECT_TRUE(store);
            store->SetString("window", stored);
            EXPECT_TRUE(store->Flush());
        }
        GameProcess game({"--automation", "--data-dir", dir.Path(), "--seed", "5"});
        game.Advance(1.5);
        const json state = game.State();
        // The icon is on the window, the shipped 256 x 256 picture.
        if (FILE* xprop = popen(
                "xprop -name 'Five Hundred' -f _NET_WM_ICON 32c _NET_WM_ICON 2>&1 | head -c 200", "r")) {
            char text[256] = {};
            // The command's output is cut to 200 bytes because the icon property is a very long
            // list of numbers. Its first two are the width and height, and the check below needs
            // no more.
            const size_t n = fread(text, 1, sizeof text - 1, xprop);
            pclose(xprop);
            const std::string out(text, n);
            // A shell message saying that the command was not found means xprop isn't installed.
            // Only then is the icon check skipped; any other output has to show the icon.
            const bool noXprop =
                out.find("not found") != std::string::npos && out.find("sh:") != std::string::npos;
            if (!noXprop) {
                EXPECT_NE(out.find("_NET_WM_ICON(CARDINAL) = 256, 256,"), std::string::npos) << out;
            }
        }
        EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
        EXPECT_EQ(game.CloseAndWait(), 0);
        // The store's value is itself JSON kept as text, so it is parsed a second time. Parsing
        // without exceptions turns bad text into a discarded value, and a missing key becomes
        // null; both fail the object check below.
        const json window = json::parse(state["store"].value("window", "null"), nullptr, false);
        EXPECT_TRUE(window.is_object()) << state["store"];
        return window;
    };
    // The first start writes the window as it opened; the next opens at the size stored.
    json first = run("");
    EXPECT_EQ(first["w"], 1280);
    EXPECT_EQ(first["h"], 720);
    EXPECT_EQ(first["full"], false);
    json second = run(R"({"x":20,"y":30,"w":960,"h":540,"full":false})");
    EXPECT_EQ(second["w"], 960);
    EXPECT_EQ(second["h"], 540);
    // Both sides are below the minimum, so 300 × 100 opens as 640 × 360. The record has no
    // position, which must not make it invalid.
    json small = run(R"({"w":300,"h":100,"full":false})");
    EXPECT_EQ(small["w"], 640);
    EXPECT_EQ(small["h"], 360);
    // A stored value of another form opens the default window.
    json junk = run(R"(not json)");
    EXPECT_EQ(junk["w"], 1280);
}

// Mean difference per channel of two pictures of one size (255 when the sizes differ).
double MeanDifference(const PixelData& a, const PixelData& b) {
    // 255 is the largest mean possible, so pictures that can't be compared fail whatever limit the
    // caller sets.
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 255;
    double sum = 0;
    // All four channels count, alpha included. In a picture of two pixels, one channel differing
    // by 40 gives 40 / 8 = 5.
    for (std::size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size());
}

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display).
TEST(WindowedWindow, FullScreenFromAResizedWindowAndBackIsDrawnScaled) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    TempDir dir;
    {
        // The block closes the store before the game starts, so the two never hold the file at
        // once.
        auto store = SqliteStore::Open(dir.Path() + "/store.db");
        ASSERT_TRUE(store);
        store->SetString("window", R"({"x":0,"y":0,"w":960,"h":540,"full":false})");
        ASSERT_TRUE(store->Flush());
    }
    GameProcess game({"--automation", "--data-dir", dir.Path(), "--seed", "5"});
    game.Advance(1.5);
    ASSERT_EQ(game.State()["scene"], "Dashboard");
    // The picture of the Dashboard in the small window is the reference for both comparisons
    // below. Screenshots of different sizes would give 255, so the limit of 6 also demands that
    // their size doesn't follow the window's.
    const PixelData before = game.Screenshot(dir.Path() + "/window.png");
    // Asks the game for its state at each call, so the record is the current one and not a copy
    // from before the key press.
    auto window = [&] { return json::parse(game.State()["store"].value("window", "null"), nullptr, false); };
    game.Ok({{"cmd", "key"}, {"key", "f11"}});
    game.Advance(0.5);
    json state = window();
    EXPECT_EQ(state["full"], true) << state;
    EXPECT_EQ(state["w"], 960) << "the size to come back to";
    const PixelData full = game.Screenshot(dir.Path() + "/full.png");
    // The whole logical screen, scaled: the same picture as in the window (only scaling differs).
    EXPECT_LT(MeanDifference(before, full), 6.0);
    // The same key leads back, and the record's flag must follow, while the picture is compared
    // with the first one again to show that nothing stayed at the full-screen scale.
    game.Ok({{"cmd", "key"}, {"key", "f11"}});
    game.Advance(0.5);
    state = window();
    EXPECT_EQ(state["full"], false) << state;
    const PixelData back = game.Screenshot(dir.Path() + "/back.png");
    EXPECT_LT(MeanDifference(before, back), 6.0);
    EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

// Runs only under the Xvfb test of CTest (FH_WINDOWED_TESTS and a display), with xdotool to move
// the mouse as a player would.
TEST(WindowedHover, TheButtonUnderTheMouseIsDrawnLighter) {
    if (!std::getenv("FH_WINDOWED_TESTS") || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    if (std::system("command -v xdotool > /dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    TempDir dir;
    GameProcess game({"--automation", "--data-dir", dir.Path(), "--seed", "5"});
    game.Advance(1.5);
    ASSERT_EQ(game.State()["scene"], "Dashboard");
    json button;
    const json nodes = game.Ok({{"cmd", "nodes"}});
    // Node paths are matched by their ending, and the null check keeps the first match if several
    // nodes end the same way.
    for (const json& n : nodes["nodes"])
        if (button.is_null() && n["path"].get<std::string>().ends_with("/rateUs")) button = n;
    ASSERT_TRUE(button.is_object()) << nodes;
    // Inside the round face, clear of its glyph.
    const int x = int(button["rect"][0].get<double>() + button["rect"][2].get<double>() / 4),
              y = int(button["rect"][1].get<double>() + button["rect"][3].get<double>() / 2);
    // Adds up red, green and blue over the 7 × 7 pixels around the point, which lies a quarter
    // across the button and halfway down: a rectangle of 100, 200, 80, 80 gives 120, 240. A patch
    // is steadier than one pixel. The point must be at least 3 pixels inside the picture, as the
    // index isn't clipped.
    auto brightness = [&](const std::string& name) {
        const PixelData px = game.Screenshot(dir.Path() + "/" + name);
        long sum = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                // Rows follow one another with four bytes per pixel, so in a picture 1280 wide the
                // pixel 120, 240 starts at (240 × 1280 + 120) × 4 = 1229280.
                const std::uint8_t* p = &px.rgba[std::size_t(((y + dy) * px.width + x + dx) * 4)];
                sum += p[0] + p[1] + p[2];
            }
        return sum;
    };
    const long before = brightness("lobby.png");
    // The node's coordinates are passed on unchanged as positions within the window, so this
    // relies on the window being drawn unscaled. The %1 stands for the first window the search
    // finds.
    const std::string move = "xdotool search --name 'Five Hundred' mousemove --window %1 " +
                             std::to_string(x) + " " + std::to_string(y) + " > /dev/null";
    ASSERT_EQ(std::system(move.c_str()), 0);
    game.Advance(0.3);
    // The margin is 49 pixels × 3 channels × 8 = 1176, an average gain of more than 8 per channel,
    // so a tiny change in the drawing doesn't pass for a highlight.
    EXPECT_GT(brightness("hover.png"), before + 7 * 7 * 3 * 8) << "lighter under the mouse";
    // No window is named here, so this position is on the screen, away from the button.
    ASSERT_EQ(std::system("xdotool mousemove 5 700 > /dev/null"), 0);
    game.Advance(0.3);
    // Exact equality works only while nothing else in the patch moves or changes between the two
    // screenshots.
    EXPECT_EQ(brightness("away.png"), before) << "and as before once the mouse has gone";
    EXPECT_EQ(game.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(game.CloseAndWait(), 0);
}

}  // namespace fh::test
