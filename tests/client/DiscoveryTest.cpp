// The project list and the connection test against the stand-in.

#include "client/FailureMessage.h"
#include "client/SimFixture.h"

#include "client/ProjectDiscovery.h"
#include "client/ProjectsResponse.h"

namespace tidewick::test {
namespace {

using Discovery = SimFixture;
using ConnectionTest = SimFixture;
using namespace std::chrono_literals;

// Turns the callback into a return value: starts the request, then waits until the callback has
// filled `result`. If no answer comes in time, the EXPECT marks the test as failed and the caller
// gets an invalidURL failure, so it need not handle an empty optional.
PostHogClient::ProjectsResult discover(PostHogClient& client)
{
    std::optional<PostHogClient::ProjectsResult> result;
    client.discoverProjects([&result](PostHogClient::ProjectsResult r) { result = std::move(r); });
    EXPECT_TRUE(waitFor([&result] { return result.has_value(); }));
    return result.value_or(PostHogClient::ProjectsResult::failure(PostHogClientError::invalidURL()));
}

// Waits in the same way as discover(), for the connection test's outcome.
PostHogClient::ConnectionTestOutcome testConnection(PostHogClient& client)
{
    std::optional<PostHogClient::ConnectionTestOutcome> result;
    client.testConnection([&result](PostHogClient::ConnectionTestOutcome r) { result = std::move(r); });
    EXPECT_TRUE(waitFor([&result] { return result.has_value(); }));
    return result.value_or(PostHogClient::ConnectionTestOutcome::failure(PostHogClientError::invalidURL()));
}

TEST_F(Discovery, ListsTheProjectsTheKeyCanSeeInTheAnswersOrder)
{
    // With the account's own two projects the answer reads Shop, Blog, Zeta. Sorting by name would
    // put Blog first, and sorting the ids as text would put 12345 before 202, so either would show
    // up below.
    addProject(12345, "Zeta");
    const auto result = discover(m_client);
    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    EXPECT_EQ(result.value(),
        (QList<DiscoveredPostHogProject> {{QStringLiteral("101"), QStringLiteral("Shop")},
            {QStringLiteral("202"), QStringLiteral("Blog")}, {QStringLiteral("12345"), QStringLiteral("Zeta")}}));

    const auto requests = m_sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().method, "GET");
    EXPECT_EQ(requests.front().target, "/api/projects/?limit=50");
    EXPECT_EQ(requests.front().header("Authorization"), "Bearer " + apiKey.toStdString());
    // A GET without a body must leave the header out altogether; an empty value would fail here
    // too.
    EXPECT_EQ(requests.front().header("Content-Type"), std::nullopt);
    EXPECT_TRUE(requests.front().body.empty());
}

TEST_F(Discovery, FollowsTheNextPagesUpToTheCap)
{
    struct Case
    {
        const char* name;
        int projects;
        int listed;
        std::size_t pages;
    };
    // The fixture's account already holds two projects.
    const int pageSize = 50;
    // 120 projects make pages of 50, 50 and 20, hence three requests. With cap + 30 projects the
    // last 30 stay unlisted, and no request beyond `mostPages` is sent for them.
    const int cap = ProjectDiscovery::mostPages * pageSize;
    const std::vector<Case> cases {
        {"one page", 2, 2, 1},
        {"three pages", 120, 120, 3},
        {"a list longer than the cap", cap + 30, cap, ProjectDiscovery::mostPages},
    };
    // Counts on across the cases, because the account only grows: the first case adds nothing, the
    // second adds 118 projects with ids from 1002 to 1119. The rows must therefore stay in
    // ascending order of `projects`.
    int added = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (; added < c.projects; ++added)
            addProject(1000 + added, "Project " + std::to_string(added));
        const std::size_t sentBefore = m_sim.requests().size();
        const auto result = discover(m_client);
        ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
        EXPECT_EQ(result.value().size(), c.listed);
        // Later pages must be appended: the first project of the first page still leads the list.
        EXPECT_EQ(result.value().front().id, QStringLiteral("101"));
        EXPECT_EQ(m_sim.requests().size() - sentBefore, c.pages);
        // In the longer cases this is the request for a later page, which needs the key as much as
        // the first one.
        EXPECT_EQ(m_sim.requests().back().header("Authorization"), "Bearer " + apiKey.toStdString());
    }
}

