/*
 * Keeps events in one vector per project id, in arrival order, behind a single mutex. Reads hand
 * out copies, so a caller can keep using a result while other threads add or prune.
 */
#include "sim/EventStore.h"

#include <algorithm>

namespace tidewick::sim {

void EventStore::add(SimEvent event)
{
    std::lock_guard lock(m_mutex);
    // The project id is read here, before the event is moved away; the index operator creates the
    // vector on a project's first event.
    auto& events = m_events[event.projectId];
    events.push_back(std::move(event));
}

void EventStore::add(std::vector<SimEvent> events)
{
    // Held over the whole batch, so no reader sees part of it.
    std::lock_guard lock(m_mutex);
    for (auto& event : events) {
        auto& target = m_events[event.projectId];
        target.push_back(std::move(event));
    }
}

std::vector<SimEvent> EventStore::matching(
    std::int64_t projectId, const std::function<bool(const SimEvent&)>& keep) const
{
    std::vector<SimEvent> result;
    std::lock_guard lock(m_mutex);
    const auto it = m_events.find(projectId);
    if (it == m_events.end())
        return result;
    // The filter runs while the mutex is held, so it must not call back into the store: the mutex
    // is not recursive.
    for (const auto& event : it->second) {
        if (keep(event))
            result.push_back(event);
    }
    return result;
}

std::vector<SimEvent> EventStore::eventsOf(std::int64_t projectId) const
{
    // Takes no lock of its own, because matching() does.
    return matching(projectId, [](const SimEvent&) { return true; });
}

std::size_t EventStore::size() const
{
    std::lock_guard lock(m_mutex);
    std::size_t total = 0;
    for (const auto& [id, events] : m_events)
        total += events.size();
    return total;
}

std::size_t EventStore::pruneBefore(TimePoint cutoff)
{
    std::lock_guard lock(m_mutex);
    std::size_t removed = 0;
    for (auto& [id, events] : m_events) {
        // An event stamped exactly at the cutoff stays. The whole vector is scanned, since arrival
        // order need not be time order.
        removed += std::erase_if(events, [cutoff](const SimEvent& event) { return event.timestamp < cutoff; });
    }
    return removed;
}

void EventStore::clear()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

} // namespace tidewick::sim
