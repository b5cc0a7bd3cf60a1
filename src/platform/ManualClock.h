#pragma once

// A clock that only moves when told to, for tests. Safe to read and move from any thread, because
// the local service stand-in stamps its answers from its own server threads.

#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace tidewick {

class ManualClock : public Clock
{
public:
    /// Starts at `start`; the default is a fixed instant (2025-01-01T00:00:00Z) so runs are repeatable.
    explicit ManualClock(TimePoint start = defaultStart());

    /// The instant the clock was last set or advanced to.
    TimePoint now() const override;

    /// Jumps to `instant`, backwards as well as forwards.
    void set(TimePoint instant);

    /// Moves forward by `seconds` (rounded to the nearest microsecond); negative values move back.
    void advance(double seconds);

    /// The instant a default-constructed clock starts at.
    static TimePoint defaultStart();

private:
    std::atomic<std::int64_t> m_microsecondsSinceEpoch;
};

} // namespace tidewick
