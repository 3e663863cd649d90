/*
 * Exercises a typed key-value store on two levels: the bookkeeping in memory, and a SQLite file
 * behind it. A set or delete changes memory at once and is collected until Flush hands the batch
 * to Persist, as a map from key to new value, or to nullopt for a delete. A successful flush
 * empties the batch and records its keys; a failed one keeps it for the next try. The file tests
 * reopen the database to see what was really written, some of them after killing a forked child
 * process with SIGKILL.
 */
#include "platform/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"

namespace fh {
namespace {

std::string Key(int i) {
    return std::string("k").append(std::to_string(i));
}
// Builds a value that identifies its generation: Blob(27) is 200,000 times 'b' followed by "27".
// The letter repeats every 26 generations, so the number at the end is what tells 1 from 27. The
// size exceeds any SQLite page, so one value spreads over several pages and a partly written one
// would not compare equal.
std::string Blob(int gen) {
    return std::string(200000, char('a' + gen % 26)).append(std::to_string(gen));
}

class StoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/fh_store_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The "data" folder is not created here, so opening a store at this path also has to
        // create the missing parent folder.
        path_ = dir_ + "/data/store.db";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs `body` in a child process that then kills itself with SIGKILL, as a crash would.
    template <typename Body>
    void RunAndKill(Body body) {
        // The child must never return from here into the test runner, or two processes would go on
        // with the remaining tests. It leaves by the signal, or by _exit inside `body` when a step
        // there fails.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            body();
            raise(SIGKILL);
            _exit(0);
        }
        // Waiting makes sure the child is gone before the caller reopens the file. An exit code
        // from `body`, such as 2 or 3, fails the signal check and shows up in the printed status.
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child ended otherwise: " << status;
    }

    std::string dir_;
    std::string path_;
};

TEST(Store, ReadsAreTypedAndDeletesAndPresenceWork) {
    MemoryStore store;
    store.SetInt("music", 1);
    store.SetString("version", "3");
    store.Set("location", StoreValue(std::string("Others")));

    EXPECT_EQ(store.GetInt("music", 7), 1);
    EXPECT_EQ(store.GetString("music", "fallback"), "fallback");  // an int is not a string
    EXPECT_EQ(store.GetInt("version", 7), 7);                     // nor a string an int, even "3"
    EXPECT_EQ(store.GetString("version"), "3");
    EXPECT_EQ(store.Get("music"), StoreValue(1));
    EXPECT_EQ(store.Get("missing"), std::nullopt);
    EXPECT_EQ(store.GetInt("missing", -4), -4);
    EXPECT_TRUE(store.HasKey("location"));

    store.SetString("music", "loud");  // a key may change type
    EXPECT_EQ(store.GetInt("music", 9), 9);
    store.DeleteKey("music");
    // Deleting a key that was never set is allowed and leaves the other keys alone.
    store.DeleteKey("never-there");
    EXPECT_FALSE(store.HasKey("music"));
    // "version" and "location" remain.
    EXPECT_EQ(store.All().size(), 2u);

    EXPECT_EQ(store.FlushCount(), 0);
    EXPECT_TRUE(store.Flush());
    EXPECT_TRUE(store.Flush());  // nothing pending still counts as a flush
    EXPECT_EQ(store.FlushCount(), 2);
}

// A store whose first write fails, to see what Flush keeps.
class FlakyStore final : public KeyValueStore {
public:
    // The number of Persist calls still to be refused. A test that wants every flush to succeed
    // sets it to 0 first.
    int failuresLeft = 1;
    // The batch of the last successful Persist, replaced and not merged, so a test sees exactly
    // what one flush handed over. A nullopt stands for a deleted key.
    std::map<std::string, std::optional<StoreValue>> written;

protected:
    bool Persist(const std::map<std::string, std::optional<StoreValue>>& changes) override {
        if (failuresLeft > 0) {
            --failuresLeft;
            return false;
        }
        written = changes;
        return true;
    }
};

TEST(Store, FailedFlushKeepsChangesForTheNextOne) {
    FlakyStore store;
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    EXPECT_FALSE(store.Flush());
    // Only flushes that succeed are counted.
    EXPECT_EQ(store.FlushCount(), 0);
    EXPECT_EQ(store.GetInt("a"), 1);  // memory is unaffected
    store.DeleteKey("b");
    store.SetInt("c", 3);
    EXPECT_TRUE(store.Flush());
    // The second flush carries the failed batch with the later changes laid over it: "a" is still
    // waiting from the first try, the pending 2 for "b" has become a delete, and "c" is new.
    const std::map<std::string, std::optional<StoreValue>> expected = {
        {"a", StoreValue(1)}, {"b", std::nullopt}, {"c", StoreValue(3)}};
    EXPECT_EQ(store.written, expected);
    EXPECT_EQ(store.FlushCount(), 1);
}

