#pragma once

// The per-project query limits the service enforces. A limit of zero or less is no limit.

namespace tidewick::sim {

struct RateLimits
{
    bool enabled = true;
    int queriesPerMinute = 240;
    int queriesPerHour = 2400;
    int concurrentQueries = 3;

    /// The limits of current accounts.
    static RateLimits standard() { return {}; }

    /// Accounts still on the old HogQL plan: 120 queries an hour on top of the burst limit.
    static RateLimits legacyHogQL()
    {
        RateLimits limits;
        limits.queriesPerHour = 120;
        return limits;
    }

    /// No throttling at all, for benchmarks that hammer one project.
    static RateLimits off()
    {
        RateLimits limits;
        limits.enabled = false;
        return limits;
    }

    bool operator==(const RateLimits&) const = default;
};

} // namespace tidewick::sim
