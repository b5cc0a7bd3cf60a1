// The polling half of PostHogClient: the live-events request of one island, the parallel fetch of all
// islands, one poll with its status and back-off, the loop, and the pause while the machine sleeps.

#include "client/PostHogClient.h"

#include "client/HogQLQuery.h"
#include "client/HogQLResponse.h"
#include "client/ReplyReading.h"
#include "platform/Clock.h"
#include "platform/HttpSession.h"
#include "platform/Scheduler.h"
#include "platform/SleepWakeMonitor.h"
#include "settings/SettingsStore.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tidewick {

namespace {

constexpr double shortestLoopSleepSeconds = 5.0;
// Lower bound for the interval from the settings: a setting of 5 still counts as 15.
constexpr double shortestPollIntervalSeconds = 15.0;
constexpr double shortestBusyDelaySeconds = 20.0;
constexpr double busyDelayFactor = 0.6;
// Upper bound of a back-off, applied after the wait the service asked for has been multiplied.
constexpr double longestBackOffSeconds = 300.0;
constexpr int largestBackOffFactor = 4;

/// The loop's wait while a back-off runs: whole seconds rounded up, never under five.
double backOffSleepSeconds(TimePoint now, TimePoint until)
{
    // Rounding up keeps the loop from waking just before the limit ends and having to wait again.
    // 12.3 seconds left give 13, and 2 seconds left give 5.
    return std::max(std::ceil(secondsBetween(now, until)), shortestLoopSleepSeconds);
}

// The sort is stable, so events with equal timestamps keep the order in which they were gathered.
void sortNewestFirst(QList<PostHogEvent>& events)
{
    std::stable_sort(events.begin(), events.end(),
        [](const PostHogEvent& a, const PostHogEvent& b) { return a.timestamp > b.timestamp; });
}

} // namespace

// Wraps fetchRecentEventsInto with a task of its own. The "Into" functions work under a handle
// made by the caller and leave it to the caller's callback to finish that handle.
TaskHandle PostHogClient::fetchRecentEvents(PostHogHost host, const MonitoredApp& app, const QString& apiKey,
    const QSet<QString>& ignoredEvents, std::function<void(EventsResult)> done)
{
    const TaskHandle task = TaskHandle::create();
    fetchRecentEventsInto(task, host, app, apiKey, ignoredEvents, [task, done = std::move(done)](EventsResult r) {
        task.finish();
        if (done)
            done(std::move(r));
    });
    return task;
}

// Missing settings or an unusable URL call `done` at once, before this function returns; otherwise
// it is called from the reply handler. Callers must have their state ready for both.
void PostHogClient::fetchRecentEventsInto(const TaskHandle& task, PostHogHost host, const MonitoredApp& app,
    const QString& apiKey, const QSet<QString>& ignoredEvents, std::function<void(EventsResult)> done)
{
    const QString projectId = app.projectId.trimmed();
    const QString key = apiKey.trimmed();
    if (projectId.isEmpty() || key.isEmpty()) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::missingConfiguration())));
        return;
    }
    const std::optional<QUrl> url = liveEventsURL(host, projectId);
    if (!url) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::invalidURL())));
        return;
    }

    QNetworkRequest request(*url);
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    QNetworkReply* reply = m_session->send(request, "POST", encodeLiveEventsBody(app));

    // The app, the project id and the ignored names are captured by value, because the reply
    // arrives after the caller's references may be gone.
    awaitReply(
        task, reply, [this, app, projectId, ignoredEvents, done = std::move(done)](const ReceivedReply& received) {
            // Unlike discoverProjects, this keeps the transport failure and its network code as a
            // separate kind of FetchError.
            if (received.transportFailed) {
                done(EventsResult::failure(
                    FetchError::transport(received.networkErrorCode, received.transportDescription)));
                return;
            }
            if (const auto error
                = queryReplyError(received.hasHttpStatus, received.statusCode, received.retryAfter, received.body)) {
                done(EventsResult::failure(FetchError::client(*error)));
                return;
            }
            const auto rows = decodeHogQLResults(received.body);
            if (!rows.ok()) {
                done(EventsResult::failure(FetchError::client(PostHogClientError::decodingError(rows.error()))));
                return;
            }
            // One reading of the clock serves the whole batch, so all rows are converted against
            // the same moment. Rows for which eventFromRow gives nothing are left out, so a
            // success can hold an empty list.
            const TimePoint now = m_clock->now();
            QList<PostHogEvent> fetched;
            fetched.reserve(rows.value().size());
            for (const auto& row : rows.value())
                if (auto event = eventFromRow(row, app, projectId, ignoredEvents, now))
                    fetched.append(std::move(*event));
            done(EventsResult::success(std::move(fetched)));
        });
}

