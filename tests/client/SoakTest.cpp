// A day of the polling engine on virtual time against the stand-in over real HTTP: three islands,
// faults drawn from a fixed seed, visitors coming and going, the machine sleeping and waking. The
// clock jumps straight from poll to poll and across each sleep, so a day costs a few hundred real
// round trips. TIDEWICK_SOAK_HOURS runs a longer day (a benchmark-style run, not for the suite).

#include "client/SimFixture.h"

#include "support/LogCapture.h"

#include <QFile>
#include <QSet>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <random>

namespace tidewick::test {
namespace {

using Soak = SimFixture;
using namespace std::chrono_literals;

constexpr std::int64_t docsProject = 303;
constexpr double activeWindowSeconds = 300;

enum class Outcome
{
    ok,
    failed,
    throttled,
    /// Held by the stand-in until the request's deadline passes.
    hangs,
};

struct Fault
{
    const char* name;
    sim::SimFault fault;
    Outcome outcome;
};

const std::vector<Fault>& faults()
{
    static const std::vector<Fault> table {
        {"500", sim::SimFault::serviceError(500), Outcome::failed},
        {"502 HTML", sim::SimFault::serviceError(502), Outcome::failed},
        {"503 HTML", sim::SimFault::serviceError(503), Outcome::failed},
        {"401", sim::SimFault::serviceError(401), Outcome::failed},
        {"truncated JSON", sim::SimFault::invalidJson(), Outcome::failed},
        {"no results", sim::SimFault::missingResults(), Outcome::failed},
        {"dropped connection", sim::SimFault::dropped(), Outcome::failed},
        {"slow answer", sim::SimFault::slow(20ms), Outcome::ok},
        {"429 Retry-After 30", sim::SimFault::throttled("30"), Outcome::throttled},
        {"429 Retry-After 7", sim::SimFault::throttled("7"), Outcome::throttled},
        {"429 without Retry-After", sim::SimFault::throttled(std::nullopt), Outcome::throttled},
        {"hang past the deadline", sim::SimFault::slow(10min), Outcome::hangs},
    };
    return table;
}

double soakHours()
{
    const char* hours = std::getenv("TIDEWICK_SOAK_HOURS");
    return hours ? std::max(std::atof(hours), 1.0) : 24.0;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

TEST_F(Soak, ADayOfFaultsVisitorsAndSleepsKeepsEveryInvariant)
{
    const std::vector<std::int64_t> projects {shopProject, blogProject, docsProject};
    addProject(docsProject, "Docs");
    m_settings.setApps({island(QStringLiteral("app-shop"), QString::number(shopProject)),
        island(QStringLiteral("app-blog"), QString::number(blogProject)),
        island(QStringLiteral("app-docs"), QString::number(docsProject))});
    // Deadlines on virtual time, so a hung request ends when the clock says so.
    m_session.setScheduler(&m_scheduler);
    // One malloc arena for threads that start from now on: otherwise each of the stand-in's and Qt's
    // threads grows an arena of its own, and that growth would hide what the client itself keeps.
    mallopt(M_ARENA_MAX, 1);
    LogCapture log;

    // Not std::uniform_int_distribution: its output differs between standard libraries.
    std::mt19937 random(20261221);
    const auto pick = [&random](std::uint32_t n) { return static_cast<int>(random() % n); };

    const TimePoint start = m_clock.now();
    const TimePoint end = start + secondsToDuration(soakHours() * 3600);
    // Each visitor's newest arrival, by a name unique across islands.
    std::map<std::string, TimePoint> lastSeen;
    std::size_t arrivals = 0;
    int recoveries = 0;
    int polls = 0;
    std::map<Outcome, int> outcomes;
    std::optional<Outcome> pending;
    const char* pendingName = "no fault";
    bool failing = false;
    double nextPollAt = 0;
    qint64 baseline = 0;

    const auto now = [&] { return secondsBetween(start, m_clock.now()); };
    const auto countLines = [&log](const QString& prefix) {
        int n = 0;
        for (const LogLine& line : log.lines())
            n += line.message.startsWith(prefix) ? 1 : 0;
        return n;
    };
    const auto failures = [&] { return countLines(QStringLiteral("PostHog poll failed: ")); };
    const auto throttles = [&] { return countLines(QStringLiteral("PostHog 429 rate limited")); };

    const auto queueFault = [&] {
        const Fault& f = faults()[static_cast<std::size_t>(pick(static_cast<std::uint32_t>(faults().size())))];
        // Every island meets the same fault, so the poll as a whole fails or succeeds.
        for (std::size_t i = 0; i < projects.size(); ++i)
            m_sim.queueFault(f.fault);
        pending = f.outcome;
        pendingName = f.name;
    };

    // Visitors whose arrivals land `secondsFromNow` ahead, when the next poll asks.
    const auto arrive = [&](double secondsFromNow, int count, std::int64_t project) {
        for (int i = 0; i < count; ++i) {
            const std::string visitor = "p" + std::to_string(project) + "-v" + std::to_string(pick(12));
            // Half a second off the whole seconds the loop runs on, so no arrival sits on the window's edge.
            const double secondsAgo = pick(20) + 0.5 - secondsFromNow;
            addSimEvent(project, visitor, secondsAgo);
            const TimePoint at = m_clock.now() - secondsToDuration(secondsAgo);
            lastSeen[visitor] = std::max(lastSeen[visitor], at);
            ++arrivals;
        }
    };

    const auto checkFeed = [&] {
        const QList<PostHogEvent> events = m_client.events();
        ASSERT_LE(events.size(), 25);
        QSet<QString> ids;
        for (const PostHogEvent& e : events)
            ids.insert(e.id);
        ASSERT_EQ(ids.size(), events.size()) << "a duplicate event id at " << now() << " s";
        ASSERT_LE(m_client.seenEventIDs().size(), 400);
        ASSERT_EQ(m_client.seenOrder().size(), m_client.seenEventIDs().size());
    };

    // Waits for the poll the loop has just begun and checks the state it leaves.
    // Taken before a poll begins: its reply may be in before the wait for it starts.
    int failuresBefore = 0;
    int throttlesBefore = 0;
    const auto beforePoll = [&] {
        failuresBefore = failures();
        throttlesBefore = throttles();
    };

    const auto awaitPoll = [&] {
        const Outcome expected = pending.value_or(Outcome::ok);
        pending.reset();
        ++polls;
        ++outcomes[expected];
        SCOPED_TRACE(testing::Message() << "poll " << polls << " at " << now() << " s, " << pendingName);
        pendingName = "no fault";
        if (expected == Outcome::hangs) {
            ASSERT_TRUE(m_sim.waitForDelayedAnswers(projects.size(), 10s));
            // A deadline is armed when Qt's network thread reports the request sent, which can reach
            // this thread after the stand-in already holds the request.
            ASSERT_TRUE(waitFor([&] { return m_session.startedRequestCount() == static_cast<int>(projects.size()); }));
            m_scheduler.advanceBy(HttpSession::defaultRequestTimeout.count() / 1000.0);
        }
        switch (expected) {
        case Outcome::ok: {
            const ConnectionStatus connected = ConnectionStatus::connected(m_clock.now());
            ASSERT_TRUE(waitFor([&] { return m_client.connectionStatus() == connected; }))
                << m_client.connectionStatus().message().toStdString();
            // A success right after failures must clear every trace of them.
            EXPECT_EQ(m_client.consecutiveRateLimits(), 0);
            EXPECT_EQ(m_client.rateLimitedUntil(), std::nullopt);
            recoveries += failing ? 1 : 0;
            failing = false;
            break;
        }
        case Outcome::failed:
        case Outcome::hangs:
            ASSERT_TRUE(waitFor([&] { return failures() > failuresBefore; }));
            EXPECT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::error);
            failing = true;
            break;
        case Outcome::throttled:
            ASSERT_TRUE(waitFor([&] { return throttles() > throttlesBefore; }));
            EXPECT_EQ(m_client.connectionStatus(),
                ConnectionStatus::rateLimited(*m_client.rateLimitedUntil(), m_client.queryBudgetPerHour()));
            EXPECT_GT(*m_client.rateLimitedUntil(), m_clock.now());
            failing = true;
            break;
        }
        m_sim.releaseDelayedAnswers();
        checkFeed();

        // Everyone who arrived inside the window is live once a poll got through, unless a burst put
        // more arrivals in the window than the feed keeps.
        if (expected == Outcome::ok) {
            int active = 0;
            int recent = 0;
            for (const auto& [visitor, at] : lastSeen)
                active += secondsBetween(at, m_clock.now()) < activeWindowSeconds ? 1 : 0;
            for (const std::int64_t project : projects) {
                for (const sim::SimEvent& e : m_sim.events().eventsOf(project))
                    recent += secondsBetween(e.timestamp, m_clock.now()) < activeWindowSeconds ? 1 : 0;
            }
            if (recent <= 25) {
                EXPECT_EQ(m_client.activeUserCount(), active);
            }
        }
        nextPollAt = now() + m_client.nextPollDelaySeconds();
    };

    // The loop's own next poll: jump to it, and make sure it really asks then.
    const auto runToNextPoll = [&] {
        const std::size_t sent = m_sim.requestCount();
        beforePoll();
        m_scheduler.advanceBy(nextPollAt - now());
        ASSERT_TRUE(waitFor([&] { return m_sim.requestCount() >= sent + projects.size(); }))
            << "polling stopped at " << now() << " s";
        awaitPoll();
    };

    m_client.startPolling();
    ASSERT_NO_FATAL_FAILURE(awaitPoll());
    while (m_clock.now() < end) {
        const int pollsAwake = 3 + pick(6);
        for (int i = 0; i < pollsAwake; ++i) {
            if (!pending && pick(3) == 0)
                queueFault();
            const double ahead = nextPollAt - now();
            if (pick(2) == 0)
                arrive(ahead, 1 + pick(3), projects[static_cast<std::size_t>(pick(3))]);
            if (i == 1)
                arrive(ahead, 30, projects[static_cast<std::size_t>(pick(3))]);
            ASSERT_NO_FATAL_FAILURE(runToNextPoll());
        }

        // Asleep for a long stretch: nothing is sent, and the status says why.
        const std::size_t sent = m_sim.requestCount();
        if (pick(2) == 0)
            Q_EMIT m_sleepWake.systemWillSleep();
        else
            Q_EMIT m_sleepWake.screensDidSleep();
        EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::pausedSleeping());
        m_scheduler.advanceBy(60.0 * (20 + pick(100)));
        EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::pausedSleeping());
        EXPECT_EQ(m_sim.requestCount(), sent) << "a request went out while asleep";
        if (pick(3) == 0)
            queueFault();
        if (pick(2) == 0)
            arrive(0, 1 + pick(3), projects[static_cast<std::size_t>(pick(3))]);
        // The wake-up polls at once.
        beforePoll();
        Q_EMIT m_sleepWake.systemDidWake();
        Q_EMIT m_sleepWake.screensDidWake();
        ASSERT_TRUE(waitFor([&] { return m_sim.requestCount() >= sent + projects.size(); }));
        ASSERT_NO_FATAL_FAILURE(awaitPoll());

