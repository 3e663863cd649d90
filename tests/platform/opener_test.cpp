/*
 * Checks which addresses a desktop may open, and how the program that opens them is found and
 * started. DecideOpen turns an address and the settings into either a url or a refusal text,
 * moving store addresses onto the web page named in the settings. OpenAddressOnDesktop decides
 * first and then hands the url to a callback, which the tests replace with a recorder so that no
 * browser starts. The launch and path tests work on real files in temporary folders.
 */
#include "platform/opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "platform/settings.h"

namespace fh {
namespace {

TEST(Opener, OpensWebAddressesMapsTheStoreAndRefusesTheRest) {
    Settings settings(nlohmann::json{{"store_web_page", "https://play.google.com/store/apps/details?id="}});
    // Web addresses pass unchanged, whatever the case of their scheme, but need a host and may
    // hold no space or newline. From a store address only the id is kept and appended to the store
    // page: "referrer=x&id=com.a_b.c9" yields just com.a_b.c9. An empty id, or one with a
    // character such as ';', is refused.
    const struct {
        const char* address;
        const char* opened;  // nullptr: refused
    } cases[] = {
        {"https://example.com/page?x=1", "https://example.com/page?x=1"},
        {"HTTP://example.com", "HTTP://example.com"},
        {"market://details?id=com.fivehundred.game",
         "https://play.google.com/store/apps/details?id=com.fivehundred.game"},
        {"market://details?referrer=x&id=com.a_b.c9",
         "https://play.google.com/store/apps/details?id=com.a_b.c9"},
        {"market://details?id=", nullptr},
        {"market://details?id=com.x;rm", nullptr},
        {"market://search?q=cards", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"intent://scan/#Intent;scheme=zxing;end", nullptr},
        {"ftp://example.com/file", nullptr},
        {"https://", nullptr},
        {"http:///path", nullptr},
        {"https://exa mple.com", nullptr},
        {"https://example.com/\n--help", nullptr},
        {"example.com", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        OpenDecision d = DecideOpen(c.address, settings);
        if (c.opened) {
            EXPECT_EQ(d.url, std::string(c.opened));
        } else {
            EXPECT_FALSE(d.url.has_value());
            EXPECT_FALSE(d.refusal.empty());
        }
    }
}

TEST(Opener, StoreAddressNeedsAWebStorePage) {
    // The store address itself is well formed here, so each refusal comes from the page: empty, or
    // not a web address.
    for (const char* page : {"", "market://details?id=", "file:///store?id="}) {
        Settings settings(nlohmann::json{{"store_web_page", page}});
        EXPECT_FALSE(DecideOpen("market://details?id=com.x", settings).url.has_value()) << page;
    }
}

TEST(Opener, LaunchesWithoutAShell) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/fh_opener_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Through a shell this one argument would be split into "<dir>/a", "b" and a second command.
    const std::string name = dir + "/a b;$(echo x)";
    ASSERT_TRUE(LaunchDetached({"touch", name}));
    // The launch does not wait for touch to finish, so the test polls for the file, for up to 500
    // times 10 ms, about five seconds.
    for (int i = 0; i < 500 && !FileExists(name); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(FileExists(name));
    EXPECT_FALSE(FileExists(dir + "/a"));
    std::filesystem::remove_all(dir);

    // An empty argument list names no program to run.
    EXPECT_FALSE(LaunchDetached({}));
}

TEST(Opener, FindsOnlyAnExecutableFileOnThePath) {
    char tmpl[] = "/tmp/fh_path_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // In the second folder xdg-open is itself a directory, so a match by name alone would wrongly
    // stop there.
    for (const char* folder : {"/plain", "/folder/xdg-open", "/exec"})
        std::filesystem::create_directories(dir + folder);
    WriteFileAtomic(dir + "/plain/xdg-open", "not executable");
    WriteFileAtomic(dir + "/exec/xdg-open", "#!/bin/sh\n");
    // Adds the execute permission, the one thing besides its text that sets this file apart from
    // the one in /plain.
    std::filesystem::permissions(dir + "/exec/xdg-open", std::filesystem::perms::owner_all);
    const std::string exec = dir + "/exec/xdg-open";
    // Folders are tried in order and unsuitable matches are passed over, as are a missing folder
    // and the empty entry between two colons.
    const struct {
        std::string path;
        std::string found;
    } cases[] = {
        {dir + "/exec", exec},
        {dir + "/plain:" + dir + "/folder:" + dir + "/exec", exec},  // a file that is no program, a folder
        {dir + "/plain:" + dir + "/folder", ""},
        {"", ""},
        {dir + "/nowhere::" + dir + "/exec", exec},
    };
    for (const auto& c : cases) EXPECT_EQ(FindOnPath("xdg-open", c.path.c_str()), c.found) << c.path;
    // A null path is what getenv returns when PATH is not set.
    EXPECT_EQ(FindOnPath("xdg-open", nullptr), "");
    std::filesystem::remove_all(dir);
}

TEST(Opener, ADesktopOpenRunsTheChecksFirstAndTellsAFailure) {
    Settings settings(nlohmann::json{{"store_web_page", "https://example.com/app?id="}});
    std::vector<std::string> handed;
    // Builds an opener that records each url it is given and reports the chosen result.
    auto open = [&](bool result) {
        return [&handed, result](const std::string& url) {
            handed.push_back(url);
            return result;
        };
    };
    EXPECT_FALSE(OpenAddressOnDesktop("file:///etc/passwd", settings, open(true)));
    EXPECT_TRUE(handed.empty()) << "a refused address never reaches the opener";
    // The outcome depends on the machine: without xdg-open on the PATH, even an accepted address
    // is expected to return false.
    const bool haveOpener = !FindOnPath("xdg-open", std::getenv("PATH")).empty();
    EXPECT_EQ(OpenAddressOnDesktop("market://details?id=a.b", settings, open(true)), haveOpener);
    // The address is accepted, so this false is the opener's own failure passed on to the caller.
    EXPECT_FALSE(OpenAddressOnDesktop("https://example.com/", settings, open(false)));
    if (haveOpener) {
        // The opener receives the rewritten store url, not the market address, and the refused
        // file address is absent.
        EXPECT_EQ(handed,
                  (std::vector<std::string>{"https://example.com/app?id=a.b", "https://example.com/"}));
    }
}

}  // namespace
}  // namespace fh
