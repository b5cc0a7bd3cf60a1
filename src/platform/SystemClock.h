#pragma once

// The wall clock, for production.

#include "platform/Clock.h"

namespace tidewick {

class SystemClock : public Clock
{
public:
    /// The system's real-time clock, cut to whole microseconds.
    TimePoint now() const override;
};

} // namespace tidewick
