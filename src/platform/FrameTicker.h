#pragma once

// The clock of the notch view's animations: one frame at a time, asked for again by whoever still
// moves, so nothing ticks once everything is at rest. Frames come at the display's rate by default, or
// after a longer wait for motion slow enough not to need every refresh.

#include "platform/TaskHandle.h"

#include <functional>

namespace tidewick {

class Scheduler;

class FrameTicker
{
public:
    /// Frames come from `scheduler` (which must outlive the ticker) and run `onFrame`.
    FrameTicker(Scheduler* scheduler, std::function<void()> onFrame);
    /// Cancels a pending frame.
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    /// Sets the time between frames at the display's rate (its refresh period).
    void setInterval(double seconds);

    /// The time between frames at the display's rate.
    double interval() const { return m_interval; }

    /// Asks for one frame after the display's interval, unless one is pending that comes no later.
    void request();

    /// Asks for one frame after `seconds`, unless one is pending that comes no later.
    void request(double seconds);

    /// Drops the pending frame, if any.
    void cancel();

private:
    Scheduler* m_scheduler;
    std::function<void()> m_onFrame;
    double m_interval = 1.0 / 60.0;
    TaskHandle m_pending;
    double m_pendingWait = 0; // the wait the pending frame was asked with
};

} // namespace tidewick
