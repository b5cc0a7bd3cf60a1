// What the client shows of each island against the stand-in: the service's own visitor count when an
// answer is cut off at the row limit, and every island's health while others answer.

#include "client/SimFixture.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

namespace tidewick::test {
namespace {

using IslandTruth = SimFixture;

/// `visitors` visitors of `project`, each with `eventsEach` events spread over the last four minutes.
void addVisitors(SimFixture& f, std::int64_t project, int visitors, int eventsEach)
{
    // Ages count up one second per event and wrap after 240. With 40 visitors of 5 events they run
    // from 1 to 200 seconds, and visitor-0 owns the five newest. The names do not depend on the
    // project, so two islands filled this way share visitor ids.
    for (int v = 0; v < visitors; ++v)
        for (int e = 0; e < eventsEach; ++e)
            f.addSimEvent(project, "visitor-" + std::to_string(v), 1.0 + (v * eventsEach + e) % 240);
}

/// The count queries among the requests after the first `from`.
std::size_t countQueries(const std::vector<sim::RecordedRequest>& requests, std::size_t from)
{
    return static_cast<std::size_t>(std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(from), requests.end(),
        [](const sim::RecordedRequest& r) { return r.body.find("TidewickLiveVisitors-") != std::string::npos; }));
}

TEST_F(IslandTruth, TheCountIsTheServicesWheneverAnAnswerIsFull)
{
    struct Case
    {
        const char* name;
        int shopVisitors;
        int shopEventsEach;
        int blogVisitors;
        std::size_t countQueries;
    };
    const std::vector<Case> cases {
        {"quiet shop: the rows hold everyone", 3, 2, 0, 0},
        {"exactly full: the service is asked", 25, 1, 0, 1},
        {"busy shop: 40 visitors in 200 events", 40, 5, 0, 1},
        {"busy shop beside a quiet blog", 40, 5, 3, 1},
    };
    // The quiet shop returns 3 × 2 = 6 rows, and counting their visitors is enough. With 25 × 1
    // rows the answer is full, and nothing in it tells whether more were cut off, so the service
    // is asked even though 25 turns out to be right. The blog's 3 rows are not full, so the last
    // case still costs one count query.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Visitor names repeat from case to case, so events left over from the previous case would
        // distort the counts.
        m_sim.events().clear();
        const std::size_t sentBefore = m_sim.requests().size();
        const auto client = newClient();
        watchBoth();
        addVisitors(*this, shopProject, c.shopVisitors, c.shopEventsEach);
        addVisitors(*this, blogProject, c.blogVisitors, 1);

        bool done = false;
        client->pollOnce([&done] { done = true; });
        ASSERT_TRUE(waitFor([&done] { return done; }));

        // Visitors are added up per island: visitor-0 to visitor-2 exist in both projects, yet 40
        // and 3 make 43.
        EXPECT_EQ(client->activeUserCount(), c.shopVisitors + c.blogVisitors);
        QHash<QString, int> expected {{QStringLiteral("app-shop"), c.shopVisitors}};
        // An island without visitors has no entry at all, rather than one with zero; the
        // comparison of the hashes would tell the two apart.
        if (c.blogVisitors > 0)
            expected.insert(QStringLiteral("app-blog"), c.blogVisitors);
        EXPECT_EQ(client->islandVisitorCounts(), expected);
        EXPECT_LE(client->events().size(), 25) << "the feed still shows the newest events only";
        EXPECT_EQ(countQueries(m_sim.requests(), sentBefore), c.countQueries);
        client->stopPolling();
    }
}

TEST_F(IslandTruth, TheServicesCountLastsUntilItsVisitorsLeaveTheWindow)
{
    watchShopOnly();
    addVisitors(*this, shopProject, 40, 5);
    pollAndWait();
    ASSERT_EQ(m_client.activeUserCount(), 40);

    // Between polls the presence re-check recounts on its own clock.
    m_clock.advance(60);
    // The feed keeps the newest 25 events, which belong to visitor-0 to visitor-4. A recount from
    // the feed alone would give 5, so 40 shows that the service's figure is still in use.
    m_client.recomputeActiveUsers();
    EXPECT_EQ(m_client.activeUserCount(), 40);
    // This makes 360 seconds since the poll, and even the newest event is now 361 seconds old. The
    // service's count must expire with the visitors instead of standing until the next poll.
    m_clock.advance(300);
    m_client.recomputeActiveUsers();
    EXPECT_EQ(m_client.activeUserCount(), 0);
    EXPECT_TRUE(m_client.islandVisitorCounts().isEmpty());
}

