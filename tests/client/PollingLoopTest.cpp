// The polling loop against the stand-in on virtual time: the query budget, back-off after HTTP 429, and
// the pause while the machine sleeps.

#include "client/PollingLoop.h"
#include "client/QueryBudget.h"
#include "client/SimFixture.h"

#include "support/LogCapture.h"

#include <QLocale>
#include <QSignalSpy>

#include <algorithm>

namespace tidewick::test {
namespace {

using PollingLoop = SimFixture;
using namespace std::chrono_literals;

double backOffSeconds(const PostHogClient& client, const ManualClock& clock)
{
    return secondsBetween(clock.now(), client.rateLimitedUntil().value_or(clock.now()));
}

TEST_F(PollingLoop, RateLimitsBackOffExponentiallyUpToFourTimesAndAtMostFiveMinutes)
{
    watchShopOnly();
    struct Case
    {
        const char* retryAfter;
        std::vector<double> backOffs;
    };
    for (const Case& c : {Case {"30", {30, 60, 120, 120}}, Case {"100", {100, 200, 300, 300}}}) {
        SCOPED_TRACE(c.retryAfter);
        const auto client = newClient();
        m_sim.setStickyFault(sim::SimFault::throttled(c.retryAfter), shopProject);
        LogCapture log;

        client->startPolling();
        for (std::size_t i = 0; i < c.backOffs.size(); ++i) {
            const int n = static_cast<int>(i) + 1;
            ASSERT_TRUE(waitFor([&] { return client->consecutiveRateLimits() == n; }));
            EXPECT_DOUBLE_EQ(backOffSeconds(*client, m_clock), c.backOffs[i]);
            EXPECT_EQ(client->connectionStatus(),
                ConnectionStatus::rateLimited(*client->rateLimitedUntil(), client->queryBudgetPerHour()));
            EXPECT_EQ(log.messages(QtCriticalMsg).last(),
                QStringLiteral("PostHog 429 rate limited; backing off for %1s.").arg(c.backOffs[i]));
            // The loop sleeps exactly the back-off, then polls again.
            ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));
            EXPECT_EQ(m_scheduler.secondsUntilNext(), c.backOffs[i]);
            m_scheduler.advanceBy(c.backOffs[i]);
        }

        // A success clears the back-off, so the next rate limit starts again at one Retry-After.
        ASSERT_TRUE(waitFor([&] { return client->consecutiveRateLimits() == 5; }));
        m_sim.clearFaults();
        m_scheduler.advanceBy(*m_scheduler.secondsUntilNext());
        ASSERT_TRUE(waitFor([&] { return client->consecutiveRateLimits() == 0; }));
        EXPECT_EQ(client->rateLimitedUntil(), std::nullopt);
        EXPECT_EQ(client->connectionStatus(), ConnectionStatus::connected(m_clock.now()));

        m_sim.setStickyFault(sim::SimFault::throttled(c.retryAfter), shopProject);
        ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));
        m_scheduler.advanceBy(*m_scheduler.secondsUntilNext());
        ASSERT_TRUE(waitFor([&] { return client->consecutiveRateLimits() == 1; }));
        EXPECT_DOUBLE_EQ(backOffSeconds(*client, m_clock), c.backOffs.front());
        client->stopPolling();
        m_sim.clearFaults();
    }
}

/// Lets the loop poll `polls` times, each time once it sleeps; false when a poll did not come.
bool runPolls(SimFixture& f, std::size_t polls)
{
    for (std::size_t i = 0; i < polls; ++i) {
        const std::size_t before = f.m_sim.requests().size();
        if (!waitFor([&] { return f.m_sim.requests().size() > before && f.m_scheduler.pendingCount() == 1; }))
            return false;
        f.m_scheduler.advanceBy(*f.m_scheduler.secondsUntilNext());
    }
    return true;
}

/// The most requests the stand-in received within any hour, from its `from`th request on.
std::size_t busiestHour(const std::vector<sim::RecordedRequest>& requests, std::size_t from)
{
    std::size_t most = 0;
    for (auto first = requests.begin() + static_cast<std::ptrdiff_t>(from); first != requests.end(); ++first) {
        const auto end = std::find_if(first, requests.end(),
            [&](const sim::RecordedRequest& r) { return r.receivedAt >= first->receivedAt + std::chrono::hours(1); });
        most = std::max(most, static_cast<std::size_t>(end - first));
    }
    return most;
}

