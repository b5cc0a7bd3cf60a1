#pragma once

// The central live model: polls every enabled island of the PostHog service, keeps the short list of
// new events, counts the visitors of the last five minutes and drives the notch panel's state. One
// instance lives as long as the program; everything runs on the main thread.

#include "client/ConnectionTestResult.h"
#include "client/FetchError.h"
#include "client/PostHogClientError.h"
#include "core/ConnectionStatus.h"
#include "core/DiscoveredPostHogProject.h"
#include "core/MonitoredApp.h"
#include "core/NotchState.h"
#include "core/PostHogEvent.h"
#include "core/PostHogHost.h"
#include "core/Result.h"
#include "core/TimePoint.h"
#include "platform/Logger.h"
#include "platform/TaskHandle.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QNetworkReply;

namespace tidewick {

class Clock;
class HttpSession;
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
    Q_PROPERTY(std::optional<tidewick::TaskHandle> pollingTask READ pollingTask NOTIFY pollingTaskChanged)
    Q_PROPERTY(
        std::optional<tidewick::TaskHandle> sleepObserverTask READ sleepObserverTask NOTIFY sleepObserverTaskChanged)
    Q_PROPERTY(
        std::optional<tidewick::TaskHandle> wakeObserverTask READ wakeObserverTask NOTIFY wakeObserverTaskChanged)
    Q_PROPERTY(QList<tidewick::PostHogEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QSet<QString> seenEventIDs READ seenEventIDs NOTIFY seenEventIDsChanged)
    Q_PROPERTY(QStringList seenOrder READ seenOrder NOTIFY seenOrderChanged)
    Q_PROPERTY(int pulseToken READ pulseToken NOTIFY pulseTokenChanged)
    Q_PROPERTY(tidewick::NotchState notchState READ notchState NOTIFY notchStateChanged)
    Q_PROPERTY(int activeUserCount READ activeUserCount NOTIFY activeUserCountChanged)
    Q_PROPERTY(bool isPreviewPinned READ isPreviewPinned NOTIFY isPreviewPinnedChanged)
    Q_PROPERTY(bool isArrivalAttentionActive READ isArrivalAttentionActive NOTIFY isArrivalAttentionActiveChanged)
    Q_PROPERTY(bool isPointerInsideNotch READ isPointerInsideNotch WRITE setPointerInsideNotch NOTIFY
            isPointerInsideNotchChanged)
    Q_PROPERTY(std::optional<tidewick::TaskHandle> cooldownTask READ cooldownTask NOTIFY cooldownTaskChanged)
    Q_PROPERTY(std::optional<tidewick::TaskHandle> arrivalPeekTask READ arrivalPeekTask NOTIFY arrivalPeekTaskChanged)
    Q_PROPERTY(std::optional<tidewick::TaskHandle> hoverExpandTask READ hoverExpandTask NOTIFY hoverExpandTaskChanged)
    Q_PROPERTY(
        std::optional<tidewick::TaskHandle> hoverCollapseTask READ hoverCollapseTask NOTIFY hoverCollapseTaskChanged)

public:
    using OptionalTimePoint = std::optional<TimePoint>;
    using OptionalTask = std::optional<TaskHandle>;
    using EventsResult = Result<QList<PostHogEvent>, FetchError>;
    using ProjectsResult = Result<QList<DiscoveredPostHogProject>, PostHogClientError>;
    using ConnectionTestOutcome = Result<ConnectionTestResult, PostHogClientError>;

    static constexpr double activityWindowSeconds = 300.0;
    static constexpr double hoverExpandDelaySeconds = 0.2;
    static constexpr double hoverCollapseDelaySeconds = 0.4;
    static constexpr double arrivalCueSeconds = 6.0;
    static constexpr double presenceRecheckSeconds = 15.0;
    static constexpr double sleepingRecheckSeconds = 15.0;
    static constexpr int maxLiveEvents = 25;
    static constexpr int seenWindowSize = 400;

    /// Keeps the references (all must outlive the client; `sleepWake` may be null) and starts nothing.
    PostHogClient(SettingsStore* settings, HttpSession* session, Clock* clock, Scheduler* scheduler,
        SleepWakeMonitor* sleepWake, QObject* parent = nullptr);
    /// Cancels every task, so nothing of the client runs after it is gone.
    ~PostHogClient() override;

    // Polling and connection status.

