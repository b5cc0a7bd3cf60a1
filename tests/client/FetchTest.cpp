// The live-events request over real HTTP to the local stand-in: what is sent, how every kind of answer
// is read, how the islands' answers merge into one poll, and what cancelling a poll leaves behind.

#include "client/SimFixture.h"

#include "client/HogQLQuery.h"
#include "client/HogQLResponse.h"
#include "client/LiveFeed.h"
#include "client/TimestampParser.h"
#include "platform/SafeText.h"
#include "support/LogCapture.h"

#include <QNetworkReply>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

namespace tidewick::test {
namespace {

using Fetch = SimFixture;
using namespace std::chrono_literals;

TEST_F(Fetch, SendsTheKeyTheBodyAndTheProjectPathAndMapsTheRows)
{
    // Only this event may come back: the second is on another host, and the third, 301 seconds
    // old, must fall outside the query's time window.
    const std::string wanted = addSimEvent(shopProject, "visitor-1", 10.25);
    addSimEvent(shopProject, "visitor-2", 5, "other.example.com");
    addSimEvent(shopProject, "visitor-3", 301);
    // The blanks around the project id and the quote and line break after the host are there to be
    // stripped: the path must contain plain 101 and the query value plain shop.example.com.
    const MonitoredApp app
        = island(QStringLiteral("app-shop"), QStringLiteral(" 101 "), QStringLiteral(" shop.example.com'\n"));

    const auto result = fetch(app, QStringLiteral("  ") + apiKey + QStringLiteral("\n"));

    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    ASSERT_EQ(result.value().size(), 1);
    const PostHogEvent& e = result.value().first();
    EXPECT_EQ(e.id, QStringLiteral("app-shop:") + QString::fromStdString(wanted));
    EXPECT_EQ(e.distinctId, QStringLiteral("app-shop:visitor-1"));
    EXPECT_EQ(e.projectId, QStringLiteral("101"));
    EXPECT_EQ(e.appName, app.name);
    // 10.25 seconds is 10250 ms: the fraction of a second must survive the trip through the
    // service's timestamp text.
    EXPECT_EQ(e.timestamp, m_clock.now() - 10250ms);
    EXPECT_EQ(e.pathname, QStringLiteral("/pricing"));

    const auto requests = m_sim.requests();
    ASSERT_EQ(requests.size(), 1u);
    const sim::RecordedRequest& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/projects/101/query/");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + apiKey.toStdString());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const auto body = nlohmann::json::parse(request.body);
    // Compared as parsed JSON, so the order of the keys and the spacing do not matter.
    EXPECT_EQ(body, nlohmann::json::parse(encodeLiveEventsBody(app).toStdString()));
    EXPECT_EQ(body["query"]["query"], liveEventsQueryText(true).toStdString());
    // The host travels as a value beside the query text and is not spliced into it, so a quote in
    // a filter cannot change the query.
    EXPECT_EQ(body["query"]["values"]["host"], "shop.example.com");
    // Asks for a fresh run of the query; EveryPollReadsTheCurrentEvents shows what depends on it.
    EXPECT_EQ(body["refresh"], "force_blocking");
    EXPECT_EQ(body["name"], "TidewickLiveEvents-app-shop");
}

TEST_F(Fetch, AProjectIdStaysOnePathSegment)
{
    // Left as it is, this id would lead out of project 101 to 202 and start a query string.
    // Escaped, its slashes become %2F, the question mark %3F and the equals sign %3D, and the
    // whole id stays one segment, which matches no project: hence the 404.
    const auto result = fetch(island(QStringLiteral("app-x"), QStringLiteral("101/../202?x=1")));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().clientError()->statusCode(), 404);
    ASSERT_EQ(m_sim.requests().size(), 1u);
    EXPECT_EQ(m_sim.requests().front().target, "/api/projects/101%2F..%2F202%3Fx%3D1/query/");
}

TEST_F(Fetch, BlankKeyOrProjectSendsNothing)
{
    // Each pair leaves one of the two blank and the other usable, so either one missing must be
    // enough to stop the request.
    for (const auto& [projectId, key] :
        {std::pair {QStringLiteral("101"), QStringLiteral(" \n ")}, std::pair {QStringLiteral(" \t"), apiKey}}) {
        const auto result = fetch(island(QStringLiteral("app-x"), projectId), key);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), FetchError::client(PostHogClientError::missingConfiguration()));
    }
    EXPECT_TRUE(m_sim.requests().empty());
}

