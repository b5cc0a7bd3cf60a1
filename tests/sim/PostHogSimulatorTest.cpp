// The stand-in over real HTTP on 127.0.0.1, driven the way the client drives it: the client's exact
// query body, its headers, and the stand-in's clock moved by hand.

#include "sim/PostHogSimulator.h"

#include "platform/ManualClock.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

using namespace std::chrono;
using namespace std::chrono_literals;
using tidewick::ManualClock;
using tidewick::TimePoint;
using namespace tidewick::sim;

namespace {

// The one key SetUp() registers. Tests about refusals add narrower keys of their own.
const std::string kKey = "phx_test_0123456789";
constexpr std::int64_t kShop = 1;
constexpr std::int64_t kDocs = 2; // Europe/Berlin

// The time m_clock starts at. Tests that move the clock and then add events must count from
// m_clock.now(), since the query's window moves along with it.
const TimePoint kNow = sys_days(2024y / May / 1) + 12h;

// The order of the selected columns fixes the cell numbers the tests use: uuid is 0, timestamp 2,
// the six properties 4 to 9 and person_id 10. Adding or moving a column shifts them all.
std::string liveEventsQuery(bool withHostFilter)
{
    std::vector<std::string> lines {"SELECT", "    uuid,", "    event,", "    timestamp,", "    distinct_id,",
        "    properties.$pathname,", "    properties.$current_url,", "    properties.$geoip_country_code,",
        "    properties.$os,", "    properties.$device_type,", "    properties.$session_id,", "    person_id",
        "FROM events", "WHERE timestamp > now() - INTERVAL 5 MINUTE",
        "  AND coalesce(properties.$virt_is_bot, false) = false"};
    // The host goes in as the placeholder {host} and not as text; its value travels beside the
    // query, in "values". The line has to come before ORDER BY, as it belongs to the WHERE
    // conditions.
    if (withHostFilter)
        lines.push_back("          AND properties.$host = {host}");
    lines.push_back("ORDER BY timestamp DESC");
    lines.push_back("LIMIT 25");
    // Newlines go only between the lines, so the text ends with "LIMIT 25" and no line break.
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// The body exactly as the client sends it.
std::string liveEventsBody(const std::optional<std::string>& host, bool forceRefresh = true)
{
    // One argument steers both the filter line and its value, so a body built here never has a
    // placeholder without a value. The test that needs such a body removes "values" afterwards.
    nlohmann::json query = {{"kind", "HogQLQuery"}, {"query", liveEventsQuery(host.has_value())}};
    if (host)
        query["values"] = {{"host", *host}};
    nlohmann::json body = {{"query", query}, {"name", "TidewickLiveEvents-island-1"}};
    if (forceRefresh)
        body["refresh"] = "force_blocking";
    return body.dump();
}

// Visitor and person are derived from the uuid, so each event with its own uuid is a different
// visitor, and expected rows can be written down from the uuid alone.
SimEvent visit(std::int64_t project, const std::string& uuid, TimePoint at, nlohmann::json properties = {})
{
    SimEvent event;
    event.projectId = project;
    event.uuid = uuid;
    event.event = "$pageview";
    event.timestamp = at;
    event.distinctId = "visitor-" + uuid;
    event.personId = "person-" + uuid;
    // The default argument {} makes a JSON null, not an empty object, so it is turned into one
    // here and the event always carries an object of properties.
    event.properties = properties.is_null() ? nlohmann::json::object() : properties;
    return event;
}

// Runs a simulator on a real port with a clock moved by hand. GoogleTest builds a new fixture for
// each test, so events, faults, cache and spent rate limits don't carry over. The usual path is
// visit() into m_sim.events(), liveEvents() to send the client's query, and json() and column() to
// read the answer. SetUp() adds both projects and the key before the server starts; if the start
// fails, its ASSERT keeps the test body from running.
class PostHogSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sim.addProject(SimProject {kShop, "Harbor Shop", "UTC"});
        m_sim.addProject(SimProject {kDocs, "Lighthouse Docs", "Europe/Berlin"});
        m_sim.addKey(PersonalApiKey {kKey});
        ASSERT_TRUE(m_sim.start());
    }

    // Returns a new client for each call, so threads that query at the same time share no
    // connection. The timeout of ten seconds is real time and does not follow m_clock.
    httplib::Client client() const
    {
        httplib::Client client("127.0.0.1", m_sim.port());
        client.set_read_timeout(10, 0);
        return client;
    }

