// Analytics: the manager's rules, the events held for the start-up check, the desktop's log of
// delivered events and its uploads against a local server.
#include "services/analytics_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../platform/runtime_fixture.h"
#include "e2e/game_process.h"
#include "platform/files.h"
#include "services/analytics_desktop.h"
#include "services/analytics_log.h"
#include "support/local_server.h"

namespace fh::test {

namespace {
using Json = nlohmann::ordered_json;
using Params = std::vector<AnalyticsParameter>;

// Stands in for the real service. It sets the check's callback aside for the test to answer, and
// notes the setup calls in one list, so that their order can be compared as well as their values.
struct FakeAnalytics final : AnalyticsService {
    void CheckAndFixDependencies(std::function<void(AnalyticsDependencyStatus)> done) override {
        // Kept, not called: a test can send events while the check is still open and then end it
        // with the status it wants through `answer`.
        answer = std::move(done);
    }
    void SetAnalyticsCollectionEnabled(bool enabled) override {
        // `std::to_string` takes the bool as an int, so true is noted as "collection 1".
        calls.push_back("collection " + std::to_string(enabled));
    }
    void SetUserProperty(const std::string& name, const std::string& value) override {
        calls.push_back("property " + name + "=" + value);
    }
    void SetUserId(const std::string& id) override { calls.push_back("user " + id); }
    void SetSessionTimeout(double seconds) override {
        // The cast drops the decimals: 1800.0 is noted as "timeout 1800", not "timeout
        // 1800.000000".
        calls.push_back("timeout " + std::to_string(int(seconds)));
    }
    void LogEvent(const std::string& name, const Params& parameters) override {
        events.emplace_back(name, parameters);
    }

