#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fh {
namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fh_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        savedFolder_ = DataFolder();
    }
    void TearDown() override {
        SetDataFolder(savedFolder_);
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
    std::string savedFolder_;
};

TEST(DataFolderDefault, FollowsXdgThenHome) {
    EXPECT_EQ(DefaultDataFolder("/x/data", "/home/u"), "/x/data/fivehundred");
    // Relative XDG values do not count.
    EXPECT_EQ(DefaultDataFolder("relative", "/home/u"), "/home/u/.local/share/fivehundred");
    EXPECT_EQ(DefaultDataFolder("", "/home/u"), "/home/u/.local/share/fivehundred");
    EXPECT_EQ(DefaultDataFolder(nullptr, "/home/u"), "/home/u/.local/share/fivehundred");
    EXPECT_FALSE(DefaultDataFolder(nullptr, nullptr).empty());
}

TEST_F(FilesTest, DataPathJoinsWithOneSlash) {
    SetDataFolder(dir_ + "/");
    EXPECT_EQ(DataFolder(), dir_);
    EXPECT_EQ(DataPath("/profilepic.png"), dir_ + "/profilepic.png");
    EXPECT_EQ(DataPath("screenshot.png"), dir_ + "/screenshot.png");
}

TEST_F(FilesTest, AtomicWriteReplacesCreatesFoldersAndLeavesNoTemporaries) {
    const std::string path = dir_ + "/a/b/file.bin";
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(ReadFile(path).has_value());

    const std::string bytes("with\0zero", 9);
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadFile(path), bytes);

    ASSERT_TRUE(WriteFileAtomic(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    ASSERT_TRUE(WriteFileAtomic(path, ""));
    EXPECT_EQ(ReadFile(path), "");

    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/a/b")) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(FilesTest, FailedWriteLeavesNoTemporaryBehind) {
    // A non-empty folder cannot be renamed over; a file cannot be a parent.
    const std::string folder = dir_ + "/folder";
    ASSERT_TRUE(CreateDirectories(folder + "/inner"));
    EXPECT_FALSE(WriteFileAtomic(folder, "new"));
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(ReadFile(folder).has_value());
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/plain", "old"));
    EXPECT_FALSE(WriteFileAtomic(dir_ + "/plain/child", "x"));
    EXPECT_EQ(ReadFile(dir_ + "/plain"), "old");

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(FilesTest, AppendAndRemove) {
    const std::string path = dir_ + "/logs/hands.jsonl";
    ASSERT_TRUE(AppendFile(path, "{\"a\":1}\n"));
    ASSERT_TRUE(AppendFile(path, "{\"a\":2}\n"));
    EXPECT_EQ(ReadFile(path), "{\"a\":1}\n{\"a\":2}\n");
    EXPECT_TRUE(RemoveFile(path));
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(RemoveFile(path));  // already gone
}

}  // namespace
}  // namespace fh