TaskHandle PostHogClient::fetchAllEnabledApps(std::function<void(EventsResult)> done)
{
    const TaskHandle task = TaskHandle::create();
    fetchAllInto(task, [task, done = std::move(done)](EventsResult r) {
        task.finish();
        if (done)
            done(std::move(r));
    });
    return task;
}

// Reads the settings once, starts one request per enabled app without waiting between them, and
// calls `done` when the last one has reported. Later changes to the settings do not affect
// requests already started.
void PostHogClient::fetchAllInto(const TaskHandle& task, std::function<void(EventsResult)> done)
{
    const QList<MonitoredApp> apps = m_settings->enabledApps();
    const PostHogHost host = m_settings->host();
    const QString apiKey = m_settings->apiKey();
    const QSet<QString> ignored = m_settings->ignoredEventNames();
    // The check for an empty app list is needed: with no apps the loop below would start nothing,
    // and `done` would never be called.
    if (apps.isEmpty() || apiKey.trimmed().isEmpty()) {
        done(EventsResult::failure(FetchError::client(PostHogClientError::missingConfiguration())));
        return;
    }

    struct Gathering
    {
        qsizetype remaining;
        QList<PostHogEvent> merged;
        std::optional<FetchError> firstError;
        std::function<void(EventsResult)> done;
    };
    // The count starts at the full number of apps rather than growing with each request, because a
    // child can fail before the next one is started. Counting up would reach zero early and call
    // `done` more than once.
    auto gathering = std::make_shared<Gathering>(Gathering {apps.size(), {}, std::nullopt, std::move(done)});

    for (const MonitoredApp& app : apps) {
        const TaskHandle child = TaskHandle::create();
        // Adopted before the fetch starts, since the fetch may call back before it returns.
        task.adopt(child);
        fetchRecentEventsInto(child, host, app, apiKey, ignored, [gathering](EventsResult result) {
            // Results arrive in the order the islands answer; that order breaks timestamp ties below.
            if (result.ok())
                gathering->merged.append(result.value());
            else if (!gathering->firstError)
                gathering->firstError = result.error();
            // With three apps the count goes 2, 1, 0, and only the last answer continues past this
            // line.
            if (--gathering->remaining > 0)
                return;
            // One island's empty success must not hide another island's failure.
            if (gathering->merged.isEmpty() && gathering->firstError) {
                gathering->done(EventsResult::failure(*gathering->firstError));
                return;
            }
            // Events win over errors: if one app returns four events and another fails, the result
            // is a success with four events and the error is dropped. If all apps succeed with
            // nothing, the result is an empty success.
            sortNewestFirst(gathering->merged);
            gathering->done(EventsResult::success(std::move(gathering->merged)));
        });
    }
}

TaskHandle PostHogClient::pollOnce(std::function<void()> done)
{
    const TaskHandle task = TaskHandle::create();
    runPoll(task, [task, done = std::move(done)] {
        task.finish();
        if (done)
            done();
    });
    return task;
}

void PostHogClient::runPoll(const TaskHandle& task, std::function<void()> done)
{
    if (!m_settings->isConfigured()) {
        setConnectionStatus(ConnectionStatus::unconfigured());
        done();
        return;
    }
    // Only the first poll after being unconfigured shows "connecting". Later polls keep the
    // previous status until their result is in, so the display does not flicker.
    if (m_connectionStatus.kind() == ConnectionStatus::Kind::unconfigured)
        setConnectionStatus(ConnectionStatus::connecting());

    fetchAllInto(task, [this, done = std::move(done)](EventsResult result) {
        if (result.ok()) {
            // A success clears the back-off completely, so the next 429 starts again at factor 1.
            setConsecutiveRateLimits(0);
            setRateLimitedUntil(std::nullopt);
            setConnectionStatus(ConnectionStatus::connected(m_clock->now()));
            ingest(result.value(), false);
        } else {
            handlePollFailure(result.error());
        }
        // Called after success and failure alike, because runLoopStep schedules its next wait from
        // this callback.
        done();
    });
}