TEST_F(Discovery, MapsEveryFailure)
{
    const std::string nullName = R"({"results": [{"id": 1, "name": null}]})";
    struct Case
    {
        const char* name;
        sim::SimFault fault;
        PostHogClientError expected;
    };
    // Discovery takes a wait of 5 seconds as it is, where the live-events fetch raises it to 15.
    // The bytes c3 28 are not UTF-8, since c3 must be followed by a continuation byte, so a fixed
    // hint replaces the body. The row without a name takes its expected text from the decoder
    // itself: it checks that the text is passed on, not how it is worded.
    const std::vector<Case> cases {
        {"401 with an empty body", sim::SimFault::raw(401, ""), PostHogClientError::httpError(401, QString())},
        {"retry after 5 stays 5", sim::SimFault::throttled("5"), PostHogClientError::rateLimited(5)},
        {"retry after not a number", sim::SimFault::throttled("soon"), PostHogClientError::rateLimited(60)},
        {"body that is not UTF-8", sim::SimFault::raw(403, "\xc3\x28"),
            PostHogClientError::httpError(403, QStringLiteral("Check API key scopes"))},
        {"a project without a name", sim::SimFault::raw(200, nullName),
            PostHogClientError::decodingError(decodeProjectsResponse(QByteArray::fromStdString(nullName)).error())},
        // The key goes with every page: a page elsewhere is never asked for.
        {"a next page on another server",
            sim::SimFault::raw(200, R"({"next": "https://collector.example/api/projects/?offset=50", "results": []})"),
            PostHogClientError::decodingError(
                QStringLiteral("The project list's next page is on another server; it was not followed."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.queueFault(c.fault);
        const std::size_t sentBefore = m_sim.requests().size();
        const auto result = discover(m_client);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.expected);
        // Exactly one request per case: a failure is not retried, and the next page on the other
        // server is not asked for.
        EXPECT_EQ(m_sim.requests().size(), sentBefore + 1);
    }
    EXPECT_EQ(PostHogClientError::httpError(401, QString()).description(), QStringLiteral("HTTP 401: "));

    // Kept out of the table because the text comes from the transport and cannot be spelled out
    // here. Only the kind and the presence of some text are checked.
    m_sim.queueFault(sim::SimFault::dropped());
    const auto dropped = discover(m_client);
    ASSERT_FALSE(dropped.ok());
    EXPECT_EQ(dropped.error().kind(), PostHogClientError::Kind::decodingError);
    EXPECT_FALSE(dropped.error().message().isEmpty()) << "carries the transport's own description";
}

TEST_F(Discovery, ABlankOrMalformedKeySendsNothing)
{
    watchBoth();
    // White space around a key is trimmed, so the first key ends up empty and counts as not
    // configured. The second has its line break after the sixth character, where trimming cannot
    // reach it, and counts as malformed.
    for (const auto& [key, expected] : {std::pair {QStringLiteral("  \n"), PostHogClientError::missingConfiguration()},
             std::pair {apiKey.left(6) + QStringLiteral("\n") + apiKey.mid(6), PostHogClientError::malformedKey()}}) {
        m_settings.setApiKey(key);
        EXPECT_EQ(discover(m_client).error(), expected);
    }
    // The loop left the malformed key in the settings, so the blank one is set again for the
    // connection test.
    m_settings.setApiKey(QStringLiteral("  \n"));
    EXPECT_EQ(testConnection(m_client).error(), PostHogClientError::missingConfiguration());
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::unconfigured());
    // Checked last, so that it covers both discoveries and the connection test.
    EXPECT_TRUE(m_sim.requests().empty());
}

TEST_F(ConnectionTest, ATimeOutReadsAsATimeOut)
{
    watchShopOnly();
    // The deadline of 300 ms passes long before the answer, which is held back for 5 s.
    m_session.setRequestTimeout(300ms);
    m_sim.setStickyFault(sim::SimFault::slow(5s), shopProject);
    EXPECT_EQ(testConnection(m_client).error().description(), QStringLiteral("The request timed out."));
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::error(QStringLiteral("The request timed out.")));
}

TEST_F(ConnectionTest, CountsIslandsAndLiveVisitorsAndIngestsThem)
{
    watchBoth();
    // Only the shop refuses. One island that answers is enough for the test to succeed;
    // ReportsTheFailureAndLeavesTheBackOffAlone has the case where both fail.
    m_sim.setStickyFault(sim::SimFault::serviceError(403), shopProject);
    addSimEvent(blogProject, "reader-1", 3);
    addSimEvent(blogProject, "reader-1", 4);
    addSimEvent(blogProject, "reader-2", 2);

    // Visitors, as the header counts them, not the three events.
    const auto result = testConnection(m_client);
    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    EXPECT_EQ(result.value(), (ConnectionTestResult {2, 2}));
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::connected(m_clock.now(), 1, 2));
    EXPECT_EQ(m_client.events().size(), 3);

    // The same again once the ingest knows every event.
    EXPECT_EQ(testConnection(m_client).value(), (ConnectionTestResult {2, 2}));
    // Still 1 after two connection tests: the second brought only events already known, so it gave
    // no new arrival cue.
    EXPECT_EQ(m_client.pulseToken(), 1);
}