    std::function<void(AnalyticsDependencyStatus)> answer;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, Params>> events;
};

// The number in the name is the event's place in the sending order, counted from 0, so e100 is the
// 101st event. The order checks below rely on this.
std::string Numbered(int i) {
    std::string name = "e";
    name += std::to_string(i);
    return name;
}

// Reads a file as records, one per line. A closing newline adds no empty entry, a last line
// without one still counts, and a file that cannot be opened gives an empty list.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
}  // namespace

TEST(EventParameters, EachMemberIsATextParameterHoldingItsJsonText) {
    struct Case {
        const char* what;
        // `ordered_json` keeps members in the order they were inserted, where plain
        // `nlohmann::json` sorts them by key. Without it the case with "b" before "a" could not be
        // told from a sorted result.
        Json obj;
        Params expected;
    };
    // Values are compared as JSON text, so the text Yes is expected with its quotes and the number
    // 1 without. In the last case the byte 0xFF, which no UTF-8 text can hold, becomes the three
    // bytes EF BF BD of the replacement character U+FFFD.
    const Case cases[] = {
        {"missing", nullptr, {}},
        {"no members", Json::object(), {}},
        {"not an object", Json::array({1, 2}), {}},
        {"a text keeps its quotes, a number is its digits",
         Json{{"user_open", "Yes"}, {"count", 1}},
         {{"user_open", "\"Yes\""}, {"count", "1"}}},
        {"member order, not sorted", Json{{"b", 2.5}, {"a", true}}, {{"b", "2.5"}, {"a", "true"}}},
        {"nested values are compact JSON", Json{{"m", Json{{"x", nullptr}}}}, {{"m", "{\"x\":null}"}}},
        {"a text that is not UTF-8 is mended, not thrown on",
         Json{{"t", std::string("a\xff")}},
         {{"t", "\"a\xEF\xBF\xBD\""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(EventParameters(c.obj), c.expected) << c.what;
}

class AnalyticsManagerTest : public RuntimeTest {
protected:
    // The fake is a member of this class and is destroyed before the base fixture with its
    // runtime. The manager is a child in that runtime, so it is detached here, while the service
    // it was given still exists.
    ~AnalyticsManagerTest() override {
        if (manager) manager->Detach();
    }
    AnalyticsManager& Make() {
        // The runtime's persistent object takes the manager as a child; the fixture only keeps a
        // pointer. `Start` has to follow, since the tests call `fake.answer` right after `Make`
        // and need the check to have been asked for by then.
        manager = runtime->Persistent().AddChild<AnalyticsManager>(fake, "Five Hundred", "id-1");
        manager->Start();
        return *manager;
    }
    // The events as tools see them: name and whether delivered.
    std::vector<std::pair<std::string, bool>> Fates() {
        std::vector<std::pair<std::string, bool>> fates;
        for (const AnalyticsRecord& r : runtime->Events().analytics) fates.emplace_back(r.name, r.delivered);
        // Emptied on each call, so a test sees just the fates recorded since it last asked. That
        // is why a later check can expect "share" alone.
        runtime->Events().analytics.clear();
        return fates;
    }
    // The names that reached the service, in order of arrival. `Fates` reads the runtime's own
    // record instead, which also holds the dropped events.
    std::vector<std::string> Delivered() {
        std::vector<std::string> names;
        for (auto& e : fake.events) names.push_back(e.first);
        return names;
    }
    FakeAnalytics fake;
    AnalyticsManager* manager = nullptr;
};

TEST_F(AnalyticsManagerTest, TheCheckInitialisesTheServiceAndThenTheHeldEventsGoOutInOrder) {
    AnalyticsManager& m = Make();
    m.CustomeEvents("fresh_installs", Json{{"user_open", "Yes"}});
    m.CustomeEvents("profile");
    EXPECT_TRUE(fake.events.empty());
    EXPECT_TRUE(Fates().empty()) << "their fate is not known yet";
    // Not even collection is switched on before the check has answered.
    EXPECT_TRUE(fake.calls.empty());

    fake.answer(AnalyticsDependencyStatus::Available);
    EXPECT_TRUE(m.IsInitialised());
    // The whole list is compared, so an extra, missing or reordered setup call fails here. The
    // timeout of 1800 s is half an hour.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"collection 1", "property sign_up_method=Five Hundred",
                                                    "user id-1", "timeout 1800"}));
    // An ASSERT, since the lines below index into the list and must not run if it is shorter.
    ASSERT_EQ(fake.events.size(), 2u);
    EXPECT_EQ(fake.events[0], (std::pair<std::string, Params>{"fresh_installs", {{"user_open", "\"Yes\""}}}));
    EXPECT_EQ(fake.events[1], (std::pair<std::string, Params>{"profile", {}}));
    EXPECT_EQ(Fates(),
              (std::vector<std::pair<std::string, bool>>{{"fresh_installs", true}, {"profile", true}}));

    // Once initialised, an event goes straight through: there is no second answer and no frame in
    // between.
    m.CustomeEvents("share", Json::object());
    EXPECT_EQ(Delivered().back(), "share");
    EXPECT_EQ(Fates(), (std::vector<std::pair<std::string, bool>>{{"share", true}}));
}

// One event waits when the check fails and one comes afterwards. Both end as not delivered, and
// the service gets no setup call at all.
TEST_F(AnalyticsManagerTest, AFailedCheckDropsWhatWaitedAndEverythingAfter) {
    AnalyticsManager& m = Make();
    m.CustomeEvents("fresh_installs", Json{{"user_open", "Yes"}});
    fake.answer(AnalyticsDependencyStatus::UnavailableMissing);
    m.CustomeEvents("profile");
    EXPECT_FALSE(m.IsInitialised());
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_TRUE(fake.events.empty());
    EXPECT_EQ(Fates(),
              (std::vector<std::pair<std::string, bool>>{{"fresh_installs", false}, {"profile", false}}));
}

TEST_F(AnalyticsManagerTest, AtMostAHundredWaitForTheCheckAndTheRestAreDroppedAtOnce) {
    AnalyticsManager& m = Make();
    // e0 to e99 fill the hundred places; e100 to e104 find none left and are dropped inside the
    // call.
    for (int i = 0; i < 105; ++i) m.CustomeEvents(Numbered(i));
    EXPECT_EQ(m.Held(), 100u);
    // Read before the check is answered, so the list holds just the five dropped events; the
    // hundred held ones have no fate yet.
    const auto early = Fates();
    ASSERT_EQ(early.size(), 5u);
    // The first one dropped is e100, not e0: a full queue turns away the newcomer and keeps the
    // older events.
    EXPECT_EQ(early.front(), (std::pair<std::string, bool>{"e100", false}));
    fake.answer(AnalyticsDependencyStatus::Available);
    ASSERT_EQ(fake.events.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(fake.events[std::size_t(i)].first, Numbered(i));
}

TEST_F(AnalyticsManagerTest, OfflineEventsAreDroppedBeforeAndAfterTheCheck) {
    AnalyticsManager& m = Make();
    device.SetReachable(false);
    m.CustomeEvents("before");
    // Being offline counts at the moment of the call. The event is not held for the check, so a
    // network that returns later does not bring it back.
    EXPECT_EQ(m.Held(), 0u);
    // The check is answered while offline and still initialises the manager; otherwise "online"
    // below would not be delivered.
    fake.answer(AnalyticsDependencyStatus::Available);
    m.CustomeEvents("after");
    device.SetReachable(true);
    m.CustomeEvents("online");
    EXPECT_EQ(Delivered(), std::vector<std::string>{"online"});
    EXPECT_EQ(Fates(), (std::vector<std::pair<std::string, bool>>{
                           {"before", false}, {"after", false}, {"online", true}}));
}

// --- the log of delivered events

class AnalyticsLogTest : public ::testing::Test {
protected:
    std::string LogPath() const { return dir.Path() + "/analytics.jsonl"; }
    std::string SentPath() const { return dir.Path() + "/analytics.sent"; }
    // Each call builds a new log on the same two files. Opening one after another has gone out of
    // scope plays a later run, which knows only what those files hold.
    AnalyticsLog Open() const { return AnalyticsLog(LogPath(), SentPath()); }
    // The caller's part of a line. The log itself puts `seq` in front, as the first test checks.
    static Json Fields(const std::string& name) { return Json{{"name", name}, {"params", Json::object()}}; }
    static std::int64_t SeqOf(const std::string& line) {
        return nlohmann::json::parse(line)["seq"].get<std::int64_t>();
    }
    TempDir dir;
};

TEST_F(AnalyticsLogTest, SeqRisesAcrossRunsAndAfterTheFileIsLostWhileTheSentMarkKeepsIt) {
    {
        // The inner scope ends this log before the next is opened, as the end of a run would.
        AnalyticsLog log = Open();
        for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(log.Append(Fields(n)));
    }
    {
        AnalyticsLog log = Open();
        auto line = log.Append(Fields("d"));
        ASSERT_TRUE(line);
        // The first run used 1 to 3, so the number goes on from the file and does not restart.
        EXPECT_EQ((*line)["seq"], 4);
        EXPECT_EQ(line->begin().key(), "seq");
        // The mark lives in its own file. It is what still carries the number 4 once the log is
        // removed below.
        EXPECT_TRUE(log.MarkSent(4));
    }
    EXPECT_EQ(Lines(LogPath()).size(), 4u);
    ASSERT_TRUE(RemoveFile(LogPath()));
    AnalyticsLog log = Open();
    EXPECT_EQ(log.LastSent(), 4);
    // The mark stands at 4, so the next number is 5. Starting again from 1 would put new lines at
    // or below the mark, where they would pass for sent ones.
    EXPECT_EQ((*log.Append(Fields("e")))["seq"], 5);
}

TEST_F(AnalyticsLogTest, UnsentLinesAreThoseAfterTheMarkAndATornLastLineIsEndedFirst) {
    {
        AnalyticsLog log = Open();
        for (const char* n : {"a", "b", "c"}) log.Append(Fields(n));
        log.MarkSent(2);
    }
    // The fragment shows a 4, but it is no complete record, so the next event still gets that
    // number.
    AppendFile(LogPath(), "{\"seq\":4,\"na");  // a run that died in the middle of a line
    AnalyticsLog log = Open();
    // The torn text is closed with a line end before the new record is written. Joined to it, the
    // new record would be unreadable too.
    EXPECT_EQ((*log.Append(Fields("d")))["seq"], 4);
    const auto unsent = log.Unsent();
    // With the mark at 2, "c" (3) and "d" (4) are left. The fragment between them is passed over.
    ASSERT_EQ(unsent.size(), 2u);
    EXPECT_EQ(unsent[0]["name"], "c");
    EXPECT_EQ(unsent[1]["name"], "d");
    const auto lines = Lines(LogPath());
    // Three whole lines, the fragment and the new one: the fragment stays in the file as a line of
    // its own.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(nlohmann::json::parse(lines.back())["name"], "d");
}

TEST_F(AnalyticsLogTest, TheLastTenThousandLinesAreKept) {
    // The file may grow past the kept count by the slack, so that it is not rewritten on every
    // append. At exactly this size nothing has been cut yet.
    const std::size_t limit = AnalyticsLog::kKeepLines + AnalyticsLog::kSlack;
    {
        AnalyticsLog log = Open();
        for (std::size_t i = 0; i < limit; ++i) ASSERT_TRUE(log.Append(Fields("e")));
    }
    EXPECT_EQ(Lines(LogPath()).size(), limit);
    AnalyticsLog log = Open();  // a later run: the count comes from the first and last lines
    ASSERT_TRUE(log.Append(Fields("last")));
    const auto lines = Lines(LogPath());
    ASSERT_EQ(lines.size(), AnalyticsLog::kKeepLines);
    // The newest number is limit + 1. Keeping kKeepLines up to it makes the oldest limit + 1 -
    // kKeepLines + 1, which comes to kSlack + 2.
    EXPECT_EQ(SeqOf(lines.front()), std::int64_t(limit + 2 - AnalyticsLog::kKeepLines));
    EXPECT_EQ(SeqOf(lines.back()), std::int64_t(limit + 1));
    EXPECT_EQ(nlohmann::json::parse(lines.back())["name"], "last");
}

// --- the desktop backend and its uploads

class DesktopAnalyticsTest : public RuntimeTest {
protected:
    // The backend sits in the base fixture's runtime, while the folder and the server are members
    // here and go first. It is detached before they do.
    ~DesktopAnalyticsTest() override {
        if (backend) backend->Detach();
    }
    // A second call detaches the current backend and opens a new one on the same log and mark,
    // which plays the next run of the game. Uploads stay off until the test calls `StartUploads`.
    DesktopAnalytics& Make(std::string url, AnalyticsCheck check = AnalyticsCheck::Answer) {
        if (backend) backend->Detach();
        DesktopAnalytics::Config config{dir.Path() + "/analytics.jsonl", dir.Path() + "/analytics.sent",
                                        std::move(url), check};
        backend = runtime->Persistent().AddChild<DesktopAnalytics>(http, clock, config);
        // Collection has to be on before any event is logged: with it off, `LogEvent` writes no
        // line.
        backend->SetAnalyticsCollectionEnabled(true);
        backend->SetUserId("id-1");
        backend->SetUserProperty(kUserPropertySignUpMethod, "Five Hundred");
        return *backend;
    }
    // The names begin at e0 again on every call, so the upload tests tell events apart by their
    // `seq`.
    void Events(int count) {
        for (int i = 0; i < count; ++i) backend->LogEvent(Numbered(i), {{"k", "\"v\""}});
    }
    // Advances until the server has `n` requests and no answer is due (a generous real-time guard).
    void AwaitRequests(int n) {
        // The server answers in real time while `Advance` moves the game's time, so the limit is
        // taken from the real clock. When it runs out the loop just ends; the caller has to check
        // the count. Every turn also adds 0.05 s to the game's timers.
        auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while ((server.Requests() < n || http.InFlight() > 0) && std::chrono::steady_clock::now() < guard)
            Advance(0.05);
    }
    std::vector<std::int64_t> SeqsOf(const LocalServer::Request& request) {
        std::vector<std::int64_t> seqs;
        const nlohmann::json body = nlohmann::json::parse(request.body);
        for (auto& e : body.at("events")) seqs.push_back(e["seq"].get<std::int64_t>());
        return seqs;
    }
    // Both ends are included: Range(101, 120) holds 20 numbers.
    static std::vector<std::int64_t> Range(std::int64_t from, std::int64_t to) {
        std::vector<std::int64_t> r;
        for (std::int64_t s = from; s <= to; ++s) r.push_back(s);
        return r;
    }
    TempDir dir;
    LocalServer server;
    DesktopAnalytics* backend = nullptr;
};

TEST_F(DesktopAnalyticsTest, ADeliveredEventIsOneLineWithItsFields) {
    // A fixed clock makes the `time` field below an exact value.
    ASSERT_TRUE(clock.Set("2026-12-22 10:00:00"));
    DesktopAnalytics& a = Make("");
    a.LogEvent("fresh_installs", {{"user_open", "\"Yes\""}});
    a.SetAnalyticsCollectionEnabled(false);
    a.LogEvent("ignored", {});
    const auto lines = Lines(dir.Path() + "/analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    // Parsed as `ordered_json`, so the keys come out as they stand in the file and their order can
    // be checked.
    const Json line = Json::parse(lines[0]);
    std::vector<std::string> keys;
    for (auto it = line.begin(); it != line.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"seq", "time", "session", "user", "props", "name", "params"}));
    EXPECT_EQ(line["seq"], 1);
    EXPECT_EQ(line["time"], "2026-12-22T10:00:00");
    EXPECT_EQ(line["session"].get<std::string>().size(), 16u);
    EXPECT_EQ(line["user"], "id-1");
    EXPECT_EQ(line["props"], (Json{{"sign_up_method", "Five Hundred"}}));
    EXPECT_EQ(line["name"], "fresh_installs");
    EXPECT_EQ(line["params"], (Json{{"user_open", "\"Yes\""}}));
}

TEST_F(DesktopAnalyticsTest, ASessionEndsAfterHalfAnHourWithoutEvents) {
    DesktopAnalytics& a = Make("");
    a.SetSessionTimeout(1800);
    a.LogEvent("a", {});
    // 1700 s without events is inside the limit of 1800 s, so "a" and "b" share a session. The
    // next gap, 1801 s, is one second too long and "c" gets a new one.
    clock.Shift(1700);
    a.LogEvent("b", {});
    clock.Shift(1801);
    a.LogEvent("c", {});
    const auto lines = Lines(dir.Path() + "/analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    auto session = [&](std::size_t i) { return Json::parse(lines[i])["session"].get<std::string>(); };
    EXPECT_EQ(session(0), session(1));
    EXPECT_NE(session(1), session(2));
}

TEST_F(DesktopAnalyticsTest, TheCheckAnswersOnTheNextFrameOrFailsOrIsLate) {
    struct Case {
        AnalyticsCheck check;
        double wait;
        AnalyticsDependencyStatus status;
    };
    for (const Case c : {Case{AnalyticsCheck::Answer, 0, AnalyticsDependencyStatus::Available},
                         Case{AnalyticsCheck::Fail, 0, AnalyticsDependencyStatus::UnavailableOther},
                         Case{AnalyticsCheck::Late, 5, AnalyticsDependencyStatus::Available}}) {
        DesktopAnalytics& a = Make("", c.check);
        std::optional<AnalyticsDependencyStatus> answer;
        a.CheckAndFixDependencies([&](AnalyticsDependencyStatus s) { answer = s; });
        EXPECT_FALSE(answer) << "never inside the call";
        if (c.wait > 0) {
            // The late answer is due at 5 s: nothing has come at 4.9 s, and the 0.2 s below lead
            // past it to 5.1 s. For the other two cases the same 0.2 s cover the next frame.
            Advance(c.wait - 0.1);
            EXPECT_FALSE(answer);
        }
        Advance(0.2);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.status);
    }
}

TEST_F(DesktopAnalyticsTest, ABatchIsDeliveredOnceAcrossAnErrorAndASuccess) {
    // The first request is answered with 503 and the second with success, so one batch meets both
    // outcomes.
    server.SetSequence("/events",
                       {LocalServer::Answer("busy", "503 Service Unavailable"), LocalServer::Answer("{}")});
    DesktopAnalytics& a = Make(server.Url("/events"));
    a.StartUploads();
    Events(int(DesktopAnalytics::kBatchWaiting));  // enough waiting: it goes at once
    AwaitRequests(1);
    ASSERT_EQ(server.Requests(), 1);
    Advance(29);
    EXPECT_EQ(server.Requests(), 1) << "the retry waits 30 s";
    // 29 s and 1.5 s make 30.5 s, just past the retry time.
    Advance(1.5);
    AwaitRequests(2);
    // Long enough for any further retry to show itself; the count of two below proves that the
    // success ended the matter.
    Advance(120);
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 2u);
    for (const auto& r : received) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_TRUE(r.HasHeader("Content-Type: application/json"));
        // The retry carries the same twenty events under the same numbers, neither split nor
        // renumbered.
        EXPECT_EQ(SeqsOf(r), Range(1, 20));
    }
    EXPECT_EQ(a.Waiting(), 0u);
    EXPECT_EQ(a.Log().LastSent(), 20);