TEST_F(PollingLoop, PollsStayUnderTheSmallestPublishedLimitForOneKey)
{
    // The old HogQL plan: 120 queries an hour. Polling every 15 s would send 240 for one island.
    m_sim.setRateLimits(sim::RateLimits::legacyHogQL());
    m_settings.setPollingIntervalSeconds(15);
    struct Case
    {
        const char* name;
        bool both;
        double delay;
        int queriesPerHour;
    };
    for (const Case& c : {Case {"one island", false, 36, 100}, Case {"two islands sharing the key", true, 72, 100}}) {
        SCOPED_TRACE(c.name);
        const std::size_t from = m_sim.requests().size();
        c.both ? watchBoth() : watchShopOnly();
        EXPECT_EQ(m_client.queriesPerHour(), c.queriesPerHour);
        m_client.startPolling();
        // A little over an hour of polls, so that a whole hour of them is counted.
        ASSERT_TRUE(runPolls(*this, c.both ? 60 : 110));
        EXPECT_DOUBLE_EQ(m_client.nextPollDelaySeconds(), c.delay);
        EXPECT_EQ(m_client.consecutiveRateLimits(), 0) << "the service never had to refuse";
        EXPECT_LE(busiestHour(m_sim.requests(), from), 100u);
        m_client.stopPolling();
    }

    // The settings window's figure follows the interval: a slow interval spends less than the budget.
    m_settings.setPollingIntervalSeconds(300);
    EXPECT_EQ(m_client.queriesPerHour(), 2 * 3600 / 180);
}

TEST_F(PollingLoop, ARefusalTeachesALowerRateOnceAndWaitsAsLongAsTheServiceSaid)
{
    watchShopOnly();
    struct Case
    {
        const char* name;
        sim::SimFault fault;
        double backOff;
    };
    const auto throttledAt = [this](int seconds) {
        const QByteArray date = QLocale::c()
                                    .toString(toDateTime(m_clock.now() + std::chrono::seconds(seconds)).toUTC(),
                                        QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                    .toLatin1();
        return sim::SimFault::raw(429, R"({"type":"throttled_error","detail":"Request was throttled."})",
            {{"Retry-After", date.toStdString()}}, "application/json");
    };
    const std::vector<Case> cases {
        // Longer than the back-off's five minutes: waiting less would only be refused again.
        {"Retry-After 600", sim::SimFault::throttled("600"), 600},
        {"the body's wait beyond the header's",
            sim::SimFault::raw(429,
                R"({"type":"throttled_error","detail":"Request was throttled. Expected available in 1200 seconds."})",
                {{"Retry-After", "60"}}, "application/json"),
            1200},
        {"Retry-After as a date", throttledAt(90), 90},
    };
    int budget = QueryBudget::defaultQueriesPerHour;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        m_sim.setStickyFault(c.fault, shopProject);
        pollAndWait();
        budget /= 2;
        EXPECT_EQ(m_client.queryBudgetPerHour(), budget);
        EXPECT_DOUBLE_EQ(backOffSeconds(m_client, m_clock), c.backOff);
        EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::rateLimited(*m_client.rateLimitedUntil(), budget));
        EXPECT_TRUE(m_client.connectionStatus().menuTitle().endsWith(
            QStringLiteral(" · under %1 queries an hour").arg(budget)));
        // The refusals that follow in the same back-off teach nothing new.
        pollAndWait();
        EXPECT_EQ(m_client.queryBudgetPerHour(), budget);
        EXPECT_EQ(log.messages(QtCriticalMsg)
                      .count(QStringLiteral("PostHog refused a query; Tidewick now keeps under %1 queries an hour.")
                                 .arg(budget)),
            1);
        m_sim.clearFaults();
        pollAndWait();
        ASSERT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::connected);
    }
}

TEST_F(PollingLoop, ARestartInsideABackOffWaitsAtLeastFiveSecondsWithoutSending)
{
    watchShopOnly();
    m_sim.queueFault(sim::SimFault::throttled("15"), shopProject);
    pollAndWait();
    ASSERT_DOUBLE_EQ(backOffSeconds(m_client, m_clock), 15);

    m_clock.advance(12.8);
    m_client.startPolling();
    EXPECT_EQ(m_client.connectionStatus(),
        ConnectionStatus::rateLimited(*m_client.rateLimitedUntil(), m_client.queryBudgetPerHour()));
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 5.0);
    EXPECT_EQ(m_sim.requests().size(), 1u);

    // A manual poll does not wait for the back-off.
    pollAndWait();
    EXPECT_EQ(m_sim.requests().size(), 2u);
    EXPECT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::connected);
}

TEST_F(PollingLoop, ASleepDuringABackOffReadsAsAsleep)
{
    watchShopOnly();
    m_sim.queueFault(sim::SimFault::throttled("60"), shopProject);
    pollAndWait();
    m_client.startPolling();
    ASSERT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::rateLimited);
    Q_EMIT m_sleepWake.screensDidSleep();

    // A restart inside the back-off (a settings change) looks at the sleep first: asleep, the loop says
    // so and checks again every 15 seconds.
    m_clock.advance(10);
    m_client.startPolling();
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::pausedSleeping());
    EXPECT_EQ(m_scheduler.secondsUntilNext(), tidewick::PollingLoop::sleepingRecheckSeconds);
    EXPECT_EQ(m_sim.requests().size(), 1u);
}

