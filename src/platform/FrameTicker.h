#pragma once

// The clock of animations: one frame at a time, asked for again by whoever still moves, so nothing
// ticks once everything is at rest. Frames at the display's rate fall on a fixed timeline, instants one
// refresh apart, rather than one refresh after the last frame ran: a timer fires up to a millisecond
// late and the frame's own work comes on top, and counted from the last frame that delay would push
// every later frame back, a few frames a second fewer than the display shows. Motion slow enough not
// to need every refresh asks for a longer wait instead.
//
// The tickers on one scheduler are the views of one window: a slow frame due before the next refresh
// runs with another ticker's frame at the display's rate, up to a refresh early, rather than on its
// own a few milliseconds apart. Both views' repaints then reach the window system as one frame: every
// frame sent costs the window system and the compositor a round of their own whatever its size.

#include "platform/Clock.h"
#include "platform/TaskHandle.h"

#include <functional>

namespace tidewick {

class Scheduler;

class FrameTicker
{
public:
    /// Frames come from `scheduler` on the timeline of `clock` (both must outlive the ticker) and run
    /// `onFrame`; slow frames go with the display-rate frames of the other tickers on `scheduler`.
    FrameTicker(Clock* clock, Scheduler* scheduler, std::function<void()> onFrame);
    /// Cancels a pending frame.
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    /// Sets the time between frames at the display's rate (its refresh period).
    void setInterval(double seconds);

    /// The time between frames at the display's rate.
    double interval() const { return m_interval; }

    /// Asks for one frame at the next refresh of the timeline, unless one is pending that comes no later.
    void request();

    /// Asks for one frame after `seconds`, unless one is pending that comes no later. It comes up to a
    /// refresh early when another ticker on the same scheduler has a frame at the display's rate.
    void request(double seconds);

    /// Drops the pending frame, if any.
    void cancel();

    /// Whether a frame is pending.
    bool isPending() const { return m_pending.isActive(); }

private:
    void requestAt(Clock::TimePoint due, bool displayRate);
    static bool takeAlongSlowFrames(
        const Scheduler* scheduler, const FrameTicker* host, Clock::TimePoint due, Clock::TimePoint until);

    Clock* m_clock;
    Scheduler* m_scheduler;
    std::function<void()> m_onFrame;
    double m_interval = 1.0 / 60.0;
    TaskHandle m_pending;
    Clock::TimePoint m_pendingDue {}; // when the pending frame comes
    bool m_pendingAtDisplayRate = false; // whether the pending frame is on the timeline
    Clock::TimePoint m_lastDue {}; // when the last frame on the timeline was due: the timeline's phase
    bool m_hasTimeline = false;
};

} // namespace tidewick
