// The polling loop's timing and its sleep/wake handling where no request is sent.

#include "client/ClientFixture.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

namespace tidewick::test {
namespace {

using Loop = ClientFixture;

TEST_F(Loop, DelayFollowsTheIntervalAndShortensWithVisitors)
{
    struct Case
    {
        double interval;
        double idle;
        double withVisitors;
    };
    // An interval of 5 is clamped to 15 by the store; with visitors the delay never drops under 20.
    const std::vector<Case> cases {{5, 15, 20}, {20, 20, 20}, {60, 60, 36}, {300, 300, 180}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        m_settings.setPollingIntervalSeconds(c.interval);
        PostHogClient client(&m_settings, &m_session, &m_clock, &m_scheduler, &m_sleepWake);
        EXPECT_DOUBLE_EQ(client.nextPollDelaySeconds(), c.idle);
        client.ingest({event(QStringLiteral("a"), QStringLiteral("v1"), 0)}, false);
        EXPECT_DOUBLE_EQ(client.nextPollDelaySeconds(), c.withVisitors);
    }
}

TEST_F(Loop, UnconfiguredLoopChecksAgainAfterEveryDelay)
{
    QSignalSpy statusChanged(&m_client, &PostHogClient::connectionStatusChanged);
    m_client.startPolling();
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::unconfigured());
    EXPECT_EQ(statusChanged.count(), 0);
    ASSERT_TRUE(m_client.pollingTask());
    EXPECT_TRUE(m_client.sleepObserverTask());
    EXPECT_TRUE(m_client.wakeObserverTask());
    EXPECT_EQ(m_scheduler.pendingCount(), 1u);
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 45.0);

    m_scheduler.advanceBy(45);
    EXPECT_EQ(m_scheduler.pendingCount(), 1u);
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 45.0);

    // A key alone is not enough: there is no island.
    m_settings.setApiKey(QStringLiteral("phx_key"));
    m_scheduler.advanceBy(45);
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::unconfigured());

    const TaskHandle loop = *m_client.pollingTask();
    m_client.stopPolling();
    EXPECT_TRUE(loop.isCancelled());
    EXPECT_EQ(m_client.pollingTask(), std::nullopt);
    EXPECT_EQ(m_client.sleepObserverTask(), std::nullopt);
    EXPECT_EQ(m_client.wakeObserverTask(), std::nullopt);
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

TEST_F(Loop, RestartReplacesTheLoopButKeepsTheObservers)
{
    m_client.startPolling();
    const TaskHandle first = *m_client.pollingTask();
    const TaskHandle observer = *m_client.sleepObserverTask();
    m_client.startPolling();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_NE(*m_client.pollingTask(), first);
    EXPECT_EQ(*m_client.sleepObserverTask(), observer);
    EXPECT_EQ(m_scheduler.pendingCount(), 1u) << "the old loop's sleep went with it";
}

TEST_F(Loop, SleepWhileUnconfiguredPausesWithoutAStatusAndWakeDoesNotRestart)
{
    m_client.startPolling();
    const TaskHandle loop = *m_client.pollingTask();
    LogCapture log;

    Q_EMIT m_sleepWake.screensDidSleep();
    Q_EMIT m_sleepWake.systemWillSleep();
    EXPECT_TRUE(m_client.isDisplaySleeping());
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::unconfigured());
    m_scheduler.advanceBy(45);
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 15.0) << "a sleeping loop looks again every 15 seconds";

    Q_EMIT m_sleepWake.screensDidWake();
    Q_EMIT m_sleepWake.systemDidWake();
    EXPECT_FALSE(m_client.isDisplaySleeping());
    EXPECT_EQ(*m_client.pollingTask(), loop);
    EXPECT_EQ(log.messages(QtInfoMsg),
        (QStringList {QStringLiteral("Paused PostHog polling (display/system asleep)."),
            QStringLiteral("Paused PostHog polling (display/system asleep)."),
            QStringLiteral("Resumed PostHog polling (display/system awake).")}));

    m_client.stopPolling();
    Q_EMIT m_sleepWake.systemWillSleep();
    EXPECT_FALSE(m_client.isDisplaySleeping()) << "stopPolling ends the subscription";
}

} // namespace
} // namespace tidewick::test
