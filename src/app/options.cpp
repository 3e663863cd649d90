/*
 * Turns the command line into an Options record in one pass from left to right, and holds the help
 * text. ParseOptions stops at the first bad argument and leaves its message in error, so a caller
 * gets either a complete record or none. Options that take a value fetch it through one local
 * helper, which also moves the loop past it. Address options are tested for form only; nothing is
 * contacted here.
 */
#include "app/options.h"

#include <charconv>

#include "platform/http.h"

namespace fh {

namespace {
// An http(s) address with a host, and nothing a shell or a typo slipped in (spaces, control bytes).
bool IsServerAddress(const std::string& url) {
    // The scheme test comes first because the next line assumes that "://" is present.
    if (!IsHttpUrl(url)) return false;
    const std::size_t host = url.find("://") + 3;
    if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#') return false;
    // The cast matters where char is signed: a UTF-8 byte of 0x80 or more would be negative there
    // and be refused as a control byte.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}
}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // A repeated option overwrites the earlier value, so the last one wins. Parsing goes on after
    // --help, so a bad argument behind it is still an error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // A value that is empty or is itself an option is a slip of the shell or the fingers:
        // taking it would run on a profile or folder the player never meant.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                error = flag + " needs a value";
                return nullptr;
            }
            const std::string& v = args[i + 1];
            if (v.empty()) {
                error = flag + " needs a value, not an empty one";
                return nullptr;
            }
            // Only a double dash marks an option here. In "--seed -5" the value -5 gets through
            // and is refused by the number check instead.
            if (v.rfind("--", 0) == 0) {
                error = flag + " needs a value, not the option " + v;
                return nullptr;
            }
            // Moves i onto the value, and the loop's own step then passes it: with --seed at 0 and
            // 7 at 1, i becomes 1 and the next option is read at 2. The pointer refers into args,
            // so nothing is copied yet.
            return &args[++i];
        };
        if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--version") {
            o.version = true;
        } else if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--automation") {
            o.automation = true;
        } else if (flag == "--offline") {
            o.offline = true;
        } else if (flag == "--log-first-frame") {
            o.logFirstFrame = true;
        } else if (flag == "--data-dir" || flag == "--config" || flag == "--device-name" ||
                   flag == "--clock" || flag == "--seed" || flag == "--cloud-dir" || flag == "--assets" ||
                   flag == "--tracking-url") {
            // Called once for the whole group, since each call consumes an argument. The value is
            // never empty, so an empty string left in Options means that the option was not given.
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (flag == "--data-dir") o.dataDir = *v;
            if (flag == "--config") o.configPath = *v;
            if (flag == "--device-name") o.deviceName = *v;
            if (flag == "--clock") o.clock = *v;
            if (flag == "--cloud-dir") o.cloudDir = *v;
            if (flag == "--assets") o.assetsDir = *v;
            if (flag == "--tracking-url") {
                if (!IsServerAddress(*v)) {
                    error = "--tracking-url needs an http or https address";
                    return std::nullopt;
                }
                o.trackingUrl = *v;
            }
            if (flag == "--seed") {
                std::uint64_t seed = 0;
                auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seed);
                // Both tests are needed. A number above 2^64 - 1 or a leading minus sets ec, while
                // "12x" parses as 12 without an error and is caught only because end stops at the
                // x.
                if (ec != std::errc() || end != v->data() + v->size()) {
                    error = "--seed needs a whole number";
                    return std::nullopt;
                }
                o.seed = seed;
            }
        } else if (flag == "--analytics-url" || flag == "--analytics-check") {
            const std::string* v = value();
            if (!v) return std::nullopt;
            if (flag == "--analytics-url") {
                if (!IsHttpUrl(*v)) {
                    error = "--analytics-url needs an http or https address";
                    return std::nullopt;
                }
                o.analyticsUrl = *v;
            } else {
                // Checked here so that the record holds only an empty string, fail or late.
                if (*v != "fail" && *v != "late") {
                    error = "--analytics-check needs fail or late";
                    return std::nullopt;
                }
                o.analyticsCheck = *v;
            }
        } else {
            error = "unknown argument " + flag + " (see fivehundred --help)";
            return std::nullopt;
        }
    }
    return o;
}

// A single literal with static lifetime, so the caller must not free it. Nothing ties it to
// ParseOptions: an option added there needs its line here too.
const char* UsageText() {
    return "usage: fivehundred [OPTION...]\n"
           "       fivehundred simulate (--hands N | --games N) [--seed S] [--records]\n"
           "       fivehundred savedata read FILE | savedata write JSON OUT [--library NAME]\n"
           "\n"
           "Five Hundred, the card game, against three robots.\n"
           "\n"
           "  --help               show this text and exit\n"
           "  --version            show the version and exit\n"
           "  --data-dir DIR       keep the profile and pictures in DIR (default: "
           "$XDG_DATA_HOME/fivehundred)\n"
           "  --assets DIR         read the game's pictures, sounds and settings from DIR\n"
           "  --config FILE        settings (a JSON object) read over the shipped ones\n"
           "  --headless           no window, no sound, a virtual clock (for tests and tools)\n"
           "  --automation         JSON commands on standard input, one answer a line on standard output\n"
           "  --seed N             seed the shuffles, for a repeatable run\n"
           "  --clock \"YYYY-MM-DD HH:MM:SS\"\n"
           "                       the local date-time at start (headless)\n"
           "  --device-name NAME   the name this computer reports (default: the host name)\n"
           "  --cloud-dir DIR      the games service's cloud saves (default: cloud in the data folder)\n"
           "  --offline            behave as if the network were unreachable\n"
           "  --tracking-url URL   send the install-tracking reports to the server at URL\n"
           "  --log-first-frame    log when each scene's first frame is on screen\n"
           "  --analytics-url URL  upload analytics events to URL (default: the analytics_url setting)\n"
           "  --analytics-check fail|late\n"
           "                       the analytics check fails, or answers 5 s late (for tests)\n";
}

}  // namespace fh
