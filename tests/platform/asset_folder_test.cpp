// Where the shipped assets and the font are found, for a build tree, an installed tree and neither.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/game_process.h"
#include "platform/files.h"
#include "platform/font_lookup.h"

namespace fh {

namespace {
void Touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "{}";
}
}  // namespace

TEST(AssetFolder, FoundBesideTheExecutableInABuildTreeOrAnInstalledTree) {
    test::TempDir dir;
    const std::filesystem::path root = dir.Path();
    Touch(root / "build/assets/config.json");
    Touch(root / "usr/share/fivehundred/config.json");
    Touch(root / "usr/bin/placeholder");
    // Both layouts at once: the one beside the executable wins.
    Touch(root / "both/bin/assets/config.json");
    Touch(root / "both/share/fivehundred/config.json");
    std::filesystem::create_directories(root / "lone/bin/assets");  // a folder without config.json

    const struct {
        std::string exeFolder;
        std::optional<std::string> found;
    } cases[] = {
        {(root / "build").string(), (root / "build/assets").string()},
        {(root / "usr/bin").string(), (root / "usr/share/fivehundred").string()},
        {(root / "both/bin").string(), (root / "both/bin/assets").string()},
        {(root / "lone/bin").string(), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FindAssetFolder(c.exeFolder), c.found) << c.exeFolder;
}

TEST(AssetFolder, RelativePathsAreOfTheAssetFolderAbsoluteOnesStay) {
    const std::string before = AssetFolder();
    SetAssetFolder("/opt/game/assets/");
    EXPECT_EQ(AssetPath("fonts/DejaVuSans.ttf"), "/opt/game/assets/fonts/DejaVuSans.ttf");
    EXPECT_EQ(AssetPath("/usr/share/fonts/x.ttf"), "/usr/share/fonts/x.ttf");
    SetAssetFolder(before);
    EXPECT_FALSE(ExecutableFolder().empty());
}

TEST(FontLookup, TheShippedFontFirstThenFontconfig) {
    const std::string shipped = AssetPath("fonts/DejaVuSans.ttf");
    ASSERT_TRUE(FileExists(shipped)) << "the font ships in the assets";
    EXPECT_EQ(FindFont(shipped), shipped);
    // Missing: fontconfig's match, a readable file, or nothing at all when fc-match is not there.
    const std::string found = FindFont("/nonexistent/font.ttf");
    if (!found.empty()) {
        EXPECT_TRUE(FileExists(found)) << found;
    }
    EXPECT_EQ(FontconfigMatch("DejaVu Sans").empty(), found.empty());
}

}  // namespace fh
