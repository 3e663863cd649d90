// Install tracking against a local server: the count query, then the POST that creates or patches
// today's record; the location the server sends back; every way a report can fail, and what its
// start-up names do then.
#include "services/install_tracking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "../platform/runtime_fixture.h"
#include "platform/settings.h"
#include "support/local_server.h"

namespace fh::test {

// Works byte by byte: letters, digits and - . _ ~ pass, and any other byte becomes % with two
// upper-case hex digits. So ã, two bytes in UTF-8, turns into %C3%A3. A space is %20, never +, and
// the percent sign itself is escaped to %25, so encoded text cannot be mistaken for an escape.
TEST(TrackingText, PercentEncodingKeepsOnlyTheUnreservedCharacters) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"Others", "Others"},
        {"2026-03-04", "2026-03-04"},
        {"1.1", "1.1"},
        {"a_b~c", "a_b~c"},
        {"S\xC3\xA3o Paulo & Co", "S%C3%A3o%20Paulo%20%26%20Co"},
        {"a+b=c?d#e/f%g", "a%2Bb%3Dc%3Fd%23e%2Ff%25g"},
        {"[x]", "%5Bx%5D"},
        {"\x01\x7F\xFF", "%01%7F%FF"},
        {"\xE2\x82\xAC", "%E2%82%AC"},
    };
    for (const auto& c : cases) EXPECT_EQ(PercentEncode(c.in), c.out) << c.in;
}

