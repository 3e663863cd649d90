#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fh {

class Settings;

// What opening an address comes to on the desktop: the address to hand to the desktop's opener, or
// the reason it is refused.
struct OpenDecision {
    std::optional<std::string> url;
    std::string refusal;
};

// Only http(s) addresses open as they are; the store application's "market://details?id=X" becomes
// the store's web page ("store_web_page") followed by X; everything else is refused.
OpenDecision DecideOpen(const std::string& address, const Settings& settings);

// Starts the program with these arguments, detached, without a shell and with standard input and
// output on /dev/null (standard output belongs to the automation protocol). False when it could not
// be started.
bool LaunchDetached(const std::vector<std::string>& argv);
// The first executable file named `program` in the folders of `path` (PATH's form, "a:b"), or empty.
std::string FindOnPath(const std::string& program, const char* path);

// DecideOpen, then `open` with the address it allows; a refusal is logged. On a Linux desktop SDL
// hands the address to xdg-open and reports success without waiting for it, so xdg-open is looked
// up on PATH first. True when the address went to the opener.
bool OpenAddressOnDesktop(const std::string& address, const Settings& settings,
                          const std::function<bool(const std::string&)>& open);

}  // namespace fh