TEST_F(ConnectionTest, ASelfHostedInstanceGetsEveryRequestAndABadAddressNone)
{
    // No route: a request meant for a cloud region would not reach the stand-in at all.
    m_session.clearRoutes();
    // The slash at the end must not double up with the path's own: the targets compared below
    // start with a single one.
    m_settings.setSelfHostedAddress(QString::fromStdString(m_sim.baseUrl()) + QStringLiteral("/"));
    watchShopOnly();
    // A full answer, so the visitor count is asked for as well.
    for (int visitor = 0; visitor < 30; ++visitor)
        addSimEvent(shopProject, "visitor-" + std::to_string(visitor), 10 + visitor);

    ASSERT_TRUE(discover(m_client).ok());
    const auto connected = testConnection(m_client);
    ASSERT_TRUE(connected.ok()) << connected.error().description().toStdString();
    pollAndWait();
    EXPECT_EQ(m_client.activeUserCount(), 30);

    std::vector<std::string> kinds;
    for (const sim::RecordedRequest& request : m_sim.requests()) {
        EXPECT_EQ(request.header("Host"), m_sim.baseUrl().substr(std::string("http://").size()));
        EXPECT_EQ(request.header("Authorization"), "Bearer " + apiKey.toStdString());
        // The events query and the visitor count go to the same path; only the query name in the
        // body tells them apart, so the count is marked here.
        kinds.push_back(
            request.target + (request.body.find("TidewickLiveVisitors-") != std::string::npos ? " count" : ""));
    }
    const std::string query = "/api/projects/" + std::to_string(shopProject) + "/query/";
    // One request for the list, then an events query and a count from the connection test, and the
    // same pair from the poll.
    EXPECT_EQ(kinds,
        (std::vector<std::string> {"/api/projects/?limit=50", query, query + " count", query, query + " count"}));

    // An address that cannot be used sends nothing, not even to the region the region key names.
    m_session.addRoute(QStringLiteral("us.posthog.com"), QUrl(QString::fromStdString(m_sim.baseUrl())));
    m_settings.setSelfHostedAddress(QStringLiteral("http://posthog.example.com"));
    const std::size_t before = m_sim.requestCount();
    const PostHogClientError refused = discover(m_client).error();
    EXPECT_EQ(refused.kind(), PostHogClientError::Kind::invalidURL);
    EXPECT_TRUE(refused.description().startsWith(QStringLiteral("Self-hosted address: Use https://.")))
        << refused.description().toStdString();
    // Discovery, the connection test and the poll must all refuse with the same error, and the
    // count below shows that none of them sent anything.
    EXPECT_EQ(testConnection(m_client).error(), refused);
    pollAndWait();
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::error(refused.description()));
    EXPECT_EQ(m_sim.requestCount(), before);
}

TEST_F(ConnectionTest, ReportsTheFailureAndLeavesTheBackOffAlone)
{
    watchBoth();
    struct Case
    {
        const char* name;
        sim::SimFault fault;
        PostHogClientError::Kind kind;
    };
    // The check after the loop reads the status left by the last row, so the dropped connections
    // must stay last.
    const std::vector<Case> cases {
        {"every island refuses the key", sim::SimFault::serviceError(403), PostHogClientError::Kind::httpError},
        {"rate limited", sim::SimFault::throttled("30"), PostHogClientError::Kind::rateLimited},
        {"connections dropped", sim::SimFault::dropped(), PostHogClientError::Kind::decodingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No project is named, so the fault meets both islands. If one of them answered, the
        // connection test would succeed.
        m_sim.setStickyFault(c.fault);
        const auto result = testConnection(m_client);
        m_sim.clearFaults();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind(), c.kind);
        EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::error(FailureMessage::of(result.error()).message));
        // Holds for the throttled row as well: a wait of 30 seconds is reported to the caller, but
        // the polling loop's own back-off neither counts it nor waits for it.
        EXPECT_EQ(m_client.consecutiveRateLimits(), 0);
        EXPECT_EQ(m_client.rateLimitedUntil(), std::nullopt);
    }
    // The failure keeps its technical text for the log; the status says in plain words that the host is out of reach.
    EXPECT_EQ(
        m_client.connectionStatus().message(), QStringLiteral("Cannot reach PostHog. Check your internet connection."));
}

} // namespace
} // namespace tidewick::test
