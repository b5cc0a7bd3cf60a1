// The polling loop against the stand-in on virtual time: back-off after HTTP 429, and the pause while
// the machine sleeps.

#include "client/SimFixture.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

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
            EXPECT_EQ(client->connectionStatus(), ConnectionStatus::rateLimited(*client->rateLimitedUntil()));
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

TEST_F(PollingLoop, ARestartInsideABackOffWaitsAtLeastFiveSecondsWithoutSending)
{
    watchShopOnly();
    m_sim.queueFault(sim::SimFault::throttled("15"), shopProject);
    pollAndWait();
    ASSERT_DOUBLE_EQ(backOffSeconds(m_client, m_clock), 15);

    m_clock.advance(12.8);
    m_client.startPolling();
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::rateLimited(*m_client.rateLimitedUntil()));
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 5.0);
    EXPECT_EQ(m_sim.requests().size(), 1u);

    // A manual poll does not wait for the back-off.
    pollAndWait();
    EXPECT_EQ(m_sim.requests().size(), 2u);
    EXPECT_EQ(m_client.connectionStatus().kind(), ConnectionStatus::Kind::connected);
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

} // namespace
} // namespace tidewick::test
