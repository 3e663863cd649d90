/*
 * Merges JSON overlays over a set of defaults and reads the result back through typed getters,
 * first on objects built in memory and then through files on disk. The defaults act as the schema:
 * a key they lack is dropped, and a value of another type leaves the default standing. Later
 * overlays build on the result of earlier ones, so the order of calls within a test matters. The
 * file tests write the same defaults to a temporary folder, so both routes are held to the same
 * values. The last test reads the defaults shipped with the game.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"

namespace fh {
namespace {

using nlohmann::json;

// Holds one default of each kind the merge treats differently: string, real, integer, boolean,
// list of strings, empty list and nested object. The timeout is written 10.0 so that it is held as
// a real, and the empty list is there because it gives no element type to check against.
const json kDefaults = {
    {"package_id", "com.fivehundred.game"},
    {"http_timeout_seconds", 10.0},
    {"http_max_body_bytes", 1048576},
    {"debug", false},
    {"tracking_server_urls", {"http://127.0.0.1:1/", "http://127.0.0.1:2/"}},
    {"installed_apps", json::array()},
    {"tables", {{"boot", {500, 1000}}, {"label", "Tables"}}},
};

TEST(Settings, OverlayReplacesKnownKeysOfTheSameTypeOnly) {
    Settings s(kDefaults);
    // Lists are replaced whole, not element by element: "boot" goes from two entries to the single
    // 50. Inside "tables" the rules of the top level apply again, so the number offered for
    // "label" and the unknown "extra" are both dropped.
    s.Overlay({
        {"package_id", "com.test.pkg"},
        {"http_timeout_seconds", 2},                               // an int is fine where a real is expected
        {"http_max_body_bytes", "big"},                            // wrong type: the default stays
        {"debug", 1},                                              // wrong type
        {"tracking_server_urls", {"http://127.0.0.1:9/", 5}},      // not all strings: refused
        {"installed_apps", {"com.google.android.play.games", 5}},  // no element type to keep
        {"tables", {{"boot", {50}}, {"label", 3}, {"extra", 1}}},  // nested: key by key
        {"no_such_setting", "x"},
    });
    EXPECT_EQ(s.GetString("package_id"), "com.test.pkg");
    EXPECT_DOUBLE_EQ(s.GetDouble("http_timeout_seconds"), 2.0);
    EXPECT_EQ(s.GetInt("http_max_body_bytes"), 1048576);
    // The fallback is true, so a false result can only be the stored default and not a failed
    // read.
    EXPECT_FALSE(s.GetBool("debug", true));
    EXPECT_EQ(s.GetStringList("tracking_server_urls"),
              (std::vector<std::string>{"http://127.0.0.1:1/", "http://127.0.0.1:2/"}));
    // The overlay list was accepted with its 5, and the getter then leaves out the element that is
    // not a string.
    EXPECT_EQ(s.GetStringList("installed_apps"), std::vector<std::string>{"com.google.android.play.games"});
    EXPECT_EQ(s.Raw()["tables"], json({{"boot", {50}}, {"label", "Tables"}}));
    EXPECT_FALSE(s.Has("no_such_setting"));

    s.Overlay({{"tracking_server_urls", {"http://127.0.0.1:9/"}}});
    EXPECT_EQ(s.GetStringList("tracking_server_urls"), std::vector<std::string>{"http://127.0.0.1:9/"});
}

TEST(Settings, WholeNumbersStayIntegersAndGettersFallBackOnOtherTypes) {
    Settings s(kDefaults);
    // A real without a fraction is taken for an integer key and becomes the integer 2048. 2048.5
    // cannot be held without loss, so the second overlay is refused and 2048 stays.
    s.Overlay({{"http_max_body_bytes", 2048.0}});
    EXPECT_EQ(s.GetInt("http_max_body_bytes"), 2048);
    s.Overlay({{"http_max_body_bytes", 2048.5}});
    EXPECT_EQ(s.GetInt("http_max_body_bytes"), 2048);

    EXPECT_EQ(s.GetInt("package_id", -1), -1);
    EXPECT_EQ(s.GetString("http_max_body_bytes", "fb"), "fb");
    EXPECT_EQ(s.GetInt("http_timeout_seconds", -1), -1);  // a real is not an int
    EXPECT_DOUBLE_EQ(s.GetDouble("http_max_body_bytes"), 2048.0);
    EXPECT_EQ(s.GetInt("missing", 3), 3);
    EXPECT_TRUE(s.GetStringList("package_id").empty());

    // Both numbers lie above 2147483647. The JSON library keeps signed and unsigned integers as
    // separate kinds, so the range check has to cover each.
    Settings big(json{{"n", 5000000000LL}, {"u", 4294967295ULL}});
    EXPECT_EQ(big.GetInt("n", -1), -1);  // out of an int's range
    EXPECT_EQ(big.GetInt("u", -1), -1);
}

TEST(Settings, InstalledApplicationsComeFromTheList) {
    Settings s(kDefaults);
    EXPECT_FALSE(s.IsApplicationInstalled("com.google.android.play.games"));
    s.Overlay({{"installed_apps", {"com.google.android.play.games"}}});
    EXPECT_TRUE(s.IsApplicationInstalled("com.google.android.play.games"));
    EXPECT_FALSE(s.IsApplicationInstalled(""));
}

// Gives each test its own folder with a copy of kDefaults in it, removed again afterwards.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X's in place with the name it picked.
        char tmpl[] = "/tmp/fh_settings_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(WriteFileAtomic(dir_ + "/defaults.json", kDefaults.dump()));
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(SettingsFiles, BadOverlayFilesLeaveTheDefaults) {
    const struct {
        const char* name;
        const char* content;  // nullptr: no file at all
    } cases[] = {
        {"missing.json", nullptr},
        {"broken.json", "{\"package_id\": "},
        {"array.json", "[1, 2]"},
        {"empty.json", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/" + c.name;
        // A null content leaves the path without a file, while "" still creates one of zero bytes,
        // so the two cases differ.
        if (c.content) {
            ASSERT_TRUE(WriteFileAtomic(path, c.content));
        }
        Settings s = Settings::Load(dir_ + "/defaults.json", path);
        // Compares the whole document, so even a single key changed by a rejected overlay would
        // show.
        EXPECT_EQ(s.Raw(), kDefaults);
    }
}

TEST_F(SettingsFiles, LoadReadsDefaultsThenOverlay) {
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/over.json", R"({"package_id":"com.other","debug":true})"));
    Settings s = Settings::Load(dir_ + "/defaults.json", dir_ + "/over.json");
    EXPECT_EQ(s.GetString("package_id"), "com.other");
    EXPECT_TRUE(s.GetBool("debug"));

    // Without defaults there are no known keys, so the overlay's own package_id is dropped as well
    // and the getter falls back.
    Settings none = Settings::Load(dir_ + "/no-defaults.json", dir_ + "/over.json");
    EXPECT_EQ(none.GetString("package_id", "fallback"), "fallback");
}

TEST(Settings, ShippedDefaultsAreAnObjectWithTheKeysTheGameReads) {
    Settings s = Settings::Load(Settings::ShippedDefaultsPath());
    for (const char* key :
         {"font_path", "package_id", "app_version", "app_display_name", "store_web_page", "developer_page"}) {
        EXPECT_FALSE(s.GetString(key).empty()) << key;
    }
    // Shipped without a tracking server: a player's game reports to none until one is configured.
    EXPECT_TRUE(s.Raw().contains("tracking_server_urls"));
    // The key has to exist even while its list is empty, because an overlay can only fill keys
    // that the defaults name.
    EXPECT_TRUE(s.GetStringList("tracking_server_urls").empty());
    EXPECT_TRUE(s.Raw().contains("installed_apps"));
    EXPECT_GT(s.GetDouble("http_timeout_seconds"), 0);
    EXPECT_GT(s.GetInt("http_max_body_bytes"), 0);
}

}  // namespace
}  // namespace fh
