#pragma once

// How many queries an hour the program allows itself on one personal API key. The service publishes
// several limits for its query endpoint; the smallest is 120 queries an hour for one key, shared by
// every project that key polls, so the budget is set under that and the polling interval stretches to
// fit it. A refusal (HTTP 429) means the real limit is lower still (a team's own limit, or another
// program on the same key): the budget halves, and an hour without a refusal doubles it back.

#include "core/TimePoint.h"

#include <optional>

namespace tidewick {

class QueryBudget
{
public:
    /// The smallest published limit of the query endpoint, for one personal API key.
    static constexpr int publishedQueriesPerHour = 120;
    /// The program's own share: the rest is left for the connection test, "Poll Now" and anything else
    /// that uses the same key.
    static constexpr int defaultQueriesPerHour = 100;
    /// Refusals never take the budget below one query every five minutes.
    static constexpr int leastQueriesPerHour = 12;
    /// The longest wait a refusal is believed: the service's windows are an hour at most, so a longer
    /// one is a fault, not a reason to stop for good.
    static constexpr double longestRefusalSeconds = 3600.0;

    /// The queries an hour allowed now.
    int queriesPerHour() const { return m_queriesPerHour; }

    /// The shortest time between two polls that send `queriesPerPoll` queries each, within the budget.
    double shortestPollIntervalSeconds(int queriesPerPoll) const;

    /// The service refused a query at `now`: halves the budget, not below the least. True when it fell.
    bool lowerAfterRefusal(TimePoint now);
    /// A poll succeeded at `now`: an hour after the budget last fell it doubles, up to the default.
    /// True when it rose.
    bool recoverAfterSuccess(TimePoint now);

private:
    int m_queriesPerHour = defaultQueriesPerHour;
    std::optional<TimePoint> m_lastChange;
};

} // namespace tidewick
