/*
 * Builds a runtime over in-memory services, loads a scene with one content node and moves a
 * virtual clock by hand, so tests need neither a screen nor real time. The services hold the
 * addresses of the fixture's own members, and tests reach the loaded content through the scene
 * pointer.
 */
#pragma once
#include <gtest/gtest.h>

#include "base/random.h"
#include "platform/headless/headless_host.h"
#include "platform/headless/headless_services.h"
#include "platform/http.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/wallclock.h"

namespace fh::test {

// A runtime on the virtual clock with in-memory services and no screen.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() {
        clock.UseVirtualTime();
        services.store = &store;
        services.clock = &clock;
        services.http = &http;
        services.audio = &audio;
        services.device = &device;
        services.random = &random;
        runtime = std::make_unique<Runtime>(services);
        runtime->RegisterScene("Test", [this](Node& root) { scene = root.AddChild("content"); });
        runtime->LoadScene("Test");
        runtime->Step(0);
        host = std::make_unique<HeadlessHost>(*runtime, nullptr);
    }

    void Advance(double seconds) { host->Advance(seconds); }

    // Members die in reverse order, so the host goes before the runtime and the runtime before the
    // services.
    MemoryStore store;
    WallClock clock;
    HttpClient http;
    SilentAudio audio;
    HeadlessDevice device{"test-device"};
    Random random{1};
    Services services;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<HeadlessHost> host;
    Node* scene = nullptr;
};

}  // namespace fh::test