TEST_F(PollingLoop, SleepPausesTheLoopAndOneWakeUpRestartsItOnce)
{
    watchShopOnly();
    m_client.startPolling();
    ASSERT_TRUE(waitFor([&] { return m_client.connectionStatus().kind() == ConnectionStatus::Kind::connected; }));
    ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));

    QSignalSpy statusChanged(&m_client, &PostHogClient::connectionStatusChanged);
    Q_EMIT m_sleepWake.screensDidSleep();
    Q_EMIT m_sleepWake.systemWillSleep();
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::pausedSleeping());
    EXPECT_EQ(statusChanged.count(), 1);

    m_scheduler.advanceBy(45 + 15 + 15);
    EXPECT_EQ(m_sim.requests().size(), 1u) << "nothing is sent while asleep";

    // The wake-up polls at once, without the clock moving; a second restart would cancel that poll.
    Q_EMIT m_sleepWake.screensDidWake();
    Q_EMIT m_sleepWake.systemDidWake();
    EXPECT_EQ(m_scheduler.pendingCount(), 0u) << "the sleeping loop's wait went with it";
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_TRUE(waitFor([&] { return m_client.connectionStatus().kind() == ConnectionStatus::Kind::connected; }));
    ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));
    EXPECT_EQ(m_sim.requests().size(), 2u);
}

TEST_F(PollingLoop, AProgramStartedOnADarkScreenWaitsForItToLightUp)
{
    watchShopOnly();
    m_sleepWake.setScreensAsleep(true);
    const auto client = newClient();
    client->startPolling();
    EXPECT_EQ(client->connectionStatus(), ConnectionStatus::pausedSleeping());
    m_scheduler.advanceBy(60);
    EXPECT_TRUE(m_sim.requests().empty());

    Q_EMIT m_sleepWake.screensDidWake();
    ASSERT_TRUE(waitForRequests(1));
    ASSERT_TRUE(waitFor([&] { return client->connectionStatus().kind() == ConnectionStatus::Kind::connected; }));
    client->stopPolling();
}

// The platform may answer only after polling started whether the screen was dark then.
TEST_F(PollingLoop, TheFirstPollWaitsForTheAnswerWhetherTheScreenWasDark)
{
    watchShopOnly();
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "lit");
        m_sleepWake.setScreensAsleep(false);
        m_sleepWake.setAskingScreenState(true);
        const auto client = newClient();
        const std::size_t before = m_sim.requests().size();
        client->startPolling();
        m_scheduler.advanceBy(60);
        EXPECT_EQ(m_sim.requests().size(), before) << "nothing is sent before the answer";

        m_sleepWake.setAskingScreenState(false);
        m_sleepWake.setScreensAsleep(dark);
        if (dark)
            Q_EMIT m_sleepWake.screensDidSleep();
        Q_EMIT m_sleepWake.screenStateAnswered();
        if (dark) {
            EXPECT_EQ(client->connectionStatus(), ConnectionStatus::pausedSleeping());
            m_scheduler.advanceBy(60);
            EXPECT_EQ(m_sim.requests().size(), before);
            Q_EMIT m_sleepWake.screensDidWake();
        }
        ASSERT_TRUE(waitForRequests(before + 1));
        ASSERT_TRUE(waitFor([&] { return client->connectionStatus().kind() == ConnectionStatus::Kind::connected; }));
        client->stopPolling();
    }
}

TEST_F(PollingLoop, TheNetworksReturnPollsAtOnceAfterAFailureOrAWakeUp)
{
    watchShopOnly();
    struct Case
    {
        const char* name;
        bool wakeUp;
        bool failFirst;
        std::size_t sentWhenBack;
    };
    const Case cases[] = {
        // Without the network the first poll after a resume would fail and its error stay an interval.
        {"a wake-up with the network still down", true, false, 1},
        {"a poll that failed while the network was down", false, true, 1},
        // A network that comes and goes while polls succeed spends nothing.
        {"polls that went well", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_network.setOnline(true);
        m_client.startPolling();
        ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));
        // While the network is down every request fails, as it would.
        m_network.setOnline(false);
        m_sim.setStickyFault(sim::SimFault::dropped(), shopProject);
        if (c.failFirst) {
            m_scheduler.advanceBy(*m_scheduler.secondsUntilNext());
            ASSERT_TRUE(waitFor([&] { return m_client.connectionStatus().kind() == ConnectionStatus::Kind::error; }));
            ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));
        }
        const std::size_t before = m_sim.requests().size();
        if (c.wakeUp) {
            Q_EMIT m_sleepWake.systemWillSleep();
            Q_EMIT m_sleepWake.systemDidWake();
            // Once the loop rests again: a poll sent now would have failed and left its error showing.
            ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));
            EXPECT_EQ(m_sim.requests().size(), before);
            EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::pausedSleeping());
        }

        // The clock stands still: only the network's return can send a poll now.
        m_sim.clearFaults();
        m_network.setOnline(true);
        if (c.sentWhenBack > 0) {
            ASSERT_TRUE(waitForRequests(before + c.sentWhenBack));
            ASSERT_TRUE(
                waitFor([&] { return m_client.connectionStatus().kind() == ConnectionStatus::Kind::connected; }));
        }
        ASSERT_TRUE(waitFor([&] { return m_scheduler.pendingCount() == 1; }));
        EXPECT_EQ(m_sim.requests().size(), before + c.sentWhenBack);
        m_client.stopPolling();
    }
}

} // namespace
} // namespace tidewick::test
