#include "platform/TaskHandle.h"

#include <algorithm>
#include <vector>

namespace tidewick {

struct TaskHandle::State
{
    bool cancelled = false;
    bool finished = false;
    std::vector<std::function<void()>> cancelActions;
    // Weak, so a chain never keeps its finished steps (and what they captured) alive.
    std::vector<std::weak_ptr<State>> children;
};

TaskHandle::TaskHandle(std::shared_ptr<State> state)
    : m_state(std::move(state))
{ }

TaskHandle TaskHandle::create()
{
    return TaskHandle(std::make_shared<State>());
}

void TaskHandle::cancel() const
{
    if (!m_state || m_state->cancelled || m_state->finished)
        return;
    // Keep the state alive: a cancel action may drop the last other copy of this handle.
    const std::shared_ptr<State> state = m_state;
    state->cancelled = true;
    // Taken out before running, since an action may register more work or cancel others.
    auto actions = std::move(state->cancelActions);
    auto children = std::move(state->children);
    state->cancelActions.clear();
    state->children.clear();
    for (auto& action : actions)
        action();
    for (const auto& weakChild : children)
        if (auto child = weakChild.lock())
            TaskHandle(child).cancel();
}

void TaskHandle::finish() const
{
    if (!m_state || m_state->cancelled || m_state->finished)
        return;
    m_state->finished = true;
    // Actions often capture the work they would abort; release them now that they can never run.
    m_state->cancelActions.clear();
    m_state->children.clear();
}

bool TaskHandle::isCancelled() const
{
    return m_state && m_state->cancelled;
}

bool TaskHandle::isFinished() const
{
    return m_state && m_state->finished;
}

bool TaskHandle::isActive() const
{
    return m_state && !m_state->cancelled && !m_state->finished;
}

void TaskHandle::onCancel(std::function<void()> action) const
{
    if (!m_state || m_state->finished || !action)
        return;
    if (m_state->cancelled) {
        action();
        return;
    }
    m_state->cancelActions.push_back(std::move(action));
}

void TaskHandle::adopt(const TaskHandle& child) const
{
    if (!m_state || m_state->finished || !child.m_state || child.m_state == m_state)
        return;
    if (m_state->cancelled) {
        child.cancel();
        return;
    }
    auto& children = m_state->children;
    std::erase_if(children, [](const std::weak_ptr<State>& weak) {
        const auto state = weak.lock();
        return !state || state->cancelled || state->finished;
    });
    children.push_back(child.m_state);
}

} // namespace tidewick