        // What the stand-in and the log capture keep is the test's, not the client's: drop it, so
        // that only the client's memory is left to grow.
        for (const LogLine& line : log.lines())
            EXPECT_FALSE(line.message.contains(apiKey)) << line.message.toStdString();
        log.clear();
        m_sim.forgetRequests();
        m_sim.events().pruneBefore(m_clock.now() - secondsToDuration(2 * activeWindowSeconds));
        if (baseline == 0)
            baseline = residentBytes();
    }

    // Nothing of the client is left to run once it stops, and no further request leaves.
    m_client.stopPolling();
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
    const std::size_t sent = m_sim.requestCount();
    m_scheduler.advanceBy(3600);
    QTest::qWait(20);
    EXPECT_EQ(m_sim.requestCount(), sent);

    // Generous: a day grows the process by a few megabytes (allocator slack); a leak of a few kilobytes
    // a poll would pass it within the day.
    EXPECT_LT(residentBytes() - baseline, 24LL * 1024 * 1024);
    // The day really met what it is meant to soak.
    EXPECT_GT(arrivals, 400u);
    EXPECT_GT(recoveries, 10);
    for (const Outcome o : {Outcome::ok, Outcome::failed, Outcome::throttled, Outcome::hangs})
        EXPECT_GT(outcomes[o], 0);
    RecordProperty("polls", polls);
    RecordProperty("requests", static_cast<int>(m_sim.requestCount()));
    RecordProperty("residentGrowthKiB", static_cast<int>((residentBytes() - baseline) / 1024));
}

} // namespace
} // namespace tidewick::test