    /// The connection state the menu, the settings window and the panel show.
    ConnectionStatus connectionStatus() const { return m_connectionStatus; }
    /// Whether a sleep notification came and no wake notification since.
    bool isDisplaySleeping() const { return m_isDisplaySleeping; }
    /// HTTP 429 poll failures since the last successful poll.
    int consecutiveRateLimits() const { return m_consecutiveRateLimits; }
    /// The end of the current back-off; cleared only by a successful poll.
    OptionalTimePoint rateLimitedUntil() const { return m_rateLimitedUntil; }
    /// The running polling loop.
    OptionalTask pollingTask() const { return m_pollingTask; }
    /// The subscription to the sleep notifications.
    OptionalTask sleepObserverTask() const { return m_sleepObserverTask; }
    /// The subscription to the wake notifications.
    OptionalTask wakeObserverTask() const { return m_wakeObserverTask; }

    /// (Re)starts the polling loop, polling at once unless asleep or backing off, and the sleep observers.
    void startPolling();
    /// Stops the loop, the observers and every timer of the client, leaving all state as it is.
    void stopPolling();
    /// One complete poll with status and back-off handling; `done` runs when it ended (not when cancelled).
    TaskHandle pollOnce(std::function<void()> done = {});
    /// Seconds the loop waits before its next poll: the back-off, else the interval, shorter with visitors.
    double nextPollDelaySeconds() const;
    /// Queries all enabled islands in parallel and merges their events newest first, or reports the
    /// first failure when no island returned any event.
    TaskHandle fetchAllEnabledApps(std::function<void(EventsResult)> done);
    /// Queries one island's non-bot events of the last five minutes; `apiKey` as stored (it is trimmed here).
    TaskHandle fetchRecentEvents(PostHogHost host, const MonitoredApp& app, const QString& apiKey,
        const QSet<QString>& ignoredEvents, std::function<void(EventsResult)> done);
    /// Subscribes to the sleep and wake notifications once; stopPolling() ends the subscription.
    void startSleepObserversIfNeeded();

    // The live list.

    /// The kept events, newest first, at most 25.
    QList<PostHogEvent> events() const { return m_events; }
    /// The ids of the last 400 delivered events.
    QSet<QString> seenEventIDs() const { return m_seenEventIDs; }
    /// The same ids, oldest first.
    QStringList seenOrder() const { return m_seenOrder; }
    /// Counts the ingests that brought new events; the panel pulses when it changes.
    int pulseToken() const { return m_pulseToken; }
    /// Merges a fetched batch (newest first) into the live list and moves the panel accordingly; public so
    /// that a demo or a benchmark can feed batches without a service.
    void ingest(const QList<PostHogEvent>& fetchedEvents, bool isSimulated);

    // Presence and the notch panel.

    /// The presentation state of the panel; changed only through setNotchState().
    NotchState notchState() const { return m_notchState; }
    /// Distinct visitors among the active events.
    int activeUserCount() const { return m_activeUserCount; }
    /// Whether an explicit command expanded the panel, so it does not collapse on its own.
    bool isPreviewPinned() const { return m_isPreviewPinned; }
    /// Whether the arrival cue is showing.
    bool isArrivalAttentionActive() const { return m_isArrivalAttentionActive; }
    /// Whether the pointer is over the panel's shape.
    bool isPointerInsideNotch() const { return m_isPointerInsideNotch; }
    /// Written by the notch view on hover; every assignment, changed or not, runs the hover rules.
    void setPointerInsideNotch(bool inside);
    /// The presence re-check loop.
    OptionalTask cooldownTask() const { return m_cooldownTask; }
    /// The timer that ends the arrival cue.
    OptionalTask arrivalPeekTask() const { return m_arrivalPeekTask; }
    /// The delayed expand on hover.
    OptionalTask hoverExpandTask() const { return m_hoverExpandTask; }
    /// The delayed collapse after the pointer left.
    OptionalTask hoverCollapseTask() const { return m_hoverCollapseTask; }

    /// The events of the last 300 seconds, in list order; computed on every call.
    QList<PostHogEvent> activeEvents() const;
    /// The newest active event, else the newest kept event, else none.
    std::optional<PostHogEvent> latestEvent() const;
    /// Brings activeUserCount up to date with the current list and time.
    void recomputeActiveUsers();
    /// The only way the panel state changes; the listener hears of every real change, once.
    void setNotchState(NotchState state);
    /// (Re)starts the loop that takes a compact panel back to idle once nobody is active.
    void schedulePresenceCheck();
    /// Shows the arrival cue for six seconds, restarting the six seconds if it already shows.
    void triggerArrivalAttention();
    /// The menu command: pin and expand, or unpin and collapse.
    void togglePreview();
    /// A click on the panel: idle → compact → expanded (pinned) → compact.
    void toggleExpandedFromNotch();
    /// A click outside the panel or Escape: collapses an expanded panel.
    void collapseFromOutsideInteraction();
    /// The hide button: unpins, stops every panel timer and hides the panel.
    void collapseToIdle();
    /// The one listener of state changes (the window controller); called synchronously.
    void setOnNotchStateChange(std::function<void(NotchState)> listener);

