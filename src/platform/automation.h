#pragma once
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace fh {

class Node;
class Renderer;
class Runtime;

// What differs between bindings when tools drive the game.
class AutomationHost {
public:
    virtual ~AutomationHost() = default;
    virtual bool IsHeadless() const = 0;
    // Runs the game for `seconds` (virtual time headless, real frames windowed), then calls `then`.
    virtual void RunFor(double seconds, std::function<void()> then) = 0;
    // Writes what the screen shows as a PNG; false with a reason on failure.
    virtual bool Screenshot(const std::string& path, std::string& error) = 0;
    virtual void Quit() = 0;
};

// The game's own parts of the snapshot and the commands only the game can answer.
struct AutomationGameHooks {
    std::function<void(nlohmann::ordered_json& snapshot)> fillSnapshot;  // profile, alerts, table, analytics
    std::function<nlohmann::ordered_json()> hands;
    std::function<void(bool)> autoplay;
};

// The JSON-lines protocol: one command a line in, exactly one answer a line out, in order.
class Automation {
public:
    Automation(Runtime& runtime, AutomationHost& host, std::function<void(const std::string&)> write)
        : runtime_(runtime), host_(host), write_(std::move(write)) {}

    AutomationGameHooks hooks;

    // Takes one input line; its answer is written now or, for commands that take time, later.
    void Feed(const std::string& line);
    bool Idle() const { return !busy_ && queue_.empty(); }

    // Resolves a path as the protocol does: the nodes whose full path ends with it.
    static std::vector<Node*> Match(Node& root, const std::string& path);

private:
    using Json = nlohmann::ordered_json;
    void Pump();
    void Handle(const Json& command);
    void Answer(Json answer);
    void Fail(const std::string& error);
    Json Snapshot();
    Node* Resolve(const Json& command, std::string& error);
    static Json Describe(Node& node);

    Runtime& runtime_;
    AutomationHost& host_;
    std::function<void(const std::string&)> write_;
    std::deque<std::string> queue_;
    bool busy_ = false;  // a command is waiting for game time to pass
};

// Draws the tree and writes the frame as a PNG through an atomic write: the screenshot of both hosts.
bool WriteScreenshot(Runtime& runtime, Renderer& renderer, const std::string& path, std::string& error);

}  // namespace fh
