#pragma once
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // A key of the protocol's `key` (a name KeyFromName knows) given as the host's keyboard would,
    // handled before this returns; false when the host has no keyboard of its own.
    virtual bool Key(const std::string& /*key*/) { return false; }
};

class Automation;

// One command of the protocol: reads its fields from `command` and answers through
// `automation.Answer` or `automation.Fail` exactly once, at once or after `automation.Wait`.
using AutomationCommand = std::function<void(Automation& automation, const nlohmann::ordered_json& command)>;

// The game's own parts of the snapshot and the commands only the game can answer.
struct AutomationGameHooks {
    std::function<void(nlohmann::ordered_json& snapshot)> fillSnapshot;  // profile, alerts, table, analytics
    std::vector<std::pair<std::string, AutomationCommand>> commands;
};

// The JSON-lines protocol: one command a line in, exactly one answer a line out, in order. Every
// command is a handler in a table by name: the protocol's own, and those the game adds.
class Automation {
public:
    using Json = nlohmann::ordered_json;

    Automation(Runtime& runtime, AutomationHost& host, std::function<void(const std::string&)> write);

    // Takes the game's snapshot hook and adds its commands.
    void Install(AutomationGameHooks hooks);
    // A command by its "cmd"; one of a name already there takes its place.
    void AddCommand(std::string name, AutomationCommand handler);

    // Takes one input line; its answer is written now or, for commands that take time, later.
    void Feed(const std::string& line);
    bool Idle() const { return !busy_ && queue_.empty(); }

    // For handlers: {"ok":true} with `fields`, or {"ok":false,"error":...}.
    void Answer(Json fields = Json::object());
    void Fail(const std::string& error);
    // For handlers: runs the game for `seconds`, then `then` (which answers); the lines after this
    // command wait until then.
    void Wait(double seconds, std::function<void()> then);
    Runtime& GetRuntime() { return runtime_; }
    AutomationHost& Host() { return host_; }

    // Resolves a path as the protocol does: the nodes whose full path ends with it.
    static std::vector<Node*> Match(Node& root, const std::string& path);

private:
    void Pump();
    void Handle(const Json& command);
    Json Snapshot();
    Node* Resolve(const Json& command, std::string& error);
    static Json Describe(Node& node);

    // The protocol's own commands.
    void State(const Json& command);
    void Nodes(const Json& command);
    void Tap(const Json& command, bool twice);
    void Drag(const Json& command);
    void Key(const Json& command);
    void Text(const Json& command);
    void Pick(const Json& command);
    void NodeInfo(const Json& command);
    void Clock(const Json& command);
    void Network(const Json& command);
    void Advance(const Json& command);
    void Screenshot(const Json& command);
    void SetStore(const Json& command);
    void DeleteStore(const Json& command);
    void Quit(const Json& command);

    Runtime& runtime_;
    AutomationHost& host_;
    std::function<void(const std::string&)> write_;
    std::function<void(Json& snapshot)> fillSnapshot_;
    std::unordered_map<std::string, AutomationCommand> commands_;
    std::deque<std::string> queue_;
    bool busy_ = false;  // a command is waiting for game time to pass
};

// Draws the tree and writes the frame as a PNG through an atomic write: the screenshot of both hosts.
bool WriteScreenshot(Runtime& runtime, Renderer& renderer, const std::string& path, std::string& error);

}  // namespace fh
