/*
 * Keeps all values in memory and writes the changes out in batches. Reads look only at the values_
 * map; Set and DeleteKey update it and note the change in pending_, which Flush hands to Persist.
 * The SQLite store loads its whole table once in Open and afterwards touches the file only in
 * Persist, where one transaction carries the batch. A failed Persist leaves pending_ as it was, so
 * the next Flush tries the same changes again.
 */
#include "platform/store.h"

#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <utility>

#include "platform/files.h"
#include "platform/log.h"

namespace fh {

int KeyValueStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

std::optional<StoreValue> KeyValueStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void KeyValueStore::SetInt(const std::string& key, int value) {
    Set(key, StoreValue(value));
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    Set(key, StoreValue(value));
}

void KeyValueStore::Set(const std::string& key, const StoreValue& value) {
    // Saving what is already held (the profile as loaded, the same settings) writes nothing: a
    // start that changes nothing then waits on no disk.
    if (auto held = values_.find(key); held != values_.end() && held->second == value) return;
    values_[key] = value;
    // One entry per key, so the last change wins: setting 1 and then 2 before a flush writes only
    // 2, and a set after a delete replaces the delete.
    pending_[key] = value;
}

void KeyValueStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    // Queued even when the key is not held; deleting no row still succeeds, and the key is listed
    // among the flushed ones.
    pending_[key] = std::nullopt;
}

// With nothing pending, Persist is not called, yet the flush is counted and recorded with an empty
// key list. A failed flush is neither counted nor recorded.
bool KeyValueStore::Flush() {
    std::vector<std::string> keys;
    if (!pending_.empty()) {
        if (!Persist(pending_)) return false;
        for (const auto& change : pending_) keys.push_back(change.first);  // a map: already sorted
        pending_.clear();
    }
    ++flushCount_;
    if (flushed_.size() == kFlushesKept) flushed_.erase(flushed_.begin());
    flushed_.push_back(std::move(keys));
    return true;
}

std::vector<std::vector<std::string>> KeyValueStore::TakeFlushed() {
    return std::exchange(flushed_, {});
}

namespace {

// Runs one statement without results; logs and returns false on failure.
bool Exec(sqlite3* db, const char* sql, const std::string& path) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    // SQLite may leave the message null, hence the second source; sqlite3_free accepts null.
    LogWarning("store " + path + ": " + (error ? error : sqlite3_errmsg(db)));
    sqlite3_free(error);
    return false;
}

