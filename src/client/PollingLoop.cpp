#include "client/PollingLoop.h"

#include "client/FailureMessage.h"

#include "platform/Clock.h"
#include "platform/NetworkMonitor.h"
#include "platform/Scheduler.h"
#include "platform/SleepWakeMonitor.h"
#include "settings/SettingsStore.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace tidewick {

namespace {

constexpr double shortestLoopSleepSeconds = 5.0;
constexpr double shortestPollIntervalSeconds = 15.0;
constexpr double shortestBusyDelaySeconds = 20.0;
constexpr double busyDelayFactor = 0.6;
constexpr double longestBackOffSeconds = 300.0;
constexpr int largestBackOffFactor = 4;

/// The loop's wait while a back-off runs: whole seconds rounded up, never under five.
double backOffSleepSeconds(TimePoint now, TimePoint until)
{
    return std::max(std::ceil(secondsBetween(now, until)), shortestLoopSleepSeconds);
}

} // namespace

PollingLoop::PollingLoop(SettingsStore* settings, Clock* clock, Scheduler* scheduler, SleepWakeMonitor* sleepWake,
    NetworkMonitor* network, Work work, QObject* parent)
    : ObservableModel(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_scheduler(scheduler)
    , m_sleepWake(sleepWake)
    , m_network(network)
    , m_work(std::move(work))
    , m_logger(QStringLiteral("PostHogClient"))
{
    connect(m_settings, &SettingsStore::pollingIntervalSecondsChanged, this, &PollingLoop::refreshQueryPace);
    connect(m_settings, &SettingsStore::appsChanged, this, &PollingLoop::refreshQueryPace);
    if (m_network)
        connect(m_network, &NetworkMonitor::cameOnline, this, &PollingLoop::handleNetworkBack);
    refreshQueryPace();
}

PollingLoop::~PollingLoop()
{
    stop();
}

void PollingLoop::setConnectionStatus(const ConnectionStatus& status)
{
    assign(m_connectionStatus, status, &PollingLoop::connectionStatusChanged);
}

TaskHandle PollingLoop::pollOnce(std::function<void()> done)
{
    const TaskHandle joined = TaskHandle::create();
    joinPoll(Waiter {joined, [joined, done = std::move(done)] {
                         joined.finish();
                         if (done)
                             done();
                     }});
    return joined;
}

void PollingLoop::joinPoll(Waiter waiter)
{
    // The service allows a few queries per project at once; a second poll of the same islands would
    // only spend them on answers the first one is about to bring.
    if (m_inFlight) {
        m_inFlight->waiters.push_back(std::move(waiter));
        return;
    }
    auto inFlight = std::make_shared<InFlight>();
    inFlight->task = TaskHandle::create();
    inFlight->waiters.push_back(std::move(waiter));
    m_inFlight = inFlight;
    runPoll(inFlight->task, [this, inFlight] {
        inFlight->task.finish();
        if (m_inFlight == inFlight)
            m_inFlight.reset();
        for (const Waiter& w : inFlight->waiters)
            if (w.owner.isActive())
                w.done();
    });
}

std::vector<PollingLoop::Waiter> PollingLoop::cancelPoll()
{
    if (!m_inFlight)
        return {};
    const std::shared_ptr<InFlight> inFlight = std::exchange(m_inFlight, nullptr);
    inFlight->task.cancel();
    return std::move(inFlight->waiters);
}

void PollingLoop::runPoll(const TaskHandle& task, std::function<void()> done)
{
    if (!m_settings->isConfigured()) {
        setConnectionStatus(ConnectionStatus::unconfigured());
        done();
        return;
    }
    if (m_connectionStatus.kind() == ConnectionStatus::Kind::unconfigured)
        setConnectionStatus(ConnectionStatus::connecting());

    m_work.fetchAll(task, [this, done = std::move(done)](EventsResult result) {
        if (result.ok()) {
            if (m_budget.recoverAfterSuccess(m_clock->now()))
                m_logger.info(QStringLiteral("No PostHog query refused for an hour; Tidewick now keeps under %1 "
                                             "queries an hour.")
                                  .arg(m_budget.queriesPerHour()));
            assign(m_consecutiveRateLimits, 0, &PollingLoop::consecutiveRateLimitsChanged);
            assign(m_rateLimitedUntil, std::optional<TimePoint>(), &PollingLoop::rateLimitedUntilChanged);
            setConnectionStatus(m_work.connectedStatus());
            m_work.ingest(result.value());
        } else {
            handlePollFailure(result.error());
        }
        refreshQueryPace();
        done();
    });
}

void PollingLoop::handlePollFailure(const FetchError& error)
{
    const std::optional<PostHogClientError> clientError = error.clientError();
    if (clientError && clientError->kind() == PostHogClientError::Kind::rateLimited) {
        const int n = m_consecutiveRateLimits + 1;
        assign(m_consecutiveRateLimits, n, &PollingLoop::consecutiveRateLimitsChanged);
        const int factor = n >= 3 ? largestBackOffFactor : 1 << (n - 1);
        // Never sooner than the service said it would take a query again; a wait past the longest window
        // it has is believed only up to that window.
        const double asked
            = std::min(static_cast<double>(clientError->retryAfterSeconds()), QueryBudget::longestRefusalSeconds);
        const double backOff = std::max(asked, std::min(factor * asked, longestBackOffSeconds));
        const TimePoint now = m_clock->now();
        const TimePoint until = now + secondsToDuration(backOff);
        // One refusal and the back-offs that follow it are one lesson: the budget falls once for them.
        if (n == 1 && m_budget.lowerAfterRefusal(now))
            m_logger.error(QStringLiteral("PostHog refused a query; Tidewick now keeps under %1 queries an hour.")
                               .arg(m_budget.queriesPerHour()));
        assign(m_rateLimitedUntil, std::optional<TimePoint>(until), &PollingLoop::rateLimitedUntilChanged);
        setConnectionStatus(ConnectionStatus::rateLimited(until, m_budget.queriesPerHour()));
        m_logger.error(QStringLiteral("PostHog 429 rate limited; backing off for %1s.")
                           .arg(static_cast<qint64>(std::trunc(backOff))));
        return;
    }
    const QString description = error.description();
    m_logger.error(QStringLiteral("PostHog poll failed: ") + description);
    setConnectionStatus(ConnectionStatus::error(FailureMessage::of(error).message));
}

double PollingLoop::nextPollDelaySeconds() const
{
    const TimePoint now = m_clock->now();
    if (m_rateLimitedUntil && *m_rateLimitedUntil > now)
        return backOffSleepSeconds(now, *m_rateLimitedUntil);
    const double interval = intervalDelaySeconds(m_work.activeUserCount() >= 1);
    return std::max(interval, m_budget.shortestPollIntervalSeconds(m_work.queriesPerPoll()));
}

double PollingLoop::intervalDelaySeconds(bool withVisitors) const
{
    const double base = std::max(m_settings->pollingIntervalSeconds(), shortestPollIntervalSeconds);
    if (!withVisitors)
        return base;
    return std::max(busyDelayFactor * base, shortestBusyDelaySeconds);
}

void PollingLoop::refreshQueryPace()
{
    const int queries = m_work.queriesPerPoll();
    const double shortest = std::max(std::min(intervalDelaySeconds(false), intervalDelaySeconds(true)),
        m_budget.shortestPollIntervalSeconds(queries));
    const int perHour = queries > 0 ? static_cast<int>(std::lround(3600.0 * queries / shortest)) : 0;
    const bool budgetChanged = m_shownBudget != m_budget.queriesPerHour();
    m_shownBudget = m_budget.queriesPerHour();
    if (perHour == m_queriesPerHour && !budgetChanged)
        return;
    m_queriesPerHour = perHour;
    Q_EMIT queryPaceChanged();
}

void PollingLoop::start()
{
    startSleepObserversIfNeeded();
    m_loop.cancel();
    // A restart follows a change of settings or a wake-up: the poll under way asked with what no longer
    // holds, so it is sent again for whoever still waits for it (the old loop no longer does).
    for (Waiter& waiter : cancelPoll())
        if (waiter.owner.isActive())
            joinPoll(std::move(waiter));
    m_loop = TaskHandle::create();
    runLoopStep(m_loop);
}

void PollingLoop::runLoopStep(const TaskHandle& loop)
{
    if (!loop.isActive())
        return;
    if (m_sleepWake && m_sleepWake->isAskingScreenState()) {
        // Whether the screen was locked when the program started is still being asked: a locked one
        // must not see a poll.
        const auto answered = std::make_shared<QMetaObject::Connection>();
        *answered = connect(m_sleepWake, &SleepWakeMonitor::screenStateAnswered, this, [this, loop, answered] {
            QObject::disconnect(*answered);
            runLoopStep(loop);
        });
        loop.onCancel([answered] { QObject::disconnect(*answered); });
        return;
    }
    if (m_isDisplaySleeping) {
        if (m_settings->isConfigured())
            setConnectionStatus(ConnectionStatus::pausedSleeping());
        loopSleep(loop, sleepingRecheckSeconds);
        return;
    }
    const TimePoint now = m_clock->now();
    if (m_rateLimitedUntil && *m_rateLimitedUntil > now) {
        setConnectionStatus(ConnectionStatus::rateLimited(*m_rateLimitedUntil, m_budget.queriesPerHour()));
        loopSleep(loop, backOffSleepSeconds(now, *m_rateLimitedUntil));
        return;
    }
    if (!m_settings->isConfigured()) {
        if (m_connectionStatus.kind() != ConnectionStatus::Kind::simulated)
            setConnectionStatus(ConnectionStatus::unconfigured());
        loopSleep(loop, nextPollDelaySeconds());
        return;
    }
    joinPoll(Waiter {loop, [this, loop] { loopSleep(loop, nextPollDelaySeconds()); }});
}

void PollingLoop::loopSleep(const TaskHandle& loop, double seconds)
{
    const QPointer<PollingLoop> self(this);
    loop.adopt(m_scheduler->schedule(seconds, [self, loop] {
        if (self)
            self->runLoopStep(loop);
    }));
}

void PollingLoop::stop()
{
    cancelPoll();
    for (TaskHandle* task : {&m_loop, &m_sleepObserver, &m_wakeObserver}) {
        task->cancel();
        *task = TaskHandle();
    }
}

void PollingLoop::startSleepObserversIfNeeded()
{
    if (!m_sleepObserver.isEmpty())
        return;
    const auto observe = [this](auto firstSignal, auto secondSignal, void (PollingLoop::*handler)()) {
        const TaskHandle task = TaskHandle::create();
        if (!m_sleepWake)
            return task;
        // This object as the context: the subscription ends by itself when the loop goes away.
        const auto first = connect(m_sleepWake, firstSignal, this, handler);
        const auto second = connect(m_sleepWake, secondSignal, this, handler);
        task.onCancel([first, second] {
            QObject::disconnect(first);
            QObject::disconnect(second);
        });
        return task;
    };
    m_sleepObserver = observe(
        &SleepWakeMonitor::screensDidSleep, &SleepWakeMonitor::systemWillSleep, &PollingLoop::handleSystemSleep);
    m_wakeObserver
        = observe(&SleepWakeMonitor::screensDidWake, &SleepWakeMonitor::systemDidWake, &PollingLoop::handleSystemWake);
    // A screen already dark when the program starts sends no notification until it lights up again.
    if (m_sleepWake && m_sleepWake->areScreensAsleep() && !m_isDisplaySleeping)
        handleSystemSleep();
}

void PollingLoop::handleSystemSleep()
{
    assign(m_isDisplaySleeping, true, &PollingLoop::isDisplaySleepingChanged);
    if (m_settings->isConfigured())
        setConnectionStatus(ConnectionStatus::pausedSleeping());
    m_logger.info(QStringLiteral("Paused PostHog polling (display/system asleep)."));
}

void PollingLoop::handleSystemWake()
{
    // Screens and system each report the wake-up; clearing the flag first makes the second a no-op.
    if (!m_isDisplaySleeping)
        return;
    assign(m_isDisplaySleeping, false, &PollingLoop::isDisplaySleepingChanged);
    m_logger.info(QStringLiteral("Resumed PostHog polling (display/system awake)."));
    if (!m_settings->isConfigured())
        return;
    // Right after a resume the network is often still coming up: a poll now would fail and its error
    // stay for a whole interval. The loop waits instead, and the network's return polls at once.
    if (m_network && !m_network->isOnline()) {
        m_waitingForNetwork = true;
        m_loop.cancel();
        m_loop = TaskHandle::create();
        loopSleep(m_loop, nextPollDelaySeconds());
        return;
    }
    start();
}

void PollingLoop::handleNetworkBack()
{
    // Only a poll that failed, or one a wake-up held back, is worth sending early: a network that comes
    // and goes must not spend the query budget.
    const bool waited = std::exchange(m_waitingForNetwork, false);
    if (!waited && m_connectionStatus.kind() != ConnectionStatus::Kind::error)
        return;
    if (!isRunning() || m_isDisplaySleeping || !m_settings->isConfigured()
        || (m_rateLimitedUntil && *m_rateLimitedUntil > m_clock->now()))
        return;
    m_logger.info(QStringLiteral("The network is back; polling PostHog now."));
    start();
}

} // namespace tidewick
