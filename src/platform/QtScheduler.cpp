#include "platform/QtScheduler.h"

#include <QTimerEvent>

#include <cmath>
#include <limits>

namespace tidewick {

namespace {

int timerMilliseconds(double seconds)
{
    if (!(seconds > 0.0))
        return 0; // negative and NaN alike
    const double ms = std::ceil(seconds * 1000.0);
    constexpr double longest = std::numeric_limits<int>::max();
    return ms >= longest ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

} // namespace

QtScheduler::QtScheduler(QObject* parent)
    : QObject(parent)
{ }

QtScheduler::~QtScheduler()
{
    // Taken out first: cancelling runs each task's cancel action, which looks in the table.
    const auto pending = std::move(m_pending);
    m_pending.clear();
    for (const auto& entry : pending)
        entry.second.handle.cancel();
}

TaskHandle QtScheduler::schedule(double seconds, std::function<void()> callback)
{
    const TaskHandle handle = TaskHandle::create();
    const int id = startTimer(timerMilliseconds(seconds), Qt::PreciseTimer);
    if (id == 0) {
        // No event loop can ever run it (this thread has none): say so rather than look pending.
        handle.cancel();
        return handle;
    }
    m_pending.emplace(id, Pending {handle, std::move(callback)});
    // Safe to hold `this`: a task still active is in the table, and the destructor cancels those.
    handle.onCancel([this, id] {
        if (m_pending.erase(id) > 0)
            killTimer(id);
    });
    return handle;
}

void QtScheduler::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    const auto found = m_pending.find(id);
    if (found == m_pending.end()) {
        QObject::timerEvent(event);
        return;
    }
    killTimer(id);
    const Pending pending = std::move(found->second);
    m_pending.erase(found);
    if (!pending.handle.isActive())
        return;
    pending.handle.finish();
    // Nothing of this object is touched afterwards: the callback may destroy the scheduler.
    if (pending.callback)
        pending.callback();
}

} // namespace tidewick
