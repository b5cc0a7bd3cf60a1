/*
 * Decides per project whether a query may start, from a sorted list of recent admission times and
 * a count of running queries. A query let in by admit() holds a slot until finish() is called for
 * it, while a refusal takes none. One mutex guards the limits and the project states.
 */
#include "sim/RateLimiter.h"

#include <algorithm>

namespace tidewick::sim {

namespace {

// Seconds until one more query fits into a window of `length` holding `admitted` (oldest first),
// or nothing when it fits now.
std::optional<std::int64_t> waitFor(
    const std::vector<TimePoint>& admitted, std::chrono::seconds length, int limit, TimePoint now)
{
    if (limit <= 0)
        return std::nullopt;
    const auto first = std::upper_bound(admitted.begin(), admitted.end(), now - length);
    const auto inWindow = std::distance(first, admitted.end());
    if (inWindow < limit)
        return std::nullopt;
    // With admissions at 0, 10 and 20 s, a 60 s window and a limit lowered to 2, two must expire:
    // the one at 10 s frees a place at 70 s.
    const TimePoint freedAt = *(first + (inWindow - limit)) + length;
    const auto micros = (freedAt - now).count();
    // Rounded up, so 1.2 s becomes 2 and a client that waits this long is not early.
    return std::max<std::int64_t>(1, (micros + 999'999) / 1'000'000);
}

} // namespace

RateLimiter::RateLimiter(RateLimits limits)
    : m_limits(limits)
{ }

void RateLimiter::setLimits(RateLimits limits)
{
    std::lock_guard lock(m_mutex);
    m_limits = limits;
}

RateLimits RateLimiter::limits() const
{
    std::lock_guard lock(m_mutex);
    return m_limits;
}

std::optional<SimResponse> RateLimiter::admit(std::int64_t projectId, TimePoint now)
{
    using namespace std::chrono;
    std::lock_guard lock(m_mutex);
    ProjectState& state = m_projects[projectId];
    // One hour is the longest window, so older entries no longer matter.
    std::erase_if(state.admitted, [now](TimePoint t) { return t <= now - hours(1); });
    if (m_limits.enabled) {
        if (m_limits.concurrentQueries > 0 && state.running >= m_limits.concurrentQueries)
            return SimResponse::tooManyConcurrentQueries();
        const auto minute = waitFor(state.admitted, minutes(1), m_limits.queriesPerMinute, now);
        const auto hour = waitFor(state.admitted, hours(1), m_limits.queriesPerHour, now);
        if (minute || hour)
            return SimResponse::throttled(std::max(minute.value_or(0), hour.value_or(0)));
    }
    // Kept sorted even when a test moves the clock backwards.
    state.admitted.insert(std::upper_bound(state.admitted.begin(), state.admitted.end(), now), now);
    ++state.running;
    return std::nullopt;
}

void RateLimiter::finish(std::int64_t projectId)
{
    std::lock_guard lock(m_mutex);
    ProjectState& state = m_projects[projectId];
    state.running = std::max(0, state.running - 1);
}

void RateLimiter::reset()
{
    std::lock_guard lock(m_mutex);
    // Running counts stay, because queries under way still call finish().
    for (auto& [id, state] : m_projects)
        state.admitted.clear();
}

} // namespace tidewick::sim
