#pragma once

// Sliding-window throttles per project (queries a minute, queries an hour) and a cap on queries
// running at once, measured on the stand-in's clock so tests cross a window by moving the clock.

#include "core/TimePoint.h"
#include "sim/RateLimits.h"
#include "sim/SimResponse.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tidewick::sim {

class RateLimiter
{
public:
    explicit RateLimiter(RateLimits limits = RateLimits::standard());

    /// Replaces the limits; the history of earlier queries is kept.
    void setLimits(RateLimits limits);

    /// The limits in force.
    RateLimits limits() const;

    /// Admits one query of the project at `now` and takes a running slot, or gives the 429 to answer
    /// (a refused query takes neither a slot nor a place in the history).
    std::optional<SimResponse> admit(std::int64_t projectId, TimePoint now);

    /// Gives back the running slot of an admitted query.
    void finish(std::int64_t projectId);

    /// Forgets every project's history.
    void reset();

private:
    struct ProjectState
    {
        /// Admission instants of the last hour, oldest first.
        std::vector<TimePoint> admitted;
        int running = 0;
    };

    mutable std::mutex m_mutex;
    RateLimits m_limits;
    std::map<std::int64_t, ProjectState> m_projects;
};

} // namespace tidewick::sim
