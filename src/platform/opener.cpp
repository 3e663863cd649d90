/*
 * Decides which addresses may be opened, and holds the process helpers for starting a desktop
 * program. OpenAddressOnDesktop passes the address through DecideOpen, on Linux makes sure that
 * xdg-open can be found, and only then calls the given `open` with the decided address, which may
 * differ from the one asked for. DecideOpen starts nothing and gives its reason in the result; the
 * callers' side does the logging.
 */
#include "platform/opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/http.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace fh {

namespace {

OpenDecision Refuse(std::string why) {
    return OpenDecision{std::nullopt, std::move(why)};
}

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values, hence the cast.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Letters, digits, dots and underscores only, so the id can be appended to a web address without
// escaping.
bool IsPackageId(const std::string& id) {
    if (id.empty()) return false;
    for (unsigned char c : id) {
        if (!std::isalnum(c) && c != '.' && c != '_') return false;
    }
    return true;
}

// The value of `name` in a query text "a=1&b=2"; nullopt when absent.
std::optional<std::string> QueryValue(const std::string& query, const std::string& name) {
    size_t start = 0;
    // In "a=1&id=x.y" the first pair ends at 3, the next starts at 4 and yields "x.y". The first
    // match wins and nothing is percent-decoded. After the last pair `start` is size + 1, which
    // ends the loop.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

OpenDecision DecideOpen(const std::string& address, const Settings& settings) {
    if (address.empty()) return Refuse("empty address");
    if (address.size() > 4096) return Refuse("address too long");
    // Read as unsigned, so bytes from 0x80 up are not negative and do not fall under the space
    // test.
    for (unsigned char c : address) {
        if (c <= ' ' || c == 0x7f) return Refuse("address has spaces or control characters");
    }
    const size_t sep = address.find("://");
    if (sep == std::string::npos) return Refuse("address without a scheme");
    const std::string scheme = Lower(address.substr(0, sep));
    const std::string rest = address.substr(sep + 3);

    if (scheme == "http" || scheme == "https") {
        if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#')
            return Refuse("address without a host");
        return OpenDecision{address, ""};
    }
    // Only the id survives from a store address. It is appended directly to the configured page,
    // so that setting must end exactly where the id belongs.
    if (scheme == "market") {
        const std::string prefix = "details?";
        if (rest.rfind(prefix, 0) != 0) return Refuse("store address other than an application's details");
        std::optional<std::string> id = QueryValue(rest.substr(prefix.size()), "id");
        if (!id || !IsPackageId(*id)) return Refuse("store address without a valid application id");
        const std::string page = settings.GetString("store_web_page");
        if (!IsHttpUrl(page)) return Refuse("no store web page configured");
        return OpenDecision{page + *id, ""};
    }
    return Refuse("scheme \"" + scheme + "\" is not opened");
}

// True means that the second fork worked, not that the program ran: a failed exec ends the
// grandchild with 127, which nobody here waits for.
bool LaunchDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
    std::vector<char*> args;
    // The pointers borrow from `argv`, whose strings stay alive through the exec; execvp needs the
    // closing null.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0) {
        LogWarning("opener: cannot start " + argv[0]);
        return false;
    }
    if (child == 0) {
        // The middle process exits at once, so the program is adopted by init and never left a zombie.
        ::setsid();
        pid_t grandchild = ::fork();
        // The exit code carries the result of the second fork back to the waiting parent.
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            // If a standard descriptor was closed beforehand, open may return 0, 1 or 2, and
            // closing that would undo the redirection.
            if (null > STDERR_FILENO) ::close(null);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    // Waiting reaps the middle process; a signal that interrupts the wait only repeats it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        LogWarning("opener: cannot start " + argv[0]);
        return false;
    }
    return true;
}

// Tries the folders in order and returns the first match; for "sh" and "/a:/b" that is "/a/sh",
// then "/b/sh". Without a colon, substr takes all that remains.
std::string FindOnPath(const std::string& program, const char* path) {
    if (program.empty() || !path) return {};
    std::string_view folders(path);
    while (true) {
        const size_t colon = folders.find(':');
        // An empty entry is the current folder. Built by append: g++ 12 warns falsely otherwise.
        std::string candidate(colon == 0 ? std::string_view(".") : folders.substr(0, colon));
        candidate.push_back('/');
        candidate.append(program);
        struct stat info {};
        // Folders can carry the execute bit too, so the regular-file test is needed besides
        // access.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

bool OpenAddressOnDesktop(const std::string& address, const Settings& settings,
                          const std::function<bool(const std::string&)>& open) {
    OpenDecision decision = DecideOpen(address, settings);
    if (!decision.url) {
        LogWarning("opener: refused \"" + address + "\": " + decision.refusal);
        return false;
    }
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (FindOnPath("xdg-open", std::getenv("PATH")).empty()) {
        LogWarning("opener: xdg-open is not installed (the xdg-utils package)");
        return false;
    }
#endif
    if (!open(*decision.url)) {
        LogWarning("opener: could not open " + *decision.url);
        return false;
    }
    return true;
}

}  // namespace fh
