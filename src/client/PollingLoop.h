#pragma once

// The polling loop: one poll of every island at an adaptive interval, the exponential back-off after
// HTTP 429, the pause while the display or the system sleeps, and the connection status they set.
// What a poll fetches and where its events go are given to it, so the loop can run without a service.

#include "client/FetchError.h"
#include "client/ObservableModel.h"
#include "client/QueryBudget.h"
#include "core/ConnectionStatus.h"
#include "core/PostHogEvent.h"
#include "core/Result.h"
#include "core/TimePoint.h"
#include "platform/Logger.h"
#include "platform/TaskHandle.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tidewick {

class Clock;
class NetworkMonitor;
class Scheduler;
class SettingsStore;
class SleepWakeMonitor;

class PollingLoop : public ObservableModel
{
    Q_OBJECT

public:
    using EventsResult = Result<QList<PostHogEvent>, FetchError>;

    /// What one poll does besides the loop's own bookkeeping.
    struct Work
    {
        /// Fetches every enabled island under the task and reports the merged events or the failure.
        std::function<void(const TaskHandle&, std::function<void(EventsResult)>)> fetchAll;
        /// Takes the events of a successful poll.
        std::function<void(const QList<PostHogEvent>&)> ingest;
        /// The visitors active now, which shorten the interval.
        std::function<int()> activeUserCount;
        /// The status of a successful poll that ended now (how many islands failed included).
        std::function<ConnectionStatus()> connectedStatus;
        /// The queries the next poll is expected to send.
        std::function<int()> queriesPerPoll;
    };

    static constexpr double sleepingRecheckSeconds = 15.0;

    /// Keeps the references (all must outlive the loop; `sleepWake` and `network` may be null) and starts
    /// nothing.
    PollingLoop(SettingsStore* settings, Clock* clock, Scheduler* scheduler, SleepWakeMonitor* sleepWake,
        NetworkMonitor* network, Work work, QObject* parent = nullptr);
    /// Cancels the loop and the observers.
    ~PollingLoop() override;

    ConnectionStatus connectionStatus() const { return m_connectionStatus; }
    bool isDisplaySleeping() const { return m_isDisplaySleeping; }
    int consecutiveRateLimits() const { return m_consecutiveRateLimits; }
    std::optional<TimePoint> rateLimitedUntil() const { return m_rateLimitedUntil; }
    /// Whether the loop runs (between start() and stop()).
    bool isRunning() const { return m_loop.isActive(); }

    /// Sets the status from outside the loop (the connection test).
    void setConnectionStatus(const ConnectionStatus& status);

    /// (Re)starts the loop, polling at once unless asleep or backing off, and the sleep observers.
    void start();
    /// Stops the loop and the observers, leaving all state as it is.
    void stop();
    /// One complete poll with status and back-off handling; `done` runs when it ended (not when cancelled).
    /// While a poll runs, this joins it instead of sending every island's query a second time; cancelling
    /// the handle then only stops `done` from running.
    TaskHandle pollOnce(std::function<void()> done = {});
    /// Seconds the loop waits before its next poll: the back-off, else the interval, shorter with visitors,
    /// but never so short that the polls would spend more than the query budget.
    double nextPollDelaySeconds() const;
    /// The queries an hour polling sends at most with the current settings: at the shortest delay it
    /// waits (with visitors, or without when that is shorter), within the budget.
    int queriesPerHour() const { return m_queriesPerHour; }
    /// The queries an hour the program allows itself now; lower after the service refused some.
    int queryBudgetPerHour() const { return m_budget.queriesPerHour(); }
    /// Subscribes to the sleep and wake notifications once; stop() ends the subscription.
    void startSleepObserversIfNeeded();

Q_SIGNALS:
    void connectionStatusChanged();
    void isDisplaySleepingChanged();
    void consecutiveRateLimitsChanged();
    void rateLimitedUntilChanged();
    /// queriesPerHour() or queryBudgetPerHour() changed.
    void queryPaceChanged();

private:
    /// One party waiting for the end of a poll: `done` runs then, unless `owner` was cancelled before.
    struct Waiter
    {
        TaskHandle owner;
        std::function<void()> done;
    };
    /// The poll under way and everyone waiting for its end.
    struct InFlight
    {
        TaskHandle task;
        std::vector<Waiter> waiters;
    };

    /// Runs the waiter when the poll under way ends, starting one when none is.
    void joinPoll(Waiter waiter);
    /// Cancels the poll under way; its waiters are handed back, none of them runs.
    std::vector<Waiter> cancelPoll();
    void runPoll(const TaskHandle& task, std::function<void()> done);
    void handlePollFailure(const FetchError& error);
    /// Seconds between polls without the budget: the interval, shorter (or longer) with visitors.
    double intervalDelaySeconds(bool withVisitors) const;
    /// Recomputes queriesPerHour() and says so when it changed.
    void refreshQueryPace();
    void runLoopStep(const TaskHandle& loop);
    void loopSleep(const TaskHandle& loop, double seconds);
    void handleSystemSleep();
    void handleSystemWake();
    void handleNetworkBack();

    SettingsStore* m_settings;
    Clock* m_clock;
    Scheduler* m_scheduler;
    SleepWakeMonitor* m_sleepWake;
    NetworkMonitor* m_network;
    Work m_work;
    Logger m_logger;

    ConnectionStatus m_connectionStatus = ConnectionStatus::unconfigured();
    bool m_isDisplaySleeping = false;
    int m_consecutiveRateLimits = 0;
    std::optional<TimePoint> m_rateLimitedUntil;
    QueryBudget m_budget;
    int m_queriesPerHour = 0;
    int m_shownBudget = QueryBudget::defaultQueriesPerHour;
    std::shared_ptr<InFlight> m_inFlight;
    /// Set by a wake-up that found the network down; the network's return then polls.
    bool m_waitingForNetwork = false;
    TaskHandle m_loop;
    TaskHandle m_sleepObserver;
    TaskHandle m_wakeObserver;
};

} // namespace tidewick
