#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

TEST_F(FilesTest, FileHoldsOnlyTheSameBytesOfARegularFile) {
    const std::string path = dir_ + "/icon.png";
    EXPECT_FALSE(FileHolds(path, ""));  // missing
    ASSERT_TRUE(WriteFileAtomic(path, std::string("png\0bytes", 9)));
    EXPECT_TRUE(FileHolds(path, std::string("png\0bytes", 9)));
    EXPECT_FALSE(FileHolds(path, std::string("png\0bytez", 9)));  // same size, other bytes
    EXPECT_FALSE(FileHolds(path, "png"));
    ASSERT_TRUE(CreateDirectories(dir_ + "/folder"));
    EXPECT_FALSE(FileHolds(dir_ + "/folder", ""));
}

// A file of outside origin larger than its cap is refused from its size, before it is read: a
// 40 MB sparse file takes no memory to refuse.
TEST_F(FilesTest, ACappedReadRefusesALargerFileFromItsSize) {
    const std::string path = dir_ + "/photo";
    ASSERT_TRUE(WriteFileAtomic(path, "12345678"));
    struct Case {
        std::size_t cap;
        bool read;
    };
    for (Case c : {Case{8, true}, Case{9, true}, Case{7, false}, Case{0, false}}) {
        SCOPED_TRACE(c.cap);
        EXPECT_EQ(ReadFile(path, c.cap).has_value(), c.read);
    }
    const std::string sparse = dir_ + "/huge";
    ASSERT_TRUE(WriteFileAtomic(sparse, "x"));
    ASSERT_EQ(truncate(sparse.c_str(), 40L << 20), 0);
    EXPECT_FALSE(ReadFile(sparse, 32u << 20).has_value());
    EXPECT_EQ(ReadFile(sparse)->size(), std::size_t(40) << 20);  // uncapped, it is read whole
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

// Runs `call` in a child process that the alarm ends after two seconds: a call that would wait
// for ever on a FIFO reports as a timeout instead of hanging the tests.
enum class Outcome { True, False, TimedOut };
Outcome Within2s(const std::function<bool()>& call) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(2);
        _exit(call() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return Outcome::TimedOut;
    return WEXITSTATUS(status) == 0 ? Outcome::True : Outcome::False;
}

TEST_F(FilesTest, AFifoInAFilesPlaceIsRefusedWithoutWaiting) {
    const std::string fifo = dir_ + "/profilepic.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Within2s([&] { return ReadFile(fifo).has_value(); }), Outcome::False);
    EXPECT_EQ(Within2s([&] { return AppendFile(fifo, "x\n"); }), Outcome::False);
    EXPECT_EQ(Within2s([&] { return AppendLineKeepingLast(fifo, "x", 3); }), Outcome::False);
    EXPECT_FALSE(FileExists(fifo));
    EXPECT_FALSE(ReadFile(dir_).has_value());  // a folder is not a file either
    // An atomic write replaces the FIFO with a file.
    EXPECT_EQ(Within2s([&] { return WriteFileAtomic(fifo, "png"); }), Outcome::True);
    EXPECT_EQ(ReadFile(fifo), "png");
}

TEST_F(FilesTest, AppendingKeepsTheLastLines) {
    const std::string path = dir_ + "/hands.jsonl";
    struct Case {
        std::string before;  // the file's bytes; "none" when there is no file
        std::string line;
        std::size_t keep;
        std::string after;
    };
    const Case cases[] = {
        {"none", "a", 3, "a\n"},
        {"a\nb\n", "c\n", 3, "a\nb\nc\n"},
        {"a\nb\nc\n", "d", 3, "b\nc\nd\n"},
        {"a\nb\nc\nd\ne\n", "f", 2, "e\nf\n"},  // a file above the limit is brought down to it
        {"a\nb\nc\n", "d", 1, "d\n"},
        {"a\nto", "b", 3, "a\nto\nb\n"},  // a torn last line stays a line of its own
        {"a\nto", "b", 2, "to\nb\n"},
        {"\n\n", "b", 2, "\nb\n"},
        {"a\n", "b", 0, ""},
    };
    for (const Case& c : cases) {
        RemoveFile(path);
        if (c.before != "none") {
            ASSERT_TRUE(WriteFileAtomic(path, c.before));
        }
        EXPECT_TRUE(AppendLineKeepingLast(path, c.line, c.keep)) << c.before;
        EXPECT_EQ(ReadFile(path), c.after) << c.before << " + " << c.line << " keeping " << c.keep;
    }
    // A long run stays at the limit and leaves no temporaries beside it.
    RemoveFile(path);
    for (int i = 0; i < 250; ++i) ASSERT_TRUE(AppendLineKeepingLast(path, std::to_string(i), 100));
    std::string text = *ReadFile(path);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 100);
    EXPECT_EQ(text.substr(0, 4), "150\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

// With room above the limit the file grows to keepLines + slack and is then cut back to its last
// keepLines; a line count carried from call to call gives the same file as counting every time,
// also when the file starts above the limit, ends in a torn line, or is removed along the way.
TEST_F(FilesTest, AppendingWithRoomCutsBackOnlyPastTheRoom) {
    struct Case {
        std::string before;  // the file's bytes; "none" when there is no file
        std::size_t keep, slack;
    };
    const Case cases[] = {
        {"none", 3, 2},  {"a\nb\nc\nd\n", 3, 2}, {"1\n2\n3\n4\n5\n6\n7\n8\n", 3, 2},
        {"a\nto", 3, 2}, {"none", 1, 0},         {"none", 0, 2},
    };
    for (const Case& c : cases) {
        const std::string counted = dir_ + "/counted.jsonl", carried = dir_ + "/carried.jsonl";
        std::vector<std::string> model;  // the lines the file should hold
        for (const std::string& path : {counted, carried}) RemoveFile(path);
        if (c.before != "none") {
            for (const std::string& path : {counted, carried}) ASSERT_TRUE(WriteFileAtomic(path, c.before));
            std::string text = c.before + (c.before.back() == '\n' ? "" : "\n");
            for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
                model.push_back(text.substr(at, nl - at));
        }
        std::optional<std::size_t> lines;
        for (int i = 0; i < 20; ++i) {
            if (i == 12) {  // the player clears the file
                for (const std::string& path : {counted, carried}) RemoveFile(path);
                model.clear();
            }
            const std::string line = "line " + std::to_string(i);
            model.push_back(line);
            if (model.size() > c.keep + c.slack) model.erase(model.begin(), model.end() - long(c.keep));
            std::string expected;
            for (const std::string& l : model) expected += l + "\n";
            ASSERT_TRUE(AppendLineKeepingLast(counted, line, c.keep, c.slack)) << c.before << i;
            ASSERT_TRUE(AppendLineKeepingLast(carried, line, c.keep, c.slack, &lines)) << c.before << i;
            EXPECT_EQ(ReadFile(counted), expected) << c.before << " keep " << c.keep << " append " << i;
            EXPECT_EQ(ReadFile(carried), expected) << c.before << " keep " << c.keep << " append " << i;
            EXPECT_EQ(lines, model.size()) << c.before << " keep " << c.keep << " append " << i;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);  // no temporaries
}

TEST_F(FilesTest, OneHolderOfALockAtATime) {
    const std::string path = dir_ + "/instance.lock";
    {
        FileLock first = FileLock::Acquire(path);
        EXPECT_EQ(first.GetState(), FileLock::State::Held);
        EXPECT_EQ(FileLock::Acquire(path).GetState(), FileLock::State::Busy);
        FileLock moved = std::move(first);
        EXPECT_EQ(FileLock::Acquire(path).GetState(), FileLock::State::Busy);
    }
    EXPECT_EQ(FileLock::Acquire(path).GetState(), FileLock::State::Held);  // released with its holder
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileLock::Acquire(dir_ + "/missing/instance.lock").GetState(), FileLock::State::Unavailable);
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace fh
