/*
 * Binds the live feed, the island ledger, the presence state machine, the fetcher and the polling
 * loop into one object and re-emits their signals as its own. A poll starts in the loop, which
 * calls back into the fetcher and then hands the merged events to ingest(); that updates the
 * ledger and the feed and lets the presence machine react. Connection tests take the same ingest
 * path, but call the fetcher directly and set the loop's status themselves. Simulated batches
 * enter through ingestSimulated() and are dropped at the next real ingest.
 */
#include "client/PostHogClient.h"

#include "client/FailureMessage.h"

#include "platform/Clock.h"
#include "settings/SettingsStore.h"

#include <algorithm>

namespace tidewick {

// The callbacks given to m_presence and m_loop capture `this` and reach into sibling members, so
// the declaration order in the header matters: m_loop comes last, is built after everything it
// calls and is destroyed first.
PostHogClient::PostHogClient(SettingsStore* settings, HttpSession* session, Clock* clock, Scheduler* scheduler,
    SleepWakeMonitor* sleepWake, NetworkMonitor* network, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_presence(
          &m_feed, [this] { return m_ledger.recount(m_clock->now(), m_feed.events()); },
          [settings] { return settings->inactivityCooldownSeconds(); }, clock, scheduler)
    , m_fetcher(settings, session, clock, &m_ledger)
    , m_discovery(settings, session)
    , m_loop(settings, clock, scheduler, sleepWake, network,
          PollingLoop::Work {
              [this](const TaskHandle& task, EventsFetcher::Done done) {
                  m_fetcher.fetchAllEnabledApps(task, std::move(done));
              },
              [this](const QList<PostHogEvent>& events) { ingest(events, false); },
              [this] { return m_presence.activeUserCount(); },
              [this] { return connectedStatus(); },
              [this] {
                  // Takes the larger of two estimates: with 3 enabled islands and 5 queries in the
                  // last round it expects 5, while a last round of 0 still gives 3.
                  return std::max(static_cast<int>(m_settings->enabledApps().size()), m_fetcher.lastRoundQueries());
              },
          })
{
    connect(&m_loop, &PollingLoop::connectionStatusChanged, this, &PostHogClient::connectionStatusChanged);
    connect(&m_loop, &PollingLoop::isDisplaySleepingChanged, this, &PostHogClient::isDisplaySleepingChanged);
    connect(&m_loop, &PollingLoop::consecutiveRateLimitsChanged, this, &PostHogClient::consecutiveRateLimitsChanged);
    connect(&m_loop, &PollingLoop::rateLimitedUntilChanged, this, &PostHogClient::rateLimitedUntilChanged);
    connect(&m_loop, &PollingLoop::queryPaceChanged, this, &PostHogClient::queryPaceChanged);
    connect(&m_feed, &LiveFeed::eventsChanged, this, &PostHogClient::eventsChanged);
    connect(&m_feed, &LiveFeed::seenEventIDsChanged, this, &PostHogClient::seenEventIDsChanged);
    connect(&m_feed, &LiveFeed::seenOrderChanged, this, &PostHogClient::seenOrderChanged);
    connect(&m_feed, &LiveFeed::pulseTokenChanged, this, &PostHogClient::pulseTokenChanged);
    connect(&m_ledger, &IslandLedger::islandCountsChanged, this, &PostHogClient::islandVisitorCountsChanged);
    connect(&m_ledger, &IslandLedger::healthChanged, this, &PostHogClient::islandHealthChanged);
    connect(&m_presence, &PresenceMachine::notchStateChanged, this, &PostHogClient::notchStateChanged);
    connect(&m_presence, &PresenceMachine::activeUserCountChanged, this, &PostHogClient::activeUserCountChanged);
    connect(&m_presence, &PresenceMachine::isPreviewPinnedChanged, this, &PostHogClient::isPreviewPinnedChanged);
    connect(&m_presence, &PresenceMachine::isArrivalAttentionActiveChanged, this,
        &PostHogClient::isArrivalAttentionActiveChanged);
    connect(
        &m_presence, &PresenceMachine::isPointerInsideNotchChanged, this, &PostHogClient::isPointerInsideNotchChanged);
    connect(&m_presence, &PresenceMachine::panelHidingChanged, this, &PostHogClient::panelHidingChanged);
}

PostHogClient::~PostHogClient()
{
    // Runs while all members still exist, so the loop and the presence timers stop before the
    // parts their callbacks use are destroyed.
    stopPolling();
}

void PostHogClient::startPolling()
{
    m_loop.start();
}

void PostHogClient::stopPolling()
{
    m_loop.stop();
    m_presence.stopTimers();
}

TaskHandle PostHogClient::pollOnce(std::function<void()> done)
{
    return m_loop.pollOnce(std::move(done));
}

TaskHandle PostHogClient::fetchAllEnabledApps(std::function<void(EventsResult)> done)
{
    const TaskHandle task = TaskHandle::create();
    // The result goes only to the caller; nothing is ingested and the connection status stays
    // untouched. The task is finished before `done` runs, so `done` already sees a finished
    // handle.
    m_fetcher.fetchAllEnabledApps(task, [task, done = std::move(done)](EventsResult r) {
        task.finish();
        if (done)
            done(std::move(r));
    });
    return task;
}

TaskHandle PostHogClient::fetchRecentEvents(const PostHogInstance& instance, const MonitoredApp& app,
    const QString& apiKey, const QSet<QString>& ignoredEvents, std::function<void(EventsResult)> done)
{
    const TaskHandle task = TaskHandle::create();
    m_fetcher.fetchRecentEvents(
        task, instance, app, apiKey, ignoredEvents, [task, done = std::move(done)](EventsResult r) {
            task.finish();
            if (done)
                done(std::move(r));
        });
    return task;
}

// The order matters. Simulated events leave before the recount, which is handed the feed's events.
// The previous count is then read before the new answers and events go in, so handleIngest() gets
// the level from just before this batch along with the number of fresh events.
void PostHogClient::ingest(const QList<PostHogEvent>& fetchedEvents, bool isSimulated)
{
    if (!isSimulated)
        m_feed.dropSimulated();
    m_presence.recomputeActiveUsers();
    const int previousCount = m_presence.activeUserCount();
    m_ledger.commitAnswers();
    const qsizetype freshCount = m_feed.merge(fetchedEvents);
    m_presence.handleIngest(previousCount, freshCount, isSimulated);
}

void PostHogClient::ingestSimulated(const QList<PostHogEvent>& events)
{
    // With a configured island the status keeps describing the real connection.
    if (!m_settings->isConfigured())
        m_loop.setConnectionStatus(ConnectionStatus::simulated());
    ingest(events, true);
}

QList<PostHogEvent> PostHogClient::activeEvents() const
{
    return m_feed.activeEvents(m_clock->now());
}

std::optional<PostHogEvent> PostHogClient::latestEvent() const
{
    const QList<PostHogEvent> active = activeEvents();
    if (!active.isEmpty())
        return active.first();
    // With nobody active the newest kept event still counts, so the result is empty only when the
    // feed is.
    if (!m_feed.events().isEmpty())
        return m_feed.events().first();
    return std::nullopt;
}

ConnectionStatus PostHogClient::connectedStatus() const
{
    // With 3 islands in the ledger's health and 1 failing, the status is still connected and
    // carries 1 of 3.
    return ConnectionStatus::connected(
        m_clock->now(), m_ledger.failingCount(), static_cast<int>(m_ledger.health().size()));
}

TaskHandle PostHogClient::discoverProjects(std::function<void(ProjectsResult)> done)
{
    return m_discovery.discoverProjects(std::move(done));
}

TaskHandle PostHogClient::testConnection(std::function<void(ConnectionTestOutcome)> done)
{
    const TaskHandle task = TaskHandle::create();
    // Every outcome of the test ends here, which finishes the task before reporting.
    const auto deliver = [task, done = std::move(done)](ConnectionTestOutcome outcome) {
        task.finish();
        if (done)
            done(std::move(outcome));
    };

    if (!m_settings->isConfigured()) {
        // `done` runs here before the caller has received the returned handle.
        deliver(ConnectionTestOutcome::failure(PostHogClientError::missingConfiguration()));
        return task;
    }
    // Counted before the request goes out, so a settings change while it runs does not alter the
    // reported number.
    const int appCount = static_cast<int>(m_settings->enabledApps().size());

    // Bypasses pollOnce(), so the test sends its own queries instead of joining a poll under way.
    m_fetcher.fetchAllEnabledApps(task, [this, appCount, deliver](EventsResult result) {
        if (result.ok()) {
            m_loop.setConnectionStatus(connectedStatus());
            ingest(result.value(), false);
            // activeUserCount() is read after the ingest; the second figure is therefore visitors
            // active now, not the number of events fetched.
            deliver(ConnectionTestOutcome::success(ConnectionTestResult {appCount, activeUserCount()}));
            return;
        }
        // The window shows one kind of error: a transport failure becomes a decoding error with its text.
        const FetchError& error = result.error();
        // The status message and the reported outcome both come from this one error, so they
        // cannot disagree.
        const PostHogClientError clientError = error.clientError().value_or(
            PostHogClientError::transportFailure(error.networkErrorCode(), error.description()));
        m_loop.setConnectionStatus(ConnectionStatus::error(FailureMessage::of(clientError).message));
        deliver(ConnectionTestOutcome::failure(clientError));
    });
    return task;
}

} // namespace tidewick