    httplib::Result query(std::int64_t project, const std::string& body, const std::string& key = kKey)
    {
        return client().Post(("/api/projects/" + std::to_string(project) + "/query/").c_str(),
            httplib::Headers {{"Authorization", "Bearer " + key}}, body, "application/json");
    }

    // By default the query forces a refresh, so tests that add events between two calls see them
    // at once. Pass false to go through the cache.
    httplib::Result liveEvents(
        std::int64_t project, const std::optional<std::string>& host = std::nullopt, bool forceRefresh = true)
    {
        return query(project, liveEventsBody(host, forceRefresh));
    }

    // Parses without exceptions: a body that is no JSON gives a discarded value, which tests can
    // check with is_discarded(). The result must hold a response, so this can't be used on a
    // dropped connection.
    static nlohmann::json json(const httplib::Result& result)
    {
        return nlohmann::json::parse(result->body, nullptr, false);
    }

    // Strings are returned without quotes and other values as their JSON text, so a null cell
    // reads "null". at() throws when "results" or the cell is missing, which fails the test.
    static std::vector<std::string> column(const nlohmann::json& answer, std::size_t index)
    {
        std::vector<std::string> values;
        for (const auto& row : answer.at("results"))
            values.push_back(row.at(index).is_string() ? row.at(index).get<std::string>() : row.at(index).dump());
        return values;
    }

    // Declared before m_sim, whose callback reads it, so that it is built first and destroyed
    // last.
    ManualClock m_clock {kNow};
    PostHogSimulator m_sim {PostHogSimulator::Options {[this] { return m_clock.now(); }}};
};

TEST_F(PostHogSimulatorTest, LiveQueryKeepsTheFiveMinuteWindowDropsBotsAndOrdersNewestFirst)
{
    // The window is open at its old end: the comparison is a strict >, so an event exactly five
    // minutes old is out and one a microsecond younger is in.
    m_sim.events().add(visit(kShop, "at-edge", kNow - 5min));
    m_sim.events().add(visit(kShop, "just-inside", kNow - 5min + 1us));
    m_sim.events().add(visit(kShop, "bot-bool", kNow - 10s, {{"$virt_is_bot", true}}));
    // The text "true" must count as a bot just like the boolean. Events without the property pass
    // because coalesce turns the missing value into false.
    m_sim.events().add(visit(kShop, "bot-text", kNow - 11s, {{"$virt_is_bot", "true"}}));
    m_sim.events().add(visit(kShop, "human-false", kNow - 12s, {{"$virt_is_bot", false}}));
    // This is the youngest event of all, so it would come first in the answer if projects were not
    // kept apart.
    m_sim.events().add(visit(kDocs, "other-project", kNow - 1s));
    m_sim.events().add(visit(kShop, "newest", kNow - 2s));

    const auto result = liveEvents(kShop);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const auto answer = json(result);
    EXPECT_EQ(column(answer, 0), (std::vector<std::string> {"newest", "human-false", "just-inside"}));
    EXPECT_EQ(answer["hasMore"], false);
    EXPECT_EQ(answer["error"], nullptr);
    EXPECT_EQ(answer["types"][2], nlohmann::json::array({"timestamp", "DateTime64(6, 'UTC')"}));
}

