/*
 * Schedules one delayed callback at a time; the destructor cancels it because the callback
 * captures this.
 */
#include "views/FrameTicker.h"

#include "platform/Scheduler.h"

namespace tidewick {

FrameTicker::FrameTicker(Scheduler* scheduler, std::function<void()> onFrame)
    : m_scheduler(scheduler)
    , m_onFrame(std::move(onFrame))
{ }

FrameTicker::~FrameTicker()
{
    cancel();
}

void FrameTicker::setInterval(double seconds)
{
    if (seconds > 0)
        m_interval = seconds;
}

void FrameTicker::request()
{
    if (m_pending.isActive())
        return;
    m_pending = m_scheduler->schedule(m_interval, [this] {
        // Cleared before the callback, so a request() made inside it finds nothing pending and
        // schedules the next frame.
        m_pending = TaskHandle();
        m_onFrame();
    });
}

void FrameTicker::cancel()
{
    m_pending.cancel();
    m_pending = TaskHandle();
}

} // namespace tidewick
