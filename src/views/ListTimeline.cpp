/*
 * Runs a chain of one-shot tasks, each due at a whole number of periods after m_start, so late
 * wake-ups do not add up to drift.
 */
#include "views/ListTimeline.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <algorithm>

namespace tidewick {

ListTimeline::ListTimeline(Clock* clock, Scheduler* scheduler, double periodSeconds, std::function<void()> onTick)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_periodSeconds(periodSeconds)
    , m_onTick(std::move(onTick))
{ }

ListTimeline::~ListTimeline()
{
    m_tick.cancel();
}

void ListTimeline::start()
{
    m_tick.cancel();
    m_start = m_clock->now();
    m_referenceDate = m_start;
    m_ticks = 0;
    scheduleTick();
}

void ListTimeline::stop()
{
    m_tick.cancel();
    m_tick = TaskHandle();
}

void ListTimeline::scheduleTick()
{
    const auto period = secondsToDuration(m_periodSeconds);
    const TimePoint due = m_start + period * (m_ticks + 1);
    m_tick = m_scheduler->schedule(secondsBetween(m_clock->now(), due), [this, period] {
        // With a period of 10 s and m_ticks at 2, waking at 74 s gives 7 and a reference of 70 s.
        // Firing slightly early, at 29.9 s, still moves on to 3.
        const long long elapsed = (m_clock->now() - m_start) / period;
        m_ticks = std::max(m_ticks + 1, elapsed);
        m_referenceDate = m_start + period * m_ticks;
        // Scheduled before the callback, so a stop() made inside it cancels the next tick.
        scheduleTick();
        m_onTick();
    });
}

} // namespace tidewick
