#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fh {

// The folder the game keeps its own files in (the store, pictures, hands.jsonl).
// $XDG_DATA_HOME/fivehundred when that is an absolute path, else ~/.local/share/fivehundred.
std::string DefaultDataFolder();
// The same rule on given values (null or empty means unset), so it can be tested without the environment.
std::string DefaultDataFolder(const char* xdgDataHome, const char* home);

// The folder in use: DefaultDataFolder() until SetDataFolder() (--data-dir) replaces it.
const std::string& DataFolder();
void SetDataFolder(const std::string& folder);
// A file in the data folder; a leading '/' on the name is accepted ("/profilepic.png").
std::string DataPath(std::string_view name);

// The folder the shipped assets are read from: this build's assets until SetAssetFolder()
// (--assets, or the folder found beside the executable) replaces it.
const std::string& AssetFolder();
void SetAssetFolder(const std::string& folder);
// A path of the asset folder for a relative one ("fonts/DejaVuSans.ttf"); an absolute one as it is.
std::string AssetPath(const std::string& path);
// The folder of the running executable (empty when the system does not say).
std::string ExecutableFolder();
// Where the assets of an executable in `executableFolder` are: "assets" beside it (the build tree)
// or "../share/fivehundred" (an installed tree); the first that holds config.json, else nullopt.
std::optional<std::string> FindAssetFolder(const std::string& executableFolder);

// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& folder);
// True for an existing regular file.
bool FileExists(const std::string& path);
// The whole file, or nullopt when it is missing, unreadable or not a regular file (a FIFO or a
// device in its place is never waited on).
std::optional<std::string> ReadFile(const std::string& path);
// The same for a file of outside origin: nullopt, nothing read, when it is larger than `maxBytes`
// (and, should it grow meanwhile, once more than that has come).
std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes);
// True when `path` is a regular file of exactly these bytes: a write that would change nothing
// can be skipped (and its syncs with it).
bool FileHolds(const std::string& path, std::string_view bytes);
// Writes to a temporary file in the same folder, syncs it and renames it over `path`, so a reader
// sees the old bytes or the new ones, never a part. Creates missing parent folders.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// Appends to a log-like file (hands.jsonl), creating it and its folder when missing; false when
// something other than a regular file stands at `path`.
bool AppendFile(const std::string& path, std::string_view bytes);
// Appends one line (a newline is added when missing) and keeps the file's last `keepLines` lines:
// when an append would take it past `keepLines + slack` lines, it is rewritten with its last
// `keepLines` in one atomic replacement, so a reader sees the old lines or the new ones. A torn
// last line is ended before the new one. `lines`, when given, carries the file's line count from
// call to call: counted when unknown, and while known an append within the limit reads nothing.
bool AppendLineKeepingLast(const std::string& path, std::string_view line, std::size_t keepLines,
                           std::size_t slack = 0, std::optional<std::size_t>* lines = nullptr);
// Removes a file; true when it is gone afterwards.
bool RemoveFile(const std::string& path);

// An advisory lock (flock) on a lock file, held until the object dies. Other processes that ask for
// the same file while it is held are told it is busy; the lock goes with the process, so a crash
// never leaves it behind.
class FileLock {
public:
    enum class State { Held, Busy, Unavailable };
    // Creates the lock file when missing. Unavailable when it cannot be opened or locked at all.
    static FileLock Acquire(const std::string& path);
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();
    State GetState() const { return state_; }

private:
    FileLock(int fd, State state) : fd_(fd), state_(state) {}
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace fh