    // Discovery and connection test.

    /// Lists the projects the API key can see (first page of 50); `done` gets them or the error.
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
    void pollingTaskChanged();
    void sleepObserverTaskChanged();
    void wakeObserverTaskChanged();
    void eventsChanged();
    void seenEventIDsChanged();
    void seenOrderChanged();
    void pulseTokenChanged();
    void notchStateChanged();
    void activeUserCountChanged();
    void isPreviewPinnedChanged();
    void isArrivalAttentionActiveChanged();
    void isPointerInsideNotchChanged();
    void cooldownTaskChanged();
    void arrivalPeekTaskChanged();
    void hoverExpandTaskChanged();
    void hoverCollapseTaskChanged();

private:
    /// What the transport delivered for one request, read before the reply object goes away.
    struct ReceivedReply
    {
        bool transportFailed = false;
        int networkErrorCode = 0;
        QString transportDescription;
        bool hasHttpStatus = false;
        int statusCode = 0;
        std::optional<QByteArray> retryAfter;
        QByteArray body;
    };
    using ReplyHandler = std::function<void(const ReceivedReply&)>;

    // Polling (PostHogClientPolling.cpp).
    void runPoll(const TaskHandle& task, std::function<void()> done);
    void handlePollFailure(const FetchError& error);
    void runLoopStep(const TaskHandle& loop);
    void loopSleep(const TaskHandle& loop, double seconds);
    void fetchAllInto(const TaskHandle& task, std::function<void(EventsResult)> done);
    void fetchRecentEventsInto(const TaskHandle& task, PostHogHost host, const MonitoredApp& app, const QString& apiKey,
        const QSet<QString>& ignoredEvents, std::function<void(EventsResult)> done);
    void awaitReply(const TaskHandle& task, QNetworkReply* reply, ReplyHandler handler);
    void handleSystemSleep();
    void handleSystemWake();

    // Ingest (PostHogClientIngest.cpp).
    void recordSeen(const QString& id);

    // Presence (PostHogClientPresence.cpp).
    void handleHoverChange();
    void presenceStep(const TaskHandle& loop);

    void setConnectionStatus(const ConnectionStatus& status);
    void setDisplaySleeping(bool sleeping);
    void setConsecutiveRateLimits(int count);
    void setRateLimitedUntil(OptionalTimePoint until);
    void setEvents(QList<PostHogEvent> events);
    void setPulseToken(int token);
    void setActiveUserCount(int count);
    void setPreviewPinned(bool pinned);
    void setArrivalAttentionActive(bool active);
    void assignTask(OptionalTask& member, OptionalTask task, void (PostHogClient::*changed)());
    void cancelTask(const OptionalTask& member);
    void cancelAndClearTask(OptionalTask& member, void (PostHogClient::*changed)());

    SettingsStore* m_settings;
    HttpSession* m_session;
    Clock* m_clock;
    Scheduler* m_scheduler;
    SleepWakeMonitor* m_sleepWake;
    Logger m_logger;

    ConnectionStatus m_connectionStatus = ConnectionStatus::unconfigured();
    OptionalTask m_pollingTask;
    OptionalTask m_sleepObserverTask;
    OptionalTask m_wakeObserverTask;
    bool m_isDisplaySleeping = false;
    int m_consecutiveRateLimits = 0;
    OptionalTimePoint m_rateLimitedUntil;

    QList<PostHogEvent> m_events;
    QSet<QString> m_seenEventIDs;
    QStringList m_seenOrder;
    int m_pulseToken = 0;

    NotchState m_notchState = NotchState::idle;
    int m_activeUserCount = 0;
    bool m_isPreviewPinned = false;
    bool m_isArrivalAttentionActive = false;
    bool m_isPointerInsideNotch = false;
    std::function<void(NotchState)> m_onNotchStateChange;
    OptionalTask m_cooldownTask;
    OptionalTask m_arrivalPeekTask;
    OptionalTask m_hoverExpandTask;
    OptionalTask m_hoverCollapseTask;
};

} // namespace tidewick
