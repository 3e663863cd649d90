/*
 * Plays the part of a push-messaging service: it makes its own token, announces it a frame later,
 * and passes on messages built by an automation command. Both kinds of arrival are counted, then
 * go to the handler set at that moment or, without one, to a log line. The command finds the node
 * through Inst, so it fails when no node exists.
 */
#include "services/push_stand_in.h"

#include "base/random.h"
#include "platform/log.h"
#include "platform/task.h"

namespace fh {

PushStandIn* PushStandIn::Inst = nullptr;

PushStandIn::PushStandIn() : Node("PushStandIn") {
    Inst = this;
    token_ = EntropyHex(64);
    // The node goes in as a parameter because the closure is a temporary, and a capture would
    // dangle once the coroutine resumes. The handler is looked up after the wait, so one set right
    // after construction still gets the token.
    StartCoroutine([](PushStandIn& self) -> Task {
        co_await NextFrame();
        ++self.tokens_;
        if (self.onToken_)
            self.onToken_(self.token_);
        else
            LogInfo("push messaging: a registration token arrived; no handler takes it");
    }(*this));
}

PushStandIn::~PushStandIn() {
    // A newer instance may have taken over Inst, so an older one leaves it alone.
    if (Inst == this) Inst = nullptr;
}

void PushStandIn::SetTokenReceived(std::function<void(const std::string&)> handler) {
    onToken_ = std::move(handler);
}

void PushStandIn::SetMessageReceived(std::function<void(const PushMessage&)> handler) {
    onMessage_ = std::move(handler);
}

void PushStandIn::Deliver(const PushMessage& message) {
    ++messages_;
    if (onMessage_)
        onMessage_(message);
    else
        LogInfo("push messaging: a message arrived; no handler takes it");
}

void AddPushCommands(AutomationGameHooks& hooks) {
    hooks.commands.emplace_back("push", [](Automation& automation, const nlohmann::ordered_json& command) {
        if (!PushStandIn::Inst) return automation.Fail("push: this run has no messaging stand-in");
        PushMessage message;
        for (const char* field : {"title", "body"}) {
            auto it = command.find(field);
            if (it == command.end()) continue;
            if (!it->is_string()) return automation.Fail(std::string("push: ") + field + " must be a text");
            (std::string(field) == "title" ? message.title : message.body) = it->get<std::string>();
        }
        if (auto it = command.find("data"); it != command.end()) {
            if (!it->is_object()) return automation.Fail("push: data must be an object");
            for (auto member = it->begin(); member != it->end(); ++member) {
                if (!member->is_string()) return automation.Fail("push: every data value must be a text");
                message.data[member.key()] = member->get<std::string>();
            }
        }
        // Reached only when each given field passed its check, so a malformed command delivers
        // nothing.
        PushStandIn::Inst->Deliver(message);
        automation.Answer();
    });
}

}  // namespace fh
