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
    request(m_interval);
}

void FrameTicker::request(double seconds)
{
    // A slow frame already asked for gives way to a quicker one: an animation that starts while only
    // the slow motion runs must not wait for it.
    if (m_pending.isActive()) {
        if (m_pendingWait <= seconds)
            return;
        m_pending.cancel();
    }
    m_pendingWait = seconds;
    m_pending = m_scheduler->schedule(seconds, [this] {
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
