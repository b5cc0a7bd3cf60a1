#pragma once

// The live list: the newest events delivered by the service, without repeats, and those of them that
// happened in the last five minutes.

#include "client/ObservableModel.h"
#include "core/PostHogEvent.h"
#include "core/TimePoint.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tidewick {

class LiveFeed : public ObservableModel
{
    Q_OBJECT

public:
    static constexpr double activityWindowSeconds = 300.0;
    static constexpr int maxLiveEvents = 25;
    static constexpr int seenWindowSize = 400;

    using ObservableModel::ObservableModel;

    /// The kept events, newest first, at most 25.
    const QList<PostHogEvent>& events() const { return m_events; }
    /// The ids of the last 400 delivered events.
    const QSet<QString>& seenEventIDs() const { return m_seenEventIDs; }
    /// The same ids, oldest first.
    const QStringList& seenOrder() const { return m_seenOrder; }
    /// Counts the merges that brought new events.
    int pulseToken() const { return m_pulseToken; }

    /// Removes the simulated events from the list, keeping the order of the others.
    void dropSimulated();
    /// Takes the events of `fetched` (newest first) not delivered before into the list; returns how
    /// many were new.
    qsizetype merge(const QList<PostHogEvent>& fetched);

    /// The events at most five minutes older than `now`, in list order.
    QList<PostHogEvent> activeEvents(TimePoint now) const;

Q_SIGNALS:
    void eventsChanged();
    void seenEventIDsChanged();
    void seenOrderChanged();
    void pulseTokenChanged();

private:
    void recordSeen(const QString& id);

    QList<PostHogEvent> m_events;
    QSet<QString> m_seenEventIDs;
    QStringList m_seenOrder;
    int m_pulseToken = 0;
};

} // namespace tidewick
