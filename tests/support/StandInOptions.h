#pragma once

// The local stand-in as the tests run it: on the test's manual clock, so its five-minute window and
// cache move with virtual time, and without rate limits, which tests of the limits switch on themselves.

#include "platform/ManualClock.h"
#include "sim/PostHogSimulator.h"
#include "sim/RateLimits.h"

namespace tidewick::test {

/// Stand-in options reading `clock`, which must outlive the stand-in.
inline sim::PostHogSimulator::Options standInOptions(const ManualClock& clock)
{
    sim::PostHogSimulator::Options options;
    options.clock = [&clock] { return clock.now(); };
    options.rateLimits = sim::RateLimits::off();
    return options;
}

} // namespace tidewick::test