    // The next run has nothing to send again.
    DesktopAnalytics& next = Make(server.Url("/events"));
    // The new backend finds the mark at 20 on disk, equal to the last line, so a minute passes
    // without a request.
    next.StartUploads();
    Advance(60);
    EXPECT_EQ(server.Requests(), 2);
}

TEST_F(DesktopAnalyticsTest, BatchesHoldFiftyAtMostOneInFlightAndALoneEventWaitsThirtySeconds) {
    server.Set("/events", LocalServer::Answer("{}"));
    {
        Make("");  // a run without an upload address
        // Logged but not sent: the next run starts with 120 lines waiting.
        Events(120);
    }
    DesktopAnalytics& a = Make(server.Url("/events"));
    a.StartUploads();
    // 120 lines make batches of 50, 50 and 20. Each starts where the one before ended.
    AwaitRequests(3);
    auto received = server.Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(SeqsOf(received[0]), Range(1, 50));
    EXPECT_EQ(SeqsOf(received[1]), Range(51, 100));
    EXPECT_EQ(SeqsOf(received[2]), Range(101, 120));

    a.LogEvent("alone", {});
    Advance(29);
    EXPECT_EQ(server.Requests(), 3);
    Advance(1.5);
    AwaitRequests(4);
    received = server.Received();
    ASSERT_EQ(received.size(), 4u);
    // The lone event is far from filling a batch and goes once its 30 s are over. Its number
    // follows on from the earlier run's 120.
    EXPECT_EQ(SeqsOf(received[3]), (std::vector<std::int64_t>{121}));
}