// The text needs only enough digits to give the same float again: 1.1f is really about 1.10000002,
// yet "1.1" reads back to it. Negative zero loses its sign, and NaN and both infinities fall back
// to "0", so the query and the record never carry a word such as "nan" as a version.
TEST(TrackingText, VersionIsTheShortestDecimalThatReadsBack) {
    const struct {
        float version;
        std::string text;
    } cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {1.0f, "1"},
        {1.1f, "1.1"},
        {1.4f, "1.4"},
        {2.25f, "2.25"},
        {10.0f, "10"},
        {0.1f, "0.1"},
        {123456.0f, "123456"},
        {1e20f, "100000002004087734272"},  // a decimal, never "1e+20"
        {-3.5f, "-3.5"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
        {-std::numeric_limits<float>::infinity(), "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrackingVersionText(c.version), c.text) << c.version;
}

// Length is counted in code points, not bytes: 65 times 'a' is refused, while 63 times 'a' plus ã,
// also 65 bytes, passes. Malformed UTF-8 is refused whatever its length, because the location
// later goes into a JSON body and a URL.
TEST(TrackingText, ALocationIsOneToSixtyFourCharactersWithoutControls) {
    const struct {
        std::string location;
        bool usable;
    } cases[] = {
        {"IN", true},
        {"S\xC3\xA3o Paulo & Co", true},
        {std::string(64, 'a'), true},
        {std::string(63, 'a') + "\xC3\xA3", true},  // 64 characters in 65 bytes
        {std::string(65, 'a'), false},
        {std::string(64, 'a') + "\xC3\xA3", false},  // 65 characters in 66 bytes
        {"", false},
        {"a\nb", false},
        {"tab\there", false},
        {"del\x7F", false},
        {"c1\xC2\x85", false},        // U+0085, a control of its own
        {"bad\xC3", false},           // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(IsUsableLocation(c.location), c.usable) << c.location;
}

namespace {
constexpr const char* kCountPath = "/quellmarch/count";
constexpr const char* kRecordPath = "/quellmarch";
// The filter that picks out one day's record: date, version and system, in this order. It ends at
// "location=" so that a test can append the percent-encoded location it expects. The values match
// the clock, the stored version and the setup given in the constructor below.
const std::string kWhere = "where[sdate]=2026-03-04&where[version]=1.1&where[os]=Android&where[location]=";

HttpLimits ShortLimits() {
    HttpLimits limits;
    limits.timeoutSeconds = 0.5;  // a hanging server ends the report this soon
    return limits;
}
}  // namespace

// Joins a real HttpClient to a server on this machine, while date and frames come from the virtual
// clock. Network answers therefore need real time and the rest of a report needs frames, which is
// why the helpers drive both.
class TrackingTest : public RuntimeTest {
protected:
    // The scene needs a "lobby" node because reports are held back until the lobby has been drawn.
    // A test that loads no scene stays in the splash and sees no requests.
    TrackingTest() {
        clock.Set("2026-03-04 10:00:00");
        runtime->RegisterScene("Dashboard", [](Node& root) { root.AddChild("lobby"); });
        tracking = runtime->Persistent().AddChild<InstallTracking>(
            client, store, clock, TrackingSetup{server.Base() + "/quellmarch", "Android"});
        // Hands out the address of the fixture's own vector, so names that the tracker takes or
        // puts back show up in pending, where the tests look at them.
        tracking->pendingNames = [this] { return &pending; };
        tracking->storedVersion = [] { return 1.1f; };
    }

    // The lobby, through its first frame and the next: reports may leave from then on.
    void LobbyDrawn() {
        runtime->LoadScene("Dashboard");
        runtime->Step(0);
        runtime->Step(1.0 / 60);
        runtime->Step(1.0 / 60);
    }
    // Runs frames, polling the client, until no report is running (or a real-time guard passes).
    void Settle() {
        // The guard uses the steady clock, not the virtual one: sockets answer in real time, and
        // virtual time would run far ahead of them. It is well above the client's half-second
        // limit, so a silent server ends by the timeout first.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Both counts are watched, since a request can still be in flight when no report is
        // counted as running.
        while ((tracking->Running() > 0 || client.InFlight() > 0) &&
               std::chrono::steady_clock::now() < guard) {
            // Wait and Poll bring the answers in, and Advance then runs a frame for whatever the
            // report does next. Leaving either out could stall the loop until the guard.
            client.Wait(10);
            client.Poll();
            Advance(1.0 / 60);
        }
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_EQ(tracking->Running(), 0);
    }
    // Returns after the report has ended, so two calls in a row never overlap and a sequence of
    // prepared answers meets them in order.
    void Report(const std::vector<std::string>& names) {
        tracking->submitTrackingQuery(names);
        Settle();
    }
    // Copies the POSTs in the order of arrival and leaves out the count queries. The server's list
    // grows over the whole test, so POSTs of earlier reports are still in it.
    std::vector<LocalServer::Request> Posts() {
        std::vector<LocalServer::Request> posts;
        for (auto& r : server.Received())
            if (r.method == "POST") posts.push_back(r);
        return posts;
    }

    LocalServer server;
    HttpClient client{ShortLimits()};
    std::vector<std::string> pending;
    // Set by the constructor to the node under Persistent(). A test may detach that node and point
    // this at another, and the helpers then follow the new one.
    InstallTracking* tracking = nullptr;
};

// The count decides the form of the POST. With 0 the body carries the four identifying fields and
// the names; with 1 the record exists, so the URL names it with type=patch and the filter, and the
// body holds the new names alone.
TEST_F(TrackingTest, TheFirstReportOfADayCreatesTheRecordAndTheNextPatchesIt) {
    LobbyDrawn();
    server.SetSequence(kCountPath,
                       {LocalServer::Answer(R"({"count":0})"), LocalServer::Answer(R"({"count":1})")});
    server.Set(kRecordPath, LocalServer::Answer("{}", "201 Created"));

    Report({"P4P", "no_of_games_played"});
    Report({"no_of_time_rewarded_ad_click"});

    const std::vector<LocalServer::Request> got = server.Received();
    // Two requests per report. It has to be an ASSERT, as the lines below index up to got[3].
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].method, "GET");
    // "Others" is the location in use while none is stored and the answer gives none.
    EXPECT_EQ(got[0].target, "/quellmarch/count?" + kWhere + "Others");
    EXPECT_EQ(got[1].method, "POST");
    EXPECT_EQ(got[1].target, "/quellmarch");
    EXPECT_TRUE(got[1].HasHeader("Content-Type: application/json\r\n")) << got[1].headers;
    // Compared as text, so the order of the fields counts too: identifying fields first, then the
    // names in the order they were reported.
    EXPECT_EQ(got[1].body, R"({"version":"1.1","os":"Android","location":"Others","sdate":"2026-03-04",)"
                           R"("P4P":1,"no_of_games_played":1})");
    EXPECT_EQ(got[2].target, "/quellmarch/count?" + kWhere + "Others");
    EXPECT_EQ(got[3].method, "POST");
    EXPECT_EQ(got[3].target, "/quellmarch?type=patch&" + kWhere + "Others");
    EXPECT_EQ(got[3].body, R"({"no_of_time_rewarded_ad_click":1})");
}

// The first count query has already left when its answer brings the location, so the change shows
// first in that report's POST. From the second report on, the query uses it as well.
TEST_F(TrackingTest, ANewLocationIsStoredAndUsedFromTheSamePostOn) {
    LobbyDrawn();
    server.SetSequence(kCountPath, {LocalServer::Answer(R"({"count":0,"location":"S\u00e3o Paulo & Co"})"),
                                    LocalServer::Answer(R"({"count":2,"location":"S\u00e3o Paulo & Co"})")});
    server.Set(kRecordPath, LocalServer::Answer("{}"));

    Report({"P4P"});
    EXPECT_EQ(store.GetString("location"), "S\xC3\xA3o Paulo & Co");
    // One flush with one key. Taking the list also empties it, so the check after the second
    // report sees that report's writes alone.
    EXPECT_EQ(store.TakeFlushed(), std::vector<std::vector<std::string>>{{"location"}});
    Report({"P4P"});
    EXPECT_TRUE(store.TakeFlushed().empty());  // the same location is not written again

    const std::vector<LocalServer::Request> posts = Posts();
    ASSERT_EQ(posts.size(), 2u);
    // The same location has two forms: raw UTF-8 inside the JSON body, percent-encoded in a URL.
    EXPECT_EQ(posts[0].body,
              "{\"version\":\"1.1\",\"os\":\"Android\",\"location\":\"S\xC3\xA3o Paulo & Co\","
              "\"sdate\":\"2026-03-04\",\"P4P\":1}");
    const std::string encoded = "S%C3%A3o%20Paulo%20%26%20Co";
    // Requests alternate between count and POST, so index 2 is the second report's count query.
    EXPECT_EQ(server.Received()[2].target, "/quellmarch/count?" + kWhere + encoded);
    EXPECT_EQ(posts[1].target, "/quellmarch?type=patch&" + kWhere + encoded);
}

// A bad location costs the report nothing but a warning: the POST still leaves, with the stored
// location. Tried are an empty text, a long one, one with a control character and three values
// that are no strings.
TEST_F(TrackingTest, AnUnusableLocationIsAWarningAndTheStoredOneStays) {
    LobbyDrawn();
    // Differs from the default "Others", so the check on the body can tell a kept location from a
    // reset one.
    store.SetString("location", "IN");
    server.Set(kRecordPath, LocalServer::Answer("{}"));
    for (const char* location :
         {R"("")", R"("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")", R"("a\u0007b")",
          "5", "null", R"(["IN"])"}) {
        SCOPED_TRACE(location);
        server.Set(kCountPath,
                   LocalServer::Answer(std::string(R"({"count":0,"location":)") + location + "}"));
        testing::internal::CaptureStderr();
        Report({"P4P"});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("tracking: the count answer's location is not usable"), std::string::npos) << log;
        EXPECT_EQ(store.GetString("location"), "IN");
        // Guards back(), which is undefined on an empty vector. The POSTs add up over the loop,
        // hence the look at the last one.
        ASSERT_FALSE(Posts().empty());
        EXPECT_NE(Posts().back().body.find(R"("location":"IN")"), std::string::npos);
    }
}

