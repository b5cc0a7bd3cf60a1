/*
 * Keeps the time as one atomic count of microseconds since the epoch, which now() reads and set()
 * and advance() change.
 */
#include "platform/ManualClock.h"

#include <cmath>

namespace tidewick {

ManualClock::ManualClock(TimePoint start)
    : m_microsecondsSinceEpoch(start.time_since_epoch().count())
{ }

Clock::TimePoint ManualClock::now() const
{
    return TimePoint(std::chrono::microseconds(m_microsecondsSinceEpoch.load()));
}

void ManualClock::set(TimePoint instant)
{
    m_microsecondsSinceEpoch.store(instant.time_since_epoch().count());
}

void ManualClock::advance(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    // One atomic addition, so simultaneous advances all count; 0.25 seconds adds 250,000.
    m_microsecondsSinceEpoch.fetch_add(std::llround(seconds * 1'000'000.0));
}

Clock::TimePoint ManualClock::defaultStart()
{
    using namespace std::chrono;
    return TimePoint(sys_days(year(2025) / January / 1));
}

} // namespace tidewick
