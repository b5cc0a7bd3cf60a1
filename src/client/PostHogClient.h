#pragma once

// The central live model the panel, the menu and the settings window bind to: the connection status,
// the live list of new events, the visitors of the last five minutes and the notch panel's state. Its
// work is done by the parts it owns (the polling loop, the live feed, the presence state machine, the
// queries and the project discovery); this class gathers their observable state in one place. One
// instance lives as long as the program; everything runs on the main thread.

#include "client/ConnectionTestResult.h"
#include "client/EventsFetcher.h"
#include "client/IslandHealth.h"
#include "client/IslandLedger.h"
#include "client/LiveFeed.h"
#include "client/PollingLoop.h"
#include "client/PostHogClientError.h"
#include "client/PresenceMachine.h"
#include "client/ProjectDiscovery.h"
#include "core/ConnectionStatus.h"
#include "core/NotchState.h"
#include "core/PostHogEvent.h"
#include "core/Result.h"
#include "core/TimePoint.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tidewick {

class Clock;
class HttpSession;
class NetworkMonitor;
class Scheduler;
class SettingsStore;
class SleepWakeMonitor;

class PostHogClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(tidewick::ConnectionStatus connectionStatus READ connectionStatus NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool isDisplaySleeping READ isDisplaySleeping NOTIFY isDisplaySleepingChanged)
    Q_PROPERTY(int consecutiveRateLimits READ consecutiveRateLimits NOTIFY consecutiveRateLimitsChanged)
    Q_PROPERTY(std::optional<tidewick::TimePoint> rateLimitedUntil READ rateLimitedUntil NOTIFY rateLimitedUntilChanged)
    Q_PROPERTY(QList<tidewick::PostHogEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QSet<QString> seenEventIDs READ seenEventIDs NOTIFY seenEventIDsChanged)
    Q_PROPERTY(QStringList seenOrder READ seenOrder NOTIFY seenOrderChanged)
    Q_PROPERTY(int pulseToken READ pulseToken NOTIFY pulseTokenChanged)
    Q_PROPERTY(tidewick::NotchState notchState READ notchState NOTIFY notchStateChanged)
    Q_PROPERTY(int activeUserCount READ activeUserCount NOTIFY activeUserCountChanged)
    Q_PROPERTY(QHash<QString, int> islandVisitorCounts READ islandVisitorCounts NOTIFY islandVisitorCountsChanged)
    Q_PROPERTY(QHash<QString, tidewick::IslandHealth> islandHealth READ islandHealth NOTIFY islandHealthChanged)
    Q_PROPERTY(bool isPreviewPinned READ isPreviewPinned NOTIFY isPreviewPinnedChanged)
    Q_PROPERTY(bool isArrivalAttentionActive READ isArrivalAttentionActive NOTIFY isArrivalAttentionActiveChanged)
    Q_PROPERTY(bool isPointerInsideNotch READ isPointerInsideNotch WRITE setPointerInsideNotch NOTIFY
            isPointerInsideNotchChanged)
    Q_PROPERTY(bool isPanelHidden READ isPanelHidden NOTIFY panelHidingChanged)

