/*
 * Halves an hourly query budget after a refusal, doubles it again after an hour without change,
 * and derives the shortest poll interval from it.
 */
#include "client/QueryBudget.h"

#include <algorithm>

namespace tidewick {

namespace {

constexpr double secondsPerHour = 3600.0;

} // namespace

double QueryBudget::shortestPollIntervalSeconds(int queriesPerPoll) const
{
    // At 120 queries an hour, 2 per poll give 3600 * 2 / 120 = 60 seconds; a negative count gives
    // 0.
    return secondsPerHour * std::max(queriesPerPoll, 0) / m_queriesPerHour;
}

bool QueryBudget::lowerAfterRefusal(TimePoint now)
{
    const int lowered = std::max(m_queriesPerHour / 2, leastQueriesPerHour);
    // Noted even when the budget is already at its least, so a repeated refusal restarts the hour
    // before recovery.
    m_lastChange = now;
    if (lowered == m_queriesPerHour)
        return false;
    m_queriesPerHour = lowered;
    return true;
}

bool QueryBudget::recoverAfterSuccess(TimePoint now)
{
    if (m_queriesPerHour >= defaultQueriesPerHour || !m_lastChange
        || secondsBetween(*m_lastChange, now) < secondsPerHour)
        return false;
    m_queriesPerHour = std::min(m_queriesPerHour * 2, defaultQueriesPerHour);
    m_lastChange = now;
    return true;
}

} // namespace tidewick
