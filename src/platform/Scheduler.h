#pragma once

// The source of delays: every timed wait of the program (poll delay, back-off, hover and presence
// timers) goes through one, injected so that tests can run them on virtual time.

#include "platform/TaskHandle.h"

#include <functional>

namespace tidewick {

class Scheduler
{
public:
    virtual ~Scheduler() = default;

    /// Runs `callback` once on the main thread after `seconds` (negative counts as 0), unless the
    /// returned handle is cancelled first.
    virtual TaskHandle schedule(double seconds, std::function<void()> callback) = 0;
};

} // namespace tidewick
