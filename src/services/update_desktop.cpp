/*
 * Fetches the update manifest over HTTP and hands the reply to ReadUpdateManifest, whose result
 * goes to the caller; an offered update is then shown through UpdateFlow.
 */
#include "services/update_desktop.h"

#include "platform/http.h"
#include "services/update_flow.h"
#include "services/update_manifest.h"

namespace fh {

ManifestUpdateService::ManifestUpdateService(HttpClient& http, std::string manifestUrl,
                                             std::string runningVersion)
    : http_(http), manifestUrl_(std::move(manifestUrl)), runningVersion_(std::move(runningVersion)) {}

ManifestUpdateService::~ManifestUpdateService() {
    *alive_ = false;
}

void ManifestUpdateService::RequestUpdateInfo(std::function<void(const UpdateInfo&)> done) {
    HttpRequest request;
    request.url = manifestUrl_;
    // ReadUpdateManifest checks the body against the same bound again.
    request.maxBodyBytes = kManifestMaxBytes;
    // The closure carries copies of the flag and the running version, so a late reply reads
    // nothing from a service that is gone.
    http_.Request(std::move(request),
                  [alive = alive_, version = runningVersion_, done = std::move(done)](const HttpResponse& r) {
                      if (*alive && done) done(ReadUpdateManifest(r, version));
                  });
}

void ManifestUpdateService::StartImmediateUpdate(const UpdateInfo& info,
                                                 std::function<void(UpdateFlowOutcome)> done) {
    UpdateFlow::Open(info, runningVersion_, std::move(done));
}

}  // namespace fh