public:
    using EventsResult = EventsFetcher::EventsResult;
    using ProjectsResult = ProjectDiscovery::ProjectsResult;
    using ConnectionTestOutcome = Result<ConnectionTestResult, PostHogClientError>;

    /// Keeps the references (all must outlive the client; `sleepWake` and `network` may be null) and
    /// starts nothing.
    PostHogClient(SettingsStore* settings, HttpSession* session, Clock* clock, Scheduler* scheduler,
        SleepWakeMonitor* sleepWake, NetworkMonitor* network = nullptr, QObject* parent = nullptr);
    /// Cancels every task, so nothing of the client runs after it is gone.
    ~PostHogClient() override;

    // Polling and connection status.

    /// The connection state the menu, the settings window and the panel show.
    ConnectionStatus connectionStatus() const { return m_loop.connectionStatus(); }
    /// Whether a sleep notification came and no wake notification since.
    bool isDisplaySleeping() const { return m_loop.isDisplaySleeping(); }
    /// HTTP 429 poll failures since the last successful poll.
    int consecutiveRateLimits() const { return m_loop.consecutiveRateLimits(); }
    /// The end of the current back-off; cleared only by a successful poll.
    std::optional<TimePoint> rateLimitedUntil() const { return m_loop.rateLimitedUntil(); }
    /// The queries an hour polling sends at most with the current settings, within the query budget.
    int queriesPerHour() const { return m_loop.queriesPerHour(); }
    /// The queries an hour the program allows itself on the key now (QueryBudget).
    int queryBudgetPerHour() const { return m_loop.queryBudgetPerHour(); }
    /// Whether the polling loop runs (from startPolling() to stopPolling()).
    bool isPolling() const { return m_loop.isRunning(); }

    /// (Re)starts the polling loop, polling at once unless asleep or backing off, and the sleep observers.
    void startPolling();
    /// Stops the loop, the observers and every timer of the client, leaving all state as it is.
    void stopPolling();
    /// One complete poll with status and back-off handling; `done` runs when it ended (not when cancelled).
    TaskHandle pollOnce(std::function<void()> done = {});
    /// Seconds the loop waits before its next poll: the back-off, else the interval, shorter with visitors.
    double nextPollDelaySeconds() const { return m_loop.nextPollDelaySeconds(); }
    /// Queries all enabled islands in parallel and merges their events newest first, or reports the
    /// first failure when no island returned any event.
    TaskHandle fetchAllEnabledApps(std::function<void(EventsResult)> done);
    /// Queries one island's non-bot events of the last five minutes; `apiKey` as stored (it is trimmed here).
    TaskHandle fetchRecentEvents(const PostHogInstance& instance, const MonitoredApp& app, const QString& apiKey,
        const QSet<QString>& ignoredEvents, std::function<void(EventsResult)> done);
    /// Subscribes to the sleep and wake notifications once; stopPolling() ends the subscription.
    void startSleepObserversIfNeeded() { m_loop.startSleepObserversIfNeeded(); }

    // The live list.

    /// The kept events, newest first, at most 25.
    QList<PostHogEvent> events() const { return m_feed.events(); }
    /// The ids of the last 400 delivered events.
    QSet<QString> seenEventIDs() const { return m_feed.seenEventIDs(); }
    /// The same ids, oldest first.
    QStringList seenOrder() const { return m_feed.seenOrder(); }
    /// Counts the ingests that brought new events; the panel pulses when it changes.
    int pulseToken() const { return m_feed.pulseToken(); }
    /// Merges a fetched batch (newest first) into the live list and moves the panel accordingly; public so
    /// that a demo or a benchmark can feed batches without a service.
    void ingest(const QList<PostHogEvent>& fetchedEvents, bool isSimulated);
    /// Feeds events made up on this machine (simulated ones) through the ingest. Without a configured
    /// island the connection status becomes the simulation, which the polling loop leaves in place.
    void ingestSimulated(const QList<PostHogEvent>& events);

    // Presence and the notch panel.

    /// The presentation state of the panel; changed only through setNotchState().
    NotchState notchState() const { return m_presence.notchState(); }
    /// The visitors active in the last five minutes on the enabled islands, as the service counts them.
    int activeUserCount() const { return m_presence.activeUserCount(); }
    /// The same per island id (islands without anyone active are left out); the figures on the stage
    /// come from the events, so an island's count may be larger than its figures.
    QHash<QString, int> islandVisitorCounts() const { return m_ledger.islandCounts(); }
    /// How each enabled island's last poll went, by island id.
    QHash<QString, IslandHealth> islandHealth() const { return m_ledger.health(); }
    /// Whether an explicit command expanded the panel, so it does not collapse on its own.
    bool isPreviewPinned() const { return m_presence.isPreviewPinned(); }
    /// Whether the arrival cue is showing.
    bool isArrivalAttentionActive() const { return m_presence.isArrivalAttentionActive(); }
    /// Whether the pointer is over the panel's shape.
    bool isPointerInsideNotch() const { return m_presence.isPointerInsideNotch(); }
    /// Written by the notch view on hover; every assignment, changed or not, runs the hover rules.
    void setPointerInsideNotch(bool inside) { m_presence.setPointerInsideNotch(inside); }

    /// The events of the last 300 seconds, in list order; computed on every call.
    QList<PostHogEvent> activeEvents() const;
    /// The newest active event, else the newest kept event, else none.
    std::optional<PostHogEvent> latestEvent() const;
    /// Brings activeUserCount up to date with the current list and time.
    void recomputeActiveUsers() { m_presence.recomputeActiveUsers(); }
    /// The only way the panel state changes; notchStateChanged follows every real change, once, with
    /// the new value already in place.
    void setNotchState(NotchState state) { m_presence.setNotchState(state); }
    /// (Re)starts the loop that takes a compact panel back to idle once nobody is active.
    void schedulePresenceCheck() { m_presence.schedulePresenceCheck(); }
    /// Shows the arrival cue for six seconds, restarting the six seconds if it already shows.
    void triggerArrivalAttention() { m_presence.triggerArrivalAttention(); }
    /// The menu command: pin and expand, or unpin and collapse.
    void togglePreview() { m_presence.togglePreview(); }
    /// A click on the panel: idle → compact → expanded (pinned) → compact.
    void toggleExpandedFromNotch() { m_presence.toggleExpandedFromNotch(); }
    /// A click outside the panel or Escape: collapses an expanded panel.
    void collapseFromOutsideInteraction() { m_presence.collapseFromOutsideInteraction(); }
    /// The hide button: unpins, stops every panel timer and hides the panel.
    void collapseToIdle() { m_presence.collapseToIdle(); }
    /// Whether the person hid the panel for a time or until quiet, and that still holds.
    bool isPanelHidden() const { return m_presence.isPanelHidden(); }
    /// Which of the two the person chose, while it holds.
    std::optional<HideChoice> panelHiding() const { return m_presence.panelHiding(); }
    /// When a hiding for 30 minutes ends; empty for any other.
    std::optional<TimePoint> panelHiddenUntil() const { return m_presence.panelHiddenUntil(); }
    /// "Hide for 30 minutes" or "Hide until quiet": the panel stays hidden through polls and arrivals
    /// until the half hour has passed, or until nobody is active any more.
    void hidePanel(HideChoice choice) { m_presence.hidePanel(choice); }
    /// Ends a hiding early; the panel shows again if anyone is active.
    void showPanel() { m_presence.showPanel(); }

    // Discovery and connection test.

    /// Lists the projects the API key can see, every page up to ProjectDiscovery::mostPages; `done` gets
    /// them or the error.
    /// `done` may run before this returns when nothing needs to be sent.
    TaskHandle discoverProjects(std::function<void(ProjectsResult)> done);
    /// One poll of the configured islands on demand: sets the status, ingests, and reports how many
    /// islands and events it found. `done` may run before this returns when nothing needs to be sent.
    TaskHandle testConnection(std::function<void(ConnectionTestOutcome)> done);

Q_SIGNALS:
    // Each fires only when its property's value really changed.
    void connectionStatusChanged();
    void isDisplaySleepingChanged();
    void consecutiveRateLimitsChanged();
    void rateLimitedUntilChanged();
    void queryPaceChanged();
    void eventsChanged();
    void seenEventIDsChanged();
    void seenOrderChanged();
    void pulseTokenChanged();
    void notchStateChanged();
    void activeUserCountChanged();
    void islandVisitorCountsChanged();
    void islandHealthChanged();
    void isPreviewPinnedChanged();
    void isArrivalAttentionActiveChanged();
    void isPointerInsideNotchChanged();
    /// A hiding began or ended, or another took its place (another choice, or a later end).
    void panelHidingChanged();

private:
    /// The status of a poll that succeeded now, with the islands that failed in it.
    ConnectionStatus connectedStatus() const;

    SettingsStore* m_settings;
    Clock* m_clock;
    LiveFeed m_feed;
    IslandLedger m_ledger;
    PresenceMachine m_presence;
    EventsFetcher m_fetcher;
    ProjectDiscovery m_discovery;
    PollingLoop m_loop;
};

} // namespace tidewick