TEST_F(Fetch, AKeyWithInnerWhiteSpaceOrControlCharactersIsNeverSent)
{
    // A key pasted across a wrapped line would otherwise split the request and plant a header.
    for (const QString& key : {apiKey.left(8) + QStringLiteral("\r\nX-Planted: 1\r\n") + apiKey.mid(8),
             apiKey.left(8) + QStringLiteral(" ") + apiKey.mid(8), apiKey + QChar(0x1b) + QStringLiteral("[2J"),
             apiKey + QStringLiteral("\t\u00e9"), apiKey.left(8) + QChar(0x2028) + apiKey.mid(8)}) {
        // Trimming only reaches the ends of a key, so every one of these still holds a forbidden
        // character afterwards: a line break, a space, an escape, an accented letter or a Unicode
        // line separator. The key is refused as a whole rather than repaired.
        const auto result = fetch(island(QStringLiteral("app-shop"), QStringLiteral("101")), key);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), FetchError::client(PostHogClientError::malformedKey()));
    }
    EXPECT_TRUE(m_sim.requests().empty());
}

struct FailureCase
{
    const char* name;
    sim::SimFault fault;
    /// The error the fetch must end with; no value for the transport failures checked by kind.
    std::optional<FetchError> expected;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// FailureCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

FetchError clientError(PostHogClientError error)
{
    return FetchError::client(std::move(error));
}

/// The message of an HTTP error as the client must cut it from the stand-in's own body for `status`.
FetchError serviceError(int status)
{
    const std::string body = sim::SimFault::serviceError(status).response->body;
    // The load balancer's pages run over several lines; the message is one, its breaks written as \n.
    return clientError(
        PostHogClientError::httpError(status, oneLine(QString::fromUtf8(QByteArray::fromStdString(body).left(200)))));
}

// Lets the decoder itself say what is wrong with `body`, so the rows check that its text reaches
// the caller whatever its wording.
FetchError decodingError(const std::string& body)
{
    return clientError(PostHogClientError::decodingError(decodeHogQLResults(QByteArray::fromStdString(body)).error()));
}

// Needs a fault that carries a response.
std::string bodyOf(const sim::SimFault& fault)
{
    return fault.response->body;
}

class FetchFailure : public SimFixture, public ::testing::WithParamInterface<FailureCase>
{ };

TEST_P(FetchFailure, MapsTheAnswerToItsError)
{
    // Applies to every row, but matters to the slow one: its answer takes 5 s, so the deadline
    // ends the request first.
    m_session.setRequestTimeout(300ms);
    m_sim.queueFault(GetParam().fault, shopProject);
    const auto result = fetch(island(QStringLiteral("app-shop"), QStringLiteral("101")));
    ASSERT_FALSE(result.ok());
    if (GetParam().expected)
        EXPECT_EQ(result.error(), *GetParam().expected);
    else
        EXPECT_EQ(result.error().kind(), FetchError::Kind::transport) << result.error().description().toStdString();
}

// This fault and the next are named because their row uses each twice: as the answer to send and
// as the source of the expected error.
const sim::SimFault invalidJson = sim::SimFault::invalidJson();
const sim::SimFault missingResults = sim::SimFault::missingResults();

// Waits below 15 seconds are raised to 15, so both 5 and -5 give 15, while 120 stays. A missing or
// unreadable value gives 60. 99999999999 does not fit an int and becomes the largest one; the
// fetch sets no lower ceiling, and the limit of one hour shows only in the poll's delay. An empty
// error body leaves the message empty, but one that is not UTF-8 gives "Unknown error".
INSTANTIATE_TEST_SUITE_P(EveryInjectedFault, FetchFailure,
    ::testing::Values(FailureCase {"retry after 5 is raised to 15", sim::SimFault::throttled("5"),
                          clientError(PostHogClientError::rateLimited(15))},
        FailureCase {
            "retry after 120", sim::SimFault::throttled("120"), clientError(PostHogClientError::rateLimited(120))},
        FailureCase {"retry after missing", sim::SimFault::throttled(std::nullopt),
            clientError(PostHogClientError::rateLimited(60))},
        FailureCase {"retry after not a number", sim::SimFault::throttled("abc"),
            clientError(PostHogClientError::rateLimited(60))},
        FailureCase {
            "retry after negative", sim::SimFault::throttled("-5"), clientError(PostHogClientError::rateLimited(15))},
        FailureCase {"retry after past the int range", sim::SimFault::throttled("99999999999"),
            clientError(PostHogClientError::rateLimited(std::numeric_limits<int>::max()))},
        FailureCase {"401", sim::SimFault::serviceError(401), serviceError(401)},
        FailureCase {"403", sim::SimFault::serviceError(403), serviceError(403)},
        FailureCase {"404", sim::SimFault::serviceError(404), serviceError(404)},
        FailureCase {"500", sim::SimFault::serviceError(500), serviceError(500)},
        FailureCase {"504 page longer than 200 bytes", sim::SimFault::serviceError(504), serviceError(504)},
        FailureCase {"404 with an empty body", sim::SimFault::raw(404, ""),
            clientError(PostHogClientError::httpError(404, QString()))},
        FailureCase {"500 with bytes that are not UTF-8", sim::SimFault::raw(500, "\xff\xfe broken \xc3"),
            clientError(PostHogClientError::httpError(500, QStringLiteral("Unknown error")))},
        FailureCase {"200 with invalid JSON", invalidJson, decodingError(bodyOf(invalidJson))},
        FailureCase {"200 without results", missingResults, decodingError(bodyOf(missingResults))},
        FailureCase {"200 with an empty body", sim::SimFault::raw(200, ""), decodingError("")},
        FailureCase {"dropped connection", sim::SimFault::dropped(), std::nullopt},
        FailureCase {
            "answer slower than the time-out", sim::SimFault::slow(5s), clientError(PostHogClientError::timedOut())}));

TEST_F(Fetch, CellsOfEveryTypeKeepTheReadableRows)
{
    m_sim.queueFault(sim::SimFault::everyJsonType(), shopProject);
    const auto result = fetch(island(QStringLiteral("app-shop"), QStringLiteral("101")));
    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    // Ids sent as numbers become text, 42 and 1.5 among them, and the row with only four cells
    // still counts.
    EXPECT_EQ(idsOf(result.value()),
        (QStringList {QStringLiteral("app-shop:0190b3a4-7c1e-7d2a-9b1f-3c4d5e6f7a8b"), QStringLiteral("app-shop:42"),
            QStringLiteral("app-shop:1.5"), QStringLiteral("app-shop:bools-and-nulls"),
            QStringLiteral("app-shop:four-cells")}));
    // The largest signed 64-bit number: read through a double it would come out as
    // 9223372036854775808, and the visitor would get another id.
    EXPECT_EQ(result.value().at(1).distinctId, QStringLiteral("app-shop:9223372036854775807"));
    // The fraction is kept as written; "1" would be a different id.
    EXPECT_EQ(result.value().at(2).distinctId, QStringLiteral("app-shop:1.0"));
    EXPECT_EQ(result.value().at(4).timestamp, m_clock.now()) << "an unreadable timestamp becomes the mapping time";
}

TEST_F(Fetch, ATimedOutPollIsAnOrdinaryFailure)
{
    watchShopOnly();
    m_session.setRequestTimeout(300ms);
    m_sim.queueFault(sim::SimFault::slow(5s), shopProject);
    LogCapture log;

    pollAndWait();

    // A time-out must not pass for a cancelled poll, which leaves no trace: it sets an error
    // status and logs one critical line.
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::error(QStringLiteral("The request timed out.")));
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList {QStringLiteral("PostHog poll failed: The request timed out.")});
}

