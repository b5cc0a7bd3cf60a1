#pragma once

// Believable visitors for the stand-in, from a seed: sessions of pageviews with autocapture clicks,
// web vitals, page leaves, the odd rage click and the sites' own events (signups, purchases, logins…),
// spread over countries, operating systems and devices, plus a share of bots. The same seed and
// sites give the same events however the time is cut into advance() calls.

#include "core/TimePoint.h"
#include "sim/EventStore.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tidewick::sim {

class TrafficGenerator
{
public:
    struct Site
    {
        std::int64_t projectId = 0;
        /// The host names visitors arrive on; at least one.
        std::vector<std::string> hosts;
        /// Mean arrivals of new visitors (a Poisson process).
        double visitorsPerMinute = 3.0;
        /// The share of visitors that are bots.
        double botShare = 0.06;
    };

    /// Visitors begin arriving at `start`; sites without hosts get "www.example.com".
    TrafficGenerator(std::uint64_t seed, std::vector<Site> sites, TimePoint start);

    /// Adds to `store` every event due after the previous call and up to `now`, oldest first; returns
    /// how many. Not safe to call from two threads at once.
    std::size_t advance(EventStore& store, TimePoint now);

    /// The instant the generator has advanced to.
    TimePoint position() const { return m_position; }

private:
    struct SiteState
    {
        Site site;
        std::mt19937_64 random;
        TimePoint nextArrival;
        std::uint64_t sequence = 0;
    };

    struct Pending
    {
        SimEvent event;
        std::size_t site = 0;
        std::uint64_t sequence = 0;
    };

    void scheduleVisit(std::size_t siteIndex, TimePoint arrival);
    void schedule(std::size_t siteIndex, SimEvent event);
    TimePoint nextArrivalAfter(SiteState& state, TimePoint from);

    std::vector<SiteState> m_sites;
    /// A min-heap on (timestamp, site, sequence): the order is fixed by the seed, not by the calls.
    std::vector<Pending> m_pending;
    TimePoint m_position;
};

} // namespace tidewick::sim