TEST(Store, SettingTheHeldValueIsNoChangeButAChangeBackIsOne) {
    FlakyStore store;
    store.failuresLeft = 0;
    store.SetInt("n", 1);
    store.SetString("s", "x");
    ASSERT_TRUE(store.Flush());
    // A set is compared with the value held in memory, type included. Integer 1 over integer 1
    // adds nothing to the batch, but the string "1" over the integer 1 does.
    store.SetInt("n", 1);  // as held: nothing to write
    store.SetString("s", "x");
    store.SetString("n", "1");  // another type is another value
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(store.written, (std::map<std::string, std::optional<StoreValue>>{{"n", StoreValue("1")}}));
    store.SetInt("k", 5);  // set twice before the flush: written once, as it ends
    store.SetInt("k", 6);
    // The delete removes the held value, so the set that follows finds nothing equal to compare
    // with and counts as a change, although the stored "1" ends up the same.
    store.DeleteKey("n");
    store.SetString("n", "1");  // deleted, then set again as it was
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(store.written, (std::map<std::string, std::optional<StoreValue>>{{"k", StoreValue(6)},
                                                                               {"n", StoreValue("1")}}));
    // One list of keys for each successful flush, oldest first. "k" appears once in the third
    // despite being set twice.
    const std::vector<std::vector<std::string>> expected = {{"n", "s"}, {"n"}, {"k", "n"}};
    EXPECT_EQ(store.TakeFlushed(), expected);
}

TEST_F(StoreFile, ReopenKeepsTypesDeletesAndOnlyFlushedChanges) {
    {
        auto store = SqliteStore::Open(path_);
        ASSERT_NE(store, nullptr);
        store->SetInt("n", 42);
        // The smallest int, written as a subtraction because 2147483648 itself does not fit an int
        // before the minus is applied.
        store->SetInt("negative", -2147483647 - 1);
        // Digits kept as a string must come back as a string, so the type has to be stored along
        // with the value.
        store->SetString("digits", "42");
        store->SetString("empty", "");
        store->SetString("text", "Misère ♠ \"quoted\"\nline");
        store->SetInt("gone", 1);
        ASSERT_TRUE(store->Flush());
        // "gone" is already in the file from the first flush, so this checks that a delete reaches
        // the disk and not just memory.
        store->DeleteKey("gone");
        store->SetInt("n", 43);
        ASSERT_TRUE(store->Flush());
        store->SetInt("unflushed", 5);  // closed without a flush
    }
    auto store = SqliteStore::Open(path_);
    ASSERT_NE(store, nullptr);
    const std::map<std::string, StoreValue> expected = {{"n", 43},
                                                        {"negative", -2147483647 - 1},
                                                        {"digits", std::string("42")},
                                                        {"empty", std::string("")},
                                                        {"text", std::string("Misère ♠ \"quoted\"\nline")}};
    // Comparing the full map also proves that "gone" and "unflushed" are absent: closing a store
    // does not flush it.
    EXPECT_EQ(store->All(), expected);
    EXPECT_EQ(store->GetInt("digits", -1), -1);
    EXPECT_EQ(store->GetString("n", "x"), "x");
    EXPECT_TRUE(store->HasKey("empty"));
}

TEST_F(StoreFile, FlushedValuesSurviveSigkillAndUnflushedOnesAreOldOrAbsent) {
    {
        auto store = SqliteStore::Open(path_);
        ASSERT_NE(store, nullptr);
        store->SetString("playerInfo", "old profile");
        ASSERT_TRUE(store->Flush());
    }
    // The exit codes tell a failed open (2) from a failed flush (3) when the parent reports the
    // child's status.
    RunAndKill([&] {
        auto store = SqliteStore::Open(path_);
        if (!store) _exit(2);
        store->SetString("playerInfo", std::string(100000, 'p'));
        store->SetInt("time", 77);
        if (!store->Flush()) _exit(3);
        // Everything from here on stays pending: an overwrite, a new key and a delete, one of each
        // kind of change.
        store->SetString("playerInfo", "unflushed profile");
        store->SetInt("isNew", 0);
        store->DeleteKey("time");
    });
    auto store = SqliteStore::Open(path_);
    ASSERT_NE(store, nullptr);
    // The file holds the child's flush exactly: neither the older profile nor the later one,
    // "time" in spite of its pending delete, and no "isNew".
    EXPECT_EQ(store->GetString("playerInfo"), std::string(100000, 'p'));
    EXPECT_EQ(store->GetInt("time", -1), 77);
    EXPECT_FALSE(store->HasKey("isNew"));
}

