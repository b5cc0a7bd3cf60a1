/*
 * Reads the system clock, rounding down even for times before the epoch.
 */
#include "platform/SystemClock.h"

namespace tidewick {

Clock::TimePoint SystemClock::now() const
{
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

} // namespace tidewick
