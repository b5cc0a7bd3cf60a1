#pragma once

// The display-rate clock of the notch view's animations: one frame at a time, asked for again by
// whoever still moves, so nothing ticks once everything is at rest.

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

    /// Sets the time between frames (the display's refresh period).
    void setInterval(double seconds);

    /// Asks for one frame after the interval, unless one is pending already.
    void request();

    /// Drops the pending frame, if any.
    void cancel();

    /// Whether a frame is pending.
    bool isPending() const { return m_pending.isActive(); }

private:
    Scheduler* m_scheduler;
    std::function<void()> m_onFrame;
    double m_interval = 1.0 / 60.0;
    TaskHandle m_pending;
};

} // namespace tidewick
