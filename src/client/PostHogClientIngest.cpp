// The ingest half of PostHogClient: new events into the live list, the memory of delivered ids, and the
// hand-off to the panel's state machine.

#include "client/PostHogClient.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace tidewick {

void PostHogClient::ingest(const QList<PostHogEvent>& fetchedEvents, bool isSimulated)
{
    if (!isSimulated) {
        const bool hasSimulated
            = std::any_of(m_events.cbegin(), m_events.cend(), [](const PostHogEvent& e) { return e.isSimulated; });
        if (hasSimulated) {
            QList<PostHogEvent> real = m_events;
            real.removeIf([](const PostHogEvent& e) { return e.isSimulated; });
            setEvents(std::move(real));
        }
    }

    recomputeActiveUsers();
    const int previousCount = m_activeUserCount;

    QList<PostHogEvent> fresh;
    for (const PostHogEvent& event : fetchedEvents) {
        if (m_seenEventIDs.contains(event.id))
            continue;
        recordSeen(event.id);
        fresh.append(event);
    }
    if (!fresh.isEmpty()) {
        Q_EMIT seenEventIDsChanged();
        Q_EMIT seenOrderChanged();

        // An id can come back as new after a batch of more than 400 pushed it out of the memory while
        // its event is still listed; the fresh copy replaces the listed one so ids stay distinct.
        QSet<QString> freshIds;
        for (const PostHogEvent& event : fresh)
            freshIds.insert(event.id);
        std::vector<const PostHogEvent*> order;
        order.reserve(static_cast<std::size_t>(fresh.size() + m_events.size()));
        for (const PostHogEvent& event : fresh)
            order.push_back(&event);
        for (const PostHogEvent& event : std::as_const(m_events))
            if (!freshIds.contains(event.id))
                order.push_back(&event);
        // Stable, so among equal timestamps the new events stay before the ones already shown. Sorting
        // pointers spares moving the events themselves, which are large.
        std::stable_sort(order.begin(), order.end(),
            [](const PostHogEvent* a, const PostHogEvent* b) { return a->timestamp > b->timestamp; });
        QList<PostHogEvent> merged;
        const std::size_t kept = std::min<std::size_t>(order.size(), maxLiveEvents);
        merged.reserve(static_cast<qsizetype>(kept));
        for (std::size_t i = 0; i < kept; ++i)
            merged.append(*order[i]);
        setEvents(std::move(merged));
        setPulseToken(m_pulseToken + 1);
    }

    recomputeActiveUsers();

    if (m_activeUserCount == 0 && !m_isPreviewPinned && !m_isPointerInsideNotch) {
        setNotchState(NotchState::idle);
        return;
    }
    if (fresh.isEmpty())
        return;

    const bool arrival = previousCount == 0 && m_activeUserCount >= 1;
    if (m_notchState == NotchState::idle)
        setNotchState(NotchState::compact);
    if (arrival)
        triggerArrivalAttention();
    if (!m_isPreviewPinned && !m_isPointerInsideNotch && m_notchState == NotchState::compact)
        schedulePresenceCheck();
    if (arrival) {
        m_logger.info(
            QStringLiteral("0 → %1 visitor arrival! Triggered compact attention cue.").arg(m_activeUserCount));
    } else {
        m_logger.info(QStringLiteral("Ingested %1 new PostHog event(s) (simulated: %2)")
                          .arg(fresh.size())
                          .arg(isSimulated ? QStringLiteral("true") : QStringLiteral("false")));
    }
}

void PostHogClient::recordSeen(const QString& id)
{
    m_seenEventIDs.insert(id);
    m_seenOrder.append(id);
    const qsizetype surplus = m_seenOrder.size() - seenWindowSize;
    if (surplus <= 0)
        return;
    for (qsizetype i = 0; i < surplus; ++i)
        m_seenEventIDs.remove(m_seenOrder.at(i));
    m_seenOrder.remove(0, surplus);
}

} // namespace tidewick