TEST_F(DesktopAnalyticsTest, FiveFailedTriesARunAndTheRestGoesNextRun) {
    server.Set("/events", LocalServer::Answer("no", "500 Internal Server Error"));
    DesktopAnalytics& a = Make(server.Url("/events"));
    a.StartUploads();
    Events(20);
    AwaitRequests(1);
    // Tried again 30, 60 and 120 s after each failure, the last wait repeated: five tries in all.
    int tries = 1;
    for (double wait : {30.0, 60.0, 120.0, 120.0}) {
        // The count is checked 2 s before the retry is due, then time moves to half a second
        // before it. For the first wait that is 28 s and 29.5 s; `AwaitRequests` covers the rest
        // in small steps.
        Advance(wait - 2);
        EXPECT_EQ(server.Requests(), tries) << "before the wait of " << wait << " s is over";
        Advance(1.5);
        AwaitRequests(++tries);
        EXPECT_EQ(server.Requests(), tries);
    }
    EXPECT_TRUE(a.UploadsStopped());
    // Many times the longest wait of 120 s, so a sixth try would have shown.
    Advance(1000);
    EXPECT_EQ(server.Requests(), 5);

    server.Set("/events", LocalServer::Answer("{}"));
    DesktopAnalytics& next = Make(server.Url("/events"));
    // The tries are counted per run. The new backend starts afresh and finds all twenty lines
    // still above the mark.
    next.StartUploads();
    AwaitRequests(6);
    EXPECT_EQ(SeqsOf(server.Received().back()), Range(1, 20));
    EXPECT_EQ(next.Log().LastSent(), 20);
}