// Without a usable count the tracker cannot know whether to create or patch, so it sends neither.
// The count must be a whole JSON number: "0" in quotes, 0.5 and null are all unreadable, as is an
// object whose closing brace is absent.
TEST_F(TrackingTest, AFailedCountRequestEndsTheReportWithoutAPostAndSaysWhatFailed) {
    LobbyDrawn();
    server.Set(kRecordPath, LocalServer::Answer("{}"));
    const struct {
        LocalServer::Route answer;
        const char* logged;
    } cases[] = {
        {LocalServer::Answer(R"({"count":0})", "503 Service Unavailable"),
         "tracking: count request: HTTP 503"},
        {LocalServer::Garbage(), "tracking: count request: failed"},
        {LocalServer::HangUp(), "tracking: count request: no answer"},
        {LocalServer::Silent(), "tracking: count request: no answer"},  // ends by the client's timeout
        {LocalServer::Answer("not json"), "tracking: count answer unreadable"},
        {LocalServer::Answer("[0]"), "tracking: count answer unreadable"},
        {LocalServer::Answer("{}"), "tracking: count answer unreadable"},
        {LocalServer::Answer(R"({"count":"0"})"), "tracking: count answer unreadable"},
        {LocalServer::Answer(R"({"count":0.5})"), "tracking: count answer unreadable"},
        {LocalServer::Answer(R"({"count":null})"), "tracking: count answer unreadable"},
        {LocalServer::Answer(R"({"count":0)"), "tracking: count answer unreadable"},
    };
    // Names are taken from here only once a count answer has been read, so each failure below must
    // leave this one in place.
    pending = {"no_of_repeat_users"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        server.Set(kCountPath, c.answer);
        testing::internal::CaptureStderr();
        Report({"P4P"});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // The log says what went wrong but must not give away the path with the app key, nor the
        // query's filter.
        EXPECT_EQ(log.find("quellmarch"), std::string::npos) << log;
        EXPECT_EQ(log.find("where["), std::string::npos) << log;
        EXPECT_TRUE(Posts().empty());
        EXPECT_EQ(pending, std::vector<std::string>{"no_of_repeat_users"});  // still waiting
    }
}