void PostHogClient::handlePollFailure(const FetchError& error)
{
    // A cancelled poll says nothing about the service, so the status and the back-off stay as they
    // are.
    if (error.kind() == FetchError::Kind::cancelled)
        return;
    const std::optional<PostHogClientError> clientError = error.clientError();
    if (clientError && clientError->kind() == PostHogClientError::Kind::rateLimited) {
        const int n = m_consecutiveRateLimits + 1;
        setConsecutiveRateLimits(n);
        // The factor is 1, 2, then 4 from the third 429 in a row. A requested wait of 100 seconds
        // gives 100, 200, and then 300, as 400 is capped. Testing n first also keeps the shift
        // small however long the run of 429s gets.
        const int factor = n >= 3 ? largestBackOffFactor : 1 << (n - 1);
        const double backOff
            = std::min(static_cast<double>(factor) * clientError->retryAfterSeconds(), longestBackOffSeconds);
        const TimePoint until = m_clock->now() + secondsToDuration(backOff);
        setRateLimitedUntil(until);
        setConnectionStatus(ConnectionStatus::rateLimited(until));
        m_logger.error(QStringLiteral("PostHog 429 rate limited; backing off for %1s.")
                           .arg(static_cast<qint64>(std::trunc(backOff))));
        return;
    }
    // Other failures set no back-off and do not reset the count of 429s: a 429, a time-out and
    // another 429 make the second 429 use factor 2.
    const QString description = error.description();
    m_logger.error(QStringLiteral("PostHog poll failed: ") + description);
    setConnectionStatus(ConnectionStatus::error(description));
}

// A running back-off comes before everything else. Otherwise the wait depends on whether anyone is
// active: a base of 60 seconds gives 60 when nobody is there and 36 when someone is, while a base
// of 30 gives 20, since 18 is under the floor.
double PostHogClient::nextPollDelaySeconds() const
{
    const TimePoint now = m_clock->now();
    if (m_rateLimitedUntil && *m_rateLimitedUntil > now)
        return backOffSleepSeconds(now, *m_rateLimitedUntil);
    const double base = std::max(m_settings->pollingIntervalSeconds(), shortestPollIntervalSeconds);
    if (m_activeUserCount < 1)
        return base;
    return std::max(busyDelayFactor * base, shortestBusyDelaySeconds);
}

// Replaces a running loop with a new one, whose first step runs at once, before this function
// returns.
void PostHogClient::startPolling()
{
    startSleepObserversIfNeeded();
    // Without this the old loop would go on beside the new one and double the requests.
    cancelTask(m_pollingTask);
    const TaskHandle loop = TaskHandle::create();
    assignTask(m_pollingTask, loop, &PostHogClient::pollingTaskChanged);
    runLoopStep(loop);
}

// One turn of the loop: it either waits or polls and then waits. Every branch for an active loop
// must lead to loopSleep, or polling stops for good. Sleep is checked first, then the back-off,
// then the configuration.
void PostHogClient::runLoopStep(const TaskHandle& loop)
{
    if (!loop.isActive())
        return;
    if (m_isDisplaySleeping) {
        if (m_settings->isConfigured())
            setConnectionStatus(ConnectionStatus::pausedSleeping());
        // The loop keeps ticking while the display sleeps, but sends nothing.
        loopSleep(loop, sleepingRecheckSeconds);
        return;
    }
    const TimePoint now = m_clock->now();
    if (m_rateLimitedUntil && *m_rateLimitedUntil > now) {
        setConnectionStatus(ConnectionStatus::rateLimited(*m_rateLimitedUntil));
        loopSleep(loop, backOffSleepSeconds(now, *m_rateLimitedUntil));
        return;
    }
    if (!m_settings->isConfigured()) {
        // A simulated status is left standing, so a demonstration without a key is not
        // overwritten.
        if (m_connectionStatus.kind() != ConnectionStatus::Kind::simulated)
            setConnectionStatus(ConnectionStatus::unconfigured());
        loopSleep(loop, nextPollDelaySeconds());
        return;
    }
    const TaskHandle poll = TaskHandle::create();
    loop.adopt(poll);
    runPoll(poll, [this, loop, poll] {
        poll.finish();
        // The loop may have been cancelled while the requests ran, so it is checked again. The
        // wait starts only when the poll has ended, so polls of one loop never overlap.
        if (loop.isActive())
            loopSleep(loop, nextPollDelaySeconds());
    });
}

