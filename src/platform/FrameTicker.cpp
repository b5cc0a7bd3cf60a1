#include "platform/FrameTicker.h"

#include "platform/Scheduler.h"

#include <chrono>
#include <cmath>

namespace tidewick {

namespace {

std::chrono::microseconds micros(double seconds)
{
    return std::chrono::microseconds(std::llround(seconds * 1e6));
}

} // namespace

FrameTicker::FrameTicker(Clock* clock, Scheduler* scheduler, std::function<void()> onFrame)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_onFrame(std::move(onFrame))
{ }

FrameTicker::~FrameTicker()
{
    cancel();
}

void FrameTicker::setInterval(double seconds)
{
    if (seconds > 0 && seconds != m_interval) {
        m_interval = seconds;
        m_hasTimeline = false;
    }
}

void FrameTicker::request()
{
    const Clock::TimePoint now = m_clock->now();
    const auto period = micros(m_interval);
    if (!m_hasTimeline || period.count() <= 0) {
        m_hasTimeline = true;
        m_lastDue = now;
        requestAt(now + period);
        return;
    }
    // The first refresh after now, and never within half a refresh of the last one: a timer that fired
    // a little early must not earn a second frame for the same refresh.
    const Clock::TimePoint earliest = std::max(now, m_lastDue + period / 2);
    const auto passed = (earliest - m_lastDue) / period;
    requestAt(m_lastDue + (passed + 1) * period);
}

void FrameTicker::request(double seconds)
{
    requestAt(m_clock->now() + micros(std::max(seconds, 0.0)));
}

void FrameTicker::requestAt(Clock::TimePoint due)
{
    // A slow frame already asked for gives way to a quicker one: an animation that starts while only
    // the slow motion runs must not wait for it.
    if (m_pending.isActive()) {
        if (m_pendingDue <= due)
            return;
        m_pending.cancel();
    }
    m_pendingDue = due;
    const double wait = std::chrono::duration<double>(due - m_clock->now()).count();
    m_pending = m_scheduler->schedule(wait, [this, due] {
        m_pending = TaskHandle();
        // Every frame puts the timeline's phase where it was due, so requests from it keep the beat.
        if (m_hasTimeline && due >= m_lastDue)
            m_lastDue = due;
        m_onFrame();
    });
}

void FrameTicker::cancel()
{
    m_pending.cancel();
    m_pending = TaskHandle();
}

} // namespace tidewick
