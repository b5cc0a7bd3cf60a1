#pragma once

// A scheduler on virtual time for tests: nothing runs until advanceBy() moves its ManualClock, so a
// 300-second back-off takes microseconds and lands on the exact instant.

#include "platform/ManualClock.h"
#include "platform/Scheduler.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tidewick {

class ManualScheduler : public Scheduler
{
public:
    /// A scheduler that reads and moves `clock`, which must outlive it.
    explicit ManualScheduler(ManualClock& clock);
    /// Cancels whatever is still pending.
    ~ManualScheduler() override;
    ManualScheduler(const ManualScheduler&) = delete;
    ManualScheduler& operator=(const ManualScheduler&) = delete;

    /// Queues `callback` for the clock's now plus `seconds` (rounded to the nearest microsecond).
    TaskHandle schedule(double seconds, std::function<void()> callback) override;

    /// Moves the clock forward by `seconds`, running every callback that falls due on the way (those
    /// scheduled meanwhile included) in due-time order, first-come first among equal times, with the
    /// clock set to each one's due time while it runs; the clock ends at the old now plus `seconds`.
    void advanceBy(double seconds);

    /// The number of callbacks still waiting.
    std::size_t pendingCount() const;

    /// Seconds from now until the next callback falls due, if any is waiting.
    std::optional<double> secondsUntilNext() const;

    /// The clock this scheduler moves.
    ManualClock& clock() const { return m_clock; }

private:
    using Key = std::pair<Clock::TimePoint, std::uint64_t>;
    struct Entry
    {
        TaskHandle handle;
        std::function<void()> callback;
    };
    using Queue = std::map<Key, Entry>;

    ManualClock& m_clock;
    // Shared with the cancel actions, which may outlive the scheduler.
    std::shared_ptr<Queue> m_queue;
    std::uint64_t m_nextSequence = 0;
};

} // namespace tidewick