void PostHogClient::loopSleep(const TaskHandle& loop, double seconds)
{
    // The scheduled step can outlive the client; the guarded pointer turns it into a no-op then.
    const QPointer<PostHogClient> self(this);
    loop.adopt(m_scheduler->schedule(seconds, [self, loop] {
        if (self)
            self->runLoopStep(loop);
    }));
}

// Besides the loop this ends the sleep subscriptions and the panel's timers. The notch state, the
// pin and the sleeping flag are not touched.
void PostHogClient::stopPolling()
{
    cancelAndClearTask(m_pollingTask, &PostHogClient::pollingTaskChanged);
    cancelAndClearTask(m_sleepObserverTask, &PostHogClient::sleepObserverTaskChanged);
    cancelAndClearTask(m_wakeObserverTask, &PostHogClient::wakeObserverTaskChanged);
    cancelAndClearTask(m_cooldownTask, &PostHogClient::cooldownTaskChanged);
    cancelAndClearTask(m_arrivalPeekTask, &PostHogClient::arrivalPeekTaskChanged);
    cancelAndClearTask(m_hoverExpandTask, &PostHogClient::hoverExpandTaskChanged);
    cancelAndClearTask(m_hoverCollapseTask, &PostHogClient::hoverCollapseTaskChanged);
}

void PostHogClient::startSleepObserversIfNeeded()
{
    // startPolling comes here on each start, including after a wake-up. Without this check the
    // signals would be connected again and the handlers would run several times.
    if (m_sleepObserverTask)
        return;
    const auto observe = [this](auto firstSignal, auto secondSignal, void (PostHogClient::*handler)()) {
        const TaskHandle task = TaskHandle::create();
        // Without a monitor a task is still returned, just with nothing connected to it.
        if (!m_sleepWake)
            return task;
        // This object as the context: the subscription ends by itself when the client goes away.
        const auto first = connect(m_sleepWake, firstSignal, this, handler);
        const auto second = connect(m_sleepWake, secondSignal, this, handler);
        task.onCancel([first, second] {
            QObject::disconnect(first);
            QObject::disconnect(second);
        });
        return task;
    };
    assignTask(m_sleepObserverTask,
        observe(
            &SleepWakeMonitor::screensDidSleep, &SleepWakeMonitor::systemWillSleep, &PostHogClient::handleSystemSleep),
        &PostHogClient::sleepObserverTaskChanged);
    assignTask(m_wakeObserverTask,
        observe(&SleepWakeMonitor::screensDidWake, &SleepWakeMonitor::systemDidWake, &PostHogClient::handleSystemWake),
        &PostHogClient::wakeObserverTaskChanged);
}

// The loop is not cancelled and a request under way may still finish; the loop sees the flag at
// its next step.
void PostHogClient::handleSystemSleep()
{
    setDisplaySleeping(true);
    if (m_settings->isConfigured())
        setConnectionStatus(ConnectionStatus::pausedSleeping());
    m_logger.info(QStringLiteral("Paused PostHog polling (display/system asleep)."));
}

void PostHogClient::handleSystemWake()
{
    // Screens and system each report the wake-up; clearing the flag first makes the second a no-op.
    if (!m_isDisplaySleeping)
        return;
    setDisplaySleeping(false);
    m_logger.info(QStringLiteral("Resumed PostHog polling (display/system awake)."));
    // A new loop polls right away instead of waiting out the sleeping recheck. A back-off that is
    // still running is respected, as the first step checks it.
    if (m_settings->isConfigured())
        startPolling();
}

} // namespace tidewick