TEST_F(PostHogSimulatorTest, LiveQueryAnswersTwentyFiveRowsInColumnOrderWithNullsForMissingValues)
{
    // Thirty events, e100 to e129, from 60 to 31 seconds before kNow. With the full event below
    // that makes 31 matches for a limit of 25, which is why hasMore must be true.
    for (int i = 0; i < 30; ++i)
        m_sim.events().add(visit(kShop, "e" + std::to_string(100 + i), kNow - seconds(60 - i)));
    SimEvent full = visit(kShop, "0190b3a4-7c1e-7d2a-9b1f-3c4d5e6f7a8b", kNow - 500ms,
        {{"$pathname", "/pricing"}, {"$current_url", "https://shop.example.com/pricing"}, {"$geoip_country_code", "DE"},
            {"$os", "Mac OS X"}, {"$device_type", "Desktop"}, {"$session_id", "0190b3a4-0000-7000-8000-000000000001"}});
    // Without a person the last cell must be null, although all the properties are set. The row
    // after it shows the reverse: a person but no properties.
    full.personId.reset();
    m_sim.events().add(full);

    const auto answer = json(liveEvents(kShop));
    ASSERT_EQ(answer["results"].size(), 25u);
    EXPECT_EQ(answer["hasMore"], true);
    EXPECT_EQ(answer["limit"], 25);
    // The event is 500 ms older than noon, so its time has a fraction, written with six digits.
    // The whole second of e129 in the next row is written without one.
    EXPECT_EQ(answer["results"][0],
        nlohmann::json::parse(R"(["0190b3a4-7c1e-7d2a-9b1f-3c4d5e6f7a8b", "$pageview", "2024-05-01T11:59:59.500000Z",
            "visitor-0190b3a4-7c1e-7d2a-9b1f-3c4d5e6f7a8b", "/pricing", "https://shop.example.com/pricing", "DE",
            "Mac OS X", "Desktop", "0190b3a4-0000-7000-8000-000000000001", null])"));
    // A row without properties: every property cell is null, the person is there.
    EXPECT_EQ(answer["results"][1], nlohmann::json::parse(R"(["e129", "$pageview", "2024-05-01T11:59:29Z",
        "visitor-e129", null, null, null, null, null, null, "person-e129"])"));
    // Only the presence of these fields is checked here, not their values.
    for (const char* key : {"columns", "types", "hogql", "clickhouse", "timings", "offset", "cache_key", "is_cached",
             "last_refresh", "next_allowed_client_refresh", "timezone"})
        EXPECT_TRUE(answer.contains(key)) << key;
}

TEST_F(PostHogSimulatorTest, AnswersGoOutUncompressedWhateverTheClientAccepts)
{
    m_sim.events().add(visit(kShop, "only", kNow - 10s));
    httplib::Client raw("127.0.0.1", m_sim.port());
    // The client would otherwise unpack a compressed body itself. With this off, json() below can
    // read the answer only if it was sent plain.
    raw.set_decompress(false);
    const auto result = raw.Post(("/api/projects/" + std::to_string(kShop) + "/query/").c_str(),
        httplib::Headers {{"Authorization", "Bearer " + kKey}, {"Accept-Encoding", "gzip, deflate, br"}},
        liveEventsBody(std::nullopt), "application/json");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_header("Content-Encoding"));
    EXPECT_EQ(column(json(result), 0), std::vector<std::string> {"only"});
}

TEST_F(PostHogSimulatorTest, HostFilterTravelsAsPlaceholderValue)
{
    m_sim.events().add(visit(kShop, "shop", kNow - 3s, {{"$host", "shop.example.com"}}));
    m_sim.events().add(visit(kShop, "www", kNow - 2s, {{"$host", "www.shop.example.com"}}));
    m_sim.events().add(visit(kShop, "no-host", kNow - 1s));

    EXPECT_EQ(column(json(liveEvents(kShop, "shop.example.com")), 0), std::vector<std::string> {"shop"});
    EXPECT_EQ(column(json(liveEvents(kShop)), 0), (std::vector<std::string> {"no-host", "www", "shop"}));

    // The filter line without a value for it is a query error, as at the service.
    nlohmann::json body = nlohmann::json::parse(liveEventsBody("shop.example.com"));
    // Removes only the value; the query text still contains {host}.
    body["query"].erase("values");
    const auto unresolved = query(kShop, body.dump());
    EXPECT_EQ(unresolved->status, 400);
    EXPECT_EQ(json(unresolved)["type"], "validation_error");
    EXPECT_EQ(json(unresolved)["detail"], "Unresolved placeholder: {host}");
}

TEST_F(PostHogSimulatorTest, TimestampsAreRfc3339InTheProjectsZone)
{
    // 1 May is summer time in Berlin.
    m_sim.events().add(visit(kDocs, "fraction", kNow - 1s + 123456us));
    m_sim.events().add(visit(kDocs, "whole", kNow - 2s));
    m_sim.events().add(visit(kShop, "utc", kNow - 2s));

    const auto docs = json(liveEvents(kDocs));
    EXPECT_EQ(
        column(docs, 2), (std::vector<std::string> {"2024-05-01T13:59:59.123456+02:00", "2024-05-01T13:59:58+02:00"}));
    EXPECT_EQ(docs["timezone"], "Europe/Berlin");
    EXPECT_EQ(docs["types"][2][1], "DateTime64(6, 'Europe/Berlin')");
    EXPECT_EQ(column(json(liveEvents(kShop)), 2), std::vector<std::string> {"2024-05-01T11:59:58Z"});
}

