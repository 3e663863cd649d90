/*
 * Locates the game's data and asset folders and reads, replaces, appends to, locks and removes
 * files through POSIX calls. The two folders are process-wide settings; DataPath and AssetPath
 * join names to them at each call, so changing a folder affects only paths built afterwards.
 * WriteFileAtomic replaces a whole file by writing a temporary one beside it, syncing it and
 * renaming it over the target, and AppendLineKeepingLast combines that with plain appends to keep
 * a line file short. Failures are reported through return values, and FileLock holds its lock for
 * as long as it owns an open descriptor.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/log.h"

namespace fh {

namespace {

// The default is worked out on first use, so later changes to the environment have no effect; only
// SetDataFolder changes it then.
std::string& CurrentDataFolder() {
    static std::string folder = DefaultDataFolder();
    return folder;
}

std::string& CurrentAssetFolder() {
#ifdef FH_ASSET_DIR
    static std::string folder = FH_ASSET_DIR;
#else
    // A relative folder, looked up from the process's working directory.
    static std::string folder = "assets";
#endif
    return folder;
}

// A bare name such as "save.json" has an empty parent; "." stands in for it so that the result can
// be created and opened as a folder.
std::string ParentOf(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// write may take fewer bytes than it was given, so the loop goes on from where it stopped, and a
// call interrupted by a signal is repeated. On failure errno is left for the caller's message, and
// part of the bytes may already be written.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

// The rename is only durable once the folder's entry is on disk too.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures here are ignored: the new file is already in place, and only its durability is less
    // certain.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Reads errno, so it has to be called before another system call can change it; callers log first
// and then close or unlink.
std::string Describe(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Opens without blocking (a FIFO with no writer or reader would wait for ever in open or read) and
// keeps the descriptor only for a regular file; -1 otherwise, with errno set.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    // Checks the open descriptor and not the path, so the answer is about the very file that will
    // be read or written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

// An absolute XDG value wins, then a non-empty home, then the user's passwd entry, then the
// working directory. With "xdg" and "/home/u" the relative first value is skipped and the result
// is "/home/u/.local/share/fivehundred".
std::string DefaultDataFolder(const char* xdgDataHome, const char* home) {
    // Relative values of XDG_DATA_HOME are to be ignored.
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome).append("/fivehundred");
    const char* base = ".";
    if (home && home[0] != '\0') {
        base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] != '\0') {
        base = pw->pw_dir;
    }
    std::string folder(base);
    folder.append("/.local/share/fivehundred");
    return folder;
}

std::string DefaultDataFolder() {
    return DefaultDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

const std::string& DataFolder() {
    return CurrentDataFolder();
}

// Trailing slashes are dropped but a lone "/" stays: "/tmp/game//" becomes "/tmp/game", and an
// empty string becomes ".". The folder is not created here; the writing functions do that when
// needed.
void SetDataFolder(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    CurrentDataFolder() = f.empty() ? std::string(".") : f;
}

const std::string& AssetFolder() {
    return CurrentAssetFolder();
}

void SetAssetFolder(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    CurrentAssetFolder() = f.empty() ? std::string(".") : f;
}

// An absolute path passes through unchanged; otherwise "cards/a.png" with the folder "assets"
// gives "assets/cards/a.png". The slash test keeps the root folder "/" from yielding a double
// slash.
std::string AssetPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::string full = AssetFolder();
    if (full.empty() || full.back() != '/') full.push_back('/');
    full.append(path);
    return full;
}

std::string ExecutableFolder() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

// A folder counts only if it contains config.json. For "/usr/bin" the candidates are
// "/usr/bin/assets" and then "/usr/share/fivehundred", once the ".." is resolved. The empty string
// that ExecutableFolder gives on failure finds nothing.
std::optional<std::string> FindAssetFolder(const std::string& executableFolder) {
    if (executableFolder.empty()) return std::nullopt;
    for (const char* relative : {"assets", "../share/fivehundred"}) {
        std::filesystem::path folder = std::filesystem::path(executableFolder) / relative;
        if (FileExists((folder / "config.json").string())) return folder.lexically_normal().string();
    }
    return std::nullopt;
}

// Unlike AssetPath, leading slashes are stripped, so "/save.json" still lands under the data
// folder.
std::string DataPath(std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    const std::string& folder = DataFolder();
    // Built by append: g++ 12 warns falsely on "literal" + std::string here.
    std::string path = folder;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

bool CreateDirectories(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Asks whether the folder is there now, since create_directories also returns false when it
    // existed before.
    if (std::filesystem::is_directory(folder, ec)) return true;
    LogWarning("could not create the folder " + folder);
    return false;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> ReadFile(const std::string& path) {
    return ReadFile(path, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) {
    int fd = OpenRegular(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Refuses a file that is already too large before reading any of it. The loop checks again,
    // because the file may grow while it is read.
    if (::fstat(fd, &st) != 0 || std::uintmax_t(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    data.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // Written as a subtraction to avoid overflow; data never exceeds maxBytes, so it cannot
        // wrap. With a limit of 10 and 8 bytes held, a read of 3 fails the whole call; the content
        // is never cut short.
        if (size_t(n) > maxBytes - data.size()) {
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, size_t(n));
    }
    ::close(fd);
    return data;
}

bool FileHolds(const std::string& path, std::string_view bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != bytes.size())
        return false;  // a file of another size is never read
    const auto held = ReadFile(path);
    return held && *held == bytes;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
    const std::string folder = ParentOf(path);
    if (!CreateDirectories(folder)) return false;

    // A name no other writer of this process or another one picks at the same time.
    static unsigned counter = 0;
    // The temporary file lies in the target's folder because rename works only within one file
    // system.
    const std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    // O_EXCL makes the call fail on a leftover file of the same name instead of writing into it.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        LogWarning(Describe("could not create", temp));
        return false;
    }
    // The content must reach the disk before the rename; otherwise a power loss could leave the
    // final name on an incomplete file.
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) LogWarning(Describe("could not write", temp));
    if (::close(fd) != 0 && ok) {
        LogWarning(Describe("could not close", temp));
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        LogWarning(Describe("could not replace", path));
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

// O_APPEND places each write at the current end of the file. There is no fsync, so success does
// not mean that the bytes are on disk, and a failure can leave part of them in the file.
bool AppendFile(const std::string& path, std::string_view bytes) {
    if (!CreateDirectories(ParentOf(path))) return false;
    int fd = OpenRegular(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) {
        LogWarning(Describe("could not open", path));
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    if (!ok) LogWarning(Describe("could not append to", path));
    ::close(fd);
    return ok;
}

// Lets the file grow to keepLines + slack lines before cutting it back, so that rewrites are rare:
// with 100 and 20, the append that would make 121 lines rewrites the file with the last 100.
// `lines` is the caller's cached count; when it is null or empty the file is read to count.
bool AppendLineKeepingLast(const std::string& path, std::string_view line, std::size_t keepLines,
                           std::size_t slack, std::optional<std::size_t>* lines) {
    std::string added(line);
    if (added.empty() || added.back() != '\n') added.push_back('\n');
    const std::size_t limit = keepLines + slack;
    // With the count known, an append that stays within the limit never reads the file.
    if (lines && lines->has_value() && **lines < limit && FileExists(path)) {
        if (AppendFile(path, added)) {
            ++**lines;
            return true;
        }
        // A failed append may have written part of the line, so the count is dropped and the next
        // call counts afresh.
        lines->reset();
        return false;
    }
    if (lines) lines->reset();
    // A missing file counts as empty, but one that exists and cannot be read stops the call, so
    // its lines are not replaced.
    std::optional<std::string> old = FileExists(path) ? ReadFile(path) : std::string();
    if (!old) {
        LogWarning("could not read " + path);
        return false;
    }
    // Ends an unfinished last line first, so that the new line does not run on from it.
    if (!old->empty() && old->back() != '\n') added.insert(added.begin(), '\n');
    std::string all = *old + added;
    const auto total = std::size_t(std::count(all.begin(), all.end(), '\n'));
    if (total <= limit) {
        if (!AppendFile(path, added)) return false;
        if (lines) *lines = total;
        return true;
    }

    // Back from the newline of the last line, one line at a time, to the newline that ends the
    // line before the kept ones.
    std::size_t before = all.size() - 1;
    // With "a\nb\nc\n" and keepLines 2, `before` goes from 5 to 3 to 1, and the text from index 2,
    // "b\nc\n", is kept. The total is above keepLines here, so each search finds a newline.
    for (std::size_t k = 0; k < keepLines; ++k) before = all.rfind('\n', before - 1);
    if (!WriteFileAtomic(path, std::string_view(all).substr(before + 1))) return false;
    if (lines) *lines = keepLines;
    return true;
}

// Tries once without waiting. Busy means that another holder has the lock; Unavailable means that
// the file could not be opened or locked for some other reason.
FileLock FileLock::Acquire(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        LogWarning(Describe("could not open the lock file", path));
        return FileLock(-1, State::Unavailable);
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Kept in a variable because logging and close may change errno.
        const bool busy = errno == EWOULDBLOCK;
        if (!busy) LogWarning(Describe("could not lock", path));
        ::close(fd);
        return FileLock(-1, busy ? State::Busy : State::Unavailable);
    }
    return FileLock(fd, State::Held);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), state_(other.state_) {
    // The source gives up the descriptor, or its destructor would close it and release the lock
    // that the new object now holds.
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // A lock already held by this object is released before the other one is taken over.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        state_ = other.state_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

bool RemoveFile(const std::string& path) {
    // A file that was not there counts as removed, so callers need not check first.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    LogWarning(Describe("could not remove", path));
    return false;
}

}  // namespace fh
