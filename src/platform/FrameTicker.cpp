#include "platform/FrameTicker.h"

#include "platform/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace tidewick {

namespace {

std::chrono::microseconds micros(double seconds)
{
    return std::chrono::microseconds(std::llround(seconds * 1e6));
}

// The tickers living on each scheduler, for a display-rate frame to find the slow frames it takes along.
// Main thread only, like the schedulers themselves.
std::unordered_map<const Scheduler*, std::vector<FrameTicker*>>& tickersByScheduler()
{
    static std::unordered_map<const Scheduler*, std::vector<FrameTicker*>> tickers;
    return tickers;
}

} // namespace

FrameTicker::FrameTicker(Clock* clock, Scheduler* scheduler, std::function<void()> onFrame)
    : m_clock(clock)
    , m_scheduler(scheduler)
    , m_onFrame(std::move(onFrame))
{
    tickersByScheduler()[m_scheduler].push_back(this);
}

FrameTicker::~FrameTicker()
{
    cancel();
    auto& all = tickersByScheduler();
    const auto found = all.find(m_scheduler);
    std::erase(found->second, this);
    if (found->second.empty())
        all.erase(found);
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
        requestAt(now + period, true);
        return;
    }
    // The first refresh after now, and never within half a refresh of the last one: a timer that fired
    // a little early must not earn a second frame for the same refresh.
    const Clock::TimePoint earliest = std::max(now, m_lastDue + period / 2);
    const auto passed = (earliest - m_lastDue) / period;
    requestAt(m_lastDue + (passed + 1) * period, true);
}

void FrameTicker::request(double seconds)
{
    requestAt(m_clock->now() + micros(std::max(seconds, 0.0)), false);
}

void FrameTicker::requestAt(Clock::TimePoint due, bool displayRate)
{
    // A slow frame already asked for gives way to a quicker one: an animation that starts while only
    // the slow motion runs must not wait for it.
    if (m_pending.isActive()) {
        if (m_pendingDue <= due)
            return;
        m_pending.cancel();
    }
    m_pendingDue = due;
    m_pendingAtDisplayRate = displayRate;
    const double wait = std::chrono::duration<double>(due - m_clock->now()).count();
    m_pending = m_scheduler->schedule(wait, [this, due, displayRate] {
        m_pending = TaskHandle();
        // Every frame puts the timeline's phase where it was due, so requests from it keep the beat.
        if (m_hasTimeline && due >= m_lastDue)
            m_lastDue = due;
        // The slow frames taken along run first: what they change then waits to be painted when this
        // frame sends its pixels, and goes with them.
        if (displayRate && !takeAlongSlowFrames(m_scheduler, this, due, due + micros(m_interval)))
            return; // one of them destroyed this ticker
        m_onFrame();
    });
}

// Runs, in the task of the display-rate frame of `host` due at `due`, the slow frames of the other
// tickers on `scheduler` that are due by `until`, the refresh after; returns whether `host` is still
// there (a frame may destroy tickers, so each is looked up again before it is touched).
bool FrameTicker::takeAlongSlowFrames(
    const Scheduler* scheduler, const FrameTicker* host, Clock::TimePoint due, Clock::TimePoint until)
{
    const auto& all = tickersByScheduler();
    const auto registered = [&](const FrameTicker* ticker) {
        const auto current = all.find(scheduler);
        return current != all.end()
            && std::find(current->second.begin(), current->second.end(), ticker) != current->second.end();
    };
    const auto found = all.find(scheduler);
    if (found == all.end())
        return false;
    const std::vector<FrameTicker*> tickers = found->second;
    for (FrameTicker* ticker : tickers) {
        if (ticker == host || !registered(ticker))
            continue;
        if (!ticker->m_pending.isActive() || ticker->m_pendingAtDisplayRate || ticker->m_pendingDue > until)
            continue;
        ticker->cancel();
        if (ticker->m_hasTimeline && due >= ticker->m_lastDue)
            ticker->m_lastDue = due;
        ticker->m_onFrame();
    }
    return registered(host);
}

void FrameTicker::cancel()
{
    m_pending.cancel();
    m_pending = TaskHandle();
}

} // namespace tidewick
