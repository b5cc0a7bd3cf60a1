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
    // With visitors the delay is 0.6 of the interval, but at least 20: 60 gives 36 and 300 gives
    // 180, while 20 would give 12 and is raised to 20. At the shortest interval visitors therefore
    // lengthen the delay, from 15 to 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        m_settings.setPollingIntervalSeconds(c.interval);
        const auto client = newClient();
        EXPECT_DOUBLE_EQ(client->nextPollDelaySeconds(), c.idle);
        client->ingest({event(QStringLiteral("a"), QStringLiteral("v1"), 0)}, false);
        EXPECT_DOUBLE_EQ(client->nextPollDelaySeconds(), c.withVisitors);
    }
}

TEST_F(Loop, UnconfiguredLoopChecksAgainAfterEveryDelay)
{
    QSignalSpy statusChanged(&m_client, &PostHogClient::connectionStatusChanged);
    m_client.startPolling();
    EXPECT_TRUE(m_client.isPolling());
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::unconfigured());
    // The client is unconfigured before the start as well, so setting the same status again must
    // not emit a signal.
    EXPECT_EQ(statusChanged.count(), 0);
    EXPECT_EQ(m_scheduler.pendingCount(), 1u);
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 45.0);

    // This runs exactly one wait. The loop looks at the settings, finds nothing to poll and waits
    // anew, which is how it notices a configuration entered later.
    m_scheduler.advanceBy(45);
    EXPECT_EQ(m_scheduler.pendingCount(), 1u);
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 45.0);

    // A key alone is not enough: there is no island.
    m_settings.setApiKey(QStringLiteral("phx_key"));
    m_scheduler.advanceBy(45);
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::unconfigured());

    m_client.stopPolling();
    EXPECT_FALSE(m_client.isPolling());
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
    // The signal is sent after the stop to show that the client no longer listens to it.
    Q_EMIT m_sleepWake.systemWillSleep();
    EXPECT_FALSE(m_client.isDisplaySleeping()) << "stopPolling ends the sleep subscription";
}

TEST_F(Loop, RestartReplacesTheLoopButKeepsTheObservers)
{
    m_client.startPolling();
    m_scheduler.advanceBy(10);
    m_client.startPolling();
    EXPECT_EQ(m_scheduler.pendingCount(), 1u) << "the old loop's sleep went with it";
    // The old loop had 35 of its 45 seconds left, so a surviving wait would show up as 35 here and
    // as a second pending entry above.
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 45.0) << "the new loop waits from now";

    // Observers subscribed twice would report each notification twice.
    LogCapture log;
    Q_EMIT m_sleepWake.systemWillSleep();
    EXPECT_EQ(log.messages(QtInfoMsg), QStringList {QStringLiteral("Paused PostHog polling (display/system asleep).")});
}

TEST_F(Loop, SleepWhileUnconfiguredPausesWithoutAStatusAndWakeDoesNotRestart)
{
    m_client.startPolling();
    LogCapture log;

    // Two signals for one sleep: each logs a pause, as the list at the end shows, but neither cuts
    // the running wait short. The loop learns of the sleep when its 45 seconds are over.
    Q_EMIT m_sleepWake.screensDidSleep();
    Q_EMIT m_sleepWake.systemWillSleep();
    EXPECT_TRUE(m_client.isDisplaySleeping());
    EXPECT_EQ(m_client.connectionStatus(), ConnectionStatus::unconfigured());
    m_scheduler.advanceBy(45);
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 15.0) << "a sleeping loop looks again every 15 seconds";

    m_scheduler.advanceBy(5);
    Q_EMIT m_sleepWake.screensDidWake();
    Q_EMIT m_sleepWake.systemDidWake();
    EXPECT_FALSE(m_client.isDisplaySleeping());
    EXPECT_EQ(m_scheduler.pendingCount(), 1u);
    // Five of the 15 seconds have passed, so 10 remain; a restarted loop would show a full 45.
    // With nothing configured there is no poll to hurry, so the wake-up leaves the wait alone.
    EXPECT_EQ(m_scheduler.secondsUntilNext(), 10.0) << "the loop's wait did not start over";
    // The first wake signal ends the pause and logs it; the second finds the client awake and adds
    // no line.
    EXPECT_EQ(log.messages(QtInfoMsg),
        (QStringList {QStringLiteral("Paused PostHog polling (display/system asleep)."),
            QStringLiteral("Paused PostHog polling (display/system asleep)."),
            QStringLiteral("Resumed PostHog polling (display/system awake).")}));
}

} // namespace
} // namespace tidewick::test
