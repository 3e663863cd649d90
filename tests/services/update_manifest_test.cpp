// The update manifest is outside input that becomes an address: every bound, case by case.
#include "services/update_manifest.h"

#include <gtest/gtest.h>

namespace fh::test {

namespace {
// Feeds made-up HTTP answers and plain strings to the manifest functions, without network or
// runtime. The tests go from the parts to the whole: ParseVersion and CompareVersions, then
// IsSafeUpdateAddress, then ReadUpdateManifest, which turns a response and the running version
// into an UpdateInfo. Answer builds those responses. Each test walks a table of cases and names
// the row in its failure message, and the refused rows are mostly a good value with one thing
// wrong, so that a failure points at one rule.
HttpResponse Answer(std::string body, int status = 200, HttpOutcome outcome = HttpOutcome::Ok) {
    HttpResponse r;
    r.outcome = outcome;
    // A request that did not end in Ok has no HTTP status, so it is set to 0 whatever the caller
    // passed.
    r.status = outcome == HttpOutcome::Ok ? status : 0;
    r.body = std::move(body);
    return r;
}
}  // namespace

TEST(UpdateManifest, VersionsAreOneToFourShortNumbers) {
    const struct {
        const char* text;
        // nullopt means the whole text is refused; a good beginning is not kept, so "1.4b" does
        // not become {1, 4}. Leading zeros are allowed and "007" reads as 7. The largest part
        // accepted here is 999999, and 1000000 is already too much.
        std::optional<std::vector<int>> parts;
    } cases[] = {
        {"1", std::vector<int>{1}},
        {"1.4.0", std::vector<int>{1, 4, 0}},
        {"2.0.13.7", std::vector<int>{2, 0, 13, 7}},
        {"999999.0", std::vector<int>{999999, 0}},
        {"007", std::vector<int>{7}},
        {"", std::nullopt},
        {"1.", std::nullopt},
        {".1", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1000000", std::nullopt},
        {"1.4b", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1.4 ", std::nullopt},
        {"v1.4", std::nullopt},
        {"１", std::nullopt},  // a full-width digit is not a digit
    };
    // The quotes in the message make the empty text and the rows with a space at either end
    // readable.
    for (const auto& c : cases) EXPECT_EQ(ParseVersion(c.text), c.parts) << '"' << c.text << '"';
}

TEST(UpdateManifest, VersionsCompareByNumberWithMissingPartsAsZero) {
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {{"1.4.0", "1.0", 1},  {"1.0", "1.0.0.0", 0}, {"1.10", "1.9", 1},
                 {"1.0", "1.0.1", -1}, {"2", "10", -1},       {"0.9.9.9", "1", -1}};
    for (const auto& c : cases) {
        // The results are dereferenced unchecked, so a row in this table must hold two versions
        // that ParseVersion accepts.
        const int got = CompareVersions(*ParseVersion(c.a), *ParseVersion(c.b));
        // Reduces the result to -1, 0 or 1: only its sign is promised, so CompareVersions may
        // return a difference of any size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UpdateManifest, OnlyWebAddressesOfBoundedPrintableTextAreSafe) {
    const struct {
        std::string url;
        bool safe;
    } cases[] = {
        {"https://example.com/five-hundred/1.4.0", true},
        {"HTTPS://Example.com", true},
        {"https://example.com:8443/x?y=1#z", true},
        {"http://127.0.0.1:8080/update", true},
        {"http://localhost/update", true},
        {"http://[::1]:9000/", true},
        {"http://127.1.2.3/", true},
        {"http://example.com/update", false},  // plain http off this machine
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://127.0.0.256/", false},
        {"http://evil.com@127.0.0.1.evil.com/", false},
        {"https://", false},
        {"https:///path", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"data:text/html,hi", false},
        {"//example.com", false},
        {"example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n", false},
        {"https://example.com/\x1b[2J", false},
        {"https://example.com/é", false},
        {"", false},
        {"https://e.com/" + std::string(2048 - 14, 'a'), true},
        {"https://e.com/" + std::string(2048 - 13, 'a'), false},
    };
    // Cut to 80 characters so that the rows of 2048 do not flood the log.
    for (const auto& c : cases) EXPECT_EQ(IsSafeUpdateAddress(c.url), c.safe) << c.url.substr(0, 80);
}

TEST(UpdateManifest, ANewerVersionIsAvailableAndAnEqualOrOlderOneIsNot) {
    const struct {
        const char* offered;
        // The running version is 1.0 in all rows. "1" is NotAvailable because its missing part
        // counts as zero, which makes it equal.
        UpdateAvailability availability;
    } cases[] = {{"1.4.0", UpdateAvailability::Available},
                 {"1.0.1", UpdateAvailability::Available},
                 {"1.0", UpdateAvailability::NotAvailable},
                 {"1", UpdateAvailability::NotAvailable},
                 {"0.9", UpdateAvailability::NotAvailable}};
    for (const auto& c : cases) {
        UpdateInfo info = ReadUpdateManifest(
            Answer(std::string(R"({"version":")") + c.offered + R"(","url":"https://example.com/get"})"),
            "1.0");
        // An older or equal version is still a success: success says that the manifest could be
        // read, availability says whether it offers anything new.
        ASSERT_TRUE(info.success) << c.offered << ": " << info.error;
        EXPECT_EQ(info.availability, c.availability) << c.offered;
        EXPECT_EQ(info.version, c.offered);
        // The address is filled in for the NotAvailable rows too, so a caller has to look at
        // availability and not at whether there is an address.
        EXPECT_EQ(info.url, "https://example.com/get");
    }
}

TEST(UpdateManifest, AnythingOutOfBoundsFailsTheRequest) {
    // Five arrays inside the manifest's own object make six levels, which is refused. The accepted
    // manifest at the end of this test has four: the object, "notes", the array "en" and the
    // object in it. The brackets are balanced, so depth is all that is wrong.
    const std::string deep = std::string(5, '[') + std::string(5, ']');
    const struct {
        const char* what;
        HttpResponse answer;
        // Rows that leave this out run as 1.0. The last row sets "dev" beside a good manifest:
        // with nothing to compare against, the request fails instead of counting 2.0 as newer.
        std::string running = "1.0";
    } cases[] = {
        {"not found", Answer(R"({"version":"2.0","url":"https://e.com"})", 404)},
        {"a redirect's own answer", Answer(R"({"version":"2.0","url":"https://e.com"})", 302)},
        {"a server error", Answer("oops", 500)},
        {"no connection", Answer("", 0, HttpOutcome::CouldNotConnect)},
        {"too large", Answer("", 0, HttpOutcome::TooLarge)},
        {"a redirect elsewhere", Answer("", 0, HttpOutcome::BadScheme)},
        {"empty", Answer("")},
        {"not JSON", Answer("<html>update!</html>")},
        {"half JSON", Answer(R"({"version":"2.0","url":"https://e.com")")},
        {"an array", Answer(R"(["2.0","https://e.com"])")},
        {"a string", Answer(R"("2.0")")},
        {"no version", Answer(R"({"url":"https://e.com"})")},
        {"no address", Answer(R"({"version":"2.0"})")},
        {"a number version", Answer(R"({"version":2.0,"url":"https://e.com"})")},
        {"an object address", Answer(R"({"version":"2.0","url":{"href":"https://e.com"}})")},
        {"a null address", Answer(R"({"version":"2.0","url":null})")},
        {"a bad version", Answer(R"({"version":"2.0-beta","url":"https://e.com"})")},
        {"a long part", Answer(R"({"version":"1234567","url":"https://e.com"})")},
        {"five parts", Answer(R"({"version":"1.2.3.4.5","url":"https://e.com"})")},
        {"a file address", Answer(R"({"version":"2.0","url":"file:///etc/passwd"})")},
        {"a script address", Answer(R"x({"version":"2.0","url":"javascript:alert(1)"})x")},
        {"plain http", Answer(R"({"version":"2.0","url":"http://e.com/x"})")},
        {"an address with a space", Answer(R"({"version":"2.0","url":"https://e.com/a b"})")},
        {"an address with a newline", Answer(R"({"version":"2.0","url":"https://e.com/\n"})")},
        {"an address too long",
         Answer(R"({"version":"2.0","url":"https://e.com/)" + std::string(3000, 'a') + "\"}")},
        {"deep nesting", Answer(R"({"version":"2.0","url":"https://e.com","x":)" + deep + "}")},
        {"very deep nesting", Answer(std::string(60000, '['))},
        {"over 64 KiB",
         Answer(R"({"version":"2.0","url":"https://e.com","pad":")" + std::string(70000, 'p') + "\"}")},
        {"bad UTF-8", Answer("{\"version\":\"2.0\",\"url\":\"https://e.com\",\"x\":\"\xff\"}")},
        {"an unreadable running version", Answer(R"({"version":"2.0","url":"https://e.com"})"), "dev"},
    };
    for (const auto& c : cases) {
        UpdateInfo info = ReadUpdateManifest(c.answer, c.running);
        EXPECT_FALSE(info.success) << c.what;
        // A failure leaves nothing half filled: even where the version was good and newer,
        // availability is Unknown and the address empty, so a caller that forgot to look at
        // success finds nothing to open.
        EXPECT_EQ(info.availability, UpdateAvailability::Unknown) << c.what;
        EXPECT_TRUE(info.url.empty()) << c.what;
        EXPECT_FALSE(info.error.empty()) << c.what;
    }
    // Nesting within the bound and fields the game does not know are fine.
    UpdateInfo info = ReadUpdateManifest(
        Answer(R"({"version":"2.0","url":"https://e.com","notes":{"en":["a",{"b":1}]}})"), "1.0");
    // The counterpart to the table: without it, a reader that refused every manifest with an
    // unknown field or some nesting would pass this test.
    EXPECT_TRUE(info.success) << info.error;
}

}  // namespace fh::test