TEST_F(Fetch, AnEventFromAClockInTheFutureGoesQuietLikeAnyOther)
{
    // A visitor's clock set to 2099: the service's window lets the event through on every poll.
    watchShopOnly();
    const double until2099 = secondsBetween(m_clock.now(), *parseTimestamp(QStringLiteral("2099-01-01T00:00:00Z")));
    // The argument counts seconds back from now, so the negative value puts the stamp in the
    // future.
    addSimEvent(shopProject, "visitor-from-the-future", -until2099);
    pollAndWait();
    ASSERT_EQ(m_client.events().size(), 1);
    // The stamp is pulled back to the time of the poll, which lets the event age like any other.
    EXPECT_EQ(m_client.events().first().timestamp, m_clock.now());
    EXPECT_EQ(m_client.notchState(), NotchState::compact);

    // Long enough for the visitor to drop out of the activity window and for the cooldown to run
    // out after that. With the stamp still in 2099 the visitor would count as active here.
    m_scheduler.advanceBy(LiveFeed::activityWindowSeconds + 16 + m_settings.inactivityCooldownSeconds());
    EXPECT_EQ(m_client.activeUserCount(), 0);
    EXPECT_EQ(m_client.notchState(), NotchState::idle) << "a future stamp kept the panel live";
}