// One statement, finalized however the scope is left.
class Statement {
public:
    // A failed prepare leaves stmt_ null, which operator bool reports and sqlite3_finalize
    // ignores.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// quick_check answers a single row "ok" for a sound database and descriptions of the problems
// otherwise, so the first row is enough.
bool IntegrityOk(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check");
    if (!check || sqlite3_step(check.get()) != SQLITE_ROW) return false;
    const unsigned char* text = sqlite3_column_text(check.get(), 0);
    return text && std::string(reinterpret_cast<const char*>(text)) == "ok";
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !CreateDirectories(parent.string())) return nullptr;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        LogWarning("store " + path + ": cannot open: " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        // SQLite usually hands out a handle even when opening fails, and it has to be closed;
        // closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // WAL with full sync: a committed flush is on disk before Flush() returns, and a half-written
    // transaction is discarded on the next open.
    bool ok = Exec(db, "PRAGMA journal_mode=WAL", path) && Exec(db, "PRAGMA synchronous=FULL", path);
    if (ok && !IntegrityOk(db)) {
        LogWarning("store " + path + ": the database is damaged");
        ok = false;
    }
    // No declared type on the value column, so SQLite keeps each value's own type (INTEGER or TEXT).
    ok = ok && Exec(db, "CREATE TABLE IF NOT EXISTS store (key TEXT PRIMARY KEY NOT NULL, value)", path);

    // Rows are gathered here first, so a read that fails halfway yields no store instead of a
    // partly filled one.
    std::map<std::string, StoreValue> values;
    if (ok) {
        Statement select(db, "SELECT key, value FROM store");
        ok = bool(select);
        while (ok) {
            rc = sqlite3_step(select.get());
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                ok = false;
                break;
            }
            const unsigned char* keyText = sqlite3_column_text(select.get(), 0);
            if (!keyText) continue;
            // The length comes from SQLite, not from a terminator, so a key with an embedded zero
            // byte is kept whole. The byte count is asked for after the text, so that it measures
            // the UTF-8 form.
            std::string key(reinterpret_cast<const char*>(keyText),
                            size_t(sqlite3_column_bytes(select.get(), 0)));
            switch (sqlite3_column_type(select.get(), 1)) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 v = sqlite3_column_int64(select.get(), 1);
                    // 3000000000, for example, is skipped instead of being truncated. The break
                    // leaves only the switch, so reading goes on with the next row, and the
                    // skipped row stays in the table.
                    if (v < INT_MIN || v > INT_MAX) {
                        LogWarning("store " + path + ": value of " + key + " is out of range, ignored");
                        break;
                    }
                    values.emplace(std::move(key), StoreValue(int(v)));
                    break;
                }
                case SQLITE_TEXT: {
                    const unsigned char* text = sqlite3_column_text(select.get(), 1);
                    values.emplace(std::move(key),
                                   StoreValue(std::string(reinterpret_cast<const char*>(text),
                                                          size_t(sqlite3_column_bytes(select.get(), 1)))));
                    break;
                }
                default:
                    LogWarning("store " + path + ": value of " + key + " is neither int nor text, ignored");
                    break;
            }
        }
        if (!ok) LogWarning("store " + path + ": cannot read: " + sqlite3_errmsg(db));
    }
    if (!ok) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used. The store owns db from here
    // on and closes it in its destructor.
    std::unique_ptr<SqliteStore> store(new SqliteStore(db));
    // Fills values_ without going through Set, so the loaded rows are not pending and the first
    // Flush does not write them back.
    store->LoadValues(std::move(values));
    return store;
}

SqliteStore::~SqliteStore() {
    sqlite3_close_v2(db_);
}

bool SqliteStore::Persist(const std::map<std::string, std::optional<StoreValue>>& changes) {
    const std::string where = sqlite3_db_filename(db_, "main") ? sqlite3_db_filename(db_, "main") : "";
    // IMMEDIATE takes the write lock at once, so a database locked by another writer fails here,
    // with nothing to roll back, instead of midway through the batch.
    if (!Exec(db_, "BEGIN IMMEDIATE", where)) return false;
    bool ok = true;
    {
        // Both statements live in this inner block so that they are finalized before COMMIT or
        // ROLLBACK runs.
        Statement upsert(db_, "INSERT OR REPLACE INTO store (key, value) VALUES (?1, ?2)");
        Statement remove(db_, "DELETE FROM store WHERE key = ?1");
        ok = upsert && remove;
        for (auto it = changes.begin(); ok && it != changes.end(); ++it) {
            const auto& [key, value] = *it;
            sqlite3_stmt* stmt = value ? upsert.get() : remove.get();
            // A statement that has been stepped must be reset before it accepts new bindings.
            sqlite3_reset(stmt);
            // SQLITE_STATIC makes SQLite use the string without copying it; the strings belong to
            // changes, which outlives both statements.
            sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_STATIC);
            if (value) {
                if (const int* i = std::get_if<int>(&*value)) {
                    sqlite3_bind_int(stmt, 2, *i);
                } else {
                    const std::string& s = std::get<std::string>(*value);
                    sqlite3_bind_text(stmt, 2, s.data(), int(s.size()), SQLITE_STATIC);
                }
            }
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_clear_bindings(stmt);
        }
        if (!ok) LogWarning("store " + where + ": cannot write: " + sqlite3_errmsg(db_));
    }
    if (ok && Exec(db_, "COMMIT", where)) return true;
    // Reached after a failed COMMIT too, so that no transaction stays open to make the next BEGIN
    // fail.
    Exec(db_, "ROLLBACK", where);
    return false;
}

}  // namespace fh
