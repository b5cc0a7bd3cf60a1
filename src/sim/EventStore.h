#pragma once

// The stand-in's event table: in memory, per project, safe to fill from a traffic timer while server
// threads read it.

#include "sim/SimEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace tidewick::sim {

class EventStore
{
public:
    /// Stores one event.
    void add(SimEvent event);

    /// Stores several events in their order.
    void add(std::vector<SimEvent> events);

    /// Copies of the project's events that `keep` accepts, in the order they were stored.
    std::vector<SimEvent> matching(std::int64_t projectId, const std::function<bool(const SimEvent&)>& keep) const;

    /// Every stored event of the project, in the order stored.
    std::vector<SimEvent> eventsOf(std::int64_t projectId) const;

    /// The number of stored events over all projects.
    std::size_t size() const;

    /// Drops the events stamped before `cutoff`, so a long-running stand-in keeps a bounded table;
    /// returns how many went.
    std::size_t pruneBefore(TimePoint cutoff);

    /// Drops everything.
    void clear();

private:
    mutable std::mutex m_mutex;
    std::map<std::int64_t, std::vector<SimEvent>> m_events;
};

} // namespace tidewick::sim
