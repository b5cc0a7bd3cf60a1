#include "client/LiveFeed.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tidewick {

void LiveFeed::dropSimulated()
{
    // Every poll passes here; a copy only when there is something to drop.
    if (std::none_of(m_events.cbegin(), m_events.cend(), [](const PostHogEvent& e) { return e.isSimulated; }))
        return;
    QList<PostHogEvent> real = m_events;
    real.removeIf([](const PostHogEvent& e) { return e.isSimulated; });
    assign(m_events, std::move(real), &LiveFeed::eventsChanged);
}

qsizetype LiveFeed::merge(const QList<PostHogEvent>& fetched)
{
    QList<PostHogEvent> fresh;
    for (const PostHogEvent& event : fetched) {
        if (m_seenEventIDs.contains(event.id))
            continue;
        recordSeen(event.id);
        fresh.append(event);
    }
    if (fresh.isEmpty())
        return 0;
    Q_EMIT seenEventIDsChanged();
    Q_EMIT seenOrderChanged();

    // An id can come back as new after a batch of more than 400 pushed it out of the memory while its
    // event is still listed; the fresh copy replaces the listed one so ids stay distinct.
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
    assign(m_events, std::move(merged), &LiveFeed::eventsChanged);
    assign(m_pulseToken, m_pulseToken + 1, &LiveFeed::pulseTokenChanged);
    return fresh.size();
}

QList<PostHogEvent> LiveFeed::activeEvents(TimePoint now) const
{
    const TimePoint cutoff = now - secondsToDuration(activityWindowSeconds);
    QList<PostHogEvent> active;
    for (const PostHogEvent& event : m_events)
        if (event.timestamp >= cutoff)
            active.append(event);
    return active;
}

void LiveFeed::recordSeen(const QString& id)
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