TEST_F(StoreFile, KillDuringFlushesNeverLeavesAMixOfTwoFlushes) {
    // Each round a writer flushes generation after generation of every key until it is killed at a
    // different moment inside a flush; the file must then hold exactly one whole generation.
    int lastGen = -1;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        // The parent holds no open store at this point, since last round's went out of scope. A
        // SQLite connection must not be carried across a fork.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            auto store = SqliteStore::Open(path_);
            if (!store) _exit(2);
            // Continues from the generation found in the file, so numbers keep rising from round
            // to round. The loop has no end condition; the child stops by the kill or by an _exit.
            for (int gen = store->GetInt("gen", -1) + 1;; ++gen) {
                store->SetInt("gen", gen);
                store->SetString("blob", Blob(gen));
                for (int i = 0; i < 20; ++i) store->SetInt(Key(i), gen);
                char byte = 1;  // tells the parent a flush is starting
                if (write(ready[1], &byte, 1) != 1) _exit(4);
                if (!store->Flush()) _exit(3);
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes read
        // return 0 instead of blocking forever.
        close(ready[1]);
        char bytes[3];
        size_t got = 0;
        // The third byte is sent after two flushes have returned and just before the third begins,
        // so at least two generations are complete by then.
        while (got < sizeof bytes) {
            ssize_t n = read(ready[0], bytes + got, sizeof bytes - got);
            ASSERT_GT(n, 0) << "the writer stopped early";
            got += size_t(n);
        }
        // Waits 0 to 2000 microseconds, 400 more each round, to move the kill to a different point
        // of the writer's work.
        usleep(useconds_t(round * 400));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto store = SqliteStore::Open(path_);
        ASSERT_NE(store, nullptr);
        const int gen = store->GetInt("gen", -1);
        // With an empty file lastGen is -1 and the child writes 0, 1 and 2. The third byte proves
        // that 1 was flushed, and -1 + 3 - 1 = 1.
        EXPECT_GE(gen, lastGen + int(sizeof bytes) - 1);  // every flush before the last one started
        // "gen" names the generation, and the blob and all twenty keys must agree with it. One
        // value from a neighbouring flush would show a batch applied in part.
        EXPECT_EQ(store->GetString("blob"), Blob(gen));
        for (int i = 0; i < 20; ++i) EXPECT_EQ(store->GetInt(Key(i), -1), gen) << i;
        lastGen = gen;
    }
}

TEST_F(StoreFile, FilesThatAreNotSoundDatabasesAreRefused) {
    ASSERT_TRUE(CreateDirectories(dir_ + "/data"));
    ASSERT_TRUE(WriteFileAtomic(path_, std::string(4096, 'x')));
    EXPECT_EQ(SqliteStore::Open(path_), nullptr);

    // A real database, damaged in its header or in one of its pages.
    const std::string sound = dir_ + "/sound.db";
    {
        auto store = SqliteStore::Open(sound);
        ASSERT_NE(store, nullptr);
        // 200 values of 100 characters fill more than 20,000 bytes, enough for the file to reach
        // past the second offset used below.
        for (int i = 0; i < 200; ++i) store->SetString(Key(i), std::string(100, 'v'));
        ASSERT_TRUE(store->Flush());
    }
    // Only the main file is copied below, so no content may still be sitting in a write-ahead log
    // beside it.
    ASSERT_FALSE(std::filesystem::exists(sound + "-wal"));  // a clean close leaves one file
    // Offset 0 destroys the header. Offset 8292 leaves the header intact and hits data further in,
    // so that file is refused only if opening it also checks its contents.
    for (std::streamoff offset : {std::streamoff(0), std::streamoff(2 * 4096 + 100)}) {
        SCOPED_TRACE(offset);
        const std::string damaged = dir_ + "/damaged" + std::to_string(offset) + ".db";
        std::filesystem::copy_file(sound, damaged);
        {
            // Opening for both reading and writing keeps the existing bytes; with out alone the
            // file would be emptied first.
            std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(offset);
            f << std::string(200, '\x5a');
        }
        EXPECT_EQ(SqliteStore::Open(damaged), nullptr);
    }

    // A folder in the file's place.
    ASSERT_TRUE(CreateDirectories(dir_ + "/dir.db"));
    EXPECT_EQ(SqliteStore::Open(dir_ + "/dir.db"), nullptr);

    // An empty file is a new, empty store.
    ASSERT_TRUE(WriteFileAtomic(dir_ + "/empty.db", ""));
    auto empty = SqliteStore::Open(dir_ + "/empty.db");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->All().empty());
}

TEST(Store, EachFlushLeavesItsSortedKeysOnceAndOnlyWhenItSucceeds) {
    FlakyStore store;
    store.SetInt("b", 1);
    store.SetInt("a", 2);
    EXPECT_FALSE(store.Flush());  // failed: nothing to report yet
    EXPECT_TRUE(store.TakeFlushed().empty());
    // "c" was never set, yet its delete is still reported among the flushed keys.
    store.DeleteKey("c");
    EXPECT_TRUE(store.Flush());
    EXPECT_TRUE(store.Flush());  // nothing pending: a flush of no keys
    // The keys of the failed flush appear once, in the flush that finally wrote them. The flush
    // with nothing pending leaves an empty list, not a missing one.
    const std::vector<std::vector<std::string>> expected = {{"a", "b", "c"}, {}};
    EXPECT_EQ(store.TakeFlushed(), expected);
    EXPECT_TRUE(store.TakeFlushed().empty());  // taken once
    // Five flushes more than the store remembers, each with a real change to "n", so the oldest
    // five have to be dropped.
    for (std::size_t i = 0; i < KeyValueStore::kFlushesKept + 5; ++i) {
        store.SetInt("n", int(i));
        store.Flush();
    }
    EXPECT_EQ(store.TakeFlushed().size(), KeyValueStore::kFlushesKept);  // the latest only
}

}  // namespace
}  // namespace fh
