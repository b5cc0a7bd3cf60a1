#pragma once

// The live-events queries: one island's request and answer (followed by a count of its visitors when
// the rows were cut off at the limit), and one round over every enabled island in parallel with the
// merge of their answers. Each island's outcome of a round goes to the ledger.

#include "client/FetchError.h"
#include "client/IslandLedger.h"
#include "core/MonitoredApp.h"
#include "core/PostHogEvent.h"
#include "core/PostHogInstance.h"
#include "core/Result.h"
#include "platform/TaskHandle.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QNetworkReply;

namespace tidewick {

class Clock;
class HttpSession;
class SettingsStore;

class EventsFetcher : public QObject
{
public:
    using EventsResult = Result<QList<PostHogEvent>, FetchError>;
    using Done = std::function<void(EventsResult)>;

    /// Keeps the references, which must outlive the fetcher.
    EventsFetcher(
        SettingsStore* settings, HttpSession* session, Clock* clock, IslandLedger* ledger, QObject* parent = nullptr);

    /// Queries one island's non-bot events of the last five minutes under `task`; `apiKey` as stored
    /// (it is trimmed here). `done` may run before this returns when nothing needs to be sent.
    void fetchRecentEvents(const TaskHandle& task, const PostHogInstance& instance, const MonitoredApp& app,
        const QString& apiKey, const QSet<QString>& ignoredEvents, Done done);

    /// Queries all enabled islands in parallel under `task` and merges their events newest first, or
    /// reports the first failure when no island returned any event.
    void fetchAllEnabledApps(const TaskHandle& task, Done done);

    /// The queries the last round over every island sent: one per island, and a second for each island
    /// whose answer was full; 0 before the first round ended.
    int lastRoundQueries() const { return m_lastRoundQueries; }

private:
    struct IslandAnswer
    {
        QList<PostHogEvent> events;
        IslandLedger::Answer ledger;
        /// Whether the island's visitors were counted by a second query.
        bool counted = false;
    };
    using IslandResult = Result<IslandAnswer, FetchError>;

    void fetchIsland(const TaskHandle& task, const PostHogInstance& instance, const MonitoredApp& app,
        const QString& key, const QSet<QString>& ignoredEvents, std::function<void(IslandResult)> done);
    void countVisitors(const TaskHandle& task, const PostHogInstance& instance, const MonitoredApp& app,
        const QByteArray& authorization, std::function<void(std::optional<int>)> done);
    /// Posts `body` to the project's query endpoint; null when the id makes no valid URL.
    QNetworkReply* sendQuery(const PostHogInstance& instance, const QString& projectId, const QByteArray& authorization,
        const QByteArray& body);

    SettingsStore* m_settings;
    HttpSession* m_session;
    Clock* m_clock;
    IslandLedger* m_ledger;
    int m_lastRoundQueries = 0;
};

} // namespace tidewick
