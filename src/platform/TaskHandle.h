#pragma once

// A cancellable piece of pending work: a timer, an in-flight request, or a chain of them such as the
// polling loop (sleep, requests, sleep, ...). Copies share one state, so whoever holds a copy can
// cancel the work or ask whether it ran. Main thread only, like everything that waits.

#include <functional>
#include <memory>

namespace tidewick {

class TaskHandle
{
public:
    /// An empty handle that stands for no work; cancelling it does nothing.
    TaskHandle() = default;

    /// A fresh, running task with no work of its own, used as the token of a chain of work.
    static TaskHandle create();

    /// Stops the work for good: none of its callbacks run afterwards; a no-op once finished.
    void cancel() const;

    /// Marks the work as done, which releases its cancel actions; a no-op once cancelled.
    void finish() const;

    /// Whether cancel() took effect.
    bool isCancelled() const;

    /// Whether the work ran to its end (for a timer: its callback has been started).
    bool isFinished() const;

    /// Whether the work is neither cancelled nor finished; false for an empty handle.
    bool isActive() const;

    /// Whether this handle stands for no work at all.
    bool isEmpty() const { return !m_state; }

    /// Runs `action` when the task is cancelled (at once if it already is; never once it finished).
    void onCancel(std::function<void()> action) const;

    /// Makes `child` part of this task, so cancelling this also cancels the child (at once if this
    /// is already cancelled). Children that ended are forgotten, so a long chain does not grow.
    void adopt(const TaskHandle& child) const;

    /// Whether both handles share one task (two empty handles compare equal).
    bool operator==(const TaskHandle& other) const { return m_state == other.m_state; }

private:
    struct State;
    explicit TaskHandle(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace tidewick