// A report takes the waiting names along at its count answer, ahead of its own. A failed report
// leaves them where they are, so here the next one sends three start-up names and then P4P and
// no_of_games_played.
TEST_F(TrackingTest, NamesOfAFailedStartUpReportGoOutWithTheNextOne) {
    pending = {"no_of_first_time_users", "signup"};
    tracking->submitTrackingQuery(pending);  // the start-up report, asked for in the splash
    pending.push_back("dau");                // the bonus timer's, before the count answer
    // Can still be set after the submit above, because no request leaves before LobbyDrawn.
    server.SetSequence(kCountPath, {LocalServer::Answer("", "500 Internal Server Error"),
                                    LocalServer::Answer(R"({"count":0})")});
    server.Set(kRecordPath, LocalServer::Answer("{}"));
    LobbyDrawn();
    Settle();
    EXPECT_TRUE(Posts().empty());
    EXPECT_EQ(pending, (std::vector<std::string>{"no_of_first_time_users", "signup", "dau"}));

    Report({"P4P", "no_of_games_played"});
    const std::vector<LocalServer::Request> posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body,
              R"({"version":"1.1","os":"Android","location":"Others","sdate":"2026-03-04",)"
              R"("no_of_first_time_users":1,"signup":1,"dau":1,"P4P":1,"no_of_games_played":1})");
    EXPECT_TRUE(pending.empty());

    // The sequence's last answer, count 0, serves this third query too, so the body is again a
    // full record, now without the start-up names.
    Report({"P4P", "no_of_games_played"});  // they went out once
    EXPECT_EQ(Posts().back().body,
              R"({"version":"1.1","os":"Android","location":"Others","sdate":"2026-03-04",)"
              R"("P4P":1,"no_of_games_played":1})");
}

// The later failure: here the names have already been taken when the POST fails, so the tracker
// has to put them back rather than just leave them.
TEST_F(TrackingTest, NamesComeBackWhenThePostNeverConnected) {
    // Held by pointer so that the test can close this server at a chosen moment; the fixture's own
    // server lives until the end.
    auto gone = std::make_unique<LocalServer>();
    tracking->Detach();  // one that reports to a server that closes between the two requests
    tracking = runtime->Persistent().AddChild<InstallTracking>(
        client, store, clock, TrackingSetup{gone->Base() + "/quellmarch", "Android"});
    tracking->pendingNames = [this] { return &pending; };
    tracking->storedVersion = [] { return 1.1f; };
    LobbyDrawn();
    gone->Set(kCountPath, LocalServer::Answer(R"({"count":0})"));
    pending = {"no_of_repeat_users", "dau"};
    tracking->submitTrackingQuery({"P4P"});
    // The names are taken at the count answer; then the server goes before the POST can connect.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stops at the first Poll that empties pending. Another round of Wait and Poll could let the
    // POST reach the server, and the failure wanted here would not happen.
    while (!pending.empty() && std::chrono::steady_clock::now() < guard) {
        client.Wait(10);
        client.Poll();
    }
    ASSERT_TRUE(pending.empty());
    gone.reset();
    // Added while the POST is still out. The returned names must go in front of it, which keeps
    // the order in which they were first asked for.
    pending.push_back("later");
    Settle();
    EXPECT_EQ(pending, (std::vector<std::string>{"no_of_repeat_users", "dau", "later"}));
}

