/*
 * Runs callbacks on virtual time from a map ordered by due time. schedule() files an entry and
 * returns its handle, cancelling the handle erases the entry, and advanceBy() takes due entries
 * from the front while moving the clock.
 */
#include "platform/ManualScheduler.h"

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

std::chrono::microseconds delayOf(double seconds)
{
    // Written as a negation so that NaN also becomes no delay.
    if (!(seconds > 0.0))
        return std::chrono::microseconds(0);
    // About 290 thousand years; beyond that the microsecond count would overflow.
    constexpr double longest = 9.0e12;
    return std::chrono::microseconds(std::llround(std::min(seconds, longest) * 1'000'000.0));
}

} // namespace

ManualScheduler::ManualScheduler(ManualClock& clock)
    : m_clock(clock)
    , m_queue(std::make_shared<Queue>())
{ }

ManualScheduler::~ManualScheduler()
{
    // Moved out first, because cancelling runs actions that erase from the shared queue, which
    // must not be the map being walked.
    Queue pending = std::move(*m_queue);
    m_queue->clear();
    for (auto& [key, entry] : pending)
        entry.handle.cancel();
}

TaskHandle ManualScheduler::schedule(double seconds, std::function<void()> callback)
{
    const TaskHandle handle = TaskHandle::create();
    // The sequence number keeps keys unique and equal due times in scheduling order.
    const Key key {m_clock.now() + delayOf(seconds), m_nextSequence++};
    m_queue->emplace(key, Entry {handle, std::move(callback)});
    // Dropped from the queue at once, so pendingCount() tells the truth and captures are released.
    handle.onCancel([weakQueue = std::weak_ptr<Queue>(m_queue), key] {
        if (auto queue = weakQueue.lock())
            queue->erase(key);
    });
    return handle;
}

// With callbacks due in 1 and 3 seconds, advancing by 2 runs the first at 1 and stops at 2.
void ManualScheduler::advanceBy(double seconds)
{
    const Clock::TimePoint target = m_clock.now() + delayOf(seconds);
    while (!m_queue->empty()) {
        auto first = m_queue->begin();
        const Clock::TimePoint due = first->first.first;
        if (due > target)
            break;
        // Taken out before it runs, since the callback may itself schedule, cancel or advance.
        Entry entry = std::move(first->second);
        m_queue->erase(first);
        // Never backwards: a nested advanceBy() from a callback may already have gone further.
        if (due > m_clock.now())
            m_clock.set(due);
        entry.handle.finish();
        if (entry.callback)
            entry.callback();
    }
    if (target > m_clock.now())
        m_clock.set(target);
}

std::size_t ManualScheduler::pendingCount() const
{
    return m_queue->size();
}

std::optional<double> ManualScheduler::secondsUntilNext() const
{
    if (m_queue->empty())
        return std::nullopt;
    const auto remaining = m_queue->begin()->first.first - m_clock.now();
    // Zero when the clock was moved past the due time directly.
    return std::max(0.0, std::chrono::duration<double>(remaining).count());
}

} // namespace tidewick