TEST_F(PostHogSimulatorTest, RefusesRequestsWithTheServicesErrorBodies)
{
    // Each key lacks one thing: the first the query scope, the second the project scope. The third
    // has every scope through "*" but is tied to the docs project, so a query to the shop must
    // still fail.
    m_sim.addKey(PersonalApiKey {"phx_projects_only", {"project:read"}});
    m_sim.addKey(PersonalApiKey {"phx_queries_only", {"query:read"}});
    m_sim.addKey(PersonalApiKey {"phx_docs_only", {"*"}, std::vector<std::int64_t> {kDocs}});

    struct Case
    {
        const char* what;
        // A function, so that each request is sent inside the loop under its own trace. The
        // lambdas hold references to body and auth, which therefore have to be declared before the
        // cases and live as long as they do.
        std::function<httplib::Result()> send;
        int status;
        const char* type;
        const char* code;
        // Null means the wording is not compared, which only the case with broken JSON uses.
        const char* detail;
        const char* attr = nullptr;
    };
    const std::string body = liveEventsBody(std::nullopt);
    const httplib::Headers auth {{"Authorization", "Bearer " + kKey}};
    const Case cases[] = {
        {"no credentials", [&] { return client().Post("/api/projects/1/query/", body, "application/json"); }, 401,
            "authentication_error", "not_authenticated", "Authentication credentials were not provided."},
        {"unknown key", [&] { return query(kShop, body, "phx_revoked"); }, 403, "authentication_error",
            "authentication_failed", "Personal API key found in request Authorization header is invalid."},
        {"query without query:read", [&] { return query(kShop, body, "phx_projects_only"); }, 403,
            "authentication_error", "permission_denied", "API key missing required scope 'query:read'"},
        {"projects without project:read",
            [&] {
                return client().Get("/api/projects/?limit=50", {{"Authorization", "Bearer phx_queries_only"}});
            },
            403, "authentication_error", "permission_denied", "API key missing required scope 'project:read'"},
        {"project outside the key's projects", [&] { return query(kShop, body, "phx_docs_only"); }, 403,
            "authentication_error", "permission_denied", "API key does not have access to the requested project"},
        {"unknown project", [&] { return query(404404, body); }, 404, "invalid_request", "not_found", "Not found."},
        {"project id that is no number",
            [&] { return client().Post("/api/projects/abc/query/", auth, body, "application/json"); }, 404,
            "invalid_request", "not_found", "Not found."},
        {"another query kind", [&] { return query(kShop, R"({"query":{"kind":"EventsQuery","select":["*"]}})"); }, 400,
            "validation_error", "invalid_input", "Unsupported query kind: EventsQuery", "kind"},
        {"HogQL it cannot run",
            [&] { return query(kShop, R"({"query":{"kind":"HogQLQuery","query":"SELECT nope FROM events"}})"); }, 400,
            "validation_error", "invalid_input", "Unable to resolve field: nope"},
        {"body that is no JSON", [&] { return query(kShop, "{\"query\":"); }, 400, "validation_error", "parse_error",
            nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = c.send();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        auto answer = json(result);
        // The parser's own wording is not the service's to promise.
        if (!c.detail && answer["detail"].is_string())
            answer["detail"] = nullptr;
        // The whole object is compared, so an additional field or a missing one fails just as a
        // wrong value does. "attr" must be there even when it is null.
        EXPECT_EQ(answer,
            (nlohmann::json {{"type", c.type}, {"code", c.code},
                {"detail", c.detail ? nlohmann::json(c.detail) : nlohmann::json(nullptr)},
                {"attr", c.attr ? nlohmann::json(c.attr) : nlohmann::json(nullptr)}}));
    }
}

TEST_F(PostHogSimulatorTest, QueriesWithoutForceBlockingAreServedFromTheCacheForSixtySeconds)
{
    m_sim.events().add(visit(kShop, "first", kNow - 10s));
    // This answer, given at noon, fills the cache. It is marked as not cached because the query
    // really ran.
    EXPECT_EQ(json(liveEvents(kShop, std::nullopt, false))["is_cached"], false);

    m_sim.events().add(visit(kShop, "second", kNow - 5s));
    // A tenth of a second before the sixty seconds are over, the stored answer still counts: the
    // second event is missing from it, and last_refresh names the time the query ran, not the time
    // of this request.
    m_clock.advance(59.9);
    const auto cached = json(liveEvents(kShop, std::nullopt, false));
    EXPECT_EQ(cached["is_cached"], true);
    EXPECT_EQ(column(cached, 0), std::vector<std::string> {"first"});
    EXPECT_EQ(cached["last_refresh"], "2024-05-01T12:00:00Z");

    // force_blocking reads the current events, whatever the cache holds.
    const auto forced = json(liveEvents(kShop));
    EXPECT_EQ(forced["is_cached"], false);
    EXPECT_EQ(column(forced, 0), (std::vector<std::string> {"second", "first"}));

    m_sim.events().add(visit(kShop, "third", m_clock.now() - 1s));
    // The clock now stands 119.9 seconds after the first answer and 60 after the forced one, so
    // neither may be served any more. The oldest event is 129.9 seconds old and still inside the
    // window of five minutes.
    m_clock.advance(60);
    const auto expired = json(liveEvents(kShop, std::nullopt, false));
    EXPECT_EQ(expired["is_cached"], false);
    EXPECT_EQ(column(expired, 0), (std::vector<std::string> {"third", "second", "first"}));
}

// One limit to run into: send "admitted" queries, moving the clock by "spacing" after each, and
// the next one must be refused with "retryAfter" seconds to wait.
struct ThrottleCase
{
    const char* name;
    RateLimits limits;
    int admitted;
    seconds spacing;
    std::int64_t retryAfter;
};

// GoogleTest finds this by the type's namespace and uses it to print the parameter; without it a
// failure would show the raw bytes of the struct. It has to stay in the same namespace as
// ThrottleCase.
void PrintTo(const ThrottleCase& c, std::ostream* out)
{
    *out << c.name;
}

// Adds the parameter to the fixture, so the throttle cases get the same projects, key and clock.
class ThrottleTest : public PostHogSimulatorTest, public ::testing::WithParamInterface<ThrottleCase>
{ };

TEST_P(ThrottleTest, AnswersThrottledErrorWithRetryAfterUntilTheWindowMoves)
{
    const ThrottleCase& c = GetParam();
    m_sim.setRateLimits(c.limits);
    // The clock also moves after the last admitted query. The refused one thus comes admitted *
    // spacing seconds after the first: 0 in the burst case, 120 in the hourly one.
    for (int i = 0; i < c.admitted; ++i) {
        ASSERT_EQ(liveEvents(kShop)->status, 200) << "query " << i;
        m_clock.advance(static_cast<double>(c.spacing.count()));
    }
    const auto refused = liveEvents(kShop);
    ASSERT_EQ(refused->status, 429);
    EXPECT_EQ(refused->get_header_value("Retry-After"), std::to_string(c.retryAfter));
    EXPECT_EQ(json(refused),
        (nlohmann::json {{"type", "throttled_error"}, {"code", "throttled"},
            {"detail", "Request was throttled. Expected available in " + std::to_string(c.retryAfter) + " seconds."},
            {"attr", nullptr}}));
    // Other projects have their own budget; the throttled one recovers when the oldest query leaves.
    EXPECT_EQ(liveEvents(kDocs)->status, 200);
    // Checks the promised wait to the second: one second early is still refused, the full wait is
    // enough. In the hourly case, only one query has left the window by then and 119 remain, so
    // the two refused ones must not have used up any budget, or the last query would fail.
    m_clock.advance(static_cast<double>(c.retryAfter - 1));
    EXPECT_EQ(liveEvents(kShop)->status, 429);
    m_clock.advance(1);
    EXPECT_EQ(liveEvents(kShop)->status, 200);
}

// The last argument names each case after its "name" field. GoogleTest allows only letters, digits
// and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Limits, ThrottleTest,
    ::testing::Values(ThrottleCase {"burst", RateLimits::standard(), 240, 0s, 60},
        // 120 queries a second apart: the first leaves the hour 3600 - 120 seconds later.
        ThrottleCase {"legacyHourly", RateLimits::legacyHogQL(), 120, 1s, 3480}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PostHogSimulatorTest, ThreeQueriesOfAProjectRunAtOnceAndAFourthIsThrottled)
{
    // Holds each shop answer back, so that queries overlap. The delay is longer than the client's
    // read timeout of ten seconds, so the test has to release the answers itself and can't wait
    // them out.
    m_sim.setStickyFault(SimFault::slow(30s), kShop);
    std::vector<std::future<httplib::Result>> running;
    // launch::async gives each query a thread of its own; a deferred call would not start until
    // get(). The futures wait for their threads when destroyed, also when a failed ASSERT leaves
    // the test early.
    for (int i = 0; i < 3; ++i)
        running.push_back(std::async(std::launch::async, [this] { return liveEvents(kShop); }));
    // Makes sure all three queries hold their slots before the fourth is sent. Without this wait
    // the fourth could arrive first and be admitted.
    ASSERT_TRUE(m_sim.waitForDelayedAnswers(3, 10s));

    const auto fourth = liveEvents(kShop);
    EXPECT_EQ(fourth->status, 429);
    EXPECT_EQ(json(fourth)["type"], "throttled_error");

    m_sim.releaseDelayedAnswers();
    for (auto& answer : running)
        EXPECT_EQ(answer.get()->status, 200);
    // Finished queries give their slots back.
    m_sim.clearFaults();
    EXPECT_EQ(liveEvents(kShop)->status, 200);
}

TEST_F(PostHogSimulatorTest, QueuedFaultsAreConsumedOneRequestAtATimeForTheirProject)
{
    // Three faults for the shop and one shared by all projects. The shop's own come out first and
    // in the order queued, and each request uses up one. The value "abc" is passed on unchanged,
    // to test a Retry-After that is no number.
    m_sim.queueFault(SimFault::throttled("abc"), kShop);
    m_sim.queueFault(SimFault::raw(500, ""), kShop);
    // Eight bytes that are not valid UTF-8. They must reach the client exactly as given, so the
    // body is compared as bytes and not parsed.
    m_sim.queueFault(SimFault::raw(502, std::string("\xff\xfe bad \xc3", 8), {}, "text/plain"), kShop);
    m_sim.queueFault(SimFault::invalidJson());

    const auto throttled = liveEvents(kShop);
    EXPECT_EQ(throttled->status, 429);
    EXPECT_EQ(throttled->get_header_value("Retry-After"), "abc");
    EXPECT_EQ(json(throttled)["detail"], "Request was throttled. Expected available in abc seconds.");

    // Another project meets only the shared queue.
    const auto shared = liveEvents(kDocs);
    // The status is 200 although the body is no JSON, so a client can't tell this fault from the
    // status.
    EXPECT_EQ(shared->status, 200);
    EXPECT_TRUE(json(shared).is_discarded());

    const auto empty = liveEvents(kShop);
    EXPECT_EQ(empty->status, 500);
    EXPECT_EQ(empty->body, "");
    const auto bytes = liveEvents(kShop);
    EXPECT_EQ(bytes->status, 502);
    EXPECT_EQ(bytes->body, std::string("\xff\xfe bad \xc3", 8));
    // Both queues are empty by now, so the answer is a normal one again.
    EXPECT_EQ(liveEvents(kShop)->status, 200);
}

TEST_F(PostHogSimulatorTest, StickyFaultsRepeatUntilClearedAndQueuedOnesGoFirst)
{
    // Set without a project, this applies to all of them. It is set before the other fault is
    // queued, yet the queued one must be used first.
    m_sim.setStickyFault(SimFault::serviceError(504));
    m_sim.queueFault(SimFault::missingResults());

    // The project list is used here to show that faults reach this endpoint as well as queries.
    const auto missing = client().Get("/api/projects/?limit=50", {{"Authorization", "Bearer " + kKey}});
    EXPECT_EQ(missing->status, 200);
    EXPECT_FALSE(json(missing).contains("results"));
    // Two rounds, because a fault that was used up by one request would pass the first and fail
    // the second.
    for (int i = 0; i < 2; ++i) {
        const auto gateway = liveEvents(kShop);
        EXPECT_EQ(gateway->status, 504);
        EXPECT_EQ(gateway->get_header_value("Content-Type"), "text/html");
    }
    m_sim.clearFaults();
    EXPECT_EQ(liveEvents(kShop)->status, 200);
}

TEST_F(PostHogSimulatorTest, EveryJsonTypeFaultIsValidJsonWithNumbersBeyondSixtyFourBits)
{
    m_sim.queueFault(SimFault::everyJsonType(), kShop);
    const auto result = liveEvents(kShop);
    ASSERT_EQ(result->status, 200);
    const auto answer = json(result);
    ASSERT_FALSE(answer.is_discarded());
    EXPECT_GE(answer["results"].size(), 8u);
    // Written by hand: a JSON library would have rounded these.
    EXPECT_NE(result->body.find("18446744073709551616"), std::string::npos);
    EXPECT_NE(result->body.find("-9223372036854775809"), std::string::npos);
}

TEST_F(PostHogSimulatorTest, DroppedConnectionEndsWithoutACompleteAnswer)
{
    m_sim.queueFault(SimFault::dropped(), kShop);
    const auto dropped = liveEvents(kShop);
    // The result holds no response at all, not even a status, so it may only be tested and never
    // dereferenced. The query after it shows that the server goes on and the fault is used up.
    EXPECT_FALSE(dropped);
    EXPECT_EQ(liveEvents(kShop)->status, 200);
}

TEST_F(PostHogSimulatorTest, RecordsEveryRequestAsSent)
{
    const std::string body = liveEventsBody("shop.example.com");
    liveEvents(kShop, "shop.example.com");
    client().Get("/api/projects/?limit=50", {{"Authorization", "Bearer " + kKey}});

    const auto requests = m_sim.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    // The target is recorded as sent; for the GET below it includes the query string.
    EXPECT_EQ(requests[0].target, "/api/projects/1/query/");
    EXPECT_EQ(requests[0].body, body);
    // The name is in lower case on purpose: header() has to find it whatever the case, as HTTP
    // header names ignore it.
    EXPECT_EQ(requests[0].header("authorization"), "Bearer " + kKey);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // The time comes from the manual clock, so it can be compared exactly.
    EXPECT_EQ(requests[0].receivedAt, kNow);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/api/projects/?limit=50");
    // The client sent no such header. The record must not list it, even if the HTTP library adds
    // one on the server's side.
    EXPECT_EQ(requests[1].header("REMOTE_ADDR"), std::nullopt);
}

TEST_F(PostHogSimulatorTest, ProjectListIsPaginatedWithTheProjectFields)
{
    // 58 projects join the two from SetUp(), which makes 60: a full page of 50 and a second one of
    // 10.
    for (std::int64_t id = 100; id < 158; ++id)
        m_sim.addProject(SimProject {id, "Project " + std::to_string(id), "America/New_York"});
    const httplib::Headers auth {{"Authorization", "Bearer " + kKey}};

    const auto first = json(client().Get("/api/projects/?limit=50", auth));
    EXPECT_EQ(first["count"], 60);
    EXPECT_EQ(first["results"].size(), 50u);
    EXPECT_EQ(first["previous"], nullptr);
    // Page links are absolute and contain the port the server really listens on, so they can be
    // requested as they are.
    const std::string base = "http://127.0.0.1:" + std::to_string(m_sim.port()) + "/api/projects/?limit=50";
    EXPECT_EQ(first["next"], base + "&offset=50");
    const auto& shop = first["results"][0];
    EXPECT_EQ(shop["id"], kShop);
    EXPECT_EQ(shop["name"], "Harbor Shop");
    EXPECT_EQ(shop["timezone"], "UTC");
    EXPECT_EQ(shop["api_token"].get<std::string>().rfind("phc_", 0), 0u);
    EXPECT_EQ(shop["uuid"].get<std::string>().size(), 36u);
    EXPECT_EQ(shop["organization"], first["results"][1]["organization"]);

    const auto second = json(client().Get("/api/projects/?limit=50&offset=50", auth));
    EXPECT_EQ(second["results"].size(), 10u);
    EXPECT_EQ(second["next"], nullptr);
    // The link back to the first page leaves the offset out instead of writing offset=0.
    EXPECT_EQ(second["previous"], base);
    // Row 9 of the second page is number 59 of the whole list counted from 0. After the projects 1
    // and 2 the ids start at 100, so that is 100 + 57 = 157, the last one.
    EXPECT_EQ(second["results"][9]["id"], 157);
}

} // namespace
