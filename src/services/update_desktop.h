#pragma once
#include <memory>
#include <string>

#include "platform/update_service.h"

namespace fh {

class HttpClient;

// The update service on the desktop: the information is a small manifest fetched from
// `manifestUrl` ({"version":"1.4.0","url":"https://..."}, read as outside input), and the
// immediate flow is the full-screen `UpdateFlow`.
class ManifestUpdateService final : public UpdateService {
public:
    ManifestUpdateService(HttpClient& http, std::string manifestUrl, std::string runningVersion);
    ~ManifestUpdateService() override;

    void RequestUpdateInfo(std::function<void(const UpdateInfo&)> done) override;
    void StartImmediateUpdate(const UpdateInfo& info, std::function<void(UpdateFlowOutcome)> done) override;

private:
    HttpClient& http_;
    std::string manifestUrl_, runningVersion_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // answers after this dies are dropped
};

}  // namespace fh
