#pragma once

// What the client knows of each island apart from the merged feed: the visitors of its own last
// answer (so a busy island cannot crowd a quiet one out of the count), the service's own count when
// that answer was full, and how its last poll went. Failures are logged when they start and end, not
// on every poll.

#include "client/FetchError.h"
#include "client/IslandHealth.h"
#include "client/ObservableModel.h"
#include "core/PostHogEvent.h"
#include "core/TimePoint.h"
#include "platform/Logger.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tidewick {

class IslandLedger : public ObservableModel
{
    Q_OBJECT

public:
    /// One island's answer: its visitors (distinct id → newest event time) and, when its rows were
    /// cut off at the limit, the service's count of the same window.
    struct Answer
    {
        QHash<QString, TimePoint> visitors;
        std::optional<int> serviceCount;
    };

    explicit IslandLedger(QObject* parent = nullptr);

    /// Records that `appId` (called `name` in the log) answered at `at`; its visitors count from the
    /// next commitAnswers() on, so the ingest can tell the count before this poll from the one after.
    void recordAnswer(const QString& appId, const QString& name, TimePoint at, Answer answer);
    /// Lets the answers recorded since the last call count.
    void commitAnswers();
    /// Records that `appId` failed at `at` with `error`; `quietly` when the whole poll failed, which
    /// the poll's own log line already says.
    void recordFailure(
        const QString& appId, const QString& name, TimePoint at, const FetchError& error, bool quietly = false);
    /// Forgets the islands not in `appIds` (removed or switched off); their events left in the feed
    /// no longer count.
    void keepOnly(const QSet<QString>& appIds);

    /// Each island's visitors active at `now`: those of its last answer and of `feed`, or the service's
    /// count when that is larger and the answer still has someone in the window. Also stores the
    /// result, which islandCounts() then gives.
    int recount(TimePoint now, const QList<PostHogEvent>& feed);

    /// Active visitors per island id, as of the last recount.
    const QHash<QString, int>& islandCounts() const { return m_counts; }
    /// The last poll outcome per island id.
    const QHash<QString, IslandHealth>& health() const { return m_health; }
    /// How many of the recorded islands failed at their last poll.
    int failingCount() const;

Q_SIGNALS:
    void islandCountsChanged();
    void healthChanged();

private:
    Logger m_logger;
    QHash<QString, Answer> m_answers;
    QHash<QString, Answer> m_pendingAnswers;
    QHash<QString, IslandHealth> m_health;
    QHash<QString, int> m_counts;
    /// The islands whose failure has been logged and whose recovery is still to be.
    QSet<QString> m_announcedFailures;
    /// The islands recorded once and no longer polled.
    QSet<QString> m_forgotten;
};

} // namespace tidewick
