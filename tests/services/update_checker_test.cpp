// The update check: once a run, after the lobby's first frame, and nothing but an offer or a
// quiet failure whatever the manifest server answers.
#include "services/update_checker.h"

#include <gtest/gtest.h>

#include <chrono>

#include "../platform/runtime_fixture.h"
#include "services/update_desktop.h"
#include "services/update_flow.h"
#include "support/local_server.h"

namespace fh::test {

namespace {
// Drives UpdateChecker frame by frame through the test runtime: loading the scene "Dashboard" sets
// the check off, and the tests then read its state and the flows it began. The first tests hand it
// a fake service that stores the callbacks, so a test gives the answer itself; the later ones use
// ManifestUpdateService over real sockets against a LocalServer. The last test opens UpdateFlow
// without a checker. UpdateChecker::Inst and UpdateFlow::Inst are static, so what one case leaves
// there would be met by the next; the loops therefore detach the checker and see the flow closed
// before they go round.
struct FakeUpdateService final : UpdateService {
    // Stores the callback instead of calling it, so the test chooses when the answer comes, and
    // can give it twice or after the checker has gone.
    void RequestUpdateInfo(std::function<void(const UpdateInfo&)> done) override {
        ++requests;
        answer = std::move(done);
    }
    // Records the flow without any screen; the outcome reaches the checker only if the test calls
    // flowDone.
    void StartImmediateUpdate(const UpdateInfo& info, std::function<void(UpdateFlowOutcome)> done) override {
        ++flows;
        flowInfo = info;
        flowDone = std::move(done);
    }
    int requests = 0, flows = 0;
    std::function<void(const UpdateInfo&)> answer;
    UpdateInfo flowInfo;
    std::function<void(UpdateFlowOutcome)> flowDone;
};

// Fills version and url even when success is false, so a case can hand over a failed answer that
// otherwise looks like a good offer. The error text is set for failures only.
UpdateInfo Info(bool success, UpdateAvailability availability, std::string version = "",
                std::string url = "") {
    UpdateInfo info;
    info.success = success;
    info.availability = availability;
    info.version = std::move(version);
    info.url = std::move(url);
    if (!success) info.error = "no";
    return info;
}
}  // namespace

class UpdateCheckTest : public RuntimeTest {
protected:
    UpdateCheckTest() {
        runtime->RegisterScene("Dashboard", [](Node& root) { root.AddChild("lobby"); });
    }
    // A test that stops at a failed ASSERT can leave the flow open. This body runs before the
    // RuntimeTest part is destroyed, so the flow is detached while the fixture it was opened in
    // still exists.
    ~UpdateCheckTest() override {
        if (UpdateFlow::Inst) UpdateFlow::Inst->Detach();
    }
    // The checker hangs under the persistent node and not under the scene, because the tests load
    // the lobby again and expect the same checker to remember that it has already asked.
    UpdateChecker& MakeChecker(std::unique_ptr<UpdateService> service) {
        return *runtime->Persistent().AddChild<UpdateChecker>(std::move(service));
    }
    FakeUpdateService& MakeFakeChecker() {
        auto fake = std::make_unique<FakeUpdateService>();
        // Taken before the move: the pointer changes hands but the object keeps its address, so
        // the reference holds for as long as the service itself lives.
        FakeUpdateService& ref = *fake;
        checker = &MakeChecker(std::move(fake));
        return ref;
    }
    void ToLobby() {
        runtime->LoadScene("Dashboard");
        // A step of zero length, so no game time passes. The tests count the lobby's first frame
        // from the step after this one.
        runtime->Step(0);
    }
    // The lobby, through its first frame and the next.
    void LobbyDrawn() {
        ToLobby();
        runtime->Step(1.0 / 60);
        runtime->Step(1.0 / 60);
    }
    // Runs frames until the check has its answer (or a generous real-time guard passes).
    void AwaitAnswer() {
        // Measured on the real clock because the server answers in real time, while Advance moves
        // game time. If the guard runs out the state is still Checking, and the caller's
        // expectation on the state fails instead of the test hanging.
        auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (checker->GetState() == UpdateChecker::State::Checking &&
               std::chrono::steady_clock::now() < guard)
            Advance(0.05);
    }
    UpdateChecker* checker = nullptr;
};

TEST_F(UpdateCheckTest, TheQuestionWaitsForTheLobbysFirstDrawnFrame) {
    FakeUpdateService& service = MakeFakeChecker();
    // Five seconds of game time without the lobby: time alone must not set the check off.
    Advance(5);  // the start scene, for as long as it likes
    EXPECT_EQ(service.requests, 0);
    EXPECT_EQ(checker->GetState(), UpdateChecker::State::Idle);
    ToLobby();
    runtime->Step(0.016);  // the lobby's first frame is seen; it is drawn after this step
    EXPECT_EQ(service.requests, 0);
    runtime->Step(0.016);
    EXPECT_EQ(service.requests, 1);
    EXPECT_EQ(checker->GetState(), UpdateChecker::State::Checking);
    ToLobby();  // later lobbies ask nothing more
    Advance(2);
    EXPECT_EQ(service.requests, 1);
}

// The network is looked at when the first lobby comes up, and that one look decides for the run:
// with the network back for the second lobby there is still no request and the state stays Idle.
TEST_F(UpdateCheckTest, WithoutNetworkNothingIsAskedThisRun) {
    device.SetReachable(false);
    FakeUpdateService& service = MakeFakeChecker();
    LobbyDrawn();
    device.SetReachable(true);
    ToLobby();
    Advance(1);
    EXPECT_EQ(service.requests, 0);
    EXPECT_EQ(checker->GetState(), UpdateChecker::State::Idle);
}

TEST_F(UpdateCheckTest, OnlyAnAvailableUpdateStartsTheFlowAndOnlyTheFirstAnswerCounts) {
    // The first row says Available and carries a good address but has success false, so it shows
    // that success is judged before availability. Only the last row, a success with an available
    // update, may start a flow.
    const struct {
        UpdateInfo answer;
        UpdateChecker::State state;
        int flows;
    } cases[] = {
        {Info(false, UpdateAvailability::Available, "2.0", "https://e.com"), UpdateChecker::State::Failed, 0},
        {Info(true, UpdateAvailability::NotAvailable, "1.0", "https://e.com"), UpdateChecker::State::None, 0},
        {Info(true, UpdateAvailability::Unknown), UpdateChecker::State::None, 0},
        {Info(true, UpdateAvailability::Available, "2.0", "https://e.com/2"), UpdateChecker::State::Offered,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UpdateChecker::StateName(c.state));
        FakeUpdateService& service = MakeFakeChecker();
        LobbyDrawn();
        ASSERT_EQ(service.requests, 1);
        // A copy, because the callback is called once more after the checker is detached, when the
        // service that holds the original may be gone too.
        auto answer = service.answer;
        answer(c.answer);
        EXPECT_EQ(checker->GetState(), c.state);
        EXPECT_EQ(service.flows, c.flows);
        // A perfectly good offer of 3.0, so that only its coming second can keep it out: a Failed
        // check stays Failed with 0 flows, and the Offered one stays at 1 flow with version 2.0.
        answer(Info(true, UpdateAvailability::Available, "3.0", "https://e.com/3"));  // a second answer
        EXPECT_EQ(checker->GetState(), c.state);
        EXPECT_EQ(service.flows, c.flows);
        if (c.flows) {
            EXPECT_EQ(service.flowInfo.version, "2.0");
            EXPECT_EQ(checker->Offer().url, "https://e.com/2");
            service.flowDone(UpdateFlowOutcome::Declined);  // not looked at
            EXPECT_EQ(checker->GetState(), UpdateChecker::State::Offered);
        } else {
            EXPECT_TRUE(checker->Offer().url.empty());
        }
        // Makes room for the next round, which adds a checker of its own.
        checker->Detach();
        EXPECT_EQ(UpdateChecker::Inst, nullptr);
        // Nothing is expected afterwards: the check is that the call returns although its checker
        // is no longer there.
        answer(c.answer);  // an answer after the checker went is dropped
    }
}

// --- the desktop service against a local server

TEST_F(UpdateCheckTest, TheLocalServerOffersANewerVersionOnceAndNothingElse) {
    LocalServer server;
    // Also the body of the 404 and 500 answers below, so in those cases the status alone must make
    // the check fail.
    const std::string good = R"({"version":"1.4.0","url":"https://example.com/get"})";
    server.Set("/newer", LocalServer::Answer(good));
    server.Set("/equal", LocalServer::Answer(R"({"version":"1.0","url":"https://example.com/get"})"));
    server.Set("/older", LocalServer::Answer(R"({"version":"0.9.9","url":"https://example.com/get"})"));
    server.Set("/missing", LocalServer::Answer(good, "404 Not Found"));
    server.Set("/error", LocalServer::Answer(good, "500 Internal Server Error"));
    server.Set("/html", LocalServer::Answer("<html>new version!</html>"));
    server.Set("/types", LocalServer::Answer(R"({"version":1.4,"url":["https://example.com"]})"));
    // A newer version and a good address followed by 70000 bytes of padding, more than the 65536
    // of 64 KiB, so the size is the only thing wrong.
    server.Set("/huge", LocalServer::Answer(R"({"version":"1.4.0","url":"https://e.com","x":")" +
                                            std::string(70000, 'x') + "\"}"));
    // The body never ends, so the client has to give up by itself. The server handles one
    // connection at a time and gets to the later paths only after the client has dropped this one.
    server.Set("/endless", [] {
        LocalServer::Route r;
        r.endless = true;
        return r;
    }());
    // 30000 + 30000 = 60000 bytes, below 64 KiB, so this row is about the nesting and not about
    // the size.
    server.Set("/deep", LocalServer::Answer(std::string(30000, '[') + std::string(30000, ']')));
    server.Set("/badversion", LocalServer::Answer(R"({"version":"1.4.0-rc1","url":"https://example.com"})"));
    // Version 9.0 is newer than the running 1.0, which leaves the address as the reason to refuse;
    // the same goes for the script address.
    server.Set("/file", LocalServer::Answer(R"({"version":"9.0","url":"file:///etc/passwd"})"));
    server.Set("/script",
               LocalServer::Answer(R"x({"version":"9.0","url":"javascript:alert(document.cookie)"})x"));
    server.Set("/to-file", LocalServer::Redirect("file:///etc/passwd"));
    server.Set("/to-script", LocalServer::Redirect("javascript:alert(1)"));
    server.Set("/hop", LocalServer::Redirect("/newer"));

    const struct {
        const char* path;
        UpdateChecker::State state;
    } cases[] = {
        {"/newer", UpdateChecker::State::Offered},  {"/hop", UpdateChecker::State::Offered},
        {"/equal", UpdateChecker::State::None},     {"/older", UpdateChecker::State::None},
        {"/missing", UpdateChecker::State::Failed}, {"/error", UpdateChecker::State::Failed},
        {"/html", UpdateChecker::State::Failed},    {"/types", UpdateChecker::State::Failed},
        {"/huge", UpdateChecker::State::Failed},    {"/endless", UpdateChecker::State::Failed},
        {"/deep", UpdateChecker::State::Failed},    {"/badversion", UpdateChecker::State::Failed},
        {"/file", UpdateChecker::State::Failed},    {"/script", UpdateChecker::State::Failed},
        {"/to-file", UpdateChecker::State::Failed}, {"/to-script", UpdateChecker::State::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new checker for each path, since one checker asks only once. The running version is
        // 1.0, which makes "/equal" equal and "/older" older.
        checker = &MakeChecker(std::make_unique<ManifestUpdateService>(http, server.Url(c.path), "1.0"));
        LobbyDrawn();
        AwaitAnswer();
        EXPECT_EQ(checker->GetState(), c.state);
        const bool offered = c.state == UpdateChecker::State::Offered;
        // An ASSERT, because the lines below use UpdateFlow::Inst without testing it for null.
        ASSERT_EQ(UpdateFlow::Inst != nullptr, offered);
        if (offered) {
            EXPECT_EQ(checker->Offer().version, "1.4.0");
            EXPECT_EQ(runtime->ScreenNames().back(), "UpdateFlow");
            UpdateFlow::Inst->OnUpdateButtonClick("updateLater");
            // Gives the closing flow a second of game time to go away before Inst is read.
            Advance(1);
            EXPECT_EQ(UpdateFlow::Inst, nullptr);
        }
        // Compared with itself and not with a fixed number, because the count runs on over the
        // paths and "/hop" takes two requests: the redirect and then "/newer".
        const int asked = server.Requests();
        LobbyDrawn();
        Advance(1);
        EXPECT_EQ(server.Requests(), asked) << "once a run";
        EXPECT_EQ(UpdateFlow::Inst, nullptr);
        checker->Detach();
    }
}

TEST_F(UpdateCheckTest, ASlowServerNeverHoldsAFrame) {
    LocalServer server;
    LocalServer::Route slow = LocalServer::Answer(R"({"version":"2.0","url":"https://example.com/get"})");
    // The server takes the request and then waits for Release() before it writes anything.
    slow.held = true;
    server.Set("/slow", slow);
    checker = &MakeChecker(std::make_unique<ManifestUpdateService>(http, server.Url("/slow"), "1.0"));
    ToLobby();
    // The server answers only when the test lets it: a frame that waited for it would never return.
    const double before = runtime->GameTime();
    // 30 steps of 1/60 s are 0.5 s of game time, so the bound of 0.4 below leaves room for
    // rounding.
    for (int i = 0; i < 30; ++i) runtime->Step(1.0 / 60);
    EXPECT_GT(runtime->GameTime(), before + 0.4);
    EXPECT_EQ(checker->GetState(), UpdateChecker::State::Checking);
    // Must come before AwaitAnswer, which would otherwise run frames until its guard passes and
    // leave the state at Checking.
    server.Release();
    AwaitAnswer();
    EXPECT_EQ(checker->GetState(), UpdateChecker::State::Offered);
}

TEST_F(UpdateCheckTest, TheFlowOpensTheAddressOrStepsAsideAndBlocksTheGameMeanwhile) {
    const struct {
        const char* how;
        UpdateFlowOutcome outcome;
        bool opened;
    } cases[] = {{"updateNow", UpdateFlowOutcome::Accepted, true},
                 {"updateLater", UpdateFlowOutcome::Declined, false},
                 {"back", UpdateFlowOutcome::Declined, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The device keeps the opened addresses from one round to the next, and the comparison at
        // the end is with this round's alone.
        device.opened.clear();
        int told = 0;
        UpdateFlowOutcome outcome{};
        UpdateInfo info = Info(true, UpdateAvailability::Available, "1.4.0", "https://example.com/get");
        // The callback holds references to locals of this round, so the flow has to be finished
        // before the round ends; the check that Inst is null covers that.
        UpdateFlow::Open(info, "1.0", [&](UpdateFlowOutcome o) {
            ++told;
            outcome = o;
        });
        Advance(0.5);
        ToLobby();  // a scene change keeps it
        ASSERT_NE(UpdateFlow::Inst, nullptr);
        // Nothing of the game beneath answers a tap.
        EXPECT_EQ(runtime->GetInput().HitTest({20, 20}), UpdateFlow::Inst->_blurBG);
        // "back" is no button name: it stands for the runtime's own back action, which must count
        // as declining.
        if (std::string(c.how) == "back")
            runtime->Back();
        else
            UpdateFlow::Inst->OnUpdateButtonClick(c.how);
        UpdateFlow::Inst->OnUpdateButtonClick("updateNow");  // closing: a second answer is nothing
        Advance(1);
        EXPECT_EQ(UpdateFlow::Inst, nullptr);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(outcome, c.outcome);
        // The extra "updateNow" click would show here: after "updateLater" or "back" the list has
        // to stay empty, and after "updateNow" it holds the address once and not twice.
        EXPECT_EQ(device.opened, c.opened ? std::vector<std::string>{"https://example.com/get"}
                                          : std::vector<std::string>{});
    }
}

}  // namespace fh::test