TEST_F(IslandTruth, AnIslandTakenAwayLeavesTheCountWithItsVisitors)
{
    // Its events stay in the feed for a while; from the next poll on the live count agrees with the
    // islands still watched, and an island put back counts again.
    watchBoth();
    addVisitors(*this, shopProject, 4, 2);
    addVisitors(*this, blogProject, 3, 1);
    pollAndWait();
    // All 4 × 2 + 3 = 11 events fit in the feed, so what changes below comes from the watched
    // islands and not from events dropping out.
    ASSERT_EQ(m_client.activeUserCount(), 7);

    watchShopOnly();
    pollAndWait();
    EXPECT_EQ(m_client.activeUserCount(), 4);
    EXPECT_EQ(m_client.islandVisitorCounts(), (QHash<QString, int> {{QStringLiteral("app-shop"), 4}}));

    watchBoth();
    pollAndWait();
    EXPECT_EQ(m_client.activeUserCount(), 7);
}

TEST_F(IslandTruth, OneFailingIslandShowsAndIsLoggedOnceWhileAnotherAnswers)
{
    // The second round has the healthy island answer with no rows: an empty answer must still
    // count as an answer, or the poll would look like a complete failure.
    for (const bool blogHasEvents : {true, false}) {
        SCOPED_TRACE(blogHasEvents ? "the other island has events" : "the other island is empty");
        m_sim.events().clear();
        const auto client = newClient();
        watchBoth();
        if (blogHasEvents)
            addVisitors(*this, blogProject, 3, 1);
        // A sticky fault answers each request for the shop until clearFaults, so both polls below
        // meet it.
        m_sim.setStickyFault(sim::SimFault::serviceError(500), shopProject);
        LogCapture log;

        const auto poll = [&] {
            bool done = false;
            client->pollOnce([&done] { done = true; });
            ASSERT_TRUE(waitFor([&done] { return done; }));
        };
        poll();
        // Moving the clock between the polls makes the status time tell them apart: the expected
        // status carries the time of the second poll, so a partly failing poll still renews it.
        // The 1 and 2 are the failing and the watched islands.
        m_clock.advance(45);
        poll();

        EXPECT_EQ(client->connectionStatus(), ConnectionStatus::connected(m_clock.now(), 1, 2));
        EXPECT_TRUE(client->connectionStatus().menuTitle().endsWith(QStringLiteral(" · 1 of 2 islands failing")));
        const IslandHealth shop = client->islandHealth().value(QStringLiteral("app-shop"));
        // This must end the test when it fails, because the next line dereferences the optional
        // failure.
        ASSERT_TRUE(shop.isFailing());
        EXPECT_TRUE(shop.failure->startsWith(QStringLiteral("HTTP 500: "))) << shop.failure->toStdString();
        EXPECT_FALSE(client->islandHealth().value(QStringLiteral("app-blog")).isFailing());
        EXPECT_EQ(client->events().size(), blogHasEvents ? 3 : 0);
        EXPECT_EQ(log.messages(QtCriticalMsg),
            QStringList {QStringLiteral("PostHog island \"Island app-shop\" failing: ") + *shop.failure})
            << "one line when the failure starts, none for the poll that repeats it";

        m_sim.clearFaults();
        log.clear();
        poll();
        EXPECT_EQ(client->connectionStatus(), ConnectionStatus::connected(m_clock.now()));
        // The recovery is compared with the first info line, which leaves room for others after
        // it.
        EXPECT_EQ(log.messages(QtInfoMsg).first(), QStringLiteral("PostHog island \"Island app-shop\" answers again."));
        EXPECT_TRUE(log.messages(QtCriticalMsg).isEmpty());
    }
}

TEST_F(IslandTruth, WhenEveryIslandFailsThePollFailsWithTheFirstError)
{
    watchBoth();
    // Without a project the fault applies to both islands, so no answer is left to show.
    m_sim.setStickyFault(sim::SimFault::serviceError(500));
    LogCapture log;

    pollAndWait();

    ASSERT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::error);
    // The status says it in plain words; the log keeps the technical description.
    EXPECT_EQ(m_client.connectionStatus().message(),
        QStringLiteral("PostHog is having trouble (HTTP 500). Tidewick keeps trying."));
    // The filter matches part of a line and leaves the rest of the error text open. One match
    // means that two failing islands give a single poll failure.
    const QStringList failures = log.messages(QtCriticalMsg).filter(QStringLiteral("PostHog poll failed: HTTP 500: "));
    EXPECT_EQ(failures.size(), 1) << log.all().toStdString();
}

} // namespace
} // namespace tidewick::test