TEST_F(Fetch, EveryPollReadsTheCurrentEvents)
{
    watchShopOnly();
    addSimEvent(shopProject, "visitor-1", 20);
    pollAndWait();
    ASSERT_EQ(m_client.events().size(), 1);

    // Well inside the stand-in's 60-second cache, which only a forced refresh bypasses.
    m_clock.advance(10);
    // Stamped one second before the advanced clock, so nine seconds after the first poll: an
    // answer from the cache could not contain it.
    addSimEvent(shopProject, "visitor-2", 1);
    pollAndWait();
    EXPECT_EQ(m_client.events().size(), 2);
}

TEST_F(Fetch, PollNowWhileAPollRunsJoinsIt)
{
    watchBoth();
    addSimEvent(shopProject, "visitor-1", 20);
    addSimEvent(shopProject, "visitor-2", 10);
    // Only the shop's answer is held, which keeps the whole poll open although the blog can answer
    // at once.
    m_sim.queueFault(sim::SimFault::slow(10s), shopProject);

    // The loop's poll, then three presses of "Poll Now" while it waits for the shop.
    m_client.startPolling();
    int manualDone = 0;
    for (int press = 0; press < 3; ++press)
        m_client.pollOnce([&manualDone] { ++manualDone; });
    // The requests leave through this thread's event loop, so wait here before blocking on the stand-in.
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_TRUE(m_sim.waitForDelayedAnswers(1, 10s));
    m_sim.releaseDelayedAnswers();

    // The loop's poll has ended once its next sleep joins the arrival cue and the presence check.
    ASSERT_TRUE(waitFor([&] { return manualDone == 3 && m_scheduler.pendingCount() == 3; }));
    EXPECT_EQ(m_sim.requests().size(), 2u) << "one query per island, however often it was asked for";
    EXPECT_EQ(m_client.events().size(), 2);
    // Four callers shared one poll, so its events were ingested once and gave one arrival cue.
    EXPECT_EQ(m_client.pulseToken(), 1);
    EXPECT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::connected);

    // Once it has ended, "Poll Now" polls afresh.
    pollAndWait();
    // Two islands, asked twice.
    EXPECT_EQ(m_sim.requests().size(), 4u);
}

TEST_F(Fetch, StoppingDuringARequestLeavesNoTrace)
{
    watchShopOnly();
    addSimEvent(shopProject, "visitor-1", 20);
    m_sim.queueFault(sim::SimFault::slow(10s), shopProject);
    m_client.startPolling();
    ASSERT_EQ(m_client.connectionStatus(), ConnectionStatus::connecting());
    ASSERT_TRUE(waitForRequests(1));
    ASSERT_TRUE(m_sim.waitForDelayedAnswers(1, 10s));

    // Both observers start after the status turned to connecting, so anything they record comes
    // from stopping or from the late answer.
    QSignalSpy statusChanged(&m_client, &PostHogClient::connectionStatusChanged);
    LogCapture log;
    // Must come before the release; otherwise the answer could arrive while the poll still counts.
    m_client.stopPolling();
    m_sim.releaseDelayedAnswers();
    // A later request on the same connection pool finishing proves the aborted one had its chance.
    EXPECT_TRUE(fetch(island(QStringLiteral("app-blog"), QString::number(blogProject))).ok());

    EXPECT_EQ(statusChanged.count(), 0);
    // The aborted request must not turn into an error: the status stays as it was when the poll
    // stopped.
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::connecting());
    EXPECT_TRUE(m_client.events().isEmpty());
    EXPECT_TRUE(log.lines().empty()) << log.all().toStdString();
    // Neither a next poll nor any other timer is left behind.
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

TEST_F(Fetch, AClientDestroyedDuringAManualPollHearsNothing)
{
    watchShopOnly();
    m_sim.queueFault(sim::SimFault::slow(10s), shopProject);
    bool called = false;
    {
        // A client of its own, so that the end of this block destroys it while its request is
        // still held.
        const auto client = newClient();
        client->pollOnce([&called] { called = true; });
        ASSERT_TRUE(waitForRequests(1));
        ASSERT_TRUE(m_sim.waitForDelayedAnswers(1, 10s));
    }
    // Released only after the client is gone. `called` lives outside the block, so a late callback
    // would be seen below.
    m_sim.releaseDelayedAnswers();
    // As in the test before, a later request that finishes gives the abandoned one time to do
    // harm.
    EXPECT_TRUE(fetch(island(QStringLiteral("app-blog"), QString::number(blogProject))).ok());
    EXPECT_FALSE(called);
}

} // namespace
} // namespace tidewick::test
