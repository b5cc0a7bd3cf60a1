#pragma once

// The timeline the event lists' relative times ("12s ago") are measured on: from the moment a list
// appears, its reference date moves on in whole periods, so every row ages in the same step and a
// list repaints once a period rather than with every second of the wall clock. Instants fall on the
// timeline's own beat, and ones missed while the machine slept are skipped rather than caught up.

#include "core/TimePoint.h"
#include "platform/TaskHandle.h"

#include <functional>

namespace tidewick {

class Clock;
class Scheduler;

class ListTimeline
{
public:
    /// A stopped timeline with instants `periodSeconds` apart on `clock`, run by `scheduler` (both must
    /// outlive it), calling `onTick` at each instant once the reference date has moved to it.
    ListTimeline(Clock* clock, Scheduler* scheduler, double periodSeconds, std::function<void()> onTick);
    ~ListTimeline();
    ListTimeline(const ListTimeline&) = delete;
    ListTimeline& operator=(const ListTimeline&) = delete;

    /// Starts again from now: the reference date is now, and the instants follow from it.
    void start();

    /// Stops the instants; the reference date stays where it was.
    void stop();

    bool isRunning() const { return !m_tick.isEmpty(); }

    /// The moment the lists' relative times are currently measured to.
    TimePoint referenceDate() const { return m_referenceDate; }

private:
    void scheduleTick();

    Clock* m_clock;
    Scheduler* m_scheduler;
    double m_periodSeconds;
    std::function<void()> m_onTick;
    TaskHandle m_tick;
    TimePoint m_start;
    TimePoint m_referenceDate;
    long long m_ticks = 0;
};

} // namespace tidewick
