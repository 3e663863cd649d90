#pragma once
#include <functional>
#include <map>
#include <string>

namespace fh {

// A message as the push-messaging service hands it over.
struct PushMessage {
    std::string title, body;
    std::map<std::string, std::string> data;
};

// A push-messaging service as a binding supplies it. Each callback runs on the main thread; a
// service with no handler set deals with the arrival itself.
class PushService {
public:
    virtual ~PushService() = default;
    // The device's registration token, when the service has one (at start-up).
    virtual void SetTokenReceived(std::function<void(const std::string& token)> handler) = 0;
    virtual void SetMessageReceived(std::function<void(const PushMessage& message)> handler) = 0;
};

}  // namespace fh
