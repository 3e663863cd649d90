#pragma once
#include <functional>
#include <string>

#include "platform/automation.h"
#include "platform/node.h"
#include "platform/push_service.h"

namespace fh {

// The push-messaging service on the desktop and under tests: a registration token arrives on the
// frame after it is made, and a message arrives when the protocol's `push` delivers one. The game
// registers no handler of its own, so each arrival is one line in the log; a token or a message's
// words never go to the log.
class PushStandIn : public Node, public PushService {
public:
    static PushStandIn* Inst;
    PushStandIn();
    ~PushStandIn() override;

    void SetTokenReceived(std::function<void(const std::string& token)> handler) override;
    void SetMessageReceived(std::function<void(const PushMessage& message)> handler) override;

    // Hands a message over as the service would.
    void Deliver(const PushMessage& message);
    int TokensReceived() const { return tokens_; }
    int MessagesReceived() const { return messages_; }

private:
    std::function<void(const std::string&)> onToken_;
    std::function<void(const PushMessage&)> onMessage_;
    std::string token_;
    int tokens_ = 0, messages_ = 0;
};

// The protocol's `push` command: {"cmd":"push","title":T,"body":B,"data":{...}}.
void AddPushCommands(AutomationGameHooks& hooks);

}  // namespace fh