TEST_F(DesktopAnalyticsTest, OfflineNothingIsTriedAndTheLinesWaitForTheNetwork) {
    server.Set("/events", LocalServer::Answer("{}"));
    DesktopAnalytics& a = Make(server.Url("/events"));
    device.SetReachable(false);
    a.StartUploads();
    Events(25);
    Advance(100);
    EXPECT_EQ(server.Requests(), 0);
    // Time spent offline uses up none of the five tries, so uploads can go on when the network is
    // back.
    EXPECT_FALSE(a.UploadsStopped());
    device.SetReachable(true);
    Advance(31);
    AwaitRequests(1);
    // The 25 lines go as one batch, since they are fewer than fifty.
    EXPECT_EQ(SeqsOf(server.Received()[0]), Range(1, 25));
}

TEST(InstallationId, MadeOnceKeptAndRemadeWhenUnreadable) {
    TempDir dir;
    const std::string path = dir.Path() + "/installation_id";
    const std::string id = LoadInstallationId(path);
    EXPECT_EQ(id.size(), 32u);
    // 32 characters, all of them lower-case hexadecimal digits.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(LoadInstallationId(path), id);
    TempDir other;
    // The id belongs to the file, not to the machine: another folder gets another id.
    EXPECT_NE(LoadInstallationId(other.Path() + "/installation_id"), id);
    ASSERT_TRUE(WriteFileAtomic(path, "not an id\n"));
    const std::string remade = LoadInstallationId(path);
    EXPECT_NE(remade, id);
    // The new id was written over the unreadable text; otherwise each load would make yet another
    // one.
    EXPECT_EQ(LoadInstallationId(path), remade);
}

}  // namespace fh::test
