/*
 * Runs a line-based JSON protocol through which tools drive and inspect the running game. Feed
 * queues a line, and Pump parses the queued lines one at a time and hands each command to the
 * handler its "cmd" names in a table that the constructor fills and Install extends. Handlers
 * finish in Answer or Fail, which write one line through the callback given to the constructor. A
 * command that needs game time goes through Wait, which sets busy_ so that Pump holds back later
 * lines until the host calls back; this keeps the answers in the order of the commands. What
 * depends on the binding, such as running frames or quitting, is left to the AutomationHost.
 */
#include "platform/automation.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "platform/http.h"
#include "platform/image_codec.h"
#include "platform/json_record.h"
#include "platform/keyboard.h"
#include "platform/node.h"
#include "platform/renderer.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/wallclock.h"

namespace fh {

namespace {
using Json = nlohmann::ordered_json;

Json RectJson(const Rect& r) {
    return Json::array({r.x, r.y, r.w, r.h});
}

Json ColorJson(const Color& c) {
    return Json::array({c.r, c.g, c.b, c.a});
}

// Adds matches in depth-first order, parents before children. The suffix has to start at a path
// separator: "Card/Icon" matches "Table/Card/Icon" but not "Table/BigCard/Icon". The size
// comparison comes first because the subtractions after it would wrap on a shorter path.
void CollectMatches(Node& node, const std::string& suffix, std::vector<Node*>& out) {
    std::string path = node.Path();
    if (path == suffix || (path.size() > suffix.size() &&
                           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                           path[path.size() - suffix.size() - 1] == '/'))
        out.push_back(&node);
    for (auto& child : node.Children()) CollectMatches(*child, suffix, out);
}

// The protocol's bounds: what lies outside answers an error and changes nothing.
constexpr double kMaxAdvanceSeconds = 1e6;
constexpr double kMaxClockShiftSeconds = 100 * 365.25 * 86400;  // a hundred years

// A number the protocol takes as a 32-bit int (a store value, a coordinate).
bool FitsInt32(const Json& v) {
    // Unsigned values are tested first because is_number_integer is true for them too. Read as a
    // signed 64-bit number, 18446744073709551615 would become -1 and pass the range check.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(INT32_MAX);
    if (v.is_number_integer()) {
        const std::int64_t i = v.get<std::int64_t>();
        return i >= INT32_MIN && i <= INT32_MAX;
    }
    // A float may have a fraction, so 10.5 is a valid coordinate. Strings, booleans, null, arrays
    // and objects end here as false.
    return v.is_number_float() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= INT32_MAX;
}

// A point [x, y] or the fields x and y, each within 32 bits.
std::optional<Vec2> PointFrom(const Json& x, const Json& y) {
    if (!FitsInt32(x) || !FitsInt32(y)) return std::nullopt;
    return Vec2{x.get<float>(), y.get<float>()};
}

// The point that Tap and Drag press for a node given by path: a screen rectangle at (10, 20) of
// size 100 by 40 gives (60, 40).
Vec2 Centre(const Node& node) {
    Rect r = node.ScreenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
}
}  // namespace

// A sole match is returned even when it is hidden, so a caller that needs a visible node has to
// check that itself, as Tap does. Among several, one active node beats any number of hidden ones;
// two active nodes both stay in the result, and Resolve then reports the path as ambiguous. An
// empty path matches nothing.
std::vector<Node*> Automation::Match(Node& root, const std::string& path) {
    std::vector<Node*> all;
    if (path.empty()) return all;
    CollectMatches(root, path, all);
    if (all.size() <= 1) return all;
    // Several nodes share the name: what is on screen wins over what is hidden.
    std::vector<Node*> active;
    for (Node* n : all)
        if (n->ActiveInHierarchy()) active.push_back(n);
    return active.empty() ? all : active;
}

Automation::Automation(Runtime& runtime, AutomationHost& host, std::function<void(const std::string&)> write)
    : runtime_(runtime), host_(host), write_(std::move(write)) {
    using Own = void (Automation::*)(const Json&);
    // Handlers that share the one-argument signature sit in a table of member pointers; a new
    // command of that form needs only a row here. Tap takes an extra flag, so its two commands are
    // added separately below.
    static constexpr std::pair<const char*, Own> kOwn[] = {
        {"state", &Automation::State},       {"nodes", &Automation::Nodes},
        {"drag", &Automation::Drag},         {"key", &Automation::Key},
        {"text", &Automation::Text},         {"node", &Automation::NodeInfo},
        {"clock", &Automation::Clock},       {"network", &Automation::Network},
        {"advance", &Automation::Advance},   {"screenshot", &Automation::Screenshot},
        {"setstore", &Automation::SetStore}, {"deletestore", &Automation::DeleteStore},
        {"quit", &Automation::Quit},         {"pick", &Automation::Pick},
    };
    for (auto [name, own] : kOwn)
        AddCommand(name, [own = own](Automation& a, const Json& command) { (a.*own)(command); });
    AddCommand("tap", [](Automation& a, const Json& command) { a.Tap(command, false); });
    AddCommand("doubletap", [](Automation& a, const Json& command) { a.Tap(command, true); });
}

// A second call replaces the snapshot hook, even with an empty one, while commands added earlier
// stay unless a new one has the same name. A game command can also replace one that the
// constructor registered.
void Automation::Install(AutomationGameHooks hooks) {
    fillSnapshot_ = std::move(hooks.fillSnapshot);
    for (auto& [name, handler] : hooks.commands) AddCommand(std::move(name), std::move(handler));
}

void Automation::AddCommand(std::string name, AutomationCommand handler) {
    commands_[std::move(name)] = std::move(handler);
}

void Automation::Feed(const std::string& line) {
    queue_.push_back(line);
    Pump();
}

// Runs until the queue is empty or a handler has started a wait. Handling a line can re-enter this
// method, because Wait's callback calls it and a host may run that callback at once; the line is
// therefore moved out and popped before it is handled.
void Automation::Pump() {
    while (!busy_ && !queue_.empty()) {
        std::string line = std::move(queue_.front());
        queue_.pop_front();
        // A blank line, such as a lone "\r", gets no answer at all.
        if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        // With the last argument false, a syntax error gives a discarded value instead of an
        // exception. Valid JSON that is not an object, such as [1], is refused in the same way.
        Json command = Json::parse(line, nullptr, false);
        if (command.is_discarded() || !command.is_object()) {
            Fail("not a JSON object");
            continue;
        }
        try {
            // {"cmd":5}, for example, throws a type error inside Handle and is answered as a bad
            // command. The try covers only what runs before Handle returns, so a handler should
            // read and check its fields before it calls Wait, as Tap and Advance do.
            Handle(command);
        } catch (const std::exception& e) {
            // A wrong field type in a command, say; the game goes on.
            Fail(std::string("bad command: ") + e.what());
        }
    }
}

// "ok" is written first, since ordered_json keeps insertion order, and the fields follow in their
// own order. A field itself named "ok" would overwrite the true, so handlers must not use that
// name.
void Automation::Answer(Json fields) {
    Json out{{"ok", true}};
    for (auto& [key, value] : fields.items()) out[key] = value;
    write_(JsonText(out));
}

void Automation::Fail(const std::string& error) {
    write_(JsonText(Json{{"ok", false}, {"error", error}}));
}

// Gives the single node that the command's "path" names, or null with the reason in `error`. It
// writes no answer, so the caller has to pass the reason to Fail. For an ambiguous path the
// message lists the full paths, from which a tool can pick a longer suffix.
Node* Automation::Resolve(const Json& command, std::string& error) {
    if (!command.contains("path") || !command["path"].is_string()) {
        error = "missing \"path\"";
        return nullptr;
    }
    std::string path = command["path"];
    auto matches = Match(runtime_.Root(), path);
    if (matches.size() == 1) return matches.front();
    if (matches.empty()) {
        error = "no node matches " + path;
    } else {
        error = "ambiguous path " + path + ", candidates:";
        for (Node* n : matches) error += " " + n->Path();
    }
    return nullptr;
}

// Every key is present for every node; a part the node lacks is null, so tools can tell "no image"
// from an image with a fill of 0.
Automation::Json Automation::Describe(Node& node) {
    Json d;
    d["path"] = node.Path();
    d["active"] = node.ActiveInHierarchy();
    // Null means that the node takes no input at all, false that it does but cannot be used now.
    d["interactable"] = node.TakesInput() ? Json(node.InteractableInHierarchy()) : Json(nullptr);
    d["rect"] = RectJson(node.ScreenRect());
    // A text part wins over a text input when a node has both.
    d["text"] = node.text()        ? Json(node.text()->text)
                : node.textInput() ? Json(node.textInput()->text)
                                   : Json();
    d["picture"] = node.image() && node.image()->picture ? Json(node.image()->picture.Name()) : Json();
    d["tint"] = node.image() ? ColorJson(node.image()->tint) : Json();
    d["alpha"] = node.EffectiveAlpha();
    d["fill"] = node.image() ? Json(node.image()->fillAmount) : Json();
    // The type depends on the part: a number from a slider, a boolean from a toggle, and the
    // slider wins if both exist.
    d["value"] = node.slider()   ? Json(node.slider()->value)
                 : node.toggle() ? Json(node.toggle()->isOn)
                                 : Json();
    d["scale"] = Json::array({node.scale.x, node.scale.y});
    d["rotation"] = Json::array({node.rotation.x, node.rotation.y, node.rotation.z});
    return d;
}

// Taking a snapshot changes state: the event log is cleared once it has been copied, so toasts,
// sounds, opened items and analytics show up in one snapshot and not again in the next.
Automation::Json Automation::Snapshot() {
    Services& services = runtime_.GetServices();
    Json s;
    s["scene"] = runtime_.SceneName();
    s["time"] = runtime_.GameTime();
    // The nulls and the empty "alerts" array are placeholders for the game's hook. They also fix
    // the position of their keys, since assigning to an existing key of an ordered_json leaves it
    // where it is.
    s["profile"] = nullptr;
    Json store = Json::object();
    for (auto& [key, value] : services.store->All())
        std::visit([&, &k = key](auto& v) { store[k] = v; }, value);
    s["store"] = store;
    s["screens"] = runtime_.ScreenNames();
    s["alerts"] = Json::array();
    s["clock"] = services.clock->Now();
    s["flushes"] = services.store->FlushCount();
    s["flushed"] = services.store->TakeFlushed();
    EventLog& events = runtime_.Events();
    s["toasts"] = events.toasts;
    s["sounds"] = events.sounds;
    s["opened"] = events.opened;
    Json analytics = Json::array();
    for (const AnalyticsRecord& e : events.analytics) {
        // The parameters are stored as JSON text and are parsed here so that they nest as an
        // object. Text that does not parse becomes {} instead of failing the whole snapshot.
        Json p = Json::parse(e.params, nullptr, false);
        analytics.push_back(Json{
            {"name", e.name}, {"params", p.is_discarded() ? Json::object() : p}, {"delivered", e.delivered}});
    }
    s["analytics"] = analytics;
    // Has to follow the copies above. The hook below therefore finds the log already cleared and
    // must take events from the snapshot it is given.
    events.Clear();
    s["table"] = nullptr;
    if (fillSnapshot_) fillSnapshot_(s);
    return s;
}

void Automation::Handle(const Json& command) {
    // A command without "cmd" reads as an empty name and is answered as unknown unless a handler
    // has that name.
    const std::string cmd = command.value("cmd", "");
    auto it = commands_.find(cmd);
    if (it == commands_.end()) return Fail("unknown command: " + cmd);
    // A copy: a handler may replace its own entry.
    AutomationCommand handler = it->second;
    handler(*this, command);
}

// busy_ is cleared before `then` runs, so `then` may call Wait again for a further step; busy_ is
// then set once more and the Pump after it does nothing. Otherwise that Pump takes up the lines
// that arrived meanwhile, after `then` has written its answer.
void Automation::Wait(double seconds, std::function<void()> then) {
    busy_ = true;
    host_.RunFor(seconds, [this, then = std::move(then)] {
        busy_ = false;
        then();
        Pump();
    });
}

void Automation::State(const Json&) {
    Answer(Snapshot());
}

void Automation::Nodes(const Json&) {
    Json nodes = Json::array();
    for (Node* n : runtime_.GetInput().InteractiveNodes())
        nodes.push_back(Json{{"path", n->Path()},
                             {"label", n->Label()},
                             {"rect", RectJson(n->ScreenRect())},
                             {"interactable", n->InteractableInHierarchy()}});
    Answer(Json{{"nodes", nodes}});
}

// The press goes to a screen point, not to the node itself, so whatever the input system finds at
// that point receives it. "path" wins when coordinates are given as well. Down and up follow each
// other with no game time between them.
void Automation::Tap(const Json& command, bool twice) {
    Input& input = runtime_.GetInput();
    Vec2 at;
    if (command.contains("path")) {
        std::string error;
        Node* node = Resolve(command, error);
        if (!node) return Fail(error);
        if (!node->ActiveInHierarchy()) return Fail("node is not active: " + node->Path());
        at = Centre(*node);
    } else if (command.contains("x") && command.contains("y")) {
        auto point = PointFrom(command["x"], command["y"]);
        if (!point) return Fail("x and y must be numbers within 32 bits");
        at = *point;
    } else {
        return Fail("tap needs \"path\" or \"x\" and \"y\"");
    }
    input.PointerDown(at);
    input.PointerUp(at);
    if (!twice) return Answer();
    // The second tap comes after 0.1 seconds of game time at the same point, even if the node has
    // moved by then. `at` is captured by value because this call has returned by the time a
    // windowed host runs the callback.
    Wait(0.1, [this, at] {
        runtime_.GetInput().PointerDown(at);
        runtime_.GetInput().PointerUp(at);
        Answer();
    });
}

void Automation::Drag(const Json& command) {
    std::string error;
    Node* node = Resolve(command, error);
    if (!node) return Fail(error);
    if (!command.contains("to") || !command["to"].is_array() || command["to"].size() != 2)
        return Fail("drag needs \"to\":[x,y]");
    Input& input = runtime_.GetInput();
    Vec2 from = Centre(*node);
    auto point = PointFrom(command["to"][0], command["to"][1]);
    if (!point) return Fail("\"to\" must be two numbers within 32 bits");
    Vec2 to = *point;
    // Everything that can be refused has been checked by now, so a failed drag never leaves the
    // pointer pressed.
    input.PointerDown(from);
    constexpr int kSteps = 8;
    // Eight equal steps, the last exactly on the target: from (0, 0) to (80, 40) the moves go to
    // (10, 5), (20, 10) and so on up to (80, 40). No game time passes between them.
    for (int i = 1; i <= kSteps; ++i) input.PointerMove(from + (to - from) * (float(i) / kSteps));
    input.PointerUp(to);
    Answer();
}

void Automation::Key(const Json& command) {
    const std::string name = command.value("key", "");
    const std::optional<KeyStroke> stroke = KeyFromName(name);
    if (!stroke)
        return Fail("unknown key \"" + name +
                    "\": back, tab, shift+tab, left, right, up, down, enter, space, f11, 0 ... 9");
    // A window takes the key through its own event queue; without one, it goes straight into the
    // function the window's key events end in.
    if (!host_.Key(name)) DeliverKey(runtime_, *stroke);
    Answer();
}

void Automation::Text(const Json& command) {
    if (!command.contains("text") || !command["text"].is_string()) return Fail("missing \"text\"");
    if (!runtime_.GetInput().TypeText(command["text"], true)) return Fail("no text input has the focus");
    Answer();
}

void Automation::Pick(const Json& command) {
    const bool cancel = command.contains("cancel") && command["cancel"] == true;
    const bool path = command.contains("path") && command["path"].is_string();
    // Equal flags mean that both or neither were given, and both cases are refused:
    // {"path":"a.png","cancel":true} is as wrong as an empty request.
    if (cancel == path) return Fail("pick needs \"path\" (a file) or \"cancel\":true");
    Device& device = *runtime_.GetServices().device;
    if (!device.PictureWaiting()) return Fail("no picture request waits");
    // An empty optional stands for the user cancelling the picker.
    device.AnswerPicture(path ? std::optional<std::string>(command["path"].get<std::string>())
                              : std::nullopt);
    Answer();
}

void Automation::NodeInfo(const Json& command) {
    std::string error;
    Node* node = Resolve(command, error);
    if (!node) return Fail(error);
    Answer(Json{{"node", Describe(*node)}});
}

void Automation::Clock(const Json& command) {
    WallClock& clock = *runtime_.GetServices().clock;
    if (!host_.IsHeadless()) return Fail("the clock can be set only headless");
    if (command.contains("set")) {
        if (!command["set"].is_string() || !clock.Set(command["set"].get<std::string>()))
            return Fail("clock set needs \"YYYY-MM-DD HH:MM:SS\"");
    } else if (command.contains("shift") && command["shift"].is_number()) {
        const double shift = command["shift"].get<double>();
        // The bound holds in both directions, so -86400 goes back one day. Written as a negated
        // <=, the test would refuse NaN too.
        if (!(std::fabs(shift) <= kMaxClockShiftSeconds)) return Fail("a clock shift stays within 100 years");
        clock.Shift(shift);
    } else {
        return Fail("clock needs \"set\" or \"shift\"");
    }
    Answer(Json{{"clock", clock.Now()}});
}

void Automation::Network(const Json& command) {
    if (!command.contains("reachable") || !command["reachable"].is_boolean())
        return Fail("network needs \"reachable\":true|false");
    bool reachable = command["reachable"];
    Services& services = runtime_.GetServices();
    // Both services are switched together so that what the device reports and what HTTP requests
    // meet agree.
    services.device->SetReachable(reachable);
    services.http->SetReachable(reachable);
    Answer();
}

void Automation::Advance(const Json& command) {
    if (!command.contains("seconds") || !command["seconds"].is_number())
        return Fail("advance needs \"seconds\"");
    double seconds = command["seconds"];
    if (!(seconds >= 0) || !std::isfinite(seconds)) return Fail("seconds must be a number >= 0");
    if (seconds > kMaxAdvanceSeconds) return Fail("advance takes at most 1000000 seconds a command");
    // The time is read inside the callback, so the answer holds the game time after the wait. Zero
    // seconds is allowed and still goes through the host.
    Wait(seconds, [this] { Answer(Json{{"time", runtime_.GameTime()}}); });
}

void Automation::Screenshot(const Json& command) {
    if (!command.contains("path") || !command["path"].is_string()) return Fail("screenshot needs \"path\"");
    const std::string path = command["path"];
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A path such as "shots/" names no file and is refused, while a bare "shot.png" has an empty
    // folder and goes to the working directory.
    if (path.empty() || std::filesystem::path(path).filename().empty())
        return Fail("screenshot needs a file name");
    std::error_code ec;
    // Checked here because WriteFileAtomic, which WriteScreenshot uses, would create a missing
    // folder. The error_code form does not throw; a failed query counts as no folder.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return Fail("screenshot writes only into a folder that exists: " + folder);
    std::string error;
    if (!host_.Screenshot(path, error)) return Fail(error);
    Answer();
}

void Automation::SetStore(const Json& command) {
    KeyValueStore& store = *runtime_.GetServices().store;
    if (!command.contains("key") || !command["key"].is_string()) return Fail("setstore needs \"key\"");
    // A missing "value" becomes null, which neither branch below accepts.
    const Json& value = command.contains("value") ? command["value"] : Json();
    // True for whole numbers only; 1.5, 1.0 and true all end in the error.
    if (value.is_number_integer()) {
        if (!FitsInt32(value)) return Fail("setstore takes ints within 32 bits");
        store.SetInt(command["key"], value.get<int>());
    } else if (value.is_string()) {
        store.SetString(command["key"], value.get<std::string>());
    } else {
        return Fail("setstore needs an int or a string \"value\"");
    }
    store.Flush();
    Answer();
}

void Automation::DeleteStore(const Json& command) {
    KeyValueStore& store = *runtime_.GetServices().store;
    if (!command.contains("key") || !command["key"].is_string()) return Fail("deletestore needs \"key\"");
    store.DeleteKey(command["key"]);
    store.Flush();
    Answer();
}

// The order matters: the pause lets the game put its data into the store before the flush, and the
// answer is written before the host is told to quit.
void Automation::Quit(const Json&) {
    runtime_.NotifyPause();  // a normal exit writes what the game holds
    runtime_.GetServices().store->Flush();
    Answer();
    host_.Quit();
}

bool WriteScreenshot(Runtime& runtime, Renderer& renderer, const std::string& path, std::string& error) {
    // Draws the tree anew before reading the pixels, so the picture shows the state after the
    // latest commands and not the last frame.
    renderer.Draw(runtime.Root(), runtime.clearColor);
    auto pixels = renderer.Capture();
    if (!pixels) {
        error = "the screen could not be read";
        return false;
    }
    auto png = EncodePng(*pixels);
    if (!png || !WriteFileAtomic(path, *png)) {
        error = "could not write " + path;
        return false;
    }
    return true;
}

}  // namespace fh
