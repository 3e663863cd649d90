#pragma once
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
// xdg-open with the address.
bool LaunchDesktopOpener(const std::string& url);

// DecideOpen, then the desktop opener; a refusal is logged. True when something was launched.
bool OpenAddressOnDesktop(const std::string& address, const Settings& settings);

}  // namespace fh