// Three overlapping reports share one waiting name, and the order of answers is open. If the P4P
// answer comes first it takes both names and the other two post nothing: four requests. If a
// start-up report comes first there are two POSTs: five requests.
TEST_F(TrackingTest, AReportLeftWithNoNamesPostsNothing) {
    LobbyDrawn();
    server.Set(kCountPath, LocalServer::Answer(R"({"count":0})"));
    server.Set(kRecordPath, LocalServer::Answer("{}"));
    pending = {"no_of_repeat_users"};
    tracking->submitTrackingQuery(pending);  // two reports of the same start-up names
    tracking->submitTrackingQuery(pending);
    tracking->submitTrackingQuery({"P4P", "P4P"});  // a name once
    Settle();
    // Whichever count answer came first took the start-up name; a report left with none posted none.
    std::vector<std::string> counted;
    const std::vector<LocalServer::Request> posts = Posts();
    for (const LocalServer::Request& post : posts) {
        const nlohmann::ordered_json body = nlohmann::ordered_json::parse(post.body);
        std::vector<std::string> names;
        // Counted names have the number 1, while the identifying fields are strings, so this test
        // separates the two without a list of field names.
        for (const auto& [name, value] : body.items())
            if (value == 1) names.push_back(name);
        EXPECT_FALSE(names.empty()) << post.body;
        counted.insert(counted.end(), names.begin(), names.end());
    }
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted, (std::vector<std::string>{"P4P", "no_of_repeat_users"}));
    EXPECT_EQ(server.Requests(), 3 + int(posts.size()));
    const int requests = server.Requests();

    // With no names given and none waiting, even the count query is skipped.
    tracking->submitTrackingQuery({});  // nothing to say: nothing asked
    Settle();
    EXPECT_EQ(server.Requests(), requests);
}

// Both reports are asked for in the splash and must wait, however many frames pass. Once the lobby
// is drawn they leave together, and either may take the start-up names.
TEST_F(TrackingTest, NothingIsRequestedBeforeTheLobbysFirstFrame) {
    server.Set(kCountPath, LocalServer::Answer(R"({"count":0})"));
    server.Set(kRecordPath, LocalServer::Answer("{}"));
    pending = {"no_of_first_time_users", "signup"};
    tracking->submitTrackingQuery(pending);
    tracking->submitTrackingQuery({"P4P", "no_of_games_played"});
    for (int i = 0; i < 30; ++i) Advance(1.0 / 60);  // the splash, however long
    // A request could have been started without having reached the server yet, so the client is
    // checked as well as the server.
    EXPECT_EQ(client.InFlight(), 0);
    EXPECT_EQ(server.Requests(), 0);

    LobbyDrawn();
    Settle();
    // Every name went out once, whichever count answer came first.
    std::vector<std::string> counted;
    for (const LocalServer::Request& post : Posts()) {
        const nlohmann::ordered_json body = nlohmann::ordered_json::parse(post.body);
        EXPECT_EQ(body["sdate"], "2026-03-04");
        for (const auto& [name, value] : body.items())
            if (value == 1) counted.push_back(name);
    }
    // Sorted because the two POSTs may arrive in either order; a name sent twice would still show
    // as a duplicate.
    std::sort(counted.begin(), counted.end());
    EXPECT_EQ(counted,
              (std::vector<std::string>{"P4P", "no_of_first_time_users", "no_of_games_played", "signup"}));
}

TEST(TrackingSetupTest, TheEndpointIsTheChosenBaseAndTheKey) {
    Settings settings(nlohmann::json{{"tracking_server_urls", {"http://a.test/t/", "https://b.test/"}},
                                     {"tracking_server", 1},
                                     {"tracking_app_key", "quellmarch"},
                                     {"tracking_os", "Android"}});
    EXPECT_EQ(TrackingSetup::FromSettings(settings).endpoint, "https://b.test/quellmarch");
    EXPECT_EQ(TrackingSetup::FromSettings(settings).os, "Android");
    EXPECT_EQ(TrackingSetup::FromSettings(settings, "http://127.0.0.1:9/x/").endpoint,
              "http://127.0.0.1:9/x/quellmarch");

    testing::internal::CaptureStderr();
    // Two URLs allow the indexes 0 and 1, so 2 is just past the end. An empty endpoint, not an
    // exception, is the result.
    settings.Overlay({{"tracking_server", 2}});
    EXPECT_EQ(TrackingSetup::FromSettings(settings).endpoint, "");  // no such server: no reports
    settings.Overlay({{"tracking_server", -1}});
    EXPECT_EQ(TrackingSetup::FromSettings(settings).endpoint, "");
    // Index 0 is in range again, so what is refused here is the ftp scheme.
    settings.Overlay({{"tracking_server", 0}, {"tracking_server_urls", {"ftp://a.test/"}}});
    EXPECT_EQ(TrackingSetup::FromSettings(settings).endpoint, "");
    // Covers the three bad setups together: whatever they log must not repeat the server's
    // address.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("a.test"), std::string::npos) << log;
}

}  // namespace fh::test
