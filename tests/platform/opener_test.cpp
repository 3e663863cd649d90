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
    for (const char* page : {"", "market://details?id=", "file:///store?id="}) {
        Settings settings(nlohmann::json{{"store_web_page", page}});
        EXPECT_FALSE(DecideOpen("market://details?id=com.x", settings).url.has_value()) << page;
    }
}

TEST(Opener, LaunchesWithoutAShell) {
    char tmpl[] = "/tmp/fh_opener_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Through a shell this one argument would be split into "<dir>/a", "b" and a second command.
    const std::string name = dir + "/a b;$(echo x)";
    ASSERT_TRUE(LaunchDetached({"touch", name}));
    for (int i = 0; i < 500 && !FileExists(name); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(FileExists(name));
    EXPECT_FALSE(FileExists(dir + "/a"));
    std::filesystem::remove_all(dir);

    EXPECT_FALSE(LaunchDetached({}));
}

}  // namespace
}  // namespace fh
