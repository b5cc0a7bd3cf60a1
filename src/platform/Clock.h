#pragma once

// The source of "now" for everything that stamps or compares instants, injected so that tests can
// run on virtual time instead of the wall clock.

#include <chrono>

namespace tidewick {

class Clock
{
public:
    /// Microsecond instants; the same type the rest of the program calls TimePoint.
    using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

    virtual ~Clock() = default;

    /// The current instant.
    virtual TimePoint now() const = 0;
};

} // namespace tidewick
