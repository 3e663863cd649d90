#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace fh {

// A stored value is an int or a string; a read of the other type reads as absent.
using StoreValue = std::variant<int, std::string>;

// The persistent key-value store. Writes land in memory; Flush() makes every change since the
// last flush durable at once (one transaction), so a crash never leaves a torn value.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    int GetInt(const std::string& key, int fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    std::optional<StoreValue> Get(const std::string& key) const;

    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    // A value equal to the one held is no change: nothing is written for it.
    void Set(const std::string& key, const StoreValue& value);
    void DeleteKey(const std::string& key);

    // Writes the pending changes; returns false (and keeps them pending) when the write failed.
    bool Flush();
    int FlushCount() const { return flushCount_; }
    const std::map<std::string, StoreValue>& All() const { return values_; }

    // --- the flushes' keys, for the protocol's snapshot
    // The sorted keys each flush wrote or deleted, oldest first, since the last take. Only the
    // latest kFlushesKept are kept, so a run that never takes them stays small.
    std::vector<std::vector<std::string>> TakeFlushed();
    static constexpr std::size_t kFlushesKept = 256;

protected:
    // Persists the given changes (nullopt = delete) atomically.
    virtual bool Persist(const std::map<std::string, std::optional<StoreValue>>& changes) = 0;
    void LoadValues(std::map<std::string, StoreValue> values) { values_ = std::move(values); }

private:
    std::map<std::string, StoreValue> values_;
    std::map<std::string, std::optional<StoreValue>> pending_;
    int flushCount_ = 0;
    std::vector<std::vector<std::string>> flushed_;
};

// Keeps values only in memory: for tests and as the fallback when the file cannot be opened.
class MemoryStore final : public KeyValueStore {
protected:
    bool Persist(const std::map<std::string, std::optional<StoreValue>>&) override { return true; }
};

// One SQLite file in the data folder.
class SqliteStore final : public KeyValueStore {
public:
    // Opens or creates the file (and its folder) and reads every value into memory. Returns nullptr,
    // with a warning, when the file cannot be opened, is not a database or is damaged.
    static std::unique_ptr<SqliteStore> Open(const std::string& path);
    ~SqliteStore() override;

protected:
    bool Persist(const std::map<std::string, std::optional<StoreValue>>& changes) override;

private:
    explicit SqliteStore(::sqlite3* db) : db_(db) {}
    ::sqlite3* db_;
};

}  // namespace fh
